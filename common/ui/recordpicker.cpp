/*
 * Keeps three things in step: the combo's entry or text, the up-down's position, and the record
 * the host shows. User actions arrive as signals or through the event filter, and those that may
 * switch records first let the host store the edited one, Enter and the arrows' own check
 * depending on the profile. The up-down's position is the number being selected; selectNumber
 * looks for its key and ends in showEntry or in the host's showMissing. An observed item list
 * mirrors its insertions and removals into the combo, so an index means the same entry in both.
 */
#include "common/ui/recordpicker.h"

#include "common/core/pickerkeys.h"
#include "common/ui/updown.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>

using kezo::ItemKind;

// A flag passed in is used by pointer, so it must outlive the picker; several pickers given the
// same one share their typing state.
TRecordPicker::TRecordPicker(PickerProfile p, RecordPickerHost& host, bool* typing, QObject* parent)
    : QObject(parent), profile(std::move(p)), m_host(host), m_typing(typing ? typing : &m_ownTyping)
{
    box = new QGroupBox(profile.caption);
    box->setObjectName(QStringLiteral("GroupBox") + profile.suffix);
    combo = new QComboBox(box);
    combo->setObjectName(QStringLiteral("ComboBox") + profile.suffix);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumContentsLength(profile.maxLength);
    combo->setMinimumWidth(70);
    updown = new TUpDown(box);
    updown->setObjectName(QStringLiteral("UpDown") + profile.suffix);
    only = new QCheckBox(profile.onlyCaption, box);
    only->setObjectName(profile.checkName);
    only->setChecked(profile.startChecked);
    if (profile.row) {
        auto* lay = new QHBoxLayout(box);
        lay->addWidget(combo);
        lay->addWidget(updown);
        lay->addWidget(only);
    } else {
        auto* lay = new QGridLayout(box);
        lay->addWidget(combo, 0, 0);
        lay->addWidget(updown, 0, 1);
        lay->addWidget(only, 1, 0, 1, 2);
    }
    // The combo itself is watched for focus loss and for keys in pick list mode. The line edit
    // gets the filter in setEditable, because it exists only while the combo is editable.
    combo->installEventFilter(this);
    setEditable(!profile.startChecked);

    popup = new QMenu(box);
    popup->setObjectName(QStringLiteral("PopupMenu") + profile.suffix);
    edit = popup->addAction(profile.actionCaptions[0]);
    edit->setObjectName(profile.actionNames[0]);
    popup->addSeparator();
    del = popup->addAction(profile.actionCaptions[1]);
    del->setObjectName(profile.actionNames[1]);
    delAll = popup->addAction(profile.actionCaptions[2]);
    delAll->setObjectName(profile.actionNames[2]);
    del->setEnabled(false);
    delAll->setEnabled(false);
    connect(del, &QAction::triggered, this, [this] { deleteOne(); });
    for (QWidget* w : {static_cast<QWidget*>(box), static_cast<QWidget*>(combo)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& pos) { popup->popup(w->mapToGlobal(pos)); });
    }

    connect(combo, qOverload<int>(&QComboBox::activated), this, [this](int i) { choose(i); });
    // Asked before the arrow changes the number: an empty box has no number to step from, and with
    // storeWhenChanging a refused store stops the step here already.
    updown->canChange = [this] {
        if (text().isEmpty())
            return false;
        return !profile.storeWhenChanging || m_host.storeBeforeSwitch(profile.kind);
    };
    connect(updown, &TUpDown::clicked, this, [this](bool up) { step(up); });
    connect(only, &QCheckBox::clicked, this, [this](bool on) { setOnlyExisting(on); });
}

TRecordPicker::~TRecordPicker()
{
    // Ends the observation, so that the list does not go on notifying a destroyed picker.
    attach(nullptr);
    // focus changes while the widgets are torn down must not reach a host that is gone
    if (combo) {
        combo->removeEventFilter(this);
        if (combo->lineEdit())
            combo->lineEdit()->removeEventFilter(this);
    }
}

// ---------------------------------------------------------------- the list

void TRecordPicker::attach(kezo::ItemList* l)
{
    // The old list is left before the new one is taken, so the picker observes one list at a time.
    // Detaching leaves the combo's entries as they are.
    if (m_list)
        m_list->removeObserver(this);
    m_list = l;
    if (m_list) {
        m_list->addObserver(this);
        refill();
    }
}

void TRecordPicker::refill()
{
    const QSignalBlocker b(combo);
    const int index = combo->currentIndex();
    const QString t = text();
    combo->clear();
    if (m_list)
        for (int i = 0; i < m_list->count(); ++i)
            combo->addItem(profile.itemText(m_list->key(i)));
    // The selection is kept by position, not by key: index 4 with three entries left becomes -1.
    // Setting the index overwrites the edit text, so the saved text goes back afterwards.
    combo->setCurrentIndex(index < combo->count() ? index : -1);
    if (combo->isEditable())
        combo->setEditText(t);
}

void TRecordPicker::itemInserted(int index, const std::string& entry)
{
    const QSignalBlocker b(combo);
    const QString t = combo->isEditable() ? combo->currentText() : QString();
    // The same index as in the list keeps both parallel. Qt may select an entry when the first one
    // is inserted, which would replace what the user is typing; hence the saved text.
    combo->insertItem(index, profile.itemText(kezo::entryKey(entry)));
    if (combo->isEditable())
        combo->setEditText(t);
}

void TRecordPicker::itemRemoved(int index)
{
    const QSignalBlocker b(combo);
    const QString t = combo->isEditable() ? combo->currentText() : QString();
    combo->removeItem(index);
    if (combo->isEditable())
        combo->setEditText(t);
}

void TRecordPicker::listCleared()
{
    const QSignalBlocker b(combo);
    combo->clear();
}

// ---------------------------------------------------------------- helpers

QString TRecordPicker::text() const { return combo->currentText(); }

void TRecordPicker::setText(const QString& t)
{
    const QSignalBlocker b(combo);
    if (combo->isEditable())
        combo->setEditText(t);
}

void TRecordPicker::setEditable(bool editable)
{
    const QSignalBlocker b(combo);
    const int index = combo->currentIndex();
    const bool was = combo->isEditable();
    combo->setEditable(editable);
    // Each change to editable creates a new line edit, so the length limit and the filter have to
    // be set again.
    if (editable && !was) {
        combo->lineEdit()->setMaxLength(profile.maxLength);
        combo->lineEdit()->installEventFilter(this);
    }
    combo->setCurrentIndex(index);
}

void TRecordPicker::setMaxLength(int characters)
{
    profile.maxLength = characters;
    if (combo->isEditable())
        combo->lineEdit()->setMaxLength(characters);
}

int TRecordPicker::find(const QString& key) const
{
    return combo->findText(key, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void TRecordPicker::select(int index)
{
    const QSignalBlocker b(combo);
    const QString t = combo->currentText();
    // Index -1 empties an editable combo's text, so the text is put back; a pick list shows
    // nothing then.
    combo->setCurrentIndex(index);
    if (index < 0 && combo->isEditable())
        combo->setEditText(t);
}

void TRecordPicker::setNumberFromText(const QString& t) { updown->setPosition(std::max(profile.numberOf(t), 0)); }

// Takes over a number without calling the host, so neither a store nor a display follows from it.
void TRecordPicker::setCurrent(int number, bool has)
{
    updown->setPosition(number);
    current = number;
    exists = has;
    if (combo->isEditable() && (profile.keyAlwaysInText || !only->isChecked()))
        setText(profile.keyOf(number));
}

void TRecordPicker::reset()
{
    {
        const QSignalBlocker b(only);
        only->setChecked(profile.startChecked);
    }
    // The mode comes before the text, because setText does nothing on a pick list; there
    // select(-1) is what empties the display.
    setEditable(!profile.startChecked);
    select(-1);
    setText(QString());
    current = 0;
    exists = true;
    *m_typing = false;
    updown->setPosition(0);
    del->setEnabled(false);
    delAll->setEnabled(false);
    if (notice)
        notice->hide();
}

// ---------------------------------------------------------------- rules

void TRecordPicker::showEntry(int index)
{
    if (index < 0 || index >= combo->count())
        return;
    // Selection, number and state are all updated before the host is called, so a host that reads
    // the picker back finds the new record.
    select(index);
    setNumberFromText(combo->itemText(index));
    const int number = updown->position();
    current = number;
    exists = true;
    m_host.showRecord(profile.kind, index, number);
    if (notice)
        notice->hide();
    del->setEnabled(true);
}

// Does not set the current number when there is no record; enter, step and setOnlyExisting do that
// after the call.
void TRecordPicker::selectNumber()
{
    const int number = updown->position();
    const QString key = profile.keyOf(number);
    if (profile.keyAlwaysInText || !only->isChecked())
        setText(key);
    const int index = find(key);
    if (index >= 0) {
        showEntry(index);
        return;
    }
    del->setEnabled(false);
    exists = false;
    m_host.showMissing(profile.kind, number, key);
    if (profile.uncheckWhenMissing && only->isChecked()) {
        {
            const QSignalBlocker b(only);
            only->setChecked(false);
        }
        // The combo has to be editable before the key can be written: the setText above had no
        // effect if it was still a pick list.
        setEditable(true);
        setText(key);
    }
}

void TRecordPicker::choose(int index)
{
    if (m_host.busy())
        return;
    const QString chosen = index >= 0 && index < combo->count() ? combo->itemText(index) : QString();
    // The combo already shows the new choice here, so a refusal has to bring the old one back: its
    // entry if it has a record, else just its key as text.
    if (!m_host.storeBeforeSwitch(profile.kind)) {
        // the record that could not be stored stays the picker's
        const int kept = exists ? find(profile.keyOf(current)) : -1;
        select(kept);
        if (kept < 0)
            setText(profile.keyOf(current));
        return;
    }
    // the store may have put a new record before the chosen one: the chosen key decides
    if (!chosen.isEmpty())
        index = find(chosen);
    if (index < 0 || index >= combo->count() || text().isEmpty() || typing())
        return;
    showEntry(index);
    m_host.afterSwitch(profile.kind);
    // Moving the focus away makes the combo lose it, which runs leave and ends the typing state.
    updown->setFocus();
}

void TRecordPicker::enter()
{
    // Cleared before the checks, so the flag is down also when Enter is refused. Text without a
    // number then leaves the up-down and the shown record as they were.
    typing() = false;
    if (m_host.busy() || text().isEmpty())
        return;
    if (profile.storeOnEnter && !m_host.storeBeforeSwitch(profile.kind))
        return;
    const int n = profile.numberOf(text());
    if (n < 0)
        return;
    updown->setPosition(n);
    selectNumber();
    updown->setFocus();
    current = updown->position();
}

void TRecordPicker::leave()
{
    typing() = false;
    // A typed number not confirmed by Enter is given up: with the up-down at 7 and 12 typed, the
    // text returns to the key of 7. An emptied box stays empty.
    if (!only->isChecked() && !text().isEmpty())
        setText(profile.keyOf(updown->position()));
}

void TRecordPicker::step(bool up)
{
    if (!m_host.storeBeforeSwitch(profile.kind)) {
        updown->setPosition(current); // the record that could not be stored stays, and its number with it
        return;
    }
    if (text().isEmpty())
        return;
    // A number still being typed takes precedence over the arrow: with the up-down moved from 7 to
    // 8 and 12 typed, the position becomes 12 and, in an unchecked box, 12 itself is selected.
    if (typing()) {
        typing() = false;
        setNumberFromText(text());
    }
    if (only->isChecked()) {
        // the up-down walks over existing records only
        const int index = kezo::stepExisting(combo->count(), combo->currentIndex(), up);
        if (index >= 0) {
            select(index);
            // The entry's number replaces the position the arrow had reached: landing on the entry
            // for 9 turns a 4 into 9.
            setNumberFromText(combo->itemText(index));
        }
    }
    selectNumber();
    current = updown->position();
    m_host.afterSwitch(profile.kind);
}

void TRecordPicker::setOnlyExisting(bool on)
{
    {
        const QSignalBlocker b(only);
        // Sets the state itself, so the method also works when called without a click. A refused
        // store turns the box back and changes nothing else.
        only->setChecked(on);
    }
    if (!m_host.storeBeforeSwitch(profile.kind)) {
        const QSignalBlocker b(only);
        only->setChecked(!on);
        return;
    }
    if (on) {
        if (notice)
            notice->hide();
        if (typing()) {
            typing() = false;
            const int n = profile.numberOf(text());
            // The maximum keeps -1 away from keyOf; the test of n below then rejects text without
            // a number. A typed number without a record leaves the selection as it was.
            const int i = find(profile.keyOf(std::max(n, 0)));
            if (n >= 0 && i >= 0)
                select(i);
        }
        // Read after the typed number has had its chance to select an entry. Without any selection
        // the first entry is taken, since a pick list is to show an existing record.
        const int index = combo->currentIndex();
        setEditable(false);
        if (combo->count() > 0) {
            const int i = index >= 0 ? index : 0;
            select(i);
            setNumberFromText(combo->itemText(i));
            selectNumber();
        } else {
            select(-1);
            m_host.showNothing(profile.kind);
        }
    } else {
        setEditable(true);
        // Unchecking normally keeps the shown record. Just when the text is empty, as after an
        // empty pick list, number 0 is selected.
        if (text().isEmpty()) {
            updown->setPosition(0);
            setText(profile.keyOf(0));
            selectNumber();
        }
    }
    updown->setFocus();
    current = updown->position();
}

void TRecordPicker::deleteOne()
{
    const int index = combo->currentIndex();
    // In an editable combo the text can differ from the selected entry; deleting is refused then,
    // so that the key in the question is that of the entry removed.
    if (m_host.busy() || !m_list || index < 0 || index >= m_list->count() || combo->itemText(index) != text())
        return;
    if (!m_host.confirmDelete(profile.kind, text()))
        return;
    m_list->remove(index);
    const int count = m_list->count();
    // The entry that moves into the gap is next, or the new last one: removing index 0 of 3 gives
    // 0, removing index 2 of 3 gives 1, and removing the sole entry gives -1.
    const int next = count == 0 ? -1 : std::min(index, count - 1);
    select(next);
    if (next < 0)
        setText(QString());
    // The host hears of the removal before the next record is shown, so it can drop what it holds
    // of the old one first.
    m_host.recordRemoved(profile.kind, index, next);
    if (next >= 0) {
        showEntry(next);
    } else {
        updown->setPosition(0);
        current = 0;
        del->setEnabled(false);
        delAll->setEnabled(false);
    }
}

// ---------------------------------------------------------------- keys

bool TRecordPicker::eventFilter(QObject* watched, QEvent* event)
{
    // The result is false, so the combo still handles its own loss of focus.
    if (event->type() == QEvent::FocusOut && watched == combo) {
        leave();
        return false;
    }
    if (event->type() == QEvent::KeyPress)
        return keyPressed(watched, static_cast<QKeyEvent*>(event));
    return false;
}

// True swallows the key, false lets the widget handle it. Enter is taken in both modes; the
// filtering of characters applies to the editable box.
bool TRecordPicker::keyPressed(QObject* watched, QKeyEvent* k)
{
    const int key = k->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        enter();
        return true;
    }
    if (!combo->isEditable())
        return false; // the pick list handles its own keys
    // Stands before the sorting of keys, so cursor keys and dropped keys disable it too; showEntry
    // enables it again.
    if (profile.keyDisablesDelete)
        del->setEnabled(false);
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete || key == Qt::Key_Left || key == Qt::Key_Right ||
        key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Up || key == Qt::Key_Down ||
        key == Qt::Key_Home || key == Qt::Key_End)
        return false;
    const QString t = k->text();
    if (t.size() == 1 && t.at(0).isDigit()) {
        typing() = true;
        return false;
    }
    if (profile.typeX && t.size() == 1 && (t.at(0) == QLatin1Char('x') || t.at(0) == QLatin1Char('X'))) {
        typing() = true;
        if (t.at(0) == QLatin1Char('x')) {
            auto* line = qobject_cast<QLineEdit*>(watched);
            (line ? line : combo->lineEdit())->insert(QStringLiteral("X"));
            return true;
        }
        return false;
    }
    return true; // every other key is dropped
}
