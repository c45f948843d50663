// The guard that gives the front back when a box closes also tells the window system which window a box stands
// over. Those links must never run in a circle: Qt follows them to find what a box blocks and would never return.
#include "support/modal.h"

#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <gtest/gtest.h>

namespace {

// Ends the program with a message when a test stays in Qt's code for good, where no wait of its own can end it.
class HangGuard {
public:
    explicit HangGuard(const char* what)
        : m_thread([this, what] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::minutes(2), [this] { return m_finished; })) {
                  std::fprintf(stderr, "hung: %s\n", what);
                  std::_Exit(1);
              }
          })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

// The windows a window stands over, nearest first; stops where the chain comes back to a window already on it.
QList<QWindow*> standsOver(QWindow* w, bool* circle)
{
    QList<QWindow*> chain;
    *circle = false;
    for (QWindow* p = w->transientParent(); p; p = p->transientParent()) {
        if (p == w || chain.contains(p)) {
            *circle = true;
            break;
        }
        chain << p;
    }
    return chain;
}

// A dialog kept for reuse over the main window, a second dialog run from it, and the first hidden and shown again
// while the second is open: each still stands over its own opener's window, and the next box of the first comes
// and goes.
TEST(FrontReturn, ADialogShownAgainOverTheOneItOpenedMakesNoCircle)
{
    const HangGuard guard("a box over a dialog shown again");
    QWidget main;
    main.setWindowTitle("main");
    main.show();
    ASSERT_TRUE(kezo::test::waitActive(&main));

    QDialog reused(&main);
    reused.setWindowTitle("reused");
    reused.setWindowModality(Qt::ApplicationModal);
    reused.show();
    ASSERT_TRUE(kezo::test::waitActive(&reused));

    QDialog inner(&reused);
    inner.setWindowTitle("inner");
    inner.setWindowModality(Qt::ApplicationModal);
    inner.show();
    ASSERT_TRUE(kezo::test::waitActive(&inner));

    reused.hide();
    reused.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&reused));

    bool circle = false;
    const QList<QWindow*> overReused = standsOver(reused.windowHandle(), &circle);
    EXPECT_FALSE(circle) << "the reused dialog";
    EXPECT_FALSE(overReused.contains(inner.windowHandle()));
    standsOver(inner.windowHandle(), &circle);
    EXPECT_FALSE(circle) << "the inner dialog";
    ASSERT_FALSE(HasFailure()); // a box shown over a circle would never return

    inner.hide();
    QMessageBox box(QMessageBox::Information, "box", "from the reused dialog", QMessageBox::Ok, &reused);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_FALSE(standsOver(box.windowHandle(), &circle).isEmpty());
    EXPECT_FALSE(circle) << "the box";
    box.close();
    kezo::test::waitUntil([&] { return !box.isVisible(); });
    EXPECT_FALSE(box.isVisible());
    reused.hide();
}

} // namespace
