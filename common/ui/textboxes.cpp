// Every one-line text box of the suite, whoever builds it: its own line edit, a spin box's, an editable combo
// box's, an item view's cell editor.
//
// Qt's line edit, redoing the deletion of a selection, gives the box a selection read from its undo record: the
// range of before on the shorter text, or bounds around the cursor that reach outside the text. The next edit
// works on that range, and Qt's undo of a refused edit puts back characters read from beyond the text. A redo that
// stops after the record of a cursor move puts the cursor where that move left it, which on the shorter text may
// be past its end: the next key goes in there, after spaces Qt fills the gap with. A redo here leaves what any
// edit leaves: nothing selected, the cursor inside the text.
//
// The guard watches the application's events from the moment the application is made, so a window built without
// the program's start has it too. The linker keeps this file through the anchor below, which nothing calls.
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

extern "C" void kezo_text_boxes_anchor() {}

namespace kezo {

namespace {

// The line edit a key of `o` works on: the box itself, or the one inside a spin box or an editable combo box,
// which hand their keys on to it directly.
QLineEdit* lineEditOf(QObject* o)
{
    if (auto* edit = qobject_cast<QLineEdit*>(o))
        return edit;
    if (qobject_cast<QAbstractSpinBox*>(o) || qobject_cast<QComboBox*>(o))
        return o->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    return nullptr;
}

// The line edit whose completion list `o` is. The list, while it is up, takes the box's keys and hands those it
// does not use to the box directly, past the application's filters; any other popup keeps its keys.
QLineEdit* completedBy(QObject* o)
{
    auto* list = qobject_cast<QAbstractItemView*>(o);
    if (!list || list->windowType() != Qt::Popup)
        return nullptr;
    QLineEdit* edit = lineEditOf(list->focusProxy());
    return edit && edit->completer() && edit->completer()->popup() == list ? edit : nullptr;
}

// Nothing selected, the cursor inside the text, where the redo of a cursor move may have put it past the end.
void leaveAsAnEditDoes(QLineEdit& edit)
{
    edit.deselect();
    if (edit.cursorPosition() > edit.text().size())
        edit.setCursorPosition(int(edit.text().size()));
}

class RedoGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && e != m_delivering)
            return redoKey(o, static_cast<QKeyEvent*>(e));
        if (e->type() == QEvent::Show)
            if (auto* menu = qobject_cast<QMenu*>(o))
                watchMenu(*menu);
        return false;
    }

private:
    // A redo key goes its usual way (the box's own filters, a spin box's handling, a completion list that hands it
    // on) and then leaves the box as an edit does.
    bool redoKey(QObject* o, QKeyEvent* key)
    {
        if (!key->matches(QKeySequence::Redo))
            return false;
        QPointer<QLineEdit> edit = lineEditOf(o);
        if (!edit)
            edit = completedBy(o);
        if (!edit || edit->isReadOnly() || !edit->isRedoAvailable())
            return false;
        m_delivering = key;
        QCoreApplication::sendEvent(o, key);
        m_delivering = nullptr;
        if (edit)
            leaveAsAnEditDoes(*edit);
        // delivered once, parents included: the outer delivery goes no further
        key->accept();
        return true;
    }

    // The right-click menu of a box (a spin box's too) is the line edit's own, with Qt's Redo in it.
    static void watchMenu(QMenu& menu)
    {
        QPointer<QLineEdit> edit = qobject_cast<QLineEdit*>(menu.parent());
        if (!edit)
            return;
        const QString redo = QCoreApplication::translate("QLineEdit", "&Redo");
        for (QAction* a : menu.actions()) {
            if (!a->text().startsWith(redo) || a->property(watchedProperty).toBool())
                continue;
            a->setProperty(watchedProperty, true);
            // connected after the box's own redo, so this runs once the redo is done
            QObject::connect(a, &QAction::triggered, &menu, [edit] {
                if (edit)
                    leaveAsAnEditDoes(*edit);
            });
        }
    }

    static constexpr const char* watchedProperty = "kezoRedoWatched";
    QEvent* m_delivering = nullptr;
};

void installRedoGuard()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        app->installEventFilter(new RedoGuard(app));
}

Q_COREAPP_STARTUP_FUNCTION(installRedoGuard)

} // namespace

} // namespace kezo
