/*
 * Shows what a device reports about its program and data, on one of two panels chosen by the
 * decoded page. prepare reads the header for the starting tab, and tabChanged reads it again for
 * another tab; both then call ShowPage, which decodes the header held by the link into m_view and
 * fills the matching panel. m_page is the tab whose data is on screen and moves only after a
 * successful read. m_read records that a read succeeded on opening, so that done() closes the
 * panel on the link once.
 */
#include "loader/ui/fmstatus.h"

#include "common/core/asker.h"
#include "loader/core/loaderstate.h"
#include "loader/core/statuslink.h"
#include "loader/ui/fmsoubor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

using kezo::loader::StatusLine;
using kezo::loader::StatusPage;

namespace {

QLabel* label(QWidget* parent, const QString& name, const QString& text = {})
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// The empty style sheet takes the red off again, which is needed because the same label serves
// valid and invalid pages in turn.
void setInvalidLook(QLabel* l, bool invalid)
{
    l->setStyleSheet(invalid ? QStringLiteral("color: red;") : QString());
}

} // namespace

// A visible line with an empty value still shows its caption, which lets a caption stand alone as
// a message.
void TfmStatus::Pair::set(const StatusLine& line)
{
    caption->setText(qs(line.caption));
    value->setText(qs(line.value));
    caption->setVisible(line.visible);
    value->setVisible(line.visible && !line.value.empty());
}

TfmStatus::TfmStatus(kzloader::LoaderState& state, kezo::loader::StatusLink& link, kezo::Asker& asker, QWidget* parent)
    : QDialog(parent), m_s(state), m_link(link), m_asker(asker)
{
    setObjectName(QStringLiteral("fmStatus"));
    setWindowTitle(QStringLiteral("Data v paměti"));
    // Created once as a child of this window, which therefore deletes it, and reused for every
    // press of the files button.
    m_soubor = new TfmSoubor(state, link, this);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("TabControl1"));
    m_tabs->addTab(QStringLiteral("EPROM"));
    m_tabs->addTab(QStringLiteral("FLASH"));
    layout->addWidget(m_tabs);
    m_outer = new QWidget(this);
    m_outer->setObjectName(QStringLiteral("pnVnejsi"));
    m_display = new QWidget(this);
    m_display->setObjectName(QStringLiteral("pnDispleje"));
    buildOuter();
    buildDisplay();
    layout->addWidget(m_outer);
    layout->addWidget(m_display);
    auto* buttons = new QHBoxLayout;
    m_files = new QPushButton(QStringLiteral("&Soubory"), this);
    m_files->setObjectName(QStringLiteral("buSoubory"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("buOK"));
    ok->setDefault(true);
    buttons->addWidget(m_files);
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_files, &QPushButton::clicked, this, [this] { m_soubor->ShowFiles(kind(), m_page); });
    // Connected after the tabs are added, because adding the first tab to an empty bar already
    // emits currentChanged, and that would start a read over the link during construction.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int i) { tabChanged(i); });
    // Both panels start hidden; ShowPage reveals at most one of them.
    m_outer->hide();
    m_display->hide();
}

TfmStatus::~TfmStatus() = default;

void TfmStatus::buildOuter()
{
    auto* g = new QGridLayout(m_outer);
    int row = 0;
    // Adds one caption and value line and moves row on, so the order of the calls below is the
    // order on screen. The value spans the three columns that the table underneath uses
    // separately.
    auto pair = [&](Pair& p, const char* name, const char* caption) {
        p.caption = label(m_outer, QStringLiteral("lb%1").arg(QLatin1String(name)), QString::fromUtf8(caption));
        p.value = label(m_outer, QStringLiteral("val%1").arg(QLatin1String(name)));
        g->addWidget(p.caption, row, 0);
        g->addWidget(p.value, row, 1, 1, 3);
        ++row;
    };
    pair(m_oProgram, "VnProgram", "Verze programu:");
    pair(m_oData, "VnData", "Verze dat:");
    pair(m_oCommands, "VnPovely", "Povolené povely IBIS:");
    pair(m_oExcitation, "VnVybuzeni", "Doba vybuzení na překlopení dotu:");
    pair(m_oFlags, "VnPriznaky", "Příznaky:");
    m_heading = label(m_outer, QStringLiteral("lbNadpis"));
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    g->addWidget(m_heading, row++, 0, 1, 4, Qt::AlignHCenter);
    // Column order must follow m_view.columns, since showOuter fills the labels by the same index.
    const char* titles[3] = {"Linka", "Cíl", "Druhý řádek"};
    const char* names[3] = {"Linka", "Cil", "Druhy"};
    for (int c = 0; c < 3; ++c) {
        m_columnTitles[size_t(c)] = label(m_outer, QStringLiteral("lbSloupec%1").arg(QLatin1String(names[c])),
                                          QString::fromUtf8(titles[c]));
        g->addWidget(m_columnTitles[size_t(c)], row, 1 + c, Qt::AlignHCenter);
    }
    ++row;
    // Row order must follow the values array of a column in m_view: entries 0 to 3 are the
    // dimensions and 4 to 7 the presets.
    const char* rows[8] = {"Dolní řádek", "Horní řádek", "Levý sloupec", "Pravý sloupec",
                           "Font",        "Mezera",      "Posun",        "Zpoždění"};
    for (int i = 0; i < 8; ++i) {
        // A group heading takes a grid row of its own before entries 0 and 4, so the grid row runs
        // ahead of i: by one more for the first four entries and by two more for the rest.
        if (i == 0 || i == 4) {
            g->addWidget(label(m_outer, QStringLiteral("lbVnSkupina%1").arg(i),
                               i == 0 ? QStringLiteral("Rozměry:") : QStringLiteral("Přednastavení:")),
                         row++, 0);
        }
        g->addWidget(label(m_outer, QStringLiteral("lbVnRadek%1").arg(i), QString::fromUtf8(rows[i])), row, 0);
        for (int c = 0; c < 3; ++c) {
            m_columnValues[size_t(c)][size_t(i)] =
                label(m_outer, QStringLiteral("val%1%2").arg(QLatin1String(names[c])).arg(i));
            g->addWidget(m_columnValues[size_t(c)][size_t(i)], row, 1 + c, Qt::AlignHCenter);
        }
        ++row;
    }
    g->setColumnStretch(3, 1);
}

// Same scheme as buildOuter, but with a single value column. The captions in dims and presets must
// keep the order in which showDisplay lists left, right and font, spacing, delay.
void TfmStatus::buildDisplay()
{
    auto* g = new QGridLayout(m_display);
    int row = 0;
    auto pair = [&](Pair& p, const char* name, const char* caption) {
        p.caption = label(m_display, QStringLiteral("lb%1").arg(QLatin1String(name)), QString::fromUtf8(caption));
        p.value = label(m_display, QStringLiteral("val%1").arg(QLatin1String(name)));
        g->addWidget(p.caption, row, 0);
        g->addWidget(p.value, row, 1, 1, 2);
        ++row;
    };
    pair(m_dProgram, "DsProgram", "Verze programu:");
    pair(m_dData, "DsData", "Verze dat:");
    pair(m_dCommands, "DsPovely", "Povolené povely IBIS:");
    pair(m_dType, "DsTyp", "Typ displeje:");
    pair(m_dDelay, "DsZpozdeni", "Zpoždění v cyklu:");
    pair(m_dZones, "DsZony", "Počet zón v povelu e:");
    m_dimensions = label(m_display, QStringLiteral("lbDsRozmery"), QStringLiteral("Rozměry:"));
    g->addWidget(m_dimensions, row++, 0);
    const char* dims[2] = {"Levý sloupec", "Pravý sloupec"};
    for (int i = 0; i < 2; ++i) {
        m_dimCaptions[size_t(i)] = label(m_display, QStringLiteral("lbDsRozmer%1").arg(i), QString::fromUtf8(dims[i]));
        m_dimValues[size_t(i)] = label(m_display, QStringLiteral("valDsRozmer%1").arg(i));
        g->addWidget(m_dimCaptions[size_t(i)], row, 0);
        g->addWidget(m_dimValues[size_t(i)], row++, 1);
    }
    m_presets = label(m_display, QStringLiteral("lbDsPrednastaveni"), QStringLiteral("Přednastavení:"));
    g->addWidget(m_presets, row++, 0);
    const char* presets[3] = {"Font", "Mezera", "Zpoždění"};
    for (int i = 0; i < 3; ++i) {
        m_presetCaptions[size_t(i)] =
            label(m_display, QStringLiteral("lbDsPreset%1").arg(i), QString::fromUtf8(presets[i]));
        m_presetValues[size_t(i)] = label(m_display, QStringLiteral("valDsPreset%1").arg(i));
        g->addWidget(m_presetCaptions[size_t(i)], row, 0);
        g->addWidget(m_presetValues[size_t(i)], row++, 1);
    }
    g->setColumnStretch(2, 1);
}

// Looked up on each call instead of being stored, so it follows CurrentAddress.
uint8_t TfmStatus::kind() const
{
    return m_s.t.device(m_s.CurrentAddress).Druh;
}

// Returns false without showing anything when the device is not present or its header cannot be
// read. m_read is cleared first, so after such a failure done() does not close a panel on the
// link.
bool TfmStatus::prepare()
{
    m_read = false;
    if (!m_s.t.present(m_s.CurrentAddress))
        return false;
    m_link.forgetSession();
    // The starting tab depends on the device kind and must be known before the read, because the
    // header is read for that page.
    m_page = kezo::loader::initialStatusTab(kind());
    if (m_link.readPanelHeader(m_s.CurrentAddress, m_page, true) != 0)
        return false;
    m_read = true;
    {
        // Without the blocker, moving the tab would run tabChanged: a second read of the header,
        // or, for a kind with a fixed tab, the message that the function is not implemented.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(m_page);
    }
    setWindowTitle(QStringLiteral("Data v paměti [%1]").arg(m_s.zeb ? m_s.t.device(m_s.CurrentAddress).TypOEM
                                                                      : m_s.t.device(m_s.CurrentAddress).Typ));
    // ShowPage only ever hides this button, so it has to be brought back here for a device opened
    // after one without a file list.
    m_files->setVisible(true);
    ShowPage();
    return true;
}

void TfmStatus::Open()
{
    if (prepare())
        exec();
}

void TfmStatus::tabChanged(int index)
{
    // The tab bar has already switched when the signal arrives, so a refused change must be turned
    // back by hand. The blocker keeps that from calling tabChanged again.
    auto back = [&] {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(m_page);
    };
    if (kezo::loader::statusTabFixed(kind())) {
        back();
        m_asker.inform("Tato funkce nebyla pro vybrané zařízení implementována");
        return;
    }
    // Suppose page 0 is shown and the user picks tab 1. If the read returns anything but 0, the
    // bar goes back to 0 and the old data stays on screen; otherwise m_page becomes 1 and the page
    // is redrawn.
    if (m_link.readPanelHeader(m_s.CurrentAddress, index, true) != 0) {
        back();
        return;
    }
    m_page = index;
    ShowPage();
}

// Does no reading of its own: the header in the link must already belong to m_page and the current
// device. Both panels are hidden first, so a page decoded as None leaves neither on screen.
void TfmStatus::ShowPage()
{
    m_outer->hide();
    m_display->hide();
    const kezo::loader::StatusHeader h = m_link.header();
    m_view = kezo::loader::decodeStatus(kind(), m_page, h, m_s.zeb);
    if (m_view.page == StatusPage::Outer)
        showOuter();
    else if (m_view.page != StatusPage::None)
        showDisplay();
    if (!m_view.filesButton)
        m_files->hide();
    // Comes last, when it is settled which panel and button are visible, so the window fits the
    // new page.
    adjustSize();
}

void TfmStatus::showOuter()
{
    const auto& v = m_view;
    m_oProgram.set(v.program);
    m_oData.set(v.data);
    m_oCommands.set(v.commands);
    m_oExcitation.set(v.excitation);
    m_oFlags.set(v.flags);
    m_heading->setText(qs(v.heading));
    // An invalid header is marked on the heading; the remaining lines still show what the decoder
    // put in the view.
    setInvalidLook(m_heading, !v.valid);
    for (int c = 0; c < 3; ++c) {
        const auto& col = v.columns[size_t(c)];
        // Title and values of a column appear and vanish together, while the row captions on the
        // left stay.
        m_columnTitles[size_t(c)]->setVisible(col.visible);
        for (int i = 0; i < 8; ++i) {
            m_columnValues[size_t(c)][size_t(i)]->setText(qs(col.values[size_t(i)]));
            m_columnValues[size_t(c)][size_t(i)]->setVisible(col.visible);
        }
    }
    m_outer->show();
}

void TfmStatus::showDisplay()
{
    const auto& v = m_view;
    m_dProgram.set(v.program);
    m_dData.set(v.data);
    m_dCommands.set(v.commands);
    m_dType.set(v.displayType);
    // This panel has no heading, so the display type carries the red mark for an invalid header.
    setInvalidLook(m_dType.value, !v.valid);
    m_dDelay.set(v.cycleDelay);
    m_dZones.set(v.zones);
    m_dimensions->setVisible(v.dimensionsVisible);
    // Copied into an array in the order of the captions set in buildDisplay, so one index serves
    // caption and value. The texts are set even when the group is hidden.
    const std::string dims[2] = {v.left, v.right};
    for (int i = 0; i < 2; ++i) {
        m_dimCaptions[size_t(i)]->setVisible(v.dimensionsVisible);
        m_dimValues[size_t(i)]->setVisible(v.dimensionsVisible);
        m_dimValues[size_t(i)]->setText(qs(dims[i]));
    }
    m_presets->setVisible(v.presetsVisible);
    const std::string presets[3] = {v.font, v.spacing, v.delay};
    for (int i = 0; i < 3; ++i) {
        m_presetCaptions[size_t(i)]->setVisible(v.presetsVisible);
        m_presetValues[size_t(i)]->setVisible(v.presetsVisible);
        m_presetValues[size_t(i)]->setText(qs(presets[i]));
    }
    m_display->show();
}

// QDialog sends accept, reject and closing the window through here, so the panel is closed
// whichever way the user leaves. Clearing m_read first keeps a second call from closing it again.
// CurrentAddress must not change while the window is open, or the wrong device would be closed.
void TfmStatus::done(int result)
{
    if (m_read) {
        m_read = false;
        m_link.closePanel(m_s.CurrentAddress);
    }
    QDialog::done(result);
}
