#pragma once
// Where the panel programs' text editors stand: over the lower middle of the main window, just above its status bar,
// so that the panel preview above stays in view while a record is edited.
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace kezo {

// The editor's frame centred across the main window's frame, its bottom `lift` px above the main window's status
// bar; then moved, if need be, so that it lies inside `screen` (when `screen` is valid).
QPoint editorPosition(const QRect& mainFrame, const QSize& editorFrame, int statusBarHeight, const QRect& screen,
                      int lift = 3);

// Moves `editor` there against the window of its parent widget (nothing without a parent).
void placeOverMainWindow(QWidget& editor, int lift = 3);

} // namespace kezo
