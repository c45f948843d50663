#pragma once
// The device list editor "Seznam zařízení": a grid of the device types with their specifications.
#include "loader/core/devicelist.h"

#include <QDialog>
#include <functional>

class QTableWidget;
class QAction;

namespace kezo { class Asker; }

class TfmZarizeni : public QDialog {
    Q_OBJECT
public:
    // `userPath`: where the list is written; `programPath`: the program folder's copy read when the user has
    // none. A read failure goes to `asker` as an error and leaves one empty row.
    TfmZarizeni(kezo::Asker& asker, const QString& userPath, const QString& programPath, bool zeb,
                QWidget* parent = nullptr);

    // The input boxes ("Zařízení"): false when cancelled. Replaceable so tests can answer.
    using InputQuery = std::function<bool(const QString& caption, const QString& prompt, QString& value)>;
    void setInputQuery(InputQuery q) { m_query = std::move(q); }

    const std::vector<kzloader::DeviceListEntry>& entries() const { return m_editor.rows(); }
    bool changed() const { return m_editor.changed(); }
    QTableWidget* grid() const { return m_grid; }

    void addRow();
    void deleteRow();
    void editRow();

signals:
    void listChanged();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    void fillGrid();
    bool ask(const QString& prompt, QString& value);

    kezo::Asker& m_asker;
    QString m_userPath;
    bool m_zeb;
    kezo::loader::DeviceListEditor m_editor;
    QTableWidget* m_grid;
    InputQuery m_query;
};
