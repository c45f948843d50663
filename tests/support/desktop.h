#pragma once
// Desktop tests: another program's window on the same desktop, which the user turns to with a real click or as a
// taskbar does (the window manager is asked to activate it), and a check of which window has the keyboard.
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace kezo::test {

// Runs xdotool with `arguments`; its output, or nothing when it failed.
inline std::optional<QString> xdotool(const QStringList& arguments, int timeout = 30000)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    if (!p.waitForFinished(timeout) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// Counts the events of `type` that reach `window` or a widget in it while it lives.
class EventCounter : public QObject {
public:
    EventCounter(QWidget* window, QEvent::Type type, int& count) : m_window(window), m_type(type), m_count(count)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == m_type && m_window && o->isWidgetType()
            && static_cast<QWidget*>(o)->window() == m_window)
            ++m_count;
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QEvent::Type m_type;
    int& m_count;
};

// A user's click into `w` at a place that no other window of the program covers; false when there is none.
inline bool clickInto(QWidget& w)
{
    const QRect area = w.frameGeometry();
    for (int y = area.top() + area.height() / 4; y < area.bottom(); y += 16) {
        for (int x = area.left() + 16; x < area.right(); x += 16) {
            const QPoint at(x, y);
            bool covered = false;
            for (QWidget* other : QApplication::topLevelWidgets())
                covered = covered || (other != &w && other->isVisible() && other->frameGeometry().contains(at));
            if (!covered)
                return xdotool({QStringLiteral("mousemove"), QString::number(x),
                                QString::number(y), QStringLiteral("click"), QStringLiteral("1")})
                    .has_value();
        }
    }
    return false;
}

// A window of another program (xmessage), placed away from the suite's windows.
class OtherProgram {
public:
    OtherProgram() = default;
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    ~OtherProgram()
    {
        m_process.kill();
        m_process.waitForFinished(30000);
    }

    // False when it did not come up with a window the manager shows.
    bool start()
    {
        m_process.start(QStringLiteral("xmessage"),
                        {QStringLiteral("-title"), m_title, QStringLiteral("-geometry"), QStringLiteral("+1000+800"),
                         QStringLiteral("another program")});
        if (!m_process.waitForStarted(30000))
            return false;
        const std::optional<QString> id =
            xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--name"), m_title});
        if (!id || id->isEmpty())
            return false;
        m_window = id->section(QLatin1Char('\n'), 0, 0);
        return true;
    }

    // A user's click into the window.
    bool click() const
    {
        return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), m_window, QStringLiteral("20"),
                        QStringLiteral("10"), QStringLiteral("click"), QStringLiteral("1")})
            .has_value();
    }

    // What a taskbar does: the window manager is asked to activate the window.
    bool activateAsTaskbar() const
    {
        return xdotool({QStringLiteral("windowactivate"), m_window}).has_value();
    }

    // Whether the window has the keyboard.
    bool hasFront() const
    {
        const std::optional<QString> active = xdotool({QStringLiteral("getwindowfocus")});
        return active && *active == m_window;
    }

    // Waits until the window has the keyboard; false after `timeout` ms.
    bool waitFront(int timeout = 30000) const
    {
        return QTest::qWaitFor([this] { return hasFront(); }, timeout);
    }

    // The window came to the front and keeps it: no window of ours takes it back within a moment, and a key the user
    // types then reaches none of ours (`strayKeys` counts the keys of the window that must not get them).
    void expectItKeepsTheFront(const int& strayKeys) const
    {
        ASSERT_TRUE(waitFront());
        // a front taken back would come within a moment
        const bool taken = QTest::qWaitFor([this] { return QApplication::activeWindow() || !hasFront(); }, 1500);
        EXPECT_FALSE(taken);
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("x")}));
        QTest::qWait(100);
        EXPECT_EQ(strayKeys, 0);
    }

private:
    QString m_title = QStringLiteral("kezo-other-%1").arg(QCoreApplication::applicationPid());
    QString m_window;
    QProcess m_process;
};

} // namespace kezo::test
