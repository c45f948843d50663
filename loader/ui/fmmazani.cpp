#include "loader/ui/fmmazani.h"

#include "common/core/asker.h"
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
    auto* lay = new QVBoxLayout(this);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("Panel1"));
    m_grid = new QGridLayout(m_panel);
    const char* heads[3] = {"Zařízení", "Adresa IBIS", "Paměť"};
    for (int c = 0; c < 3; ++c)
        m_grid->addWidget(new QLabel(QString::fromUtf8(heads[c]), m_panel), 0, c);
    lay->addWidget(m_panel);
    auto* buttons = new QHBoxLayout;
    auto* go = new QPushButton(QStringLiteral("Smazat"), this);
    go->setObjectName(QStringLiteral("buSmazat"));
    go->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Storno"), this);
    cancel->setObjectName(QStringLiteral("buStorno"));
    buttons->addStretch();
    buttons->addWidget(go);
    buttons->addWidget(cancel);
    buttons->addStretch();
    lay->addLayout(buttons);
    connect(go, &QPushButton::clicked, this, [this] { buSmazatClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmMazani::prepare()
{
    LoaderState& s = m_main.state();
    OpenEraseLines(s, m_lines);
    for (auto& w : m_w) {
        delete w.device;
        delete w.address;
        delete w.memory;
    }
    m_w.assign(static_cast<size_t>(m_lines.n + 1), LineWidgets{});
    for (int k = 1; k <= m_lines.n; ++k) {
        EraseLine& line = m_lines.line[k];
        const TPolozka& p = s.t.row(line.row);
        LineWidgets& w = m_w[k];
        w.device = new QCheckBox(ShownName(p, s.zeb), m_panel);
        w.device->setObjectName(QStringLiteral("cbZarizeni%1").arg(k));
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
            if (i >= 0)
                m_lines.line[k].memory = static_cast<uint8_t>(i);
        });
        m_grid->addWidget(w.memory, k, 2);
        enableLine(k);
    }
    adjustSize();
}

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
    QApplication::restoreOverrideCursor();
    m_main.asker().inform(text.toStdString());
    accept();
}
