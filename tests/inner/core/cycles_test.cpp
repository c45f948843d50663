/*
 * Checks how cycles are written as records, how their references are checked and what the cycle
 * editor allows. Halves placed in a database with cycleHalf are turned into bytes by cycleRecords,
 * read by readCykBytes into a second database and written again, so equal bytes show that the trip
 * lost nothing that is stored. The bytes in sampleRecords are built by hand, so a mistake shared
 * by writer and reader would still show. The check and editor tests work on a database directly,
 * and a ScriptedAsker collects the messages a user would see.
 */
#include "inner/core/cycles.h"

#include "inner/core/panelimage.h"
#include "inner/core/strings.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::inner;

namespace {

// Cycle 3 whose only used half is the right half of step 5, and its record worked out by hand.
void putSample(PanelDatabase& db)
{
    // Cycles count from 0, but sides and steps count from 1: this is cycle 3, right side, step 5.
    db.cycleHalf(3, 2, 5) = CycleHalf{40, 2, 1, 1, 4, 10, "AB"};
}

std::string sampleRecords()
{
    // The body is a step table closed by 0xFF, followed by one length-prefixed ident per half in
    // the same left-right order.
    std::string body;
    for (int i = 0; i < 8; ++i) // steps 1-4: two empty entries each
        body += '\0';
    // The single 0x00 is the unused left half. The right half takes five bytes: width 0x28 = 40,
    // text 2, info code 1, duration 0x0A = 10, and the two effects 1 and 4 packed into 0x14.
    body += test::byteString({0x00, 0x28, 0x02, 0x01, 0x0A, 0x14, 0xFF});
    for (int i = 0; i < 9; ++i) // empty idents of steps 1-4 and of step 5's left half
        body += '\0';
    body += test::byteString({0x02, 'A', 'B'});
    // The length word is low byte first and counts only the body: 8 + 7 + 9 + 3 = 27. The last
    // 0xFF closes the file and is not counted.
    return test::byteString({0x03, int(body.size()), 0x00}) + body + char(0xFF);
}

TEST(CycleRecords, BytesByHandAndBack)
{
    PanelDatabase db;
    putSample(db);
    const std::string file = sampleRecords();
    ASSERT_EQ(file.size(), 3u + 27u + 1u);
    EXPECT_EQ(cycleRecords(db), file);

    PanelDatabase back;
    test::ScriptedAsker asker;
    ProgressHost host;
    EXPECT_TRUE(readCykBytes(file, "c.cyk", back, host, asker));
    EXPECT_TRUE(asker.texts.empty());
    EXPECT_EQ(back.cycleHalf(3, 2, 5), db.cycleHalf(3, 2, 5));
    EXPECT_EQ(cycleRecords(back), file);
    // Halves the file does not fill are emptied as the editor empties them.
    EXPECT_EQ(back.cycleHalf(3, 1, 5), emptiedHalf());
    EXPECT_EQ(back.cycleHalf(0, 1, 1), emptiedHalf());
}

// Uses the first and last cycle and the last step, 33, so that an index off by one at either end
// would show.
TEST(CycleRecords, SeveralCyclesRoundTrip)
{
    PanelDatabase db;
    putSample(db);
    db.cycleHalf(0, 1, 1) = CycleHalf{20, 0, 13, 0, 1, 7, ""};
    db.cycleHalf(0, 2, 1) = CycleHalf{60, 254, 14, 4, 0, 7, "sixteen-chars-id"};
    db.cycleHalf(9, 1, 33) = CycleHalf{135, 1, 2, 3, 2, 255, "last"};
    db.cycleHalf(9, 2, 2).Ident = "kept"; // an unused half keeps its ident in the ident table
    const std::string file = cycleRecords(db);
    PanelDatabase back;
    test::ScriptedAsker asker;
    ProgressHost host;
    ASSERT_TRUE(readCykBytes(file, "c.cyk", back, host, asker));
    for (int c : {0, 3, 9})
        for (int side : {1, 2})
            for (int s = 1; s <= kCycleSteps; ++s) {
                const CycleHalf& a = db.cycleHalf(c, side, s);
                const CycleHalf& b = back.cycleHalf(c, side, s);
                // An unused half is written as a single zero byte, so its other fields do not
                // survive and only halves in use are compared whole.
                if (a.inUse()) {
                    EXPECT_EQ(a, b) << c << "/" << side << "/" << s;
                }
                // Idents have their own table and come back for unused halves too, here "kept" in
                // step 2 of cycle 9, which lies before the used step 33.
                EXPECT_EQ(a.Ident, b.Ident);
            }
    EXPECT_EQ(cycleRecords(back), file);
}

TEST(CycleRecords, EmptySetIsAnEmptyFile)
{
    PanelDatabase db;
    db.cycleHalf(1, 1, 1) = CycleHalf{0, 3, 1, 0, 0, 9, "w0"}; // width 0: not shown, not written
    EXPECT_EQ(cycleRecords(db), "");
    PanelDatabase back;
    // The target already holds a cycle, so the empty result below shows that reading replaces the
    // whole set instead of adding to it.
    back.cycleHalf(2, 1, 1) = CycleHalf{5, 0, 0, 0, 0, 1, "x"};
    test::ScriptedAsker asker;
    ProgressHost host;
    EXPECT_TRUE(readCykBytes("", "c.cyk", back, host, asker));
    EXPECT_TRUE(asker.texts.empty());
    EXPECT_EQ(cycleRecords(back), "");
}

TEST(CycleRecords, FileEqualsTheImageSection)
{
    PanelDatabase db;
    db.ResetFonts(true);
    db.Fonts[0][65].reset(1, 7);
    db.Fonts[0][65].record()[2] = 0x7F;
    // Cycles belong to panels of type 2; without this the image would have no section to compare.
    db.PanelType = 2;
    putSample(db);
    db.cycleHalf(7, 1, 2) = CycleHalf{30, 0, 3, 2, 3, 8, "x"};
    const PanelImage img = buildPanelImage(db, ImageContainer::Binary);
    ASSERT_TRUE(img.ok());
    // The image header gives the section's offset high byte first, unlike the length word inside
    // the records.
    const uint32_t at = uint32_t(img.header[21] << 8 | img.header[22]);
    const std::vector<uint8_t> bin = panelImageBin(img);
    const std::string cyk = cycleRecords(db);
    // The closing 0xFF is left out of the comparison, because here the record of cycle 7 follows
    // cycle 3 in its place.
    ASSERT_EQ(cyk.substr(0, sampleRecords().size() - 1), sampleRecords().substr(0, sampleRecords().size() - 1));
    // Must hold before the iterators below are formed, or they would run past the end of the
    // image.
    ASSERT_GE(bin.size(), at + cyk.size());
    EXPECT_EQ(std::string(bin.begin() + at, bin.begin() + at + cyk.size()), cyk);

    // The image's reader takes the section back through the same codec.
    auto back = std::make_unique<PanelDatabase>();
    test::ScriptedAsker asker;
    ProgressHost host;
    // The editors and the reader work on the same database, so what the reader imports can be read
    // from it afterwards.
    StandardImportEditors editors(*back, asker, host);
    PanelImageReader reader(*back, editors, host, asker);
    ASSERT_TRUE(reader.readImage(std::string(bin.begin(), bin.end()), "/f.bin", ImageSection::Cycles, false, true));
    EXPECT_EQ(cycleRecords(*back), cyk);
}

TEST(CycleRecords, FilesOnDisk)
{
    QTemporaryDir dir;
    PanelDatabase db;
    putSample(db);
    test::ScriptedAsker asker;
    ProgressHost host;
    const std::string path = dir.filePath("a.cyk").toStdString();
    ASSERT_TRUE(saveCycles(db, path, asker));
    EXPECT_EQ(test::readFile(QString::fromStdString(path)), sampleRecords());
    PanelDatabase back;
    ASSERT_TRUE(readCykFile(path, back, host, asker));
    EXPECT_EQ(cycleRecords(back), sampleRecords());
    EXPECT_FALSE(readCykFile(dir.filePath("none.cyk").toStdString(), back, host, asker));
    EXPECT_EQ(asker.texts.back(), FormatMsg(461, dir.filePath("none.cyk").toStdString()));
    EXPECT_EQ(cycleRecords(back), sampleRecords()); // a file that cannot be opened changes nothing
}

// --- check ---

TEST(CycleCheck, ReportsMissingTextsAndDisabledCommands)
{
    PanelDatabase db;
    db.PanelType = 2;
    db.setSupplementaryText(5, "five");
    db.IbisCommands.fill(0);
    // Info code 1 needs command l. With it enabled, C0/0 is reported for its text only and not for
    // its command as well.
    db.setIbis(Ibis_l, true);
    db.cycleHalf(0, 1, 1) = CycleHalf{10, 9, 1, 0, 0, 5, ""};
    db.cycleHalf(1, 1, 1) = CycleHalf{10, 7, 0, 0, 0, 5, ""};
    db.cycleHalf(2, 2, 4) = CycleHalf{10, 3, 0, 0, 0, 5, ""}; // texts up to the highest count as existing
    test::ScriptedAsker asker;
    int missing = 0;
    EXPECT_TRUE(CheckCycles(db, asker, &missing));
    // The highest missing number is returned: 9, not the 7 that cycle 1 refers to.
    EXPECT_EQ(missing, 9);
    ASSERT_EQ(asker.texts.size(), 1u);
    // Only one half is named for missing texts, although cycle 1 refers to one too. Steps are
    // shown from 0, so step 1 of cycle 0 reads C0/0.
    EXPECT_EQ(asker.texts[0], "Upozornění:\rNačtený popis cyklů obsahuje odkaz na neexistující doplňkový "
                              "text(-y)!\r[ C0/0 ]");

    // Both kinds: the command list names every half.
    db.cycleHalf(3, 2, 3) = CycleHalf{10, 0, 13, 0, 0, 5, ""};
    db.cycleHalf(3, 1, 11) = CycleHalf{10, 0, 4, 0, 0, 5, ""};
    asker.texts.clear();
    EXPECT_TRUE(CheckCycles(db, asker));
    // The commands are listed by step before side: step 3 on the right (C3/2) comes before step 11
    // on the left (C3/10).
    EXPECT_EQ(asker.texts[0], "Upozornění:\rNačtený popis cyklů obsahuje odkaz na neexistující doplňkový "
                              "text(-y)!\r[ C0/0 ]\rNačtený popis cyklů používá nepovolený povel(-y) IBIS\r"
                              "[ C3/2 C3/10 ]");

    // Commands only.
    db.setSupplementaryText(9, "nine");
    asker.texts.clear();
    EXPECT_TRUE(CheckCycles(db, asker));
    // Storing text 9 raised the highest text to 9, so the reference to 7 counts as existing
    // although text 7 was never set.
    EXPECT_EQ(asker.texts[0], "Upozornění:\rNačtený popis cyklů používá nepovolený povel(-y) IBIS\r[ C3/2 C3/10 ]");

    // Mended: no message; other panel types carry no cycles and are never refused.
    db.setIbis(Ibis_u, true);
    db.setIbis(Ibis_xA, true);
    asker.texts.clear();
    EXPECT_FALSE(CheckCycles(db, asker));
    db.setIbis(Ibis_u, false);
    db.PanelType = 1;
    // Command u is disabled again first, so the bad reference is present and only the panel type
    // keeps it from being reported.
    EXPECT_FALSE(CheckCycles(db, asker));
    EXPECT_TRUE(asker.texts.empty());
}

TEST(CycleCheck, TextListShowsEveryReference)
{
    PanelDatabase db;
    db.PanelType = 2;
    for (int n = 1; n <= 5; ++n)
        db.setSupplementaryText(n, "t");
    db.cycleHalf(0, 1, 1) = CycleHalf{10, 9, 0, 0, 0, 5, ""};
    db.cycleHalf(1, 1, 1) = CycleHalf{10, 7, 0, 0, 0, 5, ""};
    const std::vector<std::string> items = supplementaryItems(db, highestReferencedMissingText(db));
    // The highest missing reference is 9 and the list runs five numbers further, to 14, which with
    // entry 0 makes 15 items.
    ASSERT_EQ(items.size(), 15u); // none, 1-5, then 6 to 14
    EXPECT_EQ(items[0], "    0:   [žádný]");
    EXPECT_EQ(items[1], "    1:    't'");
    EXPECT_EQ(items[6], "    6:");
    EXPECT_EQ(items[14], "  14:");
    // The list never goes beyond text 254.
    db.cycleHalf(1, 1, 1).SupplementaryText = 254;
    // 254 + 5 would be 259; the cap leaves 0 to 254, which is 255 items.
    EXPECT_EQ(supplementaryItems(db, highestReferencedMissingText(db)).size(), 255u);
}

// --- editor rules ---

TEST(CycleEditor, CellTexts)
{
    const CycleHalf h{40, 2, 1, 1, 4, 10, "AB"};
    // Fixed columns keep the cells aligned. The duration comes before the two effects here,
    // although the struct holds it after them.
    EXPECT_EQ(CellText(h, CellMode::Dec), " 40   2  1  10  1 4");
    EXPECT_EQ(CellText(h, CellMode::Dec).size(), 19u);
    EXPECT_EQ(CellText(h, CellMode::Hex), "28 02 01 0A 14");
    EXPECT_EQ(CellText(h, CellMode::Ident), "AB");
    CycleHalf noIdent = h;
    noIdent.Ident.clear();
    // Without an ident the cell falls back to the decimal form instead of staying blank.
    EXPECT_EQ(CellText(noIdent, CellMode::Ident), CellText(h, CellMode::Dec));
    CycleHalf hidden = h;
    hidden.Width = 0;
    EXPECT_EQ(CellText(hidden, CellMode::Hex), "");
}

// StoreHalf clips what the controls hold, fills in a missing ident and copies the duration to the
// other half of the step, since both halves share one.
TEST(CycleEditor, StoreNamesTheHalfAndKeepsOneDuration)
{
    PanelDatabase db;
    CycleEditorCore ed(db);
    ed.cycle = 2;
    ed.step = 5;
    ed.side = 1;
    HalfControls c = ed.LoadHalf();
    c.widthLeft = 300; // never beyond the panel
    c.duration = 25;
    // The given name is the step counted from 0 and the side's letter: step 5, left gives "4L".
    EXPECT_EQ(ed.StoreHalf(c), "4L");
    EXPECT_EQ(db.cycleHalf(2, 1, 5).Ident, "4L");
    EXPECT_EQ(db.cycleHalf(2, 1, 5).SupplementaryText, 0); // now in use, without a text
    EXPECT_EQ(db.cycleHalf(2, 1, 5).Duration, 25);
    EXPECT_EQ(db.cycleHalf(2, 2, 5).Duration, 25);

    ed.side = 2;
    c = ed.LoadHalf();
    EXPECT_EQ(c.duration, 25);
    // The 300 typed above was cut to the panel length of 135, and the right half's controls show
    // the stored left width.
    EXPECT_EQ(c.widthLeft, 135);
    c.widthRight = 12;
    c.ident = "a-very-long-identifier";
    c.infoCode = -1; // nothing chosen keeps the half's value
    // Idents are cut to 16 characters.
    EXPECT_EQ(ed.StoreHalf(c), "a-very-long-iden");
    EXPECT_EQ(db.cycleHalf(2, 2, 5).InfoCode, 0);

    // A half pasted unused stays unused.
    ed.NewHalf = true;
    ed.StoreHalf(ed.LoadHalf());
    // Text number 255 marks a half as unused; with NewHalf set, the store ends with that mark
    // instead of the 0 seen for the left half.
    EXPECT_EQ(db.cycleHalf(2, 2, 5).SupplementaryText, 255);
}

TEST(CycleEditor, TypedDurations)
{
    EXPECT_EQ(parseDuration(""), 0);
    EXPECT_EQ(parseDuration("25"), 25);
    EXPECT_EQ(parseDuration("255"), 255);
    EXPECT_EQ(parseDuration("300"), 255);
    // The digits exceed a 32-bit integer, so the limit has to apply before the number can
    // overflow.
    EXPECT_EQ(parseDuration("99999999999999"), 255);
}

TEST(CycleEditor, Refusals)
{
    PanelDatabase db;
    db.IbisCommands.fill(0);
    CycleEditorCore ed(db);
    EXPECT_EQ(ed.infoCodeRefusal(1), "Není povolen povel l");
    // Code 0 asks for no command, so it is accepted even with all of them disabled.
    EXPECT_EQ(ed.infoCodeRefusal(0), "");
    db.setIbis(Ibis_l, true);
    EXPECT_EQ(ed.infoCodeRefusal(1), "");
    EXPECT_EQ(ed.infoCodeRefusal(4), "Není povolen povel xA");

    ed.side = 1;
    EXPECT_TRUE(ed.startEffectAllowed());
    // The effects of the opposite half of the same step decide: 1 or 4 there blocks a start effect
    // on this side, 2 does not.
    db.cycleHalf(0, 2, 1).StartEffect = 4;
    EXPECT_FALSE(ed.startEffectAllowed());
    db.cycleHalf(0, 2, 1).StartEffect = 1;
    EXPECT_FALSE(ed.startEffectAllowed());
    db.cycleHalf(0, 2, 1).StartEffect = 2;
    EXPECT_TRUE(ed.startEffectAllowed());
    EXPECT_TRUE(ed.endEffectAllowed());
    // The end effect is judged by itself: the opposite start effect is still 2, which blocks
    // nothing.
    db.cycleHalf(0, 2, 1).EndEffect = 1;
    EXPECT_FALSE(ed.endEffectAllowed());
}

TEST(CycleEditor, Clipboards)
{
    PanelDatabase db;
    CycleEditorCore ed(db);
    const CycleHalf h{40, 2, 1, 1, 4, 10, "AB"};
    db.cycleHalf(0, 1, 1) = h;
    ed.cutHalf();
    EXPECT_EQ(db.cycleHalf(0, 1, 1), emptiedHalf());
    EXPECT_TRUE(ed.halfPasteEnabled);
    // Only one kind of paste is offered at a time; copyCycle below turns the two flags round.
    EXPECT_FALSE(ed.cyclePasteEnabled);
    ed.side = 2;
    ed.step = 3;
    ed.pasteHalf();
    EXPECT_EQ(db.cycleHalf(0, 2, 3), h);
    EXPECT_FALSE(ed.NewHalf);

    ed.copyCycle();
    EXPECT_FALSE(ed.halfPasteEnabled);
    EXPECT_TRUE(ed.cyclePasteEnabled);
    ed.cycle = 6;
    // Gives the target a half of its own, so that equality after the paste proves the cycle was
    // replaced and not merged.
    db.cycleHalf(6, 1, 9) = h;
    ed.pasteCycle();
    EXPECT_EQ(db.Cycles[6], db.Cycles[0]);
    // Pasting a cycle takes the editor from step 3 back to the first step.
    EXPECT_EQ(ed.step, 1);
    ed.cutCycle();
    EXPECT_EQ(cycleRecords(db).front(), '\0'); // only cycle 0 is left

    // An unused half pasted marks the half as new.
    ed.HalfClipboard = emptiedHalf();
    ed.pasteHalf();
    EXPECT_TRUE(ed.NewHalf);
    ed.clearAllCycles();
    EXPECT_EQ(cycleRecords(db), "");
}

} // namespace
