/*
 * Supplies the default settings of an outer panel and the row arithmetic of its field windows.
 */
#include "common/core/outerconfig.h"

namespace kezo {

TIbisCommandSet TOuterPanelConfig::defaultCommands()
{
    TIbisCommandSet s;
    s.set(OuterCommand::l, true);
    s.set(OuterCommand::z, true);
    s.set(OuterCommand::CommandBit6, true);
    return s;
}

void TOuterPanelConfig::SetDefaults()
{
    // Saved first because the assignment below resets every member to its initialiser; DataVersion
    // becomes empty.
    const bool zN = on(OuterCommand::zN);
    const uint8_t number = PanelNumber;
    const uint8_t brightness = Brightness;
    *this = TOuterPanelConfig{};
    set(OuterCommand::zN, zN);
    PanelNumber = number;
    Brightness = brightness;
}

uint8_t fieldHeight(const FieldWindow& w)
{
    return uint8_t(w[EdgeTop] - w[EdgeBottom] + 1);
}

uint8_t fieldCentre(const FieldWindow& w)
{
    // Rows 0 to 18 give height 19 and centre 18 / 2 + 1 = 10.
    return uint8_t((fieldHeight(w) - 1) / 2 + 1);
}

} // namespace kezo
