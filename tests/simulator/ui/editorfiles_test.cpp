// The text editor's file and print commands in its window: "Načíst" from a record file fills the editor,
// "Uložit jako" writes the kind's file, "Tisk" prints the panel's texts into a PDF file.
#include "simulator/ui/editorfiles.h"

#include "common/ui/formtisk.h"
#include "simulator/core/paneldatabase.h"
#include "simulator/core/simulation.h"
#include "simulator/ui/formed210.h"
#include "simulator/ui/printtexts.h"
#include "support/dotfont.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::kez;

namespace {

std::string rec(const std::string& key, const std::string& code)
{
    return key + char(code.size() & 0xFF) + char(code.size() >> 8) + code;
}

class EditorFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.Config.DisplayType = DisplayLineDestination;
        db.Config.set(OuterCommand::l, true);
        db.Config.LineWindow = {0, 7, 0, 39};
        db.Config.LinePreset = TFieldPreset{0, 1, 0, 3};
        db.Fonts.setGlyph(0, 'I', test::glyphOf({"#", "#", "#", "#", "#", "#", "#"}));
        db.FileName = "linky3.hex";
        db.FileDir = dir.path().toStdString();
        print = makePrintDialog(nullptr);
        ed = std::make_unique<TFormEd210>(3, db, &sim, asker);
        link.printDialog = print.get();
        link.panel = &sim;
        // The hooks read answer and pdf when they are called, so a test sets answer before it
        // triggers each command.
        link.dialogs = [this](const FileDialogRequest&) { return answer; };
        link.askPdf = [this](QWidget*) { return pdf; };
        new EditorFiles(*ed, asker, link);
        ed->setStart(EdLines, -1);
        ed->show();
    }
    QAction* item(const char* name) { return ed->findChild<QAction*>(QString::fromLatin1(name)); }
    std::string path(const char* name) { return dir.filePath(QString::fromLatin1(name)).toStdString(); }

    // The order of members matters: pdf is built from dir, sim from db, and the window goes before
    // the panel data it works on.
    QTemporaryDir dir;
    PanelDatabase db{3, 5, 8, 40};
    PanelSimulation sim{db};
    test::ScriptedAsker asker;
    std::unique_ptr<FormTISK> print;
    std::unique_ptr<TFormEd210> ed;
    EditorFileLink link;
    FileDialogAnswer answer;
    QString pdf = dir.filePath(QStringLiteral("linky.pdf"));
};

} // namespace

TEST_F(EditorFilesTest, LoadSaveAndPrintFromTheMenu)
{
    EXPECT_TRUE(item("MenuNacti")->isEnabled());
    EXPECT_FALSE(item("MenuTisk")->isEnabled()) << "nothing to print yet";

    ASSERT_TRUE(test::writeFile(QString::fromStdString(path("a.lin")), rec("007", "\nI\r") + rec("012", "\nI\nI\r")));
    answer = {path("a.lin"), 1};
    item("MenuNacti")->trigger();
    EXPECT_EQ(db.LINKY.count(), 2);
    EXPECT_EQ(ed->findChild<QLineEdit*>(QStringLiteral("EditN"))->text(), QStringLiteral("007"));
    EXPECT_TRUE(db.Modified);
    EXPECT_TRUE(item("MenuUlozJako")->isEnabled());
    ASSERT_TRUE(item("MenuTisk")->isEnabled());

    // The name has no extension; the command adds the .lin of the line texts.
    answer = {path("b"), 1};
    item("MenuUlozJako")->trigger();
    EXPECT_EQ(test::readFile(QString::fromStdString(path("b.lin"))), rec("007", "\nI\r") + rec("012", "\nI\nI\r"));

    QString caption;
    // Queued before the trigger, because the print dialog holds trigger() until it closes; the
    // lambda runs in the dialog's own event loop.
    QTimer::singleShot(0, [this, &caption] {
        QTRY_VERIFY(print->isVisible());
        caption = print->windowTitle();
        // Emitted by hand, as setting the index from code does not send activated.
        emit print->ComboBox1->activated(print->ComboBox1->count() - 1);
        print->ButtonTISK->click();
    });
    item("MenuTisk")->trigger();
    EXPECT_EQ(caption, QStringLiteral(" [3]  Tisk"));
    ASSERT_TRUE(QFile::exists(pdf));
    const auto content = test::readPdf(pdf);
    // Without the tool that reads the PDF's text, the test ends as skipped, but only after the
    // file is known to exist.
    if (!content.available)
        GTEST_SKIP() << "poppler-utils not installed";
    EXPECT_EQ(content.pages, 1);
    const QString text = content.pageTexts[0].simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("[linky] linky3.hex"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("007")));
    EXPECT_TRUE(text.contains(QStringLiteral("012")));
}
