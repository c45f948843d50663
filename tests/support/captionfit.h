#pragma once
// Which captions of a window are cut at its present size: the window title (beside a title bar's icon and
// buttons) and the texts of its visible labels, buttons, check boxes, combos and line edits, measured with the
// widget's font against the widget's width.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QTabBar>
#include <QWidget>

#include <string>

namespace kezo::test {

// Room a window manager's title bar takes besides the title (icon, three buttons, padding).
constexpr int kTitleBarRoom = 160;

inline int textWidth(const QFontMetrics& fm, const QString& text)
{
    int w = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

// "objectName: text (needs n, has m)" for every caption that does not fit.
inline QStringList cutCaptions(QWidget& window)
{
    QStringList cut;
    auto check = [&](QWidget* w, const QString& text, int room) {
        const int need = textWidth(w->fontMetrics(), text);
        if (!text.isEmpty() && need > room)
            cut << QStringLiteral("%1: %2 (needs %3, has %4)").arg(w->objectName(), text).arg(need).arg(room);
    };
    const QFontMetrics titleFont(QApplication::font("QMdiSubWindowTitleBar"));
    if (textWidth(titleFont, window.windowTitle()) + kTitleBarRoom > window.width())
        cut << QStringLiteral("window title: %1 (width %2)").arg(window.windowTitle()).arg(window.width());
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window))
            continue;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (!l->wordWrap() && l->pixmap().isNull())
                check(l, l->text(), l->contentsRect().width() - 2 * l->margin());
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            QString text = b->text();
            text.remove(QLatin1Char('&'));
            int room = b->width() - 6;
            if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b))
                room = b->width() - b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b)
                    - b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
            check(b, text, room);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            const int arrow = c->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, c);
            check(c, c->currentText(), c->width() - arrow - 8);
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (!qobject_cast<QComboBox*>(e->parentWidget()))
                check(e, e->text(), e->width() - 8);
        }
    }
    return cut;
}

// The same as one readable line for a test's expectation ("" when all fit).
inline std::string cutCaptionsText(QWidget& window)
{
    return cutCaptions(window).join(QStringLiteral("; ")).toStdString();
}

} // namespace kezo::test

namespace kezo::test {

// The same for group box titles and tab captions, which a window's layout does not widen to fit.
inline QStringList cutGroupAndTabCaptions(QWidget& window)
{
    QStringList cut;
    for (QGroupBox* g : window.findChildren<QGroupBox*>()) {
        if (!g->isVisibleTo(&window) || g->title().isEmpty())
            continue;
        QString title = g->title();
        title.remove(QLatin1Char('&'));
        const int need = textWidth(g->fontMetrics(), title) + (g->isCheckable() ? 20 : 0);
        if (need > g->width() - 8)
            cut << QStringLiteral("%1: %2 (needs %3, has %4)").arg(g->objectName(), title).arg(need).arg(g->width() - 8);
    }
    for (QTabBar* bar : window.findChildren<QTabBar*>()) {
        if (!bar->isVisibleTo(&window))
            continue;
        for (int i = 0; i < bar->count(); ++i) {
            QString text = bar->tabText(i);
            text.remove(QLatin1Char('&'));
            const int need = textWidth(bar->fontMetrics(), text);
            if (need > bar->tabRect(i).width() - 8)
                cut << QStringLiteral("tab %1: %2 (needs %3, has %4)").arg(i).arg(text).arg(need).arg(bar->tabRect(i).width() - 8);
        }
    }
    return cut;
}

} // namespace kezo::test
