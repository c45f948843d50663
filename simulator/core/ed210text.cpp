/*
 * Converts between the two edited rows and panel code in both directions. RebuildFromText maps
 * Edit1 and Edit2 to panel characters, SplitRows cuts row 2 into pages, and TextToCodes hands the
 * rows, the field and a layout chooser to the shared builder. CodesToText goes the other way: it
 * tokenizes the grid's text, gathers formats and flags in locals and then fills the page, even
 * when it reports that the page cannot represent the text. Both directions depend on the kind,
 * which has to be set first.
 */
#include "simulator/core/ed210text.h"

#include "common/core/mnemo.h"
#include "simulator/core/paneldatabase.h"

#include <algorithm>
#include <vector>

namespace kezo::kez {

using namespace kezo::otext;

namespace {

// Rows after the last given one stay as clear() leaves them. The caller keeps the list within the
// size of Rows.
TAutoformatTable tableOf(std::initializer_list<kezo::AutoformatRow> rows)
{
    TAutoformatTable t;
    t.clear();
    size_t i = 0;
    for (const kezo::AutoformatRow& r : rows)
        t.Rows[i++] = r;
    return t;
}

// One token of the grid's text as the page reads it.
struct GridToken {
    enum Kind { Run, Hash, LineFeed, Repeat, FormFeed, End, Letter, Other } kind = Other;
    char letter = 0;
    // Tells a bare letter from one with a zero: "y" leaves this false, "y0" sets it with value 0.
    bool digits = false;
    long long value = 0;
    std::string text; // Run: the characters
};

long long readDigits(std::string_view t, size_t& i, bool& any)
{
    long long v = 0;
    any = false;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        any = true;
        // The cap keeps a long digit string from overflowing. It lies far above the limits 15, 31
        // and 240 tested in CodesToText, so an oversized number stays out of range there.
        v = std::min<long long>(v * 10 + (t[i] - '0'), 1'000'000);
        ++i;
    }
    return v;
}

// The grid's tokens the way the compiler finds them, so that tokens written without blanks read the same.
std::vector<GridToken> tokenize(std::string_view t)
{
    std::vector<GridToken> out;
    size_t i = 0;
    while (i < t.size()) {
        const char c = t[i++];
        if (c == ' ')
            continue;
        GridToken tok;
        if (c == '\'') {
            const size_t close = t.find('\'', i);
            // An unclosed quote takes the rest of the text as its run.
            const size_t end = close == std::string_view::npos ? t.size() : close;
            tok.kind = GridToken::Run;
            tok.text.assign(t.substr(i, end - i));
            i = close == std::string_view::npos ? t.size() : close + 1;
        } else if (c == '#') {
            tok.kind = GridToken::Hash;
            tok.value = readDigits(t, i, tok.digits);
        } else if ((c == 'L' || c == 'V' || c == 'F' || c == 'C') && i < t.size()) {
            // The second character is consumed even when the pair is unknown, so "LX" becomes one
            // Other token. A capital that ends the text has no partner and becomes Other as well.
            const char d = t[i++];
            tok.kind = c == 'L' && d == 'F'   ? GridToken::LineFeed
                       : c == 'V' && d == 'T' ? GridToken::Repeat
                       : c == 'F' && d == 'F' ? GridToken::FormFeed
                       : c == 'C' && d == 'R' ? GridToken::End
                                              : GridToken::Other;
        } else if (c >= 'a' && c <= 'z') {
            tok.kind = GridToken::Letter;
            tok.letter = c;
            tok.value = readDigits(t, i, tok.digits);
        }
        out.push_back(std::move(tok));
    }
    return out;
}

// The number must be written out: a bare "y" does not match y with value 0.
bool is(const GridToken& t, char letter, long long value)
{
    return t.kind == GridToken::Letter && t.letter == letter && t.digits && t.value == value;
}

} // namespace

const TAutoformatTable& autoformatW()
{
    static const TAutoformatTable t = tableOf({{7, 3, 0}, {7, 2, 0}, {7, 1, 0}, {6, 2, 0}, {6, 1, 0}, {5, 2, 0},
                                               {5, 1, 0}, {4, 2, 0}, {4, 1, 0}, {3, 2, 0}, {3, 1, 0}, {2, 2, 0},
                                               {2, 1, 0}, {1, 2, 0}, {1, 1, 0}, {0, 1, 0}});
    return t;
}

const TAutoformatTable& autoformatRow()
{
    static const TAutoformatTable t =
        tableOf({{3, 2, 0}, {3, 1, 0}, {2, 2, 0}, {2, 1, 0}, {1, 2, 0}, {1, 1, 0}, {0, 1, 0}});
    return t;
}

// Stops share the row table, so a change to that table changes both.
const TAutoformatTable& autoformatStop() { return autoformatRow(); }

Ed210Text::Ed210Text(const PanelDatabase& db, int kind) : m_db(db), m_kind(kind)
{
    // Reads m_db and m_kind, so both must be initialized before this call.
    resetArea();
    Row2.Shift = 10;
}

TextKind Ed210Text::textKind() const
{
    return m_kind == EdStops ? TextKind::Stop : m_kind == EdDestinations ? TextKind::Destination : TextKind::Line;
}

TextField Ed210Text::field() const
{
    const TOuterPanelConfig& c = m_db.Config;
    TextField f;
    f.Window = c.fieldWindow(m_kind);
    // The edges come from the members and not from the window, so a stretched text area reaches
    // the builder and the centring.
    f.Left = Left;
    f.Right = Right;
    // Both edges belong to the field, hence the + 1. With top 18 and bottom 0, Height is 19 and
    // Half is 18 / 2 + 1 = 10.
    f.Height = int(f.Window[EdgeTop]) - int(f.Window[EdgeBottom]) + 1;
    f.Half = (int(f.Window[EdgeTop]) - int(f.Window[EdgeBottom])) / 2 + 1;
    f.BlockFont = m_db.BlockFont;
    f.BlockCode = m_db.BlockCode;
    f.PanelLength = c.PanelLength;
    f.Preset = c.fieldPreset(m_kind);
    return f;
}

void Ed210Text::resetArea()
{
    const FieldWindow& w = m_db.Config.fieldWindow(m_kind);
    Left = w[EdgeLeft];
    Right = w[EdgeRight];
}

void Ed210Text::ResetRowFormats()
{
    const TextField f = field();
    Row1.Font = Row2.Font = f.Preset.Font;
    Row1.Spacing = Row2.Spacing = f.Preset.Spacing;
    Row1.Shift = f.Preset.Shift;
    Row2.Shift = uint8_t(f.Half);
}

AutoLayout Ed210Text::AutoFormatRows(const TAutoformatTable& table, std::string_view text, int width,
                                     int height) const
{
    const TextField f = field();
    return otext::AutoformatRow(table, m_db.Fonts, text, width, height, f.Preset, true, f.Left);
}

std::string Ed210Text::TextToCodes(std::string_view row1, std::string_view row2)
{
    const TextField f = field();
    // The adjustments go to a copy, so a stop is built without second row, block, "w" and swap
    // while Page itself keeps those flags.
    TextPage page = Page;
    page.PreviewRow = CurrentLine;
    if (m_kind == EdStops) {
        page.TwoRows = page.Block = page.W = page.Swapped = false;
        page.Inverted2 = false;
    }
    const bool w = m_kind == EdDestinations && page.W;
    // Picks table and height by slot. A single row gets the full height for stops and for "w",
    // otherwise only Half. Two rows share the height as Half and the remainder, for example 10 and
    // 9 of 19.
    auto choose = [&](AutoSlot slot, std::string_view text, int width) {
        switch (slot) {
        case AutoSlot::OneRow:
            if (m_kind == EdStops)
                return AutoFormatRows(autoformatStop(), text, width, f.Height);
            if (w)
                return AutoFormatRows(autoformatW(), text, width, f.Height);
            return AutoFormatRows(autoformatRow(), text, width, f.Half);
        case AutoSlot::FirstOfTwo: return AutoFormatRows(autoformatRow(), text, width, f.Half);
        case AutoSlot::SecondOfTwo: break;
        }
        return AutoFormatRows(autoformatRow(), text, width, f.Height - f.Half);
    };
    // Must precede the build, because the builder is handed Row1 and Row2.
    if (page.Autoformat && m_kind == EdStops)
        ResetRowFormats();
    return otext::TextToCode(textKind(), page, row1, row2, f, m_db.Fonts, Row1, Row2, choose);
}

// CurrentLine becomes the page, counted from 1, of the first character that differs from
// PreviousRow2, or 0 for an empty text. When "AB|CD" becomes "AB|CE", the texts differ at index 4
// with one "|" before it, so CurrentLine is 2. An unchanged text gives its last page.
std::string Ed210Text::SplitRows(std::string_view text)
{
    if (text.empty()) {
        CurrentLine = 0;
    } else {
        size_t i = 0;
        while (i < text.size() && i < PreviousRow2.size() && text[i] == PreviousRow2[i])
            ++i;
        CurrentLine = 1 + int(std::count(text.begin(), text.begin() + long(i), '|'));
    }
    // Stored only after the comparison above, which needs the earlier text.
    PreviousRow2.assign(text);
    // The last character is left out of the search, so "AB|" still counts as one page while "AB|C"
    // counts as several.
    MultiPage = text.size() > 1 && text.substr(0, text.size() - 1).find('|') != std::string_view::npos;
    std::string out(text);
    std::replace(out.begin(), out.end(), '|', char(LF));
    return out;
}

std::string Ed210Text::RebuildFromText()
{
    std::string row1 = Edit1;
    m_db.MapString(row1);
    std::string row2;
    if (m_kind != EdStops && Page.TwoRows) {
        // Splitting comes before mapping, because SplitRows looks for "|" and compares with
        // PreviousRow2, which holds Windows characters.
        row2 = SplitRows(Edit2);
        m_db.MapString(row2);
    } else {
        MultiPage = false;
    }
    return TextToCodes(row1, row2);
}

// Numbers out of range and invalid character codes are passed over without affecting the result.
bool Ed210Text::CodesToText(std::string_view gridText)
{
    std::vector<GridToken> tokens = tokenize(gridText);
    bool unrepresentable = false;
    bool block = false, w = false, inv1 = false, inv2 = false;

    // 1. The block prefix: its tokens go when they are exactly the block glyph's.
    size_t firstSep = 0;
    while (firstSep < tokens.size() && tokens[firstSep].kind != GridToken::FormFeed &&
           tokens[firstSep].kind != GridToken::LineFeed && tokens[firstSep].kind != GridToken::End)
        ++firstSep;
    std::vector<const GridToken*> rest;
    for (size_t k = 0; k < firstSep; ++k) {
        const GridToken& t = tokens[k];
        // A "b" sets the block flag even if the prefix turns out not to match below.
        if (t.kind == GridToken::Letter && t.letter == 'b')
            block = true;
        if (t.kind == GridToken::Letter && (t.letter == 'b' || t.letter == 'l' || t.letter == 'p' || t.letter == 'm'))
            continue;
        rest.push_back(&t);
    }
    // The form feed goes with the prefix, hence the + 1. The pointers in rest refer to elements of
    // tokens and must not be used after the erase.
    if (firstSep < tokens.size() && tokens[firstSep].kind == GridToken::FormFeed && rest.size() == 3 &&
        is(*rest[0], 'f', m_db.BlockFont) && is(*rest[1], 'y', 0) && rest[2]->kind == GridToken::Hash &&
        rest[2]->digits && rest[2]->value == m_db.BlockCode)
        tokens.erase(tokens.begin(), tokens.begin() + long(firstSep) + 1);

    // 2. Start from the presets; shifts wait for a "y".
    ResetRowFormats();
    RowFormat r[2] = {Row1, Row2};
    // Starting at 0 and 31, rows without a "y" pass the equal-shift test of step 4 and do not
    // count as swapped.
    r[0].Shift = 0;
    r[1].Shift = 31;
    bool columnKnown[2] = {false, false};
    std::string text[2];
    int row = 0;
    int lineFeeds = 0;
    bool textSeen = false;
    bool multi = false;

    // 3. The tokens in order.
    for (const GridToken& t : tokens) {
        if (t.kind == GridToken::End)
            break;
        switch (t.kind) {
        case GridToken::Run:
            text[row] += t.text;
            textSeen = true;
            break;
        case GridToken::Hash: {
            if (!t.digits || !mnemo::isCharCode(t.value))
                break;
            const auto code = uint8_t(t.value);
            // The block glyph is not text. It is dropped without setting textSeen, so format
            // letters after it still count as leading ones.
            if (code == m_db.BlockCode && r[0].Font == m_db.BlockFont)
                break;
            const uint8_t ch = m_db.PanelCodeToAnsi(code);
            // An '@' is taken as a code the edit line cannot show. The character is dropped, but
            // the row still counts as having text.
            if (ch == '@')
                unrepresentable = true;
            else
                text[row] += char(ch);
            textSeen = true;
            break;
        }
        case GridToken::LineFeed:
            // The first line feed only moves on to row 2; each later one starts a new page. 'A' LF
            // 'B' LF 'C' gives Edit1 "A" and Edit2 "B|C". A page without text before a later line
            // feed cannot be kept.
            if (lineFeeds > 0) {
                if (!textSeen)
                    unrepresentable = true;
                text[1] += '|';
                multi = true;
            }
            ++lineFeeds;
            row = 1;
            textSeen = false;
            break;
        case GridToken::Repeat:
            multi = true;
            if (!textSeen)
                unrepresentable = true;
            textSeen = false;
            break;
        case GridToken::FormFeed: break;
        case GridToken::Letter: {
            const char c = t.letter;
            // The page holds one format per row, so a format letter after text is reported and its
            // value ignored. LF and VT clear textSeen, which lets the next page begin with its own
            // letters.
            if (textSeen && std::string_view("bdfhlmpswyz").find(c) != std::string_view::npos) {
                unrepresentable = true;
                break;
            }
            const long long v = t.value;
            switch (c) {
            case 'f':
                if (t.digits && v <= 15) {
                    // A font given in row 1 also holds for row 2 until row 2 names its own;
                    // spacing and shift are not inherited this way.
                    r[1].Font = uint8_t(v);
                    if (row == 0)
                        r[0].Font = uint8_t(v);
                }
                break;
            case 'm':
                if (t.digits && v <= 15)
                    r[row].Spacing = uint8_t(v);
                break;
            case 'y':
                if (t.digits && v <= 31)
                    r[row].Shift = uint8_t(v);
                break;
            case 's':
                // Columns are written from 1 and kept from 0, so "s1" gives column 0. From the
                // second line feed on they are ignored, because row 2 has one column for all its
                // pages.
                if (t.digits && v >= 1 && v <= 240 && lineFeeds < 2) {
                    r[row].Column = int(v) - 1;
                    columnKnown[row] = true;
                }
                break;
            case 'i': (row == 0 ? inv1 : inv2) = true; break;
            case 'b': block = true; break;
            case 'w': w = true; break;
            case 'n':
            case 'o':
            case 'r':
            case 'x': unrepresentable = true; break;
            default: break; // a, c, v and the values of d, h, l, p, z
            }
            break;
        }
        case GridToken::Other:
        case GridToken::End: break;
        }
    }

    // 4. The page takes what was found.
    if (!text[1].empty() && text[1].back() == '|')
        text[1].pop_back();
    const bool twoRows = lineFeeds > 0;
    // Swapped is derived from which shift is smaller, so equal shifts give no order to keep.
    if (twoRows && r[0].Shift == r[1].Shift)
        unrepresentable = true;
    Edit1 = text[0];
    Edit2 = text[1];
    // The next SplitRows then compares with the text just read and not with that of an earlier
    // record.
    PreviousRow2 = Edit2;
    Page.Inverted1 = inv1;
    Page.Inverted2 = inv2;
    Page.Block = block && m_kind != EdStops;
    Page.W = w && m_kind == EdDestinations;
    Page.TwoRows = twoRows && m_kind != EdStops;
    Page.Swapped = twoRows && r[1].Shift < r[0].Shift;
    MultiPage = multi;

    // 5. Widths and the columns of rows without one. A row with a column stays where it was written.
    const TextField f = field();
    // Widths are measured on panel characters, so copies are mapped while Edit1 and Edit2 stay in
    // Windows characters.
    std::string row1 = Edit1, row2 = Edit2;
    m_db.MapString(row1);
    m_db.MapString(row2);
    for (int k = 0; k < 2; ++k) {
        RowFormat& x = r[k];
        // Measured before the centring below, which needs the width.
        x.Width = MeasureRow(m_db.Fonts, k == 0 ? row1 : row2, x.Font, x.Spacing, CurrentLine);
        x.Centred = !columnKnown[k];
        if (!columnKnown[k])
            x.Column = centreColumn(f.Left, f.width(), x.Width);
    }
    Row1 = r[0];
    Row2 = r[1];
    // A stop is rebuilt from Edit1 alone, so the second row would be lost.
    if (m_kind == EdStops && twoRows)
        unrepresentable = true;
    return unrepresentable;
}

} // namespace kezo::kez
