/*
 * Finds the devices on the line, works out their models and fits them to the window's rows.
 * SearchDevices opens the port and identifies the local device, RunScan probes the bus addresses,
 * and ScanDevices gives each present device a row and questions the panels. Table rules then
 * switch, name and sort the rows. The link shares the device tables, so a panel's kind and speed
 * must be set before it is opened. A device points to its row through Polozka and the row holds
 * the address, so both sides must change together. LinkState 2 stands for an announcer as the
 * local device and skips the bus probing.
 */
#include "loader/core/scan.h"

#include "common/core/asker.h"
#include "common/core/codepage.h"

#include <algorithm>

namespace kzloader {

namespace {

const QString Kz100 = QStringLiteral("KZ 100");
const QString Kz200 = QStringLiteral("KZ 200");
const QString Kz230 = QStringLiteral("KZ 230");

// The length is passed explicitly, so a zero byte in a panel header does not end the text here.
QString bytesToText(const char* data, size_t n)
{
    return QString::fromStdString(kezo::cp1250ToUtf8(std::string_view(data, n)));
}

QString bytesToText(const QByteArray& b) { return bytesToText(b.constData(), static_cast<size_t>(b.size())); }

// Kinds 2 and 3 form one family, 4 and 5 another. Equal kinds within a family match too, so the
// plain equality tests in ShowScanResult matter only for the other kinds.
bool pairMatch(uint8_t druh, uint8_t kind)
{
    return ((druh == 2 || druh == 3) && (kind == 2 || kind == 3)) || ((druh == 4 || druh == 5) && (kind == 4 || kind == 5));
}

} // namespace

// For "aV2.10HW7520..." "HW" is at 6, so the version is the 4 characters "2.10" and the id
// "HW7520". Without "HW" all parts stay empty, and the caller falls back to the panel header for
// the version text.
VersionParts ParseVersionAnswer(const QString& answer)
{
    VersionParts v;
    const qsizetype p0 = answer.indexOf(QLatin1String("HW"));
    if (p0 < 0 || p0 + 1 >= answer.size())
        return v;
    if (p0 > 2)
        v.version = answer.mid(2, p0 - 2);
    v.hwId = answer.mid(p0, 6);
    const qsizetype f = answer.indexOf(QLatin1String("FLASH"));
    v.flash = answer.mid(f < 0 ? 0 : f, 32);
    return v;
}

PanelModel IdentifyPanel(uint8_t startKind, uint8_t t, int panelDigit, const QString& hwId, const QString& flash,
                         const QString& answer)
{
    PanelModel m;
    m.kind = startKind;
    // A known hardware id is decided first and outranks the type byte. It turns the start kind
    // into the flash kind of the same speed. The entry without a model takes its name from "214"
    // in the flash text.
    static const struct { const char* hw; const char* typ; } flashIds[] = {
        {"HW7510", nullptr},   {"HW7520", "KZ 228"}, {"HW7530", "KZE 270"},
        {"HW7540", "KZ 370"},  {"HWR650", "KZ 210F"}, {"HW:D81", "KZ 410"},
    };
    for (const auto& f : flashIds) {
        if (hwId == QLatin1String(f.hw)) {
            m.kind = startKind == KindPanel19200 ? KindFlash19200 : KindFlash9600;
            m.typ = f.typ ? QString::fromLatin1(f.typ)
                          : (flash.contains(QLatin1String("214")) ? QStringLiteral("KZ 214") : QStringLiteral("KZ 224"));
            return m;
        }
    }
    const bool d76 = hwId == QLatin1String("HW:D76");
    if (t == 85) {
        m = {KindPanel19200, QStringLiteral("KZ 110")};
    } else if (t >= 86 && t <= 95) {
        // Later tests override earlier ones: type byte 90 with digit 1 first gives KZ 110, but
        // hardware id "HW:D76" makes it KZ 310, and an answer beginning "aVAZ V" replaces that
        // again.
        if (panelDigit == 5)
            m = {KindFlash19200, d76 ? QStringLiteral("KZ 310") : QStringLiteral("KZ 210F")};
        else if (panelDigit == 1 || panelDigit == 2)
            m = {KindPanel19200, QStringLiteral("KZ 110")};
        else
            m = {KindPanel19200, QStringLiteral("KZ 210")};
        if (d76)
            m = {KindFlash19200, QStringLiteral("KZ 310")};
        if (answer.startsWith(QLatin1String("aVAZ V")))
            m = {KindFlash19200, QStringLiteral("KZ 310 Dranfel")};
    } else if (t == 170 || t == 171) {
        // The start kind separates two models with the same type byte: 170 after a 19200 start is
        // KZ 220, otherwise KZ 120 with its kind unchanged.
        if (m.kind == KindPanel19200)
            m = {KindFlash9600, QStringLiteral("KZ 220")};
        else
            m.typ = QStringLiteral("KZ 120");
    } else if (t == 172 || t == 173) {
        m = {KindFlash9600, QStringLiteral("KZ 220")};
    }
    return m;
}

int PanelDigit(const std::vector<uint8_t>& ident)
{
    if (ident.size() < 5 || std::string(ident.begin(), ident.begin() + 5) != "PANEL")
        return -1;
    // Index 5 is skipped: "PANEL 5" gives 5 from index 6. With no digit up to index 13 the result
    // is 0, which the caller still counts as a found identification.
    for (size_t k = 6; k <= 13 && k < ident.size(); ++k)
        if (ident[k] >= '0' && ident[k] <= '9')
            return ident[k] - '0';
    return 0;
}

QString LocalDeviceModel(const std::vector<uint8_t>& a)
{
    return a.size() >= 3 && a[0] == 0x56 && a[1] == 0xAB && a[2] == 0x56 ? Kz230 : Kz100;
}

// A short or foreign answer falls to "1", so an announcer that did not reply also gets that
// variant.
QString AnnouncerVersion(const std::vector<uint8_t>& a)
{
    if (a.size() > 10 && std::string(a.begin(), a.begin() + 6) == "Hlasic") {
        const uint8_t d = a[10];
        if (d == '3' || d == '4')
            return QStringLiteral("2");
    }
    return QStringLiteral("1");
}

void CleanUpRows(DeviceTables& t)
{
    int n100 = 0, n230 = 0;
    for (int r = 1; r <= RowCount; ++r) {
        TPolozka& p = t.row(r);
        bool clear = false;
        // The counter rises only for a row of that model, so the first one stays and later ones
        // lose model and address.
        if (p.Typ == Kz100 && ++n100 > 1)
            clear = true;
        else if (p.Typ == Kz230 && ++n230 > 1)
            clear = true;
        else if (p.Adresa == LocalAddress && p.Typ != Kz200 && p.Typ != Kz230 && p.Typ != Kz100)
            clear = true;
        if (clear) {
            p.Typ.clear();
            p.Adresa = NoAddress;
        }
    }
}

void SwitchRowsByPresence(LoaderState& s)
{
    for (int r = 1; r <= RowCount; ++r) {
        TPolozka& p = s.t.row(r);
        if (p.Adresa > LocalAddress) {
            p.Zapnuto = 0;
        } else {
            const bool announcer = p.Typ == Kz200;
            // An announcer's row is not judged by presence; it keeps the switch the scan gave it.
            if (!announcer)
                p.Zapnuto = s.t.present(p.Adresa) ? 1 : 0;
            if (p.Adresa == LocalAddress) {
                if (s.LinkState == 2 && !announcer)
                    p.Zapnuto = 0;
                if (p.Typ != s.t.device(LocalAddress).Typ)
                    p.Zapnuto = 0;
                // Must come last. With an announcer on the bus, entry 16 holds another model, so
                // the test above has just switched the announcer's row off.
                if (s.AnnouncerOnBus && announcer)
                    p.Zapnuto = 1;
            }
        }
    }
    // A second pass, so the check box rule sees every row already settled.
    for (int r = 1; r <= RowCount; ++r)
        CheckRow(s, r, s.t.row(r).Zapnuto);
}

// Settles the model between row and device. The found model wins when its kind fits the device,
// then the row's earlier model, and finally the default model of the kind.
void ShowScanResult(LoaderState& s)
{
    for (int r = 1; r <= RowCount; ++r) {
        TPolozka& p = s.t.row(r);
        if (p.Adresa > LocalAddress)
            continue;
        TZarizeni& d = s.t.device(p.Adresa);
        if (!d.Typ.isEmpty()) {
            const uint8_t k = DeviceKindOfModel(d.Typ, s.t);
            if (pairMatch(d.Druh, k)) {
                p.Typ = d.Typ;
                p.TypOEM = d.TypOEM;
                d.Druh = k;
                continue;
            }
            if (d.Druh == k) {
                // Address 16 can be shared by a serial device and an announcer, so such a row
                // keeps its own model.
                if (p.Adresa != LocalAddress) {
                    p.Typ = d.Typ;
                    p.TypOEM = d.TypOEM;
                }
                continue;
            }
        }
        if (!p.Typ.isEmpty()) {
            const uint8_t k = DeviceKindOfModel(p.Typ, s.t);
            if (pairMatch(d.Druh, k)) {
                d.Typ = p.Typ;
                d.Druh = k;
                continue;
            }
            if (d.Druh == k) {
                d.Typ = p.Typ;
                continue;
            }
        }
        p.Typ = DefaultModelOfKind(d.Druh);
        d.Typ = p.Typ;
    }
}

// Rows move, so the devices' row numbers must follow. If row 1 has address 9 and row 2 address 3,
// they swap: origin[1] = 2, hence moved[2] = 1, and the device that pointed to row 2 now points to
// row 1.
void SortRowsByAddress(DeviceTables& t)
{
    std::array<int, RowCount + 1> origin{};   // origin[new row] = former row
    for (int r = 0; r <= RowCount; ++r)
        origin[r] = r;
    for (int i = 1; i <= RowCount - 1; ++i)
        for (int j = i + 1; j <= RowCount; ++j)
            if (t.row(i).Adresa > t.row(j).Adresa) {
                std::swap(t.row(i), t.row(j));
                std::swap(origin[i], origin[j]);
            }
    std::array<int, RowCount + 1> moved{};   // moved[former row] = new row
    for (int r = 1; r <= RowCount; ++r)
        moved[origin[r]] = r;
    // Row number 0 means no row and stays as it is.
    for (auto& p : t.Periferie)
        if (p.Polozka >= 1 && p.Polozka <= RowCount)
            p.Polozka = static_cast<uint8_t>(moved[p.Polozka]);
}

QString ZebTypeOfAddress(const LoaderState& s, int address)
{
    const QString hex = AddressHex(address);
    for (const auto& e : s.deviceList)
        if (e.address.compare(hex, Qt::CaseInsensitive) == 0)
            return e.type;
    return {};
}

bool Scanner::reopen(int timeoutMs)
{
    return m_link.reopenPort(m_s.settings.ComPort, timeoutMs) == 0;
}

void Scanner::InitLink()
{
    m_view.busy(true);
    m_view.showWait(QStringLiteral("Inicializace..."));
    m_link.setCurrentBaud(115200);
    if (reopen(100))
        m_s.PortActive = true;
    m_link.identifyLocalDevice();
    m_s.LinkState = m_link.linkState();
    if (m_s.LinkState != 2) {
        // Sends the close at both panel speeds and leaves the link at 19200; SearchDevices sets
        // 115200 again itself.
        for (int baud : {9600, 19200}) {
            m_link.setCurrentBaud(baud);
            reopen(100);
            m_link.closePanel(0, 0);
        }
    }
    m_view.closeWait();
    m_view.busy(false);
}

// PortActive is raised first and dropped at each failed reopening, so callers can judge the search
// by it alone.
void Scanner::SearchDevices()
{
    m_s.PortActive = true;
    m_link.setCurrentBaud(115200);
    if (!reopen(100)) {
        m_s.PortActive = false;
        return;
    }
    m_link.identifyLocalDevice();
    m_s.LinkState = m_link.linkState();
    if (m_s.LinkState == 0 && !reopen(300)) {
        m_s.PortActive = false;
        return;
    }
    // The sort below moves rows, so a kept selection could end up on another device.
    m_s.SelectedRow = NoRow;
    RunScan();
    if (!reopen(1500)) {
        m_s.PortActive = false;
        return;
    }
    SortRowsByAddress(m_s.t);
    ShowRowsLogic(m_s);
}

void Scanner::RunScan()
{
    // Set before the port test, so the dialogs start afresh even when nothing could be scanned.
    m_s.ResetLoadLines = m_s.ResetEraseLines = true;
    if (!m_s.PortActive)
        return;
    m_view.busy(true);
    m_view.showWait(QStringLiteral("Probíhá vyhledávání zařízení..."));
    // Probes only the bus addresses; the local entry comes from identifyLocalDevice. With the
    // setting off, ScanDevices identifies the local device alone.
    if (m_s.LinkState != 2 && m_s.settings.ScanIBISAdresy) {
        for (int i = 0; i < LocalAddress; ++i) {
            m_view.drawCell(i, true);
            m_s.t.Periferie[i].Pritomen = m_link.selectIbisAddress(i) ? 1 : 0;
            m_view.drawCell(i, false);
        }
    }
    reopen(350);
    m_view.showWait(QStringLiteral("Probíhá identifikace zařízení..."));
    // The result is not used: after a broken-off scan the rows are still matched with what was
    // found so far.
    ScanDevices();
    // Must precede ShowScanResult, because it compares the row's model with the found one and
    // ShowScanResult may overwrite either.
    SwitchRowsByPresence(m_s);
    ShowScanResult(m_s);
    refreshAddressCombos();
    m_view.closeWait();
    m_view.busy(false);
}

void Scanner::refreshAddressCombos()
{
    for (int r = 1; r <= RowCount; ++r) {
        const TPolozka& p = m_s.t.row(r);
        QString text = AddressComboText(p);
        // When rows 2 and 5 both hold address 7 and device 7 points to row 5, row 2 gets an empty
        // text, so one address is shown once.
        if (m_s.t.present(p.Adresa) && m_s.t.Periferie[p.Adresa].Polozka != r)
            text.clear();
        ChangeAddress(m_s, r, text, m_asker);
    }
}

// Goes through the bus addresses and takes the local device last. An early return skips the
// clean-up and the announcer check.
bool Scanner::ScanDevices()
{
    DeviceTables& t = m_s.t;
    for (int i = 0; i <= LocalAddress; ++i) {
        TPeriferie& per = t.Periferie[i];
        if (!per.Pritomen || !(m_s.settings.ScanIBISAdresy || i == LocalAddress))
            continue;
        TZarizeni& d = per.Zarizeni;

        // A. First contact.
        if (i < LocalAddress) {
            m_view.showWait(QStringLiteral("Probíhá identifikace zařízení...") + AddressHex(i));
        } else if (m_s.LinkState == 2) {
            reopen(1500);
            std::vector<uint8_t> answer;
            // A failure here does not end the scan, unlike in the branch for a serial device
            // below.
            if (m_link.sendCommand({0x08, 0xD0, 0x9F, 0x0C}) == 0)
                m_link.receiveAnswer(answer, 255);
            d.Verze = AnnouncerVersion(answer);
        } else {
            reopen(1500);
            std::vector<uint8_t> answer;
            int rc = m_link.sendCommand({0x02, 0x06, 0x00, 0x10, 0x03});
            if (rc == 0)
                rc = m_link.receiveAnswer(answer, 255);
            if (rc != 0) {
                m_asker.error(QStringLiteral("Chyba komunikace s %1").arg(d.Typ).toStdString());
                return false;
            }
            d.Typ = LocalDeviceModel(answer);
            reopen(350);
        }

        // B. Row assignment.
        int row = per.Polozka;
        // A row number from an earlier scan holds only while that row still has this address.
        if (row != 0 && (row > RowCount || t.row(row).Adresa != i))
            row = 0;
        if (row == 0) {
            // Runs to the end, so the last fitting row wins. A bus address needs no model match,
            // but at 16 the model must agree, since an announcer's row may have the same address.
            for (int r = 1; r <= RowCount; ++r) {
                if (t.row(r).Adresa != i)
                    continue;
                if (i < LocalAddress) {
                    row = r;
                    d.Typ = t.row(r).Typ;
                } else if (t.row(r).Typ == d.Typ) {
                    row = r;
                }
            }
        }
        // Takes the first row without an address, and only then the first whose device is absent,
        // so saved rows are given up as late as possible.
        for (int r = 1; row == 0 && r <= RowCount; ++r)
            if (t.row(r).Adresa > 17)
                row = r;
        for (int r = 1; row == 0 && r <= RowCount; ++r)
            if (!t.present(t.row(r).Adresa))
                row = r;
        per.Polozka = static_cast<uint8_t>(row);
        // There can be 17 devices for ten rows; one left over keeps row number 0 and is not
        // identified.
        if (row == 0)
            continue;
        TPolozka& p = t.row(row);
        p.Zapnuto = 1;
        p.Adresa = static_cast<uint8_t>(i);
        if (i == LocalAddress)
            p.Typ = m_s.LinkState == 2 ? Kz200 : d.Typ;

        // C. Panel identification.
        if (i < LocalAddress && !identifyPanel(i, row))
            return false;

        // D. ZEB model name.
        if (m_s.zeb)
            d.TypOEM = ZebTypeOfAddress(m_s, i);
    }

    // E. Every present bus address once more.
    for (int a = 0; a < LocalAddress; ++a)
        if (t.Periferie[a].Pritomen)
            m_link.selectIbisAddress(a);

    // F. Row clean-up.
    CleanUpRows(t);

    // G. An announcer on the bus.
    m_s.AnnouncerOnBus = false;
    if (m_s.LinkState != 2) {
        // Announcer rows start switched off, and only an answer to the command below turns one on.
        for (int r = 1; r <= RowCount; ++r)
            if (t.row(r).Typ == Kz200)
                t.row(r).Zapnuto = 0;
        m_link.sleep(100);
        if (!m_link.sendIbisCommand(QByteArrayLiteral("hS")).isEmpty()) {
            m_s.AnnouncerOnBus = true;
            int row = 0;
            for (int r = 1; r <= RowCount; ++r)
                if (t.row(r).Typ == Kz200)
                    row = r;
            for (int r = 1; row == 0 && r <= RowCount; ++r)
                if (t.row(r).Adresa > 17)
                    row = r;
            for (int r = 1; row == 0 && r <= RowCount; ++r)
                if (!t.present(t.row(r).Adresa))
                    row = r;
            // This row shares address 16 with the local device, whose Polozka still points to its
            // own row. Without a free row AnnouncerOnBus stays set all the same.
            if (row != 0) {
                TPolozka& p = t.row(row);
                p.Zapnuto = 1;
                p.Typ = Kz200;
                p.Adresa = LocalAddress;
            }
        }
    }
    return true;
}

// Step C of the scan for the panel at bus address i shown in `row`; false ends the whole scan.
bool Scanner::identifyPanel(int i, int row)
{
    TZarizeni& d = m_s.t.device(i);
    d.Typ.clear();
    // The first attempt runs at 19200 even for a KZ 120 row, but the kind remembers the row's
    // model: with type byte 170 it stays KZ 120 and does not become KZ 220.
    d.Druh = m_s.t.row(row).Typ == QLatin1String("KZ 120") ? KindPanel9600 : KindPanel19200;
    d.Rychlost = 19200;

    auto portError = [&] {
        m_asker.error("Chyba komunikace.\r\nZkontroluj spojení.");
        return false;
    };
    // Two attempts, at 19200 and then 9600 baud; both the opening and the first command must
    // succeed to leave the loop.
    for (int attempt = 0;; ++attempt) {
        int rc = m_link.openPanel(i);
        if (rc == 0) {
            rc = m_link.sendCommand({0x11, 0x06, 0x01, 0x21, 0x00, 0x00, 0x00, 0x00});
            if (rc == 0)
                break;
        }
        // The opening may have succeeded and only the command failed, so the session is closed
        // before the next try.
        if (m_link.sessionOpen())
            m_link.closePanel(i, 0);
        // Tested before the attempt count, so code 80 ends the whole scan at once, while a panel
        // silent at both speeds just becomes unknown and the scan goes on.
        if (rc == 80)
            return portError();
        if (attempt == 1) {
            d.Druh = KindUnknown;
            return true;
        }
        d.Druh = KindPanel9600;
        d.Rychlost = 9600;
    }

    // A reference to the link's own buffer, not a copy. Byte 48 is the type byte for
    // IdentifyPanel; 0 after a failed read matches none of its type rules.
    auto& header = m_link.panelHeader();
    std::vector<uint8_t> answer;
    if (m_link.sendCommand({0x12, 0x04, 0x08, 0x00, 0x20, 0x01}) == 0 && m_link.receiveAnswer(answer, 255) == 0
        && !answer.empty())
        header[48] = answer[0];
    else
        header[48] = 0;

    int panelDigit = 0;
    // Reads at 0x1F and, if that does not begin "PANEL", at 0x1F + 0x80 = 0x9F.
    for (uint8_t bank : {uint8_t(0x00), uint8_t(0x80)}) {
        answer.clear();
        if (m_link.sendCommand({0x12, 0x04, 0x08, 0xD0, static_cast<uint8_t>(0x1F + bank), 0x10}) == 0)
            m_link.receiveAnswer(answer, 16);
        // Pads a short or missing answer to exactly 16 bytes, so the copy replaces the old start
        // of the header and leaves byte 48 alone.
        answer.resize(16, 0);
        std::copy(answer.begin(), answer.end(), header.begin());
        const int digit = PanelDigit(answer);
        if (digit >= 0) {
            panelDigit = digit;
            break;
        }
    }

    // The panel session must end before the version query, which goes out as a plain IBIS command.
    m_link.closePanel(i, 0);
    m_link.sleep(100);
    reopen(1500);

    // The address is one character counted from "0": 3 gives "aV3", 10 gives "aV:". An empty
    // answer is asked for once more after 300 ms.
    const QByteArray query = QByteArrayLiteral("aV") + char(0x30 + i);
    QByteArray raw = m_link.sendIbisCommand(query);
    if (raw.isEmpty()) {
        m_link.sleep(300);
        raw = m_link.sendIbisCommand(query);
    }
    reopen(350);
    const QString answerText = bytesToText(raw);
    const VersionParts parts = ParseVersionAnswer(answerText);

    const PanelModel model = IdentifyPanel(d.Druh, header[48], panelDigit, parts.hwId, parts.flash, answerText);
    d.Druh = model.kind;
    d.Typ = model.typ;
    // No rule gave a model, so the header is read again for the KZ 170 signs. If they are missing
    // too, the model stays empty and ShowScanResult fills it in.
    if (d.Typ.isEmpty()) {
        m_link.readPanelHeader(i, 1, false);
        if (m_link.sessionOpen())
            m_link.closePanel(i, 0);
        if (header[48] == 99 || answerText.startsWith(QLatin1String("aVGadro"))) {
            d.Druh = KindKz170;
            d.Typ = QStringLiteral("KZ 170");
        }
    }
    // The version text is the flash part if there is one, empty for a KZ 170, and otherwise the
    // first 48 header bytes.
    if (!parts.flash.isEmpty())
        d.Verze = parts.flash;
    else if (d.Druh == KindKz170)
        d.Verze.clear();
    else
        d.Verze = bytesToText(reinterpret_cast<const char*>(header.data()), 48);
    d.Odpoved = parts.version.isEmpty() ? answerText : parts.version;
    return true;
}

} // namespace kzloader
