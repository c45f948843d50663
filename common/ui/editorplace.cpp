/*
 * Works out where an editor belongs over its main window and moves it there; the arithmetic uses
 * plain rectangles, which placeOverMainWindow collects from the widgets.
 */
#include "common/ui/editorplace.h"

#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>
#include <QWidget>

#include <algorithm>

namespace kezo {

QPoint editorPosition(const QRect& mainFrame, const QSize& editorFrame, int statusBarHeight, const QRect& screen,
                      int lift)
{
    int left = mainFrame.left() + (mainFrame.width() - editorFrame.width()) / 2;
    // With the main frame at 100 and 800 high, an editor 300 high, a status bar of 20 and a lift
    // of 3, the top is 577.
    int top = mainFrame.top() + mainFrame.height() - editorFrame.height() - statusBarHeight - lift;
    if (screen.isValid()) {
        // QRect::right() is one less than left plus width, hence the + 1. The outer max wins for
        // an editor wider than the screen, keeping its left edge visible.
        left = std::max(screen.left(), std::min(left, screen.right() + 1 - editorFrame.width()));
        top = std::max(screen.top(), std::min(top, screen.bottom() + 1 - editorFrame.height()));
    }
    return {left, top};
}

void placeOverMainWindow(QWidget& editor, int lift)
{
    QWidget* main = editor.parentWidget() ? editor.parentWidget()->window() : nullptr;
    if (!main)
        return;
    int statusBar = 0;
    if (auto* mw = qobject_cast<QMainWindow*>(main))
        if (QStatusBar* sb = mw->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly); sb && sb->isVisible())
            statusBar = sb->height();
    const QScreen* screen = main->screen();
    editor.move(editorPosition(main->frameGeometry(), editor.frameGeometry().size(), statusBar,
                               screen ? screen->availableGeometry() : QRect(), lift));
}

} // namespace kezo
