/*
 * Sets up a new database in a temporary folder for each test, fills it row by row and reads the
 * duties back as text. The add methods take the next free key, insert through execSql and move the
 * data module's own key counter past it. Stops and destinations are made when a route first names
 * them, while a ride needs the keys of a duty and a route added before it.
 */
#pragma once
// A dKEZO database for the tests of duties files and the time-table check: stops, destinations, routes,
// duties, rides and times put in with plain SQL (the routes' and duties' own rules are not what is tested).
#include "dbmanager/core/datamod.h"
#include "support/scriptedasker.h"
#include "support/scriptedcheck.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kezo::test {

// Two upper-case digits a byte with one space between: {0x1B, 10} gives "1B 0A", no bytes give "".
// The buffer just holds the space, two digits and the closing zero.
inline std::string hexText(const std::vector<uint8_t>& b)
{
    std::string out;
    char buf[4];
    for (const uint8_t v : b) {
        std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", v);
        out += buf;
    }
    return out;
}

// A char may be signed; the copy into uint8_t turns -1 into 255, which then prints as "FF".
inline std::string hexText(const QByteArray& b)
{
    return hexText(std::vector<uint8_t>(b.begin(), b.end()));
}

class DutiesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QCoreApplication keeps references to argc and argv for its whole life and outlives this
        // test, so they are static; later tests in the process reuse the instance.
        static int argc = 1;
        static char name[] = "dkezo_core_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        ASSERT_TRUE(dir.isValid());
        dm.setWorkDir(dir.filePath("#DB#"));
        dm.setAsker(&asker);
        dm.setCheckDialog(&check);
        dm.newDatabase();
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Binds `params` to the question marks in order. A SELECT gives the first column of its first
    // row, or an invalid QVariant when there is no row; a write gives an invalid one too. A failed
    // statement marks the test failed but does not stop it.
    QVariant execSql(const QString& sql, const QVariantList& params = {})
    {
        QSqlQuery q(dm.database());
        EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant& v : params)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString() << " in " << sql.toStdString();
        if (!q.isSelect()) {
            // The cursors learn of writes through the data module only.
            for (kezo::dkezo::Table* t : dm.allTables())
                if (t->isOpen())
                    t->refresh();
            return {};
        }
        return q.next() ? q.value(0) : QVariant();
    }

    // MAX over an empty table is NULL, which COALESCE turns into 0, so the first key is 1. Gaps
    // are not filled: keys 1, 2 and 7 give 8. Table and field go in as text because SQL cannot
    // bind names.
    int nextKey(const char* table, const char* field)
    {
        return execSql(QStringLiteral("SELECT COALESCE(MAX(%2), 0) + 1 FROM %1").arg(table, field)).toInt();
    }

    // The stop with this number, made when missing; its key.
    int stopKey(int number)
    {
        const QVariant k = execSql("SELECT Ide FROM zastavky WHERE Cislo = ?", {number});
        if (k.isValid())
            return k.toInt();
        const int key = nextKey("zastavky", "Ide");
        execSql("INSERT INTO zastavky (Ide, Cislo, Jmeno) VALUES (?, ?, ?)",
                {key, number, QStringLiteral("STOP%1").arg(number)});
        dm.nextStopKey = key + 1;
        return key;
    }

    // Works as stopKey does, so routes naming the same number share one row.
    int destinationKey(int number)
    {
        const QVariant k = execSql("SELECT Ide FROM cile WHERE Cislo = ?", {number});
        if (k.isValid())
            return k.toInt();
        const int key = nextKey("cile", "Ide");
        execSql("INSERT INTO cile (Ide, Cislo, Jmeno) VALUES (?, ?, ?)",
                {key, number, QStringLiteral("DEST%1").arg(number)});
        dm.nextDestinationKey = key + 1;
        return key;
    }

    // A route with its trace of stop numbers; `n` is the stored stop count (-1: the trace's length).
    int addRoute(int line, int route, const std::vector<int>& stops, int destination = 1, int n = -1)
    {
        // Stops {5, 7, 5} give three trasy rows with PorZ 1 to 3, the first and last with the same
        // Idezast, and N = 3. Only a negative `n` means the length, so 0 is stored as 0 and a test
        // can make N differ from the trace.
        const int key = nextKey("smery", "IdeSmeru");
        execSql("INSERT INTO smery (IdeSmeru, Linka, Smer, CH, Idecil, N) VALUES (?, ?, ?, '', ?, ?)",
                {key, line, route, destinationKey(destination), n < 0 ? int(stops.size()) : n});
        for (size_t i = 0; i < stops.size(); ++i)
            execSql("INSERT INTO trasy (IdeSmeru, PorZ, Idezast, Atr, Z, O, IdePovelu) VALUES (?, ?, ?, 0, 0, 0, 0)",
                    {key, int(i + 1), stopKey(stops[i])});
        dm.nextRouteKey = key + 1;
        return key;
    }

    // Does not look for the number first: a second call with it adds another row under a new key.
    int addDuty(int number)
    {
        const int key = nextKey("sluzby", "IdeSluzby");
        execSql("INSERT INTO sluzby (IdeSluzby, Sluzba) VALUES (?, ?)", {key, number});
        dm.nextDutyKey = key + 1;
        return key;
    }

    // A ride with one time row per given text ("" = no time).
    int addRide(int dutyKey, int porJ, int routeKey, int kurz, const std::vector<std::string>& times)
    {
        // Past the keys of both tables, since casy may hold times of a ride that jizdy lacks: with
        // maxima 3 and 5 the key is 6, and the new ride does not pick up old times.
        const int key = std::max(nextKey("jizdy", "IdeJizdy"), nextKey("casy", "IdeJizdy"));
        execSql("INSERT INTO jizdy (IdeSluzby, PorJ, IdeSmeru, IdeJizdy, Kurz) VALUES (?, ?, ?, ?, ?)",
                {dutyKey, porJ, routeKey, key, kurz});
        // An empty text still gets its row, so the later times keep their PorZ.
        for (size_t i = 0; i < times.size(); ++i)
            execSql("INSERT INTO casy (IdeJizdy, PorZ, Cas) VALUES (?, ?, ?)",
                    {key, int(i + 1), QString::fromStdString(times[i])});
        dm.nextRideKey = key + 1;
        return key;
    }

    // Every duty as "number: L<line> S<route> K<course> [times...]; ..." in duty and ride order.
    std::vector<std::string> dutiesText()
    {
        std::vector<std::string> out;
        QSqlQuery q(dm.database());
        // The left joins keep a duty without rides and a ride whose route is missing, which shows
        // with nothing after L and S.
        EXPECT_TRUE(q.exec("SELECT s.Sluzba, r.Linka, r.Smer, j.Kurz, j.IdeJizdy FROM sluzby s "
                           "LEFT JOIN jizdy j ON j.IdeSluzby = s.IdeSluzby LEFT JOIN smery r ON r.IdeSmeru = "
                           "j.IdeSmeru ORDER BY s.Sluzba, j.PorJ"));
        int duty = -1;
        while (q.next()) {
            // Rows of one number follow each other by the sort, so a change of number starts a new
            // line; two duties with the same number share one.
            if (q.value(0).toInt() != duty) {
                duty = q.value(0).toInt();
                out.push_back(std::to_string(duty) + ":");
            }
            // No ride was joined: the duty stays as its bare "5:".
            if (q.value(4).isNull())
                continue;
            std::string ride = " L" + q.value(1).toString().toStdString() + " S" + q.value(2).toString().toStdString() +
                               " K" + q.value(3).toString().toStdString();
            QSqlQuery t(dm.database());
            t.prepare("SELECT Cas FROM casy WHERE IdeJizdy = ? ORDER BY PorZ");
            t.addBindValue(q.value(4));
            t.exec();
            while (t.next())
                ride += " " + (t.value(0).toString().isEmpty() ? std::string("-") : t.value(0).toString().toStdString());
            // Duty 12 with one ride timed "08:00" and "" reads "12: L3 S1 K2 08:00 -;".
            out.back() += ride + ";";
        }
        return out;
    }

    // Declared before `dm`, so it is destroyed after it and the folder outlasts the data module.
    QTemporaryDir dir;
    kezo::dkezo::TDataMod dm;
    ScriptedAsker asker;
    ScriptedCheck check;
};

} // namespace kezo::test
