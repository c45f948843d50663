#pragma once
// dKEZO core tests: the application object Qt Sql loads its SQLite driver through, and a fixture with a new
// database in a temporary working directory for every test.
#include "dbmanager/core/datamod.h"
#include "support/scriptedasker.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kezo::test {

struct CoreApplication : ::testing::Environment {
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "dkezo_core_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
};
inline const auto* const kCoreApplication = ::testing::AddGlobalTestEnvironment(new CoreApplication);

// Questions go to `asker`; check questions to the dialog checkDialog() gives (none: the data module's default,
// which interrupts at every question).
class DataModFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dm.setWorkDir(dir.filePath("#DB#"));
        dm.setAsker(&asker);
        if (kezo::dkezo::CheckDialog* check = checkDialog())
            dm.setCheckDialog(check);
        dm.newDatabase();
    }
    virtual kezo::dkezo::CheckDialog* checkDialog() { return nullptr; }

    QTemporaryDir dir;
    ScriptedAsker asker;
    kezo::dkezo::TDataMod dm;
};

} // namespace kezo::test
