/*
 * Gives the route tests one database and short ways in and out of it. SetUp fills the base tables,
 * addRoute writes routes by SQL past the program's own tables, and refresh then brings those
 * tables and the next route key up to date. The file helpers set dm.fileName and work through
 * dm.runOperation, and routes() turns the stored result into text that a test can compare in one
 * go.
 */
#pragma once
// A dKEZO database with a few stops (301-305, keys 1-5), destinations 12 and 13 (keys 2, 3), conditions 3 and 17
// and command group 7 (key 5), into which tests put routes straight through SQL, for the routes section, text
// file and route check tests.
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/routes.h"
#include "dbmanager/core/routesio.h"
#include "dbmanager/core/services.h"
#include "dbmanager/core/zpdio.h"
#include "support/scriptedasker.h"
#include "support/scriptedcheck.h"
#include "support/testutil.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kezo::test {

using namespace kezo::dkezo;

// Builds raw section bytes from numbers. Zero bytes are kept, and a value above 255 loses its
// upper bits, so 256 would become 0.
inline std::string routeBytes(std::initializer_list<int> v)
{
    std::string out;
    for (int b : v)
        out += char(uint8_t(b));
    return out;
}

class RoutesDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dm.setWorkDir(dir.filePath("#DB#"));
        dm.setAsker(&asker);
        dm.setCheckDialog(&check);
        // Has to come before the inserts, which go into the tables of this new database.
        dm.newDatabase();
        // The key is the number less 300, so stop 303 has key 3 and the name S303; addRoute relies
        // on the same rule.
        for (int n : {301, 302, 303, 304, 305})
            sql(QStringLiteral("INSERT INTO zastavky (Ide, Cislo, Jmeno) VALUES (%1, %2, 'S%2')").arg(n - 300).arg(n));
        // Here the key is the number less 10: destination 12 has key 2, the destKey most routes
        // are given.
        for (int n : {12, 13})
            sql(QStringLiteral("INSERT INTO cile (Ide, Cislo, Jmeno) VALUES (%1, %2, 'D%2')").arg(n - 10).arg(n));
        for (int n : {3, 17})
            sql(QStringLiteral("INSERT INTO podminky (Cislo, Popis, Podminka) VALUES (%1, 'c', 'PO')").arg(n));
        sql("INSERT INTO Povely (Ide, Cislo, Jmeno, P01) VALUES (5, 7, 'Seven', 'x')");
        refresh();
    }
    void sql(const QString& s)
    {
        QSqlQuery q(dm.database());
        // A failed assertion leaves only this helper; the calling test is marked as failed but
        // runs on.
        ASSERT_TRUE(q.exec(s)) << s.toStdString();
    }
    // Needed after each direct SQL change, because the open tables would otherwise go on showing
    // their old rows.
    void refresh()
    {
        for (Table* t : dm.allTables())
            if (t->isOpen())
                t->refresh();
        QSqlQuery q(dm.database());
        q.exec("SELECT MAX(IdeSmeru) FROM smery");
        // MAX over an empty table yields one null row, which reads as 0 and gives key 1; with a
        // highest key of 4 the next is 5.
        dm.nextRouteKey = q.next() ? q.value(0).toInt() + 1 : 1;
    }
    // A route with stops given by number; fields of a row as "301" or "302 K Z3 T2 V150 I7 Q4 X.. Y.." are set
    // straight into the tables ("-" no stop, "xtext"/"ytext" a coordinate stored as written, "P" no command
    // group). destKey 0: no destination.
    int addRoute(int line, int number, const QString& ch, int destKey, const std::vector<QString>& rows)
    {
        // Taken but not advanced here: the refresh at the end finds the new maximum and moves
        // nextRouteKey on.
        const int key = dm.nextRouteKey;
        QSqlQuery q(dm.database());
        q.prepare("INSERT INTO smery (IdeSmeru, Linka, Smer, CH, Idecil) VALUES (?, ?, ?, ?, ?)");
        for (const QVariant& v : {QVariant(key), QVariant(line), QVariant(number), QVariant(ch),
                                  destKey ? QVariant(destKey) : QVariant()})
            q.addBindValue(v);
        // EXPECT, since the ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(q.exec());
        q.prepare("INSERT INTO trasy (IdeSmeru, PorZ, Idezast, Atr, Z, O, Tarif, IdePovelu, Vzd, Tarif2, X, Y) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        int porZ = 0;
        for (const QString& row : rows) {
            ++porZ;
            // A row needs at least its first part, a stop number or "-", because parts[0] is read
            // without a test.
            const QStringList parts = row.split(' ', Qt::SkipEmptyParts);
            // No lookup is made: "302" becomes key 2, and "399" becomes key 99, which no stop has.
            // Tests use that for dangling references.
            QVariant stopKey = parts[0] == "-" ? QVariant() : QVariant(parts[0].toInt() - 300);
            // What a row gets when it names nothing else. The group is 0 here and null only with
            // P, while zone and coordinates start as null.
            QVariant atr = 0, z = 0, o = 0, tarif, vzd = "0", group = 0, tarif2, x, y;
            // Numeric coordinates pass through the program's own formatter, so they are stored in
            // the form it writes; the lower-case x and y bypass it to store malformed text.
            auto gps = [](int v, bool isX) { return fromFileText(formatGpsCoordinate(v, isX)); };
            for (const QString& p : parts.mid(1)) {
                const QString v = p.mid(1);
                // K and N set the same field, so the later one wins. An unknown letter is skipped
                // without a message.
                switch (p[0].toLatin1()) {
                case 'K': atr = 64; break;
                case 'N': atr = 16; break;
                case 'Z': z = v.toInt(); break;
                case 'O': o = v.toInt(); break;
                case 'T': tarif = v; break;
                case 'V': vzd = v; break;
                // I7 becomes key 5, while I99 becomes 1099, a key without a group.
                case 'I': group = v.toInt() == 7 ? 5 : 1000 + v.toInt(); break; // by number: only 7 exists
                case 'Q': tarif2 = v; break;
                case 'X': x = gps(v.toInt(), true); break;
                case 'Y': y = gps(v.toInt(), false); break;
                case 'x': x = v; break;
                case 'y': y = v; break;
                case 'P': group = QVariant(); break;
                }
            }
            // Bound by position, so this order must match the column list above, where the group
            // comes before the distance.
            for (const QVariant& v : {QVariant(key), QVariant(porZ), stopKey, atr, z, o, tarif, group, vzd, tarif2, x, y})
                q.addBindValue(v);
            EXPECT_TRUE(q.exec()) << row.toStdString();
        }
        refresh();
        return key;
    }
    // "L5 S2 'ch' C12: 301, 302 K ..." of every route; the text fields as stored.
    std::vector<std::string> routes()
    {
        std::vector<std::string> out;
        // Zero and empty fields are left out, and an atr of 64 prints as A64, not as the K given
        // to addRoute. Each stop ends in a comma, so a route without a trace ends in its colon.
        for (const RouteData& r : loadRoutes(dm)) {
            std::string s = "L" + std::to_string(r.line) + " S" + std::to_string(r.route) + " '" + r.ch + "' C" +
                            std::to_string(r.destination) + ":";
            for (const RouteStop& st : r.stops) {
                s += " " + std::to_string(st.stop);
                if (st.atr)
                    s += " A" + std::to_string(st.atr);
                if (st.z)
                    s += " Z" + std::to_string(st.z);
                if (st.o)
                    s += " O" + std::to_string(st.o);
                if (!st.tarif.empty())
                    s += " T" + st.tarif;
                if (!st.vzd.empty() && st.vzd != "0") // no distance reads back as 0
                    s += " V" + st.vzd;
                if (st.commandGroup)
                    s += " I" + std::to_string(st.commandGroup);
                if (!st.tarif2.empty())
                    s += " Q" + st.tarif2;
                if (!st.x.empty())
                    s += " X" + st.x;
                if (!st.y.empty())
                    s += " Y" + st.y;
                s += ",";
            }
            out.push_back(s);
        }
        return out;
    }
    // Trace rows stored beyond those of the routes (left behind by a deleted route).
    int orphanRows()
    {
        QSqlQuery q(dm.database());
        q.exec("SELECT COUNT(*) FROM trasy t WHERE NOT EXISTS (SELECT 1 FROM smery s WHERE s.IdeSmeru = t.IdeSmeru)");
        // -1 marks a query that gave no row, so a failure cannot pass for "no orphans".
        return q.next() ? q.value(0).toInt() : -1;
    }
    QString path(const char* name) const { return dir.filePath(name); }
    void generate(const QString& file)
    {
        dm.fileName = file;
        dm.fileType = 3;
        dm.runOperation(selAll, [&](int s) { dm.generateDatabaseFile(s); });
    }
    bool read(const QString& file, bool replacing)
    {
        dm.fileName = file;
        // Stays false if the operation ends without calling the lambda.
        bool ok = false;
        dm.runOperation(selRoutes, [&](int s) {
            ok = replacing ? readDatabaseFileReplacing(dm, s) : readDatabaseFile(dm, s);
        });
        return ok;
    }
    void import(const QString& file, bool replacing = false)
    {
        // The emptying is requested ahead of the import and outside its operation, so the order of
        // these calls matters.
        if (replacing)
            emptyRoutesBeforeNextImport(dm);
        dm.fileName = file;
        dm.runOperation(selRoutes, [&](int s) { dm.importTextFiles(s); });
    }
    void importText(const char* name, const std::string& text, bool replacing = false)
    {
        // If the file cannot be written the helper returns here and nothing is imported.
        ASSERT_TRUE(writeFile(path(name), text));
        import(path(name), replacing);
    }
    void exportTo(const QString& file)
    {
        dm.fileName = file;
        // The export takes no section set, so the operation runs with 0 and the lambda ignores its
        // argument.
        dm.runOperation(0, [&](int) { exportRoutes(dm); });
    }
    // A ZPD whose routes section holds these bytes after its name record.
    QString sectionFile(const char* name, const std::string& bytes)
    {
        DataSetBuilder b = DataSetBuilder::zpd("", "");
        b.writeSection(Section::Routes, [&](ByteWriter& w) {
            writeSectionName(w, "SMERY");
            w.bytes(bytes);
        });
        // A section behind it: the routes section must end where that one's name record begins.
        b.writeSection(Section::Duties, [&](ByteWriter& w) {
            writeSectionName(w, "SLUZBY");
            w.bytes(routeBytes({0xFF, 0xFF, 0xFF}));
        });
        const QString f = path(name);
        EXPECT_TRUE(writeFile(f, b.finish()));
        return f;
    }
    void addRide(int routeKey)
    {
        // The duty is shared by the rides: OR IGNORE lets later calls pass once it exists.
        sql("INSERT OR IGNORE INTO sluzby (IdeSluzby, Sluzba) VALUES (1, 1)");
        // The route key also serves as the ride's order and key, so different routes get different
        // rides, but a second ride for the same route would repeat both values.
        sql(QStringLiteral("INSERT INTO jizdy (IdeSluzby, PorJ, IdeSmeru, IdeJizdy) VALUES (1, %1, %1, %1)")
                .arg(routeKey));
        refresh();
    }

    // Members are destroyed in reverse order, so dm goes first, while the asker and dialog it
    // points to and the directory it works in still exist. Keep dm last.
    QTemporaryDir dir;
    ScriptedAsker asker;
    ScriptedCheck check;
    TDataMod dm;
};

} // namespace kezo::test
