#pragma once
// The loader's global state and the rules of the main window's rows (selection, shapes, address and model edits),
// kept here so they are tested without a window; the window only renders what this state says.
#include "loader/core/devices.h"
#include "loader/core/kzsettings.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace kezo { class Asker; }

namespace kzloader {

// One line of the device list ("Zarizeni_cz.txt"): the ZEB edition also carries the IBIS address.
struct DeviceListEntry {
    QString address;
    QString type;
    QString spec;
};

enum class ShapeColour { None, Blue, Green, Grey };

struct LoaderState {
    DeviceTables t;
    LoaderSettings settings;
    bool zeb = false;
    bool PortActive = false;
    int CurrentAddress = NoAddress;
    int SelectedRow = NoRow;
    bool AnnouncerOnBus = false;
    bool TestRunning = false;
    int LinkState = 1;   // mirror of the link's state, read by the row rules
    bool ResetLoadLines = true;    // a search marks the dialogs' line states for a reset
    bool ResetEraseLines = true;
    std::vector<DeviceListEntry> deviceList;
    std::array<ShapeColour, RowCount + 1> shapes{};   // index 1-10

    const QString& shownName(int r) const { return ShownName(t.row(r), zeb); }
    // The hint text ("Specifikace" column) of the device list line whose type equals `type`; empty when none.
    QString specOf(const QString& type) const;
    QStringList deviceTypes() const;
};

// Row rules of the main window. Each mirrors one handler; `asker` gets the error boxes.
void ShowRowState(LoaderState& s, int r);
void CheckRow(LoaderState& s, int r, bool on);                  // check box of a row
void ChangeModel(LoaderState& s, int r, const QString& text);   // model combo text
// Address combo text; returns the text the combo shows afterwards.
QString ChangeAddress(LoaderState& s, int r, const QString& text, kezo::Asker& asker);
void ClickShape(LoaderState& s, int r);
// The check box and model handlers of every row, as showing the rows runs them.
void ShowRowsLogic(LoaderState& s);
// Text of an address combo for a row: the digit for 0-15, else empty.
QString AddressComboText(const TPolozka& p);
// Last status panel: "Adresa IBIS = $" and the address in hexadecimal.
QString AddressPanelText(int address);

struct MenuState {
    bool status = false, nahravani = false, mazani = false, ibis = false, testMenu = false, testPopup = false;
};
MenuState EnableMenus(const LoaderState& s);

// Commands that need one selected device: a message text when none fits, else empty.
// `panelOnly`: the local device (16) does not fit either.
QString SelectedDeviceProblem(const LoaderState& s, bool panelOnly);
// The memory card is reached only through a KZ 100 on the serial cable: a message text when the last search found
// none (a plain bus, an announcer or an interface device as the local device, no open port), else empty.
QString CardProblem(const LoaderState& s);

} // namespace kzloader
