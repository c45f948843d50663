#pragma once
// A record picker of a panel editor's main window: a group box with the combo of existing keys (index-parallel with
// the kind's item list), the up-down number, the "Jen existující" box and the pop-up menu (edit, delete one, delete
// all), and the picker's rules: typing and Enter, leaving the box, the up-down walking existing records only, the box,
// delete one, and storing the editor's record before another is chosen. What differs between the programs and kinds
// is the profile; what a chosen number shows (editor, preview, notices) is the host's.
#include "common/core/itemlist.h"

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QMenu;
class TUpDown;

struct PickerProfile {
    kezo::ItemKind kind = kezo::ItemKind::Lines;
    QString suffix;      // object names GroupBox<suffix>, ComboBox<suffix>, UpDown<suffix>, PopupMenu<suffix>
    QString checkName;   // the "Jen existující" box's object name
    QString caption;     // the group box's title
    QString onlyCaption; // the box's text
    QString actionNames[3];    // edit, delete one, delete all
    QString actionCaptions[3];
    bool row = false;          // combo, up-down and box in one row (else the box under the other two)
    bool startChecked = false; // the picker starts as a pick list of existing numbers
    int maxLength = 4;         // characters of the box
    bool typeX = false;        // "x" and "X" may be typed, as "X" (the unnumbered key)
    bool keyAlwaysInText = false;    // a selected number's key goes into the text also while the box is checked
    bool uncheckWhenMissing = false; // a number without record unchecks the box (lines)
    bool storeOnEnter = false;       // Enter stores the editor's record first
    bool storeWhenChanging = false;  // the up-down refuses a step whose record cannot be stored first
    bool keyDisablesDelete = false;  // any key typed into the box disables "delete one"
    // number -> key and key -> number (-1: no number); the unnumbered key lives here
    std::function<QString(int)> keyOf;
    std::function<int(const QString&)> numberOf;
    // the combo's text of a list key
    std::function<QString(std::string_view)> itemText;
};

// What a picker asks of its window.
class RecordPickerHost {
public:
    virtual ~RecordPickerHost() = default;
    virtual bool busy() const { return false; }
    // Stores the kind's editor record if it must be stored before another record is chosen; false: it could not be,
    // the switch does not happen (the host shows the editor once the present event has been handled).
    virtual bool storeBeforeSwitch(kezo::ItemKind kind) = 0;
    // The existing entry `index` with `number` became the picker's record: editor and preview show it.
    virtual void showRecord(kezo::ItemKind kind, int index, int number) = 0;
    // `number` has no record: preview and notice.
    virtual void showMissing(kezo::ItemKind kind, int number, const QString& key) = 0;
    // The pick list has no entry: the preview field shows nothing.
    virtual void showNothing(kezo::ItemKind kind) = 0;
    // "Skutečně vymazat ... ?"; true: delete.
    virtual bool confirmDelete(kezo::ItemKind kind, const QString& key) = 0;
    // Entry `index` has been removed from the list; `next` is the entry selected now (-1: the list is empty).
    virtual void recordRemoved(kezo::ItemKind kind, int index, int next) = 0;
    // A chosen entry or an up-down step became current.
    virtual void afterSwitch(kezo::ItemKind) {}
};

class TRecordPicker : public QObject, private kezo::ItemListObserver {
    Q_OBJECT
public:
    // `typing`: the flag of a typed, not yet confirmed number (null: the picker's own).
    TRecordPicker(PickerProfile profile, RecordPickerHost& host, bool* typing = nullptr, QObject* parent = nullptr);
    ~TRecordPicker() override;

    PickerProfile profile;
    QGroupBox* box = nullptr;
    QComboBox* combo = nullptr;
    TUpDown* updown = nullptr;
    QCheckBox* only = nullptr;
    QMenu* popup = nullptr;
    QAction* edit = nullptr;
    QAction* del = nullptr;
    QAction* delAll = nullptr;
    QLabel* notice = nullptr; // the not-found notice, if the kind has one

    int current = 0;    // the number after the last selection
    bool exists = true; // that number has a record
    bool& typing() { return *m_typing; }

    // The combo follows `list` entry by entry (null: no list).
    void attach(kezo::ItemList* list);
    kezo::ItemList* list() const { return m_list; }
    // The items again from the list (after the key format changed), selection and text kept.
    void refill();

    // --- the handlers ---
    void choose(int index);       // the user chose an entry of the combo
    void enter();                 // Enter in the box
    void leave();                 // the box lost the focus
    void step(bool up);           // an arrow of the up-down (after its position moved)
    void setOnlyExisting(bool on); // the "Jen existující" box was clicked to `on`
    void deleteOne();
    // Shows the record of the up-down's number (or the number without record).
    void selectNumber();
    // The existing entry `index` becomes the picker's record.
    void showEntry(int index);

    // --- small helpers ---
    QString text() const;
    void setText(const QString& text);         // while editable; no change signal
    void setEditable(bool editable);           // the selection is kept
    void setMaxLength(int characters);
    int find(const QString& key) const;        // exact; -1 when missing
    void select(int index);                    // without a change signal; an editable box keeps its text if -1
    void setCurrent(int number, bool exists);  // what an editor chose
    void setNumberFromText(const QString& text);
    // Empties the picker (no entries, number 0, pick list or free text as at start).
    void reset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void itemInserted(int index, const std::string& entry) override;
    void itemRemoved(int index) override;
    void listCleared() override;
    bool keyPressed(QObject* watched, QKeyEvent* k);

    RecordPickerHost& m_host;
    bool m_ownTyping = false;
    bool* m_typing;
    kezo::ItemList* m_list = nullptr;
};
