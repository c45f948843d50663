#pragma once
// A pair of arrow buttons holding a position (the up-down beside a picker): it tells whether a step may happen,
// moves its position by one within its range and then reports the step and its direction.
#include <QWidget>
#include <functional>

class QToolButton;

class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);

    int position() const { return m_position; }
    void setPosition(int p);
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    void setRange(int min, int max);
    void setMinimum(int min) { setRange(min, m_max); }
    void setMaximum(int max) { setRange(m_min, max); }

    // Asked before a step; a false answer leaves the position as it is (the OnChanging of the up-down).
    std::function<bool()> canChange;

    // One step as a click on an arrow does it.
    void step(bool up);

signals:
    void clicked(bool up);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QToolButton* m_up;
    QToolButton* m_down;
    int m_position = 0;
    int m_min = 0;
    int m_max = 100;
};
