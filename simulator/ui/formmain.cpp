/*
 * Builds the frame window around one PanelSet and carries traffic both ways between it and the
 * widgets. Menu commands and timer ticks go into the set; the set calls back through FrameHost to
 * open or destroy panel windows, place the value boxes, ask for a file name or close the frame.
 * The IBIS value boxes share m_values with the panel windows: key presses and focus changes in
 * their edits pass through eventFilter, which lets IbisValues decide what the box shows. Menu
 * states are worked out when a menu opens, so nothing has to refresh them when panels come and go.
 */
#include "simulator/ui/formmain.h"

#include "common/ui/formtisk.h"
#include "common/ui/updown.h"
#include "simulator/core/print210.h"
#include "simulator/ui/printtexts.h"
#include "simulator/core/strings.h"
#include "simulator/ui/formvytvor.h"
#include "simulator/ui/fonts210.h"
#include "simulator/ui/form210.h"
#include "simulator/ui/formed210.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>

using namespace kezo::kez;

namespace {

QString res(int id)
{
    return QString::fromStdString(resText(id));
}

// Indexed by IbisBox, so the order must match that of ibisBoxSpecs().
constexpr std::array<const char*, kIbisBoxCount> kBoxTitles{" l...  ", " lA.... ", " z... ", " zC.... ", " zD.... "};
constexpr int kBoxWidth = 74;
// The strip is 8 higher than a box, which leaves 4 above and 4 below, since the boxes sit at y =
// 4.
constexpr int kBoxHeight = 48;

} // namespace

// m_asker is a reference that may point into m_ownAsker, and m_set takes m_asker, so the members
// must stay declared in that order. An asker passed in is not owned and has to outlive the frame.
TFormMAIN::TFormMAIN(QWidget* parent, kezo::Asker* asker)
    : QMainWindow(parent),
      m_ownAsker(asker ? nullptr : std::make_unique<kezo::MessageBoxAsker>(QString::fromUtf8(kAppTitle), this)),
      m_asker(asker ? *asker : *m_ownAsker),
      m_set(std::make_unique<PanelSet>(*this, m_asker))
{
    setObjectName(QStringLiteral("FormMAIN"));
    setWindowTitle(QString::fromUtf8(kAppTitle));
    if (m_ownAsker)
        useKezOverwriteQuestion(*m_ownAsker);
    if (const QScreen* s = screen())
        setGeometry(s->availableGeometry());

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_mdi = new QMdiArea(central);
    m_mdi->setObjectName(QStringLiteral("MdiArea"));
    layout->addWidget(m_mdi, 1);
    auto* strip = new QWidget(central);
    strip->setObjectName(QStringLiteral("Panel3"));
    strip->setFixedHeight(kBoxHeight + 8);
    layout->addWidget(strip);
    setCentralWidget(central);
    buildIbisBoxes(strip);
    buildMenus();

    // Sets the interval only, 20 ticks a second; ticking begins when startTimer() is called
    // through FrameHost.
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_set->tick(); });

    m_vytvor = new TFormVytvor(m_asker, this);
    m_print = makePrintDialog(this);
    // The editor gets a lookup instead of a pointer, so a database is found afresh by address at
    // each request. A null result covers an address out of range, a slot that holds no panel and a
    // window that is not a TForm210.
    m_fonts = std::make_unique<FontEditor210>(
        [this](int address) -> PanelDatabase* {
            // The range test must come first, as it guards the slot() calls behind it.
            if (address < 0 || address >= kSlotCount || m_set->slot(address).Kind != SlotPanel)
                return nullptr;
            auto* panel = dynamic_cast<TForm210*>(m_set->slot(address).Panel);
            return panel ? &panel->database() : nullptr;
        },
        m_ownAsker ? nullptr : &m_asker, this);
}

TFormMAIN::~TFormMAIN()
{
    // Each tick calls into m_set, so the ticks end before the members are torn down.
    m_timer.stop();
}

void TFormMAIN::buildMenus()
{
    QMenu* vuz = menuBar()->addMenu(res(70));
    vuz->setObjectName(QStringLiteral("MenuVuz"));
    connect(vuz, &QMenu::aboutToShow, this, &TFormMAIN::menuVuzClick);

    auto named = [](QAction* a, const char* name) {
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    m_nacist = named(vuz->addAction(res(30), this, &TFormMAIN::menuNacistClick), "MenuNacist");
    m_ulozitJako = named(vuz->addAction(res(7), this, [this] { saveSetDialog(); }), "MenuUlozitJako");
    m_vytvorit = named(vuz->addAction(res(71), this, &TFormMAIN::menuVytvoritClick), "MenuVytvorit");

    m_odstranit = vuz->addMenu(res(72));
    m_odstranit->setObjectName(QStringLiteral("MenuOdstranit"));
    for (int n = 0; n < kSlotCount; ++n) {
        const QChar c(addressChar(n));
        // The ampersand makes the address character the item's shortcut key. The slot number is
        // captured by value, so each item keeps its own.
        QAction* a = m_odstranit->addAction(QStringLiteral("[&%1]").arg(c), this, [this, n] { m_set->removePanel(n); });
        // A lookup by object name has to use this different spelling for slot 13.
        a->setObjectName(n == 13 ? QStringLiteral("NemuOdstranD") : QStringLiteral("MenuOdstran%1").arg(c));
        a->setData(n);
        m_odstran[size_t(n)] = a;
    }
    named(m_odstranit->addAction(res(80), this, [this] { m_set->removeAll(); }), "MenuOdstranVse");

    m_tisk = vuz->addMenu(res(76));
    m_tisk->setObjectName(QStringLiteral("MenuTisk"));
    connect(m_tisk, &QMenu::aboutToShow, this, &TFormMAIN::menuTiskClick);
    const char* tiskNames[] = {"MenuTiskLinek", "MenuTiskCilu", "MenuTiskZastavek"};
    for (int k = 0; k < 3; ++k) {
        QAction* a = named(m_tisk->addAction(res(77 + k)), tiskNames[k]);
        // Starting digit counts, replaced by menuTiskClick when the submenu opens. The handler
        // below reads data() when triggered, not when connected, so it prints with the latest
        // count. The kind it passes is k + 1, so item 0 prints kind 1.
        a->setData(k == 2 ? 4 : 3);
        connect(a, &QAction::triggered, this, [this, k, a] { printTexts(k + 1, a->data().toInt()); });
        m_tiskItems[size_t(k)] = a;
    }

    named(vuz->addAction(res(8), this, &QWidget::close), "MenuKonec");

    QMenu* info = menuBar()->addMenu(res(15));
    info->setObjectName(QStringLiteral("MenuInfo"));
    named(info->addAction(res(16), this, &TFormMAIN::menuOprogramuClick), "MenuOprogramu");
}

void TFormMAIN::buildIbisBoxes(QWidget* strip)
{
    const auto& specs = ibisBoxSpecs();
    for (int b = 0; b < kIbisBoxCount; ++b) {
        const QString cmd = QString::fromLatin1(specs[size_t(b)].command);
        auto* box = new QGroupBox(QString::fromLatin1(kBoxTitles[size_t(b)]), strip);
        box->setObjectName(QStringLiteral("GroupBox_") + cmd);
        box->setFocusPolicy(Qt::ClickFocus);
        // All boxes start at the same place and hidden; updateIbisFields later gives each visible
        // one its own left edge.
        box->setGeometry(kBoxFirstLeft, 4, kBoxWidth, kBoxHeight);
        auto* edit = new QLineEdit(QString::fromStdString(m_values.text(IbisBox(b))), box);
        edit->setObjectName(QStringLiteral("Edit_") + cmd);
        edit->setMaxLength(specs[size_t(b)].digits);
        // The edit spans 6 to 52 (74 - 28 = 46 wide) and the up-down starts at 74 - 22 = 52, so
        // the two touch without overlapping.
        edit->setGeometry(6, 20, kBoxWidth - 28, 22);
        edit->installEventFilter(this);
        auto* upDown = new TUpDown(box);
        upDown->setObjectName(QStringLiteral("UpDown_") + cmd);
        upDown->setRange(0, specs[size_t(b)].max);
        upDown->setGeometry(kBoxWidth - 22, 20, 16, 22);
        connect(upDown, &TUpDown::clicked, this, [this, b, box, edit, upDown] {
            // If the edit has the focus, this sends it a FocusOut at once, and eventFilter runs
            // m_values.leave() on the typed text before upDown() changes the value. The reason
            // must be one that eventFilter does not skip.
            box->setFocus(Qt::OtherFocusReason); // the edit is left first
            edit->setText(QString::fromStdString(m_values.upDown(IbisBox(b), upDown->position())));
        });
        box->hide();
        m_boxes[size_t(b)] = box;
        m_edits[size_t(b)] = edit;
        m_upDowns[size_t(b)] = upDown;
    }
}

// Watches the value edits; the position of the edit in m_edits is also its IbisBox number. Other
// objects go to the base class.
bool TFormMAIN::eventFilter(QObject* watched, QEvent* e)
{
    const auto it = std::find(m_edits.begin(), m_edits.end(), watched);
    if (it == m_edits.end())
        return QMainWindow::eventFilter(watched, e);
    const auto box = IbisBox(it - m_edits.begin());
    QLineEdit* edit = *it;
    if (e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // IbisValues takes one char per key. Printable characters outside ASCII become '?', so
        // that they still reach key() as a character: 'é' is 233, not below 128, and arrives as
        // '?'.
        char c = 0;
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            c = '\r';
        else if (k->key() == Qt::Key_Backspace)
            c = '\b';
        else if (!k->text().isEmpty() && k->text().at(0).isPrint())
            c = k->text().at(0).unicode() < 128 ? char(k->text().at(0).unicode()) : '?';
        else
            return false; // cursor and editing keys are no characters
        // The filter runs before the edit handles the key, so the text passed here does not yet
        // contain the new character. Returning true for Swallow keeps the key from the edit.
        const bool swallow = m_values.key(box, c, edit->text().toStdString()) == IbisValues::Key::Swallow;
        // After Enter the up-down is set to the box's value, so that its next step starts from
        // there.
        if (c == '\r')
            m_upDowns[size_t(box)]->setPosition(m_values.value(box));
        return swallow;
    }
    if (e->type() == QEvent::FocusOut) {
        // Only a move of the focus inside the frame leaves the box; another window coming up does not.
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            edit->setText(QString::fromStdString(m_values.leave(box)));
    }
    // The edit must still get its own FocusOut, so the event is not consumed.
    return false;
}

// Shows the boxes that the set gives a place and hides the others. Only the left edge moves; the
// height in the strip stays as built.
void TFormMAIN::updateIbisFields()
{
    const IbisBoxPlaces places = m_set->ibisBoxPlaces();
    for (int b = 0; b < kIbisBoxCount; ++b) {
        QGroupBox* box = m_boxes[size_t(b)];
        if (const auto& left = places[size_t(b)]) {
            box->move(*left, box->y());
            box->show();
        } else {
            box->hide();
        }
    }
}

// Opens the window for a slot and hands it a PanelFrameLink, its way back to the frame. The link's
// callbacks capture the frame, and the values and the print dialog are lent, so a panel must not
// use the link after the frame is gone.
PanelWindow* TFormMAIN::createPanelWindow(int slot)
{
    const TPanelSlot& s = m_set->slot(slot);
    PanelFrameLink link;
    link.values = &m_values;
    link.updateIbisFields = [this] { updateIbisFields(); };
    link.slotPathChanged = [this](int address, const std::string& path) { m_set->setSlotFileName(address, path); };
    link.editFonts = [this](int address, bool fromStart) { return m_fonts->edit(address, fromStart); };
    link.printDialog = m_print.get();
    // Worked out at each call, since the strip moves and widens with the frame.
    link.strip = [this] {
        const QWidget* strip = m_boxes[0]->parentWidget();
        // in the coordinates of the panels' places; the strip is no child of the MDI area
        return QRect(m_mdi->viewport()->mapFromGlobal(strip->mapToGlobal(QPoint(0, 0))), strip->size());
    };
    auto* panel = new TForm210(slot, s, m_set->Loading, std::move(link));
    panel->setAsker(&m_asker);
    m_mdi->addSubWindow(panel, panel->windowFlags());
    panel->show();
    if (m_set->Loading)
        panel->moveTo(s.Top, s.Left); // the MDI area places a new child itself
    return panel;
}

// Ignores null and windows of another type. removeSubWindow() takes the window out of the MDI area
// without deleting it, so dispose() has to follow.
void TFormMAIN::destroyPanelWindow(PanelWindow* panel)
{
    auto* w = dynamic_cast<TForm210*>(panel);
    if (!w)
        return;
    m_mdi->removeSubWindow(w);
    w->dispose();
}

// Returns false both for a cancelled dialog and for a failed save, so a caller cannot tell them
// apart. The file dialog's own overwrite question is switched off.
bool TFormMAIN::saveSetDialog()
{
    const QString dir = QString::fromStdString(m_set->LastDir);
    const QString path = m_saveDialog
                             ? m_saveDialog(res(284), dir)
                             : QFileDialog::getSaveFileName(this, res(284), dir, res(187) + QStringLiteral(" (*.kez)"),
                                                            nullptr, QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return false;
    const bool saved = m_set->saveSetAs(path.toStdString());
    // The caption is refreshed whatever the result of the save.
    setWindowTitle(QString::fromStdString(m_set->caption()));
    return saved;
}

// Runs just before the menu shows and copies the set's state to the items. Removal items of
// unavailable slots are hidden, not greyed.
void TFormMAIN::menuVuzClick()
{
    const VuzMenuState m = m_set->menuState();
    m_nacist->setEnabled(m.nacist);
    m_ulozitJako->setEnabled(m.ulozitJako);
    m_vytvorit->setEnabled(m.vytvorit);
    m_odstranit->menuAction()->setEnabled(m.odstranit);
    m_tisk->menuAction()->setEnabled(m.tisk);
    for (int n = 0; n < kSlotCount; ++n)
        m_odstran[size_t(n)]->setVisible(m.removeVisible[size_t(n)]);
}

void TFormMAIN::menuVytvoritClick()
{
    PanelRequest request;
    if (m_vytvor->execute(request))
        m_set->createPanel(request);
}

void TFormMAIN::menuNacistClick()
{
    const QString dir = QString::fromStdString(m_set->LastDir);
    const QString path = m_openDialog ? m_openDialog(res(281), dir)
                                      : QFileDialog::getOpenFileName(this, res(281), dir,
                                                                     res(187) + QStringLiteral(" (*.kez)"));
    if (!path.isEmpty())
        m_set->loadSet(path.toStdString());
}

void TFormMAIN::menuOprogramuClick()
{
    m_asker.inform(aboutText());
}

namespace {

// The array is indexed by slot, with null where no TForm210 stands. The pointers belong to the
// open windows, so it is built anew for each use and must not be kept.
SetPanels setPanels(const PanelSet& set)
{
    SetPanels panels{};
    for (int n = 0; n < kSlotCount; ++n)
        if (auto* w = dynamic_cast<TForm210*>(set.slot(n).Panel))
            panels[size_t(n)] = &w->simulation();
    return panels;
}

} // namespace

// Entries 0, 1 and 2 line up with kinds 1, 2 and 3 of printTexts; the digit count stored here is
// what the item's handler reads.
void TFormMAIN::menuTiskClick()
{
    const SetPrintMenu m = setPrintMenu(m_set->panelSlots(), setPanels(*m_set));
    const bool enabled[] = {m.lines, m.destinations, m.stops};
    const int digits[] = {m.lineDigits, m.destinationDigits, m.stopDigits};
    for (size_t k = 0; k < 3; ++k) {
        m_tiskItems[k]->setEnabled(enabled[k]);
        m_tiskItems[k]->setData(digits[k]);
    }
}

void TFormMAIN::printTexts(int kind, int digits)
{
    printSetTexts(*m_print, this, m_set->panelSlots(), setPanels(*m_set), kind, digits, m_set->SetFileName,
                  m_askPdf);
}

// The window's close button, the exit item and closeFrame() all arrive here, so closeQuery() can
// stop each of them.
void TFormMAIN::closeEvent(QCloseEvent* e)
{
    if (m_set->closeQuery())
        e->accept();
    else
        e->ignore();
}
