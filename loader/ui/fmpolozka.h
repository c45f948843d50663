#pragma once
// The load item dialog: the configuration, data and program files of one row.
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class TfmKZLoader;

class TfmPolozka : public QDialog {
    Q_OBJECT
public:
    explicit TfmPolozka(TfmKZLoader& main);

    // Fills the dialog for a row and shows it modally.
    void Edit(int row);
    // Fills the dialog without showing it.
    void prepare(int row);

    // The file dialog: title, filter, proposed path -> chosen path (empty when cancelled). Replaced in tests.
    using FileChooser = std::function<QString(const QString& title, const QString& filter, const QString& current)>;
    void setFileChooser(FileChooser chooser) { m_choose = std::move(chooser); }

    void chooseConfig();
    void chooseData();
    void chooseProgram();

private:
    QString& path(int what);
    void showPaths();
    int kind() const;
    QString variant() const;

    TfmKZLoader& m_main;
    int m_row = 1;
    QLabel* m_device = nullptr;
    QLabel* m_address = nullptr;
    QLabel* m_files[3] = {};
    QPushButton* m_buttons[3] = {};
    QPushButton* m_clear[3] = {};
    FileChooser m_choose;
};
