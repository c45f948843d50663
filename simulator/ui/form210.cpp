/*
 * Shows one simulated panel as a child window of an MDI area, with a dot grid, two markers, a
 * progress bar and a context menu. Two 100 ms ticks drive it: the grid's tick advances the pages
 * and repaints, while m_timer2 polls the frame's IBIS values and brings the markers up to date.
 * Menu commands change the database, and after a read or a configuration the simulation is started
 * again on the new data. Reading and saving set m_busy, which locks the commands and postpones
 * dispose() until the work has returned.
 */
#include "simulator/ui/form210.h"

#include "common/ui/dotgrid.h"
#include "common/ui/messages.h"
#include "simulator/core/panelimage.h"
#include "simulator/core/strings.h"
#include "simulator/ui/editorfiles.h"
#include "simulator/ui/formed210.h"
#include "simulator/ui/formkonf210.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>

#include <algorithm>
#include <exception>

namespace kezo::kez {

namespace {

constexpr int kCell = 3;
constexpr int kFrame = 8; // room around the grid inside the window
const DotGrid::Colours kColours{QColor(0, 0, 0), QColor(255, 255, 0), QColor(0, 0, 0)};

QString q(const std::string& s) { return QString::fromStdString(s); }

QString menuText(int id) { return q(resText(id)); }

// The label starts hidden and belongs to its parent; syncMarkers later sets its text, place and
// visibility from the simulation's Marker.
QLabel* makeMarker(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAutoFillBackground(true);
    label->setStyleSheet(QStringLiteral("QLabel { background: red; color: white; padding: 0 2px; }"));
    label->setAlignment(Qt::AlignCenter);
    label->hide();
    return label;
}

} // namespace

// m_sim keeps a reference to m_db, so the database has to be built first and outlive it. With
// `loading` the slot's place and file are taken over as well, and the file is read later from the
// event loop.
TForm210::TForm210(int address, const TPanelSlot& slot, bool loading, FrameLink frame, QWidget* parent)
    : QMdiSubWindow(parent),
      m_db(address, slot.FwVersion, slot.PanelHeight, slot.PanelLength),
      m_sim(m_db),
      m_frame(std::move(frame))
{
    setObjectName(QStringLiteral("Form210_%1").arg(QChar(addressChar(address))));
    // single border, no border icons: only the frame removes a panel
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Closing must not delete the window; its deletion goes through deleteLater in dispose().
    setAttribute(Qt::WA_DeleteOnClose, false);
    setOption(QMdiSubWindow::RubberBandMove, false);

    // A slot with height or length 0 still gets a grid of at least one cell.
    const int height = std::max(1, int(slot.PanelHeight));
    const int length = std::max(1, int(slot.PanelLength));

    m_panelP = new QWidget;
    m_panelP->setObjectName(QStringLiteral("PanelP"));
    m_panelP->setAutoFillBackground(true);
    QPalette pal = m_panelP->palette();
    pal.setColor(QPalette::Window, Qt::gray);
    m_panelP->setPalette(pal);
    m_panelP->setContextMenuPolicy(Qt::CustomContextMenu);

    m_grid = new DotGrid(
        kColours, kTickMs,
        [this](int c, int r) {
            // Grid row 0 is the top of the panel, while the buffer keeps the panel's bottom row in
            // row 28. With a height of 19 the first grid row reads buffer row 29 - 19 + 0 = 10 and
            // the last one 10 + 18 = 28. The height is read again for each dot, so a changed
            // configuration takes effect at the next paint.
            const int h = std::clamp(int(m_db.Config.PanelHeight), 1, kMaxPanelHeight);
            return m_sim.ScreenDots.dot(kDotRows - h + r, c) ? DotGrid::Lit : DotGrid::Dark;
        },
        m_panelP);
    m_grid->setAttribute(Qt::WA_TransparentForMouseEvents); // disabled for input; the menu is the panel's
    m_grid->setCells(kCell, length, height);
    m_grid->move(kFrame / 2, kFrame / 2);
    m_panelP->setFixedSize(m_grid->width() + kFrame, m_grid->height() + kFrame);
    connect(m_grid, &DotGrid::ticked, this, &TForm210::timer1);

    m_progress = new QProgressBar(m_panelP);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setTextVisible(false);
    // The bar leaves 3 pixels free on either side and lies along the grid's bottom edge. A grid
    // lower than 8 pixels gets a bar of its own height.
    const int barWidth = std::max(1, m_grid->width() - 6);
    const int barHeight = std::min(8, m_grid->height());
    m_progress->setGeometry(m_grid->x() + 3, m_grid->y() + m_grid->height() - barHeight, barWidth, barHeight);
    // small panels would give a maximum of 0 (a division by zero in the step)
    m_progress->setRange(0, std::max(1, barWidth / 8));
    m_progress->hide();

    m_neniC = makeMarker(QStringLiteral("PanelNENI_C"), m_panelP);
    m_neniZ = makeMarker(QStringLiteral("PanelNENI_Z"), m_panelP);
    m_neniC->setText(q(m_sim.NeniC.Caption));
    m_neniZ->setText(q(m_sim.NeniZ.Caption));
    // The simulation knows no widgets, so it is told the grid's place and the marker's height
    // here; PlaceMarkers needs them to work out the vertical positions.
    m_sim.GridTop = m_grid->y();
    m_sim.GridHeight = m_grid->height();
    m_sim.MarkerHeight = m_neniC->sizeHint().height();

    setWidget(m_panelP);
    setWindowTitle(QStringLiteral("[%1]").arg(QChar(addressChar(address))));
    setToolTip({});

    buildMenu();
    // The menu is refused while a job runs, since its commands would work on a database that is
    // being read or saved.
    connect(m_panelP, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!m_popupAllowed || m_busy)
            return;
        setFocus(); // the window takes the focus before its menu opens
        m_menu->popup(m_panelP->mapToGlobal(at));
    });

    m_timer2.setObjectName(QStringLiteral("Timer2"));
    m_timer2.setInterval(kTickMs);
    connect(&m_timer2, &QTimer::timeout, this, &TForm210::timer2);
    m_timer2.start();

    if (loading) {
        // The place is kept besides being applied now, because the MDI area may move the window
        // when it adopts it; the first showEvent applies it again.
        m_slotPlace = QPoint(slot.Left, slot.Top);
        moveTo(slot.Top, slot.Left);
        m_db.FileName = slot.FileName;
        m_popupAllowed = false;
        m_readEnded = false;
        // Queued, so the constructor returns before the read starts; the read handles events and
        // may ask questions, which needs a finished window. With `this` as context, Qt drops the
        // call if the window is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // a failed read keeps the slot's path (the set still names it) but shows no file in the caption
                if (!m_db.FileName.empty() && !m_disposeWhenIdle && !OpenPanelDatabase(m_db.FileName))
                    setWindowTitle(QStringLiteral("[%1] ").arg(QChar(addressChar(m_db.Address))));
                // Set once the queued call has run, whether the file was read, failed or had no
                // name, so it says nothing about success.
                m_readEnded = true;
            },
            Qt::QueuedConnection);
    }
}

TForm210::~TForm210() = default;

void TForm210::dispose()
{
    // A read or save further up the call stack is still using m_db. The window is only hidden and
    // the job asked to stop; the job's function calls dispose() again when it has cleared m_busy.
    if (m_busy) {
        m_disposeWhenIdle = true;
        StopImport = true;
        hide();
        return;
    }
    // Both timers stop at once, so no tick works on the panel while it waits for its deletion.
    // deleteLater is needed because the caller may be one of this window's own methods, which
    // still has to return.
    m_timer2.stop();
    m_grid->timer()->stop();
    hide();
    deleteLater();
}

void TForm210::setAsker(Asker* asker) { m_asker = asker; }

// An asker that was set from outside wins. Otherwise one with message boxes is made at the first
// question and kept for the window's life.
Asker& TForm210::asker()
{
    if (m_asker)
        return *m_asker;
    if (!m_ownAsker) {
        m_ownAsker = std::make_unique<MessageBoxAsker>(QString::fromLatin1(kAppTitle), this);
        useKezOverwriteQuestion(*m_ownAsker);
    }
    return *m_ownAsker;
}

void TForm210::buildMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [this](const char* name, int text) {
        QAction* a = m_menu->addAction(menuText(text));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    m_nova = item("PopMenuNova", 73);
    m_nacist = item("PopMenuNacist", 74);
    m_ulozitJako = item("PopMenuUlozitJako", 75);
    m_menu->addSeparator();
    m_edLinek = item("PopMenuEdLinek", 11);
    m_edCilu = item("PopMenuEdCilu", 12);
    m_edZastavek = item("PopMenuEdZastavek", 13);
    m_menu->addSeparator();
    m_edFontu = item("PopMenuEdFontu", 10);
    m_konfigurace = item("PopMenuKonfigurace", 14);
    connect(m_nova, &QAction::triggered, this, &TForm210::PopMenuNovaClick);
    connect(m_nacist, &QAction::triggered, this, &TForm210::PopMenuNacistClick);
    connect(m_ulozitJako, &QAction::triggered, this, &TForm210::PopMenuUlozitJakoClick);
    connect(m_edLinek, &QAction::triggered, this, [this] { openTextEditor(FieldLine); });
    connect(m_edCilu, &QAction::triggered, this, [this] { openTextEditor(FieldDestination); });
    connect(m_edZastavek, &QAction::triggered, this, [this] { openTextEditor(FieldStop); });
    connect(m_edFontu, &QAction::triggered, this, &TForm210::PopMenuEdFontuClick);
    connect(m_konfigurace, &QAction::triggered, this, &TForm210::PopMenuKonfiguraceClick);
    // New actions start out enabled, so their states have to be set once here.
    enableMenu();
}

void TForm210::enableMenu()
{
    // The states are computed from m_busy, IsNew and the configuration and do not update
    // themselves: code that changes one of these has to call enableMenu again. New and load depend
    // on m_busy alone, as they are the way to fill an empty panel.
    m_nova->setEnabled(!m_busy);
    m_nacist->setEnabled(!m_busy);
    m_ulozitJako->setEnabled(!m_busy && !m_db.IsNew);
    // the text editors of the commands the panel answers
    const TOuterPanelConfig& c = m_db.Config;
    m_edLinek->setEnabled(!m_busy && c.IbisCommands.any({OuterCommand::l, OuterCommand::lA, OuterCommand::aL}));
    m_edCilu->setEnabled(!m_busy && c.IbisCommands.any({OuterCommand::z, OuterCommand::zC}));
    m_edZastavek->setEnabled(!m_busy && c.on(OuterCommand::zD));
    m_konfigurace->setEnabled(!m_busy && !m_db.IsNew);
    m_edFontu->setEnabled(!m_busy && !m_db.IsNew);
}

void TForm210::openTextEditor(int kind)
{
    if (m_busy)
        return;
    // The editor opens at the record the panel is showing now; the index is -1 when there is none.
    const int start = kind == FieldDestination ? m_sim.DestinationIndex
                      : kind == FieldStop      ? m_sim.StopIndex
                                               : m_sim.LineIndex;
    TFormEd210 editor(m_db.Address, m_db, &m_sim, asker(), this);
    // The object is not leaked: it makes itself a child of `editor` and goes with that local
    // variable when this function ends. The panel's own StopImport serves as its sign that the
    // frame is closing.
    new EditorFiles(editor, asker(), {m_frame.printDialog, &m_sim, [this] { return StopImport; }, {}, {}});
    editor.run(kind, start);
}

void TForm210::PopMenuKonfiguraceClick()
{
    if (m_busy)
        return;
    showConfiguration();
}

// Calls must come in pairs, true then false, because each true puts one more wait cursor on Qt's
// stack and each false takes one off.
void TForm210::setBusy(bool busy)
{
    m_busy = busy;
    enableMenu();
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Timer1Timer: the grid is painted from ScreenDots only when a page was copied or the grid asked for it.
void TForm210::timer1()
{
    // The buffer argument is not needed: the grid reads ScreenDots itself through the cell
    // function given to its constructor.
    m_sim.Timer1Timer([this](const DotBuffer&) {
        m_grid->takeSnapshot();
        m_grid->update();
    });
}

void TForm210::timer2()
{
    if (!m_frame.values)
        return;
    m_sim.Timer2Timer(*m_frame.values);
    // The look-ups change only the simulation's Marker data, so the labels have to follow after
    // each poll.
    syncMarkers();
}

void TForm210::syncMarkers()
{
    const std::pair<QLabel*, const Marker*> markers[] = {{m_neniC, &m_sim.NeniC}, {m_neniZ, &m_sim.NeniZ}};
    // This runs on every poll, so a label is touched only where it differs from its marker. The
    // new text must be sized before the centring below uses the width: with a grid 672 wide at x
    // 4, a label of 50 goes to 4 + (672 - 50) / 2 = 315.
    for (auto [label, marker] : markers) {
        const QString caption = q(marker->Caption);
        if (label->text() != caption) {
            label->setText(caption);
            label->adjustSize();
        }
        const int left = m_grid->x() + (m_grid->width() - label->width()) / 2;
        if (label->pos() != QPoint(left, marker->Top))
            label->move(left, marker->Top);
        if (label->isVisible() != marker->Visible)
            label->setVisible(marker->Visible);
    }
}

void TForm210::showEvent(QShowEvent* event)
{
    m_sim.RequestRepaint(); // uncovered: the next tick paints the whole grid
    // sized around the grid; the title bar is known only once the window stands in its MDI area
    if (size() != sizeHint())
        setFixedSize(sizeHint());
    // the MDI area places a child it adopts; a panel of a loaded set stands where the set says
    if (m_slotPlace) {
        // QPoint holds left as x and top as y, while moveTo takes top first. The place is used
        // once, so a later show leaves the window where the user has put it.
        moveTo(m_slotPlace->y(), m_slotPlace->x());
        m_slotPlace.reset();
    }
    QMdiSubWindow::showEvent(event);
}

void TForm210::closeEvent(QCloseEvent* event)
{
    // the user cannot close a panel (also not with the MDI keys); the frame removes it through dispose()
    event->ignore();
}

void TForm210::keyPressEvent(QKeyEvent* event)
{
    // Only Ctrl alone moves the window, one pixel per key press; other combinations go to the base
    // class. At an edge the position stays, but the key still counts as handled.
    if (event->modifiers() != Qt::ControlModifier) {
        QMdiSubWindow::keyPressEvent(event);
        return;
    }
    const WindowPlace farthest = farthestPlace();
    QPoint p = pos();
    switch (event->key()) {
    case Qt::Key_Left:
        if (p.x() > 0)
            p.rx() -= 1;
        break;
    case Qt::Key_Right:
        if (p.x() < farthest.left)
            p.rx() += 1;
        break;
    case Qt::Key_Up:
        if (p.y() > 0)
            p.ry() -= 1;
        break;
    case Qt::Key_Down:
        if (p.y() < farthest.top)
            p.ry() += 1;
        break;
    default: QMdiSubWindow::keyPressEvent(event); return;
    }
    move(p);
    event->accept();
}

// Gives the largest top and left at which the window still fits above the strip. With the strip's
// top at 700 and its width 1000, a window of 680 x 100 gets top 700 - 100 - 2 = 598 and left 1000
// - 680 = 320. Without a strip function the parent's bottom edge stands in for it. A window larger
// than the room gives negative values, which callers must expect.
WindowPlace TForm210::farthestPlace() const
{
    QRect strip;
    if (m_frame.strip)
        strip = m_frame.strip();
    else if (parentWidget())
        strip = QRect(0, parentWidget()->height(), parentWidget()->width(), 0);
    return {strip.top() - height() - 2, strip.width() - width()};
}

void TForm210::moveTo(int top, int left)
{
    const WindowPlace place = placeInside({top, left}, farthestPlace());
    move(place.left, place.top);
}

QString TForm210::dialogTitle(int textId) const
{
    return QStringLiteral("[%1]  ").arg(QChar(addressChar(m_db.Address))) + menuText(textId);
}

void TForm210::setCaptionFromPath()
{
    QString caption = QStringLiteral("[%1]").arg(QChar(addressChar(m_db.Address)));
    // The bare address remains only for a new database without a path.
    if (!m_db.FileName.empty() || !m_db.IsNew)
        caption += QLatin1Char(' ') + QFileInfo(q(m_db.FileName)).fileName();
    setWindowTitle(caption);
}

void TForm210::afterRead()
{
    // new configuration: display type, dark dots, the fields started again, the values looked up afresh
    m_sim.ConfigurationChanged();
    m_sim.NeniC.Visible = false;
    m_sim.NeniZ.Visible = false;
    m_sim.PlaceMarkers();
    syncMarkers();
    setCaptionFromPath();
    // BuildHint separates its lines with CR, while a tool tip breaks its lines at LF.
    setToolTip(q(m_sim.BuildHint()).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    enableMenu();
}

bool TForm210::OpenPanelDatabase(const std::string& path)
{
    // Handling events during a read can lead back here, so a second read is turned away before it
    // touches any state.
    if (m_busy)
        return false;
    // An earlier job may have left the flag set, and it would then stop this read too.
    StopImport = false;
    setBusy(true);
    bool ok = false;
    // An exception becomes a message and a failed read. If it left this function, the wait cursor
    // and m_busy would stay and the panel would remain locked.
    try {
        ok = openPanelDatabase(m_db, path, *this, asker());
    } catch (const std::exception& e) {
        asker().error(e.what());
    }
    hideProgress();
    setBusy(false);
    if (ok)
        afterRead();
    else
        setCaptionFromPath();
    // A dispose() that came during the read only set this flag. m_busy is false by now, so this
    // call really removes the window; the deletion is deferred, so returning `ok` is still fine.
    if (m_disposeWhenIdle)
        dispose();
    return ok;
}

void TForm210::PopMenuNacistClick()
{
    if (m_busy)
        return;
    if (m_db.Modified &&
        !asker().confirm(unsavedDataQuestion("[" + std::string(1, addressChar(m_db.Address)) + "]")))
        return;
    const QString filter = menuText(190) + QStringLiteral(" (*.hex)");
    const QString chosen = m_chooser ? m_chooser(false, dialogTitle(281), q(m_db.FileDir), filter)
                                     : QFileDialog::getOpenFileName(this, dialogTitle(281), q(m_db.FileDir), filter);
    if (chosen.isEmpty())
        return;
    OpenPanelDatabase(chosen.toStdString());
    // Runs after a failed read too, as the result is not looked at, but not for a panel that is on
    // its way out.
    if (m_frame.updateIbisFields && !m_disposeWhenIdle)
        m_frame.updateIbisFields();
}

void TForm210::PopMenuUlozitJakoClick()
{
    if (m_busy || m_db.IsNew)
        return;
    const QString filter = menuText(190) + QStringLiteral(" (*.hex)");
    // A chooser that has been set replaces the file dialog; its first argument is true for saving
    // and false for opening. An empty answer means cancelled and leaves everything as it was.
    const QString chosen = m_chooser
                               ? m_chooser(true, dialogTitle(284), q(m_db.FileDir), filter)
                               : QFileDialog::getSaveFileName(this, dialogTitle(284), q(m_db.FileDir), filter, nullptr,
                                                              QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return;
    // The extension is settled before the test for an existing file, so the overwrite question is
    // about the name that will be written.
    const std::string path = withHexExtension(chosen.toStdString());
    if (QFileInfo::exists(q(path)) && !asker().confirm(FormatMsg(423, path)))
        return;
    setBusy(true);
    bool ok = false;
    try {
        ok = savePanelImage(m_db, path, asker());
    } catch (const std::exception& e) {
        asker().error(e.what());
    }
    setBusy(false);
    // A save leaves the texts and the configuration alone, so the fields play on. Only the
    // caption, the hint and the path in the frame's slot follow the new file name.
    if (ok) {
        setCaptionFromPath();
        setToolTip(q(m_sim.BuildHint()).replace(QLatin1Char('\r'), QLatin1Char('\n')));
        if (m_frame.slotPathChanged)
            m_frame.slotPathChanged(m_db.Address, m_db.FileName);
    }
    if (m_disposeWhenIdle)
        dispose();
}

void TForm210::PopMenuNovaClick()
{
    if (m_busy)
        return;
    if (m_db.Modified &&
        !asker().confirm(unsavedDataQuestion("[" + std::string(1, addressChar(m_db.Address)) + "]")))
        return;
    m_db.newDatabase();
    m_db.Modified = false;
    m_sim.LastLine = m_sim.LastDestination = m_sim.LastStop = -1;
    m_sim.ClearDots();
    m_sim.NeniC.Visible = false;
    m_sim.NeniZ.Visible = false;
    syncMarkers();
    setWindowTitle(QStringLiteral("[%1] ").arg(QChar(addressChar(m_db.Address))));
    setToolTip(q(m_sim.BuildHint()));
    enableMenu();
    // fonts first: a panel without a glyph gets no configuration
    if (!m_frame.editFonts || !m_frame.editFonts(m_db.Address, true))
        return;
    showConfiguration();
    // Cleared only after the configuration. The enableMenu call inside showConfiguration still saw
    // a new database, so the menu has to be refreshed once more.
    m_db.IsNew = false;
    enableMenu();
}

void TForm210::PopMenuEdFontuClick()
{
    if (m_busy || !m_frame.editFonts)
        return;
    // False keeps the editor at its current font and code; the answer about glyphs matters only
    // for a new database.
    m_frame.editFonts(m_db.Address, false);
}

void TForm210::showConfiguration()
{
    // The frame's own configuration function is preferred. Neither result is checked, so the
    // fields restart even if the dialog changed nothing.
    if (m_frame.configure)
        m_frame.configure(m_db.Address);
    else
        configurePanel(m_db, asker(), window());
    // the display type to the fields, dark dots, the fields started again: the next poll looks the values up
    // under the new configuration
    m_sim.ConfigurationChanged();
    m_sim.NeniC.Visible = false;
    m_sim.NeniZ.Visible = false;
    m_sim.PlaceMarkers();
    syncMarkers();
    setToolTip(q(m_sim.BuildHint()).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    if (m_frame.updateIbisFields)
        m_frame.updateIbisFields();
    enableMenu();
}


void TForm210::showProgress(std::string_view)
{
    m_progress->setValue(0);
    m_progress->show();
    // The bar and the grid are siblings in the same place; without raising it the bar could lie
    // hidden behind the grid.
    m_progress->raise();
}

void TForm210::setProgress(int position)
{
    // A reader may report a position without having called showProgress first.
    if (!m_progress->isVisible())
        showProgress({});
    // Scales 0..kProgressMax to the bar's own steps. The multiplication comes first because
    // integer division would otherwise give 0 for every position below kProgressMax; the clamp
    // catches positions outside the range.
    m_progress->setValue(std::clamp(position * m_progress->maximum() / kProgressMax, 0, m_progress->maximum()));
    // the reader serves the event queue; m_busy keeps the panel's own commands and its removal away meanwhile
    QCoreApplication::processEvents();
}

void TForm210::hideProgress() { m_progress->hide(); }

} // namespace kezo::kez
