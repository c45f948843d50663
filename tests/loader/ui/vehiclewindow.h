#pragma once
// KZLoader's main window over a simulated line (COM1 is the line's pseudo-terminal), its first search already
// run, with scripted message boxes.
#include "loader/core/loaderlink.h"
#include "loader/core/simdevice.h"
#include "loader/ui/fmkzloader.h"
#include "support/scriptedasker.h"

#include <QAction>
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace kzloader::test {

struct VehicleWindow {
    kezo::loader::sim::Line& line;
    QTemporaryDir dir;
    std::unique_ptr<TfmKZLoader> w;
    kezo::test::ScriptedAsker asker;
    LinkBackend* link = nullptr;

    // `scanBus` off: the search asks only for the local device, which keeps it short.
    explicit VehicleWindow(kezo::loader::sim::Line& l, bool scanBus = false) : line(l)
    {
        TfmKZLoader::Options o;
        o.settingsFile = dir.filePath(QStringLiteral("kzloader.ini"));
        o.startFolder = dir.path();
        o.searchAtFirstPaint = false;
        {
            QSettings s(o.settingsFile, QSettings::IniFormat);
            s.setValue(QStringLiteral("ScanIBISAdresy"), scanBus);
        }
        w = std::make_unique<TfmKZLoader>(o);
        w->setAsker(&asker);
        const QString path = QString::fromStdString(line.path());
        link = &w->useRealLink([path](int n) { return n == 1 ? path : QStringLiteral("/nonexistent/tty%1").arg(n); });
        link->com().setTimeoutScale(0.3);
        w->chooseCardFolder = [this] { return dir.path(); };
        w->show();
        w->InitLink();
        w->SearchDevices();
    }
    ~VehicleWindow() { w->setBackend(nullptr); }

    // Triggers a menu item; true when a modal window of class W opened (it is closed at once).
    template <class W> bool opens(const char* action)
    {
        bool opened = false;
        QTimer::singleShot(0, [&] {
            if (auto* modal = qobject_cast<W*>(QApplication::activeModalWidget())) {
                opened = true;
                modal->reject();
            }
        });
        w->findChild<QAction*>(QString::fromLatin1(action))->trigger();
        return opened;
    }
};

} // namespace kzloader::test
