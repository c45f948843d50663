/*
 * Checks that panel settings survive the trip between a key-value store and a PanelDatabase.
 * readPanelSettings fills the database and the recent file list from a store, and
 * writePanelSettings puts both into a store again. The first two tests build a new database,
 * in-memory store and asker for each case, so nothing carries over, while the last goes through
 * QSettings.
 */
#include "inner/core/panelsettings.h"
#include "inner/core/paneldatabase.h"

#include "support/mapstore.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace kezo;
using namespace kezo::inner;

using test::MapStore;

TEST(PanelSettings, ParamsBitsAndRecentFiles)
{
    // Bit 0 of Params carries EquivalentsMode and bit 7 SaveWithoutConfirm: 129 = 128 + 1 sets
    // both, 6 sets neither. Other bits don't survive, so 255 is written back as 129. A missing key
    // or text that isn't a number counts as 0.
    struct Case {
        const char* params;
        uint8_t equivalents, noConfirm;
        const char* written;
    } cases[] = {{"129", 1, 1, "129"}, {"255", 1, 1, "129"}, {"128", 0, 1, "128"}, {"6", 0, 0, "0"},
                 {"junk", 0, 0, "0"}, {nullptr, 0, 0, "0"}};
    for (const Case& c : cases) {
        MapStore store;
        if (c.params)
            store.values["Params"] = c.params;
        store.values["FN1"] = "/a/b.hex";
        store.values["FN3"] = "/c.bin";
        auto db = std::make_unique<PanelDatabase>();
        test::ScriptedAsker asker;
        RecentFiles recent;
        readPanelSettings(*db, store, recent, asker);
        EXPECT_EQ(db->EquivalentsMode, c.equivalents) << (c.params ? c.params : "none");
        EXPECT_EQ(db->SaveWithoutConfirm, c.noConfirm);
        // FN1 to FN5 fill slots 0 to 4; a missing key leaves its slot empty instead of moving
        // later names up.
        EXPECT_EQ(recent, (RecentFiles{"/a/b.hex", "", "/c.bin", "", ""}));
        EXPECT_TRUE(asker.texts.empty());
        MapStore out;
        writePanelSettings(*db, out, recent);
        EXPECT_EQ(out.values["Params"], c.written);
        // The count has to come before the lookup below, because operator[] would insert the key
        // and hide that it was never written.
        EXPECT_EQ(out.values.count("CodeTableTBK"), 1u);
        EXPECT_EQ(out.values["CodeTableTBK"], "");
        EXPECT_EQ(out.values["FN3"], "/c.bin");
        EXPECT_EQ(out.values.count("FN5"), 1u);
    }
}

TEST(PanelSettings, CodeTableFile)
{
    QTemporaryDir dir;
    const std::string good = dir.filePath("kz.tbk").toStdString();
    std::string table(128, '\x40');
    // The index is the character minus 0x80, as the 128 bytes cover only the upper half.
    table[0x0A] = '\x77'; // character 0x8A
    ASSERT_TRUE(test::writeFile(QString::fromStdString(good), table + "name\r"));
    const std::string shortFile = dir.filePath("short.tbk").toStdString();
    ASSERT_TRUE(test::writeFile(QString::fromStdString(shortFile), std::string(20, 'x')));
    const std::string missing = dir.filePath("none.tbk").toStdString();

    // A short file is refused silently, a missing one with a message. Both leave 0x8A encoding to
    // 0x9B.
    struct Case {
        std::string path;
        bool loaded;
        size_t messages;
    } cases[] = {{good, true, 0}, {shortFile, false, 0}, {missing, false, 1}};
    for (const Case& c : cases) {
        MapStore store;
        store.values["CodeTableTBK"] = c.path;
        auto db = std::make_unique<PanelDatabase>();
        test::ScriptedAsker asker;
        RecentFiles recent;
        readPanelSettings(*db, store, recent, asker);
        EXPECT_EQ(db->TbkPath, c.loaded ? c.path : std::string()) << c.path;
        EXPECT_EQ(db->TbkEncode(0x8A), c.loaded ? 0x77 : 0x9B) << c.path;
        ASSERT_EQ(asker.texts.size(), c.messages);
        if (c.messages) {
            EXPECT_EQ(asker.texts[0], "Nenalezen soubor " + c.path);
        }
        MapStore out;
        writePanelSettings(*db, out, recent);
        // A refused path is written back as empty, so the setting is dropped.
        EXPECT_EQ(out.values["CodeTableTBK"], db->TbkPath);
    }
}

TEST(PanelSettings, QSettingsStoreRoundTrip)
{
    QTemporaryDir dir;
    QSettings s(dir.filePath("g.ini"), QSettings::IniFormat);
    QSettingsStore store(s);
    auto db = std::make_unique<PanelDatabase>();
    db->EquivalentsMode = 1;
    writePanelSettings(*db, store, RecentFiles{"x", "y", "", "", ""});
    auto back = std::make_unique<PanelDatabase>();
    RecentFiles recent;
    test::ScriptedAsker asker;
    readPanelSettings(*back, store, recent, asker);
    EXPECT_EQ(back->EquivalentsMode, 1);
    EXPECT_EQ(recent[1], "y");
    EXPECT_FALSE(store.value("Missing").has_value());
}
