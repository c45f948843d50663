/*
 * Drives a modal print dialog and prints laid-out pages to PDF, judging both by their results. A
 * dialog test queues an action and then calls AskPrintRange, which runs the event loop until the
 * action clicks a button or presses Esc, so an action must close the dialog itself. The printing
 * tests pass a function that builds the layout from a width and height, then read the file back if
 * a PDF reader is available. The last test compares the dialog's geometry before, during and after
 * enlargement.
 */
#include "common/ui/formtisk.h"
#include "common/ui/printpainter.h"
#include "support/testutil.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace kezo;

namespace {

std::map<int, QString> gkezo1Kinds()
{
    return {{1, QStringLiteral("linky")}, {2, QString::fromUtf8("cíle")}, {3, QString::fromUtf8("zastávky")},
            {5, QStringLiteral("mim.informace")}};
}

// Runs `act` on the dialog once it is shown.
void whenShown(FormTISK& dialog, std::function<void(FormTISK&)> act)
{
    // The timer fires only once an event loop runs, so this must be queued before the blocking
    // call. QTRY_VERIFY leaves the lambda if it fails, so act meets only a visible dialog.
    QTimer::singleShot(0, [&dialog, act] {
        QTRY_VERIFY(dialog.isVisible());
        act(dialog);
    });
}

struct Answer {
    bool ok = false;
    QString from, to;
    // Starts false, so a true value in a test has come from the dialog.
    bool economy = false;
};

Answer ask(FormTISK& d, int kind, std::function<void(FormTISK&)> act)
{
    Answer a;
    whenShown(d, std::move(act));
    a.ok = d.AskPrintRange(kind, a.from, a.to, a.economy);
    return a;
}

} // namespace

TEST(FormTISK, KindCaptionsAndDefaults)
{
    FormTISK d(gkezo1Kinds());
    // Kind 4 has no entry in the map and follows 5, so its expected caption is the one 5 has just
    // shown.
    struct Case {
        int kind;
        const char* caption;
    } cases[] = {{1, "linky:"}, {2, "cíle:"}, {3, "zastávky:"}, {5, "mim.informace:"}, {4, "mim.informace:"}};
    for (auto c : cases) {
        ask(d, c.kind, [c](FormTISK& f) {
            EXPECT_EQ(f.RadioButton2->text(), QString::fromUtf8(c.caption));
            EXPECT_TRUE(f.RadioButton1->isChecked());
            EXPECT_TRUE(f.RadioButtonQE->isChecked());
            EXPECT_TRUE(f.EditOD->text().isEmpty());
            f.EditOD->setText(QStringLiteral("12")); // left for the next activation to empty
            f.ButtonZRUS->click();
        });
    }
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Tisk"));
    // The address shows in the title as the hexadecimal digit A, and is looked for only after the
    // dialog has run again.
    d.Address = 10;
    ask(d, 3, [](FormTISK& f) { f.ButtonZRUS->click(); });
    EXPECT_EQ(d.windowTitle(), QStringLiteral(" [A]  Tisk"));
}

TEST(FormTISK, RangeAndQuality)
{
    FormTISK d(gkezo1Kinds());
    // vše: empty range, economy
    Answer a = ask(d, 3, [](FormTISK& f) { f.ButtonTISK->click(); });
    EXPECT_TRUE(a.ok);
    EXPECT_TRUE(a.from.isEmpty() && a.to.isEmpty() && a.economy);

    // typing checks the range choice; letters are refused; seven digits give six; high quality pairs off economy
    a = ask(d, 3, [](FormTISK& f) {
        QTest::keyClicks(f.EditOD, QStringLiteral("5a-"));
        EXPECT_TRUE(f.RadioButton2->isChecked());
        EXPECT_FALSE(f.RadioButton1->isChecked());
        QTest::keyClicks(f.EditDO, QStringLiteral("1234567"));
        f.RadioButtonQ1->click();
        EXPECT_FALSE(f.RadioButtonQE->isChecked());
        f.ButtonTISK->click();
    });
    EXPECT_EQ(a.from, QStringLiteral("5"));
    EXPECT_EQ(a.to, QStringLiteral("123456"));
    EXPECT_FALSE(a.economy);

    // pasted text passes the same check; choosing vše empties the boxes
    a = ask(d, 3, [](FormTISK& f) {
        // One bad character refuses the whole paste: the box stays empty instead of taking the 7.
        QApplication::clipboard()->setText(QStringLiteral("x7"));
        f.EditOD->setFocus();
        f.EditOD->paste();
        EXPECT_TRUE(f.EditOD->text().isEmpty());
        // Without this 9 the box would already be empty, and the check after the click would prove
        // nothing.
        f.EditDO->setText(QStringLiteral("9"));
        f.RadioButton1->click();
        EXPECT_FALSE(f.RadioButton2->isChecked());
        EXPECT_TRUE(f.EditDO->text().isEmpty());
        f.ButtonTISK->click();
    });
    EXPECT_TRUE(a.to.isEmpty());

    // Esc cancels
    a = ask(d, 3, [](FormTISK& f) { QTest::keyClick(&f, Qt::Key_Escape); });
    EXPECT_FALSE(a.ok);
}

TEST(FormTISK, PrinterListEndsWithThePdfFileAndChoosingSelects)
{
    FormTISK d(gkezo1Kinds());
    // Guards the index count - 1 used below, which would be -1 for an empty list.
    ASSERT_GE(d.ComboBox1->count(), 1);
    EXPECT_EQ(d.ComboBox1->itemText(d.ComboBox1->count() - 1), FormTISK::pdfEntryText());
    d.ComboBox1->setCurrentIndex(d.ComboBox1->count() - 1);
    // Qt emits activated for a user's choice but not for setCurrentIndex, so the test sends it to
    // reach the dialog's handler.
    emit d.ComboBox1->activated(d.ComboBox1->count() - 1);
    EXPECT_TRUE(d.pdfChosen());
}

TEST(PrintPainter, PrintsPagesToPdf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    ASSERT_TRUE(printLayout(printer, [](int w, int h) {
        PrintLayout l({w, h, "[zastávky]  panel.hex", 20, 8, false});
        // The strip holds 8 * 20 = 160 bytes, all 1.
        PrintStrip s{std::vector<uint8_t>(8 * 20, 1), 8, 20, 19};
        // The records are labelled 0000 to 0059. Finding the first label on page one and the last
        // on page two shows that the records run on across the page break.
        for (int i = 0; i < 60; ++i)
            l.addRecord({QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')).toStdString(), {{false, {s}}}});
        return l;
    }));
    const auto pdf = test::readPdf(path);
    // Printing itself has been asserted by now; only the reading back is skipped.
    if (!pdf.available)
        GTEST_SKIP() << "poppler-utils not installed";
    EXPECT_EQ(pdf.pages, 2);
    // Stops the test before pageTexts[1] is read from a list that is too short.
    ASSERT_EQ(pdf.pageTexts.size(), 2u);
    EXPECT_TRUE(pdf.pageTexts[0].simplified().contains(QString::fromUtf8("[zastávky] panel.hex"))) << pdf.pageTexts[0].left(200).toStdString();
    EXPECT_TRUE(pdf.pageTexts[0].contains(QStringLiteral("0000")));
    EXPECT_TRUE(pdf.pageTexts[1].contains(QStringLiteral("0059")));
}

// A heading names a file in whatever folder the user keeps it: ligature characters it holds and letters the font
// joins into one must both read back as printed.
TEST(PrintPainter, AHeadingReadsBackAsPrintedWhateverLettersItHolds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("heading.pdf"));
    // "office", "fifo" and "flags" hold ffi, fi and fl as separate letters, while the second and
    // fourth headings hold ready-made ligature characters.
    for (const char* heading : {"[zastávky]  panel.hex", "[linky]  /tmp/t ž ﬁ ﬂ/panel.hex",
                                "[cíle]  /home/office/fifo/flags.hex", "[linky]  ﬀ ﬃ ﬄ ﬅ ﬆ.hex"}) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // No records are added, so the heading alone must be enough to produce a page with text.
        ASSERT_TRUE(printLayout(printer, [&](int w, int h) { return PrintLayout({w, h, heading, 10, 8, true}); }));
        const auto pdf = test::readPdf(path);
        if (!pdf.available)
            GTEST_SKIP() << "poppler-utils not installed";
        ASSERT_FALSE(pdf.pageTexts.empty()) << heading;
        const QString text = pdf.pageTexts[0].simplified();
        // Both sides are simplified because the headings have two spaces after the bracket, and
        // the expected text also goes through pdfText before the comparison.
        EXPECT_TRUE(text.contains(test::pdfText(QString::fromUtf8(heading).simplified()))) << text.toStdString();
    }
}

TEST(PrintPainter, PdfEntryWritesTheChosenFile)
{
    QTemporaryDir dir;
    FormTISK d(gkezo1Kinds());
    emit d.ComboBox1->activated(d.ComboBox1->count() - 1);
    auto build = [](int w, int h) { return PrintLayout({w, h, "heading", 10, 8, true}); };
    // An empty name from the file chooser counts as cancelling, so nothing is printed and the
    // result is false.
    EXPECT_FALSE(printWithDialogPrinter(d, nullptr, "gKEZO1", build, [](QWidget*) { return QString(); }));
    const QString path = dir.filePath(QStringLiteral("tisk"));
    // The chosen name has no extension; the output is expected at the same path with .pdf added.
    EXPECT_TRUE(printWithDialogPrinter(d, nullptr, "gKEZO1", build, [&](QWidget*) { return path; }));
    const auto pdf = test::readPdf(path + QStringLiteral(".pdf"));
    ASSERT_TRUE(QFile::exists(path + QStringLiteral(".pdf")));
    if (pdf.available) {
        EXPECT_EQ(pdf.pages, 1);
    }
}

TEST(FormTISK, ScaledWhileTheEditorIsEnlargedAndBackAfterwards)
{
    FormTISK d(gkezo1Kinds());
    const QSize plain = d.size();
    const QRect button = d.ButtonTISK->geometry();
    const QScreen* s = d.screen();
    // The scale is the screen width over 640 pixels adjusted for the screen's dpi. At 96 dpi a
    // screen 1600 wide gives 1600 / 640, so a width of 100 becomes 250. Multiplying before
    // dividing keeps the fraction that 1600 / 640 alone would lose as an integer.
    const int num = s->geometry().width(), den = int(640 * s->logicalDotsPerInchX() / 96);
    auto cancel = [](FormTISK& f) { f.ButtonZRUS->click(); };

    QSize shown;
    d.setEnlarged(true);
    // The second run finds the dialog already scaled. Scaling from the current size instead of the
    // plain one would turn a factor of 3 into 9.
    for (int twice = 0; twice < 2; ++twice) {
        ask(d, 1, [&](FormTISK& f) {
            shown = f.size();
            f.ButtonZRUS->click();
        });
        EXPECT_TRUE(d.isScaled());
        EXPECT_EQ(shown, QSize(plain.width() * num / den, plain.height() * num / den)) << "scaled once only";
        EXPECT_EQ(d.ButtonTISK->geometry().x(), button.x() * num / den);
    }
    d.setEnlarged(false);
    // The plain size is checked only after one more run of the dialog, not straight after
    // setEnlarged(false).
    ask(d, 1, cancel);
    EXPECT_FALSE(d.isScaled());
    EXPECT_EQ(d.size(), plain);
    // The button must return to its exact old rectangle, so no rounding from the scaling may
    // remain.
    EXPECT_EQ(d.ButtonTISK->geometry(), button);
}
