/*
 * Checks the file that stores a set of panels: its bytes as written, the table of slots read back,
 * the encoding of paths, and the dialogs around saving and loading. A record is a 13-byte head
 * followed by the path of the panel's image and a CR. A fake frame stands in for the windows and
 * is linked to the set after both exist, while a scripted asker gives the answers in the order of
 * the questions. Expected files are composed with the byte helpers below, independently of the
 * writer.
 */
#include "fakeframe.h"
#include "simulator/core/panelsetfile.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::kez;
using kezo::kez::test::FakeFrame;
using kezo::test::byteString;

namespace {

// Builds the slot expected from a record. Height and length are single bytes, as in the file; the
// path stays empty for a panel never saved.
TPanelSlot slot(uint8_t kind, int fw, int h, int l, int top, int left, std::string path = {})
{
    TPanelSlot s;
    s.Kind = kind;
    s.FwVersion = fw;
    s.PanelHeight = uint8_t(h);
    s.PanelLength = uint8_t(l);
    s.Top = top;
    s.Left = left;
    s.FileName = std::move(path);
    return s;
}

// Takes the place of the panel byte by byte, so that a case can pass fewer than the eight bytes of
// top and left and produce a record cut inside its head.
std::string head(int a, int kind, int fw, int h, int l, std::initializer_list<int> topLeft)
{
    std::string s = byteString({a, kind, fw, h, l});
    for (int b : topLeft)
        s += char(b);
    return s;
}

// Address 0, kind 1, firmware 2, 16 by 128, top 10 and left 300: 2C 01 00 00 read with the low
// byte first is 0x12C.
const std::string kPanelA = byteString({0x00, 0x01, 0x02, 0x10, 0x80, 0x0A, 0, 0, 0, 0x2C, 0x01, 0, 0}) +
                            "/data/a.hex\r";

} // namespace

TEST(PanelSetFile, TwoPanelSetByteForByte)
{
    kezo::test::ScriptedAsker asker;
    FakeFrame frame;
    PanelSet set(frame, asker);
    frame.set = &set;
    ASSERT_TRUE(set.createPanel({0, 2, 16, 128}));
    ASSERT_TRUE(set.createPanel({10, 0, 8, 96}));
    frame.panel(0)->moveTo(10, 300);
    frame.panel(0)->path = "/data/a.hex";
    frame.panel(10)->moveTo(-5, 0); // a never saved panel, dragged above the client area
    // Computed by hand: head of 13 bytes (address, kind, firmware, height, length, top, left little-endian),
    // the path and CR; the never saved panel has an empty path.
    const std::string expected =
        kPanelA + byteString({0x0A, 0x01, 0x00, 0x08, 0x60, 0xFB, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x0D});

    QTemporaryDir dir;
    const std::string chosen = dir.filePath("vuz").toStdString();
    ASSERT_TRUE(set.saveSetAs(chosen));
    EXPECT_EQ(kezo::test::readFile(dir.filePath("vuz.kez")), expected);
    EXPECT_EQ(set.caption(), chosen + ".kez");
    EXPECT_FALSE(set.SetModified);
    EXPECT_EQ(set.slot(0).Top, 10) << "the saved places become the slots'";
    EXPECT_EQ(set.LastDir, dir.path().toStdString());

    // The name ends in ".KEZ": no second extension; the file exists: 423, No writes nothing.
    asker.replies = {Reply::No};
    // Moved by one so that the content differs from the file; if No wrote anyway, the comparison
    // below would notice.
    frame.panel(0)->moveTo(11, 300);
    EXPECT_FALSE(set.saveSetAs(dir.filePath("vuz.kez").toStdString()));
    EXPECT_EQ(asker.texts.back(), "Soubor " + dir.filePath("vuz.kez").toStdString() + " již existuje. \rPřepsat ho?");
    EXPECT_EQ(kezo::test::readFile(dir.filePath("vuz.kez")), expected);
    EXPECT_EQ(withKezExtension("/a/B.KEZ"), "/a/B.KEZ");
    // The name ends in the letters "kez" but has no dot before them, so the extension is added.
    EXPECT_EQ(withKezExtension("/a/kez"), "/a/kez.kez");
}

TEST(PanelSetFile, FailedSaveLeavesTheSetAsItWas)
{
    kezo::test::ScriptedAsker asker;
    FakeFrame frame;
    PanelSet set(frame, asker);
    frame.set = &set;
    ASSERT_TRUE(set.createPanel({1, 1, 8, 8}));
    EXPECT_FALSE(set.saveSetAs("/nonexistent-folder/x.kez"));
    EXPECT_EQ(asker.texts.back(), "Odepřen přístup k souboru /nonexistent-folder/x.kez");
    EXPECT_TRUE(set.SetModified);
    EXPECT_EQ(set.caption(), "KEZ");

    // CR ends the path in a record, so a path containing one has to make the save fail before a
    // file appears.
    frame.panel(1)->path = "/tmp/bad\rname.hex";
    QTemporaryDir dir;
    EXPECT_FALSE(set.saveSetAs(dir.filePath("x.kez").toStdString()));
    EXPECT_FALSE(QFile::exists(dir.filePath("x.kez"))) << "a CR in a path would cut its record";
}

TEST(PanelSetFile, ReadTable)
{
    // filled lists the slots expected by address, the others must stay as default. truncated means
    // that the data ended within a record, skipped counts records refused for a value out of
    // range.
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::pair<int, TPanelSlot>> filled;
        bool truncated;
        int skipped;
    };
    // Uses the greatest height and length accepted, 28 and 224; the cases with 29 and 225 lie just
    // above. Placed behind a bad record, it shows that reading goes on after the next CR.
    const std::string b = head(5, 2, 3, 28, 224, {1, 0, 0, 0, 2, 0, 0, 0}) + "\r";
    const TPanelSlot slotB = slot(2, 3, 28, 224, 1, 2);
    const TPanelSlot slotA = slot(1, 2, 16, 128, 10, 300, "/data/a.hex");
    const std::vector<Case> cases{
        {"empty file", "", {}, false, 0},
        {"two records", kPanelA + b, {{0, slotA}, {5, slotB}}, false, 0},
        {"bad address", head(16, 1, 1, 8, 8, {0, 0, 0, 0, 0, 0, 0, 0}) + "\r" + b, {{5, slotB}}, false, 1},
        {"bad kind", head(3, 3, 1, 8, 8, {0, 0, 0, 0, 0, 0, 0, 0}) + "\r" + b, {{5, slotB}}, false, 1},
        {"kind 0", head(3, 0, 1, 8, 8, {0, 0, 0, 0, 0, 0, 0, 0}) + "\r", {}, false, 1},
        {"firmware 6", head(3, 1, 6, 8, 8, {0, 0, 0, 0, 0, 0, 0, 0}) + "\r", {}, false, 1},
        {"height 0", head(3, 1, 1, 0, 8, {0, 0, 0, 0, 0, 0, 0, 0}) + "\r", {}, false, 1},
        {"height 29", head(3, 1, 1, 29, 8, {0, 0, 0, 0, 0, 0, 0, 0}) + "\r", {}, false, 1},
        {"length 0", head(3, 1, 1, 8, 0, {0, 0, 0, 0, 0, 0, 0, 0}) + "\r", {}, false, 1},
        {"length 225", head(3, 1, 1, 8, 225, {0, 0, 0, 0, 0, 0, 0, 0}) + "\r", {}, false, 1},
        {"later record wins", head(5, 1, 1, 8, 8, {0, 0, 0, 0, 0, 0, 0, 0}) + "/old\r" + b, {{5, slotB}}, false, 0},
        {"cut in a head", kPanelA + b.substr(0, 7), {{0, slotA}}, true, 0},
        {"cut in a path", kPanelA + head(5, 1, 1, 8, 8, {0, 0, 0, 0, 0, 0, 0, 0}) + "/a/b", {{0, slotA}}, true, 0},
        {"windows-1250 path", head(1, 1, 1, 8, 8, {0, 0, 0, 0, 0, 0, 0, 0}) + "C:\\\xE8\xE1ry.hex\r",
         {{1, slot(1, 1, 8, 8, 0, 0, "C:\\čáry.hex")}}, false, 0},
        {"utf-8 path", head(1, 1, 1, 8, 8, {0, 0, 0, 0, 0, 0, 0, 0}) + "/d/\xE6\x97\xA5.hex\r",
         {{1, slot(1, 1, 8, 8, 0, 0, "/d/日.hex")}}, false, 0},
    };
    for (const Case& c : cases) {
        const SetFileContent r = readSetBytes(c.bytes);
        SlotArray expected{};
        for (const auto& [n, s] : c.filled)
            expected[size_t(n)] = s;
        EXPECT_EQ(r.panelSlots, expected) << c.what;
        EXPECT_EQ(r.truncated, c.truncated) << c.what;
        EXPECT_EQ(r.skipped, c.skipped) << c.what;
    }
}

TEST(PanelSetFile, PathEncodingRoundTrips)
{
    // The file does not mark which encoding a path uses, so decoding has to tell from the bytes
    // alone. Plain ASCII is the same in both.
    const struct {
        std::string utf8;
        std::string bytes;
    } cases[] = {
        {"/home/a/b.hex", "/home/a/b.hex"},
        {"C:\\Data\\Žluťoučký kůň.hex", "C:\\Data\\\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2.hex"},
        {"/home/ß日本/x.hex", "/home/ß日本/x.hex"}, // 日 has no Windows-1250 byte: the whole path stays UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeSetPath(c.utf8), c.bytes) << c.utf8;
        EXPECT_EQ(decodeSetPath(c.bytes), c.utf8) << c.utf8;
    }
}

TEST(PanelSetFile, LoadKeepsThePanelsUntilTheFileIsRead)
{
    kezo::test::ScriptedAsker asker;
    FakeFrame frame;
    PanelSet set(frame, asker);
    frame.set = &set;
    ASSERT_TRUE(set.createPanel({3, 1, 8, 8}));
    // Makes the load ask before it gives up this panel; the missing file below must fail before
    // that question is reached.
    frame.panel(3)->isModified = true;

    EXPECT_FALSE(set.loadSet("/nonexistent-folder/x.kez"));
    EXPECT_EQ(asker.texts.back(), "Odepřen přístup k souboru /nonexistent-folder/x.kez");
    EXPECT_EQ(set.panelCount(), 1);

    QTemporaryDir dir;
    const QString path = dir.filePath("cut.kez");
    ASSERT_TRUE(kezo::test::writeFile(path, kPanelA + head(5, 1, 1, 8, 8, {0, 0})));
    // Ok answers the message about the cut file, No the question about the modified panel. The
    // order of the replies is the order of the dialogs.
    asker.replies = {Reply::Ok, Reply::No};
    EXPECT_FALSE(set.loadSet(path.toStdString()));
    EXPECT_EQ(asker.texts[asker.texts.size() - 2], "Čtení za koncem souboru\r" + path.toStdString());
    EXPECT_EQ(asker.texts.back(), "[3]\rData v panelu/panelech byla změněna.\rPokračovat?");
    EXPECT_EQ(set.panelCount(), 1) << "No keeps the modified panel";

    asker.replies = {Reply::Ok, Reply::Yes};
    // Set again so that the check below shows a successful load clearing it.
    set.SetModified = true;
    ASSERT_TRUE(set.loadSet(path.toStdString()));
    EXPECT_EQ(frame.destroyed, 1);
    EXPECT_EQ(set.slot(0).FileName, "/data/a.hex") << "the complete record before the cut opens";
    // The record cut in its head was meant for slot 5 and leaves nothing there.
    EXPECT_EQ(set.slot(5).Kind, SlotFree);
    EXPECT_EQ(set.slot(3).Kind, SlotFree);
    EXPECT_FALSE(set.SetModified);
    EXPECT_EQ(set.caption(), "KEZ") << "reading leaves the caption";
    // Loading has filled the slots; the panel window is looked for after one tick.
    set.tick();
    EXPECT_EQ(frame.created.back(), 0);
    EXPECT_EQ(frame.panel(0)->path, "/data/a.hex");
}
