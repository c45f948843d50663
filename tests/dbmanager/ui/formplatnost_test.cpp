/*
 * Drives the database properties dialog through its widgets and checks both what it shows and what
 * reaches the data module. One stored condition is displayed wrapped, a faulty replacement is
 * refused with the dialog left open, and an empty one is then accepted. The stages share a single
 * dialog and have to run in this order.
 */
#include "dbmanager/core/properties.h"
#include "dbmanager/ui/formplatnost.h"
#include "support/scriptedasker.h"
#include "support/shots.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::dkezo;

TEST(PropertiesDialog, ShowsWrappedConditionAndRefusesAFaultyOne)
{
    QTemporaryDir dir;
    test::ScriptedAsker asker;
    TDataMod dm;
    dm.setWorkDir(dir.filePath("#DB#"));
    dm.setAsker(&asker);
    dm.newDatabase();
    std::string message;
    ASSERT_TRUE(setDatabaseProperties(
        dm, "2026/1", {"PO OR UT OR ST OR CT OR PA OR SO OR NE OR 24.12 OR 25.12 OR 26.12 OR 31.12"}, message));
    const std::string code = dm.validityCode;
    // Cleared after the setup, so that the last check shows the dialog itself marking the database
    // as modified.
    dm.modified = false;

    TFormPlatnost dlg(dm);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto* memo = dlg.findChild<QPlainTextEdit*>("Memo1");
    auto* version = dlg.findChild<QLineEdit*>("EditVerze");
    ASSERT_TRUE(memo && version);
    EXPECT_EQ(version->text(), "2026/1");
    EXPECT_EQ(version->maxLength(), 20);
    const QStringList lines = memo->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_LE(lines[0].size(), 56);
    EXPECT_TRUE(lines[0].endsWith(QLatin1Char(' '))); // ends after its last blank
    test::saveShot(dlg, QStringLiteral("formplatnost"));

    // Two operators in a row have no operand between them. The refusal gives one message and
    // leaves the earlier code in place.
    memo->setPlainText("PO AND\nAND");
    dlg.findChild<QPushButton*>("ButtonVYBER")->click();
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "Database validity error [Incorrect syntax]");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dm.validityCode, code);

    // An empty memo is accepted: the same click empties the code and stores the new version.
    memo->clear();
    version->setText("2026/2");
    dlg.findChild<QPushButton*>("ButtonVYBER")->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dm.validityCode.empty());
    EXPECT_EQ(dm.dataVersion, "2026/2");
    EXPECT_TRUE(dm.modified);
}
