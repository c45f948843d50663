/*
 * Lets the user pick panels and a memory for each, then runs the erase. Opening the dialog fills
 * m_lines from the loader state and builds one grid row of widgets per line. The widgets' handlers
 * write each change straight back to m_lines, so the erase button passes that on without reading
 * any widget.
 */
#include "loader/ui/fmmazani.h"

#include "common/core/asker.h"
#include "common/ui/messages.h"
#include "loader/ui/devicetabledialog.h"
#include "loader/ui/fmkzloader.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace kzloader;

TfmMazani::TfmMazani(TfmKZLoader& main) : QDialog(&main), m_main(main)
{
    setObjectName(QStringLiteral("fmMazani"));
    setWindowTitle(QStringLiteral("Mazání paměti FLASH"));
    kezo::fitTitle(*this);
    const QStringList heads = {QStringLiteral("Zařízení"), QStringLiteral("Adresa IBIS"), QStringLiteral("Paměť")};
    const DeviceTableFrame frame =
        buildDeviceTableFrame(*this, heads, QStringLiteral("Smazat"), QStringLiteral("buSmazat"));
    m_panel = frame.panel;
    m_grid = frame.grid;
    connect(frame.action, &QPushButton::clicked, this, [this] { buSmazatClick(); });
}

// Rebuilds everything from the current state, so choices made in an earlier opening are dropped.
void TfmMazani::prepare()
{
    LoaderState& s = m_main.state();
    OpenEraseLines(s, m_lines);
    for (auto& w : m_w) {
        // Deleting a widget also takes it out of the grid, and the null pointers of unused slot 0
        // are harmless to delete.
        delete w.device;
        delete w.address;
        delete w.memory;
    }
    // Lines count from 1, so three lines need four slots.
    m_w.assign(static_cast<size_t>(m_lines.n + 1), LineWidgets{});
    for (int k = 1; k <= m_lines.n; ++k) {
        EraseLine& line = m_lines.line[k];
        // k numbers the dialog's lines, while line.row is the row in the device table; the two can
        // differ.
        const TPolozka& p = s.t.row(line.row);
        LineWidgets& w = m_w[k];
        w.device = new QCheckBox(ShownName(p, s.zeb), m_panel);
        w.device->setObjectName(QStringLiteral("cbZarizeni%1").arg(k));
        // Set before connecting, so that filling in the initial value does not run the handler;
        // the combo below does the same.
        w.device->setChecked(line.checked);
        connect(w.device, &QCheckBox::toggled, this, [this, k](bool on) {
            m_lines.line[k].checked = on;
            enableLine(k);
        });
        m_grid->addWidget(w.device, k, 0);
        w.address = new QLabel(p.Adresa < LocalAddress ? AddressHex(p.Adresa) : NoFile, m_panel);
        w.address->setObjectName(QStringLiteral("lbAdresa%1").arg(k));
        m_grid->addWidget(w.address, k, 1);
        w.memory = new QComboBox(m_panel);
        w.memory->setObjectName(QStringLiteral("cbPamet%1").arg(k));
        w.memory->addItems(EraseMemoryChoices(s.t.device(p.Adresa).Druh));
        w.memory->setCurrentIndex(line.memory);
        connect(w.memory, &QComboBox::currentIndexChanged, this, [this, k](int i) {
            // Index -1 means no current item, and the cast would turn it into 255.
            if (i >= 0)
                m_lines.line[k].memory = static_cast<uint8_t>(i);
        });
        m_grid->addWidget(w.memory, k, 2);
        // Needs all three widgets of the line, so it comes last.
        enableLine(k);
    }
    adjustSize();
}

// A line that is not enabled is greyed out whole, even if checked; an enabled but unchecked one
// keeps just its checkbox usable, so it can be switched on.
void TfmMazani::enableLine(int k)
{
    const EraseLine& line = m_lines.line[k];
    LineWidgets& w = m_w[k];
    w.device->setEnabled(line.enabled);
    w.address->setEnabled(line.enabled && line.checked);
    w.memory->setEnabled(line.enabled && line.checked);
}

void TfmMazani::Open()
{
    prepare();
    exec();
}

void TfmMazani::buSmazatClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString text = RunErase(m_main.state(), m_lines, m_main.backend());
    // Restored before the message, so the box does not appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    m_main.asker().inform(text.toStdString());
    // The dialog closes whatever the result text says, once the message has been dismissed.
    accept();
}
