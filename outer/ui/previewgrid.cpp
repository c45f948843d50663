/*
 * Shows the preview's display plane as dots and drives its ticks. The base grid's timer signal
 * runs tick(), which advances the preview and turns the result into a repaint and signals for the
 * main window.
 */
#include "outer/ui/previewgrid.h"

namespace kezo::outer {

namespace {
const DotGrid::Colours kColours{QColor(0, 0, 0), QColor(255, 255, 0), QColor(192, 192, 192)};
// Maps an index in the tick's result arrays to the field kind sent in signals.
constexpr int kKinds[kFieldCount] = {FieldLine, FieldDestination, FieldStop};
} // namespace

QString overflowNoticeText(int kind)
{
    switch (kind) {
    case FieldDestination: return QStringLiteral("Cíl:  Příliš dlouhý nápis !");
    case FieldStop: return QStringLiteral("Zastávka:  Příliš dlouhý nápis !");
    default: return QStringLiteral("Linka:  Příliš dlouhý nápis !");
    }
}

PreviewGrid::PreviewGrid(Preview& preview, QWidget* parent)
    : DotGrid(kColours, kPreviewTickMs, [this](int c, int r) { return planeDot(c, r); }, parent), m_preview(preview)
{
    connect(this, &DotGrid::ticked, this, &PreviewGrid::tick);
    applyGeometry();
}

void PreviewGrid::applyGeometry()
{
    setCells(std::max(1, int(m_preview.database().CellSize)), m_preview.panelLength(), m_preview.panelHeight());
}

// The panel occupies the plane's lowest rows: at height 19, grid row 0 reads plane row 10 and grid
// row 18 reads row 28.
uint8_t PreviewGrid::planeDot(int c, int r) const
{
    // grid row 0 is the panel's top row: plane row 29 - height
    return m_preview.DisplayPlane.dot(kPlaneRows - rows() + r, c, Dark);
}

void PreviewGrid::tick()
{
    const TOuterPanelConfig& config = m_preview.database().Config;
    const TickResult r = m_preview.Timer1Timer(config.DisplayType, config.FwVersion);
    if (!r.ran)
        return;
    if (r.repaint) {
        takeSnapshot();
        update();
    }
    // A notice is signalled only when it differs from the last one remembered; picker changes are
    // passed on whenever the tick reports one.
    for (int i = 0; i < kFieldCount; ++i) {
        if (r.notices[size_t(i)] != m_notices[size_t(i)]) {
            m_notices[size_t(i)] = r.notices[size_t(i)];
            emit noticeChanged(kKinds[i], r.notices[size_t(i)]);
        }
        if (r.pickers[size_t(i)] != PickerChange::None)
            emit pickerChanged(kKinds[i], r.pickers[size_t(i)] == PickerChange::Enabled);
    }
    if (r.updatePickers)
        emit pickersUpdated();
}

} // namespace kezo::outer
