// The status and stored-files windows on the offscreen platform over simulated panels holding gKEZO1's images.
#include "common/core/codepage.h"
#include "inner/core/mnemo.h"
#include "inner/core/panelimage.h"
#include "loader/core/loaderlink.h"
#include "loader/core/loaderstate.h"
#include "loader/core/statuslink.h"
#include "loader/ui/fmkzloader.h"
#include "loader/ui/fmsoubor.h"
#include "loader/ui/fmstatus.h"
#include "support/modal.h"
#include "support/scriptedasker.h"
#include "support/shots.h"
#include "vehiclewindow.h"

// The link stack over a simulated line (the simulated devices come with the vehicle tests).
#include "loader/core/rig.cpp"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kzloader;
namespace ld = kezo::loader;
namespace sim = kezo::loader::sim;
namespace inner = kezo::inner;

namespace {

// gKEZO1's image of a small database: one font, a line and a stop, the given data version and commands.
std::vector<uint8_t> gkezo1Image(uint8_t fw, const std::string& version)
{
    inner::PanelDatabase db;
    db.KeyTable = kezo::DefaultKeyTable(kezo::PanelFamily::Inner);
    // The glyphs go into font 2, the one DefaultFont names below; the other fonts are left
    // untouched.
    for (int c = 32; c < 256; ++c)
        if (inner::isGlyphCode(c))
            db.Fonts[2][size_t(c)].reset(5, 7);
    db.FwVersion = fw;
    db.PanelType = 1;
    // The image holds the text in code page 1250, one byte per character. The callers compare the
    // label with the UTF-8 original, so the window has to convert it back.
    db.DataVersion = kezo::utf8ToCp1250(version);
    db.DefaultFont = 2;
    db.DefaultSpacing = 1;
    db.Interval = 7;
    db.CycleDelay = 3;
    db.LineWindow = {0, 7, 0, 20};
    // The last column is 134. Counted from 0 that makes 135 columns, the number the status window
    // is expected to show.
    db.DestWindow = {0, 7, 24, 134};
    // Starts from an empty set, so the commands listed in the window can be traced to the four
    // switched on here, apart from the 1B S at the end of the expected text.
    db.IbisCommands.fill(0);
    db.setIbis(inner::Ibis_a, true);
    db.setIbis(inner::Ibis_l, true);
    db.setIbis(inner::Ibis_z, true);
    db.setIbis(inner::Ibis_aV, true);
    // The literal is split because a hex escape takes in every hex digit that follows: \x01 would
    // swallow the 1 and 2 here, and the D and E of DEPO below.
    db.LINKY.insert("0012", "\xE2\x01" "12\r");
    db.ZASTAVKY.insert("0042", "\xE2\x01" "DEPO\r");
    const inner::PanelImage img = inner::buildPanelImage(db, kezo::ImageContainer::Binary);
    // EXPECT is used because an ASSERT returns without a value and does not compile in a function
    // that returns one.
    EXPECT_TRUE(img.ok());
    return inner::panelImageBin(img);
}

// The names the image writer put in front of its tables, by header position.
std::string storedName(const std::vector<uint8_t>& img, int position)
{
    // The header holds the table's address high byte first: 01 40 gives 0x140 = 320, and the name
    // is then read from 288 up to 319 or to the first 0xFF. An address below 64 counts as no table
    // and gives the dashes that the window shows.
    const int ptr = img[size_t(position)] << 8 | img[size_t(position + 1)];
    if (ptr < 64)
        return "---";
    std::string s;
    for (int i = ptr - 32; i < ptr && img[size_t(i)] != 0xFF; ++i)
        s.push_back(char(img[size_t(i)]));
    return s;
}

QString labelText(QWidget& w, const char* name)
{
    // A wrong label name gives a text that no expectation matches, so the test fails with a
    // readable message rather than on a null pointer.
    auto* l = w.findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<none>");
}

bool labelShown(QWidget& w, const char* name)
{
    // A label counts as shown unless it was hidden itself, whether or not its window is on screen.
    // A name that is not found counts as not shown.
    auto* l = w.findChild<QLabel*>(QString::fromLatin1(name));
    return l && !l->isHidden();
}

// Holds what a status window needs without the main window: the rig with its simulated line, the
// status link built on the rig's link and so declared after it, the state, and an asker that
// records messages.
struct StatusWindow : ::testing::Test {
    ld::test::Rig rig;
    ld::DeviceStatusLink link{rig.link};
    LoaderState state;
    kezo::test::ScriptedAsker asker;

    sim::Panel& addPanel(int address, uint8_t kind, const char* typ, int speed)
    {
        sim::Panel& p = rig.line.addPanel(address, kind, speed);
        p.setHeader("PANEL 1.00", 0xAB);
        // The device is entered in two tables, the rig's own and the one in the state handed to
        // the window. Both must describe the same panel, as no search fills them here.
        for (DeviceTables* t : {&rig.tables, &state.t}) {
            t->Periferie[size_t(address)].Pritomen = 1;
            auto& z = t->Periferie[size_t(address)].Zarizeni;
            z.Druh = kind;
            z.Typ = QString::fromLatin1(typ);
            z.Rychlost = int16_t(speed);
        }
        // The panel added last becomes the current one, which is the device the window opens on.
        state.CurrentAddress = address;
        return p;
    }
};

} // namespace

TEST_F(StatusWindow, Gkezo1ImagesOfBothFamiliesShowTheirDataAndStoredNames)
{
    rig.line.setLocal(sim::LocalModel::Kz100);
    struct Case {
        uint8_t fw;
        uint8_t type;
        const char* version;
        const char* commands;
        std::vector<int> positions;
    };
    // The positions are offsets of table addresses in the header, listed in the order of the
    // window's rows. That order is not always rising: in the second image 17 comes before 15 and
    // 27 before 25.
    const Case cases[] = {
        {1, 0xAA, "Jízdní řád 1", "a,aV,l,z,1B S", {8, 10, 12, 14, 16, 18}},
        {inner::Fw212, 0xAB, "Léto 2026", "a,aV,l,z,1B S", {9, 11, 13, 17, 15, 19, 21, 23, 27, 25}},
    };
    int address = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const std::vector<uint8_t> img = gkezo1Image(c.fw, c.version);
        // A wrong type byte would make the later checks meaningless, so the test stops here.
        ASSERT_EQ(img[0], c.type);
        sim::Panel& p = addPanel(address, KindFlash9600, "KZ 220", 9600);
        p.putImage(img, true, 0x20000);
        // Runs after the panel has been added and given its image, once for each case.
        rig.identify();

        TfmStatus w(state, link, asker);
        ASSERT_TRUE(w.prepare());
        w.show();
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Data v paměti [KZ 220]"));
        // For this kind the window opens on the flash page by itself; the test has not touched the
        // tabs.
        EXPECT_EQ(w.findChild<QTabBar*>(QStringLiteral("TabControl1"))->currentIndex(), 1);
        EXPECT_TRUE(w.findChild<QWidget*>(QStringLiteral("pnVnejsi"))->isHidden());
        EXPECT_EQ(labelText(w, "lbDsProgram"), QStringLiteral("Data v oddělené paměti Flash"));
        EXPECT_EQ(labelText(w, "valDsData"), QString::fromUtf8(c.version));
        EXPECT_EQ(labelText(w, "valDsPovely"), QString::fromLatin1(c.commands));
        EXPECT_EQ(labelText(w, "valDsRozmer0"), QStringLiteral("1"));
        EXPECT_EQ(labelText(w, "valDsRozmer1"), QStringLiteral("135"));
        // The three presets come from the database built above: default font 2, spacing 1 and
        // interval 7.
        EXPECT_EQ(labelText(w, "valDsPreset0"), QStringLiteral("2"));
        EXPECT_EQ(labelText(w, "valDsPreset1"), QStringLiteral("1"));
        EXPECT_EQ(labelText(w, "valDsPreset2"), QStringLiteral("7"));
        // The zones label depends on the image family: hidden for firmware 1, shown for the other
        // case.
        EXPECT_EQ(labelShown(w, "valDsZony"), c.fw != 1);

        TfmSoubor& files = *w.souborWindow();
        ASSERT_TRUE(files.fill(KindFlash9600, 1));
        std::vector<std::string> expected, shown;
        for (int pos : c.positions)
            expected.push_back(storedName(img, pos));
        // Hidden rows are skipped, so the comparison also checks how many rows the window shows:
        // six for the first image and ten for the second.
        for (int i = 1; i <= TfmSoubor::kRows; ++i)
            if (!files.findChild<QLabel*>(QStringLiteral("lbSoubor%1").arg(i))->isHidden())
                shown.push_back(labelText(files, QStringLiteral("lbSoubor%1").arg(i).toLatin1().constData())
                                    .toStdString());
        EXPECT_EQ(shown, expected);
        // The expected names are taken from the same image, so a list of nothing but dashes on
        // both sides would match too. These two checks demand real names.
        EXPECT_NE(std::find(shown.begin(), shown.end(), "FNT: gKEZO1 - 1.15"), shown.end());
        EXPECT_NE(std::find(shown.begin(), shown.end(), "ZST: gKEZO1 - 1.15"), shown.end());
        if (c.fw == 1)
            kezo::test::saveShot(files, QStringLiteral("kzloader-soubor"));
        kezo::test::saveShot(w, QStringLiteral("kzloader-status-%1").arg(c.type));

        w.accept();
        // closing ends the service session: the panel leaves its service mode
        kezo::test::waitUntil([&] {
            const auto lock = rig.line.lock();
            return !p.serviceMode;
        });
        kezo::test::settle();
        EXPECT_FALSE(rig.link.SessionOpen);
        EXPECT_FALSE(p.serviceMode);
        EXPECT_TRUE(rig.prompts.shown.empty());
        // The line keeps the first panel, so the second case needs an address of its own.
        ++address;
    }
    EXPECT_TRUE(asker.texts.empty());
}

TEST_F(StatusWindow, Kind3PanelRefusesTheEpromTab)
{
    rig.line.setLocal(sim::LocalModel::Kz100);
    sim::Panel& p = addPanel(7, KindFlash19200, "KZ 211", 19200);
    std::vector<uint8_t> outer(0x200, 0xFF);
    // Type byte 86 with 05 at offset 9 is expected under the heading for a combined panel; the
    // next test has 85 with 01 there and expects the line-number heading.
    outer[0] = 86;
    outer[9] = 0x05;
    p.putImage(outer, true, 0x20000);
    rig.identify();
    TfmStatus w(state, link, asker);
    ASSERT_TRUE(w.prepare());
    w.show();
    EXPECT_FALSE(w.findChild<QWidget*>(QStringLiteral("pnVnejsi"))->isHidden());
    EXPECT_EQ(labelText(w, "lbNadpis"), QStringLiteral("Kombinovaný panel"));
    // The log is emptied after the window has read its first page, so that the check at the end
    // covers the tab change alone.
    rig.line.clearLog();
    auto* tabs = w.findChild<QTabBar*>(QStringLiteral("TabControl1"));
    tabs->setCurrentIndex(0);
    // The refused change is taken back: both the tab bar and the window's page stand at 1 again,
    // after one message and without a request to the panel.
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(w.page(), 1);
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Tato funkce nebyla pro vybrané zařízení implementována"});
    EXPECT_TRUE(rig.line.sent(true).empty());
    w.reject();
}

TEST_F(StatusWindow, TabChangeReadsTheOtherPageAndAnInvalidHeaderIsShownInRed)
{
    rig.line.setLocal(sim::LocalModel::Kz100);
    sim::Panel& p = addPanel(2, KindPanel19200, "KZ 210", 19200);
    p.setHeader("PANEL KZ 210 V3.1", 85);
    std::vector<uint8_t> outer(0x100, 0xFF);
    outer[0] = 85;
    // This byte belongs to the header in flash. The EPROM page does not read it for this model, so
    // the two pages carry different headings for the same panel.
    outer[9] = 0x01;
    outer[10] = 0x00;
    p.putImage(outer, true, 0);
    rig.identify();
    TfmStatus w(state, link, asker);
    ASSERT_TRUE(w.prepare());
    w.show();
    // EPROM: only the type byte is read for this model, so no column data; FLASH: the whole header.
    EXPECT_EQ(w.page(), 0);
    EXPECT_EQ(labelText(w, "valVnProgram"), QStringLiteral("PANEL KZ 210 V3.1"));
    EXPECT_EQ(labelText(w, "lbNadpis"), QStringLiteral("Panel pro zobrazení textů cíle"));
    w.findChild<QTabBar*>(QStringLiteral("TabControl1"))->setCurrentIndex(1);
    EXPECT_EQ(w.page(), 1);
    EXPECT_EQ(labelText(w, "lbNadpis"), QStringLiteral("Panel pro zobrazení čísla linky"));
    // The double negative passes when the label is shown: a line-number panel has line data and,
    // as the next check says, no destination data.
    EXPECT_FALSE(labelShown(w, "valLinka0") == false);
    EXPECT_FALSE(labelShown(w, "valCil0"));

    p.flash[0] = 0xFF; // erased flash
    // Setting the index the tab bar already has would signal no change. Going to page 0 and back
    // makes the window read the flash again and meet the erased type byte.
    w.findChild<QTabBar*>(QStringLiteral("TabControl1"))->setCurrentIndex(0);
    w.findChild<QTabBar*>(QStringLiteral("TabControl1"))->setCurrentIndex(1);
    EXPECT_EQ(labelText(w, "lbNadpis"), QString::fromUtf8(ld::kNoValidData));
    // The colour is set through the label's style sheet, so the test looks for the word there.
    EXPECT_TRUE(w.findChild<QLabel*>(QStringLiteral("lbNadpis"))->styleSheet().contains(QStringLiteral("red")));
    EXPECT_FALSE(labelShown(w, "valVnData"));
    EXPECT_FALSE(labelShown(w, "valLinka0"));
    kezo::test::saveShot(w, QStringLiteral("kzloader-status-invalid"));
    w.reject();
    kezo::test::waitUntil([&] {
        const auto lock = rig.line.lock();
        return !p.serviceMode;
    });
    kezo::test::settle();
    EXPECT_FALSE(p.serviceMode);
    EXPECT_TRUE(asker.texts.empty());
}

// The main window over a simulated vehicle: "Status" on the panel found by the search shows what its image holds,
// "&Soubory" the names stored in it, and closing ends the service session.
TEST(StatusVehicle, MainWindowShowsStatusAndStoredFilesOfALoadedPanel)
{
    sim::Line line;
    line.setLocal(sim::LocalModel::Kz100);
    sim::Panel& panel = line.addPanel(6, KindPanel19200);
    panel.setHeader("PANEL 1.00", 172);
    const std::vector<uint8_t> img = gkezo1Image(inner::Fw212, "Zima 2026");
    panel.putImage(img, true, 0x20000);

    QTemporaryDir dir;
    TfmKZLoader::Options o;
    o.settingsFile = dir.filePath(QStringLiteral("kzloader.ini"));
    o.startFolder = dir.path();
    TfmKZLoader w(o);
    kezo::test::ScriptedAsker asker;
    w.setAsker(&asker);
    const QString path = QString::fromStdString(line.path());
    LinkBackend& link = w.useRealLink([path](int n) { return n == 1 ? path : QStringLiteral("/nonexistent/tty%1").arg(n); });
    link.com().setTimeoutScale(0.3);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The panel fills row 1, so the KZ 100 with address 16 in row 2 marks the end of the search.
    QTRY_VERIFY_WITH_TIMEOUT(w.state().PortActive && w.state().t.row(2).Adresa == 16, 20000);
    ASSERT_EQ(w.state().t.row(1).Adresa, 6);
    // Selects the panel in row 1, the device that the Status action then works on.
    ClickShape(w.state(), 1);

    QString data, commands, title;
    std::vector<QString> names;
    bool sawFiles = false;
    // trigger() blocks while the status window is open, so this step is queued first and runs
    // inside that window's event loop.
    QTimer::singleShot(200, [&] {
        auto* status = qobject_cast<TfmStatus*>(QApplication::activeModalWidget());
        if (!status)
            return;
        title = status->windowTitle();
        data = labelText(*status, "valDsData");
        commands = labelText(*status, "valDsPovely");
        // The same holds one level deeper: the click on buSoubory does not return until the files
        // window closes, so the step that reads its rows has to be queued before the click.
        QTimer::singleShot(200, [&] {
            auto* files = qobject_cast<TfmSoubor*>(QApplication::activeModalWidget());
            if (files) {
                sawFiles = true;
                for (int i = 1; i <= TfmSoubor::kRows; ++i)
                    if (!files->findChild<QLabel*>(QStringLiteral("lbSoubor%1").arg(i))->isHidden())
                        names.push_back(labelText(*files, QStringLiteral("lbSoubor%1").arg(i).toLatin1().constData()));
                // Escape closes the files window. Only then does the click return, and the next
                // line can press OK in the status window.
                QTest::keyClick(files, Qt::Key_Escape);
            }
        });
        status->findChild<QPushButton*>(QStringLiteral("buSoubory"))->click();
        status->findChild<QPushButton*>(QStringLiteral("buOK"))->click();
    });
    w.findChild<QAction*>(QStringLiteral("iStatus"))->trigger();

    EXPECT_EQ(title, QStringLiteral("Data v paměti [KZ 220]"));
    EXPECT_EQ(data, QStringLiteral("Zima 2026"));
    EXPECT_EQ(commands, QStringLiteral("a,aV,l,z,1B S"));
    EXPECT_TRUE(sawFiles);
    // The index checks below need all ten rows, so a shorter list ends the test here.
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names[0], QStringLiteral("FNT: gKEZO1 - 1.15"));
    EXPECT_EQ(names[1], QStringLiteral("LIN: gKEZO1 - 1.15"));
    EXPECT_EQ(names[3], QStringLiteral("ZST: gKEZO1 - 1.15"));
    // A table that the image does not have keeps its row and shows dashes, so the names after it
    // stay in their places.
    EXPECT_EQ(names[2], QStringLiteral("---"));
    kezo::test::waitUntil([&] {
        const auto lock = line.lock();
        return !panel.serviceMode;
    });
    kezo::test::settle();
    auto lock = line.lock();
    EXPECT_FALSE(panel.serviceMode);
    EXPECT_TRUE(asker.texts.empty()) << asker.texts.front();
    w.setBackend(nullptr);
}

// "Status" of the announcer on the serial cable when it has fallen silent: the user is told, no window opens.
TEST(StatusVehicle, SilentAnnouncerIsReported)
{
    sim::Line line;
    line.setLocal(sim::LocalModel::Kz200);
    kzloader::test::VehicleWindow v(line);
    LoaderState& s = v.w->state();
    ASSERT_EQ(s.t.row(1).Typ, QStringLiteral("KZ 200"));
    // With no panel on the line the announcer takes row 1, under the address of the device on the
    // cable.
    ASSERT_EQ(s.t.row(1).Adresa, LocalAddress);
    ClickShape(s, 1);
    ASSERT_TRUE(v.asker.texts.empty()) << v.asker.texts.front();

    // Shortened only after the search: the read below has to run into its timeout several times,
    // and this keeps the wait small.
    v.link->com().setTimeoutScale(0.1);
    {
        auto lock = line.lock();
        // The device falls silent once it has been found. Silent from the start, it would not be
        // in the table and Status could not be asked of it.
        line.localSilent = true;
    }
    line.clearLog();
    EXPECT_FALSE(v.opens<TfmStatus>("iStatus"));
    EXPECT_EQ(v.asker.texts, std::vector<std::string>{"Chyba komunikace s KZ 200"});
    // The repeats must have reached the simulated line before they are counted.
    line.waitIdle();
    EXPECT_EQ(line.sent(true).size(), 4u); // the read is sent four times, then reported
}
