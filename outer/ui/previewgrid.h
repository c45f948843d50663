#pragma once
// gKEZO0's preview grid (DrawGridP) over the shared dot grid: the panel's rows and columns of the preview's display
// plane, yellow lit dots, the 100 ms preview tick (Timer1 of FormPANEL). It tells the main window when an
// overflow notice or a picker changes.
#include "common/ui/dotgrid.h"
#include "outer/core/preview.h"

#include <QString>

#include <array>

namespace kezo::outer {

// The texts of the notices PanelVAROVANI_L, PanelVAROVANI_C, PanelVAROVANI_Z.
QString overflowNoticeText(int kind);

class PreviewGrid : public kezo::DotGrid {
    Q_OBJECT
public:
    explicit PreviewGrid(Preview& preview, QWidget* parent = nullptr);

    Preview& preview() { return m_preview; }
    // Cell size, length and height from the database (cell size, PanelLength, PanelHeight; clamped to the planes).
    void applyGeometry();

public slots:
    // One preview tick; the timer calls it every 100 ms.
    void tick();

signals:
    // An overflow notice (FieldLine, FieldDestination, FieldStop) is to be shown or hidden.
    void noticeChanged(int kind, bool visible);
    // ESC b, ESC w or resuming changed the pickers: the group box of `kind` is enabled or not.
    void pickerChanged(int kind, bool enabled);
    // The main window updates its pickers (UpdatePickerStates).
    void pickersUpdated();

private:
    uint8_t planeDot(int c, int r) const;

    Preview& m_preview;
    std::array<bool, kFieldCount> m_notices{};
};

} // namespace kezo::outer
