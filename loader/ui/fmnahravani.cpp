/*
 * Offers one grid line per load line, with a checkbox for the device and one for each of its three
 * files, and runs the load over whatever is ticked. Open rebuilds the lines and their widgets
 * through prepare and then runs the dialog modally. The checkboxes write straight into m_lines, so
 * no step collects the choices later. The action button hands those same lines to RunLoad, keeps
 * and shows the report it returns, and closes the dialog.
 */
#include "loader/ui/fmnahravani.h"

#include "common/core/asker.h"
#include "common/ui/messages.h"
#include "loader/ui/devicetabledialog.h"
#include "loader/ui/fmkzloader.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace kzloader;

TfmNahravani::TfmNahravani(TfmKZLoader& main) : QDialog(&main), m_main(main)
{
    setObjectName(QStringLiteral("fmNahravani"));
    setWindowTitle(QStringLiteral("Nahrávání"));
    kezo::fitTitle(*this);
    const QStringList heads = {QStringLiteral("Zařízení"), QStringLiteral("Adresa IBIS"), QStringLiteral("Program"),
                               QStringLiteral("Konfigurace"), QStringLiteral("Data")};
    const DeviceTableFrame frame =
        buildDeviceTableFrame(*this, heads, QStringLiteral("Nahrát"), QStringLiteral("buNahrat"));
    m_panel = frame.panel;
    m_grid = frame.grid;
    connect(frame.action, &QPushButton::clicked, this, [this] { buNahratClick(); });
}

void TfmNahravani::prepare()
{
    LoaderState& s = m_main.state();
    OpenLoadLines(s, m_lines);
    for (auto& w : m_w) {
        delete w.device;
        delete w.address;
        for (auto* f : w.file)
            delete f;
    }
    // Entry 0 stays an empty LineWidgets, so one k serves for m_lines.line, m_w and the grid row:
    // three lines give four entries. Its null pointers do no harm in the delete loop of the next
    // rebuild.
    m_w.assign(static_cast<size_t>(m_lines.n + 1), LineWidgets{});
    for (int k = 1; k <= m_lines.n; ++k) {
        LoadLine& line = m_lines.line[k];
        const TPolozka& p = s.t.row(line.row);
        LineWidgets& w = m_w[k];
        w.device = new QCheckBox(ShownName(p, s.zeb), m_panel);
        w.device->setObjectName(QStringLiteral("cbZarizeni%1").arg(k));
        w.device->setChecked(line.checked);
        // Connected only after setChecked, because a toggle at this point would run enableLine
        // while the address and file widgets of this line are still null.
        connect(w.device, &QCheckBox::toggled, this, [this, k](bool on) {
            m_lines.line[k].checked = on;
            enableLine(k);
        });
        m_grid->addWidget(w.device, k, 0);
        w.address = new QLabel(p.Adresa < LocalAddress ? AddressHex(p.Adresa) : NoFile, m_panel);
        w.address->setObjectName(QStringLiteral("lbAdresa%1").arg(k));
        m_grid->addWidget(w.address, k, 1);
        const QString* paths[3] = {&p.ssProgram, &p.ssKonfigurace, &p.ssData};
        uint8_t* states[3] = {&line.program, &line.config, &line.data};
        const char* names[3] = {"cbProgram", "cbKonfigurace", "cbData"};
        for (int i = 0; i < 3; ++i) {
            auto* f = new QCheckBox(*paths[i], m_panel);
            f->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(names[i])).arg(k));
            f->setToolTip(*paths[i]);
            f->setChecked(FileChosen(*states[i], *paths[i]));
            // Points into m_lines, so the checkbox must not outlive the line it was built for;
            // prepare deletes the old boxes whenever it refills the lines.
            uint8_t* state = states[i];
            connect(f, &QCheckBox::toggled, this, [state](bool on) {
                // State 0 marks a file that cannot be picked and is kept as it is; otherwise a
                // ticked box stores 2 and an unticked one 1.
                if (*state != 0)
                    *state = on ? 2 : 1;
            });
            w.file[i] = f;
            m_grid->addWidget(f, k, 2 + i);
        }
        enableLine(k);
    }
    adjustSize();
}

// Greys the line by its device checkbox without touching the file states, so ticking the device
// again brings the earlier choice back. With states 2, 0 and 1 on a ticked line, the first and
// third boxes are enabled and the second stays grey.
void TfmNahravani::enableLine(int k)
{
    const LoadLine& line = m_lines.line[k];
    LineWidgets& w = m_w[k];
    w.address->setEnabled(line.checked);
    const uint8_t states[3] = {line.program, line.config, line.data};
    for (int i = 0; i < 3; ++i)
        w.file[i]->setEnabled(line.checked && states[i] != 0);
}

void TfmNahravani::Open()
{
    prepare();
    exec();
}

namespace {
// Load ops that also keep the dialog painted while the link works.
class DialogOps : public LoadOps {
public:
    DialogOps(LoadOps& inner, QWidget& dialog) : m_inner(inner), m_dialog(dialog) {}
    int loadFileIntoPanel(int a, const QString& path, FileWhat what) override
    {
        const int rc = m_inner.loadFileIntoPanel(a, path, what);
        // The load runs inside the click handler, so a queued update would wait; repaint draws at
        // once.
        m_dialog.repaint();
        return rc;
    }
    int erasePanelFlash(int a, int memory) override { return m_inner.erasePanelFlash(a, memory); }
    void progressText(const QString& text) override { m_inner.progressText(text); }
    void closeProgress() override { m_inner.closeProgress(); }
    void sleep(int ms) override { m_inner.sleep(ms); }

private:
    LoadOps& m_inner;
    QWidget& m_dialog;
};
} // namespace

void TfmNahravani::buNahratClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DialogOps ops(m_main.backend(), *this);
    m_report = RunLoad(m_main.state(), m_lines, ops);
    repaint();
    raise();
    QApplication::restoreOverrideCursor();
    // Shown after the wait cursor is gone, so the user answers the message with a normal pointer.
    m_main.asker().inform(m_report.toStdString());
    accept();
}
