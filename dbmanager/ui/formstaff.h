#pragma once
// The editor windows of the staff tables inspectors (TFormRevizor), servicemen (TFormTechnik) and drivers
// (TFormRidic): one window family, the members differing by a table of values. Each shows the current record's
// number and Dallas key over a table of the data module and starts the file operations of the table.
#include "dbmanager/core/datamod.h"

#include <QMainWindow>
#include <QPoint>
#include <QStringList>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TFormDKezo;

class TFormStaff : public QMainWindow {
    Q_OBJECT
public:
    enum class Kind { Inspectors, Servicemen, Drivers };

    // What the window needs of the main window; every member may be left empty.
    struct Services {
        std::function<QPoint()> place;                  // top left of the window's frame when first shown
        std::function<void(int searchKind)> openSearch; // the search dialog
        std::function<void()> closeForeignSearch;       // on activation
    };

    // Questions and messages go through the data module's asker.
    TFormStaff(Kind kind, kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr);
    ~TFormStaff() override;

    Kind kind() const { return m_kind; }
    kezo::dkezo::Table& table() const;
    void SetDataReadOnly(bool readOnly);
    // The inspectors' key box, its label and the key search are there exactly outside infra mode.
    void showKeyControls();

    // File dialogs, replaceable by tests: false when cancelled; `filter` is the chosen entry (0 = first).
    using FileChooser = std::function<bool(const QString& title, const QStringList& filters, QString& file,
                                           int& filter)>;
    FileChooser chooseOpenFile;
    FileChooser chooseSaveFile;

    // Commands (the menu items call these)
    void MenuNacistClick(bool add);
    void MenuUlozitJakoClick();
    void MenuSmazatjedenClick();
    void MenuSmazatvsechnyClick();
    void MenuVlozitnovyClick();
    void MenuHledatClick(int searchKind);
    void DBNavigator1Click(int button);
    void updateMenus();
    // Posts a changed record or cancels an unchanged one, as when the window is left. False when the post was
    // refused (its message shown): the typed record stays and the command that needed the post stops.
    bool endPendingEdit();

protected:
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
    void edited(const char* field, const QString& text);
    void insertRecord();
    void run(int selector, const std::function<void(int)>& op);
    bool busy() const { return m_dm.working; }

    Kind m_kind;
    kezo::dkezo::TDataMod& m_dm;
    Services m_services;
    kezo::dkezo::TableId m_id;
    int m_listener = 0;
    bool m_filling = false;
    bool m_changed = false;
    bool m_placed = false;
    bool m_posting = false;

    QLineEdit* m_number = nullptr;
    QLineEdit* m_key = nullptr;
    QLabel* m_keyLabel = nullptr;
    QLabel* m_counter = nullptr;
    QList<QToolButton*> m_navigator;
    QList<QAction*> m_items; // every menu item, for the busy state
    QAction* m_hledatKlic = nullptr;
    QAction* m_hledatCislo = nullptr;
};

class TFormRevizor : public TFormStaff {
    Q_OBJECT
public:
    explicit TFormRevizor(kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr)
        : TFormStaff(Kind::Inspectors, dm, std::move(services), parent)
    {
    }
};

class TFormTechnik : public TFormStaff {
    Q_OBJECT
public:
    explicit TFormTechnik(kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr)
        : TFormStaff(Kind::Servicemen, dm, std::move(services), parent)
    {
    }
};

class TFormRidic : public TFormStaff {
    Q_OBJECT
public:
    explicit TFormRidic(kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr)
        : TFormStaff(Kind::Drivers, dm, std::move(services), parent)
    {
    }
};

// Creates the three staff windows at program start (children of the main window, hidden until its Tables menu
// shows them); the inspectors window follows the infra option of the options dialog and of section reads.
void createStaffWindows(TFormDKezo& main);
