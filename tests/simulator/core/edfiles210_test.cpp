// The text editor's record files (both ways, exact bytes, KEZ's key widths and messages), "Přidat" with each answer
// of the overwrite question, the section import from a panel image, and the editor after an import.
#include "simulator/core/edfiles210.h"

#include "simulator/core/ed210.h"
#include "simulator/core/paneldatabase.h"
#include "simulator/core/panelimage.h"
#include "simulator/core/simulation.h"
#include "support/dotfont.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::kez;

namespace {

// Builds the bytes of one record as the files hold it: the key, a two-byte length with the low
// byte first, then the code. rec("123", "B\r") gives '1' '2' '3' 02 00 'B' CR. The key carries no
// length of its own, so a reader has to know its width beforehand. The length word holds at most
// 65535; a longer code would wrap here without notice.
std::string rec(const std::string& key, const std::string& code)
{
    return key + char(code.size() & 0xFF) + char(code.size() >> 8) + code;
}

std::vector<std::string> entries(const ItemList& l) { return l.entries(); }

class RecordFiles : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    // ASSERT_TRUE returns only from this helper, so after a failed write the calling test still
    // runs on, already marked as failed.
    void put(const std::string& name, const std::string& bytes)
    {
        ASSERT_TRUE(test::writeFile(QString::fromStdString(path(name)), bytes));
    }
    std::string bytesOf(const std::string& name) const { return test::readFile(QString::fromStdString(path(name))); }

    // Declared first and so destroyed last: the directory and its files outlive the other members.
    QTemporaryDir dir;
    std::unique_ptr<PanelDatabase> db = std::make_unique<PanelDatabase>(3, 5, 16, 60);
    // Collects in texts every question and message raised. Nothing empties it between the cases of
    // one test, so loops that compare texts clear it themselves.
    test::ScriptedAsker asker;
    ProgressHost host;
};

} // namespace

TEST_F(RecordFiles, EachKindWrittenWithItsKeysAndReadBackExactly)
{
    struct Case {
        ItemKind kind;
        int digits;
        // Keys are always four characters in the list, while the file gets only the last c.digits
        // of them: with 3 digits "0123" is written as 123 and "XXXX" as XXX.
        std::vector<std::pair<std::string, std::string>> list;
        std::string file;
        std::string bytes;
    } cases[] = {
        {ItemKind::Destinations, 3, {{"0123", "B\r"}, {"XXXX", "\x0a" "A\r"}}, "c.cil",
         rec("123", "B\r") + rec("XXX", "\x0a" "A\r")},
        {ItemKind::Destinations, 4, {{"1234", "B\r"}, {"XXXX", "A\r"}}, "c.ci4", rec("1234", "B\r") + rec("XXXX", "A\r")},
        {ItemKind::Lines, 3, {{"0012", "L\nM\r"}, {"0999", "N\r"}}, "l.lin", rec("012", "L\nM\r") + rec("999", "N\r")},
        {ItemKind::Stops, 4, {{"0001", "S\r"}, {"9999", "T\r"}}, "s.dru", rec("0001", "S\r") + rec("9999", "T\r")},
    };
    for (const Case& c : cases) {
        PanelDatabase& d = *db;
        d.list(c.kind).clear();
        for (const auto& [key, code] : c.list)
            d.list(c.kind).insert(key, code);
        d.list(c.kind).insert("0500", ""); // a record without code is not written
        // The second pass writes over the file left by the first. No question may come of that,
        // since asking before replacing belongs to the menu command and not to ExportTexts.
        for (bool modified : {false, true}) {
            d.Modified = modified;
            ASSERT_TRUE(ExportTexts(d, c.kind, c.digits, path(c.file), asker)) << c.file;
            EXPECT_EQ(d.Modified, modified) << "an export leaves the modified flag";
        }
        EXPECT_EQ(bytesOf(c.file), c.bytes) << c.file;

        // A second, empty database shows that the texts come from the file and not from what d
        // still holds.
        auto other = std::make_unique<PanelDatabase>(0, 5, 16, 60);
        EXPECT_EQ(importRecordFile(*other, c.kind, c.digits, path(c.file), false, asker, host), RecordImport::Complete);
        // An entry reads as the key, two spaces and the code, so this also checks that a
        // three-character key comes back as four. The cases list their keys in the list's own
        // order, otherwise the comparison would fail.
        std::vector<std::string> expected;
        for (const auto& [key, code] : c.list)
            expected.push_back(key + "  " + code);
        EXPECT_EQ(entries(other->list(c.kind)), expected) << c.file;
    }
    EXPECT_TRUE(asker.texts.empty());
}

TEST_F(RecordFiles, KeyWidthsExtensionsAndBadKeys)
{
    // What follows the message is the last key taken, in its four-character form, or "..." when
    // the very first record is refused. In x.lin 012 is taken and XXX is no line number, so the
    // text ends in 0012 and the sound record 345 behind it is not reached.
    const std::string damagedLines = "Chyba v databázi linek\rNačteno pouze po číslo ";
    const std::string damagedDest = "Chyba v databázi cílů\rNačteno pouze po číslo ";
    // The extension can set the key width of the file apart from the digits of the panel. d.ci4 is
    // read four characters wide even with digits 3: 0123 still fits such a panel, but 1234 does
    // not and ends the import. In the truncated d.cil the second record is 3 + 2 + 2 = 7 bytes cut
    // to 6, so only 123 is kept.
    struct Case {
        const char* name;
        ItemKind kind;
        int digits;
        std::string bytes;
        std::vector<std::string> keys;
        std::string message; // empty: none
    } cases[] = {
        {"L.LIN", ItemKind::Lines, 3, rec("012", "a\r") + rec("345", "b\r"), {"0012", "0345"}, ""},
        {"x.lin", ItemKind::Lines, 3, rec("012", "a\r") + rec("XXX", "b\r") + rec("345", "c\r"), {"0012"},
         damagedLines + "0012"},
        {"x.lin", ItemKind::Lines, 3, rec("X12", "a\r"), {}, damagedLines + "..."},
        {"d.dat", ItemKind::Destinations, 4, rec("0123", "a\r") + rec("XXXX", "b\r"), {"0123", "XXXX"}, ""},
        {"d.ci4", ItemKind::Destinations, 3, rec("0123", "a\r") + rec("1234", "b\r"), {"0123"}, damagedDest + "0123"},
        {"d.ci4", ItemKind::Destinations, 4, rec("0123", "a\r") + rec("1234", "b\r"), {"0123", "1234"}, ""},
        {"d.cil", ItemKind::Destinations, 3, rec("1X2", "a\r"), {}, damagedDest + "..."},
        {"d.cil", ItemKind::Destinations, 3, rec("123", "a\r") + rec("456", "b\r").substr(0, 6), {"0123"},
         "Čtení za koncem souboru"},
        // 65535 bytes without a CR: the CR the reading adds would pass the length word
        {"long.dru", ItemKind::Stops, 4, rec("0001", std::string(0xFFFF, 'A')) + rec("0002", "b\r"), {"0002"},
         "Záznam 0001 je delší než 65535 bajtů"},
        {"s.dru", ItemKind::Stops, 4, rec("0001", "a\r") + rec("0002", "") + rec("0003", "c\rrest"),
         {"0001", "0003"}, ""},
    };
    for (const Case& c : cases) {
        asker.texts.clear();
        put(c.name, c.bytes);
        db->list(c.kind).clear();
        importRecordFile(*db, c.kind, c.digits, path(c.name), false, asker, host);
        std::vector<std::string> keys;
        for (const std::string& e : db->list(c.kind).entries())
            keys.push_back(e.substr(0, 4));
        EXPECT_EQ(keys, c.keys) << c.name << " " << c.bytes;
        // front() needs a non-empty vector. The streamed part is evaluated only when the check
        // fails, which is just when there is a text to show.
        if (c.message.empty())
            EXPECT_TRUE(asker.texts.empty()) << c.name << ": " << asker.texts.front();
        else if (c.message.starts_with("Záznam")) // asked, and Yes (the default) leaves the record out
            EXPECT_EQ(asker.texts, std::vector<std::string>{c.message + "\r" + path(c.name) + "\rPokračovat?"});
        else // the file is named on a line of its own, as in the other panel programs
            EXPECT_EQ(asker.texts, std::vector<std::string>{c.message + "\r" + path(c.name)}) << c.name;
    }
    // Relies on s.dru being the last case, as its stops are still in the list. Index 1 is 0003
    // because the empty record 0002 was passed over.
    EXPECT_EQ(db->ZASTAVKY.data(1), "c\r") << "the code up to its first CR";
}

// The fifth argument true adds to the list instead of replacing it. Only a key already present
// raises a question, so 0004 goes in unasked and three is the most that can be asked.
TEST_F(RecordFiles, AddAsksForEachExistingStop)
{
    using O = OverwriteReply;
    put("s.dru", rec("0001", "new1\r") + rec("0002", "new2\r") + rec("0003", "new3\r") + rec("0004", "new4\r"));
    struct Case {
        std::vector<O> answers;
        std::vector<std::string> data; // of 0001-0004, empty when missing
        // Shows when the "all" answers take over: Skip then OverwriteAll keeps 0001, replaces 0002
        // and 0003, and asks twice, not three times. Storno at 0002 keeps the old 0002 and 0003
        // and never adds 0004, but 0001, replaced before it, stays new.
        size_t questions;
    } cases[] = {
        {{O::Overwrite, O::Skip, O::Overwrite}, {"new1\r", "old2\r", "new3\r", "new4\r"}, 3},
        {{O::Skip, O::OverwriteAll}, {"old1\r", "new2\r", "new3\r", "new4\r"}, 2},
        {{O::SkipAll}, {"old1\r", "old2\r", "old3\r", "new4\r"}, 1},
        {{O::Overwrite, O::Storno}, {"new1\r", "old2\r", "old3\r", ""}, 2}, // Storno ends after that record
    };
    for (const Case& c : cases) {
        ItemList& stops = db->ZASTAVKY;
        stops.clear();
        // k[3] is the last digit of the key, so "0002" gets the code "old2\r".
        for (const char* k : {"0001", "0002", "0003"})
            stops.insert(k, std::string("old") + k[3] + "\r");
        asker.texts.clear();
        asker.overwriteReplies.assign(c.answers.begin(), c.answers.end());
        importRecordFile(*db, ItemKind::Stops, 4, path("s.dru"), true, asker, host);
        std::vector<std::string> data;
        for (const char* k : {"0001", "0002", "0003", "0004"}) {
            const int i = stops.find(k);
            data.push_back(i < 0 ? std::string() : stops.data(i));
        }
        EXPECT_EQ(data, c.data);
        // An ASSERT, because front() below needs at least one text.
        ASSERT_EQ(asker.texts.size(), c.questions);
        EXPECT_EQ(asker.texts.front(), "Zastávka 0001 již existuje! \rPřepsat ji?");
    }
}

TEST_F(RecordFiles, UnreadableFileLeavesTheListAndStopFromTheHost)
{
    db->CILE.insert("0001", "a\r");
    EXPECT_EQ(importRecordFile(*db, ItemKind::Destinations, 3, path("none.cil"), false, asker, host),
              RecordImport::NotOpened);
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Odepřen přístup k souboru " + path("none.cil")});
    // Even a replacing import leaves the old list alone when the file cannot be opened.
    EXPECT_EQ(db->CILE.count(), 1);

    // The frame begins to close while the progress lets events run.
    struct ClosingHost : ProgressHost {
        // Raises the stop flag from inside the import, at its first progress report, as an event
        // handler would.
        void setProgress(int) override { StopImport = true; }
    } closing;
    put("c.cil", rec("001", "a\r") + rec("002", "b\r") + rec("003", "c\r"));
    EXPECT_EQ(importRecordFile(*db, ItemKind::Destinations, 3, path("c.cil"), false, asker, closing),
              RecordImport::Ended);
    EXPECT_EQ(db->CILE.count(), 1) << "the record under way is taken, then the import stops";
}

// --- the commands over the editor ---

class EditorFiles : public RecordFiles {
protected:
    // Each test calls this first, since the editor objects do not exist before it. FileDir is set
    // before the commands run because the dialog request carries it as its directory.
    void open(int kind)
    {
        db->Config.IbisCommands.set(OuterCommand::z, true);
        db->FileDir = dir.path().toStdString();
        sim = std::make_unique<PanelSimulation>(*db);
        ed = std::make_unique<Ed210Editor>(*db, sim.get(), asker);
        ed->Activate(kind, -1);
        // Stands in for the file dialog: it records the request and returns the present answer, so
        // a test sets answer before each command.
        files = std::make_unique<Ed210Files>(*ed, asker, host, [this](const FileDialogRequest& r) {
            requests.push_back(r);
            return answer;
        });
    }
    // The order matters: members are destroyed in reverse, so files goes before the editor it
    // refers to, and the editor before its simulation.
    std::unique_ptr<PanelSimulation> sim;
    std::unique_ptr<Ed210Editor> ed;
    std::unique_ptr<Ed210Files> files;
    std::vector<FileDialogRequest> requests;
    // The path and the chosen filter, counted from 1: for destinations 1 is *.cil and 2 is *.hex.
    // A default answer means the dialog was cancelled.
    FileDialogAnswer answer;
};

TEST_F(EditorFiles, LoadShowsTheFirstRecordAndMarksThePanel)
{
    open(EdDestinations);
    db->CILE.insert("0777", "old\r");
    put("c.cil", rec("XXX", "S\r") + rec("005", "E\r"));
    answer = {path("c.cil"), 1};
    ASSERT_TRUE(files->MenuNactiClick(false));
    // Refers into the requests vector, so it must not be used after the next command, whose
    // push_back may move the elements.
    const FileDialogRequest& r = requests.back();
    EXPECT_FALSE(r.save);
    EXPECT_EQ(r.title, "[3]  Načíst");
    EXPECT_EQ(r.dir, dir.path().toStdString());
    ASSERT_EQ(r.filters.size(), 2u);
    EXPECT_EQ(r.filters[0], (std::pair<std::string, std::string>{"soubor cílů (*.cil)", "*.cil"}));
    EXPECT_EQ(r.filters[1], (std::pair<std::string, std::string>{"databáze panelu (*.hex)", "*.hex"}));
    EXPECT_EQ(db->CILE.count(), 2) << "Načíst replaces the list";
    // The highest index, that is the count less one, which makes it -1 for an empty list.
    EXPECT_EQ(ed->UpDownMax, 1);
    EXPECT_EQ(ed->UpDownPosition, 0);
    // 005 is second in the file but first in the list, where digits sort ahead of XXX.
    EXPECT_EQ(ed->EditN, "005");
    EXPECT_EQ(ed->Code, "E\r");
    EXPECT_TRUE(ed->DataMenusEnabled);
    EXPECT_TRUE(db->Modified);
    EXPECT_EQ(files->FileName, path("c.cil"));

    // A file that reads nothing still refreshes and marks the panel; one that cannot be opened changes nothing.
    put("empty.cil", "");
    db->Modified = false;
    answer = {path("empty.cil"), 1};
    ASSERT_TRUE(files->MenuNactiClick(false));
    EXPECT_EQ(ed->UpDownMax, -1);
    EXPECT_EQ(ed->UpDownPosition, -1);
    EXPECT_TRUE(ed->EditN.empty());
    EXPECT_TRUE(db->Modified);
    db->Modified = false;
    answer = {path("none.cil"), 1};
    EXPECT_FALSE(files->MenuNactiClick(true));
    EXPECT_FALSE(db->Modified);
    answer = {};
    EXPECT_FALSE(files->MenuNactiClick(true)) << "cancelled";
    EXPECT_EQ(requests.back().title, "[3]  Přidat");
}

TEST_F(EditorFiles, SaveAsAppendsTheExtensionAndAsksBeforeReplacing)
{
    open(EdLines);
    db->LINKY.insert("0042", "L\r");
    answer = {path("linky"), 1};
    ASSERT_TRUE(files->MenuUlozJakoClick());
    const FileDialogRequest& r = requests.back();
    EXPECT_TRUE(r.save);
    EXPECT_EQ(r.title, "[3]  Uložit jako");
    EXPECT_EQ(r.filters, (std::vector<std::pair<std::string, std::string>>{{"soubor linek (*.lin)", "*.lin"}}));
    EXPECT_EQ(bytesOf("linky.lin"), rec("042", "L\r"));
    EXPECT_EQ(files->FileName, path("linky.lin"));

    db->LINKY.insert("0043", "M\r");
    // The answer is still "linky" without an extension. The question names linky.lin, so the
    // extension is added before the check for an existing file.
    asker.replies = {Reply::No};
    EXPECT_FALSE(files->MenuUlozJakoClick());
    EXPECT_EQ(asker.texts.back(), "Soubor " + path("linky.lin") + " již existuje. \rPřepsat ho?");
    EXPECT_EQ(bytesOf("linky.lin"), rec("042", "L\r")) << "No keeps the file";
    asker.replies = {Reply::Yes};
    ASSERT_TRUE(files->MenuUlozJakoClick());
    EXPECT_EQ(bytesOf("linky.lin"), rec("042", "L\r") + rec("043", "M\r"));

    answer = {path("upper.LIN"), 1};
    ASSERT_TRUE(files->MenuUlozJakoClick());
    // The proposal is the name saved last, without its directory and extension.
    EXPECT_EQ(requests.back().proposed, "linky");
    EXPECT_EQ(files->FileName, path("upper.LIN")) << "the extension in capitals is the kind's";
}

TEST_F(EditorFiles, SectionFromAPanelImage)
{
    auto source = std::make_unique<PanelDatabase>(3, 5, 16, 60);
    source->Fonts.setGlyph(0, 'A', test::glyphOf({"#"}));
    source->ZASTAVKY.insert("0001", "one\r");
    source->ZASTAVKY.insert("0002", "two\r");
    ASSERT_TRUE(savePanelImage(*source, path("src.hex"), asker)) << asker.texts.back();

    open(EdStops);
    db->ZASTAVKY.insert("0002", "old\r");
    db->ZASTAVKY.insert("0009", "nine\r");
    // One reply is enough, as 0002 is the only key on both sides. 0001 is added unasked and 0009
    // stays.
    asker.overwriteReplies = {OverwriteReply::Skip};
    answer = {path("src.hex"), 2};
    ASSERT_TRUE(files->MenuNactiClick(true));
    EXPECT_EQ(entries(db->ZASTAVKY), (std::vector<std::string>{"0001  one\r", "0002  old\r", "0009  nine\r"}));
    EXPECT_EQ(ed->UpDownMax, 2);
    EXPECT_TRUE(db->Modified);

    answer = {path("src.hex"), 2};
    ASSERT_TRUE(files->MenuNactiClick(false));
    // Loading without adding replaces the list: 0009 is gone and 0002 now has the text of the
    // image.
    EXPECT_EQ(entries(db->ZASTAVKY), (std::vector<std::string>{"0001  one\r", "0002  two\r"}));
}

TEST_F(RecordFiles, AKeyTheWidthCannotShowOrARecordTooLongIsRefusedByName)
{
    struct Case {
        const char* name;
        ItemKind kind;
        int digits;
        std::string key, code;
        std::string message;
    } cases[] = {
        {"c.cil", ItemKind::Destinations, 3, "1234", "P\r", "Chybné nebo příliš velké číslo!\r[1234]"},
        {"l.lin", ItemKind::Lines, 3, "1000", "L\r", "Chybné nebo příliš velké číslo!\r[1000]"},
        {"s.dru", ItemKind::Stops, 4, "0001", std::string(70002, 'A') + "\r", "Záznam 0001 je delší než 65535 bajtů"},
    };
    for (const Case& c : cases) {
        put(c.name, "old");
        db->list(c.kind).clear();
        // A record that can be written stands beside the refused one. With three digits, 1234 cut
        // to its last three would also collide with this 234.
        db->list(c.kind).insert("0234", "B\r");
        db->list(c.kind).insert(c.key, c.code);
        asker.texts.clear();
        EXPECT_FALSE(ExportTexts(*db, c.kind, c.digits, path(c.name), asker)) << c.name;
        EXPECT_EQ(asker.texts, std::vector<std::string>{c.message}) << c.name;
        // The old bytes must survive, so a refused export may not empty or partly write the file,
        // even when a good record comes before the bad one.
        EXPECT_EQ(bytesOf(c.name), "old") << c.name;
    }
}
