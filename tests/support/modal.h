#pragma once
// GUI tests: acts on a modal window once it is shown (a command that runs a dialog waits inside exec()).
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace kezo::test {

// Runs `act` on the active modal window named `name` as soon as it shows; gives up after about five seconds.
inline void onModal(const QString& name, std::function<void(QWidget*)> act, int tries = 250)
{
    QTimer::singleShot(20, [=] {
        QWidget* m = QApplication::activeModalWidget();
        if (m && m->objectName() == name)
            act(m);
        else if (tries > 0)
            onModal(name, act, tries - 1);
    });
}

} // namespace kezo::test
