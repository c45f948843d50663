/*
 * Checks the database's validity condition and data version: how the condition's text is broken
 * into memo lines, how setDatabaseProperties turns such lines into the code kept in dm, and
 * whether both values outlast a save and reload. Wrapping and compiling have to agree, since a
 * break that lost or added a character would change the condition. The fixture tests set a good
 * condition first, keep its code and compare it with what a later step left in dm.
 */
#include "dbmanager/core/properties.h"

#include "dbmanager/core/condition.h"
#include "dbmanager/core/zpdio.h"
#include "support/dkezofixture.h"
#include "support/scriptedasker.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

std::string join(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += l;
    return s;
}

class PropertiesTest : public test::DataModFixture {
protected:
};

} // namespace

TEST(ValidityMemo, WrapsAfterBlanksAndJoinsBack)
{
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const std::string noBlank(60, 'x');
    const std::string words = "=PO OR =UT OR =ST OR =CT OR =PA OR =SO OR =NE OR =24.12 OR =25.12 OR =26.12";
    // Text without a blank is cut hard at 56 characters, so 60 of them give 56 and 4. In words,
    // seven terms of 7 characters plus "=24.12 " fill exactly 56, and the blank at the break stays
    // on the first line.
    const Case cases[] = {
        {"", {}},
        {"=PO", {"=PO"}},
        {std::string(56, 'a'), {std::string(56, 'a')}},
        {noBlank, {noBlank.substr(0, 56), noBlank.substr(56)}},
        {words, {"=PO OR =UT OR =ST OR =CT OR =PA OR =SO OR =NE OR =24.12 ", "OR =25.12 OR =26.12"}},
    };
    for (const Case& c : cases) {
        const auto lines = wrapValidityText(c.text);
        EXPECT_EQ(lines, c.lines) << c.text;
        EXPECT_EQ(join(lines), c.text);
        for (const auto& l : lines)
            EXPECT_LE(l.size(), kValidityLineWidth);
    }
}

TEST_F(PropertiesTest, LongConditionShownWrappedCompilesBackToTheSameCode)
{
    const std::string text = "PO OR UT OR ST OR CT OR PA OR SO OR NE OR 24.12 OR 25.12 OR 26.12 OR 31.12";
    std::string message;
    ASSERT_TRUE(setDatabaseProperties(dm, "V1", {text}, message)) << message;
    const std::string code = dm.validityCode;
    ASSERT_FALSE(code.empty());
    const auto lines = validityMemoLines(dm);
    // With a single line the round trip would say nothing about the breaks.
    ASSERT_GT(lines.size(), 1u);
    ASSERT_TRUE(setDatabaseProperties(dm, "V1", lines, message)) << message;
    EXPECT_EQ(dm.validityCode, code);
    // Lines are joined without a blank: two words on separate lines become one.
    EXPECT_FALSE(setDatabaseProperties(dm, "V1", {"PO OR", "UT"}, message));
}

TEST_F(PropertiesTest, FaultyConditionChangesNothingAndEmptyMemoClearsTheCode)
{
    std::string message;
    ASSERT_TRUE(setDatabaseProperties(dm, "V1", {"PO"}, message));
    const std::string code = dm.validityCode;
    dm.modified = false;

    // V2 arrives with the faulty condition and is refused along with it. Clearing modified above
    // makes a stray change visible.
    EXPECT_FALSE(setDatabaseProperties(dm, "V2", {"PO AND AND"}, message));
    EXPECT_EQ(message, "Database validity error [Incorrect syntax]");
    EXPECT_EQ(dm.validityCode, code);
    EXPECT_EQ(dm.dataVersion, "V1");
    EXPECT_FALSE(dm.modified);

    EXPECT_TRUE(setDatabaseProperties(dm, "V3", {}, message));
    EXPECT_TRUE(dm.validityCode.empty());
    EXPECT_EQ(dm.dataVersion, "V3");
    EXPECT_TRUE(dm.modified);
    EXPECT_TRUE(validityMemoLines(dm).empty());
}

TEST_F(PropertiesTest, ValidityAndVersionSurviveSaveAs)
{
    std::string message;
    ASSERT_TRUE(setDatabaseProperties(dm, QString::fromUtf8("Léto 2026"), {"PO AND NOT 24.12"}, message));
    const std::string code = dm.validityCode;
    dm.fileName = dir.filePath("a.zpd");
    dm.fileType = 3;
    dm.runOperation(selAll, [&](int s) { generateDatabaseFile(dm, s); });
    // Empties dm, so that the values compared below must have come from the file.
    dm.newDatabase();
    EXPECT_TRUE(dm.validityCode.empty());
    bool ok = false;
    dm.runOperation(selAll, [&](int) { ok = openDataSetFile(dm, dir.filePath("a.zpd")); });
    ASSERT_TRUE(ok);
    EXPECT_EQ(dm.validityCode, code);
    EXPECT_EQ(dm.dataVersion, QString::fromUtf8("Léto 2026"));
}
