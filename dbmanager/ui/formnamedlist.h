#pragma once
// The editor windows of the named lists lines (TFormLINKA), stops (TFormZast) and destinations (TFormCil): one
// window family, the members differing by a table of values. Each shows the current record's number, name and
// commands in data-aware controls over a table of the data module and starts the file operations of the table.
#include "dbmanager/core/datamod.h"

#include <QMainWindow>
#include <QPoint>
#include <QStringList>
#include <functional>

class QAction;
class TFormDKezo;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolButton;

class TFormNamedList : public QMainWindow {
    Q_OBJECT
public:
    enum class Kind { Lines, Stops, Destinations, ExtraInfo, Announcements };

    // What the window needs of the main window; every member may be left empty.
    struct Services {
        std::function<QPoint()> place;                         // top left of the window's frame when first shown
        std::function<bool()> ddeLinked;                       // the panel-editor menus
        std::function<bool(int editorCode, int number)> callPanelEditor;
        std::function<void(int searchKind)> openSearch;        // the search dialog
        std::function<void()> closeForeignSearch;              // on activation
        std::function<int()> followRoutes;                     // the key to show on activation, 0 = none
    };

    // Questions and messages go through the data module's asker (the main window's message boxes).
    TFormNamedList(Kind kind, kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr);
    ~TFormNamedList() override;

    Kind kind() const { return m_kind; }
    kezo::dkezo::Table& table() const;
    void SetDataReadOnly(bool readOnly);

    // File dialogs, replaceable by tests: false when cancelled; `filter` is the chosen entry (0 = first).
    using FileChooser = std::function<bool(const QString& title, const QStringList& filters, QString& file,
                                           int& filter)>;
    FileChooser chooseOpenFile;
    FileChooser chooseSaveFile;

    // Commands (the menu items call these)
    void MenuNacistClick(bool add);
    void MenuUlozitJakoClick();
    void MenuSmazatJedenClick();
    void MenuSmazatVseClick();
    void MenuVlozitClick();
    void MenuHledatClick(int searchKind);
    void MenuVymazPovelyClick(int scope);
    void MenuNacistPovelyClick();
    void SpeedButton1Click();
    void DBNavigator1Click(int button);
    // Enables the items of every menu as when it opens.
    void updateMenus();
    // Posts a changed record or cancels an unchanged one, as when the window is left. False when the post was
    // refused (its message shown): the typed record stays and the command that needed the post stops.
    bool endPendingEdit();

    // The extension Save as appends for the chosen filter entry.
    static QString saveAsName(const QString& chosen, const QString& extension);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void buildMenus();
    QAction* addItem(QMenu* menu, const char* name, const std::string& caption);
    void fillControls();
    void updateStatus();
    bool startEdit();
    bool postEdit();
    void numberEdited(const QString& text);
    void nameEdited(const QString& text);
    void memoEdited();
    void setSortButton(bool byNumber);
    void run(int selector, const std::function<void(int)>& op);
    bool busy() const { return m_dm.working; }
    int selector() const;
    int commandsSelector() const;
    int numberDigits() const;
    bool recordInUse();
    // Stops and destinations: routes refer to them, and a ZPF holds them.
    bool usedByRoutes() const { return m_kind == Kind::Stops || m_kind == Kind::Destinations; }

    Kind m_kind;
    kezo::dkezo::TDataMod& m_dm;
    kezo::Asker& asker() const { return m_dm.asker(); }
    Services m_services;
    kezo::dkezo::TableId m_id;
    int m_listener = 0;
    bool m_filling = false;
    bool m_changed = false;
    bool m_placed = false;
    bool m_posting = false; // a post's message is up: leaving the window then must not post again
    QStringList m_hints;
    QString m_memoAccepted; // the memo as last taken (its lines joined by LF)

    QToolButton* m_sort = nullptr;
    QLineEdit* m_number = nullptr;
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QLabel* m_counter = nullptr;
    QLabel* m_status2 = nullptr;
    QList<QToolButton*> m_navigator;
    QMenu* m_menuSoubor = nullptr;
    QMenu* m_menuSmazat = nullptr;
    QMenu* m_menuVlozit = nullptr;
    QMenu* m_menuHledat = nullptr;
    QMenu* m_menuPovely = nullptr;
    QAction* m_nacist = nullptr;
    QAction* m_pridat = nullptr;
    QAction* m_ulozitJako = nullptr;
    QAction* m_smazatJeden = nullptr;
    QAction* m_smazatVse = nullptr;
    QAction* m_vlozit = nullptr;
    QAction* m_hledatCislo = nullptr;
    QAction* m_hledatJmeno = nullptr;
    QAction* m_vymazPovely = nullptr;
    QAction* m_vymazVsechnyPovely = nullptr;
    QAction* m_nacistPovely = nullptr;
    QMenu* m_editorMenu = nullptr;
    QMenu* m_pridatPovelyMenu = nullptr;
};

class TFormLINKA : public TFormNamedList {
    Q_OBJECT
public:
    explicit TFormLINKA(kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr)
        : TFormNamedList(Kind::Lines, dm, std::move(services), parent)
    {
    }
};

class TFormZast : public TFormNamedList {
    Q_OBJECT
public:
    explicit TFormZast(kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr)
        : TFormNamedList(Kind::Stops, dm, std::move(services), parent)
    {
    }
};

class TFormCil : public TFormNamedList {
    Q_OBJECT
public:
    explicit TFormCil(kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr)
        : TFormNamedList(Kind::Destinations, dm, std::move(services), parent)
    {
    }
};

class TFormMimInfo : public TFormNamedList {
    Q_OBJECT
public:
    explicit TFormMimInfo(kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr)
        : TFormNamedList(Kind::ExtraInfo, dm, std::move(services), parent)
    {
    }
};

class TFormHlasRev : public TFormNamedList {
    Q_OBJECT
public:
    explicit TFormHlasRev(kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr)
        : TFormNamedList(Kind::Announcements, dm, std::move(services), parent)
    {
    }
};

// Creates the lines, stops, destinations, extra information and announcements windows at program start (children of the main window, hidden until
// its Tables menu shows them) and keeps the main window's destination digits in step with the data module.
void createNamedListWindows(TFormDKezo& main);
