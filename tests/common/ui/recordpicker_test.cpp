/*
 * Runs the record picker, a combo box with an up-down, a check box and delete actions, against a
 * small list and a fake host. The picker asks the host before it leaves or deletes a record and
 * tells it what to show; the fake answers from its flags and notes the calls. Each test runs for
 * both programs' profiles, whose differences sit in Program, formatOf and profileOf. Records carry
 * the numbers 5, 17 and 30, plus the unnumbered one, which comes last.
 */
#include "common/core/pickerkeys.h"
#include "common/ui/recordpicker.h"
#include "common/ui/updown.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace kezo;

namespace {

// What the window would show, as calls.
struct FakeHost : RecordPickerHost {
    // Set to false, it makes the host refuse to store the record, and the picker must then stay on
    // it.
    bool storeOk = true;
    int stores = 0;
    bool confirm = true;
    std::vector<int> shown;   // numbers shown as records
    std::vector<QString> missing;
    int nothing = 0;
    // -2 is neither an index nor the -1 that means no next record, so a call that never came shows
    // up.
    int removedAt = -2, removedNext = -2;
    bool storeBeforeSwitch(ItemKind) override
    {
        ++stores;
        return storeOk;
    }
    void showRecord(ItemKind, int, int number) override { shown.push_back(number); }
    void showMissing(ItemKind, int, const QString& key) override { missing.push_back(key); }
    void showNothing(ItemKind) override { ++nothing; }
    bool confirmDelete(ItemKind, const QString&) override { return confirm; }
    void recordRemoved(ItemKind, int index, int next) override
    {
        removedAt = index;
        removedNext = next;
    }
};

// The two programs' pickers: gKEZO1's stops (free text at start, "XXXX" = 10000) and gKEZO0's destinations (a pick
// list at start, "XXX" = 1000, x typed as X, stores before Enter and before an up-down step).
struct Program {
    const char* name;
    bool gkezo0;
    // The number that stands for the record without one. It lies one above the highest ordinary
    // number: 10000 after 9999, or 1000 after 999.
    int unnumbered;
    const char* unnumberedKey;
};

PickerKeyFormat formatOf(const Program& p)
{
    return p.gkezo0 ? PickerKeyFormat{3, 999, 1000, 3, true} : PickerKeyFormat{4, 9999, 10000, 4};
}

PickerProfile profileOf(const Program& pr)
{
    PickerProfile p;
    p.kind = pr.gkezo0 ? ItemKind::Destinations : ItemKind::Stops;
    p.suffix = QStringLiteral("X");
    p.checkName = QStringLiteral("CheckBoxX");
    p.onlyCaption = QStringLiteral("Jen existující");
    p.actionNames[0] = QStringLiteral("Edit");
    p.actionNames[1] = QStringLiteral("DeleteOne");
    p.actionNames[2] = QStringLiteral("DeleteAll");
    // These switches are on for gKEZO0 and off for gKEZO1, so the two runs take both sides of
    // each.
    p.row = p.startChecked = p.typeX = p.storeOnEnter = p.storeWhenChanging = p.keyDisablesDelete = pr.gkezo0;
    p.maxLength = pr.gkezo0 ? 3 : 4;
    const PickerKeyFormat f = formatOf(pr);
    // The format is captured by value because these functions outlive this call inside the
    // profile.
    p.keyOf = [f](int n) { return QString::fromStdString(pickerKey(f, n)); };
    p.numberOf = [f](const QString& t) { return pickerNumber(f, t.toStdString()); };
    const bool three = pr.gkezo0;
    // The list's keys have four characters. For gKEZO0 the first is skipped, so "0005" shows as
    // "005" and "XXXX" as "XXX"; gKEZO1 shows them whole.
    p.itemText = [three](std::string_view key) {
        return key == "XXXX" ? QString::fromLatin1(three ? "XXX" : "XXXX")
                             : QString::fromLatin1(key.data() + (three ? 1 : 0), three ? 3 : 4);
    };
    return p;
}

class RecordPickerTest : public ::testing::TestWithParam<Program> {
protected:
    void SetUp() override
    {
        for (const char* k : {"0005", "0017", "0030", "XXXX"})
            list.insert(k, "text");
        picker = std::make_unique<TRecordPicker>(profileOf(GetParam()), host);
        // The list comes before showEntry, which needs an entry 0 to show.
        picker->attach(&list);
        notice = std::make_unique<QLabel>();
        picker->notice = notice.get();
        picker->box->show();
        // The range includes the unnumbered record's number, or the up-down could not stand on it.
        picker->updown->setRange(0, GetParam().unnumbered);
        picker->showEntry(0); // as a window does after opening
    }
    void setOnly(bool on)
    {
        // click() acts as the user's click does and emits clicked(), which setChecked() would not.
        // The picker may refuse the change, so the box can stay as it was.
        if (picker->only->isChecked() != on)
            picker->only->click();
    }
    QString key(int n) const { return QString::fromStdString(pickerKey(formatOf(GetParam()), n)); }
    void type(const char* keys)
    {
        // Clearing first makes the keys the whole text, not an addition to the key shown.
        picker->combo->lineEdit()->clear();
        QTest::keyClicks(picker->combo->lineEdit(), QString::fromLatin1(keys));
    }

    // The list and the host are declared before the picker that is given them, so they are
    // destroyed after it.
    ItemList list;
    FakeHost host;
    std::unique_ptr<TRecordPicker> picker;
    std::unique_ptr<QLabel> notice;
};

TEST_P(RecordPickerTest, TheUpDownWalksExistingRecordsOnlyWhileTheBoxIsChecked)
{
    EXPECT_EQ(picker->combo->count(), 4);
    EXPECT_EQ(picker->combo->isEditable(), !GetParam().gkezo0);
    setOnly(true);
    EXPECT_FALSE(picker->combo->isEditable());
    EXPECT_EQ(picker->updown->position(), 5);
    // From 5 up to 17 and 30, then down again; the last step down finds no earlier record and
    // stays on 5.
    const struct {
        bool up;
        int number;
    } walk[] = {{true, 17}, {true, 30}, {false, 17}, {false, 5}, {false, 5}};
    for (const auto& w : walk) {
        picker->updown->step(w.up);
        EXPECT_EQ(picker->updown->position(), w.number);
        EXPECT_EQ(picker->current, w.number);
        EXPECT_TRUE(picker->exists);
    }
    // Three steps up from 5 pass 17 and 30 and end on the unnumbered record.
    picker->updown->step(true);
    picker->updown->step(true);
    picker->updown->step(true);
    EXPECT_EQ(picker->updown->position(), GetParam().unnumbered); // the unnumbered record is reached as well
    EXPECT_EQ(host.shown.back(), GetParam().unnumbered);
    // without the box, a step goes by one and may reach a number without record
    setOnly(false);
    // Entry 1 is record 17, so one step gives 18, which has no record: the host is told it is
    // missing and Delete is disabled.
    picker->choose(1);
    picker->updown->step(true);
    EXPECT_EQ(picker->updown->position(), 18);
    EXPECT_FALSE(picker->exists);
    EXPECT_EQ(host.missing.back(), key(18));
    EXPECT_FALSE(picker->del->isEnabled());
}

TEST_P(RecordPickerTest, TypingEnterAndLeavingTheBox)
{
    setOnly(false);
    type("4a2");
    EXPECT_TRUE(picker->typing());
    EXPECT_EQ(picker->text(), "42"); // the letter was dropped
    // Enter turns the typed text into the number: 42 has no record, while 17 below has one.
    QTest::keyClick(picker->combo->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(picker->typing());
    EXPECT_EQ(picker->updown->position(), 42);
    EXPECT_FALSE(picker->exists);
    EXPECT_EQ(host.missing.back(), key(42));
    type("17");
    QTest::keyClick(picker->combo->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(picker->exists);
    EXPECT_EQ(host.shown.back(), 17);
    EXPECT_TRUE(picker->del->isEnabled());
    // leaving the box shows the number as a key
    type("7");
    picker->leave();
    EXPECT_FALSE(picker->typing());
    EXPECT_EQ(picker->text(), key(17)); // not confirmed: the up-down's number
    // the unnumbered key is typed as X only where the kind has "x" keys
    type("x");
    // gKEZO0 turns the x into X, which Enter takes as the unnumbered key; gKEZO1 drops it and the
    // box stays empty.
    EXPECT_EQ(picker->text(), GetParam().gkezo0 ? "X" : "");
    if (GetParam().gkezo0) {
        QTest::keyClick(picker->combo->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(picker->updown->position(), 1000);
        EXPECT_EQ(picker->text(), "XXX");
        EXPECT_TRUE(picker->exists);
    }
}

TEST_P(RecordPickerTest, ARecordThatCannotBeStoredStaysCurrent)
{
    setOnly(true);
    picker->choose(1);
    ASSERT_EQ(picker->current, 17);
    host.storeOk = false;
    // Counted before the refused moves, to prove that none of them shows a record.
    const size_t shown = host.shown.size();
    // Changing the index and then calling choose plays the part of a user's pick. After the
    // refusal the combo must go back to entry 1, as record 17 is still current.
    picker->combo->setCurrentIndex(2);
    picker->choose(2);
    EXPECT_EQ(picker->combo->currentIndex(), 1);
    picker->updown->step(true);
    EXPECT_EQ(picker->updown->position(), 17);
    picker->only->click();
    EXPECT_TRUE(picker->only->isChecked()); // the box stays as it was
    EXPECT_EQ(host.shown.size(), shown);
    // Enter stores first only in gKEZO0
    host.storeOk = true;
    // Storing has to work for this click, as a refusal would leave the box checked, as seen above.
    setOnly(false);
    host.storeOk = false;
    type("30");
    QTest::keyClick(picker->combo->lineEdit(), Qt::Key_Return);
    // gKEZO0 tries to store on Enter, is refused and stays on 17; gKEZO1 moves to 30 without
    // asking.
    EXPECT_EQ(picker->current, GetParam().gkezo0 ? 17 : 30);
}

TEST_P(RecordPickerTest, DeletingTheRecordBeforeTheUnnumberedOneSelectsIt)
{
    setOnly(true);
    picker->choose(2); // 30
    // A declined question must leave all four records in place.
    host.confirm = false;
    picker->deleteOne();
    EXPECT_EQ(list.count(), 4);
    host.confirm = true;
    picker->deleteOne();
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(picker->combo->count(), 3);
    EXPECT_EQ(host.removedAt, 2);
    // With entry 2 gone, the unnumbered record moves up from entry 3 to entry 2, so the removed
    // and the next index are equal.
    EXPECT_EQ(host.removedNext, 2);
    EXPECT_EQ(picker->text(), QString::fromLatin1(GetParam().unnumberedKey));
    EXPECT_EQ(picker->updown->position(), GetParam().unnumbered);
    EXPECT_EQ(picker->current, GetParam().unnumbered);
    // a text that is not the selected entry deletes nothing
    setOnly(false);
    // The unnumbered record is still the selected one, so the text "17" does not match it, though
    // a record 17 exists.
    picker->setText(QStringLiteral("17"));
    picker->deleteOne();
    EXPECT_EQ(list.count(), 3);
    // deleting every record leaves number 0 and nothing to delete
    setOnly(true);
    // Three records are left: 5, 17 and the unnumbered one. After the last deletion there is no
    // next entry, which the host is told as -1.
    for (int i = 0; i < 3; ++i)
        picker->deleteOne();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(host.removedNext, -1);
    EXPECT_EQ(picker->updown->position(), 0);
    EXPECT_FALSE(picker->del->isEnabled());
}

// The program's name becomes the suffix of each test's name, so a failure tells which profile it
// came from.
INSTANTIATE_TEST_SUITE_P(Programs, RecordPickerTest,
                         ::testing::Values(Program{"gKEZO1", false, 10000, "XXXX"}, Program{"gKEZO0", true, 1000, "XXX"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
