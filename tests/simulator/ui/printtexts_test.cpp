// KEZ's prints to a PDF file through the print dialog: all panels from the frame's "Tisknout" menu, one panel's
// texts as the text editor prints them.
#include "simulator/ui/printtexts.h"

#include "common/ui/formtisk.h"
#include "simulator/ui/form210.h"
#include "simulator/ui/formmain.h"
#include "support/dotfont.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::kez;

namespace {

// Fixture around one frame: `panel` adds panels with a drawable glyph, `answer` schedules the
// user's reaction to the print dialog, and the prints end up in `pdf`. Call `answer` before the
// print is started, because the print returns only after the dialog has been dealt with.
class PrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = std::make_unique<TFormMAIN>(nullptr, &asker);
        // Replaces the question for a file name; the lambda reads `pdf` when called, so no file
        // dialog blocks the test.
        frame->setPdfFileNameAsker([this](QWidget*) {
            ++asked;
            return pdf;
        });
        frame->show();
    }
    void TearDown() override
    {
        frame->stopTimer();
        frame.reset();
    }

    // A panel at `address` with an "I" in font 0 and its fields over the whole panel.
    PanelSimulation& panel(int address, int height, int length)
    {
        EXPECT_TRUE(frame->panelSet().createPanel({address, 5, height, length}));
        auto* w = dynamic_cast<TForm210*>(frame->panelSet().slot(address).Panel);
        PanelDatabase& db = w->database();
        TOuterPanelConfig& c = db.Config;
        // Window bounds are inclusive and count from 0, so a panel of 8 by 40 gets {0, 7, 0, 39}.
        // The casts hold sizes up to 256.
        c.LineWindow = c.DestWindow = c.StopWindow = {0, uint8_t(height - 1), 0, uint8_t(length - 1)};
        c.LinePreset = c.DestPreset = c.StopPreset = TFieldPreset{0, 1, 0, 2};
        // One column wide and seven rows high, so it fits the panels of 8 and 10 rows used below.
        db.Fonts.setGlyph(0, 'I', test::glyphOf({"#", "#", "#", "#", "#", "#", "#"}));
        return w->simulation();
    }

    // Answers the print dialog with its PDF entry and the range typed into od/do, or cancels it.
    void answer(const QString& from, const QString& to, bool cancel = false)
    {
        FormTISK* d = &frame->printDialog();
        // A zero timer fires only once an event loop runs, here the one that turns while the print
        // waits for its dialog. Everything is captured by value because `answer` has returned by
        // then.
        QTimer::singleShot(0, [this, d, from, to, cancel] {
            QTRY_VERIFY(d->isVisible());
            // Kept now, so that the tests can check the title after the dialog has closed.
            caption = d->windowTitle();
            d->ComboBox1->setCurrentIndex(d->ComboBox1->count() - 1);
            // setCurrentIndex does not emit activated, which Qt reserves for a user's choice, so
            // the signal is sent by hand.
            emit d->ComboBox1->activated(d->ComboBox1->count() - 1);
            // An empty string types nothing and leaves that end of the range as the dialog shows
            // it.
            QTest::keyClicks(d->EditOD, from);
            QTest::keyClicks(d->EditDO, to);
            (cancel ? d->ButtonZRUS : d->ButtonTISK)->click();
        });
    }

    QAction* item(const char* name) { return frame->findChild<QAction*>(QString::fromLatin1(name)); }

    test::ScriptedAsker asker;
    std::unique_ptr<TFormMAIN> frame;
    QTemporaryDir dir;
    // Built from `dir`, which therefore has to be declared before it.
    QString pdf = dir.filePath(QStringLiteral("tisk.pdf"));
    QString caption;
    int asked = 0;
};

} // namespace

// Goes through disabled items, a cancelled print and a real one, with two panels that hold
// different line records.
TEST_F(PrintTest, FrameEnablesTheItemsAndPrintsAllPanelsSideBySide)
{
    PanelSimulation& a = panel(0, 8, 40);
    PanelSimulation& c = panel(12, 10, 60);
    frame->menuTiskClick();
    for (const char* name : {"MenuTiskLinek", "MenuTiskCilu", "MenuTiskZastavek"})
        EXPECT_FALSE(item(name)->isEnabled()) << name;

    a.database().LINKY.insert("0001", "\nI\r");
    a.database().Config.IbisCommands.set(OuterCommand::l, true);
    c.database().LINKY.insert("0002", "\nI\nI\r");
    c.database().Config.IbisCommands.set(OuterCommand::lA, true);
    // Called again because the first call saw empty lists; now both panels have a line record and
    // a line command switched on, while the destinations are still empty.
    frame->menuTiskClick();
    ASSERT_TRUE(item("MenuTiskLinek")->isEnabled());
    EXPECT_EQ(item("MenuTiskLinek")->data().toInt(), 4);
    EXPECT_FALSE(item("MenuTiskCilu")->isEnabled());

    answer({}, {}, true);
    item("MenuTiskLinek")->trigger();
    EXPECT_EQ(caption, QStringLiteral("Tisk"));
    EXPECT_FALSE(QFile::exists(pdf)) << "cancelled";

    // The range reaches one past the last record: 0001 is in panel 0 and 0002 in panel 12, and
    // 0003 is in neither but still gets its label below.
    answer(QStringLiteral("1"), QStringLiteral("3"));
    item("MenuTiskLinek")->trigger();
    ASSERT_TRUE(QFile::exists(pdf));
    const auto content = test::readPdf(pdf);
    if (!content.available)
        GTEST_SKIP() << "poppler-utils not installed";
    ASSERT_GE(content.pages, 1);
    const QString first = content.pageTexts[0].simplified();
    EXPECT_TRUE(first.contains(QStringLiteral("[linky]"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("[0] :"))) << first.toStdString();
    // Address 12 is printed as the hexadecimal digit C.
    EXPECT_TRUE(first.contains(QStringLiteral("[C] :"))) << first.toStdString();
    // Labels may fall on any page, so the pages are joined, with runs of white space reduced to
    // single spaces.
    QString all;
    for (const QString& p : content.pageTexts)
        all += p.simplified() + QLatin1Char(' ');
    for (const char* label : {"Číslo 0001", "Číslo 0002", "Číslo 0003"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(label))) << label;
    EXPECT_FALSE(all.contains(QStringLiteral("0004")));
}

TEST_F(PrintTest, OnePanelsTextsWithItsAddressInTheCaption)
{
    PanelSimulation& p = panel(3, 8, 40);
    PanelDatabase& db = p.database();
    db.FileName = "panel3.hex";
    FormTISK& dialog = frame->printDialog();
    // No answer is scheduled here: with an empty list the call has to return before it opens the
    // dialog.
    EXPECT_FALSE(printPanelTexts(dialog, frame.get(), p, ItemKind::Destinations, 0, [&](QWidget*) { return pdf; }))
        << "an empty list prints nothing";
    EXPECT_FALSE(dialog.isVisible());

    db.CILE.insert("XXXX", "\nI\r");
    db.CILE.insert("0123", "\nI\nI\r");
    db.CILE.insert("0500", "\nI\r");
    // With only the upper end typed, 0123 lies within 200, 0500 lies beyond it and the non-numeric
    // XXXX is left out.
    answer(QString(), QStringLiteral("200"));
    ASSERT_TRUE(printPanelTexts(dialog, frame.get(), p, ItemKind::Destinations, 0, [&](QWidget*) { return pdf; }));
    EXPECT_EQ(caption, QStringLiteral(" [3]  Tisk"));
    const auto content = test::readPdf(pdf);
    if (!content.available)
        GTEST_SKIP() << "poppler-utils not installed";
    EXPECT_EQ(content.pages, 1);
    const QString text = content.pageTexts[0].simplified();
    EXPECT_TRUE(text.contains(QString::fromUtf8("[cíle] panel3.hex"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("123")));
    EXPECT_FALSE(text.contains(QStringLiteral("500")));
    EXPECT_FALSE(text.contains(QStringLiteral("XXX")));

    // The same dialog is used again, so this also shows that the 200 typed before does not limit
    // the new print: 0500 is expected in it.
    answer(QString(), QString());
    ASSERT_TRUE(printPanelTexts(dialog, frame.get(), p, ItemKind::Destinations, 0, [&](QWidget*) { return pdf; }));
    // Availability was settled by the first reading, and the second print replaces the file at the
    // same path.
    const auto whole = test::readPdf(pdf);
    EXPECT_TRUE(whole.pageTexts[0].contains(QStringLiteral("XXX"))) << "vše takes the start destination";
    EXPECT_TRUE(whole.pageTexts[0].contains(QStringLiteral("500")));
}
