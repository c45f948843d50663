/*
 * Prints item lists through the editors' print command into a PDF in a temporary folder and reads
 * the page text back. The fixture opens the editor for one kind of item, replaces the file name
 * question with a function that counts its calls, and arranges the dialog's answer before the
 * command runs. The tests check which records a range selects, what happens on an empty list or a
 * cancel, how the file suffix is completed, and each kind's heading. Checks on page content are
 * skipped where poppler-utils is not installed.
 */
#include "common/ui/formtisk.h"
#include "inner/ui/formedzast.h"
#include "support/printdialog.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::inner;

namespace {

// Supplies the document name that the job prints after the heading, as in "[zastávky] panel.hex".
struct NamedHost : StandaloneEditorHost {
    using StandaloneEditorHost::StandaloneEditorHost;
    std::string fileName() const override { return "panel.hex"; }
};

// An item editor of one kind over its list, printing to a PDF file.
struct ItemPrint : testing::Test {
    std::unique_ptr<PanelDatabase> db = [] {
        auto d = std::make_unique<PanelDatabase>();
        d->KeyTable = DefaultKeyTable(PanelFamily::Inner);
        for (int c = 32; c < 256; ++c)
            d->Fonts[3][size_t(c)].reset(3, 7);
        return d;
    }();
    // Host and form stay empty until open is called, because both depend on the kind. The form
    // uses the host, so the host comes first here and is destroyed after it.
    std::unique_ptr<NamedHost> host;
    test::ScriptedAsker asker;
    std::unique_ptr<TFormEdItem> form;
    QTemporaryDir dir;
    // Built from dir, so it has to stay below it: members are initialised in the order of
    // declaration.
    QString pdf = dir.filePath(QStringLiteral("items.pdf"));
    // Zero after a print means that the job ended before it needed a file name.
    int asked = 0;

    void open(ItemKind kind)
    {
        // The host gets the same list that the chosen form edits. A kind that does not match would
        // pair the form with another kind's records.
        host = std::make_unique<NamedHost>(db->list(kind), kind);
        switch (kind) {
        case ItemKind::Lines: form = std::make_unique<TFormEdLINKA>(*db, *host, asker); break;
        case ItemKind::Destinations: form = std::make_unique<TFormEdCIL>(*db, *host, asker); break;
        case ItemKind::Stops: form = std::make_unique<TFormEdZAST>(*db, *host, asker); break;
        case ItemKind::Mim: form = std::make_unique<TFormEdMIM>(*db, *host, asker); break;
        }
        // The function reads pdf when it is called, so a test can change the target between two
        // prints without opening the editor again.
        form->setPdfFileNameAsker([this](QWidget*) {
            ++asked;
            return pdf;
        });
    }
    // Prints with the dialog's PDF entry, the range typed into od/do (nothing typed: vše) or cancelled.
    void print(const QString& from, const QString& to, bool cancel = false)
    {
        // The answer has to be arranged before the print command, since that command brings up the
        // dialog and waits for it.
        FormTISK& d = form->printDialog();
        test::answerPrintDialog(d, from, to, cancel);
        form->MenuTiskClick();
    }
};

struct StopPrint : ItemPrint {
    void SetUp() override { open(ItemKind::Stops); }
};

} // namespace

TEST_F(StopPrint, EmptyListOrCancelPrintsNothing)
{
    form->MenuTiskClick(); // no dialog comes up: the call returns
    db->ZASTAVKY.insert("0001", "A\r");
    // The list now has a record, so it is the cancelled dialog that keeps the file name question
    // from coming.
    print({}, {}, true);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(StopPrint, RangeOfStopsToPdf)
{
    for (const char* key : {"0001", "0005", "0007", "XXXX"})
        db->ZASTAVKY.insert(key, "AB\r");
    // Limits are typed without leading zeros and compared with the keys: "5" to "5" selects 0005
    // alone. With no upper limit, "6" takes 0007 and also the unnumbered XXXX, which counts as
    // lying after the numbers. The reversed range 7 to 2 selects nothing but still writes a page
    // with the heading.
    struct Case {
        const char* from;
        const char* to;
        std::vector<const char*> in, out;
    } cases[] = {
        {"", "", {"0001", "0005", "0007", "XXXX"}, {}},
        {"5", "5", {"0005"}, {"0001", "0007", "XXXX"}},
        {"6", "", {"0007", "XXXX"}, {"0001", "0005"}},
        {"7", "2", {}, {"0001", "0005", "0007", "XXXX"}},
    };
    for (const Case& c : cases) {
        // Without this, the file of the previous case would satisfy the existence check.
        QFile::remove(pdf);
        print(QString::fromLatin1(c.from), QString::fromLatin1(c.to));
        ASSERT_TRUE(QFile::exists(pdf)) << c.from;
        const auto content = test::readPdf(pdf);
        if (!content.available)
            GTEST_SKIP() << "poppler-utils not installed";
        EXPECT_EQ(content.pages, 1);
        ASSERT_FALSE(content.pageTexts.empty());
        // Collapses the white space that text extraction leaves between the pieces of a line, so
        // the heading can be searched for as one string.
        const QString text = content.pageTexts[0].simplified();
        EXPECT_TRUE(text.contains(QString::fromUtf8("[zastávky] panel.hex"))) << text.toStdString();
        for (const char* k : c.in)
            EXPECT_TRUE(text.contains(QLatin1String(k))) << c.from << "-" << c.to << " " << k;
        for (const char* k : c.out)
            EXPECT_FALSE(text.contains(QLatin1String(k))) << c.from << "-" << c.to << " " << k;
    }
}

TEST_F(StopPrint, AFileNameWithoutSuffixGetsPdfEvenInAFolderWithADot)
{
    db->ZASTAVKY.insert("0001", "AB\r");
    // The folder name contains a dot, so a search for a suffix in the whole path would take the
    // end of it for the suffix of "report". Only the last part of the path may be looked at.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("jan.novak")));
    struct Case {
        const char* answer;
        const char* written;
    } cases[] = {{"jan.novak/report", "jan.novak/report.pdf"}, {"jan.novak/tisk.pdf", "jan.novak/tisk.pdf"}};
    for (const Case& c : cases) {
        pdf = dir.filePath(QString::fromLatin1(c.answer));
        print({}, {});
        EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromLatin1(c.written)))) << c.answer;
    }
    // The completed name must replace the typed one, not add a second file beside it.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("jan.novak/report"))));
    EXPECT_EQ(asked, 2);
}

namespace {

// The other editors print through the same job: their own heading and their records' number texts (three digits
// where the kind numbers so).
struct KindPrintCase {
    ItemKind kind;
    const char* heading;
    std::vector<const char*> keys; // the last one lies outside the range
    const char* from;
    const char* to;
    // Numbers as they appear on paper, which can be shorter than the key: the line stored as 0123
    // is expected as 123.
    std::vector<const char*> in;
    const char* out;
};

// The editor cannot be opened in SetUp as for stops, because the kind comes with the parameter;
// the test body opens it.
struct KindPrint : ItemPrint, testing::WithParamInterface<KindPrintCase> {};

} // namespace

TEST_P(KindPrint, RangeToPdf)
{
    const KindPrintCase& c = GetParam();
    open(c.kind);
    // The records go in after the editor has been opened, so the print job must read the list at
    // the time of printing.
    for (const char* key : c.keys)
        db->list(c.kind).insert(key, "AB\r");
    print(QString::fromLatin1(c.from), QString::fromLatin1(c.to));
    ASSERT_EQ(asked, 1);
    ASSERT_TRUE(QFile::exists(pdf));
    const auto content = test::readPdf(pdf);
    if (!content.available)
        GTEST_SKIP() << "poppler-utils not installed";
    EXPECT_EQ(content.pages, 1);
    ASSERT_FALSE(content.pageTexts.empty());
    const QString text = content.pageTexts[0].simplified();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.heading) + QStringLiteral(" panel.hex"))) << text.toStdString();
    for (const char* n : c.in)
        EXPECT_TRUE(text.contains(QLatin1String(n))) << n << " in " << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String(c.out))) << c.out << " in " << text.toStdString();
}

// The range decides what is printed: for lines, 100 to 500 takes in 0123 and 0456 and leaves out
// 0789. Stops have their own tests above and are not repeated.
INSTANTIATE_TEST_SUITE_P(
    Editors, KindPrint,
    testing::Values(
        KindPrintCase{ItemKind::Lines, "[linky]", {"0123", "0456", "0789"}, "100", "500", {"123", "456"}, "789"},
        KindPrintCase{ItemKind::Destinations, "[cíle]", {"0231", "0342", "0964"}, "200", "400", {"231", "342"}, "964"},
        KindPrintCase{ItemKind::Mim, "[mim.informace]", {"1357", "2468", "3579"}, "1000", "3000", {"1357", "2468"},
                      "3579"}),
    [](const testing::TestParamInfo<KindPrintCase>& i) {
        // The returned word becomes part of the test's name, so it must be unique within the suite
        // and consist of letters, digits or underscores.
        switch (i.param.kind) {
        case ItemKind::Lines: return "Lines";
        case ItemKind::Destinations: return "Destinations";
        case ItemKind::Mim: return "Mim";
        default: return "Stops";
        }
    });
