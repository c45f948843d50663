// The memory card: geometry, directory entries, FAT12 chains and range reads as tables, and the listing and
// copies against a simulated KZ 100 holding a card.
#include "cardimage.h"
#include "loader/core/card.h"
#include "rig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace kezo::loader;
using namespace kezo::loader::test;

namespace {

std::vector<uint8_t> raw(std::initializer_list<int> v)
{
    std::vector<uint8_t> out;
    for (int b : v)
        out.push_back(uint8_t(b));
    return out;
}

// The name fills bytes 0 to 10 and the attributes byte 11; the rest stays zero. `name11` needs at
// least 11 characters, filling blanks included, because 11 are copied whatever its length.
std::vector<uint8_t> entryBytes(const char* name11, uint8_t attributes = 0x20)
{
    std::vector<uint8_t> e(32, 0);
    std::memcpy(e.data(), name11, 11);
    e[11] = attributes;
    return e;
}

} // namespace

// A repeated name gets "~2", "~3" and so on before its extension, or at the end if it has none. A
// number is passed over when the result would meet a name elsewhere in the run, even a later one.
// ".TXT" given twice makes "~2.TXT": the number lands in front of the leading dot.
TEST(CardTables, OneCopyRunNeverGivesTwoEntriesOneFile)
{
    struct Case {
        std::vector<std::string> shown, files;
    };
    const Case cases[] = {
        {{"A B.TXT", "AB.TXT"}, {"A B.TXT", "AB.TXT"}},
        // The same name twice (a damaged directory), or in another letter case for a PC that ignores it.
        {{"AB.TXT", "AB.TXT", "AB.TXT"}, {"AB.TXT", "AB~2.TXT", "AB~3.TXT"}},
        {{"LOG", "log"}, {"LOG", "log~2"}},
        // A distinct name is none that another entry of the run has.
        {{"AB.TXT", "AB.TXT", "AB~2.TXT"}, {"AB.TXT", "AB~3.TXT", "AB~2.TXT"}},
        {{".TXT", ".TXT"}, {".TXT", "~2.TXT"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cardFileNames(c.shown), c.files) << c.shown.back();
}

// Totals are in 512-byte sectors, starts are byte addresses. Template 0 has 2048 * 512 = 1048576
// bytes, and (1048576 - 4096) / 1024 gives its 1020 clusters; for template 1 the same division
// gives 2042.5, and the half cluster is dropped.
TEST(CardTables, TemplatesAndGeometry)
{
    struct Case {
        int t;
        uint32_t total, fat, root, data, clusters;
    };
    // Template 2 stays under that division: (8192 * 512 - 8704) / 1024 gives 4087, but 4078
    // clusters are expected. As numbering starts at 2, the highest cluster is then 4079 (0xFEF),
    // just below the FAT12 values reserved from 0xFF0 up.
    for (const Case& c : {Case{0, 2048, 512, 2048, 4096, 1020}, Case{1, 4096, 512, 3584, 5632, 2042},
                          Case{2, 8192, 512, 6656, 8704, 4078}}) {
        const CardBootSector b = cardBootSectorTemplate(c.t);
        EXPECT_EQ(raw({b[0], b[1], b[2]}), raw({0xE9, 0x1C, 0x90}));
        EXPECT_EQ(raw({b[39], b[40], b[41], b[42]}), raw({0x23, 0x4D, 0x26, 0x38}));
        EXPECT_EQ(b[21], 0xD3);
        const CardGeometry g = cardGeometry(b);
        EXPECT_EQ(g.totalSectors, c.total) << c.t;
        EXPECT_EQ(g.clusterSize, 1024u);
        EXPECT_EQ(g.fatStart, c.fat);
        EXPECT_EQ(g.rootStart, c.root);
        EXPECT_EQ(g.dataStart, c.data);
        EXPECT_EQ(g.clusterCount, c.clusters);
        EXPECT_EQ(g.clusterAddress(2), c.data);
        EXPECT_EQ(g.clusterAddress(3), c.data + 1024);
        EXPECT_EQ(cardTemplateOfBootSector(b), c.t);
    }
    // The template is recognised by the sector count in bytes 19 and 20, low byte first. A
    // template 1 sector patched to 0x2000 is therefore taken for template 2, while 0x3000 (12288)
    // fits none and falls back to template 0.
    CardBootSector odd = cardBootSectorTemplate(1);
    odd[19] = 0x00;
    odd[20] = 0x20; // 8192 sectors
    EXPECT_EQ(cardTemplateOfBootSector(odd), 2);
    odd[20] = 0x30;
    EXPECT_EQ(cardTemplateOfBootSector(odd), 0);
    EXPECT_EQ(cardTemplateOfBootSector(std::vector<uint8_t>(32, 0)), 0);
    EXPECT_EQ(cardBootSectorTemplate(7), cardBootSectorTemplate(0));
}

TEST(CardTables, EntryNamesAndTexts)
{
    struct Case {
        const char* name11;
        const char* shown;
    };
    // Name and extension as the card has them, without their filling blanks; a byte that could not stand in a
    // PC file name, or would make two names one, is written in hexadecimal after "%".
    const Case cases[] = {
        {"DATA    TXT", "DATA.TXT"},
        {"README     ", "README"},
        {"KZ100   DAT", "KZ100.DAT"},
        {"A B     TXT", "A B.TXT"},
        {"AB      TXT", "AB.TXT"},
        {"ab c    d e", "ab c.d e"},
        {"NAME     TX", "NAME. TX"},
        {"..      ../", "%2E%2E.%2E%2E%2F"},
        {"A/B\\C   X.Y", "A%2FB%5CC.X%2EY"},
        {"J\xA0ZDY   LOG", "J%A0ZDY.LOG"},
        {"100%    $$$", "100%25.$$$"},
        {"\x05LD     TXT", "%E5LD.TXT"},
        {"        TXT", ".TXT"},
        {"(~1)-@!_ {}", "(~1)-@!_. {}"},
    };
    // Blanks are cut at the end of a part, not in front: the extension " TX" keeps its blank. A
    // first byte 0x05 is how a FAT directory stores a real 0xE5, which would otherwise mark a
    // deleted entry, so it shows as "%E5". "%" becomes "%25", or a name could equal another one's
    // escaped form.
    for (const Case& c : cases)
        EXPECT_EQ(cardEntryName(entryBytes(c.name11)), c.shown) << c.name11;

    auto e = entryBytes("DATA    TXT", 0x21);
    // 0x546B, low byte first: the top five bits are hour 10, the next six minute 35, the low five
    // 11 steps of two seconds.
    e[22] = 0x6B; // 10:35:22
    e[23] = 0x54;
    // 0x5D91: the top seven bits are 46 years from 1980, the next four month 12, the low five day
    // 17.
    e[24] = 0x91; // 17.12.2026
    e[25] = 0x5D;
    e[26] = 0x05;
    e[28] = 0xDC; // 1500
    e[29] = 0x05;
    const auto parsed = parseCardEntry(e, 3);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->index, 3);
    EXPECT_EQ(parsed->name, "DATA.TXT");
    EXPECT_EQ(parsed->firstCluster, 5);
    EXPECT_EQ(parsed->size, 1500u);
    EXPECT_EQ(cardDateTimeText(parsed->date, parsed->time), "17.12.2026 10:35:22");
    EXPECT_EQ(cardAttributesText(parsed->attributes), "ra--");
    EXPECT_EQ(cardAttributesText(0x27), "rahs");
    EXPECT_EQ(cardAttributesText(0x10), "----");
    EXPECT_FALSE(parsed->folder());
    EXPECT_TRUE(parseCardEntry(entryBytes("LOGS       ", 0x10), 0)->folder());
    EXPECT_TRUE(parseCardEntry(entryBytes("LOGS       ", 0x30), 0)->folder()); // archived folder is still one
    // There are two ways to refuse an entry. No value tells the listing to stop; an entry with
    // index -1 is passed over, so that a deleted entry or a volume label does not hide the files
    // behind it.
    EXPECT_FALSE(parseCardEntry(std::vector<uint8_t>(32, 0), 0));        // unused: the listing ends
    EXPECT_FALSE(parseCardEntry(entryBytes("           "), 0));          // no name: the listing ends
    EXPECT_EQ(parseCardEntry(entryBytes("\xE5OLD    TXT"), 1)->index, -1); // deleted: not listed
    EXPECT_EQ(parseCardEntry(entryBytes("KARTA      ", 0x08), 1)->index, -1);
    for (auto [size, text] : {std::pair{0u, "0"}, {999u, "999"}, {1500u, "1 500"}, {65536u, "65 536"},
                              {12345678u, "12 345 678"}})
        EXPECT_EQ(cardSizeText(size), text);
}

TEST(CardTables, Fat12EntriesAndChains)
{
    // Two entries share three bytes, so entry n starts at byte n * 3 / 2, rounded down. Entry 2 is
    // byte 3 and the low half of byte 4; entry 3 is the high half of byte 4 and byte 5. Entry 5
    // would need byte 8, one past the end, and reads as 0xFF7.
    const std::vector<uint8_t> fat = raw({0xF8, 0xFF, 0xFF, 0x03, 0x40, 0x00, 0xFF, 0x0F});
    EXPECT_EQ(fat12Entry(fat, 2), 0x003);
    EXPECT_EQ(fat12Entry(fat, 3), 0x004);
    EXPECT_EQ(fat12Entry(fat, 4), 0xFFF);
    EXPECT_EQ(fat12Entry(fat, 5), 0xFF7); // outside the copy

    const CardGeometry g = cardGeometry(cardBootSectorTemplate(0));
    struct Case {
        const char* name;
        uint16_t first;
        std::vector<std::pair<uint32_t, uint16_t>> entries;
        std::vector<uint16_t> clusters;
        ChainError error;
    };
    const Case cases[] = {
        {"one cluster", 2, {{2, 0xFFF}}, {2}, ChainError::None},
        {"two clusters", 7, {{7, 3}, {3, 0xFF8}}, {7, 3}, ChainError::None},
        {"loop", 2, {{2, 3}, {3, 2}}, {}, ChainError::Loop},
        {"self loop", 9, {{9, 9}}, {}, ChainError::Loop},
        {"beyond the card", 2, {{2, 1022}}, {2}, ChainError::OutsideCard},
        {"free cluster inside", 2, {{2, 0}}, {2}, ChainError::OutsideCard},
        {"reserved value", 2, {{2, 0xFF7}}, {2}, ChainError::Reserved},
        {"first cluster 1", 1, {}, {}, ChainError::OutsideCard},
        {"first cluster 0", 0, {}, {}, ChainError::OutsideCard},
        {"FAT not read", 2, {}, {2}, ChainError::ReadFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int lookups = 0;
        // A cluster missing from the case's table counts as a FAT that could not be read. This
        // also fixes the order of the checks: were 1022 or a first cluster 0 looked up before
        // being held against the card's range, the error would be ReadFailed instead of
        // OutsideCard.
        const CardChain chain = cardChain(c.first, g, [&](uint32_t cl) -> std::optional<uint16_t> {
            ++lookups;
            for (auto [k, v] : c.entries)
                if (k == cl)
                    return v;
            return std::nullopt;
        });
        EXPECT_EQ(chain.error, c.error);
        // How many clusters a loop has collected when it is noticed is left open; the bound on
        // lookups makes sure that the walk ends.
        if (c.error != ChainError::Loop) {
            EXPECT_EQ(chain.clusters, c.clusters);
        }
        EXPECT_LE(lookups, int(g.clusterCount) + 1);
    }
}

TEST(CardTables, RangePiecesAndTheDataFileRule)
{
    // Returns the piece lengths and checks on the way that the pieces join without gap or overlap.
    auto counts = [](uint32_t address, uint32_t n, int max) {
        std::vector<int> v;
        uint32_t next = address;
        for (const CardPiece& p : cardPieces(address, n, max)) {
            EXPECT_EQ(p.address, next);
            next += uint32_t(p.count);
            v.push_back(p.count);
        }
        return v;
    };
    EXPECT_EQ(counts(4096, 1024, 240), (std::vector<int>{240, 240, 240, 240, 64}));
    EXPECT_EQ(counts(5120, 476, 240), (std::vector<int>{240, 236}));
    EXPECT_EQ(counts(512, 1536, 255), (std::vector<int>{255, 255, 255, 255, 255, 255, 6}));
    EXPECT_TRUE(counts(0, 0, 240).empty());

    // Fifty bytes 0xFF still count as data; the 51st ends the file and is dropped itself. The
    // fifty planted here lie at 10 to 157, so one more at 200 leaves 200 bytes. The count starts
    // anew with a call: carried over from the call before, it would have stopped the last one at
    // byte 10.
    std::vector<uint8_t> piece(240, 0x11);
    bool ended = false;
    EXPECT_EQ(dataFileKeep(piece, ended), 240u);
    EXPECT_FALSE(ended);
    for (int i = 0; i < 50; ++i)
        piece[size_t(10 + 3 * i)] = 0xFF;
    EXPECT_EQ(dataFileKeep(piece, ended), 240u);
    EXPECT_FALSE(ended);
    piece[200] = 0xFF; // the 51st
    EXPECT_EQ(dataFileKeep(piece, ended), 200u);
    EXPECT_TRUE(ended);
}

namespace {

// Writes down the waits and beeps instead of carrying them out, so the one-second waits of a copy
// cost no time here and can be compared.
class RecordingHost : public CardHost {
public:
    std::vector<int> delays;
    int pumps = 0, beeps = 0;
    std::function<void()> onPump;
    void delay(int ms) override { delays.push_back(ms); }
    void pump() override
    {
        ++pumps;
        if (onPump)
            onPump();
    }
    void beep() override { ++beeps; }
};

// Members are built in the order they are declared, so `rig` and `host` have to stay above
// `reader`, which is built on them. A test fills `card`, calls start() and lists the card before
// it copies: a copy sends no read for the boot sector and relies on the geometry from the listing.
struct CardCopy : ::testing::Test {
    Rig rig;
    RecordingHost host;
    CardReader reader{rig.link, host};
    CardImage card;
    QTemporaryDir dir;

    void SetUp() override
    {
        rig.line.setLocal(sim::LocalModel::Kz100);
        ASSERT_TRUE(dir.isValid());
    }
    void start()
    {
        rig.line.insertCard(card.bytes);
        rig.identify();
    }
    std::vector<CardEntry> list()
    {
        std::vector<CardEntry> l;
        EXPECT_TRUE(reader.readCardDirectory(l));
        return l;
    }
    QString out(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    static std::vector<uint8_t> readAll(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray b = f.readAll();
        return std::vector<uint8_t>(b.begin(), b.end());
    }
    // The card reads (address, count) the loader asked for since the log was cleared.
    std::vector<std::pair<uint32_t, int>> cardReads()
    {
        // A read command has five bytes: the code, three address bytes with the low one first, and
        // the count. Address 2048 travels as 0x00, 0x08, 0x00.
        std::vector<std::pair<uint32_t, int>> v;
        auto lock = rig.line.lock();
        for (const auto& c : rig.line.localCommands)
            if (c.size() == 5 && c[0] == card::Read)
                v.push_back({uint32_t(c[1] | c[2] << 8 | c[3] << 16), c[4]});
        return v;
    }
    std::vector<uint8_t> controlCommands()
    {
        std::vector<uint8_t> v;
        auto lock = rig.line.lock();
        for (const auto& c : rig.line.localCommands)
            if (c.size() == 1 && (c[0] == card::Take || c[0] == card::Switch || c[0] == card::Release))
                v.push_back(c[0]);
        return v;
    }
    void forgetCommands()
    {
        auto lock = rig.line.lock();
        rig.line.localCommands.clear();
    }
};

} // namespace

TEST_F(CardCopy, ListingShowsNamesAndEndsAtAnUnusedEntry)
{
    card.entry(0, "DATA", "TXT", 1500, 2, 0x20, 0x5D91, 0x546B);
    card.entry(1, "README", "", 10, 4, 0x01);
    card.entry(2, "\xE5OLD", "TXT", 10, 5);
    card.entry(3, "LOGS", "", 0, 6, 0x10);
    start();
    std::string status;
    EXPECT_TRUE(reader.checkCardPresent(status));
    const auto l = list();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].name, "DATA.TXT");
    EXPECT_EQ(l[0].index, 0);
    EXPECT_EQ(l[1].name, "README");
    EXPECT_EQ(cardAttributesText(l[1].attributes), "r---");
    EXPECT_EQ(l[2].name, "LOGS");
    // The index is the slot in the directory, not the place in the list: the deleted entry in slot
    // 2 is skipped but still counted. copyCardFile finds the entry by this index.
    EXPECT_EQ(l[2].index, 3);
    EXPECT_TRUE(l[2].folder());
    // The boot sector, then the entries up to the first unused one.
    const auto reads = cardReads();
    // One read for the boot sector and five for slots 0 to 4. Slot 4, at 2048 + 128 = 2176, is all
    // zero and ends the listing.
    ASSERT_EQ(reads.size(), 6u);
    EXPECT_EQ(reads[0], (std::pair<uint32_t, int>{0, 32}));
    EXPECT_EQ(reads[1], (std::pair<uint32_t, int>{2048, 32}));
    EXPECT_EQ(reads[5], (std::pair<uint32_t, int>{2048 + 4 * 32, 32}));

    CardImage empty;
    rig.line.insertCard(empty.bytes);
    EXPECT_TRUE(list().empty());
    rig.line.pullCard();
    EXPECT_FALSE(reader.checkCardPresent(status));
    EXPECT_EQ(status, "Vložte kartu LSI do KZ100");
    std::vector<CardEntry> none;
    EXPECT_FALSE(reader.readCardDirectory(none));
    // The card is still out, but a damaged reply has its own text, so a fault on the line is not
    // reported as a missing card.
    rig.line.injectReply(sim::Fault::Corrupt);
    EXPECT_FALSE(reader.checkCardPresent(status));
    EXPECT_EQ(status, "Chyba komunikace #8");
}

TEST_F(CardCopy, OneAndTwoClusterFilesArriveByteIdentical)
{
    const auto one = patternBytes(1024, 1), two = patternBytes(1500, 2);
    card.file(0, "ONE", "BIN", one, {2});
    card.file(1, "TWO", "BIN", two, {9, 4});
    start();
    const auto l = list();
    ASSERT_EQ(l.size(), 2u);

    forgetCommands();
    ASSERT_TRUE(reader.copyCardFile(out("ONE.BIN"), l[0].index, l[0].name));
    EXPECT_EQ(readAll(out("ONE.BIN")), one);
    // The entry, one FAT piece, then cluster 2 from 4096 on. Four pieces of 240 bytes make 960,
    // which leaves 64 for the fifth.
    const std::vector<std::pair<uint32_t, int>> oneReads = {
        {2048, 32}, {512, 255}, {4096, 240}, {4336, 240}, {4576, 240}, {4816, 240}, {5056, 64}};
    EXPECT_EQ(cardReads(), oneReads);
    EXPECT_EQ(controlCommands(), raw({card::Take, card::Switch, card::Release, card::Take, card::Release}));
    EXPECT_EQ(host.delays, (std::vector<int>{1000, 1000}));
    EXPECT_EQ(host.beeps, 0);

    forgetCommands();
    ASSERT_TRUE(reader.copyCardFile(out("TWO.BIN"), l[1].index, l[1].name));
    EXPECT_EQ(readAll(out("TWO.BIN")), two);
    const uint32_t c9 = card.g.clusterAddress(9), c4 = card.g.clusterAddress(4);
    // The FAT is read afresh for this copy. Pieces do not run across clusters, as these need not
    // be neighbours: cluster 9 ends with its own 64 bytes, and cluster 4 gives the remaining 476
    // as 240 + 236.
    const std::vector<std::pair<uint32_t, int>> twoReads = {
        {2048 + 32, 32}, {512, 255},       {c9, 240},        {c9 + 240, 240}, {c9 + 480, 240}, {c9 + 720, 240},
        {c9 + 960, 64},  {c4, 240},        {c4 + 240, 236}};
    EXPECT_EQ(cardReads(), twoReads);
    EXPECT_EQ(rig.progress.texts.back(), "Reading files from LSI");
    EXPECT_TRUE(rig.prompts.shown.empty());
}

// One run over a card whose names differ only by a blank, repeat themselves and include a folder: every file
// gets its own PC file, a file already in the folder stays unless the user agrees, the folder is not copied.
TEST_F(CardCopy, ARunGivesEveryEntryItsOwnFileAndAsksBeforeReplacing)
{
    const auto spaced = patternBytes(700, 21), plain = patternBytes(1100, 22), again = patternBytes(300, 23);
    card.file(0, "A B", "TXT", spaced, {2});
    card.file(1, "AB", "TXT", plain, {3, 4});
    card.file(2, "AB", "TXT", again, {5});
    card.entry(3, "ARCHIV", "", 0, 6, 0x10);
    start();
    const auto l = list();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0].name, "A B.TXT");
    EXPECT_EQ(l[1].name, "AB.TXT");
    {
        QFile f(out("AB.TXT"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older");
    }
    rig.prompts.replies.push_back(kezo::Reply::No);
    forgetCommands();
    // PC names are settled for the run as a whole, so the third entry is AB~2.TXT even though the
    // second one was refused. The result counts files written: four entries less the refusal and
    // the folder.
    EXPECT_EQ(reader.copyCardFiles(dir.path(), l), 2);
    EXPECT_EQ(readAll(out("A B.TXT")), spaced);
    EXPECT_EQ(readAll(out("AB.TXT")), raw({'o', 'l', 'd', 'e', 'r'}));
    EXPECT_EQ(readAll(out("AB~2.TXT")), again);
    EXPECT_FALSE(QFile::exists(out("ARCHIV")));
    ASSERT_EQ(rig.prompts.shown.size(), 2u);
    EXPECT_EQ(rig.prompts.shown[0].text, "Soubor AB.TXT již ve složce existuje.\rPřepsat jej?");
    EXPECT_EQ(rig.prompts.shown[0].buttons, kezo::Buttons::YesNo);
    EXPECT_EQ(rig.prompts.shown[1].text, "ARCHIV je složka, složky se z karty nekopírují.");
    // Neither the refused file nor the folder was read: two copies, each taking and giving back the card.
    EXPECT_EQ(controlCommands(), raw({card::Take, card::Switch, card::Release, card::Take, card::Release, card::Take,
                                      card::Switch, card::Release, card::Take, card::Release}));

    // Agreed: the file is replaced by the card's.
    rig.prompts.shown.clear();
    EXPECT_EQ(reader.copyCardFiles(dir.path(), {l[1]}), 1);
    EXPECT_EQ(readAll(out("AB.TXT")), plain);
    EXPECT_EQ(rig.prompts.texts(), std::vector<std::string>{"Soubor AB.TXT již ve složce existuje.\rPřepsat jej?"});
}

TEST_F(CardCopy, BrokenChainsFailAndLeaveNoFile)
{
    card.file(0, "LOOP", "BIN", patternBytes(3000, 3), {2, 3, 4});
    // setFat has to come after file(), which writes the chain itself and would undo the change.
    // The last cluster now points back to the first.
    card.setFat(4, 2);
    card.file(1, "FAR", "BIN", patternBytes(2000, 4), {5, 6});
    card.setFat(5, 1500); // beyond the 1 MB card
    card.file(2, "BAD", "BIN", patternBytes(2000, 5), {7, 8});
    card.setFat(7, 0xFF7);
    card.file(3, "SHORT", "BIN", patternBytes(3000, 6), {10, 11, 12});
    // Clusters 10 and 11 give 2048 bytes, while the entry still promises 3000.
    card.setFat(11, 0xFFF); // the size runs past the chain's end
    start();
    const auto l = list();
    ASSERT_EQ(l.size(), 4u);
    // An older file of the same name stays as it was.
    {
        QFile f(out("LOOP.BIN"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older");
    }
    for (const CardEntry& e : l) {
        SCOPED_TRACE(e.name);
        EXPECT_FALSE(reader.copyCardFile(out(e.name.c_str()), e.index, e.name));
    }
    EXPECT_EQ(readAll(out("LOOP.BIN")), raw({'o', 'l', 'd', 'e', 'r'}));
    // A bad chain leaves no partial file and shows no message; the caller learns of it from the
    // result alone.
    for (const char* name : {"FAR.BIN", "BAD.BIN", "SHORT.BIN"})
        EXPECT_FALSE(QFile::exists(out(name))) << name;
    EXPECT_TRUE(rig.prompts.shown.empty());
    // The card is given back after each failed copy.
    EXPECT_EQ(controlCommands().back(), card::Release);
}

TEST_F(CardCopy, EmptyFileAndTheFatReadAsFarAsTheChainNeeds)
{
    // First cluster 0 would be refused by cardChain as outside the card, so an empty file has to
    // succeed without following a chain.
    card.entry(0, "EMPTY", "TXT", 0, 0);
    // A chain whose FAT entries lie behind a long run of free entries: all of it is read up to there.
    const auto data = patternBytes(1200, 7);
    card.file(1, "FAR", "DAT", data, {900, 901});
    start();
    const auto l = list();
    ASSERT_EQ(l.size(), 2u);
    ASSERT_TRUE(reader.copyCardFile(out("EMPTY.TXT"), l[0].index, l[0].name));
    EXPECT_TRUE(QFile::exists(out("EMPTY.TXT")));
    EXPECT_TRUE(readAll(out("EMPTY.TXT")).empty());
    ASSERT_TRUE(reader.copyCardFile(out("FAR.DAT"), l[1].index, l[1].name));
    EXPECT_EQ(readAll(out("FAR.DAT")), data);
    // That entry needs bytes 1351 and 1352. Five pieces of 255 end at 1275, so a sixth is read and
    // 1530 bytes are held.
    EXPECT_EQ(reader.fat().size(), 255u * 6); // entry 901 lies at byte 1351
}

TEST_F(CardCopy, AFatPieceThatDoesNotArriveIsAskedForAgain)
{
    const auto data = patternBytes(2048, 8);
    card.file(0, "F", "BIN", data, {2, 3});
    start();
    const auto l = list();
    ASSERT_EQ(l.size(), 1u);
    // Counts the reads at 512, where the FAT starts. The entries of clusters 2 and 3 lie in its
    // bytes 3 to 5, so one piece is enough and a further read there is a repeat.
    auto fatCommands = [&] {
        int n = 0;
        for (const auto& r : cardReads())
            n += r.first == 512 ? 1 : 0;
        return n;
    };
    // The entry's answer passes; the FAT piece's answer is damaged five times (the frame's own repeats): the
    // piece is asked for once more and the copy goes on with it.
    forgetCommands();
    rig.line.injectAnswer(sim::Fault::Repeat);
    rig.line.injectAnswer(sim::Fault::Corrupt, 5);
    ASSERT_TRUE(reader.copyCardFile(out("F.BIN"), 0, "F.BIN"));
    EXPECT_EQ(readAll(out("F.BIN")), data);
    EXPECT_EQ(fatCommands(), 2);
    EXPECT_TRUE(rig.prompts.shown.empty());

    // It never arrives whole: four commands, then the copy fails with its message and writes nothing.
    forgetCommands();
    rig.line.injectAnswer(sim::Fault::Repeat);
    // One command uses up five damaged answers, the first and four repeats of the frame, so 20 of
    // them last for four commands.
    rig.line.injectAnswer(sim::Fault::Corrupt, 20);
    EXPECT_FALSE(reader.copyCardFile(out("G.BIN"), 0, "G.BIN"));
    EXPECT_EQ(fatCommands(), 4);
    EXPECT_FALSE(QFile::exists(out("G.BIN")));
    EXPECT_EQ(rig.prompts.texts(), std::vector<std::string>{"Během čtení došlo k vyjmutí karty !"});
    EXPECT_EQ(controlCommands().back(), card::Release);
}

TEST_F(CardCopy, CardPulledDuringACopy)
{
    card.file(0, "BIG", "BIN", patternBytes(5000, 9), {2, 3, 4, 5, 6});
    start();
    const auto l = list();
    ASSERT_EQ(l.size(), 1u);
    {
        auto lock = rig.line.lock();
        // The 5000 bytes take 24 data pieces; six reads cover the entry, the FAT piece and four of
        // them, all in the first cluster.
        rig.line.cardReadsBeforePull = rig.line.cardReads + 6; // the entry, the FAT and a few data pieces
    }
    EXPECT_FALSE(reader.copyCardFile(out("BIG.BIN"), l[0].index, l[0].name));
    EXPECT_FALSE(QFile::exists(out("BIG.BIN")));
    EXPECT_EQ(rig.prompts.texts(), std::vector<std::string>{"Během čtení došlo k vyjmutí karty !"});
    std::string status;
    EXPECT_FALSE(reader.checkCardPresent(status));
}

TEST_F(CardCopy, DataFileEndsAtTheFiftyFirstFF)
{
    std::vector<uint8_t> data = patternBytes(3000, 10);
    // The pattern's own 0xFF bytes are cleared, or they would add to the count and move the
    // expected end.
    for (auto& b : data)
        if (b == 0xFF)
            b = 0x00;
    std::vector<uint8_t> second = data;
    for (int i = 0; i < 60; ++i)
        second[size_t(1024 + 240 + 2 * i)] = 0xFF; // second cluster, second piece
    for (int i = 0; i < 60; ++i)
        data[size_t(100 + i)] = 0xFF; // first piece
    card.file(0, "KZ100", "DAT", data, {2, 3, 4});
    card.file(1, "KZ100", "DA2", second, {5, 6, 7});
    start();
    const auto l = list();
    ASSERT_EQ(l.size(), 2u);
    ASSERT_TRUE(reader.copyCardFile(out("KZ100.DAT"), 0, "KZ100.DAT"));
    // The run of 0xFF starts at byte 100, so the 51st is byte 150 and 150 bytes are kept. The end
    // falls in the file's first piece, which brings the message and a beep, yet the copy counts as
    // successful.
    EXPECT_EQ(readAll(out("KZ100.DAT")), std::vector<uint8_t>(data.begin(), data.begin() + 150));
    EXPECT_EQ(rig.prompts.texts(), std::vector<std::string>{"Karta neobsahuje žádná data !"});
    EXPECT_EQ(host.beeps, 1);
    // The rule belongs to the file of that name only.
    ASSERT_TRUE(reader.copyCardFile(out("KZ100.DA2"), 1, "KZ100.DA2"));
    EXPECT_EQ(readAll(out("KZ100.DA2")), second);
    // Under that name the same bytes stop in the second cluster, without the message.
    CardImage other;
    other.file(0, "KZ100", "DAT", second, {2, 3, 4});
    // The new card is copied from without a listing. That works because it has the same template,
    // so the geometry already read still fits.
    rig.line.insertCard(other.bytes);
    ASSERT_TRUE(reader.copyCardFile(out("KZ100.DAT"), 0, "KZ100.DAT"));
    // The 51st lies 2 * 50 bytes behind the first, so 1024 + 240 + 100 = 1364 bytes are kept.
    EXPECT_EQ(readAll(out("KZ100.DAT")), std::vector<uint8_t>(second.begin(), second.begin() + 1024 + 240 + 2 * 50));
    EXPECT_EQ(rig.prompts.shown.size(), 1u);
}

TEST_F(CardCopy, LargerCardsAreListedWithTheirOwnTemplate)
{
    CardImage big(2);
    const auto data = patternBytes(1300, 11);
    // Cluster 4000 lies at 8704 + 3998 * 1024 = 4102656, an address that needs all three bytes,
    // and its FAT entry starts at byte 6000, many pieces in.
    big.file(0, "VELKA", "DAT", data, {4000, 12});
    card = big;
    start();
    const auto l = list();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(reader.geometry().totalSectors, 8192u);
    EXPECT_EQ(reader.geometry().rootStart, 6656u);
    ASSERT_TRUE(reader.copyCardFile(out("VELKA.DAT"), l[0].index, l[0].name));
    EXPECT_EQ(readAll(out("VELKA.DAT")), data);
}
