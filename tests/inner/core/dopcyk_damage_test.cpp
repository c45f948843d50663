// Damaged .cyk and .dop files: a clear message naming the file, what was read before stays, nothing is written
// outside the ten cycles or the 254 texts. Also run under AddressSanitizer and UBSan.
#include "inner/core/cycles.h"
#include "inner/core/dopln.h"
#include "inner/core/strings.h"

#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace kezo;
using namespace kezo::inner;

namespace {

// Cycle 1 with one used half in step 1, the record as written.
const std::string kGoodRecord = test::byteString({1, 10, 0, 20, 0, 0, 5, 0, 0, 0xFF, 1, 'g', 0});

// One damaged record and the number of the message it must cause; the name becomes the test's
// suffix.
struct CykCase {
    const char* name;
    std::string file;
    int message; // 415 or 419
};

class DamagedCyk : public ::testing::TestWithParam<CykCase> {};

// The damaged bytes follow a good record, so each case checks both that reading stops and that the
// cycle already read survives.
TEST_P(DamagedCyk, StopsWithAMessageAndKeepsTheCyclesBefore)
{
    auto db = std::make_unique<PanelDatabase>();
    test::ScriptedAsker asker;
    ProgressHost host;
    // The good record carries no closing 0xFF, so the reader takes the damaged bytes as the next
    // record.
    EXPECT_FALSE(readCykBytes(kGoodRecord + GetParam().file, "/d/bad.cyk", *db, host, asker));
    ASSERT_EQ(asker.texts.size(), 1u);
    // The two messages are built differently: 415 is a fixed text with the path on a new line, 419
    // has the path formatted into it.
    const std::string expected = GetParam().message == 415 ? resText(415) + "\r/d/bad.cyk"
                                                           : FormatMsg(419, "/d/bad.cyk");
    EXPECT_EQ(asker.texts[0], expected);
    EXPECT_EQ(db->cycleHalf(1, 1, 1), (CycleHalf{20, 0, 0, 0, 0, 5, "g"}));
    // The damaged record left no trace.
    for (int c = 0; c < kCycleCount; ++c)
        if (c != 1) {
            for (int side : {1, 2})
                for (int s = 1; s <= kCycleSteps; ++s)
                    EXPECT_EQ(db->cycleHalf(c, side, s), emptiedHalf());
        }
}

// Message 419 means the contents contradict the record, 415 that the file ends before the
// announced length. In StepTableBeyondTheLength the length 3 covers only 30, 1, 2, while a used
// half needs five bytes. In EndsInTheStepTable the length promises 20 bytes and three follow.
INSTANTIATE_TEST_SUITE_P(Files, DamagedCyk, ::testing::Values(
    CykCase{"CycleTen", test::byteString({10, 1, 0, 0xFF}), 419},
    CykCase{"CycleAbove", test::byteString({0xFE, 1, 0, 0xFF}), 419},
    CykCase{"IdentsBeyondTheSteps", test::byteString({2, 8, 0, 0, 0, 0xFF, 0, 0, 1, 'x', 0}), 419},
    CykCase{"StepTableBeyondTheLength", test::byteString({2, 3, 0, 30, 1, 2, 3, 4, 0xFF}), 419},
    CykCase{"IdentBeyondTheLength", test::byteString({2, 4, 0, 0, 0, 0xFF, 5, 'a', 'b', 'c', 'd', 'e'}), 419},
    CykCase{"EndsInTheLength", test::byteString({2, 9}), 415},
    CykCase{"EndsInTheStepTable", test::byteString({2, 20, 0, 30, 1, 2}), 415},
    CykCase{"EndsInTheIdents", test::byteString({2, 20, 0, 0, 0, 0xFF, 3, 'a'}), 415}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DamagedCyk, StepsBeyondThirtyThreeAreDropped)
{
    // Step 1 left in use, steps 2-33 empty, step 34 with a used right half; idents for all 34 steps.
    std::string body = test::byteString({20, 0, 0, 5, 0, 0});
    // Steps 2 to 33 are 32 steps with two empty halves each.
    body += std::string(2 * 32, '\0');
    body += test::byteString({0, 9, 1, 0, 6, 0x11, 0xFF});
    // 34 steps have 68 idents; 67 are empty and the last one, for the right half of step 34, is
    // "zz".
    body += std::string(67, '\0');
    body += test::byteString({2, 'z', 'z'});
    // The body is 6 + 64 + 7 + 67 + 3 = 147 bytes. No closing 0xFF follows, and a file ending
    // exactly after a record still counts as whole.
    const std::string file = test::byteString({4, int(body.size() & 0xFF), int(body.size() >> 8)}) + body;
    auto db = std::make_unique<PanelDatabase>();
    test::ScriptedAsker asker;
    ProgressHost host;
    EXPECT_TRUE(readCykBytes(file, "x.cyk", *db, host, asker));
    EXPECT_TRUE(asker.texts.empty());
    EXPECT_EQ(db->cycleHalf(4, 1, 1).Width, 20);
    // The dropped half of step 34 must not end up in the last step that is kept.
    EXPECT_EQ(db->cycleHalf(4, 2, 33), emptiedHalf());
}

TEST(DamagedDop, EveryCutAndRandomDamageIsSafe)
{
    PanelDatabase source;
    source.setSupplementaryText(1, "first");
    source.setSupplementaryText(254, std::string(300, 'x'));
    const std::string dop = dopFileBytes(source.SupplementaryTexts).bytes;
    // Tries every shorter length, from the empty file to the one missing only its closing byte.
    for (size_t cut = 0; cut < dop.size(); ++cut) {
        auto db = std::make_unique<PanelDatabase>();
        test::ScriptedAsker asker;
        ProgressHost host;
        SupplementaryReplaceConfirmer confirmer(*db, asker, host);
        SupplementaryImporter importer(*db, confirmer, asker, host);
        const bool whole = importer.readDopBytes(dop.substr(0, cut));
        // Cut inside a record: 415; texts before the cut stay.
        const bool last = cut + 1 == dop.size(); // every record whole, only the end byte missing
        // Text 1 takes 3 + 5 + 1 = 9 bytes (number and length, "first", CR), so a cut at 9 falls
        // between two records and is no error.
        EXPECT_EQ(whole, cut == 0 || cut == 9 || last) << cut;
        if (cut >= 9) {
            EXPECT_EQ(db->SupplementaryTexts[1], "first");
        }
        EXPECT_EQ(db->SupplementaryHighest, last ? 254 : cut >= 9 ? 1 : 0);
    }
    // A fixed seed makes every run damage the same bytes, so a failure can be repeated.
    std::mt19937 rng(7);
    auto db = std::make_unique<PanelDatabase>();
    test::ScriptedAsker asker;
    ProgressHost host;
    SupplementaryReplaceConfirmer confirmer(*db, asker, host);
    SupplementaryImporter importer(*db, confirmer, asker, host);
    // The database is kept between rounds, so each import also starts from whatever the last one
    // left behind.
    for (int round = 0; round < 2000; ++round) {
        std::string damaged = dop;
        for (int i = 0; i < 4; ++i)
            damaged[rng() % damaged.size()] = char(rng());
        // The + 1 lets a round keep the full length as well as any shorter one, down to none.
        damaged.resize(rng() % (damaged.size() + 1));
        importer.readDopBytes(damaged);
        importer.readTxtBytes(damaged);
        // Texts above SupplementaryHighest must be empty, whatever was read; code that stops at
        // that number would otherwise miss them.
        for (int n = db->SupplementaryHighest + 1; n <= kSupplementaryMax; ++n)
            EXPECT_TRUE(db->SupplementaryTexts[size_t(n)].empty());
    }
}

TEST(DamagedCyk, RandomDamageIsSafe)
{
    PanelDatabase source;
    source.cycleHalf(0, 1, 1) = CycleHalf{20, 1, 3, 1, 4, 9, "one"};
    // The ident has exactly 16 characters, the longest the editor stores, and sits in the last
    // step.
    source.cycleHalf(5, 2, 33) = CycleHalf{90, 0, 14, 0, 1, 200, "last-step-right!"};
    source.cycleHalf(9, 1, 2) = CycleHalf{1, 254, 2, 4, 0, 3, ""};
    const std::string cyk = cycleRecords(source);
    std::mt19937 rng(11);
    auto db = std::make_unique<PanelDatabase>();
    test::ScriptedAsker asker;
    ProgressHost host;
    for (int round = 0; round < 3000; ++round) {
        std::string damaged = cyk;
        // The count, 0 to 5, is drawn once before the loop; drawing it in the condition would
        // change it on each pass.
        for (int i = 0, n = int(rng() % 6); i < n; ++i)
            damaged[rng() % damaged.size()] = char(rng());
        damaged.resize(rng() % (damaged.size() + 1));
        // Must be emptied each round, because the result is compared with whether this round gave
        // a message.
        asker.texts.clear();
        const bool whole = readCykBytes(damaged, "r.cyk", *db, host, asker);
        EXPECT_EQ(whole, asker.texts.empty());
        for (const auto& cycle : db->Cycles)
            for (const auto& side : cycle)
                for (const CycleHalf& h : side)
                    EXPECT_LE(h.Ident.size(), kIdentMax);
    }
}

} // namespace
