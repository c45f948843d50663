#pragma once
// GUI tests: a text box's right-click menu, used as a user does, and the ways a user pastes into a box.
#include "support/modal.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace kezo::test {

// Right-clicks the middle of `w` (the widget under the mouse gets the click) and, once the menu shows, runs `act`
// on it, which closes it. Returns when the menu has gone; false when no menu showed or `act` gave false.
inline bool withContextMenu(QWidget& w, const std::function<bool(QMenu&)>& act)
{
    bool acted = false;
    bool done = false;
    QTimer poll; // a box's menu may run its own loop until it is closed
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        // The offscreen platform activates a popup by a queued event: arriving after the menu has gone, it would
        // take the front from the box's window, which a table window takes for its leave.
        if (QGuiApplication::platformName() == QLatin1String("offscreen")
            && QGuiApplication::focusWindow() != menu->windowHandle())
            return;
        poll.stop();
        acted = act(*menu);
        done = true;
    });
    poll.start();
    const QPoint at = w.rect().center();
    QWidget* under = w.childAt(at) ? w.childAt(at) : &w;
    QContextMenuEvent click(QContextMenuEvent::Mouse, under->mapFrom(&w, at), w.mapToGlobal(at));
    QApplication::sendEvent(under, &click);
    waitUntil([&] { return done && !QApplication::activePopupWidget(); });
    return acted;
}

// Right-clicks `w` as above and clicks the menu's item whose text starts with `item`; false when none showed.
inline bool chooseFromContextMenu(QWidget& w, const QString& item)
{
    return withContextMenu(w, [&](QMenu& menu) {
        for (QAction* a : menu.actions())
            if (a->text().startsWith(item)) {
                QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(a).center());
                return true;
            }
        menu.close();
        return false;
    });
}

// The ways a user pastes the clipboard into the box that has the focus; `paste` gives false when the menu did not
// show.
struct PasteWay {
    const char* what;
    std::function<bool(QWidget& box)> paste;
};
inline const PasteWay pasteWays[] = {
    {"Ctrl+V", [](QWidget& box) { QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier); return true; }},
    {"Shift+Ins", [](QWidget& box) { QTest::keyClick(&box, Qt::Key_Insert, Qt::ShiftModifier); return true; }},
    {"the menu's Paste", [](QWidget& box) { return chooseFromContextMenu(box, QStringLiteral("&Paste")); }},
};

} // namespace kezo::test
