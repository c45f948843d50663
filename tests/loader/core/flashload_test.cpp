// Loading panel images and the on-board computer's memory against simulated devices.
#include "loader/core/flashload.h"

#include "common/core/intelhex.h"
#include "rig.h"
#include "support/testutil.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kezo::loader;
using namespace kezo::loader::test;
using sim::Fault;
using sim::LocalModel;
using Units = std::vector<std::vector<uint8_t>>;

namespace {

// Answers the loader's questions from prepared values instead of dialogs and records what was
// asked. Captions of both questions collect in one list, while lastEntries and lastAppend keep
// just the latest database question.
class ScriptedChoices : public Choices {
public:
    // Used from the front, one per question. With the queue empty the answer is 0, which the
    // loader treats as cancelling.
    std::deque<int> databaseChoices;
    int restartChoice = 0;
    bool restartOk = true;
    std::vector<std::string> captions;
    std::vector<DatabaseEntry> lastEntries;
    bool lastAppend = false;
    int chooseDatabase(std::string_view caption, const std::vector<DatabaseEntry>& entries, bool append) override
    {
        captions.emplace_back(caption);
        lastEntries = entries;
        lastAppend = append;
        if (databaseChoices.empty())
            return 0;
        const int c = databaseChoices.front();
        databaseChoices.pop_front();
        return c;
    }
    bool chooseRestart(std::string_view caption, int& choice) override
    {
        captions.emplace_back(caption);
        // The choice is passed on even when the function returns false, which the test of "Storno"
        // after "Restart" depends on.
        choice = restartChoice;
        return restartOk;
    }
};

// A panel image the way the editors write it: type byte first, banks of 64 KB.
std::vector<uint8_t> makeImage(size_t size, uint8_t type)
{
    std::vector<uint8_t> img(size);
    // The i >> 8 term makes the 256-byte pages of a 64 KB bank differ, so a page written to the
    // wrong place in its bank is noticed.
    for (size_t i = 0; i < size; ++i)
        img[i] = uint8_t(i * 7 + (i >> 8));
    // The loader compares this byte with the panel's type before loading data, so it overrides the
    // pattern.
    img[0] = type;
    return img;
}

std::string toHex(const std::vector<uint8_t>& img)
{
    kezo::ihex::Writer w(0x40000, 32);
    w.write(0, std::span<const uint8_t>(img));
    // end() must come before text(): the loader rejects a file that has no end record.
    w.end();
    return w.text();
}

// Adds a FlashLoader, its scripted answers and a temporary folder to the Rig. The loader is built
// on link and choices, so choices has to stay declared before it; link exists already, being part
// of the base.
struct LoadRig : Rig {
    explicit LoadRig(double scale = 0.5) : Rig(scale), loader(link, choices) {}
    ScriptedChoices choices;
    FlashLoader loader;
    QTemporaryDir dir;
    QString file(const QString& name, const std::string& content)
    {
        const QString path = dir.filePath(name);
        kezo::test::writeFile(path, content);
        return path;
    }
    // Creates the panel on the line and enters the same kind, type and speed in the loader's
    // tables. The returned reference belongs to line and must not outlive the rig.
    sim::Panel& panel(int a, uint8_t druh, const char* typ, int speed, uint8_t type)
    {
        auto& p = line.addPanel(a, druh, speed);
        p.setHeader("PANEL", type);
        // For this kind the type byte also has to stand in flash at 0x0F, besides the header in
        // RAM.
        if (druh == kzloader::KindFlash19200)
            p.flash[0x0F] = type;
        auto& z = tables.Periferie[size_t(a)].Zarizeni;
        z.Druh = druh;
        z.Typ = typ;
        z.Rychlost = int16_t(speed);
        return p;
    }
};

bool flashHolds(const std::vector<uint8_t>& flash, const std::vector<uint8_t>& image, size_t at = 0)
{
    // The size is tested first, so that the comparison cannot run past the end of a smaller flash.
    return flash.size() >= at + image.size() && std::equal(image.begin(), image.end(), flash.begin() + long(at));
}

} // namespace

TEST(PanelLoad, MultiBankImageIntoEachPanelKind)
{
    const struct {
        const char* name;
        uint8_t druh;
        const char* typ;
        int speed;
        bool relay;
    } cases[] = {
        {"KZ 210 on the bus", kzloader::KindPanel19200, "KZ 210", 19200, false},
        {"KZ 120 on the bus", kzloader::KindPanel9600, "KZ 120", 9600, false},
        {"KZ 210F through a KZ 100", kzloader::KindFlash19200, "KZ 210F", 19200, true},
        {"KZ 220 on the bus", kzloader::KindFlash9600, "KZ 220", 9600, false},
    };
    // 0x10800 bytes are one full 64 KB bank and 2 KB of the next, so every panel kind has to cross
    // a bank boundary.
    const std::vector<uint8_t> image = makeImage(0x10800, 0xAB);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadRig rig;
        auto& p = rig.panel(3, c.druh, c.typ, c.speed, 0xAB);
        // Gives the erase a duration, so the loader has to wait for its end before it writes.
        p.eraseMs = 30;
        if (c.relay)
            rig.line.setLocal(LocalModel::Kz100);
        rig.identify();
        const QString f = rig.file("obraz.hex", toHex(image));
        EXPECT_EQ(rig.loader.loadFileIntoPanel(3, f, DataFile), code::Ok);

        QThread::msleep(100);
        // The panel's memory is read while holding the line's lock. The pause comes before it, so
        // the line can still handle the closing command.
        auto l = rig.line.lock();
        EXPECT_TRUE(flashHolds(p.flash, image));
        EXPECT_FALSE(p.serviceMode);
        EXPECT_TRUE(rig.prompts.shown.empty());
        EXPECT_FALSE(rig.link.SessionOpen);
        EXPECT_FALSE(rig.link.UploadActive);
        // One caption for each phase, although the image spans two banks.
        EXPECT_EQ(rig.progress.captions, (std::vector<std::string>{"Mazání", "Nahrávání"}));
    }
}

// Fixes the order of panel commands for a data load on the bus and for a program load through a
// relay. Data bytes go with command 0x05 in the first case and with 0x24 in the second.
TEST(PanelLoad, ExactCommandsOfEraseWriteAndProgramLoad)
{
    {
        LoadRig rig;
        auto& p = rig.panel(2, kzloader::KindPanel19200, "KZ 210", 19200, 0x55);
        rig.identify();
        // One record with four bytes at address 0. The first, 0x55, matches the panel's type, so
        // the version check passes.
        const QString f = rig.file("a.hex", ":0400000055010203A1\r\n:00000001FF\r\n");
        ASSERT_EQ(rig.loader.loadFileIntoPanel(2, f, DataFile), code::Ok);
        QThread::msleep(100);
        auto l = rig.line.lock();
        const auto& cmds = p.commands;
        // Preparation, type read, 256 preparation writes, the erase of the whole flash, one record, the finish.
        ASSERT_EQ(cmds.size(), 2u + 256u + 2u + 1u + 1u + 1u);
        EXPECT_EQ(cmds[0], bytes({0x01, 0x21, 0, 0, 0, 0}));
        EXPECT_EQ(cmds[1], bytes({0x08, 0x00, 0x20, 0x01}));
        // Command 0x05 carries a three-byte address, low byte first, and then data. Here it writes
        // a single 0 to address 0 just before the erase command 0x07.
        EXPECT_EQ(cmds[258], bytes({0x05, 0x00, 0x00, 0x00, 0x00}));
        EXPECT_EQ(cmds[259], bytes({0x07, 0x00}));
        // The record's four bytes arrive as one write at address 0.
        EXPECT_EQ(cmds[260], bytes({0x05, 0x00, 0x00, 0x00, 0x55, 0x01, 0x02, 0x03}));
        EXPECT_EQ(cmds[261], bytes({0x15, 0x55})); // a KZ 210 always gets the finishing command
        EXPECT_EQ(cmds[262], bytes({0x0F}));
    }
    {
        LoadRig rig;
        auto& p = rig.panel(4, kzloader::KindFlash19200, "KZ 214", 19200, 0x55);
        rig.line.setLocal(LocalModel::Kz100);
        rig.identify();
        // A program: segment record 0x1000 moves the data by 64 KB.
        const QString f = rig.file("p.hex", ":020000021000EC\r\n:020010001122BB\r\n:00000001FF\r\n");
        ASSERT_EQ(rig.loader.loadFileIntoPanel(4, f, ProgramFile), code::Ok);
        QThread::msleep(100);
        auto l = rig.line.lock();
        const auto& cmds = p.commands;
        // Protects the indexes below, which count back from the end and would wrap around on a
        // shorter list.
        ASSERT_GE(cmds.size(), 5u);
        EXPECT_EQ(cmds[cmds.size() - 5], bytes({0x22, 0x00}));
        // Segment 0x1000 times 16 is 0x10000, and with the record's 0x0010 the address is 0x10010,
        // sent as 10 00 01.
        EXPECT_EQ(cmds[cmds.size() - 4], bytes({0x24, 0x10, 0x00, 0x01, 0x11, 0x22}));
        // After the program data, four bytes of 0x55 are written at address 5. The finishing
        // command and the closing 0x0F follow, so this write comes after all data.
        EXPECT_EQ(cmds[cmds.size() - 3], bytes({0x05, 0x05, 0x00, 0x00, 0x55, 0x55, 0x55, 0x55}));
        EXPECT_EQ(cmds[cmds.size() - 2], bytes({0x15, 0x55}));
        EXPECT_EQ(cmds[cmds.size() - 1], bytes({0x0F}));
        EXPECT_EQ(p.flash[0x10010], 0x11);
        // The lock is given back before fromLoader() turns to the line again.
        l.unlock();
        // Through the relay the write travels whole, with its kind and length.
        const auto sent = rig.fromLoader();
        EXPECT_NE(std::find(sent.begin(), sent.end(), frameOf({0x11, 0x06, 0x24, 0x10, 0x00, 0x01, 0x11, 0x22})), sent.end());
        EXPECT_NE(std::find(sent.begin(), sent.end(), frameOf({0x11, 0x02, 0x22, 0x00})), sent.end());
    }
}

// Each row is a complete load with its result code and the full list of messages. Errors in the
// first line are found before writing; those in later records also give a line such as "1: 67"
// first.
TEST(PanelLoad, ResultCodesWithTheirMessages)
{
    const std::string good = ":0100000055AA\r\n:00000001FF\r\n";
    // The type check is one-sided: 0xAB data is refused by a 0xAD panel, but 0xAD data loads into
    // a 0xAB panel. A program is loaded whatever its type byte, and a KZ 170 accepts type 99
    // (0x63) although the panel reports 0x12.
    const struct {
        const char* name;
        uint8_t druh;
        const char* typ;
        uint8_t panelType;
        std::string content; // empty: no file
        int kind;
        uint8_t expected;
        std::vector<std::string> texts;
        // The default of -1 means that the panel refuses no writes; 1 lets one write through and
        // refuses the next.
        int refuseAfter = -1;
        // A value other than 0 replaces the byte at RAM 0x2000. The row without a program uses
        // 0xFF there.
        uint8_t at2000 = 0;
    } cases[] = {
        {"missing file", kzloader::KindPanel19200, "KZ 210", 0x55, "", DataFile, code::NoFile,
         {"KZ 210 (adresa $3): Soubor neexistuje!"}},
        {"not Intel HEX", kzloader::KindPanel19200, "KZ 210", 0x55, "hello\r\n", DataFile, code::NotIntelHex,
         {"KZ 210 (adresa $3): Soubor není typu IntelHEX"}},
        {"empty first line", kzloader::KindPanel19200, "KZ 210", 0x55, "\r\n" + good, DataFile, code::NotIntelHex,
         {"KZ 210 (adresa $3): Soubor není typu IntelHEX"}},
        {"first line checksum", kzloader::KindPanel19200, "KZ 210", 0x55, ":0100000055AB\r\n", DataFile,
         code::FileChecksum, {"KZ 210 (adresa $3): Chyba kontrolního součtu v souboru f.hex"}},
        {"version", kzloader::KindPanel19200, "KZ 210", 0xAD, ":01000000AB54\r\n:00000001FF\r\n", DataFile,
         code::VersionMismatch, {"U panelu KZ 210 (adresa $3) nesouhlasí verze programu a verze dat ($AD-$AB)"}},
        {"no program", kzloader::KindFlash19200, "KZ 210F", 0xFF, good, DataFile, code::NoProgram,
         {"KZ 210F (adresa $3): Nejprve je nutno nahrát program"}, -1, 0xFF},
        {"refused write", kzloader::KindPanel19200, "KZ 210", 0x55,
         ":0100000055AA\r\n:0100010066\x39\x38\r\n:00000001FF\r\n", DataFile, code::WriteComm,
         {"1: 68", "KZ 210 (adresa $3): Chyba komunikace"}, 1},
        {"unknown record type", kzloader::KindPanel19200, "KZ 210", 0x55, ":0100000055AA\r\n:00000006FA\r\n",
         DataFile, code::NotIntelHex, {"1: 67", "KZ 210 (adresa $3): Chyba formátu IntelHEX"}},
        {"no end record", kzloader::KindPanel19200, "KZ 210", 0x55, ":0100000055AA\r\n", DataFile,
         code::NotIntelHex, {"1: 67", "KZ 210 (adresa $3): Chyba formátu IntelHEX"}},
        {"bad checksum later", kzloader::KindPanel19200, "KZ 210", 0x55, ":0100000055AA\r\n:0100010066FF\r\n",
         DataFile, code::FileChecksum, {"1: 69", "KZ 210 (adresa $3): Chyba kontrolního součtu"}},
        {"non-hex digit later", kzloader::KindPanel19200, "KZ 210", 0x55, ":0100000055AA\r\n:01000100G698\r\n",
         DataFile, code::NotIntelHex, {"1: 67", "KZ 210 (adresa $3): Chyba formátu IntelHEX"}},
        {"0xAD data into 0xAB panel", kzloader::KindPanel19200, "KZ 210", 0xAB, ":01000000AD52\r\n:00000001FF\r\n",
         DataFile, code::Ok, {}},
        {"program whatever its type", kzloader::KindPanel19200, "KZ 210", 0xAB, good, ProgramFile, code::Ok, {}},
        {"KZ 170 takes type 99", kzloader::KindKz170, "KZ 170", 0x12, ":01000000639C\r\n:00000001FF\r\n",
         DataFile, code::Ok, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadRig rig;
        auto& p = rig.panel(3, c.druh, c.typ, 19200, c.panelType);
        p.refuseWritesAfter = c.refuseAfter;
        if (c.at2000)
            p.ram[0x2000] = c.at2000;
        rig.identify();
        const QString f = c.content.empty() ? rig.dir.filePath("f.hex") : rig.file("f.hex", c.content);
        EXPECT_EQ(rig.loader.loadFileIntoPanel(3, f, c.kind), c.expected);
        // Compares the whole list, so the rows that succeed also prove that no message appeared.
        EXPECT_EQ(rig.prompts.texts(), c.texts);
        EXPECT_FALSE(rig.link.SessionOpen);
        // Whether the load succeeded, failed halfway or stopped at the file, the link has to end
        // at the bus speed with no session open.
        EXPECT_EQ(rig.link.CurrentBaud, 1200u);
    }
}

// These files are well formed and start with a matching type byte, so only the address check can
// stop them. It has to cover the whole file before the session opens, because an erase cannot be
// undone.
TEST(PanelLoad, AddressBeyond24BitsIsRefusedBeforeAnythingIsErased)
{
    using kezo::ihex::formatRecord;
    auto hexOf = [](std::initializer_list<std::string> lines) {
        std::string t;
        for (const auto& l : lines)
            t += l + "\r\n";
        return t;
    };
    // linear100 gives base 0x01000000, whose low 24 bits are 0. linearTop gives 0x00FF0000; a
    // 32-byte record at 0xFFF0 then starts at 0xFFFFF0 and leaves the 24-bit range after 16 bytes.
    // segTop (0xF0000), linearFFFF (0xFFFF0000) and offset 0xFFFF add up to 0x1000EFFFF, which
    // 32-bit arithmetic would shorten to the harmless-looking 0xEFFFF.
    const uint8_t type[] = {0x55}, data[] = {0x11, 0x22}, linear100[] = {0x01, 0x00}, linearTop[] = {0x00, 0xFF},
                  segTop[] = {0xF0, 0x00}, linearFFFF[] = {0xFF, 0xFF};
    const std::vector<uint8_t> row(32, 0x33);
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"linear 0x0100 would wrap to flash 0",
         hexOf({formatRecord(0, 0, type), formatRecord(4, 0, linear100), formatRecord(0, 0, data), ":00000001FF"})},
        {"record crossing the top of 24 bits",
         hexOf({formatRecord(0, 0, type), formatRecord(4, 0, linearTop), formatRecord(0, 0xFFF0, row),
                ":00000001FF"})},
        {"segment and linear bases together past 32 bits",
         hexOf({formatRecord(0, 0, type), formatRecord(2, 0, segTop), formatRecord(4, 0, linearFFFF),
                formatRecord(0, 0xFFFF, data), ":00000001FF"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadRig rig;
        auto& p = rig.panel(3, kzloader::KindPanel19200, "KZ 210", 19200, 0x55);
        rig.identify();
        std::vector<uint8_t> before;
        size_t commandsBefore = 0;
        {
            auto l = rig.line.lock();
            // 0x5A in every byte makes an erase visible, which would otherwise go unnoticed on a
            // flash that is already blank.
            std::fill(p.flash.begin(), p.flash.end(), 0x5A);
            before = p.flash;
            // Identification may already have reached the panel, so the count is compared with
            // this value and not with zero.
            commandsBefore = p.commands.size();
        }
        EXPECT_EQ(rig.loader.loadFileIntoPanel(3, rig.file("f.hex", c.text), DataFile), code::ProgramRange);
        EXPECT_EQ(rig.prompts.texts(),
                  std::vector<std::string>{"KZ 210 (adresa $3): Adresy v souboru jsou mimo rozsah paměti Flash"});
        EXPECT_FALSE(rig.link.SessionOpen);
        QThread::msleep(100);
        auto l = rig.line.lock();
        EXPECT_EQ(p.commands.size(), commandsBefore); // no session, no erase, no write
        EXPECT_EQ(p.writes, 0);
        EXPECT_TRUE(p.flash == before);
    }
}

TEST(PanelLoad, SessionThatCannotOpenGives80)
{
    LoadRig rig;
    rig.panel(3, kzloader::KindPanel19200, "KZ 210", 19200, 0x55);
    rig.identify();
    const QString f = rig.file("f.hex", ":0100000055AA\r\n:00000001FF\r\n");
    // The port is broken after identification, so the file passes its checks and the failure comes
    // from opening the session.
    rig.com.setPathResolver([](int) { return QStringLiteral("/nonexistent/tty"); });
    EXPECT_EQ(rig.loader.loadFileIntoPanel(3, f, DataFile), code::SessionFailed);
    // These are openPanel()'s own messages; the loader adds none with the panel's name.
    EXPECT_EQ(rig.prompts.texts(), (std::vector<std::string>{"COM není aktivní!\r\nCOM1: /nonexistent/tty", "Chyba portu 12"}));
}

TEST(PanelLoad, NeverEndingEraseAndSilentPanelEndInBoundedTime)
{
    {
        LoadRig rig(0.05);
        auto& p = rig.panel(3, kzloader::KindFlash19200, "KZ 210F", 19200, 0x55);
        // The panel takes the erase command but never reports the end, so the loader has to give
        // up by itself.
        p.eraseNeverEnds = true;
        rig.identify();
        const QString f = rig.file("f.hex", ":0100000055AA\r\n:00000001FF\r\n");
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(rig.loader.loadFileIntoPanel(3, f, DataFile), code::Timeout);
        // A generous upper limit in real time: it catches endless waiting without depending on the
        // exact duration.
        EXPECT_LT(t.elapsed(), 20000);
        EXPECT_EQ(rig.prompts.texts(), (std::vector<std::string>{
                                           "Info: 32/32 5",
                                           "Chyba mazání paměti Flash v panelu KZ 210F (adresa $3) 5"}));
        EXPECT_FALSE(rig.link.SessionOpen);
    }
    {
        LoadRig rig(0.05);
        auto& p = rig.panel(3, kzloader::KindPanel19200, "KZ 210", 19200, 0x55);
        rig.identify();
        // The panel is silenced after identification, so the failure falls inside
        // erasePanelFlash(), which also has to close the session.
        p.silent = true;
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(rig.loader.erasePanelFlash(3, 0), code::Timeout);
        EXPECT_LT(t.elapsed(), 10000);
        EXPECT_FALSE(rig.link.SessionOpen);
    }
}

// Builds the expected image independently and compares it with ProgramImage: padded with 0xFF to
// 128 KB, with the checksums filled in. Class 0 gets one checksum, classes 1 and 2 a second one
// for the part from 0xF000.
TEST(ProgramImage, SizeClassesLimitsAndChecksums)
{
    LoadRig rig;
    // Reading the file needs no device; the link state is set by hand in place of identification.
    rig.link.setLinkState(link::Relay);
    // Starts at 0x55, adds little-endian 16-bit words up to and including the one at "to", and
    // returns the two's complement. The words, 0x55 and the checksum thus add up to 0 modulo
    // 0x10000.
    auto sum = [](const std::vector<uint8_t>& img, size_t from, size_t to) {
        uint32_t s = 0x55;
        for (size_t at = from; at <= to; at += 2)
            s += uint32_t(img[at] | img[at + 1] << 8);
        return uint16_t(0x10000 - (s & 0xFFFF));
    };
    for (int cls = 0; cls <= 2; ++cls) {
        SCOPED_TRACE(cls);
        const size_t size = cls == 0 ? 0xEFF0 : cls == 1 ? 0xFFF0 : 0x1FFF0;
        std::vector<uint8_t> img = makeImage(size, 0x02);
        // Bytes 2 and 3 of the program select its class. Each pair adds up to 0 modulo 256: 00 and
        // 00, 01 and FF, 02 and FE.
        const uint8_t b2[] = {0x00, 0x01, 0x02}, b3[] = {0x00, 0xFF, 0xFE};
        img[2] = b2[cls];
        img[3] = b3[cls];
        int sizeClass = -1;
        ASSERT_EQ(rig.loader.readIntelHexImage(rig.file("p.hex", toHex(img)), sizeClass), code::Ok);
        EXPECT_EQ(sizeClass, cls);
        std::vector<uint8_t> expected = img;
        expected.resize(0x20000, 0xFF);
        // Covers 0 to 0xEFFF while bytes 4 and 5 still hold the file's values; the result then
        // replaces them. Changing that order would give another sum.
        const uint16_t s1 = sum(expected, 0, 0xEFFE);
        expected[4] = uint8_t(s1);
        expected[5] = uint8_t(s1 >> 8);
        if (cls == 1) {
            // The last word added is at 0xFFFC, so the sum stops just before the place at 0xFFFE
            // where it is stored.
            const uint16_t s2 = sum(expected, 0xF000, 0xFFFC);
            expected[0xFFFE] = uint8_t(s2);
            expected[0xFFFF] = uint8_t(s2 >> 8);
        } else if (cls == 2) {
            // Same rule for class 2: the part runs on through the second bank and the last word of
            // the 128 KB holds the result.
            const uint16_t s2 = sum(expected, 0xF000, 0x1FFFC);
            expected[0x1FFFE] = uint8_t(s2);
            expected[0x1FFFF] = uint8_t(s2 >> 8);
        }
        EXPECT_TRUE(rig.loader.ProgramImage == expected);
    }
    // A class-1 image may hold 0xFFFD bytes: the record that passes it is refused.
    std::vector<uint8_t> img = makeImage(0xFFFF, 0x02);
    img[2] = 0x01;
    img[3] = 0xFF;
    int sizeClass = -1;
    EXPECT_EQ(rig.loader.readIntelHexImage(rig.file("p.hex", toHex(img)), sizeClass), code::ProgramRange);
    EXPECT_EQ(rig.prompts.texts().back(), "KZ 100: Adresy v souboru jsou mimo rozsah programu ve Flash");
    // Data must start at 0 and follow without gaps.
    EXPECT_EQ(rig.loader.readIntelHexImage(rig.file("p.hex", ":0101000055A9\r\n:00000001FF\r\n"), sizeClass),
              code::NotIntelHex);
    EXPECT_EQ(rig.prompts.texts().back(), "KZ 100: Chyba formátu IntelHEX");
    EXPECT_EQ(rig.loader.readIntelHexImage(rig.dir.filePath("none.hex"), sizeClass), code::NoFile);
}

// Writes a database, lists it, appends a second one and lists again, so the second step depends on
// what the first left in flash. The scripted answers mean 1 for the start of the database area, 2
// for appending and 0 for cancelling.
TEST(ComputerLoad, DatabaseGoesToFlashAndIsListed)
{
    LoadRig rig;
    rig.line.setLocal(LocalModel::Kz100);
    rig.line.localFlash[2] = 0x02; // program bytes 2-3: class 2, flash base 0x120000
    rig.line.localFlash[3] = 0xFE;
    rig.line.localEraseMs = 20;
    rig.identify();
    rig.tables.Periferie[16].Zarizeni.Druh = kzloader::KindComputer;

    // Builds a database file: "DTAKZ100" and the name padded with zeros to 64 bytes, a four-byte
    // length, low byte first, then the data. For 5000 data bytes the length is 5004, stored as 8C
    // 13 00 00, and the file has 5068 bytes.
    auto zpd = [](const char* name, size_t dataSize) {
        std::string z = "DTAKZ100";
        z += name;
        z.resize(64, '\0');
        const uint32_t len = uint32_t(dataSize + 4); // from the length field to the end of the file
        z += std::string{char(len), char(len >> 8), char(len >> 16), char(len >> 24)};
        for (size_t i = 0; i < dataSize; ++i)
            z.push_back(char(i * 3));
        return z;
    };
    const std::string first = zpd("LINKY", 5000);
    rig.choices.databaseChoices = {1};
    ASSERT_EQ(rig.loader.loadFileIntoPanel(16, rig.file("a.zpd", first), DataFile), code::Ok);
    EXPECT_TRUE(rig.prompts.shown.empty());
    {
        auto l = rig.line.lock();
        // Databases begin 0x10000 above the flash base, here at 0x130000, which is offset 0x30000
        // in the simulated flash.
        EXPECT_TRUE(std::equal(first.begin(), first.end(), rig.line.localFlash.begin() + 0x30000,
                               [](char a, uint8_t b) { return uint8_t(a) == b; }));
        // std::equal gives only yes or no; this loop names the first offset that differs and stops
        // there, so a shifted image does not flood the output.
        for (size_t i = 0; i < first.size(); ++i)
            if (uint8_t(first[i]) != rig.line.localFlash[0x30000 + i]) {
                ADD_FAILURE() << "first difference at " << i;
                break;
            }
        // Forgets the commands of the first load, including its erases, so the search for 0x07
        // after appending is not misled.
        rig.line.localCommands.clear();
    }
    EXPECT_EQ(rig.choices.captions[0], "Databáze v paměti KZ 100");
    // The list shown to the user is read before writing, so it was still empty at the first
    // question.
    EXPECT_TRUE(rig.choices.lastEntries.empty());

    ASSERT_EQ(rig.loader.listFlashDatabases(), code::Ok);
    ASSERT_EQ(rig.loader.databases().size(), 1u);
    EXPECT_EQ(rig.loader.databases()[0].name, "LINKY");
    EXPECT_EQ(rig.loader.databases()[0].address, 0x130000u);
    // Counts from the length field to the end of the file; the 64 bytes before it are not
    // included.
    EXPECT_EQ(rig.loader.databases()[0].length, 5004u);
    EXPECT_TRUE(rig.loader.appendEnabled());

    // Appending starts right after it and erases no block the start lies inside.
    const std::string second = zpd("TRAMVAJE", 100);
    rig.choices.databaseChoices = {2};
    rig.line.clearLog();
    ASSERT_EQ(rig.loader.loadFileIntoPanel(16, rig.file("b.zpd", second), DataFile), code::Ok);
    {
        // 0x30000 + 5068 = 0x313CC. The second file is only 168 bytes long and stays inside the
        // block that is already erased.
        const uint32_t at = 0x30000 + uint32_t(first.size());
        auto l = rig.line.lock();
        EXPECT_TRUE(std::equal(second.begin(), second.end(), rig.line.localFlash.begin() + at,
                               [](char a, uint8_t b) { return uint8_t(a) == b; }));
        EXPECT_EQ(rig.line.localFlash[0x30000], 'D'); // the first database survived
        // 0x07 is the erase command. Erasing the block around 0x313CC would also destroy the first
        // database.
        for (const auto& c : rig.line.localCommands)
            EXPECT_NE(c[0], 0x07);
    }
    ASSERT_EQ(rig.loader.listFlashDatabases(), code::Ok);
    EXPECT_EQ(rig.loader.databases().size(), 2u);

    // Cancel, and a database too big for the flash.
    rig.choices.databaseChoices = {0};
    EXPECT_EQ(rig.loader.loadFileIntoPanel(16, rig.file("b.zpd", second), DataFile), code::Cancelled);
    rig.choices.databaseChoices = {1};
    EXPECT_EQ(rig.loader.loadFileIntoPanel(16, rig.file("big.zpd", std::string(0xE0001, 'x')), DataFile),
              code::TooBig);
    // This is the only message of the whole test, so cancelling has to stay silent.
    EXPECT_EQ(rig.prompts.texts(), std::vector<std::string>{"Příliš velká databáze"});
}

// Loads a configuration, then a program, then shows the information about the program in flash.
// The steps share one device, and the last one is checked against the image the loader built in
// the second.
TEST(ComputerLoad, ConfigurationProgramAndMemoryInformation)
{
    LoadRig rig;
    rig.line.setLocal(LocalModel::Kz100);
    rig.identify();
    rig.tables.Periferie[16].Zarizeni.Druh = kzloader::KindComputer;

    // A configuration of 6156 bytes is read as 48 records; its last 12 bytes go out as 0.
    std::string cfg(6156, 'c');
    rig.choices.restartChoice = 2;
    rig.choices.restartOk = false; // "Storno" after choosing "Restart" still restarts
    ASSERT_EQ(rig.loader.loadFileIntoPanel(16, rig.file("k.zpc", cfg), ConfigFile), code::Ok);
    {
        auto l = rig.line.lock();
        EXPECT_EQ(rig.line.localFlash[0x10000], 'c');
        // The last byte of the 48 full records of 128 bytes: 48 * 128 = 6144, so offset 6144 is
        // the first of the 12 bytes sent as 0.
        EXPECT_EQ(rig.line.localFlash[0x10000 + 6143], 'c');
        EXPECT_EQ(rig.line.localFlash[0x10000 + 6144], 0);
        EXPECT_EQ(rig.line.localFlash[0x10000 + 6155], 0);
        // This command has to be sent for restart choice 2 even though chooseRestart() returned
        // false.
        EXPECT_NE(std::find(rig.line.localCommands.begin(), rig.line.localCommands.end(), bytes({0x2C, 0x55})),
                  rig.line.localCommands.end());
    }

    // A class-1 program: all-0xFF records are left out, the rest lands at 0x100000.
    std::vector<uint8_t> img = makeImage(0xFF00, 0x00);
    img[2] = 0x01;
    img[3] = 0xFF;
    // Clears 128 bytes on a 128-byte boundary, exactly one record, so that the loader can leave it
    // out.
    std::fill(img.begin() + 0x1000, img.begin() + 0x1080, 0xFF);
    ASSERT_EQ(rig.loader.loadFileIntoPanel(16, rig.file("p.hex", toHex(img)), ProgramFile), code::Ok);
    {
        auto l = rig.line.lock();
        // Compared with ProgramImage and not with img, because the loader pads the image and fills
        // in the checksums before writing.
        EXPECT_TRUE(std::equal(rig.loader.ProgramImage.begin(), rig.loader.ProgramImage.begin() + 0x10000,
                               rig.line.localFlash.begin()));
    }
    const auto sent = rig.fromLoader();
    // A full write is 134 bytes: length, command 0x05, three address bytes, 128 data bytes and the
    // check byte. 64 KB make 512 records, of which 510 are sent. The image ends at 0xFF00, so the
    // record there is blank, while the one at 0xFF80 holds the checksum at 0xFFFE.
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const auto& f) { return f.size() == 134 && f[1] == 0x05; }),
              0x10000 / 128 - 2); // the cleared record and the empty one below the checksum's

    rig.prompts.shown.clear();
    ASSERT_EQ(rig.loader.showMemoryInfo(), code::Ok);
    ASSERT_EQ(rig.prompts.shown.size(), 1u);
    EXPECT_EQ(rig.prompts.shown[0].caption, "KZ 100");
    const auto& img2 = rig.loader.ProgramImage;
    char expected[400];
    // Checksums are stored low byte first but printed high byte first, hence the order 5, 4 and
    // 0xFFFF, 0xFFFE.
    std::snprintf(expected, sizeof expected,
                  "Program v KZ 100\r\n----------------------------\r\nKapacita paměti pro program: 64kB\r\n"
                  "Kontrolní součet 1.části: %02X%02XH\r\nKontrolní součet 2.části: %02X%02XH\r\nVerze programu: ",
                  img2[5], img2[4], img2[0xFFFF], img2[0xFFFE]);
    // The version text is the seven bytes at offsets 9 to 15 of the program.
    EXPECT_EQ(rig.prompts.shown[0].text, std::string(expected) + std::string(img2.begin() + 9, img2.begin() + 16));
}

TEST(PanelFlash, ReadIntoTheChosenFile)
{
    LoadRig rig;
    auto& p = rig.panel(5, kzloader::KindPanel19200, "KZ 210", 19200, 0x55);
    // Fills exactly the 0x3010 = 12304 bytes that the file is expected to hold, with a pattern
    // that also differs from page to page.
    for (size_t i = 0; i < 0x3010; ++i)
        p.flash[i] = uint8_t(i ^ (i >> 8));
    rig.identify();
    const QString out = rig.dir.filePath("ObrazFlash.dat");
    ASSERT_EQ(rig.loader.readFlashImage(5, out), code::Ok);
    const auto got = kezo::test::readBytes(out);
    ASSERT_EQ(got.size(), 12304u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), p.flash.begin()));
    EXPECT_FALSE(rig.link.SessionOpen);

    // A short answer: the message, no file.
    const QString out2 = rig.dir.filePath("b.dat");
    // Loses one answer, so the read stops early. It must not leave a partial file that could pass
    // for a complete image.
    rig.line.injectAnswer(Fault::Drop);
    EXPECT_EQ(rig.loader.readFlashImage(5, out2), code::Timeout);
    EXPECT_EQ(rig.prompts.texts(), std::vector<std::string>{"No answer from sign"});
    EXPECT_FALSE(QFile::exists(out2));
}

// The announcer is loaded over its own link state with its own command sequence. The image is
// stored from offset 0 of its flash, and what lies behind it stays 0xFF.
TEST(ComputerLoad, AnnouncerProgram)
{
    LoadRig rig;
    rig.line.setLocal(LocalModel::Kz200);
    rig.identify();
    ASSERT_EQ(rig.link.linkState(), link::Announcer);
    std::vector<uint8_t> img = makeImage(0x9000, 0x12);
    ASSERT_EQ(rig.loader.loadFileIntoPanel(kzloader::LocalAddress, rig.file("h.hex", toHex(img)), ProgramFile),
              code::Ok);
    EXPECT_TRUE(rig.prompts.shown.empty());
    {
        auto l = rig.line.lock();
        EXPECT_TRUE(std::equal(img.begin(), img.end(), rig.line.localFlash.begin()));
        EXPECT_EQ(rig.line.localFlash[0x9000], 0xFF);
        // The first command comes from identification. The load itself begins with 0x15 0x55, and
        // the same command also ends it.
        EXPECT_EQ(rig.line.localCommands.front(), bytes({0x08, 0xD0, 0x9F, 0x06}));
        EXPECT_EQ(rig.line.localCommands[1], bytes({0x15, 0x55}));
        EXPECT_EQ(rig.line.localCommands[2], bytes({0x03, 0x01}));
        EXPECT_EQ(rig.line.localCommands.back(), bytes({0x15, 0x55}));
    }
    // More than 64 KB does not fit the announcer.
    EXPECT_EQ(rig.loader.loadFileIntoPanel(kzloader::LocalAddress, rig.file("h.hex", toHex(makeImage(0x10800, 1))),
                                           ProgramFile),
              code::ProgramRange);
    EXPECT_EQ(rig.prompts.texts(), std::vector<std::string>{"KZ 200: Adresy v souboru jsou mimo rozsah programu ve Flash"});
}
