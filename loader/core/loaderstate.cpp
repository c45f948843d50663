/*
 * Keeps the ten rows, the devices found, the row colours and the selection consistent while the
 * user edits. CheckRow, ChangeModel and ChangeAddress alter a row and then call ShowRowState,
 * which works out its colour and repairs the selection and current address. The functions at the
 * end only read that state, to decide which menus are enabled and why an operation cannot start.
 * Windows are not touched here: texts for them are returned.
 */
#include "loader/core/loaderstate.h"

#include "common/core/asker.h"

namespace kzloader {

namespace {
const QString Kz200 = QStringLiteral("KZ 200");
}

QString LoaderState::specOf(const QString& type) const
{
    for (const auto& e : deviceList)
        if (e.type == type)
            return e.spec;
    return {};
}

QStringList LoaderState::deviceTypes() const
{
    QStringList types;
    for (const auto& e : deviceList)
        types << e.type;
    return types;
}

QString AddressComboText(const TPolozka& p)
{
    // A row at LocalAddress shows an empty box, as does one without address; ChangeAddress has to
    // tell the two apart.
    return p.Adresa < LocalAddress ? AddressHex(p.Adresa) : QString();
}

QString AddressPanelText(int address)
{
    return QStringLiteral("Adresa IBIS = $") + AddressHex(address);
}

void ShowRowState(LoaderState& s, int r)
{
    TPolozka& p = s.t.row(r);
    ShapeColour& shape = s.shapes[r];
    // The colour is rebuilt from nothing, so a row whose device has gone loses its old one. Rows
    // with an address above LocalAddress keep None.
    shape = ShapeColour::None;
    if (p.Adresa <= LocalAddress) {
        if (s.t.present(p.Adresa)) {
            if (p.Adresa < LocalAddress) {
                shape = ShapeColour::Blue;
                if (s.SelectedRow == NoRow)
                    s.SelectedRow = r;
            } else if (p.Typ == s.t.device(LocalAddress).Typ) {
                shape = ShapeColour::Green;
            }
        } else if (s.SelectedRow == r) {
            s.SelectedRow = NoRow;
        }
        // Needs no presence at the row's address, and replaces a green set just above.
        if (s.AnnouncerOnBus && p.Typ == Kz200) {
            shape = ShapeColour::Blue;
            if (p.Zapnuto && s.SelectedRow == NoRow)
                s.SelectedRow = r;
        }
        // Must follow the colour choices: grey marks a device that would have a colour but is
        // switched off.
        if (shape != ShapeColour::None && !p.Zapnuto) {
            shape = ShapeColour::Grey;
            if (s.SelectedRow == r)
                s.SelectedRow = NoRow;
        }
    }
    // The selection: a selected row that is on stays, else the first shown row that is on.
    if (s.SelectedRow != NoRow && !s.t.row(s.SelectedRow).Zapnuto)
        s.SelectedRow = NoRow;
    // The other rows' shapes date from their own last ShowRowState call. If row 2 is switched off
    // while rows 4 and 6 are shown and on, row 4 is selected.
    if (s.SelectedRow == NoRow) {
        for (int i = 1; i <= RowCount; ++i)
            if (s.shapes[i] != ShapeColour::None && s.t.row(i).Zapnuto) {
                s.SelectedRow = i;
                break;
            }
    }
    // With no row selected, CurrentAddress keeps its previous value.
    if (s.SelectedRow != NoRow)
        s.CurrentAddress = s.t.row(s.SelectedRow).Adresa;
}

void CheckRow(LoaderState& s, int r, bool on)
{
    TPolozka& p = s.t.row(r);
    p.Zapnuto = on ? 1 : 0;
    // Switching on a present device takes the selection from another row; switching off leaves it
    // to ShowRowState to find a replacement.
    if (p.Adresa <= LocalAddress && s.SelectedRow != r && on && s.t.present(p.Adresa))
        s.SelectedRow = r;
    ShowRowState(s, r);
}

void ChangeModel(LoaderState& s, int r, const QString& text)
{
    TPolozka& p = s.t.row(r);
    (s.zeb ? p.TypOEM : p.Typ) = text;
    if (p.Adresa > LocalAddress)
        return;
    const uint8_t kind = DeviceKindOfModel(p.Typ, s.t);
    if (kind == KindComputer || kind == KindKz150 || kind == KindAnnouncer) {
        // These kinds exist only as the local device, so the address follows from the model.
        p.Adresa = LocalAddress;
    } else if (p.Adresa >= LocalAddress) {
        // A row changed from a local model to a panel takes back the highest address whose present
        // device is linked to it; if there is none, it stays at LocalAddress.
        for (int a = LocalAddress - 1; a >= 0; --a)
            if (s.t.Periferie[a].Pritomen && s.t.Periferie[a].Polozka == r) {
                p.Adresa = static_cast<uint8_t>(a);
                break;
            }
    }
    if (s.t.present(p.Adresa))
        s.SelectedRow = r;
    // Done before ShowRowState, whose green test compares the row's type with the device's.
    if (s.LinkState == 2 && p.Typ == Kz200) {
        s.t.device(p.Adresa).Typ = p.Typ;
        s.t.device(p.Adresa).Druh = kind;
    }
    ShowRowState(s, r);
}

// Returns the text the address box should show afterwards. Only the first character of the input
// counts.
QString ChangeAddress(LoaderState& s, int r, const QString& text, kezo::Asker& asker)
{
    TPolozka& p = s.t.row(r);
    if (text.isEmpty()) {
        // An empty box is normal for the local device, so it must not cost that row its address.
        if (p.Adresa != LocalAddress)
            p.Adresa = NoAddress;
        return text;
    }
    const int value = HexDigit(text.at(0));
    if (value < 0) {
        // The box is cleared, so the row is left without address as for an emptied box.
        if (p.Adresa != LocalAddress)
            p.Adresa = NoAddress;
        return QString();
    }
    const QString digit = AddressHex(value);
    // Checked before anything is stored, so a refused address leaves the row and the devices
    // unchanged.
    for (int i = 1; i <= RowCount; ++i) {
        if (i != r && s.t.row(i).Adresa == value) {
            const QString msg = QStringLiteral("Zařízení s adresou $%1 již bylo zadáno").arg(digit);
            asker.error(msg.toStdString());
            return QStringLiteral("0");
        }
    }
    p.Adresa = static_cast<uint8_t>(value);
    if (s.t.present(value)) {
        s.CurrentAddress = value;
        s.SelectedRow = r;
        // This link is what ChangeModel searches for and what EnableMenus takes as a panel in use.
        s.t.Periferie[value].Polozka = static_cast<uint8_t>(r);
        s.t.device(value).Typ = p.Typ;
        s.t.device(value).Druh = DeviceKindOfModel(p.Typ, s.t);
    }
    ShowRowState(s, r);
    return digit;
}

void ClickShape(LoaderState& s, int r)
{
    if (!s.t.row(r).Zapnuto)
        return;
    s.SelectedRow = r;
    s.CurrentAddress = s.t.row(r).Adresa;
}

void ShowRowsLogic(LoaderState& s)
{
    for (int r = 1; r <= RowCount; ++r) {
        CheckRow(s, r, s.t.row(r).Zapnuto);
        // Storing the shown name again derives the row's address and kind afresh. Present rows
        // claim the selection in turn, so it can move during the loop.
        ChangeModel(s, r, s.shownName(r));
    }
}

MenuState EnableMenus(const LoaderState& s)
{
    MenuState m;
    m.status = m.nahravani = m.mazani = m.ibis = m.testPopup = s.PortActive;
    if (s.PortActive) {
        // Rows count from 1, so Polozka 0 means no row. The local device is left out: it alone
        // does not enable the test menu.
        for (int a = 0; a < LocalAddress; ++a)
            if (s.t.Periferie[a].Polozka != 0)
                m.testMenu = true;
    }
    return m;
}

// An empty result means the operation may go ahead; otherwise it is the message to show.
QString SelectedDeviceProblem(const LoaderState& s, bool panelOnly)
{
    // The range test comes first, so present() is not asked about an address above LocalAddress.
    if (s.CurrentAddress > LocalAddress || !s.t.present(s.CurrentAddress))
        return QStringLiteral("Není vybráno žádné zařízení");
    if (panelOnly && s.CurrentAddress == LocalAddress)
        return QStringLiteral("Tato funkce nebyla pro vybrané zařízení implementována");
    return {};
}

QString CardProblem(const LoaderState& s)
{
    if (s.PortActive && s.LinkState == 1 && s.t.present(LocalAddress)
        && s.t.device(LocalAddress).Typ == QLatin1String("KZ 100"))
        return {};
    return QStringLiteral("Není připojen palubní počítač KZ 100.\rKarta LSI se čte pouze přes palubní počítač.");
}

} // namespace kzloader
