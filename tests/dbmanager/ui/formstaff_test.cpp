/*
 * Drives the staff windows with key events and button clicks, and checks what reaches the tables,
 * the text export and the saved database file. The first fixture puts a single window on its own
 * data module and repeats its tests for each kind of staff. The second opens the windows from the
 * main form's menu, so form and windows work on one shared data module. Typed text goes from the
 * edit boxes through the navigator's buttons into a table, while replaced chooser callbacks supply
 * file names. Messages collect in a scripted asker, whose empty list shows that nothing was
 * reported.
 */
#include "dbmanager/ui/formstaff.h"

#include "dbmanager/ui/formdkezo.h"
#include "dbmanager/ui/formvolby.h"
#include "support/dkezoprogram.h"
#include "support/modal.h"
#include "support/scriptedasker.h"
#include "support/shots.h"
#include "support/testutil.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

struct Member {
    const char* name;
    TFormStaff::Kind kind;
    const char* menuItem;
    // Length limit of the number box: from 1234567 typed, a limit of 4 keeps 1234 and 5 keeps
    // 12345.
    int digits;
    // Null where the exact wording is not checked; the hint must still be non-empty.
    const char* firstHint;
    const char* highest; // the highest number the field holds
};

// The order matters: the StaffInProgram tests take index 0 as inspectors and index 2 as drivers.
const Member kMembers[] = {
    {"inspectors", TFormStaff::Kind::Inspectors, "MenuRevizori", 4, "Firs instector", "65535"},
    {"servicemen", TFormStaff::Kind::Servicemen, "MenuTechnici", 4, nullptr, "65535"},
    {"drivers", TFormStaff::Kind::Drivers, "MenuRidici", 5, nullptr, "2147483647"},
};

class StaffWindowTest : public ::testing::TestWithParam<Member> {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running without a usable directory.
        ASSERT_TRUE(dir.isValid());
        dm.setWorkDir(dir.filePath("#DB#"));
        // Set before newDatabase so that messages raised while creating the database are captured
        // too.
        dm.setAsker(&asker);
        dm.newDatabase();
    }
    // The caller owns the window and must let it go before the fixture's data module, which a
    // local in the test body does. The wait uses EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    std::unique_ptr<TFormStaff> window()
    {
        auto w = std::make_unique<TFormStaff>(GetParam().kind, dm);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    // Gives null when no child has that object name; type() does not check for it, so renaming a
    // box in the window crashes these tests.
    static QLineEdit* edit(QWidget* w, const char* name) { return w->findChild<QLineEdit*>(name); }
    static void type(QWidget* w, const char* box, const char* keys)
    {
        QLineEdit* e = edit(w, box);
        e->setFocus();
        QTest::keyClicks(e, keys);
    }

    // Members are destroyed in reverse order: the data module goes first, while the asker it
    // points to and the directory still exist.
    QTemporaryDir dir;
    test::ScriptedAsker asker;
    TDataMod dm;
};

} // namespace

TEST_P(StaffWindowTest, KeyAndNumberBoxesTakeOnlyTheirCharacters)
{
    auto w = window();
    // Only hexadecimal digits survive, in the case typed: g, +, -, z and the space drop out,
    // leaving 1aBf.
    type(w.get(), "DBEditK", "g+1a-Bz f");
    EXPECT_EQ(edit(w.get(), "DBEditK")->text(), "1aBf");
    QLineEdit* number = edit(w.get(), "DBEdit1");
    type(w.get(), "DBEdit1", "1+-eE,234567");
    EXPECT_EQ(number->text(), QString("1234567").left(GetParam().digits));
    // The box is already at its length limit here, so the 9 fits only because it replaces the
    // selection.
    number->selectAll();
    QTest::keyClicks(number, "9");
    EXPECT_EQ(number->text(), "9"); // typed over a selection
    // The navigator names the member on its buttons; Cancel's hint is shared.
    const QString first = w->findChild<QToolButton*>("nbFirst")->toolTip();
    if (GetParam().firstHint) {
        EXPECT_EQ(first, GetParam().firstHint);
    }
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(w->findChild<QToolButton*>("nbCancel")->toolTip(), "Cancel changes performed during edition");
}

TEST_P(StaffWindowTest, InfraHidesOnlyTheInspectorsKeyOnActivation)
{
    dm.infra = true;
    auto w = window();
    w->activateWindow();
    // The key controls are expected to follow the mode on activation, so checking before the
    // window is active would be too early.
    ASSERT_TRUE(kezo::test::waitActive(w.get()));
    const bool keys = GetParam().kind != TFormStaff::Kind::Inspectors;
    EXPECT_EQ(edit(w.get(), "DBEditK")->isVisible(), keys);
    EXPECT_EQ(w->findChild<QLabel*>("Label2")->isVisible(), keys);
    EXPECT_EQ(w->findChild<QAction*>("MenuHledatKlic")->isVisible(), keys);
    EXPECT_TRUE(w->findChild<QAction*>("MenuHledatCislo")->isVisible());
}

TEST_P(StaffWindowTest, ReadOfAMissingFileKeepsTheTable)
{
    auto w = window();
    // Insert is not pressed: typing into the empty table is enough to begin a record, which Post
    // then stores.
    type(w.get(), "DBEditK", "1");
    type(w.get(), "DBEdit1", "7");
    w->findChild<QToolButton*>("nbPost")->click();
    ASSERT_EQ(w->table().recordCount(), 1);
    for (int filter : {0, 1}) {
        // Returning true stands for an accepted dialog. The captured filter is a loop variable, so
        // the callback is valid only within this pass.
        w->chooseOpenFile = [&](const QString&, const QStringList&, QString& file, int& f) {
            file = dir.filePath("missing.zpd");
            f = filter;
            return true;
        };
        // Cleared on each pass so that the message found below must come from this read.
        asker.texts.clear();
        w->MenuNacistClick(false);
        EXPECT_EQ(w->table().recordCount(), 1) << filter;
        EXPECT_FALSE(asker.texts.empty()) << filter; // the read said why
    }
}

TEST_P(StaffWindowTest, SaveAsNamesATextFile)
{
    auto w = window();
    type(w.get(), "DBEditK", "ab");
    type(w.get(), "DBEdit1", "12");
    w->findChild<QToolButton*>("nbPost")->click();
    // A name without an extension gains .txt, while one that has it in capitals is kept as chosen.
    for (const auto& [chosen, written] : {std::pair{"staff", "staff.txt"}, std::pair{"STAFF.TXT", "STAFF.TXT"}}) {
        const QString path = dir.filePath(chosen);
        w->chooseSaveFile = [&](const QString&, const QStringList&, QString& file, int& f) {
            file = path;
            f = 0;
            return true;
        };
        w->MenuUlozitJakoClick();
        // The key is written in capitals and padded on the left with zeros to twelve characters,
        // then a tab, the number and CRLF.
        EXPECT_EQ(test::readFile(dir.filePath(written)), std::string("0000000000AB\t12\r\n")) << chosen;
    }
    EXPECT_TRUE(asker.texts.empty());
}

TEST_P(StaffWindowTest, ANegativeNumberIsRefusedTypedOrPasted)
{
    auto w = window();
    w->findChild<QToolButton*>("nbInsert")->click();
    type(w.get(), "DBEditK", "ab");
    QLineEdit* number = edit(w.get(), "DBEdit1");
    type(w.get(), "DBEdit1", "-1");
    EXPECT_EQ(number->text(), "1"); // the minus sign is not taken
    number->selectAll();
    QTest::keyClicks(number, "-2");
    EXPECT_EQ(number->text(), "2");
    EXPECT_TRUE(asker.texts.empty());

    // Pasted over the number and behind it: refused as typed, the number typed before stays in the box and the field.
    for (const bool overSelection : {true, false}) {
        asker.texts.clear();
        // Each text would make the whole content negative: -1 replaces the selected 2, and a lone
        // minus put in front of it would give -2.
        QApplication::clipboard()->setText(overSelection ? "-1" : "-");
        if (overSelection)
            number->selectAll();
        else
            number->setCursorPosition(0);
        QTest::keyClick(number, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(number->text(), "2") << overSelection;
        // The field holds the number before Post is clicked, so a refused paste must leave both
        // box and field alone.
        EXPECT_EQ(w->table().intValue("Cislo"), 2) << overSelection;
        EXPECT_TRUE(asker.texts.empty()) << overSelection;
    }
    w->findChild<QToolButton*>("nbPost")->click();
    ASSERT_EQ(w->table().recordCount(), 1);
    EXPECT_EQ(w->table().value("Cislo").toLongLong(), 2);

    // The window's Save as writes the number as it is.
    const QString path = dir.filePath("staff.txt");
    w->chooseSaveFile = [&](const QString&, const QStringList&, QString& file, int& f) {
        file = path;
        f = 0;
        return true;
    };
    w->MenuUlozitJakoClick();
    EXPECT_EQ(test::readFile(path), std::string("0000000000AB\t2\r\n"));
}

// The member's name becomes the test's suffix, so names must be unique and use only characters
// that GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Members, StaffWindowTest, ::testing::ValuesIn(kMembers),
                         [](const auto& info) { return std::string(info.param.name); });

class StaffInProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        main = std::make_unique<TFormDKezo>(dm, test::privateProgramOptions(tmp));
        main->setAsker(&asker);
        createStaffWindows(*main);
        main->show();
        main->menuNovyClick();
    }
    // Goes through the menu as a user would. The window is looked up among the main form's
    // descendants, so the form owns it and callers must not delete it.
    TFormStaff* open(const Member& m)
    {
        QAction* item = main->findChild<QAction*>(m.menuItem);
        EXPECT_TRUE(item->isEnabled()) << m.menuItem;
        item->trigger();
        auto* w = main->findChild<TFormStaff*>(m.kind == TFormStaff::Kind::Inspectors ? "FormRevizor"
                                               : m.kind == TFormStaff::Kind::Drivers ? "FormRidic"
                                                                                     : "FormTechnik");
        EXPECT_TRUE(w && QTest::qWaitForWindowExposed(w));
        return w;
    }
    // Insert comes first so that each call adds a record instead of changing the current one. An
    // empty key sends no keystrokes.
    static void enter(TFormStaff* w, const char* key, const char* number)
    {
        w->findChild<QToolButton*>("nbInsert")->click();
        for (const auto& [box, keys] : {std::pair{"DBEditK", key}, std::pair{"DBEdit1", number}}) {
            auto* e = w->findChild<QLineEdit*>(box);
            e->setFocus();
            QTest::keyClicks(e, keys);
        }
        w->findChild<QToolButton*>("nbPost")->click();
    }
    // Walks the table with its own cursor, so the current record is no longer the same afterwards.
    static std::vector<std::pair<QString, int>> rows(Table& t)
    {
        std::vector<std::pair<QString, int>> out;
        for (t.first(); !t.isEmpty() && !t.eof(); t.next())
            out.emplace_back(t.stringValue("Dallas"), t.intValue("Cislo"));
        return out;
    }

    // The main form is declared last and so destroyed first, before the data module and asker it
    // uses.
    QTemporaryDir tmp;
    test::ScriptedAsker asker;
    TDataMod dm;
    std::unique_ptr<TFormDKezo> main;
};

TEST_F(StaffInProgram, InspectorAndDriverTypedInTheirWindowsComeBackFromTheSavedFile)
{
    EXPECT_FALSE(main->findChild<QAction*>("MenuHledatKlic")->isEnabled()); // no search dialog yet
    enter(open(kMembers[0]), "c0ffee", "1234");
    enter(open(kMembers[2]), "1F", "54321");
    const std::vector<std::pair<QString, int>> inspectors{{"000000C0FFEE", 1234}};
    const std::vector<std::pair<QString, int>> drivers{{"00000000001F", 54321}};
    ASSERT_EQ(rows(dm.TableRevizor), inspectors);
    ASSERT_EQ(rows(dm.TableRidic), drivers);

    const QString file = tmp.filePath("staff");
    main->chooseSaveFile = [&](int& filter) {
        filter = 0;
        return file;
    };
    ASSERT_TRUE(main->save(true));
    main->menuNovyClick();
    // Proves that the tables were emptied, so the rows compared below can only come from the file.
    EXPECT_EQ(dm.TableRevizor.recordCount(), 0);
    main->chooseOpenFile = [&] { return file + ".zpd"; };
    main->menuOtevritClick();
    EXPECT_EQ(rows(dm.TableRevizor), inspectors);
    EXPECT_EQ(rows(dm.TableRidic), drivers);
    EXPECT_EQ(dm.TableTechnik.recordCount(), 0);
    EXPECT_TRUE(asker.texts.empty());
    if (!test::shotFolder().isEmpty())
        test::saveShot(*open(kMembers[2]), QStringLiteral("formridic"));
}

TEST_F(StaffInProgram, InspectorsKeyFollowsTheInfraModeOfAnOpenedFile)
{
    dm.infra = true;
    TFormStaff* w = open(kMembers[0]);
    auto* key = w->findChild<QLineEdit*>("DBEditK");
    // isVisibleTo leaves out whether the window itself is showing and tests only the hiding of the
    // box within it.
    EXPECT_FALSE(key->isVisibleTo(w));
    enter(w, "", "5");
    // A record posted without a key is stored with twelve zeros.
    ASSERT_EQ(rows(dm.TableRevizor), (std::vector<std::pair<QString, int>>{{"000000000000", 5}}));
    const QString file = tmp.filePath("infra");
    main->chooseSaveFile = [&](int& filter) {
        filter = 0;
        return file;
    };
    ASSERT_TRUE(main->save(true));
    // Switched off in memory so that the true value expected after opening has to come from the
    // file.
    dm.infra = false;
    w->showKeyControls();
    ASSERT_TRUE(key->isVisibleTo(w));
    main->chooseOpenFile = [&] { return file + ".zpd"; };
    main->menuOtevritClick();
    EXPECT_TRUE(dm.infra);
    EXPECT_FALSE(key->isVisibleTo(w)); // told by the section reader, not by an activation
    EXPECT_TRUE(asker.texts.empty());
}

TEST_F(StaffInProgram, InspectorsKeyFollowsTheOptionsDialog)
{
    createOptionsDialog(*main);
    TFormStaff* w = open(kMembers[0]);
    auto* key = w->findChild<QLineEdit*>("DBEditK");
    EXPECT_TRUE(key->isVisibleTo(w));
    TFormVolby d(*main);
    d.fill();
    d.show();
    d.findChild<QAbstractButton*>("RadioButtonR2")->click();
    // The radio button only selects the mode; this click is followed by the check that it reached
    // the data module.
    d.findChild<QAbstractButton*>("ButtonVYBER")->click();
    ASSERT_TRUE(dm.infra);
    // The window was opened before the dialog, so the change has to reach a window that already
    // exists.
    EXPECT_FALSE(key->isVisibleTo(w));
}
