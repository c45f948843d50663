/*
 * Stacks two arrow buttons around a position kept within a range. Clicks and the Up and Down keys
 * all go through step, which asks canChange first and emits clicked last.
 */
#include "common/ui/updown.h"

#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

TUpDown::TUpDown(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {m_up, m_down}) {
        // Only the widget itself takes the focus, so the arrow keys reach its keyPressEvent.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        b->setFixedSize(18, 12);
        lay->addWidget(b);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { step(true); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(false); });
}

void TUpDown::setPosition(int p) { m_position = std::clamp(p, m_min, m_max); }

void TUpDown::setRange(int min, int max)
{
    m_min = min;
    // std::clamp needs ordered bounds, so a max below min is raised: (5, 3) becomes 5..5.
    m_max = std::max(min, max);
    m_position = std::clamp(m_position, m_min, m_max);
}

void TUpDown::step(bool up)
{
    if (!isEnabled())
        return;
    if (canChange && !canChange())
        return;
    // At a limit the position stays, yet clicked is still emitted.
    m_position = std::clamp(m_position + (up ? 1 : -1), m_min, m_max);
    emit clicked(up);
}

void TUpDown::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Up)
        step(true);
    else if (e->key() == Qt::Key_Down)
        step(false);
    else
        QWidget::keyPressEvent(e);
}
