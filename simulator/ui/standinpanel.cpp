/*
 * Builds the plain panel window from one slot and refuses to close it. The constructor takes the
 * address, image path, version and size from the slot at once, and later changes to the slot do
 * not reach the window.
 */
#include "simulator/ui/standinpanel.h"

#include <QCloseEvent>
#include <QLabel>

using namespace kezo::kez;

StandInPanel::StandInPanel(int address, const TPanelSlot& slot, bool loading, QWidget* parent)
    : QMdiSubWindow(parent), m_address(address), m_imagePath(slot.FileName),
      m_database(address, slot.FwVersion, slot.PanelHeight, slot.PanelLength), m_popupMenu(!loading)
{
    setObjectName(QStringLiteral("Form210_%1").arg(QChar(addressChar(address))));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("[%1]").arg(QChar(addressChar(address))));
    auto* label = new QLabel(QStringLiteral("Panel [%1]: %2 × %3 bodů")
                                 .arg(QChar(addressChar(address)))
                                 .arg(slot.PanelHeight)
                                 .arg(slot.PanelLength));
    label->setObjectName(QStringLiteral("LabelPanel"));
    label->setMargin(12);
    setWidget(label);
    setWindowFlags(kFlags);
    // Outside a set load the slot's position is not used and the window stays where its container
    // puts it.
    if (loading)
        move(slot.Left, slot.Top);
}

void StandInPanel::closeEvent(QCloseEvent* e)
{
    e->ignore();
}
