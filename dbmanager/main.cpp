/*
 * Starts the program in a fixed order: the options give the working directory, the directory is
 * prepared and then locked for this instance, and only then are the data module and the main
 * window built. If preparing or locking fails, a message is shown and the process ends with code
 * 1. The table windows and dialogs are attached to the main window before it is shown and the
 * event loop starts.
 */
#include "common/ui/messages.h"
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/strings.h"
#include "dbmanager/core/workdir.h"
#include "dbmanager/ui/formdkezo.h"
#include "dbmanager/ui/formhledej.h"
#include "dbmanager/ui/formnamedlist.h"
#include "dbmanager/ui/formstaff.h"
#include "dbmanager/ui/formsluzby.h"
#include "dbmanager/ui/formplatnost.h"
#include "dbmanager/ui/formpodm.h"
#include "dbmanager/ui/formpovel.h"
#include "dbmanager/ui/formsmer.h"
#include "dbmanager/ui/formvolby.h"
#include "dbmanager/ui/singleinstance.h"

#include <QApplication>

using namespace kezo;
using namespace kezo::dkezo;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kezo"));
    QApplication::setApplicationName(QStringLiteral("dKEZO"));
    const QString caption = QStringLiteral("dKEZO");

    const TFormDKezo::Options options = TFormDKezo::defaultOptions();
    const QString workDir = TFormDKezo::workDirFor(options);
    std::string error;
    if (!prepareWorkDir(workDir, error)) {
        showMessage(nullptr, caption, error, Buttons::Ok, Severity::Error);
        return 1;
    }
    auto instance = std::make_unique<SingleInstance>();
    if (!instance->acquire(workDir)) {
        showMessage(nullptr, caption, text(899), Buttons::Ok, Severity::Error);
        return 1;
    }

    // Declared before the window and so destroyed after it: the window's destructor still calls
    // the data module.
    TDataMod dataMod;
    TFormDKezo window(dataMod, options);
    // The window takes over the lock, because it must be released during closing, before the
    // working directory is removed.
    window.setInstanceGuard(std::move(instance));
    createSearchDialog(window); // before the table windows, which connect to it
    createNamedListWindows(window);
    createStaffWindows(window);
    createConditionWindows(window);
    createCommandGroupWindow(window);
    createRouteWindow(window);
    createDutiesWindow(window);
    createPropertiesDialog(window);
    createOptionsDialog(window);
    window.show();
    return app.exec();
}
