/*
 * Decides how picker numbers are written and read, which preview selectors a configuration
 * switches on, and how command text becomes panel bytes. pickerKey and pickerNumber both go
 * through pickerFormat. selectorGroups works out the groups together with the mode in force, and
 * checkedRadio chooses the button from that result. Nothing is kept between calls.
 */
#include "inner/core/mainstate.h"

#include <algorithm>

namespace kezo::inner {

PickerKeyFormat pickerFormat(int kind, bool fourDigitDestinations)
{
    switch (kind) {
    case int(ItemKind::Lines):
        return {3, 999};
    case int(ItemKind::Destinations):
        return fourDigitDestinations ? PickerKeyFormat{4, 9999} : PickerKeyFormat{3, 999};
    default:
        return {4, 9999, kUnnumbered, 4};
    }
}

QString pickerKey(int kind, int number, bool fourDigitDestinations)
{
    return QString::fromStdString(kezo::pickerKey(pickerFormat(kind, fourDigitDestinations), number));
}

int pickerNumber(int kind, const QString& text)
{
    // Destinations are read with the four-digit format whatever width the picker writes, so the
    // limit here is 9999 and not 999.
    return kezo::pickerNumber(pickerFormat(kind, true), text.toStdString());
}

SelectorGroups selectorGroups(int mode, int panelType, const CommandSet& c)
{
    SelectorGroups g;
    g.mode = mode;
    if (mode == 3) {
        g.cycle = true;
        return g;
    }
    // Both g.mode and the local mode change, so the switch below and checkedRadio go by the same
    // mode.
    if (mode == 1 && panelType == 0)
        g.mode = mode = 2;
    const bool zoneTime = c[Ibis_e] || c[Ibis_u];
    g.twoCaptions = !(panelType == 0 || (mode == 0 && panelType == 2));
    switch (mode) {
    case 0:
        g.dest = c[Ibis_z] || c[Ibis_zC];
        if (panelType == 1) {
            g.radioCas = zoneTime;
            g.line = c[Ibis_l] || c[Ibis_lA];
        } else {
            // The destination wins over the stop: with z or zC enabled the stop group stays off,
            // and checkedRadio then gives 0.
            g.stop = !g.dest && c[Ibis_x];
        }
        break;
    case 1:
        g.radioCas = true;
        g.pasmo = c[Ibis_e];
        g.cas = c[Ibis_u];
        break;
    default:
        g.radioCas = panelType != 0 && zoneTime;
        g.stop = c[Ibis_x];
        break;
    }
    g.radioCil = c[Ibis_z] || c[Ibis_zC] || c[Ibis_l] || c[Ibis_lA];
    g.radioZast = c[Ibis_x];
    return g;
}

int checkedRadio(const SelectorGroups& g)
{
    switch (g.mode) {
    case 0: return g.dest ? 0 : (g.stop ? 2 : -1);
    case 1: return 1;
    case 2: return 2;
    default: return -1;
    }
}

namespace {
int hexValue(uint8_t ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return -1;
}
} // namespace

std::string commandTextToPanelCode(const std::string& text, const std::function<uint8_t(uint8_t)>& toPanel)
{
    std::string out;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const uint8_t ch = uint8_t(text[i]);
        if (ch != '#') {
            out.push_back(char(toPanel ? toPanel(ch) : ch));
            ++i;
            continue;
        }
        if (i + 1 >= n)
            break; // a final "#" is dropped
        if (text[i + 1] == '$') {
            // The bounds are tested before reading, so a cut-off code counts as a bad digit.
            // "#$41" gives byte 4 * 16 + 1 = 65 without passing through toPanel; "#$4G" gives a
            // blank, and the G is then read as an ordinary character.
            const int hi = i + 2 < n ? hexValue(uint8_t(text[i + 2])) : -1;
            const int lo = i + 3 < n ? hexValue(uint8_t(text[i + 3])) : -1;
            if (hi >= 0 && lo >= 0) {
                out.push_back(char(hi * 16 + lo));
                i += 4;
            } else {
                out.push_back(' ');
                i += 3;
            }
            continue;
        }
        out.push_back(' ');
        i += 2;
    }
    return out;
}

} // namespace kezo::inner
