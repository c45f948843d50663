// Every modal box, question, picker and file dialog of the suite gives the front back, when it closes, to the window
// it was opened over.
//
// A box belongs to the window its program gives it, often the main window, and a window manager hands the front to
// that owner when the box closes (without a window manager, to no window), not to the window that asked. That
// window would never see that it was left: it would keep its edit while the user works elsewhere. The user would
// also be sent to the main window after every question. The front goes back only while the program holds it: a
// box that closes because the user turned to another program leaves that program in front.
//
// The guard watches the application's events from the moment the application is made, so a window built without
// the program's start has it too. The linker keeps this file through the anchor below, which nothing calls.
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>

extern "C" void kezo_front_return_anchor() {}

namespace kezo {

namespace {

bool isModalWindow(const QWidget& w)
{
    return w.isWindow() && w.isModal();
}

class FrontReturn : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::ZOrderChange:
        case QEvent::WindowActivate:
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
            if (o->isWidgetType()) {
                followFront(static_cast<QWidget*>(o), e);
                followReturn(static_cast<QWidget*>(o), e);
            }
            break;
        case QEvent::Show:
            if (o->isWidgetType() && !e->spontaneous() && isModalWindow(*static_cast<QWidget*>(o)))
                opened(static_cast<QWidget*>(o));
            break;
        case QEvent::Hide:
            if (!e->spontaneous())
                giveBack(o);
            break;
        case QEvent::ApplicationStateChange:
            // the user turned to another program: what was being given back is no longer ours to give
            if (!holdsFront())
                m_returning = nullptr;
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The window the program has just put in front is the one a box shown next is opened over, though the window
    // system has not yet reported it active: after an editor is brought up for a message, or after a box gave the
    // front back and the same command asks again. It stays so until it is reported active or the user turns to
    // another window.
    void followFront(QWidget* w, QEvent* e)
    {
        if (e->type() == QEvent::ZOrderChange) {
            if (!e->spontaneous() && w->isWindow() && !w->isModal() && w->windowType() != Qt::Popup
                && w->windowType() != Qt::ToolTip) {
                m_front = w;
                // the program shows another window after the box on purpose: that one keeps the front
                if (m_waiting != w)
                    m_waiting = nullptr;
            }
        } else if (m_front && (e->type() == QEvent::WindowActivate ? w == m_front
                                                                   : e->spontaneous() && w->window() != m_front)) {
            m_front = nullptr;
        }
    }

    // A window manager that hands the front to the box's owner after our request has gone out, or takes our
    // request's time for older than its own hand-over, leaves the owner in front: the request is made again when the
    // owner's activation comes, until the opener has the front or the user turns to a window.
    void followReturn(QWidget* w, QEvent* e)
    {
        if (!m_returning)
            return;
        if (e->type() == QEvent::WindowActivate) {
            if (w == m_returning || m_retries <= 0) {
                m_returning = nullptr;
            } else if (w->isWindow() && !w->isModal() && w->windowType() != Qt::Popup && m_returning->isVisible()) {
                --m_retries;
                request(m_returning);
            }
        } else if (e->spontaneous() && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress)
                   && w->window() != m_returning) {
            m_returning = nullptr;
        }
    }

    static bool holdsFront() { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

    static void request(QWidget* w)
    {
        w->raise();
        w->activateWindow();
    }

    QWidget* openerOf(const QWidget* box)
    {
        // a box over a dialog goes back to that dialog
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != box)
            return modal;
        // the next question of the same command: the front goes back once, after the last
        if (QWidget* waiting = std::exchange(m_waiting, nullptr); waiting && waiting != box && waiting->isVisible())
            return waiting;
        if (m_front && m_front != box && m_front->isVisible())
            return m_front;
        QWidget* active = QApplication::activeWindow();
        return active != box ? active : nullptr;
    }

    void opened(QWidget* box)
    {
        QWidget* opener = openerOf(box);
        m_openers.insert(box, opener);
        // The box stands for the window manager over the window it was opened over, so that the manager's own
        // hand-over when it closes goes there too, whenever it comes. A window-modal box keeps its owner, which is
        // what it blocks. So does a box shown again over a window that already stands over it: Qt follows these
        // links to find what a box blocks, and a circle would keep it there for good.
        if (opener && box->windowModality() == Qt::ApplicationModal && box->windowHandle()
            && opener->window()->windowHandle() && !standsOver(opener->window()->windowHandle(), box->windowHandle()))
            box->windowHandle()->setTransientParent(opener->window()->windowHandle());
    }

    static bool standsOver(const QWindow* w, const QWindow* under)
    {
        for (const QWindow* p = w; p; p = p->transientParent())
            if (p == under)
                return true;
        return false;
    }

    // The front goes back once the command that asked has gone on to its end or to its next dialog: a window taking
    // the front while its command still runs would take that for the user's coming to it, or for a leave. It goes
    // back only while the program holds the front.
    void giveBack(QObject* box)
    {
        const auto it = m_openers.constFind(box);
        if (it == m_openers.cend())
            return;
        m_waiting = *it;
        m_openers.erase(it);
        // A box closed because the user turned to another program leaves that program in front.
        const bool ours = holdsFront();
        QTimer::singleShot(0, this, [this, ours] {
            const QPointer<QWidget> opener = std::exchange(m_waiting, nullptr);
            if (!ours || !holdsFront() || !opener || !opener->isVisible())
                return;
            // another dialog holds the front, the opener cannot take it
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != opener)
                return;
            if (QApplication::activeWindow() == opener)
                return;
            m_returning = opener;
            m_retries = 5;
            request(opener);
        });
    }

    QHash<const QObject*, QPointer<QWidget>> m_openers;
    QPointer<QWidget> m_waiting; // a closed box's opener, waiting for the front
    QPointer<QWidget> m_front;
    QPointer<QWidget> m_returning; // given the front back, not yet reported active
    int m_retries = 0;
};

void installFrontReturn()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        app->installEventFilter(new FrontReturn(app));
}

Q_COREAPP_STARTUP_FUNCTION(installFrontReturn)

} // namespace

} // namespace kezo
