/*
 * Drives a dialog whose controls follow a repeating card check. While the window is shown, a timer
 * tick asks the reader whether a card is there; the first successful check, or the first after a
 * failed one, also reads the directory into m_entries and rebuilds the list from it. The read
 * button hands the entries behind the selected rows to the reader, with polling held off until the
 * copy ends. The window is also the reader's host and supplies waits that keep events flowing.
 */
#include "loader/ui/fmlsi.h"

#include "loader/core/devicelink.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace kezo::loader;

TfmLSI::TfmLSI(DeviceLink& link, QWidget* parent) : QDialog(parent), m_link(link), m_reader(link, *this)
{
    setObjectName(QStringLiteral("fmLSI"));
    setWindowTitle(QStringLiteral("Karta LSI"));
    auto* layout = new QVBoxLayout(this);
    m_shape = new QFrame(this);
    m_shape->setObjectName(QStringLiteral("Shape1"));
    m_shape->setFrameShape(QFrame::Box);
    m_shape->setLineWidth(2);
    auto* inShape = new QVBoxLayout(m_shape);
    inShape->setContentsMargins(3, 3, 3, 3);
    m_list = new QTreeWidget(m_shape);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHeaderLabels({QStringLiteral("Jméno"), QStringLiteral("Velikost"), QStringLiteral("Datum"),
                             QStringLiteral("Atributy")});
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->setMinimumSize(460, 260);
    inShape->addWidget(m_list);
    layout->addWidget(m_shape);
    auto* buttons = new QHBoxLayout;
    m_read = new QPushButton(QStringLiteral("Čtení z LSI"), this);
    m_read->setObjectName(QStringLiteral("buCteni"));
    m_write = new QPushButton(QStringLiteral("Zápis na LSI"), this);
    m_write->setObjectName(QStringLiteral("buZapis"));
    m_format = new QPushButton(QStringLiteral("Formátování"), this);
    m_format->setObjectName(QStringLiteral("buFormatovani"));
    // Writing to the card and formatting it are not something the loader does.
    m_write->hide();
    m_format->hide();
    auto* close = new QPushButton(QStringLiteral("Zavřít"), this);
    close->setObjectName(QStringLiteral("buZavrit"));
    buttons->addWidget(m_read);
    buttons->addWidget(m_write);
    buttons->addWidget(m_format);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->setFrameShape(QFrame::StyledPanel);
    m_status->setFrameShadow(QFrame::Sunken);
    m_status->setTextFormat(Qt::PlainText);
    layout->addWidget(m_status);
    connect(m_read, &QPushButton::clicked, this, [this] { buCteniClick(); });
    // Rejecting hides the dialog, so closing it also stops the polling through hideEvent().
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // FormCreate
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    // The timer is only set up here; showEvent() starts it, so the first card check comes about a
    // second after the window appears.
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { Timer1Timer(); });
    // Start in the same state as a failed check: hiding the frame hides the list inside it, and
    // the buttons stay off until a tick finds a card.
    m_shape->setVisible(false);
    m_read->setEnabled(false);
    m_write->setEnabled(false);
    m_format->setEnabled(false);
    // Cancelling the folder dialog returns an empty string, which buCteniClick() takes as "copy
    // nothing".
    chooseFolder = [this] {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Čtení z LSI"), QString(),
                                                 QFileDialog::ShowDirsOnly);
    };
}

void TfmLSI::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    m_timer->start();
}

void TfmLSI::hideEvent(QHideEvent* e)
{
    m_timer->stop();
    QDialog::hideEvent(e);
}

void TfmLSI::setStatus(const QString& text)
{
    m_status->setText(text);
    // Paint at once instead of waiting for the event loop, because Timer1Timer() may go straight
    // on to read the directory.
    m_status->repaint();
}

// Keeps two flags between ticks. RefreshDirectory makes the directory be read once per card: with
// a card left in, tick 1 reads and lists it, and tick 2 only sets the buttons again. CardEmpty
// remembers that the reading found no files.
void TfmLSI::Timer1Timer()
{
    // Stopping the timer is not enough during a copy: if the window is hidden and shown meanwhile,
    // showEvent() starts it again, and a check would then cut into the copy.
    if (m_copying)
        return;
    std::string problem;
    if (m_reader.checkCardPresent(problem)) {
        setStatus(QStringLiteral("Karta LSI vložena"));
        m_shape->setVisible(true);
        // Enabling does not show these two buttons; they stay hidden as the constructor left them.
        m_write->setEnabled(true);
        m_format->setEnabled(true);
        m_read->setEnabled(!CardEmpty);
        if (RefreshDirectory) {
            RefreshDirectory = false;
            CardEmpty = false;
            m_reader.readCardDirectory(m_entries);
            fillList();
            if (!cardHasFiles(m_entries)) {
                m_read->setEnabled(false);
                // Without CardEmpty the next tick would switch the read button back on, since it
                // no longer reads the directory.
                CardEmpty = true;
            } else {
                m_read->setEnabled(true);
            }
        }
        return;
    }
    setStatus(QString::fromStdString(problem));
    m_shape->setVisible(false);
    m_read->setEnabled(false);
    m_write->setEnabled(false);
    m_format->setEnabled(false);
    // Forget the old card, so that the next successful check reads the directory afresh.
    RefreshDirectory = true;
    CardEmpty = false;
}

// Must run after each change of m_entries, because the rows refer to its entries by index.
void TfmLSI::fillList()
{
    m_list->clear();
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon file = style()->standardIcon(QStyle::SP_FileIcon);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const CardEntry& e = m_entries[i];
        auto* item = new QTreeWidgetItem(m_list);
        item->setIcon(0, e.folder() ? folder : file);
        item->setText(0, QString::fromStdString(e.name));
        item->setText(1, QString::fromStdString(cardSizeText(e.size)));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(2, QString::fromStdString(cardDateTimeText(e.date, e.time)));
        item->setText(3, QString::fromStdString(cardAttributesText(e.attributes)));
        // The index into m_entries, which buCteniClick() uses to get from a selected row back to
        // its entry.
        item->setData(0, Qt::UserRole, int(i));
        // A folder is listed as one but cannot be chosen: only files are copied.
        if (e.folder())
            item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
    }
    // Making an item current also selects it, so the first file is ready to copy; with folders
    // only, nothing is selected.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->flags() & Qt::ItemIsSelectable) {
            m_list->setCurrentItem(m_list->topLevelItem(i));
            break;
        }
    }
}

void TfmLSI::buCteniClick()
{
    m_timer->stop();
    m_copying = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString folder = chooseFolder ? chooseFolder() : QString();
    if (!folder.isEmpty()) {
        std::vector<CardEntry> chosen;
        // Goes through the rows in list order, so the files are copied in that order and not in
        // the order they were clicked.
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            if (m_list->topLevelItem(i)->isSelected())
                chosen.push_back(m_entries[size_t(m_list->topLevelItem(i)->data(0, Qt::UserRole).toInt())]);
        m_reader.copyCardFiles(folder, chosen);
    }
    QApplication::restoreOverrideCursor();
    m_copying = false;
    // If the window was hidden during the copy, the timer stays off and the next showEvent()
    // starts it.
    if (isVisible())
        m_timer->start();
}

// Waits while handling events, so the windows stay alive; slots can therefore run in the middle of
// a reader call. With a scale of 0.5, delay(200) loops until more than 100 ms have passed.
void TfmLSI::delay(int ms)
{
    QElapsedTimer t;
    t.start();
    const qint64 until = qint64(ms * m_delayScale);
    while (t.elapsed() <= until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void TfmLSI::pump()
{
    QCoreApplication::processEvents();
}

void TfmLSI::beep()
{
    QApplication::beep();
}
