#include "inner/core/panelimage.h"
#include "common/ui/qtext.h"
#include "inner/ui/formedzast.h"
#include "inner/ui/formkonf.h"
#include "inner/ui/formmain.h"
#include "inner/ui/formvolby.h"
#include "newpanelwindow.h"
#include "common/ui/updown.h"
#include "support/modal.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSettings>
#include <QTimer>
#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace kezo;
using namespace kezo::inner;
using kezo::Reply;

namespace {

using kezo::test::onModal;

// Image files for the window tests: "REFUSE" is refused like a damaged header; otherwise each line
// "<kind> <key> <text>" is one record.
bool fakeRead(TFormMAIN& w, const QString& file)
{
    const std::string bytes = kezo::test::readFile(file);
    // The refusal comes before ClearDatabase, so the document in the window is still whole when
    // this returns false. The tests of a refused open count on that when they find their 4 stops
    // again.
    if (bytes.rfind("REFUSE", 0) == 0) {
        w.asker().error("Nesprávný typ databáze panelu");
        return false;
    }
    // The records of the previous document must go before the inserts below, or the lists would
    // hold a mixture of both files.
    w.ClearDatabase();
    PanelDatabase& db = w.panel();
    db.SetDefaults();
    db.Fonts[3]['A'].record()[0] = 1; // one glyph
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        // A last line without a newline is still taken: end becomes the size, and pos then passes
        // it and ends the loop.
        if (end == std::string::npos)
            end = bytes.size();
        const std::string line = bytes.substr(pos, end - pos);
        pos = end + 1;
        // Kind, blank, four key characters and blank make 7 characters. A line of just that length
        // is still valid, because substr(7) then gives an empty text; shorter lines, such as empty
        // ones, are skipped.
        if (line.size() < 7)
            continue;
        if (line.rfind("zC", 0) == 0) {
            db.setIbis(Ibis_z, false);
            db.setIbis(Ibis_zC, true);
            continue;
        }
        // "0 0012 L12" gives kind 0, key "0012" and text "L12" with a closing CR. The digit is
        // cast to ItemKind without a check, so test data must keep to its values: 0 is a line, 1 a
        // destination, 2 a stop.
        const int kind = line[0] - '0';
        db.list(ItemKind(kind)).insert(line.substr(2, 4), line.substr(7) + "\r");
    }
    return true;
}

// Gives each test a fresh window whose file dialogs, image access and questions are scripted. The
// installed lambdas capture the fixture and read its lists at the moment of the call, so a test
// can change the answers, or failWrites, between two commands.
class MainWindowTest : public ::testing::Test {
protected:
    // The settings are cleared before the window is built, so that recent files or options left by
    // an earlier run cannot reach it.
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings("Kezo", "gKEZO1").clear();
        w = std::make_unique<TFormMAIN>();
        w->setAsker(&asker);
        // The fake ignores the second argument, so the same text serves as a .hex and as a .bin
        // image.
        w->setImageReader([this](const QString& f, bool) { return fakeRead(*w, f); });
        // A failing write returns before anything is noted, so written lists just the writes that
        // got through, as "path:hex" or "path:bin". A file is really created, because the
        // overwrite question in the Save As test depends on its being there.
        w->setImageWriter([this](const QString& f, bool binary) {
            if (failWrites)
                return false;
            written << (f + (binary ? QStringLiteral(":bin") : QStringLiteral(":hex")));
            return kezo::test::writeFile(f, std::string(binary ? "BIN" : "HEX"));
        });
        // An empty list plays the user pressing Cancel. Otherwise the answers are used up from the
        // front, one for each dialog shown.
        w->setOpenDialog([this](QString& f, int& filter) {
            if (openAnswers.isEmpty())
                return false;
            f = openAnswers.takeFirst();
            filter = 1;
            return true;
        });
        // The ending "#bin" is a mark for this script and not part of the name: "out#bin" gives
        // the path "out" with filter 2, while "new" gives "new" with filter 1. The mark is cut off
        // before the window sees the path.
        w->setSaveDialog([this](QString& f, int& filter) {
            if (saveAnswers.isEmpty())
                return false;
            f = saveAnswers.takeFirst();
            filter = f.endsWith(QStringLiteral("#bin")) ? 2 : 1;
            f.remove(QStringLiteral("#bin"));
            return true;
        });
    }

    void TearDown() override
    {
        // The window goes first and the settings are cleared after it, so nothing it stores while
        // it lives is left for the next test.
        w.reset();
        QSettings("Kezo", "gKEZO1").clear();
    }

    QString image(const QString& name, const std::string& content)
    {
        const QString p = dir.filePath(name);
        EXPECT_TRUE(kezo::test::writeFile(p, content));
        return p;
    }
    // The answer is queued before the command, as the dialog takes it from the list while the
    // command runs. If the window stops before showing the dialog, the path stays queued for the
    // next open.
    void open(const QString& file)
    {
        openAnswers << file;
        w->MenuOtevriClick();
    }
    // The name and type must both fit an existing child. Otherwise findChild gives null, and the
    // callers use the result without testing it.
    template <class T> T* child(const char* name) { return w->findChild<T*>(QString::fromLatin1(name)); }
    bool enabled(const char* action) { return child<QAction>(action)->isEnabled(); }

    QTemporaryDir dir;
    // Declared before w: members are destroyed in reverse order, so the asker outlives the window
    // that holds its address.
    kezo::test::ScriptedAsker asker;
    std::unique_ptr<TFormMAIN> w;
    QStringList openAnswers;
    QStringList saveAnswers;
    QStringList written;
    bool failWrites = false;
};

// Two lines, one destination and four stops. The tests lean on these counts, on the gaps between
// stops 5, 17 and 30, and on XXXX coming after 0030 in the list.
const std::string kSample = "0 0012 L12\n0 0042 L42\n1 0100 D100\n2 0005 S5\n2 0017 S17\n2 0030 S30\n2 XXXX SX\n";

// Closes the modal window the next command opens (a configuration turning the panel into type 2 opens the cycle
// editor) and gives its name.
QString closingModal(const std::function<void()>& command)
{
    QString name;
    // The timer is started before the command, because a modal dialog keeps the command from
    // returning. The dialog's own event loop runs the timer, which closes the dialog and so lets
    // the command finish. The name is empty if no modal window is active when the timer fires.
    QTimer::singleShot(0, [&name] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            name = m->objectName();
            m->close();
        }
    });
    command();
    return name;
}

} // namespace

TEST_F(MainWindowTest, StartsClosed)
{
    EXPECT_EQ(w->windowTitle(), "gKEZO1");
    EXPECT_TRUE(enabled("MenuNovy"));
    EXPECT_TRUE(enabled("MenuOtevri"));
    EXPECT_TRUE(enabled("MenuVolby"));
    // These actions need a document, so they are off until one is opened or created.
    for (const char* a : {"MenuUloz", "MenuUlozJako", "MenuZavrit", "MenuEdFONT", "MenuKonfig", "MenuEdCykl"})
        EXPECT_FALSE(enabled(a)) << a;
    // The ampersand marks the keyboard mnemonic and is part of the action's text.
    EXPECT_EQ(child<QAction>("MenuNovy")->text(), "&Nový");
    EXPECT_EQ(child<QCheckBox>("CheckBoxL")->text(), "Jen existující");
}

TEST_F(MainWindowTest, OpenCaptionsAndMenus)
{
    const QString a = image("a.hex", kSample);
    open(a);
    EXPECT_EQ(w->windowTitle(), "gKEZO1 - " + a);
    for (const char* m : {"MenuUloz", "MenuUlozJako", "MenuZavrit", "MenuEdFONT", "MenuKonfig"})
        EXPECT_TRUE(enabled(m)) << m;
    EXPECT_FALSE(w->Modified);
    // first record of each kind selected
    EXPECT_EQ(child<QComboBox>("ComboBoxLINKA")->currentText(), "012");
    // The up-down holds the number, not the index in the picker: the first stop "0005" gives
    // position 5.
    EXPECT_EQ(child<TUpDown>("UpDownZAST")->position(), 5);
    // The status field shows the number of stops, with XXXX counted as one of the 4. Deleting one
    // stop brings it to 3 in a later test.
    EXPECT_EQ(child<QLabel>("StatusPanel2")->text(), "4");
    EXPECT_EQ(child<QLabel>("StatusPanel3")->text(), "");

    // a .bin image: everything but Save
    const QString b = image("b.BIN", kSample);
    // The scripted dialog gives filter 1 here too and the contents equal those of a.hex, so it is
    // the file name that makes the image binary. The ending is in capitals to show that its case
    // does not matter.
    open(b);
    EXPECT_FALSE(enabled("MenuUloz"));
    EXPECT_TRUE(enabled("MenuUlozJako"));
    EXPECT_TRUE(w->BinaryFile);

    // a refused open changes nothing: caption, recent files, document
    const auto recentBefore = w->RecentFiles;
    // The list is compared with its state before the attempt. If b were pushed into it before the
    // read had succeeded, the comparison would fail.
    open(image("bad.hex", "REFUSE"));
    EXPECT_EQ(w->windowTitle(), "gKEZO1 - " + b);
    EXPECT_EQ(w->RecentFiles, recentBefore);
    EXPECT_EQ(w->panel().ZASTAVKY.count(), 4);
    EXPECT_EQ(asker.texts.back(), "Nesprávný typ databáze panelu");
}

TEST_F(MainWindowTest, RecentFilesTransitions)
{
    const QString a = image("a.hex", kSample), b = image("b.hex", kSample), c = image("c.hex", kSample),
                  d = image("d.hex", kSample);
    open(a);
    // The list holds files that were open earlier. Nothing was open before a, so there is nothing
    // to put in yet.
    EXPECT_TRUE(w->RecentFiles[0].isEmpty());
    open(b);
    open(c);
    open(d);
    // Opening a file puts the one it replaces in front: b brings in a, c brings in b, d brings in
    // c. The open file d is not in the list itself.
    EXPECT_EQ(w->RecentFiles, (RecentPaths{c, b, a, "", ""}));
    // opening FN3 goes through the recent-file path: it leaves the list, the previous file comes first
    open(a);
    EXPECT_EQ(w->FileName, a);
    EXPECT_EQ(w->RecentFiles, (RecentPaths{d, c, b, "", ""}));
    // a recent file that has gone is dropped with message 420
    QFile::remove(c);
    // The menu numbers start at 1, so 2 means RecentFiles[1], which is c in {d, c, b}. Once c is
    // dropped, the same number 2 means b, and the next call relies on that.
    w->MenuFN1Click(2);
    EXPECT_EQ(asker.texts.back(), "Soubor " + QDir::toNativeSeparators(c).toStdString() + " neexistuje");
    EXPECT_EQ(w->RecentFiles, (RecentPaths{d, b, "", "", ""}));
    EXPECT_EQ(w->FileName, a);
    // a refused recent file stays in the list
    kezo::test::writeFile(b, std::string("REFUSE"));
    w->MenuFN1Click(2);
    EXPECT_EQ(w->RecentFiles, (RecentPaths{d, b, "", "", ""}));
    // Close puts the document first
    w->MenuZavritClick();
    // The list was {d, b} with a open. Closing moves a to the front and the others one place down.
    EXPECT_EQ(w->RecentFiles, (RecentPaths{a, d, b, "", ""}));
    EXPECT_EQ(w->windowTitle(), "gKEZO1");
    EXPECT_FALSE(enabled("MenuZavrit"));
    // the recent files reach the settings when the window closes
    w->close();
    QSettings s("Kezo", "gKEZO1");
    // The settings keys count from 1 as the menu does: FN1 holds RecentFiles[0], which is a, and
    // FN3 holds RecentFiles[2], which is b.
    EXPECT_EQ(s.value("FN1").toString(), a);
    EXPECT_EQ(s.value("FN3").toString(), b);
}

TEST_F(MainWindowTest, SaveAsNamingAndFormats)
{
    const QString a = image("a.hex", kSample);
    open(a);
    // The name has no extension and the filter is 1, so the window has to add ".hex" itself.
    saveAnswers << dir.filePath("new");
    w->MenuUlozJakoClick();
    EXPECT_EQ(w->FileName, dir.filePath("new.hex"));
    EXPECT_EQ(w->RecentFiles[0], a);
    EXPECT_EQ(w->windowTitle(), "gKEZO1 - " + dir.filePath("new.hex"));
    // Save As to a .bin, then Save writes binary
    saveAnswers << dir.filePath("out#bin");
    w->MenuUlozJakoClick();
    w->MenuUlozClick();
    // Three writes are expected: Save As to new.hex, Save As to out.bin, and the plain Save, which
    // keeps the binary format of the file last saved.
    EXPECT_EQ(written, (QStringList{dir.filePath("new.hex:hex"), dir.filePath("out.bin:bin"),
                                    dir.filePath("out.bin:bin")}));
    // Save As also changes the open file, so the name it replaces enters the list. After the
    // second one, new.hex stands before a.
    EXPECT_EQ(w->RecentFiles[0], dir.filePath("new.hex"));
    EXPECT_EQ(w->RecentFiles[1], a);
    // an existing file is overwritten only after Yes
    asker.replies = {Reply::No};
    // After the script cuts "#bin" the name already ends in ".bin". The question below names
    // out.bin, so the extension is not added twice.
    saveAnswers << dir.filePath("out.bin#bin");
    EXPECT_FALSE(w->SaveAs());
    EXPECT_EQ(asker.texts.back(), "Soubor " + QDir::toNativeSeparators(dir.filePath("out.bin")).toStdString() +
                                      " již existuje. \rPřepsat ho?");
    // The count is still 3, which shows that No stops the command before the writer is called.
    EXPECT_EQ(written.size(), 3);
}

TEST_F(MainWindowTest, SaveChangesQuestion)
{
    open(image("a.hex", kSample));
    w->setModified();
    // Cancel: Close stops
    asker.replies = {Reply::Cancel};
    w->MenuZavritClick();
    EXPECT_TRUE(w->hasDocument());
    EXPECT_EQ(asker.texts.back(), "Uložit změny v databázi panelu do souboru?");
    // Yes, then the save dialog cancelled: Close stops with the data kept
    asker.replies = {Reply::Yes};
    // saveAnswers is empty at this point, and that is what cancels the dialog. Yes leads to the
    // save dialog although the document was opened from a.hex.
    w->MenuZavritClick();
    EXPECT_TRUE(w->hasDocument());
    EXPECT_TRUE(w->Modified);
    // Yes and a failed write: New stops
    asker.replies = {Reply::Yes};
    saveAnswers << dir.filePath("x.hex");
    // The writer now returns false, so the answered dialog is followed by a failed save. New must
    // not clear the database then, and the 4 stops prove it.
    failWrites = true;
    w->MenuNovyClick();
    EXPECT_EQ(w->panel().ZASTAVKY.count(), 4);
    // No, then the open is refused: the document stays and still counts as modified
    asker.replies = {Reply::No};
    // No allows the changes to be dropped, but they are gone only when another document has
    // replaced them. The Modified mark must therefore last until the read has succeeded.
    open(image("bad.hex", "REFUSE"));
    EXPECT_TRUE(w->Modified);
    EXPECT_EQ(w->panel().ZASTAVKY.count(), 4);
    // closing the window with Cancel keeps it open
    w->show();
    asker.replies = {Reply::Cancel};
    // QWidget::close returns false when the window refuses the close event. Closing must not stay
    // set after such a refusal, as the window goes on being used.
    EXPECT_FALSE(w->close());
    EXPECT_FALSE(w->Closing);
    // No: closes without saving
    asker.replies = {Reply::No};
    EXPECT_TRUE(w->close());
}

TEST_F(MainWindowTest, ModifiedByDeletionAndConfiguration)
{
    open(image("a.hex", kSample));
    EXPECT_FALSE(w->Modified);
    asker.replies = {Reply::Yes};
    w->PopMenuVymazVseClick(ItemKind::Lines);
    EXPECT_TRUE(w->Modified);
    EXPECT_EQ(w->panel().LINKY.count(), 0);
    EXPECT_EQ(child<QComboBox>("ComboBoxLINKA")->count(), 0);
    // The deletion has set the mark already. It is taken back by hand, so that the check at the
    // end shows what the configuration dialog does by itself.
    w->Modified = false;
    w->formKonf()->LoadFromPanel();
    // Nothing was changed in the dialog after LoadFromPanel, and pressing the button marks the
    // document as modified all the same.
    w->formKonf()->ButtonNASTAVClick();
    EXPECT_TRUE(w->Modified);
}

TEST_F(MainWindowTest, NewDocument)
{
    open(image("a.hex", kSample));
    // The fonts are kept, so New shows the configuration dialog: it is cancelled here.
    bool shown = false;
    // The handlers are set up before the command, since it does not return while its dialogs are
    // open. The font editor comes first; its handler arms the second one, so that it is waiting
    // when the configuration dialog appears.
    onModal("FormEdFONT", [&shown](QWidget* editor) {
        editor->close();
        onModal("FormKONF", [&shown](QWidget* konf) {
            shown = true;
            konf->close();
        });
    });
    w->MenuNovyClick();
    EXPECT_TRUE(shown);
    EXPECT_EQ(w->panel().ZASTAVKY.count(), 0);
    EXPECT_EQ(child<QComboBox>("ComboBoxZAST")->count(), 0);
    // The document has no file of its own yet, so plain Save is off and Save As is on, although
    // the old name is still in the caption.
    EXPECT_FALSE(enabled("MenuUloz"));
    EXPECT_TRUE(enabled("MenuUlozJako"));
    EXPECT_TRUE(enabled("MenuZavrit"));
    EXPECT_TRUE(enabled("MenuKonfig"));
    EXPECT_FALSE(w->Modified);
    // New keeps the file name and the caption
    EXPECT_EQ(w->windowTitle(), "gKEZO1 - " + dir.filePath("a.hex"));
}

TEST_F(MainWindowTest, WalkingOverExistingStops)
{
    open(image("a.hex", kSample));
    // 2 is the stop mode. It is chosen first because the test needs the box for existing stops to
    // be enabled.
    w->RadioClick(2);
    auto* only = child<QCheckBox>("CheckBoxZ");
    auto* updown = child<TUpDown>("UpDownZAST");
    auto* combo = child<QComboBox>("ComboBoxZAST");
    ASSERT_TRUE(only->isEnabled());
    only->click();
    // While the box is ticked the number is chosen among existing stops, so typing one into the
    // picker is not possible.
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(updown->position(), 5);
    // Up goes from 5 to 17 and then to 30, passing over the numbers without a record. Two steps
    // down lead back over 17 to 5.
    updown->step(true);
    EXPECT_EQ(updown->position(), 17);
    updown->step(true);
    EXPECT_EQ(updown->position(), 30);
    updown->step(false);
    updown->step(false);
    EXPECT_EQ(updown->position(), 5);
    EXPECT_TRUE(w->recordExists(ItemKind::Stops));
    // without the box, the up-down steps by one and shows the not-found notice
    only->click();
    // From 5 the plain step gives 6, which has no record. The position is kept there all the same,
    // and the notice and the disabled delete action tell the user about it.
    updown->step(true);
    EXPECT_EQ(updown->position(), 6);
    EXPECT_FALSE(w->recordExists(ItemKind::Stops));
    auto* notice = child<QLabel>("PanelHlasZ");
    EXPECT_EQ(notice->text(), "Zastávka 0006 neexistuje");
    EXPECT_FALSE(child<QAction>("PopMenuVymazZAST")->isEnabled());
}

TEST_F(MainWindowTest, DeletingTheStopBeforeXXXX)
{
    open(image("a.hex", kSample));
    auto* combo = child<QComboBox>("ComboBoxZAST");
    // The keys stand in the order 0005, 0017, 0030, XXXX and the index counts from 0, so 2 is the
    // stop just before XXXX.
    w->PickerChange(ItemKind::Stops, 2); // "0030"
    combo->setCurrentIndex(2);
    EXPECT_EQ(combo->currentText(), "0030");
    asker.replies = {Reply::Yes};
    w->PopMenuVymazClick(ItemKind::Stops);
    EXPECT_EQ(asker.texts.back(), "Skutečně vymazat zastávku 0030 ?");
    // The deletion closes the gap, so the record that followed 0030 moves to index 2 and becomes
    // the selected one.
    EXPECT_EQ(combo->currentText(), "XXXX");
    // XXXX is not a number. Its position is 10000, one above the largest number four digits can
    // give, so it cannot be mistaken for a real stop.
    EXPECT_EQ(child<TUpDown>("UpDownZAST")->position(), 10000);
    EXPECT_EQ(w->panel().ZASTAVKY.count(), 3);
    EXPECT_EQ(child<QLabel>("StatusPanel2")->text(), "3");
    EXPECT_TRUE(w->Modified);
    // the picker text must equal its item, else nothing is deleted
    combo->setEditText("0017x");
    w->PopMenuVymazClick(ItemKind::Stops);
    EXPECT_EQ(w->panel().ZASTAVKY.count(), 3);
}

TEST_F(MainWindowTest, TypingANumberIntoTheLinePicker)
{
    open(image("a.hex", kSample));
    auto* combo = child<QComboBox>("ComboBoxLINKA");
    combo->setFocus();
    combo->lineEdit()->clear();
    // The keys go to the line edit inside the picker, one after the other, so the filtering of
    // letters is tested as it happens while typing.
    QTest::keyClicks(combo->lineEdit(), "4x2");
    EXPECT_TRUE(w->Typing);
    EXPECT_EQ(combo->currentText(), "42"); // the letter was dropped
    // Return ends the typing. The text "42" is then matched as a number with the record "0042",
    // and the preview's line window gets 42.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(w->Typing);
    EXPECT_EQ(child<TUpDown>("UpDownLINKA")->position(), 42);
    EXPECT_TRUE(w->recordExists(ItemKind::Lines));
    EXPECT_EQ(w->panel().window(WinLine).Number, 42);
    // a line without a record shows its number
    combo->lineEdit()->clear();
    QTest::keyClicks(combo->lineEdit(), "7");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(w->recordExists(ItemKind::Lines));
    // The number is filled up to three digits even without a record, and the preview's line window
    // still takes 7.
    EXPECT_EQ(combo->currentText(), "007");
    EXPECT_EQ(w->panel().window(WinLine).Number, 7);
}

TEST_F(MainWindowTest, PreviewModesFollowTheConfiguration)
{
    open(image("a.hex", kSample));
    auto* cas = child<QRadioButton>("RadioButtonCAS");
    EXPECT_TRUE(cas->isEnabled());
    // Mode 1 brings in the zone field. The controls of the stop are switched off and its window is
    // paused meanwhile.
    w->RadioClick(1);
    EXPECT_TRUE(child<QLineEdit>("EditPASMO")->isEnabled());
    EXPECT_FALSE(child<QWidget>("GroupBoxZAST")->isEnabled());
    EXPECT_TRUE(w->panel().window(WinStop).Paused);
    // type 0: zone and time fall back to the stop mode
    w->panel().PanelType = 0;
    w->RadioClick(1);
    EXPECT_EQ(w->panel().PreviewMode, 2);
    EXPECT_TRUE(child<QRadioButton>("RadioButtonZAST")->isChecked());
    EXPECT_EQ(cas->text(), "");
    EXPECT_EQ(child<QRadioButton>("RadioButtonCIL")->text(), "cíl");
}

TEST_F(MainWindowTest, CycleStepSelection)
{
    open(image("a.hex", kSample));
    PanelDatabase& db = w->panel();
    // Two halves of one step of cycle 3 are filled in, and no other step. That is why the step
    // field is expected to be empty further down while CurrentStep is 1.
    CycleHalf& l = db.cycleHalf(3, 1, 1);
    l.Width = 40;
    l.SupplementaryText = 0;
    l.InfoCode = 1;
    CycleHalf& r = db.cycleHalf(3, 2, 1);
    r.Width = 60;
    r.SupplementaryText = 0;
    r.InfoCode = 9;
    auto* cyk = child<TUpDown>("UpDownCYKLUS");
    // The position comes first, because the handler called next takes the cycle from it.
    cyk->setPosition(3);
    w->UpDownCYKLUSClick();
    EXPECT_EQ(child<QLineEdit>("EditCYKLUS")->text(), "3");
    EXPECT_EQ(child<QLineEdit>("EditKROK")->text(), ""); // a single used step
    EXPECT_EQ(db.CurrentCycle, 3);
    EXPECT_EQ(db.CurrentStep, 1);
    EXPECT_TRUE(child<QWidget>("GroupBoxLINKA")->isEnabled());
    // The first half's Width of 40 comes out as 39 here, one less than the width.
    EXPECT_EQ(db.LineWindow[3], 39);
    EXPECT_EQ(child<QLineEdit>("EditPOVEL")->text(), "zI");
    auto* text = child<QLineEdit>("EditTEXT");
    text->setText("ab#$41");
    w->EditTEXTEnter();
    // "#$" followed by two hexadecimal digits stands for a single character, so the six characters
    // "ab#$41" are stored as three: a, b and the byte 0x41. The stored text is checked after
    // EditTEXTEnter, which plays the Enter key.
    EXPECT_EQ(db.IbisTexts[1], std::string("ab") + char(0x41));
}

TEST_F(MainWindowTest, AboutBox)
{
    w->MenuOprogramuClick();
    const std::string& t = asker.texts.back();
    // rfind with start position 0 can match just at the beginning, so this compares the opening of
    // the message. What follows the version line is left open.
    EXPECT_EQ(t.rfind("  gKEZO1\r  program pro přípravu, prohlížení a editaci\r  databáze vnitřních panelů firmy KEZO\r\r"
                      "  verze programu: 1.15\r",
                      0),
              0u);
}

// --- configuration dialog ---

TEST_F(MainWindowTest, KonfRangeMessages)
{
    open(image("a.hex", kSample));
    TFormKONF* k = w->formKonf();
    k->LoadFromPanel();
    auto* delka = k->findChild<QLineEdit*>("EditDELKA");
    struct Case { const char* edit; const char* text; const char* message; };
    // 0 lies just below the range from 1 to 135 and 16 just above the one from 0 to 15. The empty
    // text has a message of its own and no range.
    const Case cases[] = {
        {"EditDELKA", "0", "Nedovolená hodnota. Povolený rozsah <1,135>"},
        {"EditDELKA", "", "Není zadána hodnota!"},
        {"EditFont", "16", "Nedovolená hodnota. Povolený rozsah <0,15>"},
        {"EditMezera", "99", "Nedovolená hodnota. Povolený rozsah <0,15>"},
    };
    for (const auto& c : cases) {
        auto* e = k->findChild<QLineEdit*>(c.edit);
        const QString before = e->text();
        e->setText(c.text);
        // Called directly in place of leaving the field. A refusal shows the message, gives false
        // and restores the text, which is why the text was kept in before.
        EXPECT_FALSE(k->NumberExit(e));
        EXPECT_EQ(asker.texts.back(), c.message);
        EXPECT_EQ(e->text(), before) << c.edit; // the previous value is put back
    }
    delka->setText("120");
    EXPECT_TRUE(k->NumberExit(delka));
}

TEST_F(MainWindowTest, KonfType2LengthRuleAndZInterplay)
{
    // The added destination 1000 needs four digits. The second half of the test uses it to have
    // "z" refused.
    open(image("a.hex", kSample + "1 1000 D1000\n"));
    TFormKONF* k = w->formKonf();
    k->LoadFromPanel();
    auto* panel = k->findChild<QComboBox*>("ComboBoxPanel");
    k->ComboBoxPanelChange(2);
    EXPECT_EQ(panel->currentIndex(), 2);
    // The length is entered after the type has been chosen, so the button finds type 2 together
    // with 134. The refusal must leave the database as it was, with type 1 and not modified.
    k->findChild<QLineEdit*>("EditDELKA")->setText("134");
    k->ButtonNASTAVClick();
    EXPECT_EQ(asker.texts.back(), "Typ 2 lze použít pouze pro délku panelu 135.");
    EXPECT_EQ(w->panel().PanelType, 1);
    EXPECT_FALSE(w->Modified);

    auto* z = k->findChild<QCheckBox*>("CheckBox_z");
    auto* zc = k->findChild<QCheckBox*>("CheckBox_zC");
    // The two boxes exclude each other: ticking zC clears z. The click on z is then refused
    // because of destination 1000, and it must bring back both boxes and not just its own.
    zc->click();
    EXPECT_FALSE(z->isChecked());
    z->click();
    EXPECT_EQ(asker.texts.back(), "Data obsahují cíl s číslem větším než 999");
    EXPECT_FALSE(z->isChecked());
    EXPECT_TRUE(zc->isChecked());
}

TEST_F(MainWindowTest, KonfNastavitEffects)
{
    open(image("a.hex", kSample));
    PanelDatabase& db = w->panel();
    // The two lowest bits hold the tariff choice and the rest must survive a change. The value
    // starts with other bits set, so that overwriting the whole byte would show.
    db.TariffDigits = 0xF1;
    TFormKONF* k = w->formKonf();
    k->LoadFromPanel();
    k->ComboBoxPanelChange(2); // type 2 with "xC"
    k->findChild<QCheckBox*>("CheckBox_zC")->click();
    k->findChild<QComboBox*>("ComboBoxTarif")->setCurrentIndex(2);
    // The button takes the choice from the model, so it is set here along with the box.
    k->model().tariffItem = 2;
    db.cycleHalf(0, 1, 1).InfoCode = 2;
    EXPECT_EQ(closingModal([k] { k->ButtonNASTAVClick(); }), "FormEdCykl");
    EXPECT_EQ(db.PanelType, 2);
    EXPECT_TRUE(db.ibisEnabled(Ibis_zC));
    EXPECT_FALSE(db.ibisEnabled(Ibis_z));
    // Item 2 is stored as 3, one more than its index, in the two lowest bits: 0xF1 becomes 0xF3
    // and the upper 0xF0 stays.
    EXPECT_EQ(db.TariffDigits, 0xF3);
    EXPECT_EQ(db.PreviewMode, 3);
    // InfoCode was set to 2 before the button. The switch to "zC" must change the cycles too, and
    // 2 becomes 6.
    EXPECT_EQ(db.cycleHalf(0, 1, 1).InfoCode, 6);
    EXPECT_TRUE(w->fourDigitDestinations());
    EXPECT_EQ(child<QComboBox>("ComboBoxCIL")->itemText(0), "0100");
    EXPECT_FALSE(child<QWidget>("GroupBoxCYKLUS")->isHidden());
    EXPECT_TRUE(child<QWidget>("GroupBox1")->isHidden());
    EXPECT_TRUE(enabled("MenuEdCykl"));
    EXPECT_TRUE(w->Modified);

    // back to type 1 with "z": three-digit destinations
    k->LoadFromPanel();
    k->ComboBoxPanelChange(1);
    k->findChild<QCheckBox*>("CheckBox_z")->click();
    // Called without closingModal, since type 1 opens no cycle editor and nothing would need
    // closing.
    k->ButtonNASTAVClick();
    EXPECT_EQ(child<QComboBox>("ComboBoxCIL")->itemText(0), "100");
    EXPECT_EQ(db.PreviewMode, 0);
    EXPECT_TRUE(child<QWidget>("GroupBoxCYKLUS")->isHidden());
    // The mask 0xFC leaves out the two choice bits, so this checks just the upper six, which both
    // changes must have kept.
    EXPECT_EQ(db.TariffDigits & 0xFC, 0xF0);
}

TEST_F(MainWindowTest, KonfCodeTableLoadCancelAndRefusal)
{
    open(image("a.hex", kSample));
    TFormKONF* k = w->formKonf();
    k->LoadFromPanel();
    QStringList answers;
    k->setOpenDialog([&answers](QString& f, int& filter) {
        if (answers.isEmpty())
            return false;
        f = answers.takeFirst();
        filter = 1;
        return true;
    });
    const QString good = dir.filePath("tab.kod");
    // A table is accepted with exactly 128 bytes; the refused file below has 127. The byte 0x81
    // makes it easy to see later that the good table is still the one in use.
    kezo::test::writeFile(good, std::string(128, '\x81'));
    answers << good;
    k->LoadCodeTable();
    // A copy and not a reference, because the model's label is compared with it after further
    // loads.
    const std::string label = k->model().codeLabel;
    EXPECT_EQ(label.rfind(" tab.kod ", 0), 0u);
    EXPECT_TRUE(k->findChild<QAction*>("PopMenuKUlozitJako")->isEnabled());
    // cancelled: unchanged
    k->LoadCodeTable();
    EXPECT_EQ(k->model().codeLabel, label);
    // refused: message 428, unchanged
    const QString bad = dir.filePath("bad.kod");
    kezo::test::writeFile(bad, std::string(127, 'x'));
    answers << bad;
    k->LoadCodeTable();
    EXPECT_EQ(asker.texts.back(), "Chybná velikost kódové tabulky");
    EXPECT_EQ(k->model().codeLabel, label);
    EXPECT_EQ(k->model().codeTable[0], 0x81);
    // NASTAVIT stores it with its name
    k->ButtonNASTAVClick();
    // The label in the dialog begins with a blank that is not part of the name, so the stored name
    // is the label from its second character on.
    EXPECT_EQ(w->panel().CodeTable.Name, label.substr(1));
    EXPECT_EQ(w->panel().CodeTable.Codes[5], 0x81);
}

TEST_F(MainWindowTest, KonfFormatStringsLoadCancelAndRefusal)
{
    open(image("a.hex", kSample));
    TFormKONF* k = w->formKonf();
    k->LoadFromPanel();
    QStringList answers;
    k->setOpenDialog([&answers](QString& f, int& filter) {
        if (answers.isEmpty())
            return false;
        f = answers.takeFirst();
        filter = 1;
        return true;
    });
    const QString good = dir.filePath("f.aL");
    // One record: the slot digit '2', a length byte of 2 and the text. The literal is split
    // because a hexadecimal escape takes in the hex digits that follow it, and "ab" would be read
    // as part of it.
    kezo::test::writeFile(good, std::string("2\x02" "ab"));
    answers << good;
    k->LoadFormatStrings();
    EXPECT_EQ(k->model().strings[2], "ab");
    const std::string label = k->model().stringsLabel;
    EXPECT_EQ(label.rfind(" f.aL ", 0), 0u);
    k->LoadFormatStrings(); // cancelled
    EXPECT_EQ(k->model().stringsLabel, label);
    const QString bad = dir.filePath("bad.aL");
    kezo::test::writeFile(bad, std::string("0\x01x"));
    answers << bad;
    k->LoadFormatStrings();
    EXPECT_EQ(asker.texts.back(), "Chyba formatovacích stringů");
    // The refusal must leave both the strings and the label of the good file, so a load may not
    // change the model before the whole file has been accepted.
    EXPECT_EQ(k->model().strings[2], "ab");
    EXPECT_EQ(k->model().stringsLabel, label);
}

TEST_F(MainWindowTest, StopEditorWorksOverThePickers)
{
    open(image("a.hex", kSample));
    w->RadioClick(2);
    auto* editor = w->findChild<QWidget*>("FormEdZAST");
    if (!editor) { // a top-level window of its own
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "FormEdZAST")
                editor = top;
    }
    ASSERT_NE(editor, nullptr);
    // firmware 2.00 on a type 1 panel has no alignment buttons
    EXPECT_TRUE(editor->findChild<QWidget*>("SpeedButtonC1")->isHidden());
    // The version is written straight into the database, so UpdateControlStates has to be called
    // for the buttons to follow it.
    w->panel().FwVersion = 3;
    w->UpdateControlStates();
    EXPECT_FALSE(editor->findChild<QWidget*>("SpeedButtonC1")->isHidden());
    w->PopMenuEditClick(ItemKind::Stops);
    EXPECT_TRUE(editor->isVisible());
    asker.replies = {Reply::Yes};
    // The stops are deleted from the main window while the editor stands open, so both windows
    // have to cope with the empty list.
    w->PopMenuVymazVseClick(ItemKind::Stops);
    EXPECT_EQ(asker.texts.back(), "Skutečně vymazat všechny zastávky?");
    EXPECT_EQ(w->panel().ZASTAVKY.count(), 0);
    EXPECT_EQ(child<QComboBox>("ComboBoxZAST")->count(), 0);
    EXPECT_TRUE(w->Modified);
    editor->close();
}

TEST_F(MainWindowTest, LineDestinationAndMimEditorsAreShownAndReachedByThePopUpDeletes)
{
    open(image("a.hex", kSample));
    struct Case {
        ItemKind kind;
        const char* form;
        const char* question; // delete all from the main window's pop-up; null: nothing to delete
        const char* combo;
    };
    const Case cases[] = {
        {ItemKind::Lines, "FormEdLINKA", "Skutečně vymazat všechny linky?", "ComboBoxLINKA"},
        {ItemKind::Destinations, "FormEdCIL", "Skutečně vymazat všechny cíle?", "ComboBoxCIL"},
        {ItemKind::Mim, "FormEdMIM", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        QWidget* editor = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String(c.form))
                editor = top;
        ASSERT_NE(editor, nullptr) << c.form;
        w->PopMenuEditClick(c.kind);
        EXPECT_TRUE(editor->isVisible()) << c.form;
        // The sample has no records of the kind Mim, so for that editor the test just shows and
        // closes the window.
        if (c.question) {
            asker.replies = {Reply::Yes};
            w->PopMenuVymazVseClick(c.kind);
            EXPECT_EQ(asker.texts.back(), c.question);
            EXPECT_TRUE(w->panel().list(c.kind).empty()) << c.form;
            EXPECT_EQ(child<QComboBox>(c.combo)->count(), 0) << c.form;
        }
        editor->close();
    }
}

// --- options dialog ---

TEST_F(MainWindowTest, VolbyPathShorteningAndOptions)
{
    TFormVolby* v = w->formVolby();
    v->load();
    // The folder name is made long on purpose, so that the path does not fit the label and has to
    // be shortened to 32 characters. The database still gets the full path.
    QDir().mkpath(dir.filePath("a_rather_long_folder_name/sub"));
    const QString tbk = dir.filePath("a_rather_long_folder_name/sub/kz100.tbk");
    kezo::test::writeFile(tbk, std::string(128, '\x99'));
    v->setOpenDialog([&tbk](QString& f) {
        f = tbk;
        return true;
    });
    v->ButtonTBKClick();
    auto* label = v->findChild<QLabel*>("PanelTBK");
    EXPECT_EQ(label->text(), shortenTbkPath(tbk));
    EXPECT_EQ(label->text().size(), 32);
    v->findChild<QCheckBox*>("CheckBoxZMENY")->setChecked(true);
    v->ButtonVYBERClick();
    EXPECT_EQ(QString::fromStdString(w->panel().TbkPath), tbk);
    // The file consists of 128 equal bytes, so the result is 0x99 whichever entry serves the code
    // 0xC8.
    EXPECT_EQ(w->panel().TbkTable.encode(0xC8), 0x99);
    EXPECT_EQ(w->panel().SaveWithoutConfirm, 1);
    // a short file is refused and changes nothing
    const QString shortTbk = dir.filePath("short.tbk");
    kezo::test::writeFile(shortTbk, std::string(10, 'x'));
    v->load();
    v->setOpenDialog([&shortTbk](QString& f) {
        f = shortTbk;
        return true;
    });
    v->ButtonTBKClick();
    EXPECT_EQ(asker.texts.back(), "Chybná velikost kódové tabulky");
    EXPECT_EQ(label->text(), shortenTbkPath(tbk));
    // Pressing the button after a refused file must store the earlier table again, and not the
    // path of the refused one.
    v->ButtonVYBERClick();
    EXPECT_EQ(QString::fromStdString(w->panel().TbkPath), tbk);
    // the options reach the settings at exit
    w->close();
    QSettings s("Kezo", "gKEZO1");
    // CheckBoxZMENY is the one option ticked in this test, and Params is expected to hold 0x80 for
    // it.
    EXPECT_EQ(s.value("Params").toInt(), 0x80);
    EXPECT_EQ(s.value("CodeTableTBK").toString(), tbk);
}

// --- a whole document through real panel images ---

TEST(MainWindowImages, CreateConfigureSaveCloseAndOpenAgain)
{
    QTemporaryDir dir;
    kezo::test::ScriptedAsker asker;
    QStringList saves{dir.filePath("panel")};
    auto w = kezo::test::newPanelWindow(asker, saves);
    // The window has not been shown, so isVisible would be false. isVisibleTo tells whether the
    // label would appear if the window did.
    EXPECT_TRUE(w->findChild<QLabel*>("PanelFNT")->isVisibleTo(w.get())); // no fonts yet
    PanelDatabase& db = w->panel();
    kezo::test::giveGlyphs(db);
    db.ZASTAVKY.insert("0005", "NA ZAST\r");
    db.CILE.insert("0100", "CIL\r");
    // The records were put straight into the lists, past the window, so the mark has to be set by
    // hand.
    w->setModified();

    TFormKONF* k = w->formKonf();
    k->LoadFromPanel();
    k->ComboBoxFWChange(5);   // 2.12
    k->ComboBoxPanelChange(2); // type 2, "xC"
    k->findChild<QLineEdit*>("EditVERZE")->setText("V 7");
    k->model().tariffItem = 1;
    k->model().cycleDelay = 7;
    EXPECT_EQ(closingModal([k] { k->ButtonNASTAVClick(); }), "FormEdCykl");
    ASSERT_EQ(db.PanelType, 2);
    // A copy, because db refers to the window's own database, which is emptied and filled again
    // below.
    const CommandSet commands = db.IbisCommands;

    w->MenuUlozJakoClick();
    const QString file = dir.filePath("panel.hex");
    ASSERT_EQ(w->FileName, file);
    EXPECT_FALSE(w->Modified);
    const std::string hex = kezo::test::readFile(file);
    ASSERT_FALSE(hex.empty());
    EXPECT_EQ(hex.substr(0, 1), ":");
    // This is the standard end record of Intel HEX: no data bytes, address 0, type 01 and check
    // sum FF.
    EXPECT_NE(hex.find(":00000001FF"), std::string::npos);

    w->MenuZavritClick();
    // The lists are empty after closing. What the checks below find must therefore come from the
    // file and not from memory.
    EXPECT_EQ(db.ZASTAVKY.count(), 0);

    // Closing has put panel.hex first in the recent files, so number 1 opens it again.
    w->MenuFN1Click(1);
    EXPECT_EQ(w->FileName, file);
    EXPECT_EQ(db.PanelType, 2);
    EXPECT_EQ(db.FwVersion, 2); // refined from the texts: nothing beyond 2.00 is used
    EXPECT_EQ(db.IbisCommands, commands);
    // The model had item 1, which is stored as 2 in the two lowest bits, one more than the index.
    EXPECT_EQ(db.TariffDigits & 3, 2);
    EXPECT_EQ(db.CycleDelay, 7);
    EXPECT_EQ(db.DataVersion, "V 7");
    EXPECT_EQ(db.PreviewMode, 3);
    EXPECT_EQ(w->findChild<QComboBox*>("ComboBoxZAST")->itemText(0), "0005");
    // "zC" was not turned on here, so the destination "0100" is shown with three digits.
    EXPECT_EQ(w->findChild<QComboBox*>("ComboBoxCIL")->itemText(0), "100");
    EXPECT_TRUE(w->findChild<QAction*>("MenuUloz")->isEnabled());
    EXPECT_EQ(w->windowTitle(), "gKEZO1 - " + file);
    w.reset();
    QSettings("Kezo", "gKEZO1").clear();
}

TEST(MainWindowImages, TextsTypedInTheFourEditorsComeBackFromTheSavedImage)
{
    QTemporaryDir dir;
    kezo::test::ScriptedAsker asker;
    QStringList saves{dir.filePath("texts")};
    auto w = kezo::test::newPanelWindow(asker, saves);
    PanelDatabase& db = w->panel();
    kezo::test::giveGlyphs(db);
    const struct {
        ItemKind kind;
        const char* form;
        const char* number;
        const char* text;
    } typed[] = {
        {ItemKind::Lines, "FormEdLINKA", "12", "L12"},
        {ItemKind::Destinations, "FormEdCIL", "100", "Nadrazi"},
        {ItemKind::Stops, "FormEdZAST", "5", "Namesti"},
        {ItemKind::Mim, "FormEdMIM", "3", "Vyluka"},
    };
    // Indexed by the value of ItemKind, so each kind can be compared with its own records after
    // the file has been read again.
    std::array<std::vector<std::string>, kItemKinds> before;
    for (const auto& t : typed) {
        auto* editor = w->findChild<TFormEdItem*>(QString::fromLatin1(t.form));
        ASSERT_NE(editor, nullptr) << t.form;
        QTest::keyClicks(editor->findChild<QLineEdit*>("Edit1"), QString::fromUtf8(t.text));
        QTest::keyClicks(editor->findChild<QLineEdit*>("EditN"), QString::fromLatin1(t.number));
        QTest::mouseClick(editor->findChild<QPushButton*>("ButtonULOZ"), Qt::LeftButton);
        const ItemList& list = db.list(t.kind);
        ASSERT_EQ(list.count(), 1) << t.form;
        // The records hold their text in code page 1250, so the typed text is converted before it
        // is looked for. It is searched for, not compared, because the entry may hold more than
        // the bare text.
        EXPECT_NE(list.entry(0).find(kezo::toCp1250(QString::fromUtf8(t.text))), std::string::npos) << t.form;
        // The whole entry is kept, byte for byte as the editor stored it, so the comparison at the
        // end also covers what stands around the typed text.
        before[size_t(t.kind)] = {list.entry(0)};
    }
    w->MenuUlozJakoClick();
    const QString file = dir.filePath("texts.hex");
    ASSERT_EQ(w->FileName, file);
    w->MenuZavritClick();
    for (const auto& t : typed)
        EXPECT_TRUE(db.list(t.kind).empty()) << t.form;

    w->MenuFN1Click(1);
    ASSERT_EQ(w->FileName, file);
    for (const auto& t : typed) {
        const ItemList& list = db.list(t.kind);
        std::vector<std::string> after;
        for (int i = 0; i < list.count(); ++i)
            after.push_back(list.entry(i));
        EXPECT_EQ(after, before[size_t(t.kind)]) << t.form;
    }
    w.reset();
    QSettings("Kezo", "gKEZO1").clear();
}

// --- opening is all or nothing ---

namespace {

// Intel HEX lines of a file (without their CR LF).
std::vector<std::string> hexLines(const std::string& hex)
{
    std::vector<std::string> out;
    // The step of 2 passes over CR LF. A file ending in CR LF gives no empty last line, and one
    // without it still gives its last line, as e is then the size and the loop ends.
    for (size_t i = 0; i < hex.size();) {
        size_t e = hex.find("\r\n", i);
        if (e == std::string::npos)
            e = hex.size();
        out.push_back(hex.substr(i, e - i));
        i = e + 2;
    }
    return out;
}

// The reverse of hexLines: the last line gets its CR LF as well.
std::string joinHex(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& l : lines)
        out += l + "\r\n";
    return out;
}

// The record's check sum made right again after a change of its bytes.
std::string withChecksum(std::string line)
{
    // The line must start with a colon and end with the two digits of the old sum, which are cut
    // off here. The new sum is the two's complement of the remaining bytes modulo 256. For
    // ":00000001FF" the bytes add up to 1, and minus 1 as a byte is FF again.
    line.resize(line.size() - 2);
    uint8_t sum = 0;
    // Starts at 1 to leave out the colon, and takes two digits for each byte.
    for (size_t i = 1; i + 1 < line.size(); i += 2)
        sum = uint8_t(sum + std::stoi(line.substr(i, 2), nullptr, 16));
    AppendHexByte(line, uint8_t(-sum));
    return line;
}

std::unique_ptr<PanelDatabase> documentWith(const std::string& stopText, int stops)
{
    auto db = std::make_unique<PanelDatabase>();
    // Codes 32 to 127 of font 3 get a glyph, so the texts used here have their characters in the
    // font.
    for (int c = 32; c < 128; ++c)
        db->Fonts[3][size_t(c)].reset(5, 8);
    for (int i = 1; i <= stops; ++i)
        db->ZASTAVKY.insert(itemKey(i), stopText + "\r");
    db->CILE.insert("0100", "CIL\r");
    return db;
}

} // namespace

TEST(MainWindowImages, DamagedFileLeavesTheOpenDocumentAsItWas)
{
    QStandardPaths::setTestModeEnabled(true);
    QSettings("Kezo", "gKEZO1").clear();
    QTemporaryDir dir;
    kezo::test::ScriptedAsker asker;
    const QString a = dir.filePath("a.hex");
    ASSERT_TRUE(WritePanelImage(*documentWith("A", 3), a.toStdString(), ImageContainer::IntelHex, asker));
    const QString b = dir.filePath("b.hex");
    // The text and the number of stops differ from those of a, so even a partly read b would show
    // in the comparison. The 40 stops also make the file long enough for the damage below.
    ASSERT_TRUE(WritePanelImage(*documentWith("Stop B", 40), b.toStdString(), ImageContainer::IntelHex, asker));
    const std::vector<std::string> good = hexLines(kezo::test::readFile(b));
    ASSERT_GT(good.size(), 8u);

    auto cut = good;
    cut.resize(2); // the header's two records, then nothing
    auto badSum = good;
    std::string& line = badSum[good.size() - 3];
    // The last digit of the check sum becomes a different one whatever it was: 0 turns into 1,
    // anything else into 0.
    line.back() = line.back() == '0' ? '1' : '0';
    auto badType = good;
    // In a record the colon, the byte count (2 digits), the address (4) and the type (2) come
    // first, so index 9 is the first data byte. The check sum is made right again, so that the
    // refusal comes from that byte and not from the sum.
    badType[0].replace(9, 2, "00");
    badType[0] = withChecksum(badType[0]);
    const std::string bPath = QDir::toNativeSeparators(b).toStdString();
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"cut after the header", joinHex(cut), "Čtení za koncem souboru\r" + bPath},
        {"bad checksum in a record line", joinHex(badSum), "Chyba kontrolního součtu\r" + bPath},
        {"wrong type byte", joinHex(badType), "Nesprávný typ databáze panelu\r" + bPath},
    };

    // No image reader is set here, so the window uses its own and the damaged files go through the
    // real reading code.
    auto w = std::make_unique<TFormMAIN>();
    w->setAsker(&asker);
    QStringList opens;
    w->setOpenDialog([&opens](QString& f, int& filter) {
        if (opens.isEmpty())
            return false;
        f = opens.takeFirst();
        filter = 1;
        return true;
    });
    opens << a;
    w->MenuOtevriClick();
    ASSERT_EQ(w->FileName, a);
    // Marked as modified so that the test also covers the mark: a refused open must not take it
    // away, even after No to the question.
    w->setModified();
    asker.replies = {};
    // A copy of the whole database, compared after every attempt. It is taken once, so changes
    // that added up over the three cases would show too.
    const PanelDatabase before = w->panel();
    const char* menus[] = {"MenuUloz", "MenuUlozJako", "MenuZavrit", "MenuEdFONT", "MenuEdZAST", "MenuKonfig"};
    auto menuStates = [&] {
        std::vector<bool> on;
        for (const char* m : menus)
            on.push_back(w->findChild<QAction*>(m)->isEnabled());
        return on;
    };
    const std::vector<bool> menusBefore = menuStates();
    auto* stopPicker = w->findChild<QComboBox*>("ComboBoxZAST");
    ASSERT_EQ(stopPicker->count(), 3);

    for (const Case& c : cases) {
        ASSERT_TRUE(kezo::test::writeFile(b, c.bytes));
        // Emptied for each case, or a message from the case before could pass for this one. The
        // question comes first and the refusal last, hence back().
        asker.texts.clear();
        asker.replies = {Reply::No}; // the save-changes question: the document stays modified only in memory
        opens << b;
        w->MenuOtevriClick();
        EXPECT_EQ(asker.texts.back(), c.message) << c.what;
        EXPECT_TRUE(sameDatabase(w->panel(), before)) << c.what;
        EXPECT_EQ(w->FileName, a) << c.what;
        EXPECT_EQ(w->windowTitle(), "gKEZO1 - " + a) << c.what;
        EXPECT_EQ(menuStates(), menusBefore) << c.what;
        EXPECT_TRUE(w->Modified) << c.what;
        EXPECT_EQ(stopPicker->count(), 3) << c.what;
        EXPECT_EQ(stopPicker->itemText(0), "0001") << c.what;
    }
    w.reset();
    QSettings("Kezo", "gKEZO1").clear();
}

// --- destinations above 999 ---

TEST(MainWindowImages, ThreeDigitDestinationsAreRefusedWhileADestinationAbove999Exists)
{
    QTemporaryDir dir;
    kezo::test::ScriptedAsker asker;
    QStringList saves{dir.filePath("four")};
    auto w = kezo::test::newPanelWindow(asker, saves);
    PanelDatabase& db = w->panel();
    kezo::test::giveGlyphs(db);
    TFormKONF* k = w->formKonf();
    k->LoadFromPanel();
    auto* zc = k->findChild<QCheckBox*>("CheckBox_zC");
    if (!zc->isChecked())
        zc->click();
    k->ButtonNASTAVClick();
    ASSERT_TRUE(db.ibisEnabled(Ibis_zC));
    // 0234 fits three digits and 1234 does not, so the message must name 1234 and leave out the
    // other.
    db.CILE.insert("0234", "Brno\r");
    db.CILE.insert("1234", "Praha\r");

    // every way of the dialog to three digits tells of 1234 and changes nothing
    const struct {
        const char* what;
        std::function<void()> change;
    } switches[] = {
        {"zC cleared", [&] { zc->click(); }},
        {"firmware 1.xx", [&] { k->ComboBoxFWChange(0); }},
        {"panel type 0", [&] { k->ComboBoxPanelChange(0); }},
    };
    const PanelDatabase before = db;
    w->Modified = false;
    for (const auto& s : switches) {
        // Fills the dialog from the unchanged database again, which takes back the previous
        // switch. The check of zC makes sure that each case starts from four digits.
        k->LoadFromPanel();
        ASSERT_TRUE(zc->isChecked()) << s.what;
        s.change();
        asker.texts.clear();
        k->ButtonNASTAVClick();
        // The full list is compared, not just its last entry, so a second message would fail the
        // test as well.
        EXPECT_EQ(asker.texts, std::vector<std::string>{"Data obsahují cíl s číslem větším než 999\r[1234]"})
            << s.what;
        EXPECT_TRUE(sameDatabase(db, before)) << s.what;
        EXPECT_FALSE(w->Modified) << s.what;
    }
    w.reset();
    QSettings("Kezo", "gKEZO1").clear();
}

TEST(MainWindowImages, SaveAsRefusesADestinationItsThreeDigitsCannotHoldAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    kezo::test::ScriptedAsker asker;
    const QString four = dir.filePath("four.hex");
    const QString three = dir.filePath("three.hex");
    QStringList saves{four};
    auto w = kezo::test::newPanelWindow(asker, saves);
    PanelDatabase& db = w->panel();
    kezo::test::giveGlyphs(db);
    db.setIbis(Ibis_z, false);
    db.setIbis(Ibis_zC, true);
    db.CILE.insert("0234", "Brno\r");
    db.CILE.insert("1234", "Praha\r");
    w->setModified();
    w->MenuUlozJakoClick();
    ASSERT_EQ(w->FileName, four);

    // the same image as another program left it: four-digit destination records under the command "z"
    std::vector<std::string> lines = hexLines(kezo::test::readFile(four));
    std::string& header = lines[0];
    // Data begins at index 9 and a byte takes two digits, so index 15 is the fourth data byte.
    // Here 0x20 stands for "zC" and 0x02 for "z"; the check makes sure that the first is set and
    // the second clear, as configured above.
    const uint8_t commands = uint8_t(std::stoi(header.substr(15, 2), nullptr, 16));
    ASSERT_EQ(commands & 0x22, 0x20);
    // Exchanges the two command bits and leaves the others alone: 0x20 would become 0x02. The
    // destination records keep their four digits, and the check sum is corrected afterwards, or
    // the header would be refused.
    header.replace(15, 2, [&] {
        std::string b;
        AppendHexByte(b, uint8_t((commands & ~0x20) | 0x02));
        return b;
    }());
    header = withChecksum(header);
    ASSERT_TRUE(kezo::test::writeFile(three, joinHex(lines)));
    w->setOpenDialog([&three](QString& f, int& filter) {
        f = three;
        filter = 1;
        return true;
    });
    w->MenuOtevriClick();
    ASSERT_EQ(w->FileName, three);
    ASSERT_TRUE(db.ibisEnabled(Ibis_z));
    ASSERT_FALSE(db.ibisEnabled(Ibis_zC));
    // Reading keeps both records with their full numbers, although the command in the header
    // allows three digits. The trouble comes at writing.
    ASSERT_EQ(db.CILE.count(), 2);

    // Uložit jako over the old file: 1234 would be written as 234 beside 234
    const std::string old = kezo::test::readFile(three);
    // Added after the window was built: the list was handed over then, and the save dialog takes
    // its next answer from it.
    saves << three;
    asker.texts.clear();
    w->setModified();
    w->MenuUlozJakoClick();
    ASSERT_FALSE(asker.texts.empty());
    EXPECT_EQ(asker.texts.back(), "Chybné nebo příliš velké číslo!\r[1234]");
    // The old file must be the same byte for byte, so the refusal has to come before the target is
    // touched. The document stays modified, since nothing was saved.
    EXPECT_EQ(kezo::test::readFile(three), old);
    EXPECT_TRUE(w->Modified);
    EXPECT_EQ(db.CILE.count(), 2);
    w.reset();
    QSettings("Kezo", "gKEZO1").clear();
}

// The destinations editor numbers with the digits the configuration gives, opened after the switch to four digits
// or already open before it.
TEST(MainWindowImages, FourDigitDestinationsTypedAfterTheConfigurationSwitchesToThem)
{
    for (const bool openBefore : {false, true}) {
        kezo::test::ScriptedAsker asker;
        QStringList saves;
        auto w = kezo::test::newPanelWindow(asker, saves);
        PanelDatabase& db = w->panel();
        kezo::test::giveGlyphs(db);
        ASSERT_FALSE(db.ibisEnabled(Ibis_zC));
        w->show();
        ASSERT_TRUE(kezo::test::waitActive(w.get()));
        auto* editor = w->findChild<TFormEdItem*>("FormEdCIL");
        ASSERT_NE(editor, nullptr);
        auto* n = editor->findChild<QLineEdit*>("EditN");
        // ASSERT_TRUE leaves just this lambda when it fails. The test function goes on, and
        // openBefore in the message tells which round it was.
        auto openEditor = [&] {
            w->findChild<QAction*>("MenuEdCIL")->trigger();
            ASSERT_TRUE(kezo::test::waitActive(editor)) << openBefore;
        };
        if (openBefore) {
            openEditor();
            // The field takes three digits at this point, so the typed 4 is dropped.
            QTest::keyClicks(n, QStringLiteral("1234"));
            EXPECT_EQ(n->text(), QStringLiteral("123")) << "three digits before the switch";
            // The field is emptied by keys, as a user would do it, so that the number typed after
            // the switch starts from nothing.
            QTest::keyClick(n, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(n, Qt::Key_Backspace);
        }

        bool set = false;
        // The handler is set up before the menu action, because the dialog keeps trigger from
        // returning. The flag set shows that the dialog really came up and was confirmed.
        onModal("FormKONF", [&set](QWidget* k) {
            auto* zc = k->findChild<QCheckBox*>("CheckBox_zC");
            if (!zc->isChecked())
                zc->click();
            QTest::mouseClick(k->findChild<QPushButton*>("ButtonNASTAV"), Qt::LeftButton);
            set = true;
        });
        w->findChild<QAction*>("MenuKonfig")->trigger();
        ASSERT_TRUE(set) << openBefore;
        ASSERT_TRUE(db.ibisEnabled(Ibis_zC)) << openBefore;

        // In the round with openBefore the editor can still be open. It is then used as it stands,
        // which tests that an open editor takes over the new number of digits.
        if (!editor->isVisible())
            openEditor();
        n->setFocus();
        QTest::keyClicks(n, QStringLiteral("1234"));
        EXPECT_EQ(n->text(), QStringLiteral("1234")) << openBefore;
        QTest::keyClick(n, Qt::Key_Return);
        QTest::keyClicks(editor->findChild<QLineEdit*>("Edit1"), QStringLiteral("Praha"));
        QTest::mouseClick(editor->findChild<QPushButton*>("ButtonULOZ"), Qt::LeftButton);
        ASSERT_EQ(db.CILE.count(), 1) << openBefore;
        EXPECT_EQ(db.CILE.key(0), "1234") << openBefore;
        // Storing the record must not cut the number in the field back to three digits. The limit
        // of the up-down, 9999, has to fit four digits as well.
        EXPECT_EQ(n->text(), QStringLiteral("1234")) << openBefore;
        EXPECT_EQ(editor->findChild<QSpinBox*>("UpDownN")->maximum(), 9999) << openBefore;
        editor->close();
        w.reset();
        QSettings("Kezo", "gKEZO1").clear();
    }
}
