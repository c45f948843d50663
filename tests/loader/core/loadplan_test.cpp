/*
 * Exercises the planning and running of panel loads and erases without hardware. OpenLoadLines or
 * OpenEraseLines turns a prepared LoaderState into lines, a test may adjust the choices on them,
 * and RunLoad or RunErase carries them out through a LoadOps object that records its calls. The
 * recorded order and the returned text are then compared; result codes and the announcer's program
 * variant are checked directly.
 */
#include "loader/core/loadplan.h"

#include <gtest/gtest.h>
#include <map>

using namespace kzloader;

namespace {

// Turns loads, erases, progress texts and sleeps into strings in one list, so their relative order
// can be compared and no time is spent waiting. A load returns 0 unless codes holds its path; an
// erase fails, with 68, only at address eraseFailsAt.
struct RecordingOps : LoadOps {
    std::map<QString, int> codes;   // path -> result
    int eraseFailsAt = -1;
    std::vector<QString> calls;
    int loadFileIntoPanel(int a, const QString& path, FileWhat what) override
    {
        // The last number tells the kind of file: 0 data, 1 program, 2 configuration.
        calls.push_back(QStringLiteral("load %1 %2 %3").arg(a).arg(path).arg(int(what)));
        return codes.count(path) ? codes[path] : 0;
    }
    int erasePanelFlash(int a, int memory) override
    {
        calls.push_back(QStringLiteral("erase %1 %2").arg(a).arg(memory));
        return a == eraseFailsAt ? 68 : 0;
    }
    void progressText(const QString& t) override { calls.push_back(t); }
    void closeProgress() override {}
    void sleep(int ms) override { calls.push_back(QStringLiteral("sleep %1").arg(ms)); }
};

// A computer at 16, a KZ 210 panel at 3, a flash panel at 5.
LoaderState vehicle()
{
    LoaderState s;
    auto put = [&](int r, int a, const char* typ, int kind) {
        s.t.Periferie[a].Pritomen = 1;
        s.t.device(a).Typ = QString::fromLatin1(typ);
        s.t.device(a).Druh = static_cast<uint8_t>(kind);
        // The last three fields are the configuration, data and program paths, in that order. The
        // address inside the last two shows in the recorded calls which panel got which file.
        s.t.row(r) = TPolozka{1, QString::fromLatin1(typ), {}, static_cast<uint8_t>(a), QStringLiteral("/f/kz.zpc"),
                              QStringLiteral("/f/d%1").arg(a), QStringLiteral("/f/p%1").arg(a)};
    };
    put(1, 3, "KZ 210", 2);
    put(2, 5, "KZ 214", 3);
    put(3, 16, "KZ 100", 1);
    return s;
}

} // namespace

TEST(LoadPlan, ResultTexts)
{
    // A code can read differently for program and data: 72 is a general load failure for a
    // program, but for data it reports that no program was loaded. Code 5 has no text of its own
    // and gets the general one.
    const struct { int code; const char* program; const char* data; } cases[] = {
        {0, "OK", "OK"},
        {66, "Chyba adres v souboru", "Chyba nahrávání"},
        {67, "Chyba formátu IntelHEX", "Chyba formátu IntelHEX"},
        {68, "Chyba komunikace", "Chyba komunikace"},
        {69, "Chyba kontrolního součtu", "Chyba kontrolního součtu"},
        {70, "Soubor neexistuje", "Soubor neexistuje"},
        {71, "Chyba nahrávání", "Nesouhlasí verze dat"},
        {72, "Chyba nahrávání", "Nebyl nahrán program"},
        {73, "Storno", "Storno"},
        {81, "Chyba nahrávání", "Příliš velká databáze"},
        {5, "Chyba nahrávání", "Chyba nahrávání"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadResultText(c.code, false), QString::fromUtf8(c.program)) << c.code;
        EXPECT_EQ(LoadResultText(c.code, true), QString::fromUtf8(c.data)) << c.code;
    }
}

TEST(LoadPlan, LineStatesByKindAndReset)
{
    LoaderState s = vehicle();
    LoadLines l;
    OpenLoadLines(s, l);
    ASSERT_EQ(l.n, 3);
    // 0 means not offered, 1 offered but unchecked, 2 checked.
    EXPECT_EQ(l.line[1].program, 0);   // kind 2 never offers a program
    EXPECT_EQ(l.line[1].config, 0);
    EXPECT_EQ(l.line[2].program, 2);
    EXPECT_EQ(l.line[3].config, 2);    // the computer has its configuration chosen after a reset
    // Opening the lines clears the reset flag, so the next open keeps the choices made in between.
    EXPECT_FALSE(s.ResetLoadLines);

    l.line[2].program = 1;
    l.line[3].config = 1;
    OpenLoadLines(s, l);               // without a search the choices stay
    EXPECT_EQ(l.line[2].program, 1);
    EXPECT_EQ(l.line[3].config, 1);
    s.ResetLoadLines = true;           // a search re-checks every box
    OpenLoadLines(s, l);
    EXPECT_EQ(l.line[2].program, 2);
    EXPECT_EQ(l.line[3].config, 2);

    s.t.device(5).Druh = 8;            // an announcer never offers data
    OpenLoadLines(s, l);
    EXPECT_EQ(l.line[2].data, 0);
    EXPECT_FALSE(FileChosen(2, QStringLiteral("---")));
}

TEST(LoadPlan, ReportTextAndOrder)
{
    LoaderState s = vehicle();
    LoadLines l;
    OpenLoadLines(s, l);
    RecordingOps ops;
    // With both files of panel 5 failing, the data is still tried after the program, and the
    // computer's line still runs.
    ops.codes[QStringLiteral("/f/d5")] = 72;
    ops.codes[QStringLiteral("/f/p5")] = 72;
    const QString text = RunLoad(s, l, ops);
    EXPECT_EQ(text, QStringLiteral("Nahrávání panelů ukončeno.\r\n-----------------------------------------------"
                                   "\r\nKZ 210 (3): Data...................OK"
                                   "\r\nKZ 214 (5): Program..............Chyba nahrávání"
                                   "\r\nKZ 214 (5): Data...................Nebyl nahrán program"
                                   "\r\nKZ 100: Program..............OK"
                                   "\r\nKZ 100: Konfigurace..............OK"
                                   "\r\nKZ 100: Data...................OK"));
    // Within a line the order is program, configuration, data. For the computer, a warm start with
    // a five-second wait comes between the program and the other two.
    const std::vector<QString> want = {
        "load 3 /f/d3 0", "load 5 /f/p5 1", "load 5 /f/d5 0", "load 16 /f/p16 1",
        "Probíhá teplý start KZ 100", "sleep 5000", "load 16 /f/kz.zpc 2", "load 16 /f/d16 0"};
    EXPECT_EQ(ops.calls, want);
}

TEST(LoadPlan, OneLineHeadingAndWarmStartBeforeDataOnly)
{
    LoaderState s = vehicle();
    LoadLines l;
    OpenLoadLines(s, l);
    l.line[1].checked = l.line[2].checked = 0;
    // At state 1 neither program nor configuration is sent, yet the warm start still precedes the
    // data.
    l.line[3].program = 1;
    l.line[3].config = 1;
    RecordingOps ops;
    const QString text = RunLoad(s, l, ops);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Nahrávání panelu ukončeno.\r\n")));
    const std::vector<QString> want = {"Probíhá teplý start KZ 100", "sleep 5000", "load 16 /f/d16 0"};
    EXPECT_EQ(ops.calls, want);
}

TEST(LoadPlan, EraseLinesAndStopAtFirstFailure)
{
    LoaderState s = vehicle();
    s.t.Periferie[7].Pritomen = 1;
    s.t.device(7).Druh = 2;
    // This fourth line proves the stop: the computer's line is unchecked anyway, so only the
    // absence of "erase 7" shows that the run ended at address 5.
    s.t.row(4) = TPolozka{1, QStringLiteral("KZ 210"), {}, 7, NoFile, NoFile, NoFile};
    EraseLines l;
    OpenEraseLines(s, l);
    ASSERT_EQ(l.n, 4);
    EXPECT_EQ(l.line[2].memory, 2);   // flash panel: "Databáze" preselected
    EXPECT_EQ(l.line[1].memory, 0);
    EXPECT_FALSE(l.line[3].enabled);  // the computer's line is disabled and unchecked
    EXPECT_EQ(l.line[3].checked, 0);
    EXPECT_EQ(EraseMemoryChoices(3), QStringList({"Celá Flash", "Program", "Databáze"}));
    RecordingOps ops;
    ops.eraseFailsAt = 5;
    // The closing text does not reveal that an erase failed.
    EXPECT_EQ(RunErase(s, l, ops), QStringLiteral("Mazání panelů ukončeno"));
    const std::vector<QString> want = {"erase 3 0", "erase 5 2"};
    EXPECT_EQ(ops.calls, want);
}

TEST(LoadPlan, AnnouncerProgramVariant)
{
    // The variant is the tenth data byte, read as ASCII: nine header characters plus nine
    // two-digit bytes put it at offset 27, and 32 hex is '2'. The record declares 16 data bytes
    // but holds fewer, so its length plays no part.
    const QByteArray line2 = QByteArray(":10000000") + QByteArray("010203040506070809") + "32" + "AB";
    ASSERT_EQ(line2.mid(27, 2), QByteArray("32"));
    EXPECT_EQ(ProgramVariantChar(line2), QChar('2'));
    EXPECT_EQ(AnnouncerProgramMismatch(QStringLiteral("2"), line2), QString());
    EXPECT_EQ(AnnouncerProgramMismatch(QStringLiteral("1"), line2),
              QStringLiteral("Nesouhlasí verze programu\r\nEPROM: 1 (Intel)\r\nProgram: 2"));
    EXPECT_FALSE(ProgramVariantChar(":1000").has_value());
    // A line too short to hold the variant counts as a mismatch; an empty string means agreement.
    EXPECT_FALSE(AnnouncerProgramMismatch(QStringLiteral("1"), ":1000").isEmpty());
    EXPECT_EQ(AnnouncerVariant(QStringLiteral("2")), QStringLiteral("AMD"));
    EXPECT_TRUE(KindTakesConfig(0, true));
    EXPECT_FALSE(KindTakesConfig(0, false));
    EXPECT_TRUE(KindTakesDataSet(8));
    EXPECT_FALSE(KindTakesDataSet(3));
}
