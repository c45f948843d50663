#pragma once
// Loading files into the devices: a panel's flash from an Intel HEX image (erase, record-by-record upload,
// close with its report), and the local device's memory (databases, configuration, programs, restarts).
// Every operation returns a result code (0 = success) and shows its own messages.
#include "common/core/intelhex.h"
#include "loader/core/devicelink.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kezo::loader {

enum FileKind { DataFile = 0, ProgramFile = 1, ConfigFile = 2 };

// Program image size classes (bytes 2 and 3 of the image).
int programSizeClass(uint8_t b2, uint8_t b3);

class FlashLoader {
public:
    FlashLoader(DeviceLink& link, Choices& choices);

    // Panels (IBIS address 0-15) and the local device (16).
    uint8_t loadFileIntoPanel(int a, const QString& file, int fileKind);
    uint8_t erasePanelFlash(int a, int eraseKind);
    uint8_t eraseFlash(int a, int eraseKind);
    // Sends the data records of an Intel HEX text inside an open session.
    uint8_t uploadIntelHex(std::string_view text, int eraseKind);

    // Program image for the on-board computer or the announcer, with its checksums written in.
    uint8_t readIntelHexImage(const QString& file, int& sizeClass);
    uint8_t readIntelHexImageText(std::string_view text, int& sizeClass);
    // Checks one record of a program file and stores its data bytes at the running count.
    uint8_t readIntelHexRecord(const ihex::Record& rec, std::vector<uint8_t>& image, uint32_t& count);
    std::vector<uint8_t> ProgramImage;

    // The local device.
    uint8_t getFlashBase(uint32_t& base);
    uint8_t pollDevice();
    uint8_t restartDevice(int k);
    uint8_t listFlashDatabases();
    const std::vector<DatabaseEntry>& databases() const { return m_databases; }
    bool appendEnabled() const { return m_appendEnabled; }
    uint8_t loadDataIntoFlash(const QString& file);
    uint8_t loadConfigIntoComputer(const QString& file);
    uint8_t loadProgramIntoComputer(const QString& file);
    uint8_t loadProgramIntoAnnouncer(const QString& file);
    uint8_t showMemoryInfo();
    // Reads the first 12304 bytes of a panel's flash into `path` (written whole or not at all).
    uint8_t readFlashImage(int a, const QString& path);

    static constexpr int kConfigSize = 6156;
    static constexpr int kPollBudget = 32; // polls of one erase before it counts as failed
    // Largest file the loader reads into memory.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

private:
    bool readFile(const QString& file, std::string& out);
    uint8_t waitErased(int sleepMs);
    uint8_t eraseComputerBlocks(uint32_t from, uint32_t last);
    uint8_t writeComputerMemory(uint32_t address, const uint8_t* data, int size, bool progress);
    std::string localModel() const;
    void commError();

    DeviceLink& m_link;
    Choices& m_choices;
    std::vector<DatabaseEntry> m_databases;
    bool m_appendEnabled = false;
};

} // namespace kezo::loader
