/*
 * Converts display cycles between the halves of a PanelDatabase and length-prefixed byte records,
 * looks for references the database cannot serve, and edits single halves for the cycle editor. An
 * import runs from readCykFile through readCykBytes to readCycleBody, which hands over a whole
 * cycle or nothing; saveCycles goes the other way through cycleRecords. The editor core works
 * directly on the database: cycle, side and step select the half, LoadHalf fills the controls and
 * StoreHalf writes them back, so the position must not change between the two. Steps count from 1
 * in cycleHalf() but from 0 in a Cycle array and in the check's messages.
 */
#include "inner/core/cycles.h"

#include "common/core/textlines.h"
#include "inner/core/dopln.h"
#include "inner/core/itemfiles.h"
#include "inner/core/strings.h"

#include <algorithm>
#include <cstdio>

namespace kezo::inner {

CycleHalf emptiedHalf()
{
    CycleHalf h;
    h.EndEffect = 0;
    return h;
}

// --- records ---

std::string cycleRecords(const PanelDatabase& db)
{
    std::string out;
    for (int c = 0; c < kCycleCount; ++c) {
        int last = 0;
        // Finds the last step with a half in use on either side. Gaps before it are written, steps
        // after it are not: with only steps 1 and 4 in use the record holds four steps.
        for (int s = 1; s <= kCycleSteps; ++s)
            if (db.cycleHalf(c, 1, s).inUse() || db.cycleHalf(c, 2, s).inUse())
                last = s;
        if (last == 0)
            continue;
        std::string body;
        for (int s = 1; s <= last; ++s)
            for (int side = 1; side <= 2; ++side) {
                const CycleHalf& h = db.cycleHalf(c, side, s);
                // An unused half is a single zero width byte, which tells readCycleBody that the
                // other four bytes do not follow.
                if (!h.inUse()) {
                    body += '\0';
                    continue;
                }
                body += char(h.Width);
                body += char(h.SupplementaryText);
                body += char(h.InfoCode);
                body += char(h.Duration);
                // Both effects share one byte, the start effect in the high four bits: start 1 and
                // end 4 give 0x14.
                body += char((h.StartEffect & 0x0F) << 4 | (h.EndEffect & 0x0F));
            }
        // Ends the step table, so no step count is stored; the reader looks for it only where a
        // left width is due.
        body += char(0xFF);
        for (int s = 1; s <= last; ++s)
            for (int side = 1; side <= 2; ++side) {
                // Unused halves get an ident entry as well, since the reader assigns idents purely
                // by their position.
                const std::string ident = db.cycleHalf(c, side, s).Ident.substr(0, kIdentMax);
                body += char(ident.size());
                body += ident;
            }
        out += char(c);
        out += char(body.size() & 0xFF);
        out += char(body.size() >> 8);
        out += body;
    }
    if (!out.empty())
        out += char(0xFF);
    return out;
}

CycleRecordStatus readCycleBody(const std::function<bool(uint8_t&)>& get, const CycleHalf& empty, Cycle& out)
{
    uint8_t lo = 0, hi = 0;
    if (!get(lo) || !get(hi))
        return CycleRecordStatus::Ended;
    const unsigned length = unsigned(lo | hi << 8);
    unsigned used = 0;
    bool ended = false;
    // One byte of the body; false at the end of the bytes or of the body's length.
    auto take = [&](uint8_t& b) {
        // Stopping at the length, not just at the end of the bytes, keeps a broken body from
        // eating into the next record.
        if (used >= length)
            return false;
        if (!get(b)) {
            ended = true;
            return false;
        }
        ++used;
        return true;
    };
    // Only running out of bytes sets ended; a body that outgrows its own length is damaged. So is
    // a length of 0, which has no room even for the end byte.
    auto failure = [&] { return ended ? CycleRecordStatus::Ended : CycleRecordStatus::Damaged; };

    Cycle cycle;
    for (auto& s : cycle)
        s.fill(empty);
    int steps = 0;
    for (;;) {
        bool endOfTable = false;
        for (int side = 0; side < 2; ++side) {
            uint8_t width = 0;
            if (!take(width))
                return failure();
            if (side == 0 && width == 0xFF) {
                endOfTable = true;
                break;
            }
            // Starting from empty leaves a zero-width half with the caller's defaults, as no
            // further bytes follow for it.
            CycleHalf h = empty;
            h.Width = width;
            if (width != 0) {
                uint8_t effects = 0;
                if (!take(h.SupplementaryText) || !take(h.InfoCode) || !take(h.Duration) || !take(effects))
                    return failure();
                h.StartEffect = uint8_t(effects >> 4);
                h.EndEffect = uint8_t(effects & 0x0F);
            }
            // Steps beyond the array are still consumed and counted, because their idents follow
            // too and must not pass for surplus ones.
            if (steps < kCycleSteps)
                cycle[size_t(side)][size_t(steps)] = h;
        }
        if (endOfTable)
            break;
        ++steps;
    }
    // Idents, left then right from step 1, until the body's length is used up.
    for (int index = 0; used < length; ++index) {
        uint8_t n = 0;
        if (!take(n))
            return failure();
        std::string ident;
        for (uint8_t i = 0; i < n; ++i) {
            uint8_t b = 0;
            if (!take(b))
                return failure();
            ident += char(b);
        }
        // Idents alternate left and right: index 5 is the right half of array step 2. The body may
        // end before all idents are given; the remaining halves keep the ident of empty.
        const int step = index / 2;
        if (step >= steps)
            return CycleRecordStatus::Damaged;
        if (step < kCycleSteps)
            cycle[size_t(index % 2)][size_t(step)].Ident = ident.substr(0, kIdentMax);
    }
    out = cycle;
    return CycleRecordStatus::Ok;
}

bool readCykBytes(std::string_view bytes, const std::string& name, PanelDatabase& db, ProgressHost& host,
                  Asker& asker)
{
    host.StopImport = false;
    // Done before the first record, so cycles the bytes do not mention end up empty instead of
    // keeping their old content.
    for (auto& cycle : db.Cycles)
        for (auto& side : cycle)
            side.fill(emptiedHalf());
    size_t pos = 0;
    auto get = [&](uint8_t& b) {
        if (pos >= bytes.size())
            return false;
        b = uint8_t(bytes[pos++]);
        return true;
    };
    while (pos < bytes.size()) {
        const uint8_t number = uint8_t(bytes[pos++]);
        if (number != 0xFF) {
            if (number >= kCycleCount) {
                asker.error(FormatMsg(419, name));
                return false;
            }
            Cycle cycle;
            switch (readCycleBody(get, emptiedHalf(), cycle)) {
            // The cycle is replaced as a whole, so a second record with the same number wins over
            // the first.
            case CycleRecordStatus::Ok: db.Cycles[number] = cycle; break;
            case CycleRecordStatus::Ended: asker.error(resText(415) + "\r" + name); return false;
            case CycleRecordStatus::Damaged: asker.error(FormatMsg(419, name)); return false;
            }
        }
        host.setProgress(progressPosition(pos, bytes.size()));
        // A stop is not an error: the cycles read so far stay and the result is true.
        if (host.StopImport)
            break;
    }
    return true;
}

bool readCykFile(const std::string& path, PanelDatabase& db, ProgressHost& host, Asker& asker)
{
    // Ten records of the largest length and the end byte.
    constexpr size_t kLimit = kCycleCount * (3 + 0xFFFF) + 1;
    std::string bytes;
    switch (readFileBounded(path, kLimit, bytes)) {
    case BoundedRead::CannotOpen: asker.error(FormatMsg(461, path)); return false;
    case BoundedRead::TooLarge: asker.error(FormatMsg(455, path)); return false;
    case BoundedRead::Ok: break;
    }
    host.showProgress(resText(313));
    // The result is not passed on. readCykBytes shows its own message, and the cycles have been
    // replaced at least in part by then, so the caller gets true even after damage.
    readCykBytes(bytes, path, db, host, asker);
    host.hideProgress();
    return true;
}

bool saveCycles(const PanelDatabase& db, const std::string& path, Asker& asker)
{
    if (!writeSaved(path, cycleRecords(db))) {
        asker.error(FormatMsg(461, path));
        return false;
    }
    return true;
}

// --- check ---

CycleCheck checkCycleReferences(const PanelDatabase& db)
{
    CycleCheck check;
    for (int c = 0; c < kCycleCount; ++c)
        for (int s = 1; s <= kCycleSteps; ++s)
            for (int side = 1; side <= 2; ++side) {
                const CycleHalf& h = db.cycleHalf(c, side, s);
                if (!h.inUse())
                    continue;
                // The side is not named, so a step with findings in both halves can be listed
                // twice.
                const std::string where = " C" + std::to_string(c) + "/" + std::to_string(s - 1);
                const int t = h.SupplementaryText;
                // Only a new maximum is noted. With 10 as the highest text, halves naming 12, 11
                // and 15 in this order list the positions of 12 and 15.
                if (t > db.SupplementaryHighest && t > check.highestMissingText) {
                    check.highestMissingText = t;
                    check.missingTexts += where;
                }
                const std::string_view command = ibisCommandOfInfoCode(h.InfoCode);
                if (!command.empty() && !db.ibisEnabled(command))
                    check.commands += where;
            }
    return check;
}

std::string cycleCheckMessage(const CycleCheck& check)
{
    if (!check.found())
        return {};
    // Each position starts with a blank, so the brackets read like "[ C0/3 C2/0 ]".
    std::string text = resText(647) + "\r";
    if (!check.missingTexts.empty())
        text += resText(648) + "\r[" + check.missingTexts + " ]";
    if (!check.missingTexts.empty() && !check.commands.empty())
        text += "\r";
    if (!check.commands.empty())
        text += resText(649) + "\r[" + check.commands + " ]";
    return text;
}

bool CheckCycles(const PanelDatabase& db, Asker& asker, int* highestMissingText)
{
    // Returns before highestMissingText is written, so the caller's variable keeps its value for
    // other panel types.
    if (db.PanelType != 2)
        return false;
    const CycleCheck check = checkCycleReferences(db);
    if (highestMissingText)
        *highestMissingText = check.highestMissingText;
    if (!check.found())
        return false;
    asker.warn(cycleCheckMessage(check));
    return true;
}

// --- editor ---

std::string CellText(const CycleHalf& h, CellMode mode)
{
    if (h.Width == 0)
        return {};
    if (mode == CellMode::Ident && !h.Ident.empty())
        return h.Ident;
    char buf[40];
    // The hex form shows the five bytes as cycleRecords writes them, such as "0A 03 02 1E 14".
    // Ident mode without an ident falls through to the decimal form.
    if (mode == CellMode::Hex)
        std::snprintf(buf, sizeof buf, "%02X %02X %02X %02X %X%X", h.Width, h.SupplementaryText, h.InfoCode,
                      h.Duration, h.StartEffect & 0x0F, h.EndEffect & 0x0F);
    else
        std::snprintf(buf, sizeof buf, "%3d %3d %2d %3d  %1d %1d", h.Width, h.SupplementaryText, h.InfoCode,
                      h.Duration, h.StartEffect, h.EndEffect);
    return buf;
}

int highestReferencedMissingText(const PanelDatabase& db)
{
    // Unlike checkCycleReferences this also counts halves of width 0, which the editor can still
    // show. 255 is no text number and is left out.
    int highest = 0;
    for (const auto& cycle : db.Cycles)
        for (const auto& side : cycle)
            for (const CycleHalf& h : side)
                if (h.SupplementaryText != 255 && h.SupplementaryText > db.SupplementaryHighest)
                    highest = std::max<int>(highest, h.SupplementaryText);
    return highest;
}

std::vector<std::string> supplementaryItems(const PanelDatabase& db, int highestMissingText)
{
    std::vector<std::string> items;
    items.push_back(paddedTextNumber(0) + ":   " + resText(504));
    const int highest = db.SupplementaryHighest;
    for (int n = 1; n <= highest; ++n) {
        const std::string& t = db.SupplementaryTexts[size_t(n)];
        items.push_back(paddedTextNumber(n) + ":   " + (t.empty() ? std::string() : CodesToMnemoLine(t, db)));
    }
    // The missing number is added to the highest one, which covers it with room to spare: 10 texts
    // and a missing 12 give items up to 22. An item's index has to stay equal to its text number,
    // as HalfControls.text relies on it.
    const int last = std::min(highest + highestMissingText, kSupplementaryMax);
    for (int n = highest + 1; n <= last; ++n)
        items.push_back(paddedTextNumber(n) + ":");
    return items;
}

int parseDuration(std::string_view typed)
{
    int v = 0;
    for (char c : typed) {
        if (c < '0' || c > '9')
            break;
        // Capping at each digit keeps long input from overflowing: "300" goes 3, 30, 255. Reading
        // ends at the first other character, so "12s" is 12.
        v = std::min(v * 10 + (c - '0'), 255);
    }
    return v;
}

HalfControls CycleEditorCore::LoadHalf() const
{
    const CycleHalf& h = m_db.cycleHalf(cycle, side, step);
    HalfControls c;
    c.widthLeft = m_db.cycleHalf(cycle, 1, step).Width;
    c.widthRight = m_db.cycleHalf(cycle, 2, step).Width;
    c.text = h.SupplementaryText == 255 ? 0 : h.SupplementaryText;
    c.infoCode = h.InfoCode;
    c.startEffect = h.StartEffect;
    c.endEffect = h.EndEffect;
    c.duration = m_db.cycleHalf(cycle, 1, step).Duration;
    c.ident = h.Ident;
    return c;
}

std::string CycleEditorCore::StoreHalf(const HalfControls& c)
{
    CycleHalf& h = current();
    // Only the width of the current side is stored; the other one in the controls is ignored.
    h.Width = uint8_t(std::clamp(side == 1 ? c.widthLeft : c.widthRight, 0, int(m_db.PanelLength)));
    auto put = [](uint8_t& field, int value, int max) {
        if (value >= 0 && value <= max)
            field = uint8_t(value);
    };
    put(h.SupplementaryText, c.text, kSupplementaryMax);
    put(h.InfoCode, c.infoCode, 14);
    put(h.StartEffect, c.startEffect, 4);
    put(h.EndEffect, c.endEffect, 4);
    const uint8_t duration = uint8_t(std::clamp(c.duration, 0, 255));
    // The duration belongs to the step, so both halves get it; LoadHalf reads it back from the
    // left one.
    m_db.cycleHalf(cycle, 1, step).Duration = duration;
    m_db.cycleHalf(cycle, 2, step).Duration = duration;
    h.Ident = c.ident.substr(0, kIdentMax);
    // A visible half needs an ident: step 1 left becomes "0L", numbered from 0 as in the check's
    // messages.
    if (h.Width != 0 && h.Ident.empty())
        h.Ident = std::to_string(step - 1) + (side == 1 ? "L" : "R");
    // Must come after the text is stored above: LoadHalf shows 255 as 0, and without this the 0
    // would replace it.
    if (NewHalf)
        h.SupplementaryText = 255;
    return h.Ident;
}

std::string CycleEditorCore::infoCodeRefusal(int code) const
{
    const std::string_view command = ibisCommandOfInfoCode(code);
    if (command.empty() || m_db.ibisEnabled(command))
        return {};
    return FormatMsg(643, command);
}

bool CycleEditorCore::startEffectAllowed()
{
    const int e = other().StartEffect;
    return e != 1 && e != 4;
}

// Looks only at the other half's end effect; its start effect does not matter here.
bool CycleEditorCore::endEffectAllowed() { return other().EndEffect != 1; }

void CycleEditorCore::clearCycle()
{
    for (auto& s : m_db.Cycles[size_t(cycle)])
        s.fill(emptiedHalf());
    side = 1;
    step = 1;
}

void CycleEditorCore::clearAllCycles()
{
    for (auto& c : m_db.Cycles)
        for (auto& s : c)
            s.fill(emptiedHalf());
    side = 1;
    step = 1;
}

void CycleEditorCore::copyHalf()
{
    // Copying a half withdraws the cycle paste and copyCycle does the reverse, so one kind of
    // paste is enabled at a time.
    HalfClipboard = current();
    halfPasteEnabled = true;
    cyclePasteEnabled = false;
}

void CycleEditorCore::cutHalf()
{
    copyHalf();
    ClearHalf();
}

void CycleEditorCore::pasteHalf()
{
    current() = HalfClipboard;
    // Lets the StoreHalf that follows keep a pasted 255. When pasting on the right, LoadHalf takes
    // the left half's duration, which then replaces the pasted one.
    NewHalf = HalfClipboard.SupplementaryText == 255;
}

void CycleEditorCore::copyCycle()
{
    CycleClipboard = m_db.Cycles[size_t(cycle)];
    halfPasteEnabled = false;
    cyclePasteEnabled = true;
}

void CycleEditorCore::cutCycle()
{
    copyCycle();
    clearCycle();
}

void CycleEditorCore::pasteCycle()
{
    // The assignment below overwrites the halves anyway; what remains of this call is the move to
    // step 1 left.
    clearCycle();
    m_db.Cycles[size_t(cycle)] = CycleClipboard;
}

void CycleEditorCore::ResetEditor()
{
    cycle = 0;
    side = 1;
    step = 1;
    m_db.ClearCycles();
}

} // namespace kezo::inner
