/*
 * Runs the GUI tests in a private home, without a display unless QT_QPA_PLATFORM names a platform.
 */
#include "support/testutil.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    kezo::test::PrivateHome home;
    // QApplication picks its platform when constructed, so this comes first.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
