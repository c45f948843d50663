#pragma once
// The loader's two device tables: what is on the line (`Periferie`, IBIS addresses 0-15 and the local device at 16)
// and what the user wants to load where (`Polozky`, the ten rows of the main window).
#include <QString>
#include <array>
#include <cstdint>

namespace kzloader {

constexpr int LocalAddress = 16;   // Periferie entry of the local device (interface, on-board computer, announcer)
constexpr int NoAddress = 99;      // a row without address / no device selected
constexpr int RowCount = 10;
constexpr int NoRow = 99;
inline const QString NoFile = QStringLiteral("---");

// Device kinds (`Druh`).
enum : uint8_t {
    KindUnknown = 0,
    KindComputer = 1,     // on-board computer or local interface device
    KindPanel19200 = 2,
    KindFlash19200 = 3,
    KindPanel9600 = 4,
    KindFlash9600 = 5,
    KindKz150 = 6,        // KZ 130/150/180/190 family
    KindKz170 = 7,
    KindAnnouncer = 8,
};

struct TZarizeni {
    uint8_t Druh = KindUnknown;
    QString Typ;
    QString TypOEM;
    int16_t Rychlost = 19200;
    QString Verze;
    QString Odpoved;
};

struct TPeriferie {
    uint8_t Pritomen = 0;
    TZarizeni Zarizeni;
    uint8_t Polozka = 0;   // row 1-10 showing this device, 0 = none
};

struct TPolozka {
    uint8_t Zapnuto = 0;
    QString Typ;
    QString TypOEM;
    uint8_t Adresa = NoAddress;   // 0-15, 16 = local device, 99 = none
    QString ssKonfigurace = NoFile;
    QString ssData = NoFile;
    QString ssProgram = NoFile;
};

struct DeviceTables {
    std::array<TPeriferie, 17> Periferie{};
    std::array<TPolozka, RowCount + 1> PolozkyStore{};   // index 0 unused: rows are 1-10

    DeviceTables() { reset(); }
    // Start values of the loader: nothing present, entry 16 a KZ 100, ten empty rows.
    void reset();

    TPolozka& row(int r) { return PolozkyStore.at(static_cast<size_t>(r)); }
    const TPolozka& row(int r) const { return PolozkyStore.at(static_cast<size_t>(r)); }
    TZarizeni& device(int address) { return Periferie.at(static_cast<size_t>(address)).Zarizeni; }
    const TZarizeni& device(int address) const { return Periferie.at(static_cast<size_t>(address)).Zarizeni; }
    // Device present at an address 0-16; false for anything else (99 included).
    bool present(int address) const { return address >= 0 && address <= LocalAddress && Periferie[address].Pritomen; }
};

// Kind 0-8 of a model name by the substrings it contains; "KZ 224"/"KZ 228" take the kind of a present bus device
// of exactly that name (the scan may have found it at 9600 baud).
uint8_t DeviceKindOfModel(const QString& name, const DeviceTables& tables);
uint8_t DeviceKindOfModel(const QString& name);   // without the device table
// Default model name of a kind ("???" for 0 and unknown kinds).
QString DefaultModelOfKind(int kind);

// The ZEB edition runs when the application title begins with "ZEB".
bool IsZebEdition(const QString& title);
// Model name as the edition shows it.
inline const QString& ShownName(const TZarizeni& d, bool zeb) { return zeb ? d.TypOEM : d.Typ; }
inline const QString& ShownName(const TPolozka& p, bool zeb) { return zeb ? p.TypOEM : p.Typ; }

// Upper-case hexadecimal digits of an address ("10" for the local device).
QString AddressHex(int address);
// Value of a hexadecimal digit 0-9, A-F, a-f; -1 otherwise.
int HexDigit(QChar c);

} // namespace kzloader
