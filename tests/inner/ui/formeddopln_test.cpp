/*
 * Exercises the editor of supplementary texts: a grid with one row per text, written in the mnemo
 * notation and translated to and from the raw bytes in the database. Rows typed into the grid
 * reach the database when the file menu opens or the form closes, so each test performs one of
 * these before reading SupplementaryTexts. Other tests cover the question about overlong texts,
 * the lock on texts that a cycle uses, and both export formats. The scripted asker supplies the
 * answers and keeps the questions for checking.
 */
#include "inner/ui/formeddopln.h"

#include "common/ui/qtext.h"
#include "inner/core/strings.h"
#include "support/scriptedasker.h"
#include "support/shots.h"
#include "support/testutil.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::inner;

namespace {

struct FormEdDOPLNTest : testing::Test {
    std::unique_ptr<PanelDatabase> db = [] {
        auto d = std::make_unique<PanelDatabase>();
        d->KeyTable = DefaultKeyTable(PanelFamily::Inner);
        return d;
    }();
    ItemEditorHost host;
    test::ScriptedAsker asker;
    // Declared last because it works on the three members above and has to be destroyed before
    // them.
    std::unique_ptr<TFormEdDOPLN> form = std::make_unique<TFormEdDOPLN>(*db, host, asker);

    QTableWidget* grid() { return form->findChild<QTableWidget*>(QStringLiteral("StringGrid1")); }
    QAction* action(const char* name) { return form->findChild<QAction*>(QString::fromLatin1(name)); }
    // Text number n sits in row n - 1. Column 0 holds the number and column 1 the text, so only
    // column 1 is ever written.
    void type(int number, const QString& line) { grid()->item(number - 1, 1)->setText(line); }
    QString cell(int number) { return grid()->item(number - 1, 1)->text(); }
};

} // namespace

TEST_F(FormEdDOPLNTest, OpeningAndClosingChangesNoText)
{
    // The literal is split after \x1b because the letter a is a hexadecimal digit and would be
    // read as part of the escape. The t further on is not one, so \x1bt needs no split.
    const std::string imported = std::string("\x1b" "a") + char(0x20) + "Hi" + "\x1bt" + char(3);
    db->setSupplementaryText(2, imported);
    db->setSupplementaryText(5, "plain");
    form->show();
    ASSERT_NE(grid(), nullptr);
    EXPECT_EQ(grid()->rowCount(), 254);
    EXPECT_EQ(grid()->item(0, 0)->text(), "    1");
    EXPECT_EQ(grid()->item(99, 0)->text(), "100");
    EXPECT_EQ(cell(5), " 'plain'");
    // This sends each row from mnemo back to bytes. The control codes in text 2 must survive that
    // unchanged, or merely looking at a document would alter it.
    form->MenuSouborClick(); // opening the menu stores the rows
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(db->SupplementaryTexts[2], imported);
    EXPECT_FALSE(host.documentModified());

    // An edited row is stored at closing and marks the document.
    form->show();
    type(7, QStringLiteral("f1 'Xy' LF 'Z'"));
    form->close();
    // In the typed row f1 becomes the byte E1, the quoted parts go in as they are and LF becomes
    // the newline, which gives E1 X y newline Z. The highest used number rises from 5 to 7.
    EXPECT_EQ(db->SupplementaryTexts[7], std::string("\xe1" "Xy\nZ"));
    EXPECT_EQ(db->SupplementaryHighest, 7);
    EXPECT_TRUE(host.documentModified());
    EXPECT_EQ(db->SupplementaryTexts[2], imported);
}

TEST_F(FormEdDOPLNTest, NoToALongTextKeepsTheEditorOpenWithNothingStored)
{
    db->PanelType = 1;
    db->FwVersion = 2;
    form->show();
    // Row 1 is short and acceptable by itself. It is here to show that No to row 3 holds back the
    // whole grid, since the highest number stays 0.
    type(1, QStringLiteral("'a'"));
    type(3, QStringLiteral("'%1'").arg(QString(300, QLatin1Char('x'))));
    asker.replies = {Reply::No};
    form->close();
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(asker.texts.size(), 1u);
    // The question names the offending text by its three-digit number.
    EXPECT_NE(asker.texts[0].find("003"), std::string::npos);
    EXPECT_EQ(db->SupplementaryHighest, 0);
    EXPECT_FALSE(host.documentModified());
    asker.replies = {Reply::Yes};
    // The typed rows are still in the grid after the refusal, so closing again raises the question
    // anew, and Yes stores all 300 characters.
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(db->SupplementaryTexts[3].size(), 300u);
    EXPECT_EQ(db->SupplementaryHighest, 3);
}

TEST_F(FormEdDOPLNTest, DeletesAskAndRespectTheCycles)
{
    db->PanelType = 2;
    db->setSupplementaryText(1, "a");
    db->setSupplementaryText(4, "d");
    // The second value is the text number, so cycle 0 uses text 4 on side 2 of step 3.
    db->cycleHalf(0, 2, 3) = CycleHalf{20, 4, 0, 0, 0, 5, ""};
    form->show();
    grid()->setCurrentCell(3, 1);
    // The enabled states are worked out when the menu opens, from the current row and the cycles.
    // They have to be refreshed like this after each change of either.
    form->MenuSouborClick();
    EXPECT_FALSE(action("MenuVymazJeden")->isEnabled()); // a cycle shows text 4
    EXPECT_FALSE(action("MenuVymazVse")->isEnabled());
    EXPECT_TRUE(action("MenuUlozJako")->isEnabled());
    // Calling the handler directly bypasses the disabled action, so the handler has to refuse by
    // itself. The single question counted further down shows that it did not even ask here.
    form->MenuVymazJedenClick();
    EXPECT_EQ(db->SupplementaryTexts[4], "d");

    grid()->setCurrentCell(0, 1);
    form->MenuSouborClick();
    EXPECT_TRUE(action("MenuVymazJeden")->isEnabled());
    form->MenuVymazJedenClick();
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "Skutečně vymazat doplňkový text 001 ?");
    EXPECT_TRUE(db->SupplementaryTexts[1].empty());
    EXPECT_EQ(cell(1), "");
    EXPECT_TRUE(host.documentModified());

    // Once the half is empty, no cycle refers to a text any more, which releases the delete-all
    // command.
    db->cycleHalf(0, 2, 3) = CycleHalf{};
    form->MenuSouborClick();
    EXPECT_TRUE(action("MenuVymazVse")->isEnabled());
    form->MenuVymazVseClick();
    EXPECT_EQ(db->SupplementaryHighest, 0);
    form->MenuSouborClick();
    EXPECT_FALSE(action("MenuUlozJako")->isEnabled());
    form->close();
}

TEST_F(FormEdDOPLNTest, ImportAndExportRoundTrip)
{
    QTemporaryDir dir;
    db->setSupplementaryText(3, "abc");
    db->setSupplementaryText(9, std::string("\xe2" "X\x1b" "a") + char(0x30));
    form->show();
    // This row exists only in the grid when the export starts, and both files must contain it.
    type(4, QStringLiteral("'new'"));
    const QString dop = dir.filePath("t.dop");
    const QString txt = dir.filePath("t.txt");
    // The second argument selects the format: 1 keeps the raw bytes, 2 writes readable lines.
    ASSERT_TRUE(form->exportFile(dop, 1));
    ASSERT_TRUE(form->exportFile(txt, 2));
    // Each line is a three-digit number, a tab, the text and CR LF. The control bytes of text 9
    // are left out and only X remains, so this format cannot restore the original.
    EXPECT_EQ(test::readFile(txt), "003\tabc\r\n004\tnew\r\n009\tX\r\n");
    EXPECT_FALSE(host.documentModified()); // the export changes nothing

    // An existing file is replaced only after the question.
    asker.replies = {Reply::No};
    EXPECT_FALSE(form->exportFile(dop, 1));
    EXPECT_EQ(asker.texts.back(), FormatMsg(423, dop.toStdString()));

    form->close();
    // The texts are cleared while the form is hidden, so that the next show starts from empty rows
    // and the import has to fill them.
    db->clearSupplementaryTexts();
    form->show();
    ASSERT_TRUE(form->importFile(dop, 1));
    EXPECT_EQ(db->SupplementaryTexts[3], "abc");
    EXPECT_EQ(db->SupplementaryTexts[4], "new");
    EXPECT_EQ(db->SupplementaryTexts[9], std::string("\xe2" "X\x1b" "a") + char(0x30));
    EXPECT_EQ(cell(4), " 'new'");
    EXPECT_TRUE(host.documentModified());
    EXPECT_TRUE(action("MenuUlozJako")->isEnabled());

    test::saveShot(*form, QStringLiteral("gkezo1-dopln"));
    form->close();
}
