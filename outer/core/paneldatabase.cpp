/*
 * Supplies the built-in tables of the outer-panel database and keeps its derived values in step
 * with its configuration and fonts. The constructor sets defaults first and then derives field
 * centres, block glyph font and cell size from them. Later changes to the windows, fonts or panel
 * length do not propagate by themselves: the matching Update method has to be called afterwards.
 * The character conversions look up the tables as they stand at the time of the call.
 */
#include "outer/core/paneldatabase.h"

#include "common/core/fontfile.h"
#include "outer/core/strings.h"

#include <algorithm>
#include <cmath>

namespace kezo::outer {

namespace {

// Widths in dots of KZ230 codes 32..170.
constexpr uint8_t kWidths230[] = {
    4, 2, 5, 7, 6, 7, 7, 3, 3, 3, 8, 6, 3, 4, 2, 7, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 2, 3, 5, 4, 5, 6,
    6, 6, 6, 6, 6, 6, 6, 6, 6, 2, 6, 6, 5, 7, 7, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 6, 6, 4, 7, 4, 5, 6,
    3, 5, 5, 5, 5, 5, 4, 5, 5, 2, 3, 5, 3, 8, 5, 5, 5, 5, 4, 5, 4, 5, 5, 7, 6, 5, 5, 4, 2, 4, 7, 0,
    6, 5, 5, 5, 5, 6, 6, 5, 5, 6, 5, 4, 4, 4, 6, 6, 6, 5, 6, 5, 5, 6, 5, 6, 5, 6, 6, 6, 5, 6, 6, 5,
    5, 3, 5, 5, 5, 7, 6, 6, 5, 5, 4,
};
// Codes 32 to 170 are 139 entries. A width dropped or added by mistake stops the build instead of
// shifting the widths of all later codes.
static_assert(sizeof kWidths230 == 170 - 32 + 1);

// The list must fit into Rows, because the copy does not check its length. Rows beyond it stay as
// clear() leaves them.
TAutoformatTable rows(std::initializer_list<AutoformatRow> r)
{
    TAutoformatTable t;
    t.clear();
    std::copy(r.begin(), r.end(), t.Rows.begin());
    return t;
}

} // namespace

const Table230& DefaultTable230()
{
    static const Table230 t = [] {
        Table230 v;
        v.Chars = DefaultKeyTable(PanelFamily::Outer);
        // The offset puts the first width at code 32 and the last at 170; codes outside that range
        // keep width 0.
        std::copy(std::begin(kWidths230), std::end(kWidths230), v.Widths.begin() + 32);
        return v;
    }();
    return t;
}

const TAutoformatTable& BuiltinDefaultAFC()
{
    static const TAutoformatTable t = rows({{7, 3, 0}, {7, 2, 0}, {7, 1, 0}, {6, 2, 0}, {6, 1, 0}, {5, 2, 0},
                                            {5, 1, 0}, {4, 2, 0}, {4, 1, 0}, {3, 2, 0}, {3, 1, 0}, {2, 2, 0},
                                            {2, 1, 0}, {1, 2, 0}, {1, 1, 0}, {0, 1, 0}});
    return t;
}

const TAutoformatTable& BuiltinDefaultAFD()
{
    static const TAutoformatTable t = rows({{3, 2, 0}, {3, 1, 0}, {2, 2, 0}, {2, 1, 0}, {1, 2, 0}, {1, 1, 0}, {0, 1, 0}});
    return t;
}

PanelDatabase::PanelDatabase() : TbkTable(DefaultTbkTable()), Table230Codes(DefaultTable230())
{
    SetDefaults();
    UpdateFieldCentres();
    UpdateBlockGlyphFont();
    // At 640 pixels the scale factor is 1, so the initial cell size equals baseCellSize.
    UpdateCellSize(640);
}

void PanelDatabase::SetDefaults()
{
    Config.SetDefaults();
    CodeTable.Name.clear();
    FormatStrings.Name.clear();
    DatabaseAFC.clear();
    DatabaseAFD.clear();
    DefaultAFC = BuiltinDefaultAFC();
    DefaultAFD = BuiltinDefaultAFD();
    // Must follow the assignment of DefaultAFD, which it duplicates.
    DefaultAFD2 = DefaultAFD;
}

void PanelDatabase::UpdateFieldCentres()
{
    DestFieldHeight = fieldHeight(Config.DestWindow);
    DestFieldCentre = fieldCentre(Config.DestWindow);
    LineFieldHeight = fieldHeight(Config.LineWindow);
    LineFieldCentre = fieldCentre(Config.LineWindow);
}

void PanelDatabase::UpdateBlockGlyphFont()
{
    BlockGlyphFont = uint8_t(blockGlyphFont(Fonts));
}

// The limits belong to the larger size: length 140 gives 4, 141 to 196 give 3, and 197 gives 2.
uint8_t PanelDatabase::baseCellSize(int panelLength)
{
    if (panelLength > 196)
        return 2;
    if (panelLength > 140)
        return 3;
    return 4;
}

uint8_t PanelDatabase::cellSizeFor(int panelLength, int mainWidth)
{
    // For example, length 150 in a window 1024 wide gives 3 * 1024 / 640 = 4.8, rounded to 5. A
    // very narrow window could round to 0, which the clamp lifts to 1.
    const long v = std::lround(double(baseCellSize(panelLength)) * mainWidth / 640.0);
    return uint8_t(std::clamp<long>(v, 1, 255));
}

// With `defaultKeys` false the key table is zeroed as well, not left as it was.
void PanelDatabase::ResetFonts(bool defaultKeys)
{
    Fonts.clear();
    if (defaultKeys)
        KeyTable = DefaultKeyTable(PanelFamily::Outer);
    else
        KeyTable.fill(0);
}

// Glyphs and keys go straight into the live tables, with no rollback when the file turns out
// damaged. BlockGlyphFont is not refreshed here, so UpdateBlockGlyphFont belongs after a
// successful read.
bool PanelDatabase::ReadFontFile(const std::string& fileName, ProgressHost& host, Asker& asker)
{
    FontReadOptions o;
    o.keys = &KeyTable;
    o.progress = [&host](uint64_t pos, uint64_t size) { host.setProgress(progressPosition(pos, size)); };
    host.StopImport = false;
    host.showProgress(resText(TxtFontsIn));
    const FontReadResult r = readFontFile(fileName, Fonts, o);
    // Progress is hidden before the outcome is examined, so this happens on failure too and before
    // any message appears.
    host.hideProgress();
    if (r.status == FontReadStatus::CannotOpen || r.status == FontReadStatus::TooLarge) {
        asker.error(FormatMsg(461, fileName));
        return false;
    }
    if (!r.skippedCodes.empty())
        asker.warn(skippedGlyphsMessage(resText(kTextSkippedGlyphs), r.skippedCodes, fileName));
    if (!r.ok())
        asker.error(resText(415));
    return true;
}

// Searches upwards, so when several codes show the same character the lowest one wins.
uint8_t PanelDatabase::Code230Encode(uint8_t ch) const
{
    for (int c = 0; c < 256; ++c)
        if (Table230Codes.Chars[size_t(c)] == ch)
            return uint8_t(c);
    return 100;
}

void PanelDatabase::MapString(std::string& text) const
{
    for (char& c : text)
        c = char(AnsiToPanelCode(uint8_t(c)));
}

} // namespace kezo::outer
