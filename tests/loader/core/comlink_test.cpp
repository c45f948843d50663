// The port layer against a simulated line: line settings, time-out rules, replies and repeats.
#include "loader/core/framing.h"
#include "rig.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

using namespace kezo::loader;
using namespace kezo::loader::test;
using sim::Fault;

namespace {

struct ComFixture : ::testing::Test {
    Rig rig{1.0};
    void SetUp() override { rig.line.setLocal(sim::LocalModel::Kz100); }
};

} // namespace

TEST_F(ComFixture, OpensBothLineSettingsOnAPseudoTerminal)
{
    // A pseudo-terminal has no RTS line: opening still succeeds.
    ASSERT_EQ(rig.com.openComPort8N1(1, 115200, 100), code::Ok);
    EXPECT_EQ(rig.com.sendFrameAndWait(bytes({0x21})), code::Ok);
    auto log = rig.line.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].bytes, frameOf({0x21}));
    EXPECT_EQ(log[0].line.baud, 115200);
    EXPECT_EQ(log[0].line.dataBits, 8);
    EXPECT_FALSE(log[0].line.parity);
    EXPECT_EQ(log[0].line.stopBits, 1);

    ASSERT_EQ(rig.com.openComPortIbis(1, 1200, 100), code::Ok);
    EXPECT_EQ(rig.com.sendIbisTelegram(bytes({'a', '5'})), code::Ok);
    QElapsedTimer t;
    t.start();
    // Sending can return before the device has logged the telegram, so the test waits for the
    // third log entry, but for no longer than two seconds.
    while (rig.line.log().size() < 3 && t.elapsed() < 2000)
        QThread::msleep(5);
    log = rig.line.log();
    ASSERT_GE(log.size(), 3u);
    // The check byte is 0x7F XORed with the bytes before it, carriage return included: 0x7F ^ 0x61
    // ^ 0x35 ^ 0x0D = 0x26.
    EXPECT_EQ(log[2].bytes, bytes({0x61, 0x35, 0x0D, 0x26}));
    EXPECT_EQ(log[2].line.baud, 1200); // a pseudo-terminal keeps 8 bits without parity
}

TEST_F(ComFixture, UnknownPortCannotBeOpened)
{
    rig.com.setPathResolver([](int) { return QStringLiteral("/nonexistent/ttyS99"); });
    EXPECT_EQ(rig.com.openComPort8N1(1, 115200, 100), code::OpenFailed);
    uint8_t b = 0;
    // With no port open, reading and writing report their own failure codes, not a time-out.
    EXPECT_EQ(rig.com.readByte(b), code::ReadFailed);
    EXPECT_EQ(rig.com.writeByte(0x55), code::WriteFailed);
}

TEST_F(ComFixture, ReadTimeoutsFollowTheConstantAndTheInterByteLimit)
{
    ASSERT_EQ(rig.com.openComPort8N1(1, 115200, 400), code::Ok);
    uint8_t b = 0;
    QElapsedTimer t;
    t.start();
    // One byte asked on a silent line: constant + 20 ms per byte.
    EXPECT_EQ(rig.com.readByte(b), code::Timeout);
    // The limit is 400 + 20 = 420 ms; the bound is a little lower to allow for timer rounding.
    EXPECT_GE(t.elapsed(), 415);
    EXPECT_LT(t.elapsed(), 1000);

    // A block read ends about 20 ms after the last byte, long before its total limit (400 + 257 * 20 ms).
    ASSERT_EQ(rig.com.sendFrame(bytes({0x02, 0x00, 0x80, 0x00, 0x04})), code::Ok);
    EXPECT_EQ(rig.com.readReply(), code::Ok);
    uint8_t buf[16];
    int size = 16;
    t.restart();
    EXPECT_EQ(rig.com.receiveFrameBlock(buf, size), code::Ok);
    EXPECT_EQ(size, 4);
    EXPECT_LT(t.elapsed(), 350);

    // Wait mode: no inter-byte limit, the block read runs to its constant.
    ASSERT_EQ(rig.com.openComPortWait(1, 115200, 400), code::Ok);
    ASSERT_EQ(rig.com.sendFrameAndWait(bytes({0x02, 0x00, 0x80, 0x00, 0x04})), code::Ok);
    // `size` is the capacity on the way in and the answer's length on the way out. It holds 4
    // after the first read and has to be set again.
    size = 16;
    t.restart();
    EXPECT_EQ(rig.com.receiveFrameBlock(buf, size), code::Ok);
    EXPECT_EQ(size, 4);
    EXPECT_GE(t.elapsed(), 390);
}

TEST_F(ComFixture, ReplyBytesGiveTheirCodes)
{
    ASSERT_EQ(rig.com.openComPort8N1(1, 115200, 60), code::Ok);
    const struct {
        std::optional<Fault> fault;
        uint8_t expected;
    } cases[] = {
        {std::nullopt, code::Ok}, {Fault::Refuse, code::Refused}, {Fault::Repeat, code::BadCheck},
        {Fault::Other, code::OtherReply}, {Fault::Drop, code::Timeout},
    };
    for (const auto& c : cases) {
        // An injected fault is spent on one reply, so the cases do not disturb each other. The
        // first case injects none and shows the plain good reply.
        if (c.fault)
            rig.line.injectReply(*c.fault);
        EXPECT_EQ(rig.com.sendFrameAndWait(bytes({0x2A})), c.expected);
    }
}

TEST_F(ComFixture, StrayReplyOnTheBusDrainsTheLineUntilItFallsSilent)
{
    ASSERT_EQ(rig.com.openComPort8N1(1, 115200, 100), code::Ok);
    rig.com.linkState = 0;
    rig.line.push(bytes({'X', 1, 2, 3, 4, 5}));
    QThread::msleep(30);
    QElapsedTimer t;
    t.start();
    // 'X' is no known reply, so the five bytes behind it cannot be trusted to start a frame
    // either. They are read away until the line has been silent for the 100 ms time-out; left
    // there, they would be taken for the next reply.
    EXPECT_EQ(rig.com.readReply(), code::OtherReply);
    EXPECT_GE(t.elapsed(), 100); // the drain ends with a time-out
    uint8_t b = 0;
    EXPECT_EQ(rig.com.readByte(b), code::Timeout); // nothing left on the line
}

TEST_F(ComFixture, BadAnswerFramesAreAskedForAgainUpToFourTimes)
{
    ASSERT_EQ(rig.com.openComPort8N1(1, 115200, 80), code::Ok);
    uint8_t buf[16];
    for (bool block : {true, false}) {
        SCOPED_TRACE(block ? "block read" : "byte by byte");
        // Two bad frames, then a good one.
        rig.line.clearLog();
        rig.line.injectAnswer(Fault::Corrupt, 2);
        ASSERT_EQ(rig.com.sendFrameAndWait(bytes({0x02, 0x00, 0x80, 0x00, 0x03})), code::Ok);
        int size = 16;
        EXPECT_EQ(block ? rig.com.receiveFrameBlock(buf, size) : rig.com.receiveFrame(buf, size), code::Ok);
        EXPECT_EQ(size, 3);
        auto sent = rig.line.sent(true);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), bytes({'R'})), 2);

        // Five bad frames: 4 after four "R".
        rig.line.clearLog();
        // Five is the first answer plus the four repeats asked for with "R", so the read gives up
        // just as the faults run out and none is left over for the next round of the loop.
        rig.line.injectAnswer(Fault::Corrupt, 5);
        ASSERT_EQ(rig.com.sendFrameAndWait(bytes({0x02, 0x00, 0x80, 0x00, 0x03})), code::Ok);
        size = 16;
        EXPECT_EQ(block ? rig.com.receiveFrameBlock(buf, size) : rig.com.receiveFrame(buf, size), code::BadCheck);
        sent = rig.line.sent(true);
        EXPECT_EQ(std::count(sent.begin(), sent.end(), bytes({'R'})), 4);
        QThread::msleep(120);
        rig.line.clearLog();
    }
}

TEST_F(ComFixture, AnswerLongerThanTheBufferIsReadWholeAndReported)
{
    ASSERT_EQ(rig.com.openComPort8N1(1, 115200, 80), code::Ok);
    // The buffer is larger than the capacity of 2 passed in, so a byte stored too far shows up in
    // buf[2] without harming other memory. The answer has 8 bytes and is still taken off the line
    // whole; a rest left there would be read as the start of the next answer.
    uint8_t buf[4] = {};
    int size = 2;
    ASSERT_EQ(rig.com.sendFrameAndWait(bytes({0x02, 0x00, 0x80, 0x00, 0x08})), code::Ok);
    EXPECT_EQ(rig.com.receiveFrame(buf, size), code::TooLong);
    EXPECT_EQ(buf[2], 0); // nothing stored past the capacity
    uint8_t b = 0;
    EXPECT_EQ(rig.com.readByte(b), code::Timeout); // the line stayed in step
    ASSERT_EQ(rig.com.sendFrameAndWait(bytes({0x02, 0x00, 0x80, 0x00, 0x08})), code::Ok);
    size = 2;
    EXPECT_EQ(rig.com.receiveFrameBlock(buf, size), code::TooLong);
}

TEST_F(ComFixture, TelegramsAreReceivedWithEscapesAndBounded)
{
    ASSERT_EQ(rig.com.openComPortIbis(1, 1200, 80), code::Ok);
    std::string text;
    // 0x0E is an escape that sets the top bit of the character after it, so 0x0E 0x07 arrives as
    // the single character 0x87. The check byte covers the bytes as sent, escape included, and not
    // the decoded text.
    rig.line.push(bytes({0x0E, 0x07, 0x0D, 0x7F ^ (0x0E ^ 0x07 ^ 0x0D)}));
    EXPECT_EQ(rig.com.receiveIbisTelegram(text), code::Ok);
    EXPECT_EQ(text, "\x87");

    rig.line.push(bytes({'a', '1', 0x0D, 0x00}));
    EXPECT_EQ(rig.com.receiveIbisTelegram(text), code::BadCheck);

    // Of 257 characters 255 are kept, the 256th ends the read as too long and the 257th is still
    // waiting, which is why one more byte can be read.
    rig.line.push(std::vector<uint8_t>(257, 'x'));
    EXPECT_EQ(rig.com.receiveIbisTelegram(text), code::TooLong);
    EXPECT_EQ(text.size(), 255u);
    uint8_t b = 0;
    EXPECT_EQ(rig.com.readByte(b), code::Ok); // the read stopped at the 256th character

    EXPECT_EQ(rig.com.receiveIbisTelegram(text), code::Timeout);
}

TEST_F(ComFixture, TestSwitchesWarnWithTheirCaptions)
{
    ASSERT_EQ(rig.com.openComPort8N1(1, 115200, 60), code::Ok);
    // The switches stay set until they are cleared, so the first is turned off before the second
    // is tried. Both warn, yet sending still reports success.
    rig.com.badChecksumTest = true;
    EXPECT_EQ(rig.com.sendFrame(bytes({0x01, 0x0F})), code::Ok);
    rig.com.badChecksumTest = false;
    rig.com.noChecksumTest = true;
    EXPECT_EQ(rig.com.sendFrame(bytes({0x01, 0x0F})), code::Ok);
    QThread::msleep(200); // the device gives up on the frame without check byte
    ASSERT_EQ(rig.com.openComPortIbis(1, 1200, 60), code::Ok);
    EXPECT_EQ(rig.com.sendIbisTelegram(bytes({'a', '5'})), code::Ok);
    QThread::msleep(200);
    rig.com.noChecksumTest = false;
    rig.com.badChecksumTest = true;
    EXPECT_EQ(rig.com.sendIbisTelegram(bytes({'a', '5'})), code::Ok);
    rig.com.badChecksumTest = false;

    ASSERT_EQ(rig.prompts.shown.size(), 4u);
    EXPECT_EQ(rig.prompts.shown[0].text, "Kontrolní součet byl změněn");
    EXPECT_EQ(rig.prompts.shown[0].caption, "Tarvel");
    EXPECT_EQ(rig.prompts.shown[1].text, "Data bez kontrolního součtu");
    EXPECT_EQ(rig.prompts.shown[1].caption, "Tarvel");
    EXPECT_EQ(rig.prompts.shown[2].text, "Data bez kontrolního součtu");
    EXPECT_EQ(rig.prompts.shown[2].caption, "IBIS");
    EXPECT_EQ(rig.prompts.shown[3].caption, "IBIS");

    QThread::msleep(250);
    const auto sent = rig.line.sent(true);
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(sent[0], bytes({0x02, 0x01, 0x0F, 0xEF}));
    EXPECT_EQ(sent[1], bytes({0x02, 0x01, 0x0F}));
    EXPECT_EQ(sent[2], bytes({0x61, 0x35, 0x0D}));
    // The same telegram has the check byte 0x26 when sent normally; the switch makes it 0x27, off
    // by one.
    EXPECT_EQ(sent[3], bytes({0x61, 0x35, 0x0D, 0x27}));
}
