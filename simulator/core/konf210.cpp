/*
 * Keeps a working copy of one outer panel's configuration, lets it be edited as text and flags,
 * and writes it back in one go. ShowConfig fills the copy from a PanelDatabase and must run first,
 * because the number ranges and the count of display types come from it. ChooseDisplayType,
 * ClickCommand and MoveUpDown then change the copy, and enabling() derives from displayType,
 * firmwareIndex and commands what may be edited. Code tables and format strings are read into
 * temporaries and reach the copy through the take methods after a good read. Nastavit finishes its
 * checks before it writes anything to the database.
 */
#include "simulator/core/konf210.h"

#include "common/core/configfiles.h"
#include "common/core/recordlimits.h"
#include "simulator/core/panelimage.h"
#include "simulator/core/strings.h"

#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <optional>

namespace kezo::kez {

namespace {

using C = OuterCommand;

// These values index `fields` and kFirstCommand, match KonfCommandBox::field, and give a field's
// page as PageLine plus the value.
constexpr int kLine = 0, kDestination = 1, kStop = 2;

// ComboBoxTypChange ticks the first command of a present field.
constexpr OuterCommand kFirstCommand[3] = {C::l, C::z, C::zD};

// Parses a whole edit text as a decimal int, or gives nothing. "12" gives 12; "", "12a" and " 12"
// give nothing. A minus sign is accepted, so callers must check the lower bound themselves.
std::optional<int> number(const std::string& text)
{
    // Six characters at most keep the value far inside the range of int.
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character it cannot use without reporting an error, so the end
    // pointer must be compared too; otherwise "12a" would pass as 12.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return v;
}

// Returns a reference into `c`, so an assignment through it changes the configuration itself. Any
// field other than 0 or 1 selects the stop window.
FieldWindow& windowOf(TOuterPanelConfig& c, int field)
{
    return field == kLine ? c.LineWindow : field == kDestination ? c.DestWindow : c.StopWindow;
}
TFieldPreset& presetOf(TOuterPanelConfig& c, int field)
{
    return field == kLine ? c.LinePreset : field == kDestination ? c.DestPreset : c.StopPreset;
}

} // namespace

std::string KonfRefusal::text() const
{
    // With an `arg` the message is built by FormatMsg, without one the plain resource text is
    // used; the suffix follows in both cases.
    return (arg.empty() ? resText(id) : FormatMsg(id, arg)) + suffix;
}

int configFileMessage(ConfigFileError error)
{
    switch (error) {
    case ConfigFileError::None: return 0;
    case ConfigFileError::WrongSize:
    case ConfigFileError::TooShort: return 428;
    case ConfigFileError::BadRecord:
    case ConfigFileError::TooLarge: return 451;
    default: return 461;
    }
}

namespace {

std::string nameOf(const QString& path)
{
    return loadedTableName(path, QFileInfo(path).lastModified());
}

// Expects a real error: for ConfigFileError::None the id is 0 and any() reports no refusal. Only
// message 461 carries the path.
KonfRefusal fileRefusal(ConfigFileError error, const QString& path)
{
    KonfRefusal r;
    r.id = configFileMessage(error);
    if (r.id == 461)
        r.arg = path.toStdString();
    return r;
}

// Turns a write result into "refused" and shows the message on the way, so the save methods return
// its negation.
bool writeRefused(ConfigFileError error, const QString& path, Asker& asker)
{
    if (error == ConfigFileError::None)
        return false;
    asker.error(fileRefusal(error, path).text());
    return true;
}

bool mayReplace(const QString& path, Asker& asker)
{
    // The question is asked only when the file exists; a new path passes without one.
    return !QFileInfo::exists(path) || asker.confirm(FormatMsg(423, path.toStdString()));
}

} // namespace

KonfRefusal Konf210Model::loadCodeTableFile(const QString& path)
{
    // The file is read into a local table, so a refused read leaves the model's codes and name
    // alone.
    CodeTableBytes codes{};
    if (const ConfigFileError e = readCodeTableFile(path, codes); e != ConfigFileError::None)
        return fileRefusal(e, path);
    takeCodeTable(codes, nameOf(path));
    return {};
}

KonfRefusal Konf210Model::loadFormatStringFile(const QString& path)
{
    // Reading starts from a copy of the current strings: an entry the reader does not set keeps
    // its present text, and a failed read changes only the copy.
    FormatStringSet strings = formatStrings.Strings;
    if (const ConfigFileError e = readFormatStrings(path, strings); e != ConfigFileError::None)
        return fileRefusal(e, path);
    takeFormatStrings(strings, nameOf(path));
    return {};
}

bool Konf210Model::loadCodeTableImage(PanelDatabase& db, const QString& path, ProgressHost& host, Asker& asker)
{
    PanelCodeTable staged;
    bool damaged = false;
    DialogBuffers buffers;
    buffers.codeTable = &staged;
    // The result and `damaged` are tested separately, because an import that returns true can
    // still have flagged its section. The staged table is taken only when both are good.
    if (!importImageSection(db, path.toStdString(), OuterSection::CodeTable, true, host, asker, buffers, &damaged) ||
        damaged)
        return false;
    takeCodeTable(staged.Codes, nameOf(path));
    return true;
}

bool Konf210Model::loadFormatStringImage(PanelDatabase& db, const QString& path, ProgressHost& host, Asker& asker)
{
    PanelFormatStrings staged;
    bool damaged = false;
    DialogBuffers buffers;
    buffers.formatStrings = &staged;
    if (!importImageSection(db, path.toStdString(), OuterSection::FormatStrings, true, host, asker, buffers,
                            &damaged) ||
        damaged)
        return false;
    takeFormatStrings(staged.Strings, nameOf(path));
    return true;
}

bool Konf210Model::saveCodeTable(const QString& chosen, Asker& asker) const
{
    // The extension is completed before the existence check, so the replace question concerns the
    // file that is really written.
    const QString path = codeTableSaveName(chosen);
    if (!mayReplace(path, asker))
        return false;
    return !writeRefused(writeCodeTableFile(path, codeTable.Codes), path, asker);
}

bool Konf210Model::saveFormatStrings(const QString& chosen, Asker& asker) const
{
    const QString path = formatStringSaveName(chosen, formatStringExtension(firmwareIndex), false);
    if (!mayReplace(path, asker))
        return false;
    return !writeRefused(writeFormatStrings(path, formatStrings.Strings), path, asker);
}

bool readAutoformatImage(PanelDatabase& db, const QString& path, ProgressHost& host, Asker& asker,
                         TAutoformatTable& afc, TAutoformatTable& afd)
{
    // Both tables are emptied before the first read. If AFC succeeds and AFD fails, `afc` stays
    // filled, so the caller must go by the return value and not by the content.
    afc.clear();
    afd.clear();
    for (OuterSection kind : {OuterSection::AFC, OuterSection::AFD}) {
        // Fresh buffers for each pass leave just one target set: the AFC pass cannot write to
        // `afd`, nor the AFD pass to `afc`.
        DialogBuffers buffers;
        (kind == OuterSection::AFC ? buffers.afc : buffers.afd) = kind == OuterSection::AFC ? &afc : &afd;
        bool damaged = false;
        if (!importImageSection(db, path.toStdString(), kind, true, host, asker, buffers, &damaged) || damaged)
            return false;
    }
    return true;
}

std::array<std::string, 4> windowEdits(const FieldWindow& w)
{
    // Widening to int before adding 1 keeps a stored 255 from wrapping: it is shown as "256", and
    // a stored 0 as "1".
    auto s = [](uint8_t v) { return std::to_string(int(v) + 1); };
    return {s(w[EdgeLeft]), s(w[EdgeRight]), s(w[EdgeTop]), s(w[EdgeBottom])};
}

// With displayType -1 or another unknown value no field is present, which makes enabling() disable
// all the command boxes.
bool Konf210Model::fieldPresent(int field) const
{
    switch (displayType) {
    case DisplayLine: return field == kLine;
    case DisplayDestination: return field == kDestination;
    case DisplayLineDestination: return field != kStop;
    case DisplayDestinationStop: return field != kLine;
    case DisplayLineDestinationStop: return true;
    default: return false;
    }
}

void Konf210Model::ShowConfig(const PanelDatabase& db)
{
    const TOuterPanelConfig& c = db.Config;
    // Must be set before displayType below, since typeCount() reads it: index 0 has three types,
    // so a stored type 3 becomes -1 there.
    firmwareIndex = db.firmwareIndex();
    panelLength = c.PanelLength;
    panelHeight = c.PanelHeight;
    displayType = db.IsNew || c.DisplayType >= typeCount() ? -1 : c.DisplayType;
    version = c.DataVersion;
    for (int f = 0; f < 3; ++f) {
        KonfField& k = fields[size_t(f)];
        const int kind = f + 1;
        const auto w = windowEdits(c.fieldWindow(kind));
        std::copy(w.begin(), w.end(), k.edits.begin());
        // The stored type is asked here through `c`, because displayType is already -1 for a new
        // panel and fieldPresent would answer false for each field.
        if (db.IsNew) {
            const bool has = f == kLine ? c.hasLineField() : f == kDestination ? c.hasDestinationField()
                                                                                : c.hasStopField();
            for (int e = EditLeft; e <= EditBottom; ++e)
                k.edits[size_t(e)] = has ? std::string() : std::string("1");
        }
        const TFieldPreset& p = c.fieldPreset(kind);
        k.edits[EditFont] = std::to_string(p.Font);
        k.edits[EditSpacing] = std::to_string(p.Spacing);
        k.edits[EditShift] = std::to_string(p.Shift);
        k.interval = p.Interval;
        // The up-down can show only multiples of 5: an interval of 12 appears as position 2 and
        // one of 3 as position 1. The exact value stays in `interval` and is stored again unless
        // the up-down is moved.
        k.upDown = std::clamp(p.Interval / 5, 1, 50);
        k.upDownMoved = false;
    }
    // Only commands that have a box are copied; a flag without a box is left to the database and
    // not touched by the dialog.
    commands = TIbisCommandSet{};
    for (const KonfCommandBox& b : kKonfCommandBoxes)
        commands.set(b.command, c.on(b.command));
    // Properties bits 3 to 7 become the five flags. 0xF1 has bit 3 clear and bits 4 to 7 set,
    // giving false, true, true, true, true.
    for (int i = 0; i < 5; ++i)
        properties[size_t(i)] = (c.Properties >> (3 + i)) & 1;
    codeTable = db.CodeTable;
    formatStrings = db.FormatStrings;
    afc = gridFromTable(db.DatabaseAFC, kAfcRows);
    afd = gridFromTable(db.DatabaseAFD, kAfdRows);
    UpdateEnabling();
}

// Field and command flags follow from display type and firmware index alone, while the three
// groups at the end follow from the commands ticked at the moment. A caller must therefore ask
// again after a command changes.
KonfEnabling Konf210Model::enabling() const
{
    KonfEnabling e;
    const bool fw = firmwareIndex != 0;
    for (int f = 0; f < 3; ++f)
        e.field[size_t(f)] = fieldPresent(f);
    auto on = [&e](C c, bool v) { e.command[size_t(c)] = v; };
    if (e.field[kLine]) {
        on(C::l, true);
        for (C c : {C::lA, C::aL, C::aSL})
            on(c, fw);
    }
    if (e.field[kDestination]) {
        for (C c : {C::z, C::zA, C::zI, C::aA})
            on(c, true);
        for (C c : {C::zC, C::aSZ, C::aSC})
            on(c, fw);
    }
    if (e.field[kStop])
        for (C c : {C::zD, C::zN, C::aSD})
            on(c, fw);
    e.codeTable = commands.any({C::zA, C::zI, C::aA, C::zN});
    e.formatStrings = commands.any({C::lA, C::aL});
    e.autoformat = firmwareIndex > 3 && commands.any({C::zI, C::zA, C::aA});
    return e;
}

void Konf210Model::UpdateEnabling()
{
    // enabling() reads the commands; clearing a disabled one can only narrow the groups further
    const KonfEnabling e = enabling();
    for (const KonfCommandBox& b : kKonfCommandBoxes)
        if (!e.command[size_t(b.command)])
            commands.set(b.command, false);
}

int Konf210Model::ChooseDisplayType(int type)
{
    // A type outside the range changes nothing and returns the panel page.
    if (type < 0 || type >= typeCount())
        return PagePanel;
    displayType = type;
    for (int f = 0; f < 3; ++f) {
        const bool present = fieldPresent(f);
        for (int e = EditLeft; e <= EditBottom; ++e)
            fields[size_t(f)].edits[size_t(e)] = present ? std::string() : std::string("1");
        if (!present)
            continue;
        // Only boxes of present fields are set here; those of absent fields are cleared by
        // UpdateEnabling afterwards.
        for (const KonfCommandBox& b : kKonfCommandBoxes)
            if (b.field == f)
                commands.set(b.command, b.command == kFirstCommand[f]);
    }
    UpdateEnabling();
    // Each valid type has a line or a destination field, so the destination page is the right
    // answer when there is no line.
    return fieldPresent(kLine) ? PageLine : PageDestination;
}

int Konf210Model::ClickCommand(OuterCommand command, bool checked, const ItemList& cile)
{
    // The box is set first and the conflicting ones are cleared afterwards. Clearing a box has no
    // further effect, so a field may end up with no command ticked.
    commands.set(command, checked);
    if (!checked)
        return 0;
    switch (command) {
    case C::l:
        commands.set(C::lA, false);
        commands.set(C::aL, false);
        break;
    case C::lA:
    case C::aL:
        // l, lA and aL exclude each other: ticking one leaves it as the only one of the three.
        for (C c : {C::l, C::lA, C::aL})
            if (c != command)
                commands.set(c, false);
        break;
    case C::z:
        // The check comes before zC is cleared, so a refused z leaves zC as it was.
        if (!firstKeyWiderThan(cile, 3).empty()) {
            commands.set(C::z, false);
            return 427;
        }
        commands.set(C::zC, false);
        break;
    case C::zC: commands.set(C::z, false); break;
    default: break;
    }
    return 0;
}

std::pair<int, int> Konf210Model::editRange(int edit) const
{
    switch (edit) {
    case EditLeft:
    case EditRight: return {1, panelLength};
    case EditTop:
    case EditBottom: return {1, panelHeight};
    case EditShift: return {0, 31};
    default: return {0, 15};
    }
}

// Text that is not a whole number counts as out of range. For a shift, "32" against 0 to 31 gives
// message 430 with the suffix " <0,31>", and so does "3a".
KonfRefusal Konf210Model::CheckRange(const std::string& text, int min, int max)
{
    KonfRefusal r;
    if (text.empty()) {
        r.id = 429;
        return r;
    }
    const std::optional<int> v = number(text);
    if (!v || *v < min || *v > max) {
        r.id = 430;
        r.suffix = " <" + std::to_string(min) + "," + std::to_string(max) + ">";
    }
    return r;
}

KonfRefusal Konf210Model::checkEdit(int field, int edit) const
{
    const auto [min, max] = editRange(edit);
    KonfRefusal r = CheckRange(fields[size_t(field)].edits[size_t(edit)], min, max);
    // Page, field and edit are filled in even when the number is good; only any() tells whether
    // there is a refusal.
    r.page = PageLine + field;
    r.field = field;
    r.edit = edit;
    return r;
}

void Konf210Model::MoveUpDown(int field, int position)
{
    KonfField& f = fields[size_t(field)];
    f.upDown = std::clamp(position, 1, 50);
    // Set even when the position stays the same, so an interval of 12 shown as position 2 is
    // stored as 10 after such a call.
    f.upDownMoved = true;
}

std::string Konf210Model::intervalText(int field) const
{
    // The qualified name is needed: a plain intervalText would find this member and not the
    // namespace function.
    return kezo::intervalText(fields[size_t(field)].upDown);
}

void Konf210Model::clearCodeTable()
{
    codeTable = PanelCodeTable{};
}

void Konf210Model::takeCodeTable(const std::array<uint8_t, 128>& codes, const std::string& name)
{
    codeTable.Codes = codes;
    // The codes are taken in either case; a table of zeros just gets an empty name.
    const bool any = std::any_of(codes.begin(), codes.end(), [](uint8_t b) { return b != 0; });
    codeTable.Name = any ? name : std::string();
}

void Konf210Model::clearFormatStrings()
{
    // Starts at 1, so string 0 survives the clearing.
    for (size_t i = 1; i < formatStrings.Strings.size(); ++i)
        formatStrings.Strings[i].clear();
    formatStrings.Name.clear();
}

void Konf210Model::takeFormatStrings(const std::array<std::string, 10>& strings, const std::string& name)
{
    formatStrings.Strings = strings;
    // String 0 is copied with the others but does not count here: a set with text only in string 0
    // stays unnamed.
    const bool any = std::any_of(strings.begin() + 1, strings.end(), [](const std::string& s) { return !s.empty(); });
    formatStrings.Name = any ? name : std::string();
}

void Konf210Model::takeAutoformatStaging(const TAutoformatTable& stagedAfc, const TAutoformatTable& stagedAfd)
{
    afc = gridFromTable(stagedAfc, kAfcRows);
    afd = gridFromTable(stagedAfd, kAfdRows);
}

KonfRefusal Konf210Model::Nastavit(PanelDatabase& db) const
{
    // what is missing is named by the control's own label: "Informační pole: Není zadána hodnota!"
    if (displayType < 0)
        return KonfRefusal{429, {}, resText(214) + " ", PagePanel};
    const KonfEnabling en = enabling();
    // a number typed without Enter is checked here: nothing outside the panel reaches the store
    for (int f = 0; f < 3; ++f) {
        if (!en.field[size_t(f)])
            continue;
        for (int e = 0; e < kKonfEdits; ++e) {
            const bool window = e <= EditBottom;
            if (window && fields[size_t(f)].edits[size_t(e)].empty())
                continue; // an empty window edit is the window's refusal below
            if (KonfRefusal r = checkEdit(f, e); r.any())
                return r;
        }
    }
    // Absent fields are checked here too; their "1" edits pass as a window of one column and one
    // row. Rows count upwards, so top 16 with bottom 1 passes and top 1 with bottom 16 is refused.
    for (int f = 0; f < 3; ++f) {
        const auto& ed = fields[size_t(f)].edits;
        const std::optional<int> left = number(ed[EditLeft]), right = number(ed[EditRight]);
        const std::optional<int> top = number(ed[EditTop]), bottom = number(ed[EditBottom]);
        if (!left || !right || !top || !bottom || *top < *bottom || *right < *left)
            return KonfRefusal{470 + f, {}, {}, PageLine + f};
    }
    // a grid the dialog does not show cannot be corrected: it is carried as the panel holds it
    if (en.autoformat && (!gridValid(afc) || !gridValid(afd)))
        return KonfRefusal{473, {}, {}, PageAutoformat};
    // without "zC" the destinations are numbered, written and read with three digits: 1234 would become 234
    if (const std::string above = firstKeyWiderThan(db.CILE, 3); !above.empty() && !commands.on(C::zC))
        return KonfRefusal{427, "\r[" + above + "]", {}, en.field[kDestination] ? PageDestination : PagePanel};

    // Writing starts here and no refusal follows, so a new check belongs above this line; below
    // it, a return would leave the database half changed.
    TOuterPanelConfig& c = db.Config;
    c.DisplayType = uint8_t(displayType);
    c.DataVersion = version.substr(0, kDataVersionMax);
    for (int f = 0; f < 3; ++f) {
        const KonfField& k = fields[size_t(f)];
        // Turns an edit into a stored byte, with `less` undoing the +1 of windowEdits: "1" is
        // stored as 0. Presets of absent fields were not checked, so text that is no number keeps
        // the old value and the clamp makes 300 into 255, where a plain cast would give 44.
        auto byte = [&k](int e, int keep, int less = 0) {
            const std::optional<int> v = number(k.edits[size_t(e)]);
            return uint8_t(v ? std::clamp(*v - less, 0, 255) : keep);
        };
        FieldWindow& w = windowOf(c, f);
        w[EdgeLeft] = byte(EditLeft, 0, 1);
        w[EdgeRight] = byte(EditRight, 0, 1);
        w[EdgeTop] = byte(EditTop, 0, 1);
        w[EdgeBottom] = byte(EditBottom, 0, 1);
        TFieldPreset& p = presetOf(c, f);
        p.Font = byte(EditFont, p.Font);
        p.Spacing = byte(EditSpacing, p.Spacing);
        p.Shift = byte(EditShift, p.Shift);
        // At most 50 * 5 = 250, which fits the byte.
        p.Interval = k.upDownMoved ? uint8_t(k.upDown * 5) : k.interval;
    }
    for (const KonfCommandBox& b : kKonfCommandBoxes)
        c.set(b.command, commands.on(b.command));
    // The reverse of the shift in ShowConfig, with bit 0 set and bits 1 and 2 clear. The flags
    // false, true, true, true, true give 1 + 16 + 32 + 64 + 128 = 0xF1.
    uint8_t props = 1;
    for (int i = 0; i < 5; ++i)
        if (properties[size_t(i)])
            props = uint8_t(props | (8 << i));
    c.Properties = props;
    db.CodeTable.Codes = codeTable.Codes;
    db.CodeTable.Name = codeTable.Name;
    db.FormatStrings.Strings = formatStrings.Strings;
    db.FormatStrings.Name = formatStrings.Name;
    db.DatabaseAFC = tableFromGrid(afc);
    const TAutoformatTable d = tableFromGrid(afd);
    // Only the first kAfdRows rows are replaced; any further rows of DatabaseAFD keep their
    // content, whereas DatabaseAFC above is replaced whole.
    std::copy_n(d.Rows.begin(), kAfdRows, db.DatabaseAFD.Rows.begin());
    // With IsNew false, the next ShowConfig shows the stored display type and windows instead of
    // empty ones.
    db.IsNew = false;
    db.Modified = true;
    return {};
}

} // namespace kezo::kez
