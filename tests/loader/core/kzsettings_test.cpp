/*
 * Writes loader settings and device rows to an INI file in a temporary directory and reads them
 * back into fresh objects. One test covers values that survive the trip, the other bad or absent
 * entries, which leave the start values standing.
 */
#include "loader/core/kzsettings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kzloader;

namespace {
QString iniPath(const QTemporaryDir& dir) { return dir.filePath(QStringLiteral("KZLoader.ini")); }
}

TEST(LoaderSettings, RoundTrip)
{
    QTemporaryDir dir;
    LoaderSettings out;
    // This port and the false below differ from the start values, 1 and true, so a read that did
    // nothing would show.
    out.ComPort = 5;
    out.ScanIBISAdresy = false;
    DeviceTables t;
    t.row(2).Typ = QStringLiteral("KZ 210F");
    t.row(2).Adresa = 11;
    t.row(2).ssData = QStringLiteral("/data/čelo.hex");
    // Reading covers as many rows as there are row groups in the file, so row 10 returns only if
    // the empty rows are written too.
    t.row(10).Typ = QStringLiteral("KZ 100");
    t.row(10).Adresa = 16;
    {
        // Leaving this block destroys the QSettings object, which writes pending changes to the
        // file.
        QSettings s(iniPath(dir), QSettings::IniFormat);
        WriteSettings(s, out, t);
    }
    LoaderSettings in;
    DeviceTables back;
    QSettings s(iniPath(dir), QSettings::IniFormat);
    ReadSettings(s, in, back);
    EXPECT_EQ(in.ComPort, 5);
    EXPECT_FALSE(in.ScanIBISAdresy);
    EXPECT_EQ(back.row(2).Typ, QStringLiteral("KZ 210F"));
    EXPECT_EQ(back.row(2).Adresa, 11);
    EXPECT_EQ(back.row(2).ssData, QStringLiteral("/data/čelo.hex"));
    EXPECT_EQ(back.row(2).ssProgram, QStringLiteral("---"));
    EXPECT_EQ(back.row(10).Adresa, 16);
    EXPECT_EQ(back.row(1).Adresa, 99);
    EXPECT_EQ(back.row(2).Zapnuto, 0);   // the check boxes are not stored
}

TEST(LoaderSettings, MissingAndOutOfRangeValuesKeepTheStartValues)
{
    QTemporaryDir dir;
    {
        QSettings s(iniPath(dir), QSettings::IniFormat);
        s.setValue(QStringLiteral("Com"), 42);
        s.setValue(QStringLiteral("ScanIBISAdresy"), QStringLiteral("maybe"));
        s.setValue(QStringLiteral("Polozka1/Typ"), QStringLiteral("KZ 110"));
        // A rejected address does not reject its row: the type is still taken and the address
        // stays 99.
        s.setValue(QStringLiteral("Polozka1/Adresa"), 55);
        s.setValue(QStringLiteral("Polozka2/Typ"), QStringLiteral("KZ 120"));
        s.setValue(QStringLiteral("Polozka2/Adresa"), QStringLiteral("x"));
        s.setValue(QStringLiteral("Polozka5/Typ"), QStringLiteral("KZ 220"));
        s.setValue(QStringLiteral("Polozka5/Adresa"), 4);
    }
    LoaderSettings in;
    DeviceTables t;
    QSettings s(iniPath(dir), QSettings::IniFormat);
    ReadSettings(s, in, t);
    EXPECT_EQ(in.ComPort, 1);
    EXPECT_TRUE(in.ScanIBISAdresy);
    EXPECT_EQ(t.row(1).Typ, QStringLiteral("KZ 110"));
    EXPECT_EQ(t.row(1).Adresa, 99);
    EXPECT_EQ(t.row(2).Adresa, 99);
    // Three row groups: rows 1 to 3 are read, row 5 is not.
    EXPECT_TRUE(t.row(5).Typ.isEmpty());

    LoaderSettings none;
    DeviceTables empty;
    QTemporaryDir other;
    // No file exists at this path, so QSettings starts without keys.
    QSettings blank(iniPath(other), QSettings::IniFormat);
    ReadSettings(blank, none, empty);
    EXPECT_EQ(none.ComPort, 1);
    EXPECT_TRUE(none.ScanIBISAdresy);
}
