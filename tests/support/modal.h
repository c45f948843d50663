#pragma once
// GUI tests: acts on a modal window once it is shown (a command that runs a dialog waits inside exec()), answers a
// message box and gives a window the front as a user does, waits for a window to be the one the keyboard goes to,
// and lets a moment pass before a count.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace kezo::test {

// Runs `act` on the active modal window named `name` as soon as it shows; gives up after about five seconds.
inline void onModal(const QString& name, std::function<void(QWidget*)> act, int tries = 250)
{
    QTimer::singleShot(20, [=] {
        QWidget* m = QApplication::activeModalWidget();
        if (m && m->objectName() == name)
            act(m);
        else if (tries > 0)
            onModal(name, act, tries - 1);
    });
}

// Answers the next message box as a user does: once it is the active window, its `button` is clicked; its text goes
// to `text` when given. Gives up after about thirty seconds.
inline void answerBox(QMessageBox::StandardButton button, QString* text = nullptr, int tries = 1500)
{
    QTimer::singleShot(20, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && QApplication::activeWindow() == box) {
            if (text)
                *text = box->text();
            QTest::mouseClick(box->button(button), Qt::LeftButton);
        } else if (tries > 0) {
            answerBox(button, text, tries - 1);
        }
    });
}

// Waits, as a user does, until `done` holds or `timeout` ms have passed; the test's own assertions follow.
inline void waitUntil(const std::function<bool()>& done, int timeout = 30000)
{
    static_cast<void>(QTest::qWaitFor(done, timeout));
}

// Lets the later events of a moment arrive before a count or a check that nothing more came, after the wait for
// what must come: a second report a little later is then counted too. It can only make a sound program pass
// later, never fail.
inline void settle(int ms = 100)
{
    QTest::qWait(ms);
}

// Waits until `w`'s window is the active one, as a user sees it in front with the keyboard; false after `timeout`
// ms. QTest::qWaitForWindowActive also takes a window whose transient parent (the main window of an editor, the
// window of a dialog) is active, before the window's own activation has come and its handlers have run.
inline bool waitActive(QWidget* w, int timeout = 30000)
{
    return QTest::qWaitFor([w] { return QApplication::activeWindow() == w->window(); }, timeout);
}

// Gives `w` the front as a user's click on it does; false after `timeout` ms. Qt asks nothing of a window it takes
// for active while a window standing over it is, so the window manager is asked directly, again until it is done.
inline bool toFront(QWidget& w, int timeout = 30000)
{
    return QTest::qWaitFor(
        [&w] {
            if (QApplication::activeWindow() == &w)
                return true;
            w.windowHandle()->requestActivate();
            return false;
        },
        timeout);
}

} // namespace kezo::test
