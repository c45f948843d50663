/*
 * Types, pastes, drops and commits text into the number boxes of the table windows and the route
 * picker, and checks that only permitted digits or characters stay. The fixture opens a new
 * database with one destination, one stop and one route, and each test then opens windows through
 * the main window's menu actions. One test walks a table of boxes through every way text can
 * arrive, undo and redo included; the other follows a typed number through Post into the database.
 * Both expect the asker to stay silent.
 */
#include "dbmanager/ui/formdkezo.h"
#include "dbmanager/ui/formnamedlist.h"
#include "dbmanager/ui/formpodm.h"
#include "dbmanager/ui/formpovel.h"
#include "dbmanager/ui/formsluzby.h"
#include "dbmanager/ui/formsmer.h"
#include "dbmanager/ui/formstaff.h"
#include "support/dkezoprogram.h"
#include "support/modal.h"
#include "support/scriptedasker.h"
#include "support/textbox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace kezo;
using namespace kezo::dkezo;

// Lets gtest print a QString as readable text in failures. It has to stand in the global
// namespace, where QString is declared, to be found by argument-dependent lookup.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The program with every table window, over a route L7 S4.
class NumberBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        main = std::make_unique<TFormDKezo>(dm, test::privateProgramOptions(tmp));
        main->setAsker(&asker);
        createNamedListWindows(*main);
        createStaffWindows(*main);
        createConditionWindows(*main);
        createCommandGroupWindow(*main);
        createRouteWindow(*main);
        createDutiesWindow(*main);
        main->show();
        main->menuNovyClick();
        // The rows refer to each other by key: the route leads to destination 1, and its single
        // trace row stops at stop 1.
        exec("INSERT INTO cile (Ide, Cislo, Jmeno) VALUES (1, 1, 'Centre')");
        exec("INSERT INTO zastavky (Ide, Cislo, Jmeno) VALUES (1, 10, 'Square')");
        exec("INSERT INTO smery (IdeSmeru, Linka, Smer, CH, Idecil, N) VALUES (1, 7, 4, '', 1, 1)");
        exec("INSERT INTO trasy (IdeSmeru, PorZ, Idezast, Atr, Vzd, IdePovelu) VALUES (1, 1, 1, 0, '0', 0)");
        // The rows above were inserted by plain SQL with key 1, so the counters are moved on to 2
        // by hand; a new record would otherwise reuse a key. The open tables are refreshed for the
        // same reason: they did not see the inserts.
        dm.nextRouteKey = 2;
        dm.nextStopKey = 2;
        dm.nextDestinationKey = 2;
        for (Table* t : dm.allTables())
            if (t->isOpen())
                t->refresh();
    }
    void TearDown() override
    {
        asker.replies = {Reply::No}; // the records stored are not saved
        main->close();
    }
    void exec(const char* sql)
    {
        QSqlQuery q(dm.database());
        ASSERT_TRUE(q.exec(QString::fromUtf8(sql))) << sql;
    }
    // First column of the first row. A query that fails or finds no row is recorded as a failure
    // and gives an empty string.
    QString scalar(const char* sql)
    {
        QSqlQuery q(dm.database());
        EXPECT_TRUE(q.exec(QString::fromUtf8(sql)) && q.next()) << sql;
        return q.value(0).toString();
    }
    // The table window the main window's item opens, active.
    TTableForm* open(const char* menuItem, const char* window)
    {
        // Returns null with a recorded failure if the window is not found, so callers assert on
        // the result. The wait matters because setFocus() gives real keyboard focus only in an
        // active window.
        main->findChild<QAction*>(menuItem)->trigger();
        auto* w = main->findChild<TTableForm*>(window);
        EXPECT_NE(w, nullptr) << window;
        if (w) {
            w->activateWindow();
            EXPECT_TRUE(test::waitActive(w)) << window;
        }
        return w;
    }

    QTemporaryDir tmp;
    test::ScriptedAsker asker;
    TDataMod dm;
    std::unique_ptr<TFormDKezo> main;
};

void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QTest::keyClick(w, k, m);
}

// The keys that would put a character in with Alt or Meta held: Qt's line edit takes each of them as typing.
const struct {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
} altKeys[] = {
    {"Alt+Q", Qt::Key_Q, Qt::AltModifier},
    {"Meta+Q", Qt::Key_Q, Qt::MetaModifier},
    {"Ctrl+Alt+Q", Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier},
    {"Alt+5", Qt::Key_5, Qt::AltModifier},
};

// Sends all the combinations without checking in between; the caller compares the text afterwards.
void typeAltKeys(QWidget* box)
{
    for (const auto& a : altKeys)
        key(box, a.key, a.modifiers);
}

} // namespace

// Every number box of the table windows and the route picker holds what its rule allows, whatever way the text
// comes, and the record's field follows the box: no key with Alt or Meta types into it, a paste, drop or input
// method with a character the rule refuses changes nothing, digits within the limit go in.
TEST_F(NumberBoxTest, EveryNumberBoxTakesOnlyWhatItsRuleAllows)
{
    // One row per box, with its digit limit. The refused character is 'a' unless the row says
    // otherwise; DBEditK is tried with 'g'.
    const struct Box {
        const char* window;
        const char* menu; // none: the duties window's route picker
        const char* box;
        int digits;
        const char* field; // of the window's record, edited in a new record; none: a filter box
        QChar refused = 'a';
    } boxes[] = {
        {"FormZast", "MenuZastavky", "DBEdit1", 4, "Cislo"},
        {"FormLINKA", "MenuLinky", "DBEdit1", 3, "Cislo"},
        {"FormRidic", "MenuRidici", "DBEdit1", 5, "Cislo"},
        {"FormRidic", "MenuRidici", "DBEditK", 12, "Dallas", 'g'},
        {"FormRevizor", "MenuRevizori", "DBEdit1", 4, "Cislo"},
        {"FormPodm", "MenuPodminky", "DBEdit1", 3, "Cislo"},
        {"FormPovel", "MenuPovely", "DBEdit1", 3, "Cislo"},
        {"FormSmer", "MenuSmery", "DBEdit1", 3, "Linka"},
        {"FormSmer", "MenuSmery", "DBEdit2", 2, "Smer"},
        {"FormSmer", "MenuSmery", "Edit1", 3, nullptr},
        {"FormSluzby", "MenuSluzby", "DBEdit1", 7, "Sluzba"},
        {"FormSluzby", "MenuSluzby", "Edit1", 7, nullptr},
        {"FormSetSmer", nullptr, "Edit1", 3, nullptr},
    };
    for (const Box& b : boxes) {
        const std::string what = std::string(b.window) + " " + b.box;
        TTableForm* window = nullptr;
        std::unique_ptr<TFormSetSmer> picker;
        if (b.menu) {
            window = open(b.menu, b.window);
            ASSERT_NE(window, nullptr) << what;
            // A new record makes the box start empty, so the first typed "1" is its whole text.
            // Filter boxes have no record to insert.
            if (b.field)
                window->findChild<QToolButton*>("nbInsert")->click();
        } else {
            // The picker has no menu item here, so it is built directly and prepared before it is
            // shown. The unique_ptr destroys it at the end of the round, ahead of its parent.
            picker = std::make_unique<TFormSetSmer>(dm, main.get());
            picker->prepare(0);
            picker->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.get())) << what;
        }
        QWidget* top = window ? static_cast<QWidget*>(window) : picker.get();
        auto* box = top->findChild<QLineEdit*>(b.box);
        ASSERT_NE(box, nullptr) << what;
        box->setFocus();
        // Checks the record's field along with the box after every step, so a field that lags
        // behind until Post is caught too.
        const auto holds = [&](const QString& text, const std::string& step) {
            EXPECT_EQ(box->text(), text) << what << ", " << step;
            if (b.field) {
                EXPECT_EQ(window->table().value(b.field).toString(), text) << what << ", " << step;
            }
        };

        QTest::keyClicks(box, QStringLiteral("1"));
        holds(QStringLiteral("1"), "typed");
        // Alt+5 is the telling case: 5 is a digit and there is room for it, so only the modifier
        // can keep the text from becoming "15".
        for (const auto& a : altKeys) {
            key(box, a.key, a.modifiers);
            holds(QStringLiteral("1"), a.what);
        }

        // For 'a' these are "1a", "aaa" and "-1". Two of them contain a good digit, so a box that
        // merely filtered out the bad character would end up with "11" instead of "1".
        const QString refused[] = {QStringLiteral("1") + b.refused, QString(3, b.refused), QStringLiteral("-1")};
        struct Arrival {
            const char* what;
            std::function<void(const QString&)> bring;
        };
        std::vector<Arrival> arrivals;
        // The paste ways read the clipboard, which the loop below fills, and so ignore the text
        // passed in; the drop and the input method carry it themselves.
        for (const test::PasteWay& p : test::pasteWays)
            arrivals.push_back({p.what, [&](const QString&) { EXPECT_TRUE(p.paste(*box)) << what << ", " << p.what; }});
        arrivals.push_back({"a drop", [&](const QString& text) {
            QMimeData data;
            data.setText(text);
            // The event is sent straight to the box and handled before sendEvent() returns, so the
            // data may live on the stack.
            QDropEvent drop(QPointF(box->rect().center()), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(box, &drop);
        }});
        arrivals.push_back({"an input method", [&](const QString& text) {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(box, &commit);
        }});
        for (const Arrival& a : arrivals)
            for (const QString& text : refused) {
                QApplication::clipboard()->setText(text);
                // Puts the cursor at the end with nothing selected, so accepted text would be
                // added to the "1" rather than replace it.
                box->end(false);
                a.bring(text);
                holds(QStringLiteral("1"), std::string(a.what) + " of " + text.toStdString());
            }

        // digits go in, typed over a selection or pasted, up to the limit
        key(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QStringLiteral("5"));
        holds(QStringLiteral("5"), "Ctrl+A, 5");
        QApplication::clipboard()->setText(QStringLiteral("2"));
        key(box, Qt::Key_V, Qt::ControlModifier);
        holds(QStringLiteral("52"), "digit pasted");
        // As many ones as the limit allows, such as "1111" for 4 digits. Pasted over the selected
        // "52" they fit exactly, and the next typed digit must be dropped.
        const QString full(b.digits, '1');
        QApplication::clipboard()->setText(full);
        key(box, Qt::Key_A, Qt::ControlModifier);
        key(box, Qt::Key_V, Qt::ControlModifier);
        holds(full, "digits pasted over the whole text");
        QTest::keyClicks(box, QStringLiteral("4"));
        holds(full, "a digit beyond the limit");

        // what undo and redo bring back takes no letter either
        key(box, Qt::Key_Z, Qt::ControlModifier);
        // How far one undo goes back is left open; it only has to differ from the full text.
        const QString undone = box->text();
        EXPECT_NE(undone, full) << what;
        holds(undone, "Ctrl+Z");
        typeAltKeys(box);
        holds(undone, "Ctrl+Z, Alt keys");
        // This also shows that the Alt keys left the history alone, since an edit after undo would
        // discard what redo brings back.
        key(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        holds(full, "Ctrl+Shift+Z");
        typeAltKeys(box);
        holds(full, "Ctrl+Shift+Z, Alt keys");

        // The streamed front() is evaluated only when the check fails, that is, when there is a
        // first message.
        EXPECT_TRUE(asker.texts.empty()) << what << ": " << asker.texts.front();
        asker.texts.clear();
        // The unposted record is dropped before the window closes, so that the next row can start
        // afresh; FormRidic, FormSmer and FormSluzby each come up more than once.
        if (b.field)
            window->findChild<QToolButton*>("nbCancel")->click();
        if (window)
            window->close();
    }
}

// The user's paths: a number typed, Alt+Q, then Post stores the number typed, without a word.
TEST_F(NumberBoxTest, AnAltKeyLeavesThePostedNumberAsTyped)
{
    const struct Path {
        const char* what;
        const char* menu;
        const char* window;
        bool insert; // a new record; else the current one (route L7 S4), its number typed over
        const char* typed;
        const char* stored; // query
        const char* gives;
    } paths[] = {
        {"routes window, L7 S4, line 9", "MenuSmery", "FormSmer", false, "9",
         "SELECT Linka || ' ' || Smer FROM smery", "9 4"},
        {"duties window, new duty 44", "MenuSluzby", "FormSluzby", true, "44", "SELECT Sluzba FROM sluzby", "44"},
        {"stops window, new stop 1", "MenuZastavky", "FormZast", true, "1",
         "SELECT Cislo FROM zastavky WHERE Ide <> 1", "1"},
    };
    for (const Path& p : paths) {
        TTableForm* w = open(p.menu, p.window);
        ASSERT_NE(w, nullptr) << p.what;
        if (p.insert)
            w->findChild<QToolButton*>("nbInsert")->click();
        auto* box = w->findChild<QLineEdit*>("DBEdit1");
        box->setFocus();
        // Selecting everything makes the typed number replace the old one: 7 becomes 9, not 79. In
        // a new record there is nothing to select.
        key(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::fromUtf8(p.typed));
        key(box, Qt::Key_Q, Qt::AltModifier);
        EXPECT_EQ(box->text(), QString::fromUtf8(p.typed)) << p.what;
        w->findChild<QToolButton*>("nbPost")->click();
        // The record must have left editing, which shows that Post went through before the
        // database is queried.
        EXPECT_FALSE(w->table().isEditing()) << p.what;
        EXPECT_EQ(scalar(p.stored), QString::fromUtf8(p.gives)) << p.what;
        test::settle(); // a message a moment later would be counted too
        EXPECT_TRUE(asker.texts.empty()) << p.what << ": " << asker.texts.front();
        // Keeps a message from one path from being counted against the next.
        asker.texts.clear();
        w->close();
    }
}
