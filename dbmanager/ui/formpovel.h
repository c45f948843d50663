#pragma once
// The command groups editor (TFormPovel), a modeless window over the command groups table: number, name and
// the command lines of the ten events, one page each.
#include "dbmanager/core/datamod.h"
#include "dbmanager/ui/tableform.h"

#include <QMainWindow>
#include <QPoint>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class TFormDKezo;

class TFormPovel : public TTableForm {
    Q_OBJECT
public:
    static constexpr int kPageCount = 10;

    struct Services : TTableForm::Services {
        std::function<std::optional<int>()> followRoutes; // the key of the group to show on activation
    };

    TFormPovel(kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr);
    ~TFormPovel() override;

    kezo::dkezo::Table& table() const override { return m_dm.TablePovely; }
    void SetEditReadOnly(bool readOnly);

    // Commands (the menu items call these; Read, Add, Save as, Find and the navigator are TTableForm's)
    void MenuSmazatPovelClick();
    void MenuSmazatVseClick();
    void MenuVlozitPovelyClick();
    void SpeedButton1Click();
    void updateMenus() override;

    // The memo of a page (0..9, in the pages' order) and the table field it edits.
    QPlainTextEdit* memo(int page) const { return m_memos[size_t(page)]; }
    static const char* pageField(int page);

protected:
    FileCommands fileCommands() const override;
    QString text(int number) const override;
    void fillControls() override;
    void setControlsReadOnly(bool readOnly) override { SetEditReadOnly(readOnly); }
    bool recordComplete(bool) const override;
    QLineEdit* numberBox() const override { return m_number; }
    void activated() override;
    // The Standard group is emptied, not deleted.
    void navigatorDelete() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void buildMenus();
    void applyReadOnly();
    void nameEdited(const QString& text);
    void memoEdited(int page);
    void memoExit(int page);
    void pageChanged(int index);
    bool currentUsed();
    bool isStandard() const;

    Services m_services;
    int m_listener = 0;
    bool m_operation = false; // SetEditReadOnly(true) holds
    bool m_switching = false;
    int m_returnPage = -1;
    int m_currentPage = 0;

    QLineEdit* m_number = nullptr;
    QLineEdit* m_name = nullptr;
    QTabWidget* m_pages = nullptr;
    std::array<QPlainTextEdit*, kPageCount> m_memos{};
    QAction* m_smazatPovel = nullptr;
    QAction* m_smazatVse = nullptr;
    QAction* m_vlozitPovely = nullptr;
};

// Creates the command groups editor at program start (a child of the main window, shown by the Tables menu
// item "MenuPovely").
void createCommandGroupWindow(TFormDKezo& main);
