#pragma once
// Real message boxes in window tests: a timer notes every box that comes up, with what stands beside it, and
// answers it with OK.
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <vector>

namespace kzloader::test {

// Every message box the window shows, as it stood when it came up; each is answered with OK.
struct BoxWatch {
    // Answer given to each box.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    struct Box {
        QString text;
        QString caption;
        QWidget* parent = nullptr;
        QStringList visibleWindows; // other top-level windows shown with it
    };
    std::vector<Box> boxes;
    QTimer timer;
    BoxWatch()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible())
                    continue;
                Box b{box->text(), box->windowTitle(), box->parentWidget(), {}};
                for (QWidget* other : QApplication::topLevelWidgets())
                    if (other != box && other->isVisible())
                        b.visibleWindows << other->objectName();
                boxes.push_back(b);
                box->done(answer);
            }
        });
        timer.start();
    }
};

} // namespace kzloader::test
