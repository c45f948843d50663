#pragma once
// The command groups editor (TFormPovel), a modeless window over the command groups table: number, name and
// the command lines of the ten events, one page each.
#include "dbmanager/core/datamod.h"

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

class TFormPovel : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kPageCount = 10;

    // What the window needs of the main window; every member may be left empty.
    struct Services {
        std::function<QPoint()> place;                  // top left of the window's frame when first shown
        std::function<void(int searchKind)> openSearch; // the search dialog
        std::function<void()> closeForeignSearch;       // on activation
        std::function<std::optional<int>()> followRoutes; // the key of the group to show on activation
    };

    TFormPovel(kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr);
    ~TFormPovel() override;

    kezo::dkezo::Table& table() const { return m_dm.TablePovely; }
    void SetEditReadOnly(bool readOnly);

    // File dialogs, replaceable by tests: false when cancelled; `filter` is the chosen entry (0 = first).
    using FileChooser = std::function<bool(const QString& title, const QStringList& filters, QString& file,
                                           int& filter)>;
    FileChooser chooseOpenFile;
    FileChooser chooseSaveFile;

    // Commands (the menu items call these)
    void MenuNacistClick(bool add);
    void MenuUlozitJakoClick();
    void MenuSmazatPovelClick();
    void MenuSmazatVseClick();
    void MenuVlozitPovelyClick();
    void MenuHledatClick(int searchKind);
    void DBNavigator1Click(int button);
    void SpeedButton1Click();
    // Enables the items of every menu as when it opens.
    void updateMenus();
    // Posts a changed record that has a number or cancels it. False when the post was refused (its message
    // shown): the typed record stays.
    bool endPendingEdit();

    // The memo of a page (0..9, in the pages' order) and the table field it edits.
    QPlainTextEdit* memo(int page) const { return m_memos[size_t(page)]; }
    static const char* pageField(int page);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void buildMenus();
    void fillControls();
    void applyReadOnly();
    bool startEdit();
    bool postEdit();
    void numberEdited(const QString& text);
    void nameEdited(const QString& text);
    void memoEdited(int page);
    void memoExit(int page);
    void pageChanged(int index);
    void setSortButton(bool byNumber);
    void run(int selector, const std::function<void(int)>& op);
    bool busy() const { return m_dm.working; }
    bool currentUsed();
    bool isStandard() const;

    kezo::dkezo::TDataMod& m_dm;
    kezo::Asker& asker() const { return m_dm.asker(); }
    Services m_services;
    int m_listener = 0;
    bool m_filling = false;
    bool m_changed = false;
    bool m_posting = false;
    bool m_placed = false;
    bool m_operation = false; // SetEditReadOnly(true) holds
    bool m_switching = false;
    int m_returnPage = -1;
    int m_currentPage = 0;

    QToolButton* m_sort = nullptr;
    QLineEdit* m_number = nullptr;
    QLineEdit* m_name = nullptr;
    QTabWidget* m_pages = nullptr;
    std::array<QPlainTextEdit*, kPageCount> m_memos{};
    QLabel* m_counter = nullptr;
    QList<QToolButton*> m_navigator;
    QMenu* m_menuSoubor = nullptr;
    QMenu* m_menuSmazat = nullptr;
    QMenu* m_menuVlozit = nullptr;
    QMenu* m_menuHledat = nullptr;
    QAction* m_nacist = nullptr;
    QAction* m_pridat = nullptr;
    QAction* m_ulozitJako = nullptr;
    QAction* m_smazatPovel = nullptr;
    QAction* m_smazatVse = nullptr;
    QAction* m_vlozitPovely = nullptr;
    QAction* m_hledatCislo = nullptr;
    QAction* m_hledatJmeno = nullptr;
};

// Creates the command groups editor at program start (a child of the main window, shown by the Tables menu
// item "MenuPovely").
void createCommandGroupWindow(TFormDKezo& main);
