/*
 * Holds the configuration as editable text and check marks, keeps these working copies consistent
 * while type, firmware and commands change, and writes them back to the database. load has to run
 * first, because the later rules read the flags, texts and four-digit mark it takes over. Changes
 * of type and accepted changes of firmware end in UpdateFieldControls, which applies fieldRules to
 * the checked commands. A returned message with id 0 means the step was accepted. apply finishes
 * its checks before it writes the first value, so a refused configuration leaves the database as
 * it was.
 */
#include "outer/core/konf.h"

#include "common/core/recordlimits.h"
#include "outer/core/strings.h"

#include <algorithm>
#include <optional>

namespace kezo::outer {

using C = OuterCommand;

const std::array<const char*, 6> kFirmwareItems = {" 1.6", " 2.11", " 2.13", " 2.15", " 3.08", " 3.18"};
const std::array<const char*, 5> kDisplayTypeItems = {"linka", "cíl", "linka+cíl", "cíl+zastávka",
                                                       "linka+cíl+zastávka"};

std::string KonfMessage::text() const { return FormatMsg(id, arg) + suffix; }

std::array<bool, 3> fieldsOfType(int type)
{
    // Type 3, for example, gives {false, true, true}: destination and stop without a line. A
    // number outside 0 to 4 gives no field at all.
    return {type == 0 || type == 2 || type == 4, type >= 1 && type <= 4, type == 3 || type == 4};
}

namespace {

// Digits only: a sign or a blank gives no value. The limit of six characters keeps v at 999999 or
// less, so the sum cannot overflow; leading zeros count towards the six.
std::optional<int> number(const std::string& text)
{
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    int v = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            return std::nullopt;
        v = v * 10 + (ch - '0');
    }
    return v;
}

// Indexed like KonfFieldEdits::window: bottom and top are checked as rows, left and right as
// columns.
constexpr KonfEdit kWindowKinds[4] = {KonfEdit::Row, KonfEdit::Row, KonfEdit::Column, KonfEdit::Column};

// The rules of the field boxes and command boxes; unchecks in `cmds` what a disabled box may not keep.
KonfControls fieldRules(int type, int fwIndex, TIbisCommandSet& cmds)
{
    KonfControls k;
    const auto f = fieldsOfType(type);
    // True for every firmware but index 0, " 1.6".
    const bool above = fwIndex > 0;
    k.fieldOn = f;
    const auto enable = [&](C c, bool on) { k.commandEnabled[size_t(c)] = on; };
    // Disables and unchecks together, so a command of a field the type lacks cannot remain set
    // behind a grey box.
    const auto off = [&](C c) {
        enable(c, false);
        cmds.set(c, false);
    };
    if (f[0]) {
        enable(C::l, true);
        enable(C::kA, true);
        // These three need a firmware above index 0, while l and kA need only the line field.
        for (C c : {C::lA, C::aL, C::aSL}) {
            enable(c, above);
            if (!above && (type == 0 || type == 2))
                cmds.set(c, false);
        }
    } else {
        for (C c : {C::l, C::lA, C::aL, C::aSL, C::kA})
            off(c);
    }
    if (f[1]) {
        for (C c : {C::z, C::zA, C::zI, C::aA})
            enable(c, true);
        for (C c : {C::zC, C::aSZ, C::aSC})
            enable(c, above); // their check marks stay
    } else {
        for (C c : {C::z, C::zC, C::zA, C::zI, C::aA, C::aSZ, C::aSC})
            off(c);
    }
    for (C c : {C::zD, C::zN, C::aSD}) {
        if (f[2] && above)
            enable(c, true);
        else
            off(c);
    }
    // Evaluated after the loops above because they may have cleared some of these commands: a zA
    // just unchecked must no longer enable the code table.
    k.codeTable = cmds.any({C::zA, C::zI, C::aA, C::zN});
    // zN alone does not show the tables: the image carries them only for zA, zI or aA.
    k.autoformat = cmds.any({C::zA, C::zI, C::aA}) && fwIndex >= 4;
    k.formatStrings = cmds.any({C::lA, C::aL});
    return k;
}

bool anyNonZero(const CodeTableBytes& b)
{
    return std::any_of(b.begin(), b.end(), [](uint8_t x) { return x != 0; });
}

bool trimmedEmpty(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

} // namespace

void KonfModel::load(const PanelDatabase& db, bool newDatabase)
{
    const TOuterPanelConfig& c = db.Config;
    // FwVersion counts from 1, the index from 0. The clamp brings a stored 0 to index 0 and a
    // stored 9 to index 5.
    firmwareIndex = lastFirmwareIndex = std::clamp(int(c.FwVersion) - 1, 0, 5);
    // Needs firmwareIndex from the line before, since displayTypeCount depends on it: a stored
    // type 4 with firmware index 0 is loaded as type 2.
    displayType = std::clamp(int(c.DisplayType), 0, displayTypeCount() - 1);
    dataVersion = c.DataVersion.substr(0, kDataVersionMax);
    const FieldWindow* windows[3] = {&c.LineWindow, &c.DestWindow, &c.StopWindow};
    const TFieldPreset* presets[3] = {&c.LinePreset, &c.DestPreset, &c.StopPreset};
    for (size_t i = 0; i < 3; ++i) {
        KonfFieldEdits& f = fields[i];
        // Stored edges count from 0 and the edits from 1, so a stored 27 is shown as "28"; apply
        // subtracts the 1 again.
        for (size_t e = 0; e < 4; ++e)
            f.window[e] = std::to_string(int((*windows[i])[e]) + 1);
        f.font = std::to_string(presets[i]->Font);
        f.spacing = std::to_string(presets[i]->Spacing);
        f.shift = std::to_string(presets[i]->Shift);
        // The stored value is kept beside the position because the division loses the remainder:
        // 12 gives position 2, which stands for 10. Unless the up-down is moved, apply writes the
        // 12 back.
        f.storedInterval = presets[i]->Interval;
        f.intervalPosition = std::clamp(presets[i]->Interval / 5, 1, 50);
        f.intervalMoved = false;
    }
    // Has to follow the loop, which would otherwise fill the emptied windows with the stored
    // edges.
    if (newDatabase)
        setGeometryForType(displayType);
    commands = c.IbisCommands;
    // Bits 3 to 7 become elements 0 to 4; 0x29, for example, sets elements 0 and 2, and its bit 0
    // is not taken over.
    for (size_t b = 0; b < 5; ++b)
        properties[b] = (c.Properties >> (3 + b)) & 1;
    codeTable = db.CodeTable.Codes;
    // A table without a name leaves a single blank here, which codeTableMenus counts as empty.
    codeLabel = " " + db.CodeTable.Name.substr(0, 32);
    strings = db.FormatStrings.Strings;
    stringsLabel = " " + db.FormatStrings.Name.substr(0, 32);
    cancelled = false;
    panelNumber = c.PanelNumber;
    brightness = c.Brightness;
    flagM = db.FlagM;
    flagS = db.FlagS;
    flagF = db.FlagF;
    fourDigitDestinationInList = !firstKeyWiderThan(db.CILE, 3).empty();
    // Copies for the downgrade check in changeFirmware; later edits of the lists are not seen
    // there until the next load.
    texts = {db.LINKY.entries(), db.CILE.entries(), db.ZASTAVKY.entries()};
    // Called for its effect on commands: whatever the loaded type and firmware do not allow is
    // unchecked. The returned state is not needed here.
    UpdateFieldControls();
}

// An empty edit makes apply refuse, so the user has to enter the geometry of the fields the type
// has. The other fields get "1", which passes the range check and is stored as 0.
void KonfModel::setGeometryForType(int type)
{
    const auto f = fieldsOfType(type);
    for (size_t i = 0; i < 3; ++i)
        fields[i].window.fill(f[i] ? std::string() : std::string("1"));
}

KonfControls KonfModel::UpdateFieldControls() { return fieldRules(displayType, firmwareIndex, commands); }

// The rules work on a copy, so asking for the state does not uncheck anything in the model.
KonfControls KonfModel::controls() const
{
    TIbisCommandSet copy = commands;
    return fieldRules(displayType, firmwareIndex, copy);
}

// Resets the geometry and the commands of the fields the new type has; those of the fields it
// lacks are unchecked by UpdateFieldControls at the end. The returned page is the destination's
// when there is no line field, as in types 1 and 3.
int KonfModel::changeDisplayType(int type)
{
    displayType = std::clamp(type, 0, displayTypeCount() - 1);
    setGeometryForType(displayType);
    const auto f = fieldsOfType(displayType);
    if (f[0]) {
        commands.set(C::l, true);
        for (C c : {C::lA, C::aL, C::kA, C::aSL})
            commands.set(c, false);
    }
    if (f[1]) {
        for (C c : {C::zC, C::zA, C::zI, C::aA, C::aSZ, C::aSC})
            commands.set(c, false);
        // Exactly one of z and zC is set: zC as soon as the list has a number wider than three
        // digits, since z would not cover it.
        commands.set(C::z, !fourDigitDestinationInList);
        commands.set(C::zC, fourDigitDestinationInList);
    }
    if (f[2]) {
        commands.set(C::zD, true);
        commands.set(C::zN, false);
        commands.set(C::aSD, false);
    }
    UpdateFieldControls();
    return f[0] ? PageLine : PageDestination;
}

// Works in two stages: a lower index is first tested against the checked commands and the texts,
// and a hit returns before anything but firmwareIndex is touched. Only then is the index taken
// over and, for index 0, the type reduced.
KonfMessage KonfModel::changeFirmware(int index)
{
    index = std::clamp(index, 0, 5);
    if (index < lastFirmwareIndex) {
        struct Lower {
            std::vector<C> commands;
            const char* destinations; // escape letters searched in each list
            const char* lines;
            const char* stops;
        };
        // Row i names what firmware index i cannot do. Only the row of the target is consulted,
        // even when several versions are skipped, so each row must be complete in itself: kA
        // stands in all five. A switch from index 5 to 2 looks for "w" in destinations but not in
        // stops.
        static const Lower lower[5] = {
            {{C::lA, C::aL, C::kA, C::zC, C::zD, C::zN}, "oxw", "ox", ""},
            {{C::kA, C::zD, C::zN}, "oxw", "ox", ""},
            {{C::kA}, "oxw", "ox", "ox"},
            {{C::kA}, "ox", "ox", "ox"},
            {{C::kA}, "", "", ""},
        };
        const Lower& l = lower[index];
        std::string list;
        for (C c : l.commands)
            if (commands.on(c))
                list += std::string(kOuterCommandNames[size_t(c)]) + " ";
        bool found[3] = {};
        // The position of a letter here is its index in found. Each letter is therefore reported
        // once, in this order, however many texts use it; the letters in the table above must come
        // from this set.
        const std::string letters = "oxw";
        // Looks at the character behind each ESC. An ESC at the very end of an entry has none and
        // ends the search of that entry.
        const auto search = [&](const std::vector<std::string>& entries, const char* wanted) {
            for (const std::string& e : entries)
                for (size_t p = e.find('\x1B'); p != std::string::npos && p + 1 < e.size(); p = e.find('\x1B', p + 1)) {
                    const char ch = e[p + 1];
                    if (std::string_view(wanted).find(ch) != std::string_view::npos)
                        found[letters.find(ch)] = true;
                }
        };
        search(texts[0], l.lines);
        search(texts[1], l.destinations);
        search(texts[2], l.stops);
        for (size_t i = 0; i < 3; ++i)
            if (found[i])
                list += std::string(1, letters[i]) + " ";
        if (!list.empty()) {
            // Undoes the selection so that the model again shows the last accepted firmware.
            firmwareIndex = lastFirmwareIndex;
            return {TxtFwDowngrade, {}, "\r[ " + list + " ]"};
        }
    }
    firmwareIndex = index;
    if (index == 0) {
        // Index 0 offers only types 0 to 2, so the types with a stop field fall back to the same
        // type without it: 3 to 1 and 4 to 2.
        if (displayType == 3)
            displayType = 1;
        else if (displayType == 4)
            displayType = 2;
        const auto ones = [&](std::initializer_list<int> fs) {
            for (int f : fs)
                fields[size_t(f)].window.fill("1");
        };
        const auto uncheck = [&](std::initializer_list<C> cs) {
            for (C c : cs)
                commands.set(c, false);
        };
        // Unlike changeDisplayType, this leaves the windows and commands of the remaining fields
        // alone and resets only the fields the reduced type lacks.
        switch (displayType) {
        case 0:
            ones({1, 2});
            uncheck({C::z, C::zC, C::zA, C::zI, C::aA, C::aSZ, C::aSC, C::zD, C::zN, C::aSD});
            break;
        case 1:
            ones({0, 2});
            uncheck({C::l, C::lA, C::kA, C::aL, C::aSL, C::zD, C::zN, C::aSD});
            break;
        default:
            ones({2});
            uncheck({C::zD, C::zN, C::aSD});
            break;
        }
    }
    UpdateFieldControls();
    // Set only on acceptance; the next call compares with it and returns to it on a refusal.
    lastFirmwareIndex = index;
    return {};
}

// Unchecking has no effect on other boxes. Checking one of l, kA, lA and aL clears the other
// three, and z and zC exclude each other, though both may be off.
KonfMessage KonfModel::clickCommand(OuterCommand c, bool checked)
{
    commands.set(c, checked);
    if (!checked)
        return {};
    switch (c) {
    case C::l:
    case C::kA:
    case C::lA:
    case C::aL:
        for (C other : {C::l, C::kA, C::lA, C::aL})
            if (other != c)
                commands.set(other, false);
        break;
    case C::z:
        if (fourDigitDestinationInList) {
            // The refusal takes the new check mark back and returns before zC is cleared, so zC
            // stays as it was.
            commands.set(C::z, false);
            return {TxtDestAbove999, {}, {}};
        }
        commands.set(C::zC, false);
        break;
    case C::zC: commands.set(C::z, false); break;
    default: break;
    }
    return {};
}

std::pair<int, int> KonfModel::range(KonfEdit kind) const
{
    switch (kind) {
    // The limits apply to the shown values. Even 256 fits a byte once apply has subtracted 1.
    case KonfEdit::Column: return {1, flagS ? 256 : 224};
    case KonfEdit::Row: return {1, flagM ? 29 : 28};
    case KonfEdit::Font:
    case KonfEdit::Spacing: return {0, 15};
    case KonfEdit::Shift: return {0, 31};
    }
    return {0, 0};
}

KonfMessage KonfModel::checkRange(KonfEdit kind, const std::string& text) const
{
    if (text.empty())
        return {TxtNoValue, {}, {}};
    const auto [min, max] = range(kind);
    const auto v = number(text);
    // Text that is not a plain number gets the same message as a value outside the limits, with
    // the limits appended, for example " <1,28>".
    if (!v || *v < min || *v > max)
        return {TxtOutOfRange, {}, " <" + std::to_string(min) + "," + std::to_string(max) + ">"};
    return {};
}

void KonfModel::moveInterval(int field, int position)
{
    KonfFieldEdits& f = fields[size_t(std::clamp(field, 0, 2))];
    f.intervalPosition = std::clamp(position, 1, 50);
    // Stays set even if the up-down returns to its old position; from then on apply stores
    // position x 5, at most 250, which fits the byte.
    f.intervalMoved = true;
}

KonfMessage KonfModel::apply(PanelDatabase& db, const AutoformatGrid& afc, const AutoformatGrid& afd,
                             KonfStored* stored) const
{
    const auto has = fieldsOfType(displayType);
    for (size_t i = 0; i < 3; ++i) {
        const KonfFieldEdits& f = fields[i];
        const int page = PageLine + int(i);
        // Relies on the three window messages having consecutive numbers and on the pages of line,
        // destination and stop following each other.
        const KonfMessage bad{TxtLineWindowBad + int(i), {}, {}, page};
        if (std::any_of(f.window.begin(), f.window.end(), [](const std::string& s) { return s.empty(); }))
            return bad;
        // All three windows are checked, including those of fields the type lacks, because all of
        // them are stored below.
        for (size_t e = 0; e < 4; ++e)
            if (KonfMessage m = checkRange(kWindowKinds[e], f.window[e]); m.any()) {
                m.page = page;
                return m;
            }
        // The range check has passed for all four edits, so number has a value here. Equal edges
        // are allowed and give a window of one row or column.
        if (*number(f.window[EdgeBottom]) > *number(f.window[EdgeTop]) ||
            *number(f.window[EdgeLeft]) > *number(f.window[EdgeRight]))
            return bad;
        if (!has[i])
            continue; // a field the type lacks keeps its presets when they are not valid numbers
        const std::pair<KonfEdit, const std::string*> presets[3] = {
            {KonfEdit::Font, &f.font}, {KonfEdit::Spacing, &f.spacing}, {KonfEdit::Shift, &f.shift}};
        for (const auto& [kind, text] : presets)
            if (KonfMessage m = checkRange(kind, *text); m.any()) {
                m.page = page;
                return m;
            }
    }
    if (!gridValid(afc) || !gridValid(afd))
        return {TxtAutoformatInvalid, {}, {}, PageAutoformat};
    // without "zC" the destinations are numbered, written and read with three digits: 1234 would become 234
    if (const std::string above = firstKeyWiderThan(db.CILE, 3); !above.empty() && !commands.on(C::zC))
        return {TxtDestAbove999, {}, "\r[" + above + "]", has[1] ? PageDestination : PagePanel};

    TOuterPanelConfig& c = db.Config;
    c.DisplayType = uint8_t(displayType);
    c.FwVersion = uint8_t(firmwareIndex + 1);
    c.DataVersion = dataVersion.substr(0, kDataVersionMax);
    FieldWindow* windows[3] = {&c.LineWindow, &c.DestWindow, &c.StopWindow};
    TFieldPreset* presets[3] = {&c.LinePreset, &c.DestPreset, &c.StopPreset};
    // Only fields of the type count towards the panel size. Shown tops "16" and "19" are stored as
    // 15 and 18, and the height becomes 18 + 1 = 19.
    int top = 0, right = 0;
    for (size_t i = 0; i < 3; ++i) {
        for (size_t e = 0; e < 4; ++e)
            (*windows[i])[e] = uint8_t(*number(fields[i].window[e]) - 1);
        if (has[i]) {
            top = std::max(top, int((*windows[i])[EdgeTop]));
            right = std::max(right, int((*windows[i])[EdgeRight]));
        }
    }
    c.PanelHeight = uint8_t(top + 1);
    c.PanelLength = uint16_t(right + 1);
    // This flag is carried over from the database, whatever the working copy holds; it has to be
    // read before the assignment overwrites it.
    const uint8_t bit6 = c.IbisCommands.Flags[size_t(C::CommandBit6)];
    c.IbisCommands = commands;
    c.IbisCommands.Flags[size_t(C::CommandBit6)] = bit6;
    // Rebuilt from scratch with bit 0 set and bits 1 and 2 clear. With the first and third box
    // checked the result is 0x01 + 0x08 + 0x20 = 0x29.
    c.Properties = 0x01;
    for (size_t b = 0; b < 5; ++b)
        if (properties[b])
            c.Properties |= uint8_t(1u << (3 + b));
    for (size_t i = 0; i < 3; ++i) {
        const KonfFieldEdits& f = fields[i];
        TFieldPreset& p = *presets[i];
        // Text that fails the check leaves the stored preset as it is. This can only happen for a
        // field the type lacks, since the others were refused above.
        const auto put = [&](uint8_t& target, KonfEdit kind, const std::string& text) {
            if (!checkRange(kind, text).any())
                target = uint8_t(*number(text));
        };
        put(p.Font, KonfEdit::Font, f.font);
        put(p.Spacing, KonfEdit::Spacing, f.spacing);
        put(p.Shift, KonfEdit::Shift, f.shift);
        p.Interval = f.intervalMoved ? uint8_t(f.intervalPosition * 5) : f.storedInterval;
    }
    db.CodeTable.Codes = codeTable;
    // Takes off the leading blank of the label; an empty label or a lone blank gives an empty
    // name.
    db.CodeTable.Name = codeLabel.size() > 1 ? codeLabel.substr(1, 32) : std::string();
    db.FormatStrings.Strings = strings;
    db.FormatStrings.Name = stringsLabel.size() > 1 ? stringsLabel.substr(1, 32) : std::string();
    db.DatabaseAFC = tableFromGrid(afc);
    db.DatabaseAFD = tableFromGrid(afd);
    db.UpdateFieldCentres();
    c.PanelNumber = uint8_t(std::clamp(panelNumber, 0, 15));
    c.Brightness = uint8_t(std::clamp(brightness, 0, 5));
    // Optional: a caller that needs no window states passes null.
    if (stored) {
        stored->suspended = {!has[0], !has[1], !has[2]};
        stored->pickerEnabled = {has[0] && commands.any({C::l, C::lA, C::kA, C::aL}),
                                 has[1] && commands.any({C::z, C::zC}), has[2] && commands.on(C::zD)};
        stored->destinationDigits = commands.on(C::zC) ? 4 : 3;
        // Left unless the line window starts further right than the destination window; equal left
        // edges also give left.
        stored->destinationBlockLeft = !(c.LineWindow[EdgeLeft] > c.DestWindow[EdgeLeft]);
    }
    return {};
}

KonfMessage KonfModel::loadCodeTable(const QString& path)
{
    // Read into a local table, so an error returns before the working copy or its label changes.
    CodeTableBytes read{};
    switch (readCodeTableFile(path, read)) {
    case ConfigFileError::None: break;
    case ConfigFileError::WrongSize:
    case ConfigFileError::TooShort: return {428, {}, {}};
    default: return {461, path.toStdString(), {}};
    }
    setCodeTable(read, tableName(path));
    return {};
}

void KonfModel::setCodeTable(const CodeTableBytes& bytes, const std::string& name)
{
    codeTable = bytes;
    // A table of zeros only counts as no table: it gets no label, and the menus go off.
    codeLabel = anyNonZero(bytes) ? " " + name.substr(0, 32) : std::string();
}

void KonfModel::clearCodeTable()
{
    codeTable.fill(0);
    codeLabel.clear();
}

KonfMessage KonfModel::loadFormatStrings(const QString& path)
{
    // Starts from the present strings, so an entry the reader does not touch keeps its text, and a
    // failure leaves the working copy unchanged.
    FormatStringSet read = strings;
    switch (readFormatStrings(path, read)) {
    case ConfigFileError::None: break;
    case ConfigFileError::BadRecord: return {TxtFormatStringsError, {}, {}};
    case ConfigFileError::TooLarge: return {455, path.toStdString(), {}};
    default: return {461, path.toStdString(), {}};
    }
    setFormatStrings(read, tableName(path));
    return {};
}

void KonfModel::setFormatStrings(const FormatStringSet& s, const std::string& name)
{
    // String 0 is left out here, in the test for the label and in clearFormatStrings, so loading
    // or clearing does not change it.
    for (size_t i = 1; i < s.size(); ++i)
        strings[i] = s[i];
    const bool any = std::any_of(strings.begin() + 1, strings.end(), [](const std::string& x) { return !x.empty(); });
    stringsLabel = any ? " " + name.substr(0, 32) : std::string();
}

void KonfModel::clearFormatStrings()
{
    for (size_t i = 1; i < strings.size(); ++i)
        strings[i].clear();
    stringsLabel.clear();
}

// Judged by the label, not by the codes: a table loaded from the database without a name has only
// a blank here.
bool KonfModel::codeTableMenus() const { return !trimmedEmpty(codeLabel); }
bool KonfModel::formatStringMenus() const { return !trimmedEmpty(stringsLabel); }

QString KonfModel::formatStringTarget(const QString& chosen, int filterIndex)
{
    return formatStringSaveName(chosen, filterIndex == 2 ? FormatStringExt::LA : FormatStringExt::aL, true);
}

std::string destinationItemText(const std::string& item, int digits)
{
    if (item == "XXX" || item == "XXXX")
        return std::string(size_t(digits), 'X');
    const auto v = number(item);
    if (!v)
        return item;
    std::string s = std::to_string(*v);
    // Only pads, does not cut: with three digits "7" becomes "007" and "0012" becomes "012", but
    // "1234" stays. Text that is not a number was returned unchanged above.
    if (s.size() < size_t(digits))
        s.insert(0, size_t(digits) - s.size(), '0');
    return s;
}

} // namespace kezo::outer
