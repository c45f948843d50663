#pragma once
// GUI tests: a text box's right-click menu, used as a user does.
#include "support/modal.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace kezo::test {

// Right-clicks the middle of `w` (the widget under the mouse gets the click) and, once the menu shows, clicks its
// item whose text starts with `item`. Returns when the menu has gone; false when no such item showed.
inline bool chooseFromContextMenu(QWidget& w, const QString& item)
{
    bool chosen = false;
    QTimer poll; // a box's menu may run its own loop until it is closed
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        for (QAction* a : menu->actions())
            if (a->text().startsWith(item)) {
                poll.stop();
                chosen = true;
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
    });
    poll.start();
    const QPoint at = w.rect().center();
    QWidget* under = w.childAt(at) ? w.childAt(at) : &w;
    QContextMenuEvent click(QContextMenuEvent::Mouse, under->mapFrom(&w, at), w.mapToGlobal(at));
    QApplication::sendEvent(under, &click);
    waitUntil([&] { return chosen && !QApplication::activePopupWidget(); });
    return chosen;
}

} // namespace kezo::test
