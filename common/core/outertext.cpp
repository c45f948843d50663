/*
 * Turns the rows of a TEXT page into panel control code and finds the font, spacing, shift and
 * column that go into it. TextToCode drives the rest: the preset first, the autoformat choice over
 * it, then measuring, and at last the bytes. That order matters, because the width, and with it a
 * centred column, depends on the font and spacing chosen before. Nothing is remembered between
 * calls; results go back through the two RowFormat arguments, which the caller keeps.
 */
#include "common/core/outertext.h"

#include <algorithm>

namespace kezo::otext {

int glyphColumns(const FontSet& fonts, int font, uint8_t code)
{
    return fonts.glyph(font, code).width();
}

int MeasureRow(const FontSet& fonts, std::string_view text, int font, int spacing, int line)
{
    int width = 0;
    int current = 0;
    bool first = true;
    for (char ch : text) {
        const auto c = uint8_t(ch);
        if (c == LF || c == '|') {
            // Stopping before the reset keeps the width of the wanted line; a separator ahead of
            // that line throws the sum away and starts again.
            if (current == line)
                break;
            ++current;
            width = 0;
            first = true;
            continue;
        }
        const int w = glyphColumns(fonts, font, c);
        // A glyph without columns adds neither width nor spacing: widths 5, 0 and 5 with spacing 1
        // give 5 + 0 + 6 = 11.
        if (w != 0)
            width += w + (first ? 0 : spacing);
        first = false;
    }
    return width;
}

int centreColumn(int left, int fieldWidth, int width)
{
    // An odd remainder goes to the right: left 10, field 100 and width 41 give 10 + 59 / 2 = 39.
    const int column = width < fieldWidth ? left + (fieldWidth - width) / 2 : left;
    return std::clamp(column, 0, kMaxColumn);
}

AutoLayout AutoformatRow(const TAutoformatTable& table, const FontSet& fonts, std::string_view text, int width,
                         int height, const TFieldPreset& preset, bool verticalCentre, int left)
{
    AutoLayout out;
    out.Font = preset.Font;
    out.Spacing = preset.Spacing;
    out.Shift = preset.Shift;
    for (int i = 0; i < kAfdRows; ++i) {
        const kezo::AutoformatRow& row = table.Rows[size_t(i)];
        if (row.empty())
            continue;
        out.Font = row.Font;
        out.Spacing = row.Spacing;
        out.Shift = row.Shift;
        // The extents start afresh for each table row tried, so those returned belong to the row
        // that is finally kept.
        out.Widest = 0;
        out.Tallest = 0;
        int line = 0;
        bool first = true;
        for (char ch : text) {
            const auto c = uint8_t(ch);
            // A new line restarts the sum, while Widest and Tallest run on over the whole text.
            if (c == LF) {
                line = 0;
                first = true;
                continue;
            }
            const Glyph& g = fonts.glyph(row.Font, c);
            const int w = g.width();
            if (w != 0)
                line += w + (first ? 0 : row.Spacing);
            first = false;
            out.Widest = std::max(out.Widest, line);
            out.Tallest = std::max(out.Tallest, g.height());
        }
        if (out.Widest <= width)
            break;
    }
    // Tallest stays 0 for an empty table or text, and the shift is then left alone. Height 16 and
    // tallest 7 give shift 9 / 2 = 4.
    if (verticalCentre && out.Tallest != 0 && out.Tallest < height)
        out.Shift = uint8_t((height - out.Tallest) / 2);
    out.Column = width > out.Widest ? left + (width - out.Widest) / 2 : left;
    return out;
}

void LoadPreset(RowFormat& r1, RowFormat& r2, const TFieldPreset& preset, const FieldWindow& window)
{
    r1.Font = r2.Font = preset.Font;
    r1.Spacing = r2.Spacing = preset.Spacing;
    r1.Shift = preset.Shift;
    // Window top 27 and bottom 0 give 27 / 2 + 1 = 14, which leaves 14 dot rows above row 2.
    r2.Shift = uint8_t((window[EdgeTop] - window[EdgeBottom]) / 2 + 1);
}

std::string blockPrefix(const TextField& field, bool left)
{
    std::string s{char(ESC), 'b', char(ESC)};
    if (left) {
        s += 'l';
        s += char(0x10);
    } else {
        s += 'p';
        // Stands for the last panel column, PanelLength - 1, plus the offset 16: length 112 gives
        // 127. On the left, 0x10 is column 0 in the same coding.
        s += char(uint8_t(field.PanelLength + 15));
    }
    s += char(FontBase + field.BlockFont);
    s += char(ShiftBase);
    s += char(field.BlockCode);
    s += char(FF);
    return s;
}

namespace {

std::string inversion(char edge, int first, int back)
{
    // The edge is moved, the window inverted and the edge put back; without the last step the code
    // that follows would still work in the narrowed window.
    return {char(FF), char(ESC), edge, char(uint8_t(first + 16)), char(ESC), 'i',
            char(FF), char(ESC), edge, char(uint8_t(back + 16))};
}

void appendFormat(std::string& code, const RowFormat& r)
{
    // The masks keep a value inside its own code range: an unmasked shift of 32 would give 0xE0,
    // which is a font code.
    code += char(FontBase + (r.Font & 0x0F));
    code += char(SpacingBase + (r.Spacing & 0x0F));
    code += char(ShiftBase + (r.Shift & 0x1F));
}

void appendColumn(std::string& code, const RowFormat& r)
{
    if (r.Centred)
        return;
    code += char(ESC);
    code += 's';
    code += char(uint8_t(std::clamp(r.Column, 0, kMaxColumn) + 16));
}

// FMT, COL and the text of a row that is not empty.
void appendRow(std::string& code, const RowFormat& r, std::string_view text)
{
    if (text.empty())
        return;
    appendFormat(code, r);
    appendColumn(code, r);
    code += text;
}

void measure(const FontSet& fonts, std::string_view text, RowFormat& r, int line, const TextField& field)
{
    r.Width = MeasureRow(fonts, text, r.Font, r.Spacing, line);
    // A column set by hand is kept; a centred one follows the new width.
    if (r.Centred)
        r.Column = centreColumn(field.Left, field.width(), r.Width);
}

void take(RowFormat& r, const AutoLayout& a)
{
    // The layout's Column and extents are passed over, since measure works out the column from the
    // row itself.
    r.Font = a.Font;
    r.Spacing = a.Spacing;
    r.Shift = a.Shift;
}

} // namespace

std::string invertUp(const TextField& field)
{
    // "h" sets the top edge, so the part below it is inverted: bottom 0, Height 16 and Half 8 give
    // 7, written as byte 23.
    return inversion('h', field.Window[EdgeBottom] + field.Height - field.Half - 1, field.Window[EdgeTop]);
}

std::string invertDown(const TextField& field)
{
    return inversion('d', field.Window[EdgeBottom] + field.Half - 1, field.Window[EdgeBottom]);
}

std::string TextToCode(TextKind kind, const TextPage& page, std::string_view row1, std::string_view row2,
                       const TextField& field, const FontSet& fonts, RowFormat& r1, RowFormat& r2,
                       const AutoformatChoice& choose)
{
    std::string code;
    if (kind != TextKind::Stop && page.Block)
        code = blockPrefix(field, page.BlockLeft);
    // This assigns rather than appends, so with W a block prefix built just above is replaced.
    if (kind == TextKind::Destination && page.W)
        code = {char(ESC), 'w'};

    if (kind == TextKind::Stop || !page.TwoRows) {
        // Without a chooser the formats passed in stand as they are, even with Autoformat set.
        if (page.Autoformat && choose) {
            if (kind != TextKind::Stop)
                LoadPreset(r1, r2, field.Preset, field.Window);
            take(r1, choose(AutoSlot::OneRow, row1, field.width()));
        }
        measure(fonts, row1, r1, page.PreviewRow, field);
        appendRow(code, r1, row1);
        // The stop editor inverts even an empty row.
        if (page.Inverted1 && (kind == TextKind::Stop || !row1.empty()))
            code += std::string{char(FF), char(ESC), 'i'};
        code += char(CR);
        return code;
    }

    const bool swapped = page.Swapped;
    if (page.Autoformat && choose) {
        LoadPreset(r1, r2, field.Preset, field.Window);
        const AutoLayout a1 = choose(AutoSlot::FirstOfTwo, row1, field.width());
        take(r1, a1);
        // Shifts count from the field's top while the choice is made within one half, so the lower
        // row gets Half added: Half 14 and a chosen 3 give 17.
        r1.Shift = uint8_t(swapped ? field.Half + a1.Shift : a1.Shift);
        const AutoLayout a2 = choose(AutoSlot::SecondOfTwo, row2, field.width());
        take(r2, a2);
        r2.Shift = uint8_t(swapped ? a2.Shift : field.Half + a2.Shift);
    }
    measure(fonts, row1, r1, page.PreviewRow, field);
    measure(fonts, row2, r2, page.PreviewRow, field);
    appendRow(code, r1, row1);
    if (page.Inverted1)
        code += swapped ? invertUp(field) : invertDown(field);
    // With no second row the record ends here in one CR, whether or not row 1 wrote anything.
    if (row2.empty()) {
        if (!code.empty())
            code += char(CR);
        return code.empty() ? std::string(1, char(CR)) : code;
    }
    const std::string invert2 = swapped ? invertDown(field) : invertUp(field);
    code += char(LF);
    appendFormat(code, r2);
    appendColumn(code, r2);
    bool pages = false;
    for (char ch : row2) {
        // A page ends here: its inversion must come before the LF, and the column is written again
        // for the next page, while font, spacing and shift are not.
        if (uint8_t(ch) == LF) {
            pages = true;
            if (page.Inverted2)
                code += invert2;
            code += char(LF);
            appendColumn(code, r2);
            continue;
        }
        code += ch;
    }
    if (page.Inverted2)
        code += invert2;
    // Two inverted, centred pages A and B come out as LF, format, A, inversion, LF, B, inversion,
    // VT, CR; a single page gets no VT.
    if (pages)
        code += char(VT);
    code += char(CR);
    return code;
}

} // namespace kezo::otext
