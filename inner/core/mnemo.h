#pragma once
// The mnemo language: the readable token form of the panel code of a display text, as the MNEMO page of the
// text editors shows it (one grid row per text line). Printer (bytes -> rows), lenient compiler (rows -> bytes),
// strict checker (rows -> error number), TEXT-page reader and plain line.
//
// Grid texts are Windows-1250 bytes (the window converts them); panel code is the panel's own byte code.
#include "common/core/mnemo.h"
#include "common/core/panelcodes.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kezo::inner {

// Which editor compiles or checks: the line editor refuses LF and display modes, the destination editor drops
// display modes on a type-2 panel.
enum class MnemoEditor { Stop, Destination, Line, Mim };

// Firmware numbers of the panel configuration.
enum FwVersion { Fw1xx = 1, Fw200 = 2, Fw206 = 3, Fw209 = 4, Fw210 = 5, Fw212 = 6 };

struct MnemoRules {
    int panelType = 0;      // 0, 1, 2
    int fwVersion = Fw212;  // FwVersion
    int panelLength = 135;  // columns
    MnemoEditor editor = MnemoEditor::Stop;
    KeyMap keys = KeyMap::identity();
};

// Control bytes of panel code.
namespace pc {
constexpr uint8_t LF = 0x0A, VT = 0x0B, FF = 0x0C, CR = 0x0D, ESC = 0x1B;
constexpr uint8_t Spacing = 0xB0, Font = 0xE0;
} // namespace pc

// Error numbers of the checker (the shared ones and the display mode's own); the message is string 350 + number.
using enum mnemo::Error;
inline constexpr int MnemoOk = mnemo::Ok;
inline constexpr int ErrMode = 13;
inline constexpr int kMnemoErrorTextBase = mnemo::kErrorTextBase;

// Bytes -> grid rows. Each row begins with a blank; a row ends at LF; CR ends the printing. An empty record gives
// no rows.
std::vector<std::string> printMnemo(std::string_view code, const MnemoRules& rules);

// The mnemo text of a grid: rows joined, leading blanks and control characters removed.
std::string joinMnemoRows(const std::vector<std::string>& rows);

// Lenient compiler: invalid tokens are dropped; the result always ends with CR.
std::string compileMnemo(std::string_view text, const MnemoRules& rules);
inline std::string compileMnemo(const std::vector<std::string>& rows, const MnemoRules& rules)
{
    return compileMnemo(joinMnemoRows(rows), rules);
}

// Strict checker: the number of the first error (MnemoOk when none).
int checkMnemo(std::string_view text, const MnemoRules& rules);
inline int checkMnemo(const std::vector<std::string>& rows, const MnemoRules& rules)
{
    return checkMnemo(joinMnemoRows(rows), rules);
}

// What the TEXT page shows of a grid. `text` is Windows characters (a TAB for each LF).
struct TextPageState {
    std::string text;
    int font = 0;
    int spacing = 0;
    bool inverted = false;
    bool running = false;
    bool explicitColumn = false;
    int column = 0; // 0-based, valid when explicitColumn
    bool previewVisible = false;
    bool needsMnemo = false; // the record holds constructs that the TEXT page cannot hold
};
TextPageState readTextPage(std::string_view text, const MnemoRules& rules, int defaultFont, int defaultSpacing);

// Plain Windows text of a record: LF -> TAB, CR ends, control and code bytes left out.
std::string plainLine(std::string_view code, const KeyMap& keys);

// The plain-text equivalent a record has when it stores none of its own (at most 12 characters).
std::string defaultEquivalent(std::string_view code, const KeyMap& keys);

} // namespace kezo::inner
