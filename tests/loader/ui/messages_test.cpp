// KZLoader's message boxes as the user meets them: above the wait and progress windows, one per dead port.
#include "loader/core/loaderlink.h"
#include "loader/ui/fmdialogibis.h"
#include "loader/ui/fmkzloader.h"
#include "loader/ui/linkwindows.h"
#include "boxwatch.h"
#include "fmkzloader_fakebackend.h"
#include "support/modal.h"

#include <QAction>
#include <QApplication>
#include <QProgressBar>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kzloader;
using kzloader::test::BoxWatch;

namespace {

// Checks what the user sees while the link is busy or fails. DeadPortWindow maps the COM ports to
// paths missing from a temporary folder, so opening one fails, and BoxWatch records the text,
// parent and visible windows of each message box that follows. The last test uses a fake backend
// instead: PaintLog notes what a label had painted, and WatchingBackend copies those notes when
// the link work begins. The sleeper below returns at once, so pauses asked of it cost no time.
class NoSleep : public kezo::loader::Sleeper {
public:
    void sleep(int) override {}
};

// COM1 mapped to a device path that does not exist.
struct DeadPortWindow {
    QTemporaryDir dir;
    NoSleep sleeper;
    // Declared last so that it is destroyed first, while the sleeper and the folder handed to its
    // link still exist.
    std::unique_ptr<TfmKZLoader> w;
    // With `searchAtFirstPaint` on, showing the window is enough to start the search; off, the
    // test decides what touches the port.
    explicit DeadPortWindow(bool searchAtFirstPaint)
    {
        TfmKZLoader::Options o;
        o.settingsFile = dir.filePath(QStringLiteral("kzloader.ini"));
        o.startFolder = dir.path();
        o.searchAtFirstPaint = searchAtFirstPaint;
        w = std::make_unique<TfmKZLoader>(o);
        const QString base = dir.path();
        // The folder is captured by value because the function is kept and called after this
        // constructor has returned. Port 4 becomes "<folder>/ttyKZ4", which is never created.
        w->useRealLink([base](int n) { return base + QStringLiteral("/ttyKZ%1").arg(n); }, &sleeper);
    }
    // The first arg() replaces both %1 marks and the second one %2, so 4 gives "COM4:
    // <folder>/ttyKZ4".
    QString portLine(int n) const { return QStringLiteral("COM%1: %2/ttyKZ%1").arg(n).arg(dir.path()); }
};

} // namespace

TEST(LoaderMessages, DeadPortIsReportedOnceAboveTheWaitWindow)
{
    // Has to exist before the window is shown, since the first paint already brings up the box.
    BoxWatch watch;
    DeadPortWindow win(true);
    // The first paint runs the set-up and the search, both on the dead port.
    win.w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win.w.get()));
    QTRY_VERIFY(!watch.boxes.empty());
    // the search has ended when the wait window has gone
    kezo::test::waitUntil([&] { return !win.w->waitWindow()->isVisible(); });
    // Gives a second box the time to appear; counting at once would miss a repeated report.
    kezo::test::settle();
    ASSERT_EQ(watch.boxes.size(), 1u);
    const BoxWatch::Box& box = watch.boxes[0];
    EXPECT_EQ(box.text, QStringLiteral("COM není aktivní!\n") + win.portLine(1));
    EXPECT_EQ(box.caption, QStringLiteral("KZLoader 3.65"));
    EXPECT_EQ(box.parent, win.w.get());
    // The list was taken while the box was open, so it shows that the wait window had already gone
    // by then, not merely that it is hidden now.
    EXPECT_FALSE(box.visibleWindows.contains(QStringLiteral("fmInfo"))) << box.visibleWindows.join(',').toStdString();
    EXPECT_FALSE(win.w->state().PortActive);
    EXPECT_FALSE(win.w->waitWindow()->isVisible());

    // Each later command on the dead port says so again, once.
    for (const char* command : {"iSearchDevices", "pSearchDevices"}) {
        // Without this the wait below would end at once on the box of the previous command.
        watch.boxes.clear();
        win.w->findChild<QAction*>(QString::fromLatin1(command))->trigger();
        kezo::test::waitUntil([&] { return !watch.boxes.empty(); });
        kezo::test::settle();
        EXPECT_EQ(watch.boxes.size(), 1u) << command;
    }
    // Choosing another dead port names that one; the check mark goes back to COM1.
    watch.boxes.clear();
    win.w->findChild<QAction*>(QStringLiteral("iCOM4"))->trigger();
    kezo::test::waitUntil([&] { return !watch.boxes.empty(); });
    kezo::test::settle();
    ASSERT_EQ(watch.boxes.size(), 1u);
    EXPECT_TRUE(watch.boxes[0].text.endsWith(win.portLine(4)));
    EXPECT_TRUE(win.w->findChild<QAction*>(QStringLiteral("iCOM1"))->isChecked());
}

TEST(LoaderMessages, BoxBelongsToTheActiveDialogAndTheProgressStepsAside)
{
    BoxWatch watch;
    DeadPortWindow win(false);
    win.w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win.w.get()));
    // A dialog of the program is open while the progress window shows and the link reports a failure.
    QDialog* dialog = win.w->ibisDialog();
    bool progressBack = false;
    // Queued before exec() and run inside the dialog's own event loop, because exec() blocks until
    // reject() at the end of this lambda. The locals captured by reference therefore outlive the
    // call.
    QTimer::singleShot(0, dialog, [&] {
        win.w->progress().setInfoText("Nahrávání dat...");
        win.w->progress().setPosition(12);
        win.w->prompts().error("Chyba portu 12");
        // Sampled between the two boxes: the progress window must return with its bar still at 12
        // after the error box, and close() then hides it for good.
        progressBack = win.w->progressWindow()->isVisible()
            && win.w->progressWindow()->bar()->value() == 12;
        win.w->progress().close();
        win.w->asker().inform("Nahrávání skončilo");
        dialog->reject();
    });
    dialog->exec();
    ASSERT_EQ(watch.boxes.size(), 2u);
    // Holds for both the error and the plain information: the parent is the open dialog, not the
    // main window.
    for (const BoxWatch::Box& box : watch.boxes) {
        EXPECT_EQ(box.parent, dialog) << box.text.toStdString();
        EXPECT_FALSE(box.visibleWindows.contains(QStringLiteral("fmProgress"))) << box.text.toStdString();
    }
    EXPECT_TRUE(progressBack);
}

namespace {

// The texts a label had each time it was painted.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* w) : m_w(w) { w->installEventFilter(this); }
    QStringList painted;
    // A filter sees the event before the widget does, so the text noted is the one about to be
    // drawn. Returning false lets the painting go on as usual.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == m_w && e->type() == QEvent::Paint) {
            // Null for a progress bar, which then logs the word "paint"; only the number of
            // entries matters there.
            auto* label = qobject_cast<QLabel*>(m_w);
            painted << (label ? label->text() : QStringLiteral("paint"));
        }
        return false;
    }

private:
    QWidget* m_w;
};

// Notes what the wait window had painted when the blocking link work began.
class WatchingBackend : public test::FakeBackend {
public:
    WatchingBackend(DeviceTables& t, TfmKZLoader& w, PaintLog& log) : FakeBackend(t), m_w(w), m_log(log) {}
    QStringList paintedAtFirstReopen;
    QStringList paintedAtFirstSelect;
    bool waitShownAtFirstReopen = false;
    // An empty list means that no snapshot has been taken yet, so later calls leave the first
    // non-empty one alone. The base class then does the work as in the plain fake.
    int reopenPort(int port, int t) override
    {
        if (paintedAtFirstReopen.isEmpty()) {
            paintedAtFirstReopen = m_log.painted;
            waitShownAtFirstReopen = m_w.waitWindow()->isVisible();
        }
        return FakeBackend::reopenPort(port, t);
    }
    bool selectIbisAddress(int a) override
    {
        if (paintedAtFirstSelect.isEmpty())
            paintedAtFirstSelect = m_log.painted;
        return FakeBackend::selectIbisAddress(a);
    }

private:
    TfmKZLoader& m_w;
    PaintLog& m_log;
};

} // namespace

TEST(LoaderWaitWindows, TextIsPaintedBeforeTheWorkAndTheBarAsItAdvances)
{
    QTemporaryDir dir;
    TfmKZLoader::Options o;
    o.settingsFile = dir.filePath(QStringLiteral("kzloader.ini"));
    o.startFolder = dir.path();
    o.searchAtFirstPaint = false;
    TfmKZLoader w(o);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Attached before InitLink(), or the paint that the test looks for would go unnoticed.
    PaintLog waitLabel(w.waitWindow()->label());
    WatchingBackend backend(w.state().t, w, waitLabel);
    backend.link.local = 1;
    w.setBackend(&backend);

    w.InitLink();
    EXPECT_TRUE(backend.waitShownAtFirstReopen);
    EXPECT_TRUE(backend.paintedAtFirstReopen.contains(QStringLiteral("Inicializace..."))) 
        << backend.paintedAtFirstReopen.join(',').toStdString();
    // Drops the set-up's text, so the next snapshot can only hold what the search painted.
    waitLabel.painted.clear();
    w.SearchDevices();
    EXPECT_TRUE(backend.paintedAtFirstSelect.contains(QStringLiteral("Probíhá vyhledávání zařízení...")))
        << backend.paintedAtFirstSelect.join(',').toStdString();
    EXPECT_FALSE(w.waitWindow()->isVisible());

    PaintLog bar(w.progressWindow()->bar());
    PaintLog label(w.progressWindow()->label());
    w.progress().setInfoText("Mazání paměti...");
    // No event loop runs between the two lines, so setInfoText() itself must have had the label
    // painted.
    EXPECT_TRUE(label.painted.contains(QStringLiteral("Mazání paměti...")));
    for (int i = 1; i <= 3; ++i) {
        const qsizetype before = bar.painted.size();
        w.progress().step();
        // The count has to grow within step(): a repaint left for later would not show while
        // blocking work goes on.
        EXPECT_GT(bar.painted.size(), before) << i;
        EXPECT_EQ(w.progressWindow()->bar()->value(), i);
    }
    w.progress().close();
    EXPECT_FALSE(w.progressWindow()->isVisible());
    // The backend goes before the window does, and it holds references to the window and to the
    // log.
    w.setBackend(nullptr);
}
