#pragma once
// The frame's table of 16 panel slots (one per IBIS address) and everything the frame decides about them without
// a window: creating, redefining and removing panels, the one-panel-per-tick opening of a loaded set, the exit
// questions and countdown, the "Vůz" menu states and the places of the IBIS value boxes. The windows come in
// through two small interfaces, so the rules run in tests with fakes.
#include "common/core/asker.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kezo::kez {

inline constexpr int kSlotCount = 16;
inline constexpr int kMaxPanelHeight = 28;
inline constexpr int kMaxPanelLength = 224;
inline constexpr int kFirmwareCount = 6;

enum SlotKind : uint8_t { SlotFree = 0, SlotPanel = 1, SlotWithoutWindow = 2 };

// "0"-"9", "A"-"F".
char addressChar(int address);

// The IBIS commands a panel listens to that have a value box in the frame.
struct IbisListen {
    bool l = false, lA = false, z = false, zC = false, zD = false;
    bool operator==(const IbisListen&) const = default;
};

// What the frame needs of a panel window (TForm210).
class PanelWindow {
public:
    virtual ~PanelWindow() = default;
    virtual bool modified() const = 0;
    virtual int top() const = 0;
    virtual int left() const = 0;
    virtual void moveTo(int top, int left) = 0;
    // The attempt to read the slot's image has ended, however it ended (an explicit flag of the window).
    virtual bool imageReadEnded() const = 0;
    // TForm210.FileName: the image last opened or saved, empty for a new database.
    virtual std::string imagePath() const = 0;
    virtual IbisListen listens() const = 0;
    // The pop-up menu taken away while a set was loading comes back.
    virtual void restorePopupMenu() = 0;
    // The frame has begun to close: an image read or import under way stops (its host's StopImport).
    virtual void frameClosing() = 0;
};

struct TPanelSlot {
    uint8_t Kind = SlotFree;
    uint8_t PanelHeight = 0;
    uint8_t PanelLength = 0;
    int32_t FwVersion = 0;
    int32_t Top = 0;
    int32_t Left = 0;
    std::string FileName{}; // UTF-8
    PanelWindow* Panel = nullptr; // only while Kind is SlotPanel
    bool operator==(const TPanelSlot& o) const
    {
        return Kind == o.Kind && PanelHeight == o.PanelHeight && PanelLength == o.PanelLength &&
               FwVersion == o.FwVersion && Top == o.Top && Left == o.Left && FileName == o.FileName;
    }
};
using SlotArray = std::array<TPanelSlot, kSlotCount>;

// A panel window's place kept within the frame: `farthest` is the largest top and left at which the whole window
// still lies inside it. A place beyond it on either side (a set file may hold any 32-bit place) moves to the
// nearest edge; a window larger than the frame stands at its top or left edge.
struct WindowPlace {
    int top = 0;
    int left = 0;
    bool operator==(const WindowPlace&) const = default;
};
WindowPlace placeInside(WindowPlace place, WindowPlace farthest);

// What the frame window does for the core.
class FrameHost {
public:
    virtual ~FrameHost() = default;
    // Creates the window of slot `slot` (the core has set CreatingSlot); the window reads its size, firmware,
    // place and image path from the slot. While a set is loading it places itself at the slot's Top/Left, has no
    // pop-up menu and reads its image when its message queue reaches it.
    virtual PanelWindow* createPanelWindow(int slot) = 0;
    virtual void destroyPanelWindow(PanelWindow* panel) = 0;
    virtual void startTimer() = 0;
    virtual void stopTimer() = 0;
    virtual void closeFrame() = 0;
    // Shows and places the value boxes from PanelSet::ibisBoxPlaces().
    virtual void updateIbisFields() = 0;
    // The save dialog of the panel-set file (505 Yes): true only when the set was saved.
    virtual bool saveSetDialog() = 0;
};

// The creation dialog's result (TFormVytvor.Execute).
struct PanelRequest {
    int address = 0;
    int firmware = 0;
    int height = 0;
    int length = 0;
};

// The five live value boxes in the order they stand: l, lA, z, zC, zD.
enum IbisBox { BoxL, BoxLA, BoxZ, BoxZC, BoxZD, kIbisBoxCount };
inline constexpr int kBoxFirstLeft = 15;
inline constexpr int kBoxStep = 80;
// Left edge of each box, or nullopt when it is hidden.
using IbisBoxPlaces = std::array<std::optional<int>, kIbisBoxCount>;
IbisBoxPlaces ibisBoxPlaces(const std::vector<IbisListen>& panels);

struct VuzMenuState {
    bool nacist = false, ulozitJako = false, vytvorit = false, odstranit = false, tisk = false;
    std::array<bool, kSlotCount> removeVisible{};
};

class PanelSet {
public:
    // LastDir starts at the current folder.
    PanelSet(FrameHost& host, Asker& asker);

    const SlotArray& panelSlots() const { return m_slots; }
    const TPanelSlot& slot(int n) const { return m_slots.at(size_t(n)); }
    // A panel saved its image under another name (its save as).
    void setSlotFileName(int n, std::string path) { m_slots.at(size_t(n)).FileName = std::move(path); }
    int panelCount() const;

    // MenuVuzClick.
    VuzMenuState menuState() const;
    IbisBoxPlaces ibisBoxPlaces() const;

    // MenuVytvoritClick after the dialog: 500 when the address has a window, then the unsaved-data question.
    // True when the panel was created.
    bool createPanel(const PanelRequest& request);
    // MenuOdstranClick (501) and MenuZavritClick (502). True when something was removed.
    bool removePanel(int address);
    bool removeAll();

    // Timer1Timer, every 50 ms while the timer runs.
    void tick();
    // FormCloseQuery: true when the frame may close now.
    bool closeQuery();

    // Panel-set file. The chosen path gets ".kez" unless it ends so (any case); 423 asks before an existing file
    // is replaced; the file is written whole through QSaveFile. True when written.
    bool saveSetAs(const std::string& chosenPath);
    // Reads the set; the present panels stay until the file has been read and the unsaved-data question (if
    // any) answered Yes. True when a loading started.
    bool loadSet(const std::string& path);

    // The bytes of the set as it stands now (window places taken from the windows). Empty optional with the
    // offending image path in `badPath` when a path holds a CR, which would end its record early.
    std::optional<std::string> setFileBytes(std::string* badPath = nullptr) const;

    // The frame's caption: "KEZ" until a set was saved, then the file's path.
    const std::string& caption() const { return m_caption; }

    // Frame state (TFormMAIN), readable by the windows and tests.
    int CreatingSlot = 0;
    bool Loading = false;
    bool WaitingForPanel = false;
    int LoadCursor = 0;
    bool Closing = false;
    bool Exiting = false;
    bool SetModified = false;
    std::string SetFileName;
    std::string LastDir;

private:
    // Panels among `which` with unsaved data: when there are any, asks "[1], [C]", the first sentence of 506 and
    // 438; true when the command may go on.
    bool mayDestroy(const std::vector<int>& which);
    void freeSlot(int n);
    void freeAll(); // every slot free, windows destroyed, value boxes updated
    static std::vector<int> allAddresses();
    bool loadStep(); // true when the tick ends here

    FrameHost& m_host;
    Asker& m_asker;
    SlotArray m_slots{};
    std::string m_caption = "KEZ";
};

// The question before panels with unsaved data are replaced or destroyed: `panelList` ("[1], [C]"), the first
// sentence of 506 and 438 "Pokračovat?".
std::string unsavedDataQuestion(const std::string& panelList);

// The creation dialog's check (Button1Click): 504 without a firmware choice, 503 for an empty or out-of-range
// size (height 1-28, length 1-224), 0 when accepted. The boxes hold digits only.
int checkPanelRequest(int firmwareIndex, const std::string& heightText, const std::string& lengthText);
// The firmware list of the creation dialog, blanks as shown.
const std::array<const char*, kFirmwareCount>& firmwareNames();

} // namespace kezo::kez
