/*
 * Holds the slot table and applies the rules for changing it, asking the user through Asker and
 * reaching windows through FrameHost. loadSet only fills the table and starts the timer; from then
 * on tick runs loadStep, which creates one window, waits for its image read to end and moves
 * LoadCursor on. closeQuery reuses the timer and LoadCursor for a short countdown, after which
 * tick calls closeFrame. freeSlot destroys a slot's window but leaves updating the value boxes to
 * its callers.
 */
#include "simulator/core/panelslots.h"

#include "common/core/textlines.h"
#include "simulator/core/panelsetfile.h"
#include "simulator/core/strings.h"

#include <algorithm>
#include <filesystem>

namespace kezo::kez {

char addressChar(int address)
{
    return "0123456789ABCDEF"[address & 0x0F];
}

WindowPlace placeInside(WindowPlace place, WindowPlace farthest)
{
    // The inner max is needed because std::clamp requires its lower bound not to exceed the upper:
    // a window larger than the frame gives a negative farthest place, say -20, and the result is
    // then 0.
    return {std::clamp(place.top, 0, std::max(0, farthest.top)), std::clamp(place.left, 0, std::max(0, farthest.left))};
}

IbisBoxPlaces ibisBoxPlaces(const std::vector<IbisListen>& panels)
{
    IbisBoxPlaces places{};
    if (panels.empty())
        return places;
    std::array<bool, kIbisBoxCount> wanted{};
    for (const IbisListen& p : panels) {
        wanted[BoxL] = wanted[BoxL] || p.l;
        wanted[BoxLA] = wanted[BoxLA] || p.lA;
        wanted[BoxZ] = wanted[BoxZ] || p.z;
        wanted[BoxZC] = wanted[BoxZC] || p.zC;
        wanted[BoxZD] = wanted[BoxZD] || p.zD;
    }
    // Only shown boxes are counted, so they stand without gaps: with l and z wanted, l is at 15
    // and z at 15 + 80 = 95.
    int shown = 0;
    for (int b = 0; b < kIbisBoxCount; ++b)
        if (wanted[size_t(b)])
            places[size_t(b)] = kBoxFirstLeft + kBoxStep * shown++;
    return places;
}

PanelSet::PanelSet(FrameHost& host, Asker& asker) : m_host(host), m_asker(asker)
{
    std::error_code ec;
    LastDir = std::filesystem::current_path(ec).string();
}

int PanelSet::panelCount() const
{
    int n = 0;
    for (const TPanelSlot& s : m_slots)
        n += s.Kind == SlotPanel && s.Panel ? 1 : 0;
    return n;
}

VuzMenuState PanelSet::menuState() const
{
    VuzMenuState m;
    if (Loading)
        return m;
    m.nacist = m.vytvorit = true;
    m.ulozitJako = m.tisk = m.odstranit = panelCount() > 0;
    for (int n = 0; n < kSlotCount; ++n)
        m.removeVisible[size_t(n)] = m_slots[size_t(n)].Kind != SlotFree;
    return m;
}

IbisBoxPlaces PanelSet::ibisBoxPlaces() const
{
    std::vector<IbisListen> listening;
    for (const TPanelSlot& s : m_slots)
        if (s.Kind == SlotPanel && s.Panel)
            listening.push_back(s.Panel->listens());
    return kez::ibisBoxPlaces(listening);
}

bool PanelSet::mayDestroy(const std::vector<int>& which)
{
    std::string list;
    for (int n : which) {
        const TPanelSlot& s = m_slots[size_t(n)];
        if (s.Kind == SlotPanel && s.Panel && s.Panel->modified())
            list += (list.empty() ? "[" : ", [") + std::string(1, addressChar(n)) + "]";
    }
    if (list.empty())
        return true;
    return m_asker.confirm(unsavedDataQuestion(list));
}

std::string unsavedDataQuestion(const std::string& panelList)
{
    const std::string& changed = resText(506);
    // Without a "|" in the text find returns npos and substr keeps all of it.
    return panelList + "\r" + changed.substr(0, changed.find('|')) + "\r" + resText(438);
}

std::vector<int> PanelSet::allAddresses()
{
    std::vector<int> all;
    for (int n = 0; n < kSlotCount; ++n)
        all.push_back(n);
    return all;
}

void PanelSet::freeAll()
{
    for (int n = 0; n < kSlotCount; ++n)
        if (m_slots[size_t(n)].Kind != SlotFree)
            freeSlot(n);
    m_host.updateIbisFields();
}

void PanelSet::freeSlot(int n)
{
    TPanelSlot& s = m_slots[size_t(n)];
    PanelWindow* panel = s.Kind == SlotPanel ? s.Panel : nullptr;
    // The slot is cleared before the window is destroyed, so anything that looks at the table
    // during destruction finds no pointer to it.
    s = TPanelSlot{};
    if (panel)
        m_host.destroyPanelWindow(panel);
}

bool PanelSet::createPanel(const PanelRequest& r)
{
    // Checked before the casts to uint8_t below, which would turn a height of 300 into 44.
    if (r.address < 0 || r.address >= kSlotCount || r.firmware < 0 || r.firmware >= kFirmwareCount ||
        r.height < 1 || r.height > kMaxPanelHeight || r.length < 1 || r.length > kMaxPanelLength)
        return false;
    TPanelSlot& s = m_slots[size_t(r.address)];
    std::optional<std::pair<int, int>> oldPlace;
    if (s.Kind == SlotPanel && s.Panel) {
        if (!m_asker.confirm(FormatMsg(500, std::string(1, addressChar(r.address)))) || !mayDestroy({r.address}))
            return false;
        // Read now, because freeSlot destroys the window that knows its place.
        oldPlace = {s.Panel->top(), s.Panel->left()};
    }
    freeSlot(r.address);
    // The slot has to be filled before createPanelWindow, since the new window reads its size and
    // firmware from it.
    s.Kind = SlotPanel;
    s.FwVersion = r.firmware;
    s.PanelHeight = uint8_t(r.height);
    s.PanelLength = uint8_t(r.length);
    s.FileName.clear();
    CreatingSlot = r.address;
    s.Panel = m_host.createPanelWindow(r.address);
    if (!s.Panel) {
        s = TPanelSlot{};
        return false;
    }
    if (oldPlace)
        s.Panel->moveTo(oldPlace->first, oldPlace->second);
    // The stored place is what closeQuery later compares with the window to notice that it was
    // moved.
    s.Top = s.Panel->top();
    s.Left = s.Panel->left();
    SetModified = true;
    m_host.updateIbisFields();
    return true;
}

bool PanelSet::removePanel(int address)
{
    if (address < 0 || address >= kSlotCount || m_slots[size_t(address)].Kind == SlotFree)
        return false;
    if (!m_asker.confirm(FormatMsg(501, std::string(1, addressChar(address)))) || !mayDestroy({address}))
        return false;
    freeSlot(address);
    SetModified = true;
    m_host.updateIbisFields();
    return true;
}

bool PanelSet::removeAll()
{
    if (!m_asker.confirm(resText(502)))
        return false;
    if (!mayDestroy(allAddresses()))
        return false;
    freeAll();
    SetModified = false;
    return true;
}

bool PanelSet::loadStep()
{
    // The window at LoadCursor was created by an earlier tick. The cursor stays on it while its
    // image is being read; a panel without a file name, or a slot whose window could not be
    // created, is passed at once.
    if (WaitingForPanel) {
        if (LoadCursor >= 0 && LoadCursor < kSlotCount) {
            const TPanelSlot& s = m_slots[size_t(LoadCursor)];
            if (!s.FileName.empty() && s.Kind == SlotPanel && s.Panel && !s.Panel->imageReadEnded())
                return true;
        }
        ++LoadCursor;
        WaitingForPanel = false;
    }
    if (!Loading)
        return false;
    // Continues in the same tick: with panels at 0 and 3, the tick that finds 0 finished moves the
    // cursor from 1 to 3 and creates that window.
    while (LoadCursor < kSlotCount && m_slots[size_t(LoadCursor)].Kind != SlotPanel)
        ++LoadCursor;
    // Past the last slot the load is complete. Pop-up menus come back only here, after the last
    // window has been dealt with.
    if (LoadCursor >= kSlotCount) {
        m_host.updateIbisFields();
        Loading = false;
        WaitingForPanel = false;
        m_host.stopTimer();
        for (TPanelSlot& s : m_slots)
            if (s.Kind == SlotPanel && s.Panel)
                s.Panel->restorePopupMenu();
        return false;
    }
    TPanelSlot& s = m_slots[size_t(LoadCursor)];
    CreatingSlot = LoadCursor;
    s.Panel = m_host.createPanelWindow(LoadCursor);
    if (!s.Panel)
        s.Kind = SlotWithoutWindow; // never walked over as a window
    WaitingForPanel = true;
    return true;
}

void PanelSet::tick()
{
    // Once Exiting is set no more panels are opened, and a close begun during loadStep goes
    // straight on to the countdown.
    const bool tickEnded = !Exiting && loadStep();
    if (tickEnded && !Exiting)
        return;
    if (Closing) {
        // closeQuery starts the cursor at 1, so the first tick only lowers it to 0 and the second
        // closes the frame; it then drops to -1, which keeps later ticks from closing again.
        if (LoadCursor == 0)
            m_host.closeFrame();
        --LoadCursor;
    }
}

bool PanelSet::closeQuery()
{
    if (Closing)
        return true;
    std::string list;
    bool moved = false;
    for (int n = 0; n < kSlotCount; ++n) {
        const TPanelSlot& s = m_slots[size_t(n)];
        if (s.Kind != SlotPanel || !s.Panel)
            continue;
        if (s.Panel->modified())
            list += (list.empty() ? "[" : ", [") + std::string(1, addressChar(n)) + "]";
        moved = moved || s.Panel->top() != s.Top || s.Panel->left() != s.Left;
    }
    // Yes keeps the frame open here, the opposite of mayDestroy, where confirming lets the command
    // go on.
    if (!list.empty() && m_asker.ask(list + "\r" + FormatMsg(506, ""), Buttons::YesNo, Severity::Question) ==
                             Reply::Yes)
        return false;
    if (SetModified || moved) {
        switch (m_asker.ask(FormatMsg(505, ""), Buttons::YesNoCancel, Severity::Question)) {
        case Reply::Yes:
            if (!m_host.saveSetDialog())
                return false;
            break;
        case Reply::No:
            break;
        default:
            return false;
        }
    }
    // The frame does not close yet: false is returned below and the timer drives tick's countdown,
    // after which a new query finds Closing set.
    Closing = true;
    LoadCursor = 1;
    Exiting = true;
    for (TPanelSlot& s : m_slots)
        if (s.Kind == SlotPanel && s.Panel)
            s.Panel->frameClosing();
    m_host.startTimer();
    return false;
}

std::optional<std::string> PanelSet::setFileBytes(std::string* badPath) const
{
    std::string bytes;
    for (int n = 0; n < kSlotCount; ++n) {
        // Works on a copy, because the live window place must go into the record while this const
        // method leaves the table alone.
        TPanelSlot s = m_slots[size_t(n)];
        if (s.Kind == SlotFree)
            continue;
        std::string path;
        if (s.Kind == SlotPanel && s.Panel) {
            s.Top = s.Panel->top();
            s.Left = s.Panel->left();
            path = s.Panel->imagePath();
        } else if (s.Kind == SlotPanel) {
            path = s.FileName; // a loading set's panel whose window is not made yet
        }
        if (path.find('\r') != std::string::npos) {
            if (badPath)
                *badPath = path;
            return std::nullopt;
        }
        bytes += setRecordBytes(n, s, path);
    }
    return bytes;
}

bool PanelSet::saveSetAs(const std::string& chosenPath)
{
    namespace fs = std::filesystem;
    LastDir = fs::path(chosenPath).parent_path().string();
    const std::string path = withKezExtension(chosenPath);
    std::error_code ec;
    if (fs::exists(fs::path(path), ec) && !m_asker.confirm(FormatMsg(423, path)))
        return false;
    std::string badPath;
    // All bytes are built before writing, so a path that cannot be stored leaves an existing file
    // untouched.
    const std::optional<std::string> bytes = setFileBytes(&badPath);
    if (!bytes) {
        m_asker.error(FormatMsg(419, badPath));
        return false;
    }
    if (!writeWholeFile(path, *bytes)) {
        m_asker.error(FormatMsg(461, path));
        return false;
    }
    // The saved places become the new baseline for closeQuery's comparison.
    for (TPanelSlot& s : m_slots)
        if (s.Kind == SlotPanel && s.Panel) {
            s.Top = s.Panel->top();
            s.Left = s.Panel->left();
        }
    SetFileName = path;
    SetModified = false;
    m_caption = path;
    return true;
}

bool PanelSet::loadSet(const std::string& path)
{
    LastDir = std::filesystem::path(path).parent_path().string();
    std::string bytes;
    const BoundedRead read = readFileBounded(path, kMaxSetFileSize, bytes);
    if (read == BoundedRead::CannotOpen) {
        m_asker.error(FormatMsg(461, path));
        return false;
    }
    if (read == BoundedRead::TooLarge) {
        m_asker.error(FormatMsg(419, path));
        return false;
    }
    SetFileContent content = readSetBytes(bytes);
    // A cut-off file is reported but not refused; its complete records are still loaded.
    if (content.truncated)
        m_asker.error(resText(415) + "\r" + path);
    if (!mayDestroy(allAddresses()))
        return false;
    // Must come before the table is overwritten, because the old slots hold the pointers needed to
    // destroy their windows. The new slots have null Panel pointers until loadStep creates their
    // windows.
    freeAll();
    m_slots = content.panelSlots;
    SetFileName = path;
    LoadCursor = 0;
    Loading = true;
    WaitingForPanel = false;
    SetModified = false;
    m_host.startTimer();
    return true;
}

int checkPanelRequest(int firmwareIndex, const std::string& heightText, const std::string& lengthText)
{
    if (firmwareIndex < 0 || firmwareIndex >= kFirmwareCount)
        return 504;
    auto value = [](const std::string& t) {
        // At most three digits, so std::stoi cannot overflow; the -1 for unusable text fails the
        // lower bound below.
        if (t.empty() || t.size() > 3 || t.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        return std::stoi(t);
    };
    const int h = value(heightText);
    const int l = value(lengthText);
    if (h < 1 || h > kMaxPanelHeight || l < 1 || l > kMaxPanelLength)
        return 503;
    return 0;
}

const std::array<const char*, kFirmwareCount>& firmwareNames()
{
    static const std::array<const char*, kFirmwareCount> names{"       1.xx", "do    2.13", "do    2.15",
                                                               "nad  2.15",   "do    3.08", "nad  3.08"};
    return names;
}

} // namespace kezo::kez
