/*
 * Exercises how a code table path is shortened to fit 32 characters, and how VolbyModel edits a
 * copy of the settings. Values go in through load, choose and clear change the model, and only
 * apply carries the result back to VolbyValues.
 */
#include "inner/core/volby.h"
#include "support/testutil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::inner;

TEST(VolbyPath, Shortening)
{
    struct Case { const char* in; const char* out; };
    // Longer paths keep their last 32 characters, with the cut folder name dotted out up to the
    // next backslash: "ghij\klm..." becomes "....\klm...". Without a later backslash only the
    // first character turns into a dot, and forward slashes don't count as breaks.
    const Case cases[] = {
        {"C:\\short\\table.tbk", "C:\\short\\table.tbk"},
        {"C:\\abcdefghij\\klmnopqrstuvwxyz\\0123\\t.tbk", "....\\klmnopqrstuvwxyz\\0123\\t.tbk"},
        {"/home/user/some/long/folder/name/table.tbk", ".some/long/folder/name/table.tbk"},
        {"abcdefghijklmnopqrstuvwxyz0123456789", ".fghijklmnopqrstuvwxyz0123456789"},
        {"aaaaaaaa\\bcdefghijklmnopqrstuvwxyz012345", ".bcdefghijklmnopqrstuvwxyz012345"},
    };
    for (const auto& c : cases) {
        const QString got = shortenTbkPath(QString::fromLatin1(c.in));
        EXPECT_EQ(got, QString::fromLatin1(c.out)) << c.in;
        EXPECT_LE(got.size(), 32);
    }
    // A 40-character path keeps its last 32 characters
    const QString forty = QStringLiteral("C:\\1234567\\abcdefghijklmnop\\qrstu\\vw.tbk");
    // The cut falls at index 8, inside 1234567, so the remaining "67" becomes two dots.
    ASSERT_EQ(forty.size(), 40);
    EXPECT_EQ(shortenTbkPath(forty), QStringLiteral("..\\abcdefghijklmnop\\qrstu\\vw.tbk"));
}

TEST(VolbyModelTest, ChooseRefusesShortAndMissingFiles)
{
    QTemporaryDir dir;
    VolbyValues v;
    v.tbkPath = "old.tbk";
    v.tbkTable.fill(1);
    VolbyModel m;
    m.load(v);
    const QString shortFile = dir.filePath("short.tbk");
    ASSERT_TRUE(kezo::test::writeFile(shortFile, std::string(100, 'x')));
    EXPECT_EQ(m.choose(shortFile).id, 428);
    EXPECT_EQ(m.choose(dir.filePath("missing.tbk")).id, 420);
    // Both refusals must leave the loaded path and table as they were.
    EXPECT_EQ(m.path, "old.tbk");
    EXPECT_EQ(m.buffer[0], 1);

    const QString good = dir.filePath("good.tbk");
    ASSERT_TRUE(kezo::test::writeFile(good, std::string(128, '\x90') + std::string(32, 'N')));
    ASSERT_FALSE(m.choose(good).any());
    m.apply(v);
    EXPECT_EQ(v.tbkPath, good);
    EXPECT_EQ(v.tbkTable[127], 0x90);
}

TEST(VolbyModelTest, NoneKeepsTableInUse)
{
    VolbyValues v;
    v.tbkPath = "x.tbk";
    v.tbkTable.fill(5);
    VolbyModel m;
    m.load(v);
    // The buffer differs from the loaded table so that the check for 5 proves apply skips the
    // table once the path is cleared.
    m.buffer.fill(9);
    m.clear();
    m.equivalents = true;
    m.saveWithoutConfirm = true;
    m.apply(v);
    EXPECT_TRUE(v.tbkPath.isEmpty());
    EXPECT_EQ(v.tbkTable[0], 5);
    EXPECT_TRUE(v.equivalents);
    EXPECT_TRUE(v.saveWithoutConfirm);
}
