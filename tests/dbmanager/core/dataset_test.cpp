#include "dbmanager/core/collation.h"
#include "dbmanager/core/dataset.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

using namespace kezo::dkezo;

namespace {

// A cursor mends its order in place after its own writes; it must always equal the order a fresh cursor reads.
class TableOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "dkezo_core_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        ASSERT_TRUE(dir.isValid());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", kConnection);
            db.setDatabaseName(dir.filePath("t.db"));
            ASSERT_TRUE(db.open());
            registerCzechCollation(db);
            def.name = "Pokus";
            def.fileName = "Pokus.DB";
            def.fields = {{"Ide", FieldType::Integer}, {"Jmeno", FieldType::Text, 20}, {"Cislo", FieldType::Integer}};
            def.indexes = {{"", {"Ide"}, true}, {"byjmeno", {"Jmeno", "Cislo"}, false, true}, {"bycislo", {"Cislo"}}};
            for (const QString& sql : def.createStatements())
                ASSERT_TRUE(QSqlQuery(db).exec(sql));
            db.transaction(); // no disk sync for every write
        }
    }
    void TearDown() override { QSqlDatabase::removeDatabase(kConnection); }

    static QList<int> order(Table& t)
    {
        QList<int> ides;
        for (int row = 0; row < t.rowCount(); ++row)
            ides << t.rowValue(row, 0).toInt();
        return ides;
    }

    static constexpr const char* kConnection = "dataset_test";
    QTemporaryDir dir;
    TableDef def;
};

} // namespace

TEST_F(TableOrderTest, OwnWritesKeepTheOrderAFreshCursorReads)
{
    const QStringList names{"Chrast", "cukr", "Čáslav", "hora", "Ábel", "azyl", "ZLÍN", "zlín", "Řeka", "", "rum"};
    struct Case {
        QString index;
        QVariantList low, high;
    };
    const std::vector<Case> cases{{"", {}, {}},
                                  {"byjmeno", {}, {}},
                                  {"bycislo", {}, {}},
                                  {"bycislo", {10}, {40}},
                                  {"byjmeno", {"c"}, {"r"}}};
    std::mt19937 random(7);
    int ide = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE((c.index + (c.low.isEmpty() ? "" : " range")).toStdString());
        Table writer("writer", &def), reader("reader", &def);
        for (Table* t : {&writer, &reader}) {
            t->setConnection(kConnection);
            t->setIndexName(c.index);
            t->open();
            if (!c.low.isEmpty())
                t->setRange(c.low, c.high);
        }
        const auto fill = [&] {
            writer.setValue("Jmeno", names[qsizetype(random() % names.size())]);
            const int number = int(random() % 60);
            writer.setValue("Cislo", number < 5 ? QVariant() : QVariant(number));
        };
        for (int step = 0; step < 150; ++step) {
            const unsigned op = step % 50 == 49 ? 4 : random() % 4;
            const int count = writer.recordCount();
            if (op < 2 || count == 0) {
                ASSERT_TRUE(writer.append());
                writer.setValue("Ide", ide++);
                fill();
                ASSERT_TRUE(writer.post());
            } else if (op == 2) {
                ASSERT_TRUE(writer.moveTo(int(random() % unsigned(count))));
                ASSERT_TRUE(writer.edit());
                fill();
                ASSERT_TRUE(writer.post());
            } else if (op == 3) {
                ASSERT_TRUE(writer.moveTo(int(random() % unsigned(count))));
                ASSERT_TRUE(writer.deleteRecord());
            } else { // a burst of stores without a move, at times longer than the cursor keeps track of
                for (int n = int(random() % 90); n >= 0; --n) {
                    ASSERT_TRUE(writer.append());
                    writer.setValue("Ide", ide++);
                    fill();
                    ASSERT_TRUE(writer.post());
                }
            }
            const QList<int> expected = order(reader);
            ASSERT_EQ(order(writer), expected) << "step " << step;
            // The cursor stays on the written record while it is in the order.
            const int at = int(expected.indexOf(writer.intValue("Ide")));
            if (op != 3 && at >= 0) {
                EXPECT_EQ(writer.recNo(), at + 1);
            }
            if (writer.recordCount() > 0) {
                EXPECT_EQ(writer.intValue("Ide"), expected[writer.recNo() - 1]);
            }
        }
        writer.emptyTable();
    }
}

// A walk reads rows ahead in blocks; what it shows is what a single-row read shows, also after another cursor
// wrote in the middle of the walk, and under a range.
TEST_F(TableOrderTest, WalkReadingAheadShowsCurrentRows)
{
    Table writer("writer", &def), walker("walker", &def);
    for (Table* t : {&writer, &walker}) {
        t->setConnection(kConnection);
        t->setIndexName("bycislo");
        t->open();
    }
    for (int i = 1; i <= 700; ++i) {
        ASSERT_TRUE(writer.append());
        writer.setValue("Ide", i);
        writer.setValue("Cislo", 701 - i); // number order is the reverse of the rows' order
        writer.setValue("Jmeno", QStringLiteral("N%1").arg(701 - i));
        ASSERT_TRUE(writer.post());
    }
    walker.refresh();
    int expected = 1;
    for (walker.first(); !walker.eof(); walker.next(), ++expected) {
        ASSERT_EQ(walker.intValue("Cislo"), expected);
        const QString name = walker.stringValue("Jmeno");
        ASSERT_EQ(name, expected == 500 ? QStringLiteral("CHANGED") : QStringLiteral("N%1").arg(expected));
        if (expected == 300) { // rows up to 500 and beyond are already read ahead
            ASSERT_TRUE(writer.locate("Cislo", 500));
            ASSERT_TRUE(writer.edit());
            writer.setValue("Jmeno", "CHANGED");
            ASSERT_TRUE(writer.post());
        }
    }
    EXPECT_EQ(expected, 701);

    walker.setRange({100}, {199});
    int count = 0;
    for (walker.first(); !walker.eof(); walker.next(), ++count)
        ASSERT_EQ(walker.intValue("Cislo"), 100 + count);
    EXPECT_EQ(count, 100);
}

// What a hook compares an edit with: the record as stored, not the edit buffer; nothing while inserting.
TEST_F(TableOrderTest, StoredValueIsTheRecordBeforeItsEdit)
{
    Table t("t", &def);
    t.setConnection(kConnection);
    t.open();
    ASSERT_TRUE(t.append());
    t.setValue("Ide", 1);
    t.setValue("Jmeno", "old");
    EXPECT_TRUE(t.storedValue("Jmeno").isNull());
    ASSERT_TRUE(t.post());
    ASSERT_TRUE(t.edit());
    t.setValue("Jmeno", "new");
    EXPECT_EQ(t.value("Jmeno").toString(), "new");
    EXPECT_EQ(t.storedValue("Jmeno").toString(), "old");
    ASSERT_TRUE(t.post());
    EXPECT_EQ(t.storedValue("Jmeno").toString(), "new");
    ASSERT_TRUE(t.insert()); // stands on the stored record, yet has none of its own
    EXPECT_TRUE(t.storedValue("Jmeno").isNull());
    t.cancel();
    EXPECT_THROW(t.storedValue("Nope"), DbError);
}
