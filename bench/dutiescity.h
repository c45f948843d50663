/*
 * Builds a filled database in a temporary directory, ready to be timed. The constructor writes the
 * rows directly with prepared SQL in one transaction: the destination and stops first, then the
 * routes with their stops, then the duties with rides and times. Only after the commit does it
 * open the data module's tables and put the duty cursor on the first row, so the cursors start on
 * finished data.
 */
#pragma once
// A city's time table for the benchmarks of the duties editor and the search: 100 routes of 20 stops over 40
// stops (each stop lies on half the routes or all of them), duties of 10 rides, timeRows / 200 duties.
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/duties.h"

#include <QSqlQuery>
#include <QTemporaryDir>

namespace bench {

using kezo::dkezo::minutesToTimeText;
using kezo::dkezo::TDataMod;

inline constexpr int kRoutes = 100, kStopsPerRoute = 20, kRidesPerDuty = 10;

struct City {
    // Declared before dm, so it is destroyed after it: the directory is removed only once the data
    // module that works in it is gone.
    QTemporaryDir dir;
    TDataMod dm;
    int duties = 0;
    explicit City(int timeRows)
    {
        dm.setWorkDir(dir.filePath("#DB#"));
        dm.newDatabase();
        // Whole duties only: 20000 rows give 20000 / (10 * 20) = 100 duties, and a remainder below
        // 200 rows is dropped.
        duties = timeRows / (kRidesPerDuty * kStopsPerRoute);
        QSqlDatabase db = dm.database();
        db.transaction();
        QSqlQuery q(db);
        q.exec("INSERT INTO cile (Ide, Cislo, Jmeno) VALUES (1, 1, 'Centrum')");
        q.prepare("INSERT INTO zastavky (Ide, Cislo, Jmeno) VALUES (?, ?, ?)");
        for (int s = 1; s <= kStopsPerRoute * 2; ++s) {
            q.addBindValue(s);
            q.addBindValue(s);
            q.addBindValue(QStringLiteral("Stop %1").arg(s));
            q.exec();
        }
        QSqlQuery r(db), t(db);
        r.prepare("INSERT INTO smery (IdeSmeru, Linka, Smer, CH, Idecil, N) VALUES (?, ?, ?, 'X', 1, ?)");
        t.prepare("INSERT INTO trasy (IdeSmeru, PorZ, Idezast) VALUES (?, ?, ?)");
        for (int k = 1; k <= kRoutes; ++k) {
            r.addBindValue(k);
            r.addBindValue(k);
            r.addBindValue(1);
            r.addBindValue(kStopsPerRoute);
            r.exec();
            for (int p = 1; p <= kStopsPerRoute; ++p) {
                t.addBindValue(k);
                t.addBindValue(p);
                // Even routes take stops 1 to 20 and odd ones 2 to 21, so neighbouring routes
                // share stops 2 to 20.
                t.addBindValue(p + k % 2);
                t.exec();
            }
        }
        QSqlQuery d(db), j(db), c(db);
        d.prepare("INSERT INTO sluzby (IdeSluzby, Sluzba) VALUES (?, ?)");
        j.prepare("INSERT INTO jizdy (IdeSluzby, PorJ, IdeSmeru, IdeJizdy, Kurz) VALUES (?, ?, ?, ?, 0)");
        c.prepare("INSERT INTO casy (IdeJizdy, PorZ, Cas) VALUES (?, ?, ?)");
        int ride = 0;
        for (int n = 1; n <= duties; ++n) {
            d.addBindValue(n);
            d.addBindValue(n);
            d.exec();
            for (int i = 1; i <= kRidesPerDuty; ++i) {
                ++ride;
                j.addBindValue(n);
                j.addBindValue(i);
                // Hands the routes out in turn: ride 1 gets route 2, ride 99 route 100, ride 100
                // route 1.
                j.addBindValue(1 + ride % kRoutes);
                j.addBindValue(ride);
                j.exec();
                for (int p = 1; p <= kStopsPerRoute; ++p) {
                    c.addBindValue(ride);
                    c.addBindValue(p);
                    // Minutes since midnight: ride 1 runs from 362 to 400, ride 2 from 422 to 460.
                    // Rides of a duty do not overlap, and the last time, 940, stays within the
                    // day.
                    c.addBindValue(QString::fromStdString(minutesToTimeText(300 + i * 60 + p * 2)));
                    c.exec();
                }
            }
        }
        db.commit();
        dm.openAllTables();
        dm.TableSluzby.first();
    }
};

} // namespace bench
