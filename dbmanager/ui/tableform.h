#pragma once
// The base of the table windows and the pieces they share: the file dialog choice, the record navigator and the
// number box's keys.
#include "dbmanager/core/dataset.h"

#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMainWindow;
class QLineEdit;
class QMenu;
class QToolButton;
class QWidget;
namespace kezo {
class Asker;
}
namespace kezo::dkezo {
class TDataMod;
}

// A file dialog: false when cancelled; `filter` is the chosen entry of `filters` (0 = first).
bool chooseFileByDialog(QWidget* parent, bool save, const QString& title, const QStringList& filters, QString& file,
                        int& filter, const QString& dir);

// The navigator "DBNavigator1": first, prior, next, last, insert, delete, edit, post, cancel, with `hints`
// (nine) as tool tips; a click calls `click` with the button's index. The buttons are appended to `buttons`.
QWidget* buildNavigator(QWidget* parent, const QStringList& hints, const std::function<void(int)>& click,
                        QList<QToolButton*>& buttons);

// Makes `box` a number box: it holds digits (with `hex`, hexadecimal ones) only, at most `maxDigits()` of them,
// however the text arrives (typed, pasted, dropped, by an input method, by undo or redo), and a key with Alt or
// Meta types nothing into it. The limit is asked at every edit, as a box's limit may change while it is shown;
// it is the rule's alone: a maximal length of the box would cut a pasted "1a" to a "1" that goes in.
void makeNumberBox(QLineEdit* box, std::function<int()> maxDigits, bool hex = false);
// A number box's rule alone, for a box that drops the keys with Alt or Meta itself while it holds a number.
void setNumberBoxRule(QLineEdit* box, std::function<int()> maxDigits, bool hex = false);

// Runs a file operation of a table window through the data module; a failure it did not report itself is shown
// and the progress display ended, a silent abort ends it quietly.
void runTableOperation(kezo::dkezo::TDataMod& dm, int selector, const std::function<void(int)>& op);

// Save as: the name chosen, with `extension` appended unless it already ends in it (any letter case).
QString withExtension(const QString& chosen, const QString& extension);

// The status bar "StatusBar1" of a table window: the record counter "StatusPanel0" (returned) and a second, 50 px
// panel (`second`, if asked for); Esc closes the window.
QLabel* buildStatusPanels(QMainWindow* window, QLabel** second = nullptr);

// ---- TTableForm ---------------------------------------------------------------------------------------------------
//
// The base of dKEZO's modeless table windows (named lists, staff, conditions, command groups, routes, duties):
// a window over one main table of the data module that
// - is placed below the main window when first shown, and closed by Esc (buildStatusPanels);
// - on leaving (deactivation or close) posts a complete changed record or cancels it (endPendingEdit); a refused
//   post keeps the window open, and with `comeBackOnRefusedLeave` brings it back to the front;
// - on activation closes a search dialog opened for another window group and calls activated() (not when the front
//   comes back from a message box or dialog over it);
// - runs Read, Add and Save as of its table from fileCommands() (the "MenuSoubor" items of buildFileMenu);
// - opens the search dialog from its Find items (addFindItem) with the item's search kind;
// - drives the navigator "DBNavigator1".
//
// A window derives from it, builds its controls and menus in its constructor with the helpers below, and
// implements the pure virtual members. Its table's listener calls fillControls(); typed changes go through
// beginTyping() and storeTyped().

class TTableForm : public QMainWindow {
    Q_OBJECT
public:
    // What a table window needs of the main window; every member may be left empty. A window with more needs
    // derives its own Services from this one.
    struct Services {
        std::function<QPoint()> place;                  // top left of the window's frame when first shown
        std::function<void(int searchKind)> openSearch; // opens the search dialog for a kind of this window
        std::function<void()> closeForeignSearch;       // on activation: closes it when open for another window
        std::function<void()> closeSearch;              // on closing the window: closes it
    };

    // File dialogs, replaceable by tests: false when cancelled; `filter` is the chosen entry (0 = first).
    using FileChooser = std::function<bool(const QString& title, const QStringList& filters, QString& file,
                                           int& filter)>;
    FileChooser chooseOpenFile;
    FileChooser chooseSaveFile;

    // The table the window shows, navigates and searches.
    virtual kezo::dkezo::Table& table() const = 0;

    // Posts a changed, complete record (recordComplete) or cancels it; a row of its details in edit is part of its
    // edit, stored with it or given up with it. False when the post was refused (its message shown): the typed
    // record stays and the command that needed the post stops. `leaving`: the window is being left or closed.
    bool endPendingEdit(bool leaving = false);

    // Commands shared by every table window
    void MenuNacistClick(bool add); // Read (replace the table) / Add, from the data set file or text files
    void MenuUlozitJakoClick();     // Save as a text file
    void MenuHledatClick(int searchKind);
    void DBNavigator1Click(int button); // 0 first ... 8 cancel
    // Enables the items of every menu as when it opens.
    virtual void updateMenus() = 0;

protected:
    TTableForm(const char* objectName, kezo::dkezo::TDataMod& dm, Services services, QWidget* parent);

    // What Read, Add and Save as work on.
    struct FileCommands {
        int selector = 0;          // section of the data set file and text import of the table
        QString readTitle;         // caption of the Read/Add dialog, before " - Read" / " - Add"
        bool zpf = true;           // the data set filter offers ZPF files (they hold no lines)
        QStringList extensions;    // text files: one filter each, for Read/Add after the data set and for Save as
        std::function<void()> emptyBeforeImport; // Read of a text file: empties the table once the file opened
        std::function<void()> exportText;        // Save as: writes the table to the data module's `fileName`
        std::function<bool()> replaceRefused;    // Read (not Add) refused outright: records elsewhere refer to
                                                 // the table's records
    };
    virtual FileCommands fileCommands() const = 0;
    // The window's text of a number of its string table.
    virtual QString text(int number) const = 0;
    // Shows the current record in the controls (called by the table's listener and after commands).
    virtual void fillControls() = 0;
    // Makes the data-aware controls read-only while an operation writes the table.
    virtual void setControlsReadOnly(bool readOnly) = 0;
    // Whether the edited record is complete enough to be posted.
    virtual bool recordComplete(bool leaving) const = 0;
    // The number box (made one by makeNumberBox): focused after an insert.
    virtual QLineEdit* numberBox() const = 0;
    // Activation after the search dialog was dealt with and when not busy: follow, refresh, make editable.
    virtual void activated() {}
    // After a Read/Add has run (the table reloaded or left as it was).
    virtual void afterRead() {}
    // Nothing is in edit any more, the record nor its details' rows: what was done is stored or given up, and a
    // Cancel from now on has nothing of it to give back.
    virtual void editEnded() {}
    // Gives up the record's edit with its details' rows; a window that keeps a Cancel copy also gives back what the
    // edit stored already, so that the data is as before the edit.
    virtual void giveUpEdit();
    // The navigator's insert and delete.
    virtual void navigatorInsert();
    virtual void navigatorDelete();

    // Building: the menu bar "MainMenu1" gets menus whose opening calls updateMenus().
    QMenu* addTableMenu(const char* name, const QString& caption);
    QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption, std::function<void()> click);
    // "MenuSoubor" with Read, Add, (a separator) and Save as.
    QMenu* buildFileMenu(const QString& caption, bool separatorBeforeSaveAs = false);
    // A Find item opening the search dialog for `searchKind`; enabled by enableFindItems.
    QAction* addFindItem(QMenu* menu, const char* name, const QString& caption, int searchKind);
    void enableFindItems();
    // "Panel1": the sort button "SpeedButton1" (when `sortButton`) and the navigator with the nine hints
    // text(firstHint) ... text(firstHint + 7) and 276.
    QWidget* buildToolPanel(QWidget* parent, int firstHint, bool sortButton);
    QWidget* buildNavigatorOnly(QWidget* parent, int firstHint);
    void setSortButton(bool byNumber);
    // The sort button was clicked: posts first, then orders the table; `ordered` is told the new order.
    void sortButtonClicked(const std::function<void(bool byNumber)>& ordered = {});
    // Inserts a new record after the current one (the Insert menu).
    void insertAfterCurrent();
    // Deletes the current record through navigatorDelete (the Delete menu's one-record item).
    void deleteCurrent();
    // Enables Read, Add, Save as and the Find items by the busy state; true when Read is refused
    // (FileCommands::replaceRefused), which usually disables deleting every record too.
    bool enableFileItems();
    // Activation: makes the record whose `field` is `key` current (when given and not editing), then rereads the
    // table.
    void followAndRefresh(const char* field, std::optional<int> key);

    // Editing
    bool startEdit();
    bool postEdit();
    // A typed change is coming: false (the controls refilled) when the record cannot be edited now.
    bool beginTyping();
    // Stores a typed value; false (message shown, the controls refilled) when the field refuses it.
    bool storeTyped(const QString& field, const QVariant& value);
    // The number box was typed into: its text goes to the field "Cislo" unless the box has just been made
    // read-only (a renumbering check refused the change; the stored number is shown again).
    bool numberTyped(const QString& text);
    void showCounter();
    void run(int selector, const std::function<void(int)>& op);
    bool busy() const;
    kezo::Asker& asker() const;

    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

    kezo::dkezo::TDataMod& m_dm;
    Services m_base;
    bool m_filling = false;  // the controls are being filled: their change signals are no typing
    bool m_changed = false;  // the user changed the edited record
    bool m_posting = false;  // a post's message is up: leaving the window then must not post again
    bool m_placed = false;
    bool m_underDialog = false; // left active for a message box or dialog over it
    bool m_comeBackOnRefusedLeave = false;
    QLabel* m_counter = nullptr;
    QToolButton* m_sort = nullptr;
    QList<QToolButton*> m_navigator;
    QMenu* m_menuSoubor = nullptr;
    QMenu* m_menuHledat = nullptr;
    QAction* m_nacist = nullptr;
    QAction* m_pridat = nullptr;
    QAction* m_ulozitJako = nullptr;
    QList<QAction*> m_findItems;
};
