#pragma once
// Where gKEZO1's item editors stand: over the lower middle of the main window, so that the emulated panel above
// stays in view while a record is edited.
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace kezo::inner {

// The editor's frame centred across the main window's frame, its bottom 3 px above the main window's status bar;
// then moved, if need be, so that it lies inside `screen` (when `screen` is valid).
QPoint editorPosition(const QRect& mainFrame, const QSize& editorFrame, int statusBarHeight, const QRect& screen);

// Moves `editor` there against the window of its parent widget (nothing without a parent).
void placeOverMainWindow(QWidget& editor);

} // namespace kezo::inner
