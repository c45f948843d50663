#include "loader/core/devicelink.h"
#include "loader/core/framing.h"
#include "loader/ui/fmdialogibis.h"
#include "loader/ui/fmzarizeni.h"
#include "loader/ui/linkwindows.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace kezo::loader;

namespace {

struct Answers {
    std::deque<QString> values;
    TfmZarizeni::InputQuery query()
    {
        return [this](const QString& caption, const QString&, QString& value) {
            EXPECT_EQ(caption, QStringLiteral("Zařízení"));
            if (values.empty())
                return false;
            value = values.front();
            values.pop_front();
            return true;
        };
    }
};

class NullPrompts : public Prompts {
public:
    std::vector<std::string> texts;
    kezo::Reply show(const Prompt& p) override
    {
        texts.push_back(p.text);
        return kezo::Reply::Ok;
    }
};

class NoSleep : public Sleeper {
public:
    void sleep(int) override {}
};

} // namespace

TEST(DeviceListEditorWindow, AddSaveAndCancel)
{
    QTemporaryDir dir;
    const QString user = dir.filePath(QStringLiteral("user/Zarizeni_cz.txt"));
    const QString program = dir.filePath(QStringLiteral("Zarizeni_cz.txt"));
    ASSERT_TRUE(kezo::test::writeFile(program, std::string("KZ 210|\xE8" "eln\xED\r\n")));
    kezo::test::ScriptedAsker asker;
    {
        TfmZarizeni w(asker, user, program, false);
        Answers a{{QStringLiteral("KZ 110"), QStringLiteral("vnitřní")}};
        w.setInputQuery(a.query());
        w.show();
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Seznam zařízení"));
        EXPECT_EQ(w.grid()->horizontalHeaderItem(0)->text(), QStringLiteral("Typ"));
        EXPECT_EQ(w.grid()->item(0, 1)->text(), QStringLiteral("čelní"));
        QTest::keyClick(&w, Qt::Key_Insert);
        ASSERT_EQ(w.grid()->rowCount(), 2);
        EXPECT_EQ(w.grid()->item(1, 0)->text(), QStringLiteral("KZ 110"));
        asker.replies = {kezo::Reply::Yes};
        w.accept();
        EXPECT_EQ(asker.texts, std::vector<std::string>{"Uložit provedené změny?"});
        EXPECT_EQ(kezo::test::readFile(user), "KZ 210|\xE8" "eln\xED\r\nKZ 110|vnit\xF8n\xED\r\n");
    }
    {
        // Storno after a change: the file stays, the edited list stays in use.
        TfmZarizeni w(asker, user, program, false);
        w.show();
        w.grid()->setCurrentCell(0, 0);
        QTest::keyClick(&w, Qt::Key_Delete);
        EXPECT_EQ(w.entries().size(), 1u);
        w.reject();
        EXPECT_EQ(w.entries()[0].type, QStringLiteral("KZ 110"));
        EXPECT_EQ(kezo::test::readFile(user), "KZ 210|\xE8" "eln\xED\r\nKZ 110|vnit\xF8n\xED\r\n");
    }
    {
        // OK with Cancel keeps the window open.
        TfmZarizeni w(asker, user, program, false);
        w.show();
        w.grid()->setCurrentCell(0, 0);
        Answers a{{QStringLiteral("KZ 214")}};
        w.setInputQuery(a.query());
        QTest::keyClick(&w, Qt::Key_F2);
        EXPECT_EQ(w.entries()[0].type, QStringLiteral("KZ 214"));
        EXPECT_EQ(w.entries()[0].spec, QStringLiteral("čelní")); // the cancelled box keeps the text
        asker.replies = {kezo::Reply::Cancel};
        w.accept();
        EXPECT_TRUE(w.isVisible());
    }
    // A first start, no list anywhere: no message, one empty row; saving the list creates the file.
    asker.texts.clear();
    const QString fresh = dir.filePath("x/Zarizeni_cz.txt");
    TfmZarizeni empty(asker, fresh, dir.filePath("y/Zarizeni_cz.txt"), true);
    EXPECT_EQ(empty.grid()->rowCount(), 1);
    EXPECT_EQ(empty.grid()->columnCount(), 3);
    EXPECT_TRUE(asker.texts.empty()) << asker.texts.front();
    EXPECT_TRUE(empty.entries().front().type.isEmpty());
    empty.show();
    Answers a{{QStringLiteral("3"), QStringLiteral("KZ 210"), QStringLiteral("čelní")}};
    empty.setInputQuery(a.query());
    QTest::keyClick(&empty, Qt::Key_Insert);
    asker.replies = {kezo::Reply::Yes};
    empty.accept();
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Uložit provedené změny?"});
    EXPECT_EQ(kezo::test::readFile(fresh), "3|KZ 210|\xE8" "eln\xED\r\n");
}

TEST(TypedIbisWindow, SendsConvertedTextAndTestSwitches)
{
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    const QString path = QString::fromLocal8Bit(::ttyname(slave));

    QtSerialLink port;
    NullPrompts prompts;
    Progress progress;
    NoSleep sleeper;
    kzloader::DeviceTables tables;
    ComLink com(port, prompts);
    com.setPathResolver([path](int) { return path; });
    com.setTimeoutScale(0.1);
    DeviceLink link(com, tables, prompts, progress, sleeper);
    link.setLinkState(0);
    link.CurrentBaud = 1200;
    ASSERT_EQ(link.reopenPort(1200, 350), code::Ok);

    auto drain = [&] {
        std::vector<uint8_t> got;
        pollfd p{master, POLLIN, 0};
        while (::poll(&p, 1, 50) > 0) {
            uint8_t buf[256];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    };

    TfmDialogIbis w;
    w.setLink(&link, &prompts);
    w.show();
    EXPECT_TRUE(link.IbisDialogOpen);
    w.commandEdit()->setText(QStringLiteral("l#$8A[LF]"));
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("ButtonVyslat")), Qt::LeftButton);
    EXPECT_EQ(w.lengthLabel()->text(), QStringLiteral("9"));
    EXPECT_EQ(drain(), encodeIbisTelegram(std::vector<uint8_t>{'l', 0x0E, 0x0A, 0x0A}));

    w.commandEdit()->setText(QStringLiteral("z1#$4"));
    QTest::keyClick(&w, Qt::Key_F9);
    EXPECT_EQ(prompts.texts, (std::vector<std::string>{"Bad format", "Kontrolní součet byl změněn"}));
    EXPECT_EQ(drain(), encodeIbisTelegram(std::vector<uint8_t>{'z', '1', '#', '$', '4'}, true));
    EXPECT_FALSE(com.badChecksumTest);
    EXPECT_TRUE(w.indicator()->isHidden());

    w.commandEdit()->setText(QStringLiteral("l001"));
    QTest::keyClick(&w, Qt::Key_F10);
    EXPECT_EQ(drain(), encodeIbisTelegram(std::vector<uint8_t>{'l', '0', '0', '1'}, false, true));
    EXPECT_FALSE(com.noChecksumTest);
    w.hide();
    EXPECT_FALSE(link.IbisDialogOpen);
    link.closePort();
    ::close(master);
    ::close(slave);
}

TEST(SmallWindows, ProgressInfoDatabaseListAndRestart)
{
    TfmProgress progress;
    Progress& p = progress;
    p.setInfoText("Probíhá mazání");
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(progress.bar()->maximum(), 32);
    p.step();
    p.step();
    EXPECT_EQ(progress.bar()->value(), 2);
    p.setCaption("Mazání");
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("Mazání"));
    p.close();
    EXPECT_FALSE(progress.isVisible());
    p.setInfoText("znovu");
    EXPECT_EQ(progress.bar()->value(), 0);
    p.close();

    TfmInfo info;
    info.SetInfoText(QStringLiteral("Probíhá test panelu..."));
    EXPECT_TRUE(info.stopButton()->isVisible());
    EXPECT_EQ(info.label()->y(), 16);
    info.hide();
    info.SetInfoText(QStringLiteral("Inicializace..."));
    EXPECT_FALSE(info.stopButton()->isVisible());
    EXPECT_EQ(info.label()->y(), 24);
    info.hide();

    EXPECT_EQ(TfmSeznam::lineOf({"LINKY2024", 0x120000, 12345}), QStringLiteral("LINKY2024                  12345 Byte"));
    TfmSeznam seznam;
    TfmRestart restart;
    DialogChoices choices(seznam, restart);
    QTimer::singleShot(50, [&] { seznam.findChild<QPushButton*>(QStringLiteral("ButtonPridat"))->click(); });
    EXPECT_EQ(choices.chooseDatabase("Databáze v paměti KZ 100", {{"A", 1, 2}, {"B", 3, 4}}, true), 2);
    EXPECT_EQ(seznam.list()->count(), 2);
    EXPECT_EQ(seznam.windowTitle(), QStringLiteral("Databáze v paměti KZ 100"));
    QTimer::singleShot(50, [&] { seznam.findChild<QPushButton*>(QStringLiteral("ButtonStorno"))->click(); });
    EXPECT_EQ(choices.chooseDatabase("x", {}, false), 0);
    EXPECT_FALSE(seznam.addButton()->isEnabled());

    EXPECT_EQ(restart.itemIndex(), 2);
    int choice = -1;
    QTimer::singleShot(50, [&] {
        restart.setItemIndex(1);
        restart.findChild<QPushButton*>(QStringLiteral("ButtonStorno"))->click();
    });
    EXPECT_FALSE(choices.chooseRestart("KZ 100", choice));
    EXPECT_EQ(choice, 1);
}
