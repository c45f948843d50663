#pragma once
// The stop editor's rules that need no window: the TEXT page record (TextToData), text width, centring,
// autoformat fitting, the halt position of the preview and the equivalent kept with a record.
// The destination, line and special-information editors use the same rules with their own window.
#include "common/core/glyph.h"
#include "inner/core/mnemo.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kezo::inner {

// What the text layout needs of the panel database for one display window.
struct TextLayout {
    MnemoRules rules;
    int defaultFont = 0;
    int defaultSpacing = 1;
    int windowFirst = 0;  // first and last column of the editor's display window (0-based)
    int windowLast = 134;
    int windowHeight = 8; // rows
    // 16 rows of (font, spacing, third byte); font 255 marks an empty row.
    std::array<std::array<uint8_t, 3>, 16> autoformat{};
    // The glyph of a code in a font; null counts as an empty glyph.
    std::function<const Glyph*(int font, uint8_t code)> glyph;

    TextLayout() { clearAutoformat(); }
    void clearAutoformat()
    {
        for (auto& r : autoformat)
            r = {255, 0, 0};
    }
    int columnsOf(int font, uint8_t code) const;
    int heightOf(int font, uint8_t code) const;
};

// Width in dot columns of one line of panel code: glyph columns plus the spacing before every character but the
// first. The TEXT page keeps it in 8 bits, as the panel does.
int lineWidth(std::string_view line, int font, int spacing, const TextLayout& layout);
inline uint8_t textWidth8(std::string_view line, int font, int spacing, const TextLayout& layout)
{
    return uint8_t(lineWidth(line, font, spacing, layout));
}

// Start column of a centred text: first + (window width - width) / 2, rounding toward zero.
int centredColumn(uint8_t width, const TextLayout& layout);

struct FitResult {
    int font = 0;
    int spacing = 0;
    int column = 0;
    int verticalOffset = 0;
};
// Chooses font and spacing from the autoformat table so that every LF-separated line fits the window.
FitResult autoformatFit(std::string_view panelText, const TextLayout& layout);

// The TEXT page as the stop editor holds it.
struct TextPage {
    std::string text;      // Windows characters of the text box
    bool autoformat = true;
    int font = 0;
    int spacing = 1;
    bool centred = true;
    int column = 0;        // start column when not centred
    bool running = false;
    bool inverted = false;
    uint8_t width = 0;     // last computed text width
};

// Builds the record bytes of the TEXT page; updates font, spacing (autoformat), width and column (centred).
std::string textToData(TextPage& page, const TextLayout& layout);

// Fills the TEXT page from a MNEMO grid text; gives true when the record needs the MNEMO page. Keeps `centred`.
bool dataToTextPage(std::string_view mnemoText, TextPage& page, const TextLayout& layout, bool& previewVisible);

// Halt position after an edit: the 1-based index of the first character in which the plain lines differ within
// their common length, else the length of the new one.
int haltPosition(std::string_view oldPlain, std::string_view newPlain);

// A record's bytes and the equivalent stored after its CR.
struct RecordParts {
    std::string code;       // up to and including the first CR (or everything when there is none)
    std::string equivalent; // text after the last CR; empty when the bytes end with CR
    bool hasStored = false; // the bytes do not end with CR: an equivalent is stored
};
RecordParts splitRecord(std::string_view bytes);

// The bytes to store with an equivalent: appended only when it differs from the record's default equivalent.
std::string withEquivalent(std::string_view code, std::string_view equivalent, const KeyMap& keys);

// The equivalent shown for a record: the stored one, or the default one (useDefault true).
std::string equivalentOf(std::string_view bytes, const KeyMap& keys, bool& useDefault);

} // namespace kezo::inner
