/*
 * Gives the link operations their windows: message boxes, a wait window, a progress window and two
 * modal choices. WidgetPrompts and DialogChoices turn a request into a shown window and hand back
 * the answer. The wait and progress windows are not modal and are painted on the spot through
 * showPainted, because the calling work holds up the event loop. Windows are reused, so hiding or
 * showing them again resets state such as the Stop button, the progress value and the list choice.
 */
#include "loader/ui/linkwindows.h"

#include "common/ui/messages.h"
#include "common/ui/qtext.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>

namespace kezo::loader {

Reply WidgetPrompts::show(const Prompt& p)
{
    const QString caption = p.caption.empty() ? QApplication::applicationName() : fromUtf8(p.caption);
    return showMessage(m_parent, caption, p.text, p.buttons, p.severity);
}

// Passes on the window's result: 1 overwrite, 2 append, 0 cancelled. With `appendEnabled` false
// the add button is disabled, so the user cannot choose 2.
int DialogChoices::chooseDatabase(std::string_view caption, const std::vector<DatabaseEntry>& entries,
                                  bool appendEnabled)
{
    m_seznam.setWindowTitle(fromUtf8(caption));
    m_seznam.addButton()->setEnabled(appendEnabled);
    return m_seznam.Choose(entries);
}

bool DialogChoices::chooseRestart(std::string_view caption, int& choice)
{
    m_restart.setWindowTitle(fromUtf8(caption));
    const bool ok = m_restart.exec() == QDialog::Accepted;
    // Read after a cancel too, so the caller must look at the result before using `choice`.
    choice = m_restart.itemIndex();
    return ok;
}

} // namespace kezo::loader

namespace {
// CustomizeWindowHint with only the title hint leaves out the close button, so the frame offers no
// way to dismiss these windows during the work.
constexpr Qt::WindowFlags kToolFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
    | Qt::WindowStaysOnTopHint;

// The wait and progress windows are shown right before work that blocks the event loop. A paint that comes
// before the window system has mapped the window is lost, and the user would look at an empty frame for the
// whole operation: so wait (briefly) until the window is exposed, then paint it.
void showPainted(QWidget& w)
{
    if (!w.isVisible()) {
        w.show();
        QElapsedTimer waited;
        waited.start();
        // Ends on exposure, without a native window, or after 500 ms, so a window that is never
        // exposed cannot hold up the operation for good. User input is excluded, so no click or
        // key can start another action from inside this nested event processing.
        while (w.windowHandle() && !w.windowHandle()->isExposed() && waited.elapsed() < 500) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
            QThread::msleep(5);
        }
    }
    w.repaint();
}
} // namespace

TfmInfo::TfmInfo(QWidget* parent) : QDialog(parent, kToolFlags)
{
    setObjectName(QStringLiteral("fmInfo"));
    setWindowTitle(QStringLiteral("Informace"));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setGeometry(8, 24, 304, 20);
    m_stop = new QPushButton(QStringLiteral("Stop"), this);
    m_stop->setObjectName(QStringLiteral("ButtonStop"));
    m_stop->setGeometry(120, 48, 80, 24);
    m_stop->hide();
    connect(m_stop, &QPushButton::clicked, this, &TfmInfo::stopPressed);
    setFixedSize(320, 80);
}

void TfmInfo::SetInfoText(const QString& text)
{
    m_label->setText(text);
    // Moving the label from 24 to 16 makes room: 20 high, it then ends at 36, above the button at
    // 48. A later text without the word leaves the button shown until the window is hidden.
    if (text.contains(QLatin1String("test"))) {
        m_stop->show();
        m_label->move(m_label->x(), 16);
    }
    showPainted(*this);
    // A child counts as visible only once its parent is shown, so this test has to follow
    // showPainted.
    if (m_stop->isVisible())
        m_stop->setFocus();
}

void TfmInfo::closeEvent(QCloseEvent* e)
{
    QDialog::closeEvent(e);
}

void TfmInfo::hideEvent(QHideEvent* e)
{
    m_stop->hide();
    m_label->move(m_label->x(), 24);
    QDialog::hideEvent(e);
}

TfmProgress::TfmProgress(QWidget* parent) : QDialog(parent, kToolFlags)
{
    setObjectName(QStringLiteral("fmProgress"));
    kezo::fitTitle(*this);
    setWindowTitle(QStringLiteral("Informace"));
    auto* lay = new QVBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar->setRange(0, 32);
    m_stop = new QPushButton(QStringLiteral("Stop"), this);
    m_stop->setObjectName(QStringLiteral("ButtonStop"));
    m_stop->setEnabled(false);
    lay->addWidget(m_label);
    lay->addWidget(m_bar);
    lay->addWidget(m_stop, 0, Qt::AlignHCenter);
    resize(380, 110);
}

void TfmProgress::SetInfoText(const QString& text)
{
    m_label->setText(text);
    // Must be tested before showPainted makes the window visible. A new run starts at zero, while
    // a new text during a run keeps the bar where it is.
    if (!isVisible())
        m_bar->setValue(0);
    showPainted(*this);
}

void TfmProgress::reappear()
{
    showPainted(*this);
}

void TfmProgress::setCaption(std::string_view caption)
{
    setWindowTitle(kezo::fromUtf8(caption));
}

void TfmProgress::setInfoText(std::string_view text)
{
    SetInfoText(kezo::fromUtf8(text));
}

void TfmProgress::setMaximum(int m)
{
    m_bar->setMaximum(m);
}

void TfmProgress::setPosition(int p)
{
    m_bar->setValue(p);
    // Painted at once, since an update left to the event loop would wait until the operation gives
    // control back.
    m_bar->repaint();
}

void TfmProgress::step()
{
    if (m_bar->value() < m_bar->maximum())
        m_bar->setValue(m_bar->value() + 1);
    m_bar->repaint();
}

void TfmProgress::close()
{
    // Hidden, not destroyed; being hidden is also what makes the next SetInfoText reset the bar.
    hide();
}

void TfmProgress::repaintDialogs()
{
    // Either pointer may be null; with neither dialog set nothing is painted.
    QWidget* w = m_erasing && m_erasing->isVisible() ? m_erasing : m_loading;
    if (w)
        w->repaint();
}

TfmSeznam::TfmSeznam(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmSeznam"));
    kezo::fitTitle(*this);
    auto* lay = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ListBox1"));
    // lineOf aligns its columns with spaces, which works only in a fixed-width font.
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setBold(true);
    m_list->setFont(f);
    lay->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    m_overwrite = new QPushButton(QStringLiteral("Přemazat"), this);
    m_overwrite->setObjectName(QStringLiteral("ButtonPremazat"));
    m_overwrite->setDefault(true);
    m_add = new QPushButton(QStringLiteral("Přidat"), this);
    m_add->setObjectName(QStringLiteral("ButtonPridat"));
    m_cancel = new QPushButton(QStringLiteral("Storno"), this);
    m_cancel->setObjectName(QStringLiteral("ButtonStorno"));
    buttons->addWidget(m_overwrite);
    buttons->addWidget(m_add);
    buttons->addWidget(m_cancel);
    lay->addLayout(buttons);
    connect(m_overwrite, &QPushButton::clicked, this, [this] {
        m_choice = 1;
        accept();
    });
    connect(m_add, &QPushButton::clicked, this, [this] {
        m_choice = 2;
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 300);
}

// The name is cut to 20 characters and padded on the right; the length is right-aligned in 10.
// "DATA" with 1234 gives "DATA", 16 spaces, the two separating spaces, 6 spaces, "1234 Byte".
QString TfmSeznam::lineOf(const kezo::loader::DatabaseEntry& e)
{
    const QString name = kezo::fromUtf8(e.name).left(20);
    return QStringLiteral("%1  %2 Byte").arg(name, -20).arg(qulonglong(e.length), 10);
}

// Lists the first 64 entries at most. `m_choice` is cleared before exec, so an earlier answer
// cannot come back, and the result names the button pressed, not the row selected.
int TfmSeznam::Choose(const std::vector<kezo::loader::DatabaseEntry>& entries)
{
    m_list->clear();
    for (size_t i = 0; i < entries.size() && i < 64; ++i)
        m_list->addItem(lineOf(entries[i]));
    m_choice = 0;
    m_overwrite->setFocus();
    return exec() == QDialog::Accepted ? m_choice : 0;
}

TfmRestart::TfmRestart(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmRestart"));
    kezo::fitTitle(*this);
    auto* lay = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("RadioGroup1"));
    auto* g = new QVBoxLayout(group);
    const char* texts[] = {"Teplý start", "Studený start", "Restart"};
    for (int i = 0; i < 3; ++i) {
        m_items[i] = new QRadioButton(QString::fromUtf8(texts[i]), group);
        m_items[i]->setObjectName(QStringLiteral("RadioItem%1").arg(i));
        g->addWidget(m_items[i]);
    }
    // Set only here, so a reused window opens with the item picked last unless setItemIndex
    // changes it.
    m_items[2]->setChecked(true);
    lay->addWidget(group);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Storno"), this);
    cancel->setObjectName(QStringLiteral("ButtonStorno"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TfmRestart::itemIndex() const
{
    for (int i = 0; i < 3; ++i)
        if (m_items[i]->isChecked())
            return i;
    return -1;
}

void TfmRestart::setItemIndex(int i)
{
    if (i >= 0 && i < 3)
        m_items[i]->setChecked(true);
}
