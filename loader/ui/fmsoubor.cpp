/*
 * Lists the names of data files stored in a device, one caption and value per line. The
 * constructor builds a fixed set of label pairs once, and fill reads the names over the link and
 * reuses those labels each time. ShowFiles opens the window only when fill found something.
 */
#include "loader/ui/fmsoubor.h"

#include "loader/core/loaderstate.h"
#include "loader/core/statuslink.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfmSoubor::TfmSoubor(kzloader::LoaderState& state, kezo::loader::StatusLink& link, QWidget* parent)
    : QDialog(parent), m_s(state), m_link(link)
{
    setObjectName(QStringLiteral("fmSoubor"));
    setWindowTitle(QStringLiteral("Použité datové soubory"));
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    for (int i = 0; i < kRows; ++i) {
        m_captions[size_t(i)] = new QLabel(this);
        m_captions[size_t(i)]->setObjectName(QStringLiteral("lbNazev%1").arg(i + 1));
        m_values[size_t(i)] = new QLabel(this);
        m_values[size_t(i)]->setObjectName(QStringLiteral("lbSoubor%1").arg(i + 1));
        m_values[size_t(i)]->setTextFormat(Qt::PlainText);
        grid->addWidget(m_captions[size_t(i)], i, 0, Qt::AlignRight);
        grid->addWidget(m_values[size_t(i)], i, 1);
    }
    grid->setColumnStretch(1, 1);
    outer->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("buOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    outer->addLayout(buttons);
}

// Works on whatever device CurrentAddress names at the time of the call. An empty answer returns
// false before any label is touched, so the previous contents remain.
bool TfmSoubor::fill(uint8_t kind, int page)
{
    const auto rows = kezo::loader::readStoredFiles(m_link, m_s.CurrentAddress, kind, page);
    if (rows.empty())
        return false;
    for (int i = 0; i < kRows; ++i) {
        const bool used = size_t(i) < rows.size();
        m_captions[size_t(i)]->setVisible(used);
        m_values[size_t(i)]->setVisible(used);
        m_captions[size_t(i)]->setText(used ? QString::fromStdString(rows[size_t(i)].caption) : QString());
        m_values[size_t(i)]->setText(used ? QString::fromStdString(rows[size_t(i)].name) : QString());
    }
    adjustSize();
    return true;
}

void TfmSoubor::ShowFiles(uint8_t kind, int page)
{
    if (fill(kind, page))
        exec();
}
