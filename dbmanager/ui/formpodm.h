#pragma once
// The conditions editor (TFormPodm), a modeless window over the conditions table, and the modal condition
// picker (TFormSetPodm) with which the routes editor chooses the Z or O condition of a trace row.
#include "dbmanager/core/condition.h"
#include "dbmanager/core/datamod.h"

#include <QDialog>
#include <QMainWindow>
#include <QPoint>
#include <QStringList>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTableWidget;
class QToolButton;
class TFormDKezo;

class TFormPodm : public QMainWindow {
    Q_OBJECT
public:
    // What the window needs of the main window; every member may be left empty.
    struct Services {
        std::function<QPoint()> place;            // top left of the window's frame when first shown
        std::function<void(int searchKind)> openSearch; // the search dialog
        std::function<void()> closeForeignSearch; // on activation
        std::function<int()> followRoutes;        // the condition to show on activation, 0 = none
    };

    TFormPodm(kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr);
    ~TFormPodm() override;

    kezo::dkezo::Table& table() const { return m_dm.TablePodm; }
    void SetEditReadOnly(bool readOnly);
    // The compiler whose "does condition n exist" looks in the table without moving this window's record.
    kezo::dkezo::ConditionCompiler& compiler() { return m_compiler; }

    // File dialogs, replaceable by tests: false when cancelled; `filter` is the chosen entry (0 = first).
    using FileChooser = std::function<bool(const QString& title, const QStringList& filters, QString& file,
                                           int& filter)>;
    FileChooser chooseOpenFile;
    FileChooser chooseSaveFile;

    // Commands (the menu items call these)
    void MenuNacistClick(bool add);
    void MenuUlozitJakoClick();
    void MenuSmazatPodmClick();
    void MenuSmazatVseClick();
    void MenuVlozitPodmClick();
    void MenuHledatClick(int searchKind);
    void DBNavigator1Click(int button);
    // Enables the items of every menu as when it opens.
    void updateMenus();
    // Posts a changed record that has a number (and, when the window is left, a text) or cancels it. False when
    // the post was refused (its message shown): the typed record stays.
    bool endPendingEdit(bool leaving = false);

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
    bool startEdit();
    bool postEdit();
    void numberEdited(const QString& text);
    void descriptionEdited(const QString& text);
    void memoEdited();
    void run(int selector, const std::function<void(int)>& op);
    bool busy() const { return m_dm.working; }
    bool currentUsedInTraces();

    kezo::dkezo::TDataMod& m_dm;
    kezo::Asker& asker() const { return m_dm.asker(); }
    Services m_services;
    kezo::dkezo::ConditionCompiler m_compiler;
    int m_listener = 0;
    bool m_filling = false;
    bool m_changed = false;
    bool m_posting = false;
    bool m_placed = false;

    QLineEdit* m_number = nullptr;
    QLineEdit* m_description = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QLabel* m_counter = nullptr;
    QList<QToolButton*> m_navigator;
    QMenu* m_menuSoubor = nullptr;
    QMenu* m_menuSmazat = nullptr;
    QMenu* m_menuVlozit = nullptr;
    QMenu* m_menuHledat = nullptr;
    QAction* m_nacist = nullptr;
    QAction* m_pridat = nullptr;
    QAction* m_ulozitJako = nullptr;
    QAction* m_smazatPodm = nullptr;
    QAction* m_smazatVse = nullptr;
    QAction* m_vlozitPodm = nullptr;
    QAction* m_hledatCislo = nullptr;
    QAction* m_hledatJmeno = nullptr;
};

class TFormSetPodm : public QDialog {
    Q_OBJECT
public:
    explicit TFormSetPodm(QWidget* parent = nullptr);

    // Lists the Z conditions (range 0: numbers up to 15) or the O conditions (any other range: 16 to 30) of the
    // conditions table with the row "without condition" first, the row of `number` marked. True when the user
    // confirmed: `number` is then the chosen condition, 0 for "without condition"; on Cancel it stays.
    bool exe(kezo::dkezo::Table& table, int range, int& number);

    // The grid as exe fills it, for the window's own use and for tests; fill does not show the window.
    void fill(kezo::dkezo::Table& table, int range, int number);
    int chosenIndex() const { return m_chosen; }
    int chosenNumber() const;
    void choose(int row);

private:
    QTableWidget* m_grid = nullptr;
    std::vector<int> m_numbers; // of the rows; row 0 is "without condition"
    int m_chosen = 0;
};

// Creates the conditions editor and the condition picker at program start (children of the main window, the
// editor shown by the Tables menu item "MenuPodminky").
void createConditionWindows(TFormDKezo& main);
