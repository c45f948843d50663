/*
 * Derives a device kind from a model name and back, and sets the start state of the tables. The
 * kind comes from number substrings tested in a fixed order, where a later match overrides an
 * earlier one. For two models the devices present on the bus have the last word.
 */
#include "loader/core/devices.h"

namespace kzloader {

void DeviceTables::reset()
{
    for (auto& p : Periferie)
        p = TPeriferie{};
    // Pritomen stays 0, so present(16) is false although the entry already has a model and a kind.
    Periferie[LocalAddress].Zarizeni.Typ = QStringLiteral("KZ 100");
    Periferie[LocalAddress].Zarizeni.Druh = KindComputer;
    for (auto& r : PolozkyStore)
        r = TPolozka{};
}

uint8_t DeviceKindOfModel(const QString& name)
{
    auto has = [&](std::initializer_list<const char*> parts) {
        for (const char* p : parts)
            if (name.contains(QLatin1String(p)))
                return true;
        return false;
    };
    uint8_t kind = has({"100", "230"}) ? KindComputer : KindUnknown;
    if (has({"110", "210"}))
        kind = KindPanel19200;
    // Must follow the "210" test: "KZ 210F" contains both, gets KindPanel19200 first and
    // KindFlash19200 here.
    if (has({"210F", "214", "224", "228", "270", "310", "370", "410"}))
        kind = KindFlash19200;
    if (has({"130", "150", "180", "190"}))
        kind = KindKz150;
    else if (has({"220"}))
        kind = KindFlash9600;
    else if (has({"120"}))
        kind = KindPanel9600;
    if (has({"200"}))
        kind = KindAnnouncer;
    else if (has({"170"}))
        kind = KindKz170;
    return kind;
}

uint8_t DeviceKindOfModel(const QString& name, const DeviceTables& tables)
{
    uint8_t kind = DeviceKindOfModel(name);
    if (name.contains(QLatin1String("224")) || name.contains(QLatin1String("228"))) {
        // There is no early exit, so with several matches the highest address decides.
        for (int a = 0; a < LocalAddress; ++a)
            if (tables.Periferie[a].Pritomen && tables.device(a).Typ == name)
                kind = tables.device(a).Druh;
    }
    return kind;
}

QString DefaultModelOfKind(int kind)
{
    // Indexed by the kind's value, so order and bound must follow the enum.
    static const char* const names[] = {"???",    "KZ 100", "KZ 210", "KZ 210F", "KZ 120",
                                        "KZ 220", "KZ 150", "KZ 170", "KZ 200"};
    if (kind < 0 || kind > 8)
        return QStringLiteral("???");
    return QString::fromLatin1(names[kind]);
}

bool IsZebEdition(const QString& title)
{
    return title.left(3) == QLatin1String("ZEB");
}

QString AddressHex(int address)
{
    // There is no range check: NoAddress (99) would come out as "63".
    return QString::number(address, 16).toUpper();
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

} // namespace kzloader
