/*
 * Checks that message box buttons carry Czech texts while the translator handed back by the
 * install call exists, and English ones again after it is deleted.
 */
#include "common/ui/translation.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

TEST(QtCzechTranslation, StandardButtonsSpeakCzechWhileInstalled)
{
    const bool installed
        = QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_cs.qm"));
    QTranslator* translator = kezo::installQtCzechTranslation();
    // Tested only after the install call, so a machine without the file still checks the null
    // result before the skip leaves the test.
    if (!installed) {
        EXPECT_EQ(translator, nullptr);
        GTEST_SKIP() << "Qt's Czech translation (qt6-translations-l10n) is not installed";
    }
    ASSERT_NE(translator, nullptr);
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("gKEZO1"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Ano"));
        EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("&Ne"));
        EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Zrušit"));
    }
    // The QTranslator destructor removes it from the application, so the box built next falls back
    // to Qt's own English text.
    delete translator;
    QMessageBox english(QMessageBox::Question, QString(), QString(), QMessageBox::Yes);
    EXPECT_EQ(english.button(QMessageBox::Yes)->text(), QStringLiteral("&Yes"));
}
