/*
 * Loads Qt's Czech base texts and installs them on the running application, trying two folders in
 * turn.
 */
#include "common/ui/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kezo {

QTranslator* installQtCzechTranslation()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    const QLocale czech(QLocale::Czech, QLocale::Czechia);
    auto* translator = new QTranslator(app);
    for (const QString& dir : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                               QCoreApplication::applicationDirPath() + QStringLiteral("/translations")}) {
        // One translator object serves both tries; a failed load only moves on to the next folder.
        if (translator->load(czech, QStringLiteral("qtbase"), QStringLiteral("_"), dir)
            && QCoreApplication::installTranslator(translator))
            return translator;
    }
    // Neither folder served, so the unused translator is not left with the application.
    delete translator;
    return nullptr;
}

} // namespace kezo
