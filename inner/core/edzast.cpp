/*
 * Turns an edited text page into record bytes and back, with measuring and fitting of the text to
 * a display window. textToData maps the text to panel code, lets autoformatFit pick the font, then
 * derives width and column, each step using the one before. dataToTextPage refills the page from
 * the mnemo form. Glyph sizes come through the TextLayout callback, so its panel data must be set
 * up first. The record helpers at the end split off, compare and append the equivalent kept behind
 * the CR.
 */
#include "inner/core/edzast.h"

#include <algorithm>

namespace kezo::inner {

int TextLayout::columnsOf(int font, uint8_t code) const
{
    // An unset callback must be caught here, because calling an empty std::function throws.
    if (!glyph || font < 0 || font > 15)
        return 0;
    const Glyph* g = glyph(font, code);
    return g ? g->width() : 0;
}

int TextLayout::heightOf(int font, uint8_t code) const
{
    if (!glyph || font < 0 || font > 15)
        return 0;
    const Glyph* g = glyph(font, code);
    return g ? g->height() : 0;
}

// Three 5-column glyphs with spacing 1 give 5 + 1 + 5 + 1 + 5 = 17. A code without a glyph adds no
// columns but still gets its spacing.
int lineWidth(std::string_view line, int font, int spacing, const TextLayout& layout)
{
    int w = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (i > 0)
            w += spacing;
        w += layout.columnsOf(font, uint8_t(line[i]));
    }
    return w;
}

int centredColumn(uint8_t width, const TextLayout& layout)
{
    return layout.windowFirst + (layout.windowLast - layout.windowFirst + 1 - int(width)) / 2;
}

// Rows are tried in table order and the first whose widest line fits wins, so their order is the
// preference. When none fits, the last non-empty row stays chosen and the text starts at the
// window's first column. Widths are compared as full ints, not the 8-bit page width, so a
// 300-column line does not pass as 44.
FitResult autoformatFit(std::string_view text, const TextLayout& layout)
{
    FitResult r;
    r.font = layout.defaultFont;
    r.spacing = layout.defaultSpacing;
    const int available = layout.windowLast - layout.windowFirst + 1;
    int widest = 0;
    int tallest = 0;
    for (const auto& row : layout.autoformat) {
        if (row[0] == 255)
            continue;
        r.font = row[0];
        r.spacing = row[1];
        widest = 0;
        tallest = 0;
        size_t start = 0;
        // The <= gives an empty text one pass; the last line sets start to size + 1, which ends
        // the loop.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
            const std::string_view line = text.substr(start, end - start);
            widest = std::max(widest, lineWidth(line, r.font, r.spacing, layout));
            for (char c : line)
                tallest = std::max(tallest, layout.heightOf(r.font, uint8_t(c)));
            start = end + 1;
        }
        if (widest <= available)
            break;
    }
    r.column = available - widest > 0 ? layout.windowFirst + (available - widest) / 2 : layout.windowFirst;
    r.verticalOffset = layout.windowHeight - tallest > 0 ? (layout.windowHeight - tallest) / 2 : 0;
    return r;
}

std::string textToData(TextPage& page, const TextLayout& layout)
{
    const std::string text = layout.rules.keys.toPanelText(page.text);
    if (page.autoformat) {
        const FitResult fit = autoformatFit(text, layout);
        page.font = fit.font;
        page.spacing = fit.spacing;
    }
    page.width = textWidth8(text, page.font, page.spacing, layout);
    if (page.centred)
        page.column = centredColumn(page.width, layout);
    // The page's font, width and column are already updated here; only the control codes are
    // skipped.
    if (text.empty())
        return std::string(1, char(pc::CR));
    std::string out;
    out += char(pc::Font + (page.font & 15));
    out += char(pc::Spacing + (page.spacing & 15));
    if (page.running) {
        out += char(pc::ESC);
        out += 't';
        out += char(0x11);
    }
    if (page.inverted) {
        out += char(pc::ESC);
        out += 'i';
    }
    // A centred text carries no column, so dataToTextPage computes it again from the width. Column
    // 20 is written as byte 36.
    if (!page.centred && !page.running) {
        out += char(pc::ESC);
        out += 's';
        out += char(uint8_t(page.column + 16));
    }
    out += text;
    if (page.inverted) {
        out += char(pc::ESC);
        out += 'i';
    }
    if (page.running)
        out += char(pc::VT);
    out += char(pc::CR);
    return out;
}

bool dataToTextPage(std::string_view mnemoText, TextPage& page, const TextLayout& layout, bool& previewVisible)
{
    const TextPageState s = readTextPage(mnemoText, layout.rules, layout.defaultFont, layout.defaultSpacing);
    page.text = s.text;
    page.inverted = s.inverted;
    page.font = s.font;
    page.spacing = s.spacing;
    page.width = textWidth8(layout.rules.keys.toPanelText(s.text), s.font, s.spacing, layout);
    page.column = s.explicitColumn ? s.column : centredColumn(page.width, layout);
    page.running = s.running;
    previewVisible = s.previewVisible;
    return s.needsMnemo;
}

// "Praha" to "Prato" gives 4; "Brno" to "Brno 2" has no difference in the common part and gives 6.
int haltPosition(std::string_view oldPlain, std::string_view newPlain)
{
    const size_t common = std::min(oldPlain.size(), newPlain.size());
    for (size_t i = 0; i < common; ++i)
        if (oldPlain[i] != newPlain[i])
            return int(i + 1);
    return int(newPlain.size());
}

RecordParts splitRecord(std::string_view bytes)
{
    RecordParts p;
    // Empty bytes leave through the branch below, so back() further down has a character to read.
    const size_t first = bytes.find(char(pc::CR));
    if (first == std::string_view::npos) {
        p.code = std::string(bytes);
        return p;
    }
    p.code = std::string(bytes.substr(0, first + 1));
    if (bytes.back() != char(pc::CR)) {
        p.hasStored = true;
        p.equivalent = std::string(bytes.substr(bytes.rfind(char(pc::CR)) + 1));
    }
    return p;
}

// The code must end with CR, or splitRecord could not tell the appended equivalent from it. A
// default equivalent is left out because equivalentOf derives it again.
std::string withEquivalent(std::string_view code, std::string_view equivalent, const KeyMap& keys)
{
    std::string out(code);
    // an empty box stores none either
    if (!equivalent.empty() && equivalent != defaultEquivalent(code, keys))
        out += equivalent;
    return out;
}

std::string equivalentOf(std::string_view bytes, const KeyMap& keys, bool& useDefault)
{
    const RecordParts p = splitRecord(bytes);
    useDefault = !p.hasStored;
    return p.hasStored ? p.equivalent : defaultEquivalent(bytes, keys);
}

} // namespace kezo::inner
