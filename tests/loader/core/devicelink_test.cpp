// Device commands and panel sessions end to end against simulated devices.
#include "loader/core/framing.h"
#include "loader/core/scanlinkadapter.h"
#include "rig.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace kezo::loader;
using namespace kezo::loader::test;
using sim::Fault;
using sim::LocalModel;
using Units = std::vector<std::vector<uint8_t>>;

namespace {

// Sleeps in real time before the log or panel state is compared. Telegrams and the end of
// closePanel() bring no answer to wait for, so without this pause a check could run before the
// simulated line has taken the last bytes.
void settle()
{
    QThread::msleep(150);
}

// Keeps one simulated panel and the loader's device table in agreement. A test calls setUpPanel()
// first, then identify(), and only then opens a session, because the form and speed of the
// commands depend on the link state that identification finds.
struct BusPanel : ::testing::Test {
    Rig rig;
    // Points into rig.line, which owns the panel; null until setUpPanel() has run.
    sim::Panel* panel = nullptr;
    // Registers the panel twice: on the line, where it answers, and in Periferie, where the loader
    // looks up its kind, type name and speed. The speed is stored as int16_t, so 9600 and 19200
    // fit but 115200 would not.
    void setUpPanel(int address, uint8_t druh, const char* typ, int speed = 19200)
    {
        panel = &rig.line.addPanel(address, druh, speed);
        // The text lands at RAM 0x1FD0 and the type byte 0xAB at 0x2000. As 0x2000 - 0x1FD0 = 48,
        // the tests look for that byte in PanelHeader[48].
        panel->setHeader("PANEL KZ 210 V3.1", 0xAB);
        auto& z = rig.tables.Periferie[size_t(address)].Zarizeni;
        z.Druh = druh;
        z.Typ = typ;
        z.Rychlost = int16_t(speed);
    }
};

} // namespace

// Runs identification against no local device and against three models, and compares the resulting
// state with the exact bytes exchanged. KZ 100 and KZ 230 get the same two commands and differ
// only in the second reply, 'O' or 'E', yet both end as a relay entered under the type KZ 100.
TEST(Identify, EachLocalDeviceKind)
{
    const struct {
        const char* name;
        // Empty means that no local device is set, which leaves a plain bus with nobody to answer
        // the probes.
        std::optional<LocalModel> model;
        uint8_t state;
        uint32_t baud;
        uint8_t present;
        const char* typ;
        uint8_t druh;
        std::vector<std::vector<uint8_t>> sent;
        std::vector<std::vector<uint8_t>> received;
    } cases[] = {
        {"plain bus", std::nullopt, link::Bus, 1200, 0, "KZ 100", kzloader::KindComputer,
         {frameOf({0x08, 0xD0, 0x9F, 0x06}), frameOf({0x21})}, {}},
        {"KZ 100", LocalModel::Kz100, link::Relay, 115200, 1, "KZ 100", kzloader::KindComputer,
         {frameOf({0x08, 0xD0, 0x9F, 0x06}), frameOf({0x21})}, {bytes({'E'}), bytes({'O'})}},
        {"KZ 230", LocalModel::Kz230, link::Relay, 115200, 1, "KZ 100", kzloader::KindComputer,
         {frameOf({0x08, 0xD0, 0x9F, 0x06}), frameOf({0x21})}, {bytes({'E'}), bytes({'E'})}},
        {"KZ 200", LocalModel::Kz200, link::Announcer, 115200, 1, "KZ 200", kzloader::KindAnnouncer,
         {frameOf({0x08, 0xD0, 0x9F, 0x06})},
         {[] {
             // The bare 'O' and the framed name are expected as one unit, because they reach the
             // loader together.
             auto v = bytes({'O'});
             auto f = encodeServiceFrame(bytes({'H', 'l', 'a', 's', 'i', 'c'}));
             v.insert(v.end(), f.begin(), f.end());
             return v;
         }()}},
    };
    // Each row gets a new Rig, so tables and link state from one model cannot help the next one
    // pass.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        if (c.model)
            rig.line.setLocal(*c.model);
        // Identification runs at 115200 even where the result is a plain bus, so the port has to
        // be open at that speed beforehand.
        ASSERT_EQ(rig.link.reopenPort(115200, 350), code::Ok);
        rig.link.identifyLocalDevice();
        settle();
        EXPECT_EQ(rig.link.linkState(), c.state);
        // For the plain bus this is 1200 although the probes went out at 115200: CurrentBaud holds
        // the speed for the traffic that follows.
        EXPECT_EQ(rig.link.CurrentBaud, c.baud);
        EXPECT_EQ(rig.tables.Periferie[kzloader::LocalAddress].Pritomen, c.present);
        EXPECT_EQ(rig.tables.Periferie[kzloader::LocalAddress].Zarizeni.Typ, c.typ);
        EXPECT_EQ(rig.tables.Periferie[kzloader::LocalAddress].Zarizeni.Druh, c.druh);
        EXPECT_EQ(rig.fromLoader(), c.sent);
        EXPECT_EQ(rig.toLoader(), c.received);
        for (const auto& u : rig.line.log())
            EXPECT_EQ(u.line.baud, 115200);
        // Finding no device is a normal result, so the plain bus row must not raise a message
        // either.
        EXPECT_TRUE(rig.prompts.shown.empty());
    }
}

// Sends the same kind of command under different link states. On the relay the whole command is
// framed; on the bus the leading relay bytes are dropped and the remainder is sent as a service
// frame or a text telegram, depending on the Shape.
TEST(SendCommand, BusAndRelayForms)
{
    {
        Rig rig;
        rig.link.setLinkState(link::Bus);
        rig.link.CurrentBaud = 9600;
        // The panel starts in service mode because this block sends a service command without
        // opening a session first.
        rig.line.addPanel(1, kzloader::KindPanel9600, 9600).serviceMode = true;
        ASSERT_EQ(rig.link.reopenPort(9600, 350), code::Ok);
        EXPECT_EQ(rig.link.sendCommand({0x11, 0x01, 0x0F}, Shape::Service), code::Ok);
        // The kind 0x11 and the length 0x01 are gone and only 0x0F is framed. The last byte brings
        // the sum of the frame to 0 modulo 256: 0x01 + 0x0F = 0x10, and 0x100 - 0x10 = 0xF0.
        EXPECT_EQ(rig.fromLoader(), Units{bytes({0x01, 0x0F, 0xF0})});
    }
    {
        Rig rig;
        rig.line.setLocal(LocalModel::Kz100);
        rig.link.setLinkState(link::Relay);
        ASSERT_EQ(rig.link.reopenPort(115200, 350), code::Ok);
        rig.link.sendCommand({0x11, 0x01, 0x0F}, Shape::Service);
        // All three bytes stay, behind the frame length 0x03. The sum 0x03 + 0x11 + 0x01 + 0x0F is
        // 0x24, which gives the check byte 0xDC.
        EXPECT_EQ(rig.fromLoader(), Units{bytes({0x03, 0x11, 0x01, 0x0F, 0xDC})});
    }
    {
        Rig rig;
        rig.link.setLinkState(link::Bus);
        rig.link.CurrentBaud = 1200;
        ASSERT_EQ(rig.link.reopenPort(1200, 350), code::Ok);
        EXPECT_EQ(rig.link.sendCommand({0x11, 0x0D}, Shape::Text), code::Ok);
        // A text whose first character happens to equal its length is still sent whole.
        std::string text = "1";
        // The text is now 49 characters long and '1' is 0x31 = 49. With the closing 0x0D, 49 bytes
        // also follow the '1', just as they follow the length byte of a service command, so the
        // shape cannot be guessed from the bytes here.
        text.append(48, 'x');
        EXPECT_EQ(rig.link.sendIbisCommand(text), "");
        settle();
        const auto sent = rig.fromLoader();
        ASSERT_EQ(sent.size(), 2u);
        // A telegram ends with 0x7F XORed with its bytes; for a lone 0x0D that is 0x72.
        EXPECT_EQ(sent[0], bytes({0x0D, 0x72}));
        EXPECT_EQ(sent[1], telegramOf(text));
    }
}

// Covers both reactions to a refusal. While UploadActive is set on a relay link, the loader sends
// a block of zeros and reports Ok; otherwise it repeats the command until its attempts run out.
TEST(SendCommand, RefusalDuringUploadThroughRelayResynchronises)
{
    Rig rig;
    rig.line.setLocal(LocalModel::Kz100);
    rig.link.setLinkState(link::Relay);
    ASSERT_EQ(rig.link.reopenPort(115200, 350), code::Ok);
    rig.line.injectReply(Fault::Refuse);
    rig.link.UploadActive = true;
    // The call returns Ok although the device refused, and the log below holds 0x2A once: the
    // command itself is not repeated in this case.
    EXPECT_EQ(rig.link.sendCommand({0x2A}, Shape::Own), code::Ok);
    // The block has 52 bytes: the kind 0x11, the length 0x32 = 50, and 50 zeros.
    // encodeServiceFrame() then adds the outer length and the check byte.
    std::vector<int> resync(52, 0);
    resync[0] = 0x11;
    resync[1] = 0x32;
    std::vector<uint8_t> resyncFrame = encodeServiceFrame(std::vector<uint8_t>(resync.begin(), resync.end()));
    EXPECT_EQ(rig.fromLoader(), (Units{frameOf({0x2A}), resyncFrame}));
    // The pauses are part of the expected behaviour, so both their order and their lengths are
    // compared.
    EXPECT_EQ(rig.sleeper.sleeps, (std::vector<int>{10, 50, 50}));

    // Without an upload a refusal is simply tried again, four times in all.
    rig.line.clearLog();
    rig.link.UploadActive = false;
    // One refusal for every attempt. With fewer, a later attempt would be answered and the result
    // would not be Refused.
    rig.line.injectReply(Fault::Refuse, 4);
    EXPECT_EQ(rig.link.sendCommand({0x2A}, Shape::Own), code::Refused);
    EXPECT_EQ(rig.fromLoader().size(), 4u);
}

// Follows a whole session on the bus: test, header, stored file name, close. The opening telegrams
// go at 1200 and everything after them at the panel's 19200, and closing brings the loader back to
// 1200.
TEST_F(BusPanel, SessionOverThePlainBus)
{
    setUpPanel(3, kzloader::KindPanel19200, "KZ 110");
    rig.identify();
    ASSERT_EQ(rig.link.linkState(), link::Bus);
    // The result tells whether a panel answers at that address; nothing was set up at 4.
    EXPECT_TRUE(rig.link.selectIbisAddress(3));
    EXPECT_FALSE(rig.link.selectIbisAddress(4));
    // Drops the identification and selection traffic, so that log[0] below is the first unit of
    // the session.
    rig.line.clearLog();

    // On success testPanel() leaves its session open. The header and file name reads below use it,
    // which is why the expected list holds a single opening.
    ASSERT_EQ(rig.link.testPanel(3), code::Ok);
    EXPECT_TRUE(rig.link.SessionOpen);
    EXPECT_EQ(rig.link.CurrentBaud, 19200u);
    ASSERT_EQ(rig.link.readPanelHeader(3, 0, true), code::Ok);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rig.link.PanelHeader.data()), 17), "PANEL KZ 210 V3.1");
    EXPECT_EQ(rig.link.PanelHeader[48], 0xAB);

    const std::string stored = "linka12.hex";
    std::copy(stored.begin(), stored.end(), panel->ram.begin() + 0x3000);
    EXPECT_EQ(rig.link.readStoredFileName(3, 0, 0x3000), "linka12.hex");
    // Sends 0x0F, the last expected frame, and returns CurrentBaud to 1200. That frame has no
    // answer to wait for, hence the settle() before the panel's state is checked.
    rig.link.closePanel(3, 0);
    settle();
    EXPECT_FALSE(rig.link.SessionOpen);
    EXPECT_EQ(rig.link.CurrentBaud, 1200u);
    EXPECT_FALSE(panel->serviceMode);
    EXPECT_TRUE(rig.prompts.shown.empty());

    std::vector<std::vector<uint8_t>> expected = {
        bytes({0x0D, 0x72}),
        telegramOf("\x1BS3"),
        frameOf({0x12}),
    };
    // Eight blocks of 16 bytes cover 0x1FD0 to 0x204F. Block 3 starts at 0x2000, so its first byte
    // becomes PanelHeader[48]. The address goes out low byte first.
    for (int block = 0; block < 8; ++block) {
        const int a = 0x1FD0 + 16 * block;
        expected.push_back(frameOf({0x08, a & 0xFF, a >> 8, 0x10}));
    }
    // Reads 0x20 = 32 bytes from 0x3000, the space of one stored file name.
    expected.push_back(frameOf({0x08, 0x00, 0x30, 0x20}));
    expected.push_back(frameOf({0x0F}));
    EXPECT_EQ(rig.fromLoader(), expected);
    const auto log = rig.line.log();
    // The two opening telegrams get no reply, so the first three log entries are those telegrams
    // and the 0x12 command, and the change of speed has to fall between the second and the third.
    EXPECT_EQ(log[0].line.baud, 1200);
    EXPECT_EQ(log[1].line.baud, 1200);
    EXPECT_EQ(log[2].line.baud, 19200);
    EXPECT_EQ(log.back().line.baud, 19200);
}

// The same session with a KZ 100 in between. The loader stays at 115200 throughout, although the
// panel runs at 9600, and each panel command is wrapped in a relay command.
TEST_F(BusPanel, SessionThroughAKz100)
{
    setUpPanel(5, kzloader::KindPanel9600, "KZ 120", 9600);
    rig.line.setLocal(LocalModel::Kz100);
    rig.identify();
    ASSERT_EQ(rig.link.linkState(), link::Relay);
    rig.line.clearLog();
    ASSERT_EQ(rig.link.testPanel(5), code::Ok);
    EXPECT_EQ(rig.link.CurrentBaud, 115200u);
    ASSERT_EQ(rig.link.readPanelHeader(5, 0, true), code::Ok);
    EXPECT_EQ(rig.link.PanelHeader[48], 0xAB);
    rig.link.closePanel(5, 0);
    settle();
    std::vector<std::vector<uint8_t>> expected = {
        frameOf({0x2A}),
        frameOf({0x11, 0x0D}),
        frameOf({0x11, 0x1B, 'S', '5', 0x0D}),
        frameOf({0x10, 0x29, 0x00, 150}),
        frameOf({0x11, 0x01, 0x12}),
    };
    for (int block = 0; block < 8; ++block) {
        const int a = 0x1FD0 + 16 * block;
        // 0x12 marks a panel command whose data is wanted back, 0x11 one without data, such as
        // 0x0F below. The 0x04 counts the panel bytes that follow: command, two address bytes and
        // block size.
        expected.push_back(frameOf({0x12, 0x04, 0x08, a & 0xFF, a >> 8, 0x10}));
    }
    expected.push_back(frameOf({0x11, 0x01, 0x0F}));
    // Ends what the earlier 0x10 0x29 command began: one goes out after the opening telegrams, the
    // other after the panel has been sent 0x0F.
    expected.push_back(frameOf({0x10, 0x29, 0xA0, 0x33}));
    EXPECT_EQ(rig.fromLoader(), expected);
    for (const auto& u : rig.line.log())
        EXPECT_EQ(u.line.baud, 115200);
    EXPECT_FALSE(panel->serviceMode);
}

// With the type KZ 210 the header is read as 48 bytes of text plus one type byte, unlike the eight
// full blocks expected for KZ 110 and KZ 120 above.
TEST_F(BusPanel, HeaderReadsTypeByteOnlyAndFallsBackToTheSecondAddress)
{
    setUpPanel(2, kzloader::KindPanel19200, "KZ 210");
    // No "PANEL" at 0x1FD0: the header is read again from 0x9FD0.
    std::fill(panel->ram.begin() + 0x1FD0, panel->ram.begin() + 0x2000, 0x00);
    const std::string h = "PANEL KZ 210 V2";
    std::copy(h.begin(), h.end(), panel->ram.begin() + 0x9FD0);
    // The fill above stops short of 0x2000. The type byte is expected from there even when the
    // text comes from 0x9FD0.
    panel->ram[0x2000] = 0x55;
    rig.identify();
    rig.line.clearLog();
    // No testPanel() or openPanel() came before: the read opens the session itself and leaves it
    // open.
    ASSERT_EQ(rig.link.readPanelHeader(2, 0, true), code::Ok);
    EXPECT_TRUE(rig.link.SessionOpen);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rig.link.PanelHeader.data()), 15), h);
    EXPECT_EQ(rig.link.PanelHeader[48], 0x55);
    // Only one byte is requested at 0x2000, so the place after the type byte stays 0.
    EXPECT_EQ(rig.link.PanelHeader[49], 0);
    const auto sent = rig.fromLoader();
    // One block at 0x1FD0 is enough to notice that "PANEL" is missing. Three blocks from 0x9FD0
    // then give the 48 bytes of text, and the last command fetches the single type byte.
    const std::vector<std::vector<uint8_t>> tail = {
        frameOf({0x01, 0x21, 0, 0, 0, 0}),
        frameOf({0x08, 0xD0, 0x1F, 0x10}),
        frameOf({0x08, 0xD0, 0x9F, 0x10}),
        frameOf({0x08, 0xE0, 0x9F, 0x10}),
        frameOf({0x08, 0xF0, 0x9F, 0x10}),
        frameOf({0x08, 0x00, 0x20, 0x01}),
    };
    // Guards the iterator arithmetic below, which would step before the start of a shorter list.
    ASSERT_GE(sent.size(), tail.size());
    EXPECT_EQ(std::vector(sent.end() - long(tail.size()), sent.end()), tail);
    rig.link.closePanel(2, 0);
}

// A panel that stays silent and one that refuses get different messages, and after silence the
// session must be closed and the speed back at 1200.
TEST_F(BusPanel, SilentOrRefusingPanelClosesWithItsMessage)
{
    // Address 10 shows that messages print addresses in hexadecimal, as $A.
    setUpPanel(10, kzloader::KindPanel19200, "KZ 210");
    rig.identify();
    panel->silent = true;
    // Telegrams have no reply: opening succeeds, the test command times out.
    EXPECT_EQ(rig.link.testPanel(10), code::Timeout);
    ASSERT_EQ(rig.prompts.shown.size(), 1u);
    EXPECT_EQ(rig.prompts.shown[0].severity, kezo::Severity::Error);
    EXPECT_EQ(rig.prompts.shown[0].text,
              "Panel s adresou $A neodpovídá\r\nPřed další činností a) vypni a zapni napájení\r\n"
              "                    b) zkontroluj spojení s panelem");
    EXPECT_FALSE(rig.link.SessionOpen);
    EXPECT_EQ(rig.link.CurrentBaud, 1200u);

    panel->silent = false;
    // Four refusals use up all attempts of the test command. The opening telegrams take none of
    // them, as they are not answered.
    rig.line.injectReply(Fault::Refuse, 4);
    EXPECT_EQ(rig.link.testPanel(10), code::Refused);
    ASSERT_EQ(rig.prompts.shown.size(), 2u);
    EXPECT_EQ(rig.prompts.shown[1].severity, kezo::Severity::Information);
    EXPECT_EQ(rig.prompts.shown[1].text, "Panel s adresou $A neodpovídá");
}

TEST_F(BusPanel, OpenFailureOnAClosedPortGives80)
{
    setUpPanel(1, kzloader::KindPanel19200, "KZ 210");
    rig.identify();
    // The path changes after identification, so the port fails only when openPanel() opens it
    // again.
    rig.com.setPathResolver([](int) { return QStringLiteral("/nonexistent/tty"); });
    EXPECT_EQ(rig.link.openPanel(1), code::SessionFailed);
    // Two messages appear: first the one about the port itself, then the one about the failed
    // session.
    EXPECT_EQ(rig.prompts.texts(), (std::vector<std::string>{"COM není aktivní!\r\nCOM1: /nonexistent/tty", "Chyba portu 12"}));
    EXPECT_FALSE(rig.link.SessionOpen);
}

TEST(PortMessage, NamesThePortOncePerCommand)
{
    Rig rig;
    rig.link.ComPort = 3;
    rig.com.setPathResolver([](int n) { return QStringLiteral("/nonexistent/ttyKZ%1").arg(n); });
    const std::string message = "COM není aktivní!\r\nCOM3: /nonexistent/ttyKZ3";
    // Outside a command every failed opening speaks for itself.
    EXPECT_EQ(rig.link.reopenPort(115200, 100), code::OpenFailed);
    EXPECT_EQ(rig.link.reopenPort(9600, 100), code::OpenFailed);
    EXPECT_EQ(rig.prompts.texts(), (std::vector<std::string>{message, message}));

    // Within one command (nested too) the dead port is reported once; the next command reports it again.
    for (int command = 1; command <= 2; ++command) {
        rig.prompts.shown.clear();
        rig.link.beginCommand();
        rig.link.reopenPort(115200, 100);
        // The inner pair must not end the outer command. If endCommand() forgot the reported port
        // at once, the reopening at 1200 after it would show the message a second time.
        rig.link.beginCommand();
        rig.link.reopenPortWait(19200, 100);
        rig.link.endCommand();
        rig.link.reopenPort(1200, 100);
        rig.link.endCommand();
        // Three openings fail in each round but a single message is shown. The second round shows
        // that the outer endCommand() makes the report possible again.
        EXPECT_EQ(rig.prompts.texts(), std::vector<std::string>{message}) << command;
    }
}

// Bytes of 0xFF alone give an empty name, 32 characters with no 0xFF after them count as not
// recorded, and otherwise the name ends at the first 0xFF and is converted from Windows-1250 to
// UTF-8.
TEST_F(BusPanel, StoredFileNames)
{
    setUpPanel(4, kzloader::KindPanel19200, "KZ 210");
    rig.identify();
    ASSERT_EQ(rig.link.readPanelHeader(4, 0, true), code::Ok);
    const struct {
        std::vector<uint8_t> stored;
        std::string name;
    } cases[] = {
        {std::vector<uint8_t>(32, 0xFF), ""},
        {std::vector<uint8_t>(32, 'a'), "Jméno souboru nezaznamenáno"},
        {[] {
             std::vector<uint8_t> v(32, 0xFF);
             const std::string n = "Dv\xE9ra.hex"; // Windows-1250 "é"
             std::copy(n.begin(), n.end(), v.begin());
             return v;
         }(),
         "Dvéra.hex"},
    };
    for (const auto& c : cases) {
        // Each row overwrites all 32 bytes, so nothing of the previous name is left behind.
        std::copy(c.stored.begin(), c.stored.end(), panel->ram.begin() + 0x4000);
        EXPECT_EQ(rig.link.readStoredFileName(4, 0, 0x4000), c.name);
    }
    // Flash page, and a short answer.
    std::copy(cases[2].stored.begin(), cases[2].stored.end(), panel->flash.begin() + 0x0100);
    // The second argument selects the memory: 0 reads the panel's RAM, 1 its flash.
    EXPECT_EQ(rig.link.readStoredFileName(4, 1, 0x0100), "Dvéra.hex");
    rig.line.injectAnswer(Fault::Drop);
    // An empty result has two meanings: an unused name field gives it silently, a failed read
    // gives it together with a message.
    EXPECT_EQ(rig.link.readStoredFileName(4, 0, 0x4000), "");
    EXPECT_EQ(rig.prompts.texts(), std::vector<std::string>{"Chyba komunikace s panelem s adresou $4"});
    rig.link.closePanel(4, 0);
}

// The preparation writes 256 pieces of 32 bytes, 8192 in all. The last begins at 0x1FE0 and so
// ends at 0x1FFF. With 32 progress steps, one step stands for eight commands.
TEST_F(BusPanel, PreparationSends256CommandsAndSteps32Times)
{
    setUpPanel(6, kzloader::KindPanel19200, "KZ 210");
    rig.identify();
    ASSERT_EQ(rig.link.openPanel(6), code::Ok);
    rig.line.clearLog();
    rig.link.showPanelProgress(6);
    EXPECT_EQ(rig.progress.texts, std::vector<std::string>{"Probíhá příprava panelu KZ 210 (adresa $6)"});
    EXPECT_EQ(rig.progress.steps, 32);
    const auto sent = rig.fromLoader();
    ASSERT_EQ(sent.size(), 256u);
    std::vector<uint8_t> last = {0x03, 0xE0, 0x1F};
    last.insert(last.end(), 32, 0x01);
    EXPECT_EQ(sent.back(), encodeServiceFrame(last));
    EXPECT_EQ(panel->ram[0x1FFF], 0x01);
    rig.link.closePanel(6, 0);
}

TEST(IbisCommands, AddressCharactersAnswersAndEscapes)
{
    Rig rig;
    rig.line.addPanel(10, kzloader::KindPanel19200);
    rig.identify();
    ASSERT_EQ(rig.link.linkState(), link::Bus);
    rig.line.clearLog();
    // The address character is '0' plus the address, so 10 becomes ':'. It may be typed as A or,
    // as in the next call, as a.
    EXPECT_EQ(rig.link.sendIbisCommand("aA"), "a:");
    EXPECT_EQ(rig.link.sendIbisCommand("aVa"), "aV:PANEL");
    EXPECT_EQ(rig.link.sendIbisCommand("l123"), "");
    EXPECT_EQ(rig.link.sendIbisCommand("z\xE8"), "");
    EXPECT_EQ(rig.link.sendIbisCommand(""), "");
    settle();
    // Five calls give four telegrams, since the empty command sends nothing. The byte 0xE8 does
    // not fit in 7 bits and travels as 0x0E 0x07; the check byte covers the escape and the 0x0D
    // and comes to 0x01 here.
    EXPECT_EQ(rig.fromLoader(), (Units{telegramOf("a:"), telegramOf("aV:"), telegramOf("l123"),
                                             bytes({'z', 0x0E, 0x07, 0x0D, 0x7F ^ ('z' ^ 0x0E ^ 0x07 ^ 0x0D)})}));

    // Too long for the buffer (escapes count twice): refused with a message, nothing sent.
    rig.line.clearLog();
    // 127 escaped characters need 254 bytes. The limit is 253, as the longest text below shows;
    // with 0x0D and the check byte that makes 255.
    EXPECT_EQ(rig.link.sendIbisCommand(std::string(127, '\xE8')), "");
    EXPECT_EQ(rig.prompts.texts(), std::vector<std::string>{"Povel je příliš dlouhý"});
    settle();
    EXPECT_TRUE(rig.fromLoader().empty());
    std::string longest(253, 'x');
    EXPECT_EQ(rig.link.sendIbisCommand(longest), "");
    settle();
    EXPECT_EQ(rig.fromLoader().size(), 1u);
}

// The local device decides the wrapping. A relay gets 0x12 when an answer is expected and 0x11
// when not; the announcer gets 0x13 and nothing is returned. The text keeps its 0x0D but carries
// no telegram check byte, because the frame has its own.
TEST(IbisCommands, ThroughRelayAndAnnouncerKinds)
{
    {
        Rig rig;
        rig.line.setLocal(LocalModel::Kz100);
        rig.line.addPanel(1, kzloader::KindPanel19200);
        rig.identify();
        rig.line.clearLog();
        EXPECT_EQ(rig.link.sendIbisCommand("a1"), "a1");
        EXPECT_EQ(rig.link.sendIbisCommand("l001"), "");
        EXPECT_EQ(rig.fromLoader(), (Units{frameOf({0x12, 'a', '1', 0x0D}), frameOf({0x11, 'l', '0', '0', '1', 0x0D})}));
    }
    {
        Rig rig;
        rig.line.setLocal(LocalModel::Kz200);
        rig.identify();
        rig.line.clearLog();
        EXPECT_EQ(rig.link.sendIbisCommand("a1"), "");
        EXPECT_EQ(rig.fromLoader(), Units{frameOf({0x13, 'a', '1', 0x0D})});
    }
}

TEST(DeviceMemory, ReadsInPiecesAndStopsOnEmptyAnswers)
{
    Rig rig;
    rig.line.setLocal(LocalModel::Kz100);
    for (int i = 0; i < 64; ++i)
        rig.line.localFlash[0x10 + i] = uint8_t(i);
    rig.identify();
    rig.line.clearLog();
    uint8_t dest[40] = {};
    // Address 0x100010 is offset 0x10 in the simulated flash. The 40 bytes are fetched as 16 + 16
    // + 8, each command carrying a three-byte address, low byte first, and a count.
    EXPECT_EQ(rig.link.readDeviceMemory(dest, 0x100010, 40), code::Ok);
    EXPECT_EQ(dest[0], 0);
    EXPECT_EQ(dest[39], 39);
    EXPECT_EQ(rig.fromLoader(), (Units{frameOf({0x02, 0x10, 0x00, 0x10, 16}), frameOf({0x02, 0x20, 0x00, 0x10, 16}),
                                             frameOf({0x02, 0x30, 0x00, 0x10, 8})}));
    // A count of 0 asked: the device answers with no data; the read ends instead of repeating.
    rig.line.clearLog();
    EXPECT_EQ(rig.link.readDeviceMemory(dest, 0x100010, 0), code::Ok);
    // With a count of 0 no command goes out at all.
    EXPECT_TRUE(rig.fromLoader().empty());
}

TEST(Announcer, HeaderPages)
{
    Rig rig;
    rig.line.setLocal(LocalModel::Kz200);
    // Fills two separate RAM areas with 1 to 30 and 101 to 130, so the joined page shows which
    // area each byte came from.
    for (int i = 0; i < 30; ++i) {
        rig.line.localRam[0x100 + i] = uint8_t(i + 1);
        rig.line.localRam[0x200 + i] = uint8_t(i + 101);
    }
    rig.identify();
    rig.tables.Periferie[kzloader::LocalAddress].Zarizeni.Druh = kzloader::KindAnnouncer;
    ASSERT_EQ(rig.link.readPanelHeader(kzloader::LocalAddress, 0, true), code::Ok);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rig.link.PanelHeader.data()), 6), "Hlasic");
    ASSERT_EQ(rig.link.readPanelHeader(kzloader::LocalAddress, 1, true), code::Ok);
    EXPECT_EQ(rig.link.PanelHeader[0], 1);
    EXPECT_EQ(rig.link.PanelHeader[29], 30);
    // Page 1 is put together from 30 bytes at 0x100 followed by 30 bytes at 0x200, so index 30 is
    // the first byte of the second area.
    EXPECT_EQ(rig.link.PanelHeader[30], 101);
    EXPECT_EQ(rig.link.PanelHeader[59], 130);
    EXPECT_EQ(rig.link.openPanel(kzloader::LocalAddress), code::Ok); // no sessions with the announcer
}

// The scan hands over commands in relay form. shapeOf() recognises a service command when the byte
// after 0x11 or 0x12 equals the number of bytes left; 'a' = 97 with two bytes left is therefore
// text.
TEST(ScanAdapter, SearchCommandsTakeTheirShapeOnTheBus)
{
    EXPECT_EQ(DeviceScanLink::shapeOf(bytes({0x11, 0x06, 0x01, 0x21, 0, 0, 0, 0})), Shape::Service);
    EXPECT_EQ(DeviceScanLink::shapeOf(bytes({0x12, 0x04, 0x08, 0x00, 0x20, 0x01})), Shape::Service);
    EXPECT_EQ(DeviceScanLink::shapeOf(bytes({0x12, 'a', '1', 0x0D})), Shape::Text);
    EXPECT_EQ(DeviceScanLink::shapeOf(bytes({0x02, 0x06, 0x00, 0x10, 0x03})), Shape::Own);

    Rig rig;
    rig.line.addPanel(7, kzloader::KindPanel19200).setHeader("PANEL 3.00", 0x56);
    rig.tables.Periferie[7].Zarizeni.Druh = kzloader::KindPanel19200;
    DeviceScanLink scan(rig.link);
    scan.setCurrentBaud(115200);
    ASSERT_EQ(scan.reopenPort(1, 100), 0);
    scan.identifyLocalDevice();
    // Identification leaves a plain bus at 1200, so the port is opened again before the panel is
    // addressed.
    ASSERT_EQ(scan.reopenPort(1, 350), 0);
    EXPECT_TRUE(scan.selectIbisAddress(7));
    EXPECT_EQ(scan.sendIbisCommand("aV7"), QByteArray("aV7PANEL"));
    ASSERT_EQ(scan.openPanel(7), 0);
    EXPECT_EQ(scan.sendCommand({0x11, 0x06, 0x01, 0x21, 0, 0, 0, 0}), 0);
    std::vector<uint8_t> answer;
    ASSERT_EQ(scan.sendCommand({0x12, 0x04, 0x08, 0x00, 0x20, 0x01}), 0);
    EXPECT_EQ(scan.receiveAnswer(answer, 255), 0);
    // The answer holds the data alone, without length or check byte: the one type byte read from
    // 0x2000.
    EXPECT_EQ(answer, bytes({0x56}));
    EXPECT_TRUE(scan.sessionOpen());
    scan.closePanel(7, 0);
    EXPECT_FALSE(scan.sessionOpen());
}
