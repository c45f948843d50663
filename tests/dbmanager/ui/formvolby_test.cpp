/*
 * Drives the options dialog by clicking its child widgets by name and then checks what reached the
 * program. Each test fills a dialog from the current settings, changes some choices and ends it
 * with SET, Cancel or Esc. The settings live in two places, the main window (digits and code table
 * path) and the data module (the four flags), so a snapshot struct gathers them for comparison.
 * Restarts are imitated by closing the main window and building another on the same data module
 * and options.
 */
#include "dbmanager/core/properties.h"
#include "dbmanager/ui/formdkezo.h"
#include "dbmanager/ui/formsmer.h"
#include "dbmanager/ui/formvolby.h"
#include "support/dkezoprogram.h"
#include "support/scriptedasker.h"
#include "support/shots.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

// Member order matters: the window is built on the data module, options and asker, so it is
// declared last and destroyed first.
class OptionsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        options = test::privateProgramOptions(tmp);
        options.panelEditorServer.clear();
        main = makeWindow();
    }
    std::unique_ptr<TFormDKezo> makeWindow()
    {
        // Every window gets the same options and data module, which lets a second call stand for
        // the next start of the program.
        auto w = std::make_unique<TFormDKezo>(dm, options);
        w->setAsker(&asker);
        return w;
    }
    // A dialog filled from the current settings and shown (not modal: the test clicks in it).
    std::unique_ptr<TFormVolby> dialog()
    {
        auto d = std::make_unique<TFormVolby>(*main);
        d->fill();
        d->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        return d;
    }
    // A wrong name is recorded as a failure but still returns null, and callers use the pointer at
    // once. The base class QAbstractButton in click() covers push buttons, radio buttons and check
    // boxes alike.
    template <class T>
    static T* child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static void click(QWidget* w, const char* name) { child<QAbstractButton>(w, name)->click(); }
    QString tbk(const char* name, const std::string& tableName)
    {
        QFile f(tmp.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Builds a 160-byte file: 128 filler bytes, then the table name in the last 32, padded
        // with zeros. "anczech" takes bytes 128 to 134 and leaves 25 zeros; a name longer than 32
        // would be cut by the resize.
        std::string bytes(128, '\x40');
        bytes += tableName;
        bytes.resize(160, '\0');
        f.write(bytes.data(), qint64(bytes.size()));
        return f.fileName();
    }
    // Snapshot compared as a whole by the defaulted ==, so a change to any one setting fails the
    // test.
    struct Settings {
        int digits;
        QString codeTable;
        bool infra, gps, v16c, hexW;
        bool operator==(const Settings&) const = default;
    };
    Settings settings() const { return {main->cilDigits, main->codeTablePath, dm.infra, dm.gps, dm.v16c, dm.hexW}; }

    QTemporaryDir tmp;
    TFormDKezo::Options options;
    test::ScriptedAsker asker;
    TDataMod dm;
    std::unique_ptr<TFormDKezo> main;
};

} // namespace

TEST_F(OptionsDialogTest, UnchangedAcceptAndCancelKeepEverySetting)
{
    main->codeTablePath = tbk("a.tbk", "anczech");
    dm.gps = true;
    dm.hexW = false;
    // Taken once for all cases: none of them may change a setting, so each starts from the same
    // state.
    const Settings before = settings();
    struct Case {
        const char* name;
        std::function<void(QWidget*)> act;
    };
    const Case cases[] = {
        {"accept unchanged", [](QWidget* d) { click(d, "ButtonVYBER"); }},
        {"cancel after none",
         [](QWidget* d) {
             click(d, "ButtonTBK0");
             click(d, "RadioButtonR2");
             click(d, "CheckBoxV");
             click(d, "ButtonZRUS");
         }},
        {"Esc after changes",
         [](QWidget* d) {
             click(d, "RadioButtonC4");
             QTest::keyClick(d, Qt::Key_Escape);
         }},
    };
    for (const Case& c : cases) {
        auto d = dialog();
        c.act(d.get());
        EXPECT_FALSE(d->isVisible()) << c.name;
        // Only the first case ends with SET; Cancel and Esc must both leave Accepted false.
        EXPECT_EQ(d->Accepted, std::string(c.name) == "accept unchanged") << c.name;
        EXPECT_TRUE(settings() == before) << c.name;
        EXPECT_TRUE(asker.texts.empty()) << c.name;
    }
}

TEST_F(OptionsDialogTest, EveryChoiceIsApplied)
{
    const QString file = tbk("b.tbk", "anczech");
    auto d = dialog();
    // The chooser answers without the extension; the edit must then show the full name ending in
    // .tbk.
    d->chooseCodeTable = [&](const QString&) { return tmp.filePath("b"); };
    click(d.get(), "RadioButtonC4");
    click(d.get(), "ButtonTBK");
    EXPECT_EQ(child<QLineEdit>(d.get(), "EditTBK")->text(), file);
    click(d.get(), "RadioButtonR2");
    click(d.get(), "CheckBox1");
    click(d.get(), "CheckBoxV");
    click(d.get(), "RadioButtonhW2");
    // Two flags are needed: gpsChanged alone could not tell a listener that was never called from
    // one called with false.
    bool told = false, gpsChanged = false;
    addOptionsListener(*main, [&](bool gps) {
        told = true;
        gpsChanged = gps;
    });
    click(d.get(), "ButtonVYBER");
    EXPECT_TRUE(d->Accepted);
    EXPECT_TRUE(settings() == (Settings{4, file, true, true, true, false}));
    // The largest destination number follows the digits: 4 digits give 9999.
    EXPECT_EQ(dm.maxCil, 9999);
    EXPECT_TRUE(told);
    EXPECT_TRUE(gpsChanged);
}

TEST_F(OptionsDialogTest, ThreeDigitsRefusedWhileADestinationAbove999Exists)
{
    // Set before the new database is made, so that its limit is already 9999 and number 1000 can
    // be stored.
    main->cilDigits = 4;
    main->menuNovyClick();
    ASSERT_EQ(dm.maxCil, 9999);
    ASSERT_TRUE(dm.TableCile.append());
    dm.TableCile.setValue("Cislo", 1000);
    dm.TableCile.setValue("Jmeno", "FAR");
    ASSERT_TRUE(dm.TableCile.post());

    auto d = dialog();
    auto* c3 = child<QRadioButton>(d.get(), "RadioButtonC3");
    auto* c4 = child<QRadioButton>(d.get(), "RadioButtonC4");
    // The click itself runs the check: one message appears and the choice jumps back to four
    // digits.
    c3->click();
    EXPECT_TRUE(c4->isChecked());
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], opText(526));
    // Chosen without the click's check, the choice is still refused at SET.
    c3->setChecked(true);
    // setChecked() does not emit clicked(), so the first check is bypassed. SET must then add a
    // second message, keep the dialog open and leave the digits at 4.
    click(d.get(), "ButtonVYBER");
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(asker.texts.size(), 2u);
    EXPECT_EQ(main->cilDigits, 4);

    ASSERT_TRUE(dm.TableCile.locate("Cislo", 1000));
    ASSERT_TRUE(dm.TableCile.deleteRecord());
    asker.texts.clear();
    // The same dialog is still open, so the check has to look at the table as it is now, not as it
    // was when the dialog was filled.
    c3->click();
    EXPECT_TRUE(c3->isChecked());
    click(d.get(), "ButtonVYBER");
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(asker.texts.empty());
    EXPECT_EQ(main->cilDigits, 3);
    EXPECT_EQ(dm.maxCil, 999);

    ASSERT_TRUE(dm.TableCile.append());
    bool refused = false;
    // The limit of 999 may be enforced by an exception or by post() returning false; either counts
    // as a refusal.
    try {
        dm.TableCile.setValue("Cislo", 1000);
        dm.TableCile.setValue("Jmeno", "FAR");
        refused = !dm.TableCile.post();
    } catch (const DbError&) {
        refused = true;
    }
    EXPECT_TRUE(refused);
    // Drops the record that could not be posted, so the table is not left in the middle of an
    // insert.
    dm.TableCile.cancel();
}

TEST_F(OptionsDialogTest, CodeTableFileChecks)
{
    struct Case {
        const char* name;
        QString file;           // what the edit holds at SET
        bool accepted;
        std::string message;    // empty: none
    };
    const QString missing = tmp.filePath("missing");
    // A missing file blocks SET, and the message names it with .tbk added. A file holding a
    // different table name is accepted but draws a message, while the same name passes silently.
    const Case cases[] = {
        {"missing", missing, false, "File " + (missing + ".tbk").toStdString() + " doesn't exist!"},
        {"another name", tbk("other.tbk", "polish"), true, opText(528)},
        {"the same name", tbk("same.tbk", "anczech"), true, ""},
        // The start-up reads the name up to a CR: a name followed by CR LF and more is still the same name.
        {"same name before CR LF", tbk("crlf.tbk", std::string("anczech\r\nrev 2")), true, ""},
    };
    for (const Case& c : cases) {
        asker.texts.clear();
        auto d = dialog();
        // The path reaches the edit through the chooser button, as it would for a user.
        d->chooseCodeTable = [&](const QString&) { return c.file; };
        click(d.get(), "ButtonTBK");
        click(d.get(), "ButtonVYBER");
        EXPECT_EQ(d->Accepted, c.accepted) << c.name;
        EXPECT_EQ(asker.texts, c.message.empty() ? std::vector<std::string>{} : std::vector{c.message}) << c.name;
        if (c.accepted) {
            EXPECT_EQ(main->codeTablePath, c.file) << c.name;
        }
        EXPECT_EQ(dm.codeTableName, "anczech") << c.name; // the name changes at the next start only
    }
    // The start-up reads it by the same rule.
    main->codeTablePath = tbk("crlf.tbk", std::string("anczech\r\nrev 2"));
    EXPECT_TRUE(main->close());
    // The new window is built before the assignment destroys the old one, so the old one is closed
    // first.
    main = makeWindow();
    EXPECT_EQ(dm.codeTableName, "anczech");
}

TEST_F(OptionsDialogTest, OptionsSurviveARestart)
{
    const QString file = tbk("c.tbk", "anczech");
    {
        // The block destroys the dialog before the main window it was built on is reset.
        auto d = dialog();
        d->chooseCodeTable = [&](const QString&) { return file; };
        click(d.get(), "RadioButtonC4");
        click(d.get(), "ButtonTBK");
        click(d.get(), "RadioButtonR2");
        click(d.get(), "CheckBox1");
        click(d.get(), "CheckBoxV");
        click(d.get(), "RadioButtonhW2");
        test::saveShot(*d, QStringLiteral("formvolby"));
        click(d.get(), "ButtonVYBER");
    }
    const Settings applied = settings();
    EXPECT_TRUE(main->close());
    main.reset();
    // The data module outlives the window, so its flags are set to the opposite of what was
    // applied. Otherwise leftovers would match even if nothing had been read back.
    dm.infra = dm.gps = dm.v16c = false;
    dm.hexW = true;
    main = makeWindow();
    EXPECT_TRUE(settings() == applied);
    auto d = dialog();
    EXPECT_TRUE(child<QRadioButton>(d.get(), "RadioButtonC4")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(d.get(), "RadioButtonR2")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(d.get(), "RadioButtonhW2")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(d.get(), "CheckBox1")->isChecked());
    EXPECT_EQ(child<QLineEdit>(d.get(), "EditTBK")->text(), file);
}

TEST_F(OptionsDialogTest, GpsShowsAndHidesTheOpenRoutesEditorsColumnsAtOnce)
{
    createRouteWindow(*main);
    main->show();
    main->menuNovyClick();
    main->findChild<QAction*>("MenuSmery")->trigger();
    auto* routes = main->findChild<TFormSmer*>("FormSmer");
    ASSERT_TRUE(routes && QTest::qWaitForWindowExposed(routes));
    ASSERT_FALSE(dm.gps);
    // Counted with GPS off, as the baseline for both rounds.
    const qsizetype without = routes->gridColumns().size();
    // Each round toggles the same check box, starting from the state the dialog was filled with:
    // first on, giving two more columns, then off, returning to the baseline. The routes window
    // stays open throughout.
    for (bool gps : {true, false}) {
        auto d = dialog();
        click(d.get(), "CheckBox1");
        click(d.get(), "ButtonVYBER");
        EXPECT_EQ(dm.gps, gps);
        EXPECT_EQ(routes->gridColumns().size(), without + (gps ? 2 : 0));
        EXPECT_EQ(routes->gridColumns().contains("Y"), gps);
    }
}
