/*
 * Loads Intel HEX programs and binary data into flash through a DeviceLink, for panels, the local
 * computer and an announcer, and also erases, lists and reads flash back. loadFileIntoPanel is the
 * dispatcher: a computer or announcer gets its own routine, while a panel is opened, identified,
 * erased, written straight from the HEX text and closed. Program files for the local device are
 * first built into ProgramImage with their checksums and then sent in blocks. Nearly every step
 * reports a code that must be checked before the next. The link's TxBuffer and RxBuffer are
 * shared, so an answer has to be used before the next exchange.
 */
#include "loader/core/flashload.h"

#include "common/core/intelhex.h"
#include "loader/core/framing.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

namespace kezo::loader {

namespace {

// The loader reads a record by character position: what follows its checksum is not read, an empty line is
// damaged, and a record carries at most 122 data bytes.
ihex::ReadOptions hexOptions()
{
    ihex::ReadOptions o;
    o.skipEmptyLines = false;
    o.trailing = ihex::ReadOptions::Trailing::Anything;
    o.maxData = 122;
    return o;
}

// Folds the reader's errors into two result codes. Error::None would also come out as NotIntelHex,
// so callers test for it first.
uint8_t hexErrorCode(ihex::Error e)
{
    return e == ihex::Error::BadChecksum ? code::FileChecksum : code::NotIntelHex;
}

// A panel write carries a 24-bit address.
constexpr uint64_t kPanelAddressEnd = 0x1000000;

// The data records of a panel upload in file order, each with its address (record address plus the bases of
// types 02 and 04) and its bytes, handed to `send` until it returns a code other than 0. Also sums every record's
// count into `total` when given. Result: 0 at the end record; 67 or 69 at a damaged line, 67 when the lines run
// out first; 66 at data that reaches beyond 24 bits (never wrapped to the bottom of the flash); or `send`'s code.
template <class Send>
uint8_t walkUpload(std::string_view text, Send send, uint64_t* total = nullptr)
{
    ihex::RecordReader reader(text, hexOptions());
    ihex::Record rec;
    uint64_t b2 = 0, b4 = 0;
    while (reader.next(rec)) {
        const size_t n = rec.data.size();
        if (total)
            *total += n;
        // A type above 05 stops the walk. Types 03 and 05, empty data records, end records that
        // carry data, and base records without exactly two bytes match no branch below and are
        // passed over.
        if (rec.type > ihex::StartLinear)
            return code::NotIntelHex;
        if (rec.type == ihex::Data && n > 0) {
            // Both bases are added and a record of one type does not clear the other. The sum is
            // kept in 64 bits, so a large type 04 base shows up as out of range instead of
            // wrapping to a low address.
            const uint64_t at = rec.address + b2 + b4;
            // The end is exclusive: 16 bytes at 0xFFFFF0 end at 0x1000000 and still pass, one byte
            // more is refused.
            if (at + n > kPanelAddressEnd)
                return code::ProgramRange;
            if (const uint8_t rc = send(uint32_t(at), rec.data); rc != code::Ok)
                return rc;
        } else if (rec.type == ihex::EndOfFile && n == 0) {
            return code::Ok;
        } else if ((rec.type == ihex::ExtendedSegment || rec.type == ihex::ExtendedLinear) && n == 2) {
            // The two bytes are high byte first. For type 02 the division keeps just the top four
            // bits, so 0x1000 and 0x1FFF both give 0x10000; for type 04 the value 0x0001 gives
            // 0x10000.
            const uint64_t value = uint64_t(rec.data[0] << 8 | rec.data[1]);
            if (rec.type == ihex::ExtendedSegment)
                b2 = (value / 4096) * 65536;
            else
                b4 = value * 65536;
        }
    }
    return reader.error() == ihex::Error::None ? code::NotIntelHex : hexErrorCode(reader.error());
}

std::string fileName(const QString& file)
{
    return QFileInfo(file).fileName().toStdString();
}

std::string hex4(uint16_t v)
{
    return hexByte2(uint8_t(v >> 8)) + hexByte2(uint8_t(v));
}

} // namespace

// Derives the program size from bytes 2 and 3 of an image. The recognised pairs 00 00, 01 FF and
// 02 FE each add up to 0 modulo 256, so the second byte confirms the first. Anything else,
// including FF FF from erased or unfilled memory, is class 3, undetermined.
int programSizeClass(uint8_t b2, uint8_t b3)
{
    if (b2 == 0x00 && b3 == 0x00)
        return 0;
    if (b2 == 0x01 && b3 == 0xFF)
        return 1;
    if (b2 == 0x02 && b3 == 0xFE)
        return 2;
    return 3;
}

FlashLoader::FlashLoader(DeviceLink& link, Choices& choices) : m_link(link), m_choices(choices) {}

// Reads the whole file into memory, refusing one larger than kMaxFileSize before a byte is read.
// The error test after readAll catches a read that broke off partway. `out` is assigned at the
// very end, so it keeps its old content on failure.
bool FlashLoader::readFile(const QString& file, std::string& out)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFileSize)
        return false;
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    out.assign(data.constData(), size_t(data.size()));
    return true;
}

// Takes the name from the link's device table at the fixed local address, so it names the device
// on this end of the link, not the panel being loaded.
std::string FlashLoader::localModel() const
{
    return m_link.tables().Periferie[kzloader::LocalAddress].Zarizeni.Typ.toStdString();
}

// Shows the message and nothing more: the caller still has to return a code and close any progress
// display itself.
void FlashLoader::commError()
{
    m_link.prompts().error(fillS("Chyba komunikace s %s", {localModel()}));
}

// ---- panels ----

uint8_t FlashLoader::loadFileIntoPanel(int a, const QString& file, int fileKind)
{
    // Data and control run in this order: check the file, open the panel, read its type byte,
    // compare it with the file, erase, write, close. Whatever can be refused from the file's first
    // line or its addresses is refused before the panel is opened.
    const std::string model = m_link.modelName(a);
    const std::string addr = DeviceLink::addressText(a);
    Prompts& prompts = m_link.prompts();
    if (!QFileInfo(file).isFile()) {
        prompts.error(fillS("%s (adresa $%s): Soubor neexistuje!", {model, addr}));
        return code::NoFile;
    }
    auto& dev = m_link.device(a);
    // The local computer takes raw data and configuration files as well as HEX programs, so it
    // branches off before the HEX checks. An unknown fileKind does nothing and returns Ok.
    if (dev.Druh == kzloader::KindComputer) {
        switch (fileKind) {
        case DataFile: return loadDataIntoFlash(file);
        case ProgramFile: return loadProgramIntoComputer(file);
        case ConfigFile: return loadConfigIntoComputer(file);
        default: return code::Ok;
        }
    }
    // With an announcer on the link fileKind is not consulted: whatever file was chosen is loaded
    // as its program.
    if (m_link.linkState() == link::Announcer)
        return loadProgramIntoAnnouncer(file);

    std::string text;
    if (!readFile(file, text)) {
        prompts.error(fillS("%s (adresa $%s): Soubor nelze přečíst", {model, addr}));
        return code::NoFile;
    }
    // Reads a single record, just to learn the file's type byte. A file that yields no record ends
    // here, with a separate message for a wrong checksum.
    ihex::RecordReader lines(text, hexOptions());
    ihex::Record first;
    if (!lines.next(first)) {
        if (lines.error() == ihex::Error::BadChecksum) {
            prompts.error(
                fillS("%s (adresa $%s): Chyba kontrolního součtu v souboru %s", {model, addr, fileName(file)}));
            return code::FileChecksum;
        }
        prompts.error(fillS("%s (adresa $%s): Soubor není typu IntelHEX", {model, addr}));
        return code::NotIntelHex;
    }
    // Characters 10-11 of the first line, whatever its type: its first data byte, or the checksum of an empty
    // record.
    const uint8_t emptyChecksum = uint8_t(0x100 - ((first.address >> 8) + (first.address & 0xFF) + first.type));
    // Example for the empty case: the end record ":00000001FF" has address 0 and type 1, so
    // emptyChecksum is 0x100 - 1 = 0xFF, the same two characters that stand in the line.
    const uint8_t fileType = first.data.empty() ? emptyChecksum : first.data[0];
    // An address beyond 24 bits would wrap to the bottom of the flash: refused before anything is erased.
    if (walkUpload(text, [](uint32_t, const std::vector<uint8_t>&) { return code::Ok; }) == code::ProgramRange) {
        // This dry run acts on the address range alone. Damage further down the file gives another
        // code here and is reported when uploadIntelHex walks the same text again.
        prompts.error(fillS("%s (adresa $%s): Adresy v souboru jsou mimo rozsah paměti Flash", {model, addr}));
        return code::ProgramRange;
    }
    const uint8_t druh = dev.Druh;

    uint8_t rc = m_link.openPanel(a);
    if (rc != code::Ok)
        return rc;
    // The reopen keeps the baud rate and changes the wait argument: 100 for ordinary commands, 350
    // before the erase, then 100 again for the upload.
    m_link.reopenPortWait(int32_t(m_link.CurrentBaud), 100);
    // In a relay frame the second byte counts what follows it: here 0x06 for six bytes. Change the
    // two together.
    rc = m_link.sendCommand({frame::Relay, 0x06, 0x01, 0x21, 0x00, 0x00, 0x00, 0x00}, Shape::Service);
    if (rc == code::Ok && druh == kzloader::KindPanel9600) {
        rc = m_link.sendCommand({frame::Relay, 0x02, 0x12, 0x00}, Shape::Service);
        m_link.sleeper().sleep(50);
    }
    // Fetches the panel's type byte, with one of two requests. The first uses read command 0x06 on
    // flash address 0x00000F, low address byte first, for one byte. An answer without data counts
    // as a timeout. `type` is overwritten even on failure, so it means something only when the
    // result is Ok.
    auto readType = [&](bool flash0F, uint8_t& type) {
        uint8_t r = flash0F ? m_link.sendCommand({frame::RelayAnswer, 0x05, 0x06, 0x0F, 0x00, 0x00, 0x01}, Shape::Service)
                            : m_link.sendCommand({frame::RelayAnswer, 0x04, 0x08, 0x00, 0x20, 0x01}, Shape::Service);
        if (r != code::Ok)
            return r;
        int size = 255;
        r = m_link.receiveAnswer(m_link.RxBuffer.data(), size);
        if (r == code::Ok && size < 1)
            r = code::Timeout;
        type = m_link.RxBuffer[0];
        return r;
    };
    uint8_t panelType = 0;
    if (rc == code::Ok)
        rc = readType(druh == kzloader::KindFlash19200, panelType);
    if (rc != code::Ok) {
        m_link.closePanel(a, 1);
        return rc;
    }
    // This kind has a fixed type of 99 (0x63) whatever it answered, so a data file for it must
    // start with byte 0x63.
    if (druh == kzloader::KindKz170)
        panelType = 99;
    // The types must be equal, with one exception in one direction: a panel of type 0xAB also
    // accepts a file of type 0xAD, but not the reverse.
    auto fits = [&] { return fileType == panelType || (panelType == 0xAB && fileType == 0xAD); };
    // A mismatch on the flash byte gets a second chance: the type is read again with the other
    // request and replaces the first value before the tests below.
    if (druh == kzloader::KindFlash19200 && fileKind == DataFile && !fits()) {
        rc = readType(false, panelType);
        if (rc != code::Ok) {
            m_link.closePanel(a, 1);
            return rc;
        }
    }
    const bool flashKind = druh == kzloader::KindFlash19200 || druh == kzloader::KindFlash9600;
    // 0xFF is what erased flash reads as, so there is no program for the data to belong to. This
    // stands before the version test because a data file that itself starts with 0xFF would pass
    // fits().
    if (flashKind && fileKind == DataFile && panelType == 0xFF) {
        m_link.closePanel(a, 9, fillS("%s (adresa $%s): Nejprve je nutno nahrát program", {model, addr}));
        return code::NoProgram;
    }
    // Just data files have to match the panel; a program file replaces what the type byte belongs
    // to and is let through.
    if (fileKind == DataFile && !fits()) {
        m_link.closePanel(a, 9, fillS("U panelu %s (adresa $%s) nesouhlasí verze programu a verze dat ($%s-$%s)",
                                      {model, addr, hexByte2(panelType), hexByte2(fileType)}));
        return code::VersionMismatch;
    }
    // Flash panels get 2 for data and 1 for anything else, other panels 0. eraseFlash may turn its
    // own copy into 3, but the value here stays 0, so uploadIntelHex still picks the write command
    // for panels without the flash kinds.
    const int eraseKind = flashKind ? (fileKind == DataFile ? 2 : 1) : 0;

    Progress& progress = m_link.progress();
    progress.setCaption("Mazání");
    m_link.reopenPortWait(int32_t(m_link.CurrentBaud), 350);
    rc = eraseFlash(a, eraseKind);
    if (rc != code::Ok) {
        m_link.closePanel(a, 0);
        return rc;
    }
    m_link.reopenPortWait(int32_t(m_link.CurrentBaud), 100);
    progress.setCaption("Nahrávání");
    progress.setInfoText(fillS(fileKind == DataFile ? "Probíhá nahrávání dat %s (adresa $%s)"
                                                    : "Probíhá nahrávání programu %s (adresa $%s)",
                               {model, addr}));
    // The flag is up just for the upload. uploadIntelHex reports failures by code, so the next
    // line takes it down after a failed upload too.
    m_link.UploadActive = true;
    rc = uploadIntelHex(text, eraseKind);
    m_link.UploadActive = false;
    if (rc != code::Ok)
        prompts.info("1: " + std::to_string(rc));
    // Sent after a complete program upload to a flash panel and not after a broken one. It has the
    // layout of a 0x05 write: address 0x000005, low byte first, then four bytes of 0x55. A failure
    // here turns the whole load into a communication error.
    if (eraseKind == 1 && rc == code::Ok) {
        const uint8_t r2 = m_link.sendCommand({frame::Relay, 0x08, 0x05, 0x05, 0x00, 0x00, 0x55, 0x55, 0x55, 0x55},
                                              Shape::Service);
        if (r2 != code::Ok) {
            prompts.info("2: " + std::to_string(r2));
            rc = code::WriteComm;
        }
    }
    // Goes out after a failed upload as well, and its own result is ignored, so rc still describes
    // the upload.
    if (eraseKind != 0 || dev.Typ.contains(QLatin1String("210")))
        m_link.sendCommand({frame::Relay, 0x02, 0x15, 0x55}, Shape::Service);
    // Each branch closes the panel once, with a message for the codes the upload can end in.
    // Success goes through the default branch.
    switch (rc) {
    case code::NotIntelHex:
        m_link.closePanel(a, 9, fillS("%s (adresa $%s): Chyba formátu IntelHEX", {model, addr}));
        break;
    case code::WriteComm:
        m_link.closePanel(a, 9, fillS("%s (adresa $%s): Chyba komunikace", {model, addr}));
        break;
    case code::FileChecksum:
        m_link.closePanel(a, 9, fillS("%s (adresa $%s): Chyba kontrolního součtu", {model, addr}));
        break;
    default:
        m_link.closePanel(a, 0);
        break;
    }
    return rc;
}

// Erases without loading anything: opens the panel, sends the same opening commands as
// loadFileIntoPanel and hands over to eraseFlash. The caller chooses eraseKind, which eraseFlash
// may still replace according to the panel's kind.
uint8_t FlashLoader::erasePanelFlash(int a, int eraseKind)
{
    uint8_t rc = m_link.openPanel(a);
    if (rc != code::Ok)
        return rc;
    m_link.reopenPortWait(int32_t(m_link.CurrentBaud), 350);
    rc = m_link.sendCommand({frame::Relay, 0x06, 0x01, 0x21, 0x00, 0x00, 0x00, 0x00}, Shape::Service);
    if (rc == code::Ok && m_link.device(a).Druh == kzloader::KindPanel9600) {
        rc = m_link.sendCommand({frame::Relay, 0x02, 0x12, 0x00}, Shape::Service);
        m_link.sleeper().sleep(50);
    }
    m_link.progress().setCaption("Mazání");
    if (rc == code::Ok)
        rc = eraseFlash(a, eraseKind);
    // eraseFlash closes the panel itself when its preparatory command fails, so the panel is
    // closed here just when the session is still open.
    if (m_link.SessionOpen)
        m_link.closePanel(a, 0);
    return rc;
}

// Waits for the reply to an erase command that has already been sent. A timeout means the device
// is still busy and the loop goes on; any other code, success or error, ends it at once. With
// sleepMs 0 there is no extra pause between the polls.
uint8_t FlashLoader::waitErased(int sleepMs)
{
    // The polls are counted so that a device that never answers ends the wait with its code.
    uint8_t rc = code::Timeout;
    for (int polls = 0; polls < kPollBudget && rc == code::Timeout; ++polls) {
        if (sleepMs > 0)
            m_link.sleeper().sleep(sleepMs);
        rc = m_link.com().readReply();
        m_link.progress().step();
    }
    return rc;
}

// Sends the erase commands for one panel and waits for the reply to each. Kind 0 is eight
// commands, one per sector, kinds 1 and 2 are one command each for flash panels, and kind 3 is one
// command after a preparatory write. The session must be open, and it stays open except when that
// preparatory write fails.
uint8_t FlashLoader::eraseFlash(int a, int eraseKind)
{
    const std::string model = m_link.modelName(a);
    const std::string addr = DeviceLink::addressText(a);
    Progress& progress = m_link.progress();
    m_link.showPanelProgress(a);
    const uint8_t druh = m_link.device(a).Druh;
    // The panel's kind overrides the caller's choice, so these three get the single erase command
    // whatever eraseKind came in.
    if (druh == kzloader::KindPanel19200 || druh == kzloader::KindPanel9600 || druh == kzloader::KindKz170)
        eraseKind = 3;
    uint8_t rc = code::Ok;
    if (eraseKind == 3) {
        // This has the layout of a 0x05 write with one zero byte for address 0. It must succeed
        // before the erase; on failure the panel and the progress display are closed here.
        rc = m_link.sendCommand({frame::Relay, 0x05, 0x05, 0x00, 0x00, 0x00, 0x00}, Shape::Service);
        if (rc != code::Ok) {
            m_link.closePanel(a, 3);
            progress.close();
            return rc;
        }
    }
    const std::string text = fillS("Probíhá mazání paměti Flash v panelu %s (adresa $%s)", {model, addr});
    progress.setInfoText(text);
    std::vector<std::vector<uint8_t>> commands;
    switch (eraseKind) {
    case 0:
        for (uint8_t s = 0; s < 8; ++s)
            commands.push_back({0x03, s});
        break;
    case 1: commands.push_back({0x22, 0x00}); break;
    case 2: commands.push_back({0x23}); break;
    default:
        // KindPanel9600 takes the bare command byte, the other kinds an extra zero. The frame's
        // length byte below comes from the vector's size and follows along.
        commands.push_back(druh == kzloader::KindPanel9600 ? std::vector<uint8_t>{0x07} : std::vector<uint8_t>{0x07, 0x00});
        break;
    }
    for (size_t i = 0; i < commands.size(); ++i) {
        if (eraseKind == 0)
            progress.setInfoText(text + " (sec." + std::to_string(i) + ")");
        const auto& c = commands[i];
        m_link.TxBuffer[0] = frame::Relay;
        m_link.TxBuffer[1] = uint8_t(c.size());
        std::copy(c.begin(), c.end(), m_link.TxBuffer.begin() + 2);
        // The raw send leaves the reply to the loop below, which can wait much longer for it. The
        // frame is two bytes longer than the command, for the relay code and the length byte.
        rc = m_link.sendRawFrame(int(c.size()) + 2, Shape::Service);
        // Declared outside the loop so the message below can show how many polls were used; 0
        // means the frame itself could not be sent.
        int polls = 0;
        if (rc == code::Ok) {
            rc = code::Timeout;
            for (; polls < kPollBudget && rc == code::Timeout; ++polls) {
                m_link.sleeper().sleep(700);
                rc = m_link.com().readReply();
                progress.step();
            }
        }
        // The first failure ends the whole erase: with kind 0 the sectors after it are left
        // untouched.
        if (rc != code::Ok) {
            m_link.prompts().info("Info: " + std::to_string(polls) + "/" + std::to_string(kPollBudget) + " "
                                  + std::to_string(rc));
            break;
        }
    }
    progress.close();
    progress.repaintDialogs();
    if (rc != code::Ok) {
        m_link.prompts().error(fillS("Chyba mazání paměti Flash v panelu %s (adresa $%s)", {model, addr}) + " "
                               + std::to_string(rc));
        return rc;
    }
    return code::Ok;
}

// Walks the text twice: once to add up the byte count for the progress scale, once to send. Each
// data record becomes one write frame at its own address, so gaps in the file stay unwritten. The
// flash must have been erased before, with the same eraseKind.
uint8_t FlashLoader::uploadIntelHex(std::string_view text, int eraseKind)
{
    Progress& progress = m_link.progress();
    uint64_t total = 0;
    walkUpload(text, [](uint32_t, const std::vector<uint8_t>&) { return code::Ok; }, &total);
    const uint8_t writeCommand = eraseKind == 0 ? 0x05 : 0x24;
    uint64_t sent = 0;
    int shown = -1;
    const uint8_t rc = walkUpload(text, [&](uint32_t at, const std::vector<uint8_t>& data) {
        const size_t n = data.size();
        m_link.TxBuffer[0] = frame::Relay;
        // The count covers the command, three address bytes and the data. A 16-byte record for
        // 0x012345 gives count 20, address bytes 45 23 01 and a frame of 22 bytes. The largest
        // record, 122 bytes, gives count 126 and still fits the byte.
        m_link.TxBuffer[1] = uint8_t(n + 4);
        m_link.TxBuffer[2] = writeCommand;
        m_link.TxBuffer[3] = uint8_t(at);
        m_link.TxBuffer[4] = uint8_t(at >> 8);
        m_link.TxBuffer[5] = uint8_t(at >> 16);
        std::copy(data.begin(), data.end(), m_link.TxBuffer.begin() + 6);
        // Every send failure becomes WriteComm, which keeps it apart from the file errors that
        // walkUpload returns.
        if (m_link.sendCommand(int(n) + 6, Shape::Service) != code::Ok)
            return code::WriteComm;
        sent += n;
        // Scales to 0..32: 512 of 1024 bytes gives 16. The display is touched just when the value
        // changes, at most 33 times however many records there are.
        const int pos = total ? int(32 * sent / total) : 32;
        if (pos != shown) {
            shown = pos;
            progress.setPosition(pos);
        }
        return code::Ok;
    });
    // The total also counts the bytes of base records, which are not added to `sent`, so the last
    // step may fall short of 32.
    progress.setPosition(32);
    return rc;
}

// ---- program images ----

uint8_t FlashLoader::readIntelHexImage(const QString& file, int& sizeClass)
{
    std::string text;
    if (!readFile(file, text)) {
        m_link.prompts().error(localModel() + ": " + fillS("Soubor %s nelze přečíst", {fileName(file)}));
        return code::NoFile;
    }
    return readIntelHexImageText(text, sizeClass);
}

// Builds ProgramImage from the text and returns its size class. Records are appended by
// readIntelHexRecord, and for a computer the checksum words are then written into the image. The
// image is overwritten from the start, so after any code but Ok it must not be sent.
uint8_t FlashLoader::readIntelHexImageText(std::string_view text, int& sizeClass)
{
    Progress& progress = m_link.progress();
    progress.setInfoText(fillS("Probíhá načítání dat %s", {localModel()}));
    const bool announcer = m_link.linkState() == link::Announcer;
    // 64 KB for an announcer, 128 KB for a computer. The 0xFF filling equals erased flash, which
    // lets the senders leave out blocks the file did not reach.
    ProgramImage.assign(announcer ? 0x10000 : 0x20000, 0xFF);
    uint32_t count = 0;
    uint8_t rc = code::Ok;
    // Every line to the end of the file; the end record is not required.
    ihex::RecordReader lines(text, hexOptions());
    ihex::Record rec;
    while (lines.next(rec)) {
        rc = readIntelHexRecord(rec, ProgramImage, count);
        if (rc != code::Ok) {
            progress.close();
            return rc;
        }
        // Reaching this line means a record was read, so the text is not empty and the division
        // holds.
        progress.setPosition(int(32 * lines.offset() / text.size()));
    }
    if (lines.error() != ihex::Error::None) {
        rc = hexErrorCode(lines.error());
        if (rc == code::NotIntelHex) {
            m_link.prompts().error(localModel() + ": Chyba formátu IntelHEX");
            progress.close();
            return rc;
        }
    }
    progress.close();
    progress.repaintDialogs();
    if (announcer) {
        sizeClass = count > 32768 ? 1 : 0;
        return rc;
    }
    auto& img = ProgramImage;
    // Bytes 2 and 3 come from the file itself, so this has to follow the reading. A file too short
    // to reach them leaves FF FF and gives class 3, for which no checksum is written.
    sizeClass = programSizeClass(img[2], img[3]);
    auto word = [&](size_t at) { return uint32_t(img[at] | img[at + 1] << 8); };
    // Stores the two's complement of the sum, low byte first. A sum of 0x12345 keeps 0x2345, and
    // 0x10000 - 0x2345 = 0xDCBB is stored as BB DC.
    auto put = [&](size_t at, uint32_t sum) {
        const uint16_t v = uint16_t(0x10000 - (sum & 0xFFFF));
        img[at] = uint8_t(v);
        img[at + 1] = uint8_t(v >> 8);
    };
    if (sizeClass <= 2) {
        // Covers the first 60 KB, starting from 0x55. The word at offset 4 lies inside the range
        // and counts with the value from the file: if that is 0, the finished range plus 0x55 adds
        // up to 0 modulo 65536.
        uint32_t s1 = 0x55;
        for (size_t at = 0; at <= 0xEFFE; at += 2)
            s1 += word(at);
        put(4, s1);
    }
    if (sizeClass == 1) {
        // Class 1 fills 64 KB, so the second sum covers 0xF000 up to the word before 0xFFFE, where
        // it is stored. showMemoryInfo reads it back at 0x10FFFE.
        uint32_t s2 = 0x55;
        for (size_t at = 0xF000; at <= 0xFFFC; at += 2)
            s2 += word(at);
        put(0xFFFE, s2);
    } else if (sizeClass == 2) {
        // Class 2 fills 128 KB: the second sum runs from 0xF000 through the upper 64 KB and leaves
        // out the last word, 0x1FFFE, which receives it. showMemoryInfo reads it back at 0x11FFFE.
        uint32_t s2 = 0x55;
        for (size_t at = 0xF000; at <= 0xFFFE; at += 2)
            s2 += word(at);
        for (size_t at = 0x10000; at < img.size() - 2; at += 2)
            s2 += word(at);
        put(img.size() - 2, s2);
    }
    return rc;
}

// Appends one record to the image and advances `count`, which is both the number of bytes so far
// and the next expected address. A refused record changes neither the image nor the count, and its
// message is shown here.
uint8_t FlashLoader::readIntelHexRecord(const ihex::Record& rec, std::vector<uint8_t>& image, uint32_t& count)
{
    const size_t n = rec.data.size();
    const uint16_t address = rec.address;
    const uint8_t type = rec.type;
    // Data must follow on without gap or overlap. Only the low 16 bits are compared: after 0x10000
    // bytes the next record has address 0 again. Base records are therefore not needed for the
    // position and are skipped below, like the end record.
    if (type > 5 || (type == 0x00 && n == 0) || (type == 0x01 && n > 0)
        || (type == 0x00 && address != (count & 0xFFFF))) {
        m_link.prompts().error(localModel() + ": Chyba formátu IntelHEX");
        return code::NotIntelHex;
    }
    if (type != 0x00)
        return code::Ok;
    uint64_t limit = image.size();
    if (m_link.linkState() == link::Announcer) {
        limit = std::min<uint64_t>(limit, 0xFFFF);
    } else if (image.size() > 3) {
        // Once the first records have filled bytes 2 and 3, the size class narrows the limit. In
        // classes 1 and 2 it stops short of the closing checksum word: with 0xFFFD bytes the last
        // offset is 0xFFFC, below 0xFFFE. Until then FF FF gives the default, the image size.
        switch (programSizeClass(image[2], image[3])) {
        case 0: limit = 0xEFFD; break;
        case 1: limit = 0xFFFD; break;
        case 2: limit = 0x1FFFD; break;
        default: break;
        }
    }
    // The sum is made in 64 bits so it cannot wrap, and the second test keeps the copy inside the
    // vector when the class limit is larger than the image.
    if (uint64_t(count) + n > limit || uint64_t(count) + n > image.size()) {
        m_link.prompts().error(localModel() + ": Adresy v souboru jsou mimo rozsah programu ve Flash");
        return code::ProgramRange;
    }
    std::copy(rec.data.begin(), rec.data.end(), image.begin() + long(count));
    count += uint32_t(n);
    return code::Ok;
}

// ---- the local device ----

uint8_t FlashLoader::getFlashBase(uint32_t& base)
{
    // Finds where the area behind the program starts, using the size bytes at offset 2 of the
    // program in the device. `base` is left alone when the read fails.
    uint8_t b[2] = {0, 0};
    const uint8_t rc = m_link.readDeviceMemory(b, 0x100002, 2);
    if (rc != code::Ok)
        return rc;
    base = 0x110000;
    // The pair is believed just when it adds up to 0 modulo 256: 02 FE gives 0x120000 and 03 FD
    // gives 0x130000. All other pairs, 01 FF and 00 00 among them, keep 0x110000.
    if (uint8_t(b[0] + b[1]) == 0) {
        if (b[0] == 2)
            base = 0x120000;
        else if (b[0] == 3)
            base = 0x130000;
    }
    return code::Ok;
}

// Asks for one byte to see whether the device answers; both the command and the answer must
// succeed. The byte lands in RxBuffer and overwrites what was there.
uint8_t FlashLoader::pollDevice()
{
    uint8_t rc = m_link.sendCommand({0x02, 0x00, 0x80, 0x00, 0x01}, Shape::Own);
    if (rc != code::Ok)
        return rc;
    int size = 1;
    return m_link.receiveAnswer(m_link.RxBuffer.data(), size);
}

// Sends one of three restart commands. 1 and 2 have their own codes; 3 and any other value share
// one, but 3 waits and polls until the device answers, while 4 just pauses briefly so that loading
// can go on.
uint8_t FlashLoader::restartDevice(int k)
{
    Sleeper& sleeper = m_link.sleeper();
    // Stops at the first answer and gives up after ten tries. The outcome is not passed on, so Ok
    // from restartDevice means the command was accepted, not that the device is back.
    auto pollUntilAlive = [&] {
        for (int i = 0; i < 10; ++i)
            if (pollDevice() == code::Ok)
                break;
    };
    if (k == 1 || k == 2) {
        const uint8_t rc = m_link.sendCommand({uint8_t(k == 1 ? 0x32 : 0x2C), 0x55}, Shape::Own);
        sleeper.sleep(1000);
        pollUntilAlive();
        return rc;
    }
    const uint8_t rc = m_link.sendCommand({0x01, 0x6D, 0x02, 0x00, 0x00, 0x80, 0x00}, Shape::Own);
    if (rc != code::Ok)
        return rc;
    if (k == 3) {
        sleeper.sleep(1000);
        pollUntilAlive();
    } else {
        sleeper.sleep(300);
    }
    return code::Ok;
}

// Follows the chain of databases in the device's flash and fills m_databases in address order.
// m_appendEnabled becomes true just when the chain ends at erased flash. On a read error the
// entries found so far stay in the list, so the code must be checked first.
uint8_t FlashLoader::listFlashDatabases()
{
    m_databases.clear();
    m_appendEnabled = false;
    uint32_t base = 0;
    uint8_t rc = getFlashBase(base);
    if (rc != code::Ok)
        return rc;
    // The first 64 KB block at the base holds the configuration, so databases start one block
    // later.
    uint64_t address = base + 0x10000;
    // The chain ends at 64 entries, at the end of flash, or where the next address would not grow.
    while (m_databases.size() < 64) {
        // 68 bytes reach just past the length field: signature at 0, name at 8, length at 64.
        uint8_t head[68];
        rc = m_link.readDeviceMemory(head, uint32_t(address), 68);
        if (rc != code::Ok)
            return rc;
        if (std::memcmp(head, "DTAKZ100", 8) != 0) {
            // No signature means the end of the chain. Four bytes of 0xFF show erased flash, where
            // another database can follow; other content rules out appending.
            m_appendEnabled = head[0] == 0xFF && head[1] == 0xFF && head[2] == 0xFF && head[3] == 0xFF;
            return code::Ok;
        }
        DatabaseEntry e;
        const char* name = reinterpret_cast<const char*>(head + 8);
        // The name field is 20 bytes and need not end in a zero, so the length is bounded.
        e.name.assign(name, strnlen(name, 20));
        e.address = uint32_t(address);
        e.length = uint32_t(head[64] | head[65] << 8 | head[66] << 16 | uint32_t(head[67]) << 24);
        m_databases.push_back(e);
        // The stored length counts from offset 64. An entry at 0x120000 with length 0x1000 is
        // followed by one at 0x121040. The sum is 64 bits wide, so a length read from erased or
        // damaged flash cannot wrap back into range.
        const uint64_t next = address + e.length + 64;
        if (e.length == 0 || next >= 0x200000 || next <= address)
            break;
        address = next;
    }
    m_appendEnabled = false;
    return code::Ok;
}

// Erases 64 KB blocks, `last` included, numbered from 0 at address 0x100000. It stops at the first
// failure and shows the message itself, so callers just return the code. When first is greater
// than last nothing is erased and the result is Ok.
uint8_t FlashLoader::eraseComputerBlocks(uint32_t first, uint32_t last)
{
    const std::string model = localModel();
    Progress& progress = m_link.progress();
    uint8_t rc = code::Ok;
    for (uint32_t b = first; b <= last && rc == code::Ok; ++b) {
        progress.setInfoText(fillS("Probíhá mazání paměti Flash %s (blok %s)", {model, std::to_string(b)}));
        m_link.setTx({0x07, uint8_t(b)});
        rc = m_link.sendRawFrame(2, Shape::Own);
        if (rc == code::Ok)
            rc = waitErased(0);
    }
    if (rc != code::Ok)
        m_link.prompts().error(fillS("Chyba mazání paměti Flash %s", {model}));
    return rc;
}

// Writes in pieces of up to 16 bytes, each with a 24-bit address, low byte first: 40 bytes go out
// as 16, 16 and 8. The range must be erased already. On failure the pieces already sent stay
// written.
uint8_t FlashLoader::writeComputerMemory(uint32_t address, const uint8_t* data, int size, bool showProgress)
{
    for (int off = 0; off < size; off += 16) {
        const int n = std::min(16, size - off);
        const uint32_t at = address + uint32_t(off);
        m_link.TxBuffer[0] = 0x05;
        m_link.TxBuffer[1] = uint8_t(at);
        m_link.TxBuffer[2] = uint8_t(at >> 8);
        m_link.TxBuffer[3] = uint8_t(at >> 16);
        std::copy_n(data + off, n, m_link.TxBuffer.begin() + 4);
        const uint8_t rc = m_link.sendCommand(n + 4, Shape::Own);
        if (rc != code::Ok)
            return rc;
        if (showProgress)
            m_link.progress().setPosition(int(32LL * (off + n) / size));
    }
    return code::Ok;
}

// Puts a file into flash as it stands, either as the first database or behind the last one. The
// choice and the size test come before the restart and the erase, so cancelling or a file that is
// too big leaves the flash unchanged.
uint8_t FlashLoader::loadDataIntoFlash(const QString& file)
{
    const std::string model = localModel();
    Progress& progress = m_link.progress();
    std::string data;
    if (!readFile(file, data)) {
        m_link.prompts().error(model + ": " + fillS("Soubor %s nelze přečíst", {fileName(file)}));
        return code::NoFile;
    }
    m_link.reopenPort(int32_t(m_link.CurrentBaud), 1500);
    if (listFlashDatabases() != code::Ok) {
        commError();
        return code::WriteComm;
    }
    const int choice = m_choices.chooseDatabase(fillS("Databáze v paměti %s", {model}), m_databases, m_appendEnabled);
    if (choice == 0)
        return code::Cancelled;
    uint64_t start = 0;
    // Choice 1 starts again at the first database position. Any other choice appends, which needs
    // an existing entry to follow, so an empty list also starts at the beginning.
    if (choice == 1 || m_databases.empty()) {
        progress.setInfoText("Probíhá kontrola paměti");
        progress.setPosition(32);
        uint32_t base = 0;
        if (getFlashBase(base) != code::Ok) {
            commError();
            return code::WriteComm;
        }
        start = base + 0x10000;
    } else {
        const auto& last = m_databases.back();
        // The same rule that listFlashDatabases uses to find the next entry; the two must agree or
        // the new database would not be found.
        start = uint64_t(last.address) + last.length + 64;
    }
    const uint64_t size = data.size();
    // The end is exclusive, so a file that ends exactly at 0x200000 fits.
    if (start + size > 0x200000) {
        m_link.prompts().error("Příliš velká databáze");
        return code::TooBig;
    }
    if (restartDevice(4) != code::Ok) {
        commError();
        return code::WriteComm;
    }
    // The result is ignored: the load goes on even if this text is not accepted.
    m_link.sendCommand({0x09, 0x01, ' ', ' ', ' ', ' ', 'L', 'o', 'a', 'd', ' ', 'd', 'a', 't', 'a', ' ', ' ', ' ', ' '},
                       Shape::Own);
    progress.setInfoText(fillS("Probíhá mazání paměti Flash %s", {model}));
    if (size > 0) {
        // Rounds up, so a block that already holds the end of an earlier database is spared. With
        // start 0x121040 and size 0x20000, first is 3 and last is 4; block 2 is kept. A start on a
        // block boundary, such as 0x120000, includes its own block 2.
        const uint32_t first = uint32_t(((start + 0xFFFF) - 0x100000) / 65536);
        const uint32_t last = uint32_t(((start + size - 1) - 0x100000) / 65536);
        // Small files that fit into the rest of the block already begun give first 3 and last 2,
        // and nothing has to be erased.
        if (first <= last) {
            const uint8_t rc = eraseComputerBlocks(first, last);
            if (rc != code::Ok) {
                progress.close();
                return rc;
            }
        }
    }
    progress.close();
    progress.setInfoText(fillS("Probíhá nahrávání dat %s ", {model}));
    const uint8_t rc = writeComputerMemory(uint32_t(start), reinterpret_cast<const uint8_t*>(data.data()),
                                           int(size), true);
    if (rc != code::Ok)
        return rc;
    progress.setInfoText(fillS("Probíhá teplý start %s", {model}));
    progress.setPosition(32);
    if (restartDevice(3) != code::Ok) {
        commError();
        return code::WriteComm;
    }
    return code::Ok;
}

// Replaces the whole configuration area at the flash base. The file is read before the device is
// restarted and erased, so an unreadable file costs nothing.
uint8_t FlashLoader::loadConfigIntoComputer(const QString& file)
{
    const std::string model = localModel();
    Progress& progress = m_link.progress();
    m_link.reopenPort(int32_t(m_link.CurrentBaud), 1500);
    progress.setInfoText("Probíhá kontrola paměti");
    progress.setPosition(32);
    uint32_t base = 0;
    if (getFlashBase(base) != code::Ok) {
        commError();
        return code::WriteComm;
    }
    // Whole 128-byte records, at most 48; a file that cannot be read is refused, never sent unset.
    std::string data;
    if (!readFile(file, data)) {
        m_link.prompts().error(model + ": " + fillS("Soubor %s nelze přečíst", {fileName(file)}));
        return code::NoFile;
    }
    // Records missing from the file are written as zeros. A file of 300 bytes gives two records;
    // its last 44 bytes are dropped. The copy is at most 48 * 128 = 6144 bytes, which kConfigSize
    // must hold.
    std::vector<uint8_t> buffer(kConfigSize, 0);
    const size_t records = std::min<size_t>(data.size() / 128, 48);
    std::memcpy(buffer.data(), data.data(), records * 128);

    if (restartDevice(4) != code::Ok) {
        commError();
        return code::WriteComm;
    }
    m_link.sendCommand({0x09, 0x01, ' ', ' ', ' ', ' ', 'L', 'o', 'a', 'd', ' ', 'c', 'o', 'n', 'f', 'i', 'g'},
                       Shape::Own);
    progress.setInfoText(fillS("Probíhá mazání paměti Flash %s", {model}));
    uint8_t rc = eraseComputerBlocks((base - 0x100000) / 65536, (base + kConfigSize - 1 - 0x100000) / 65536);
    progress.close();
    if (rc != code::Ok)
        return rc;
    progress.setInfoText(fillS("Probíhá nahrávání konfigurace %s ", {model}));
    rc = writeComputerMemory(base, buffer.data(), kConfigSize, true);
    if (rc != code::Ok)
        return rc;
    // Restart 2 follows when chooseRestart leaves this value alone, whatever it returns; its
    // result decides just whether the text is shown.
    int choice = 2;
    if (m_choices.chooseRestart(model, choice)) {
        const char* texts[] = {"Probíhá teplý start %s", "Probíhá studený start %s", "Probíhá restart %s"};
        // The clamp keeps the index inside the three texts. The test further down uses the
        // unclamped value, so a choice other than 1 or 2 ends with restart 3 alone.
        progress.setInfoText(fillS(texts[std::clamp(choice, 0, 2)], {model}));
    }
    if (restartDevice(3) != code::Ok) {
        commError();
        return code::WriteComm;
    }
    if (choice == 1 || choice == 2) {
        if (restartDevice(choice) != code::Ok) {
            commError();
            return code::WriteComm;
        }
    }
    return code::Ok;
}

// Loads a HEX program into the local computer. The file is read, checked and given its checksums
// before the port is touched. Then the computer is brought into its loader, by command or by hand,
// its program blocks are erased and the image is sent in 128-byte blocks.
uint8_t FlashLoader::loadProgramIntoComputer(const QString& file)
{
    const std::string model = localModel();
    Progress& progress = m_link.progress();
    Sleeper& sleeper = m_link.sleeper();
    int sizeClass = 0;
    uint8_t rc = readIntelHexImage(file, sizeClass);
    if (rc != code::Ok)
        return rc;
    if (sizeClass > 2) {
        // The transfer of an undetermined size would run past the 128 KB image.
        m_link.prompts().error(model + ": Adresy v souboru jsou mimo rozsah programu ve Flash");
        return code::ProgramRange;
    }
    m_link.reopenPort(int32_t(m_link.CurrentBaud), 1500);
    sleeper.sleep(500);
    rc = m_link.sendCommand({0x33, 0x55}, Shape::Own);
    const auto loadText = [&] {
        return m_link.sendCommand({0x09, 0x01, ' ', ' ', ' ', ' ', 'L', 'o', 'a', 'd', ' ', 'p', 'r', 'o', 'g', 'r', 'a', 'm'},
                                  Shape::Own);
    };
    if (rc == code::Timeout) { // the computer is in its loader already
        m_link.sendCommand({0x01, 0x6D, 0x02, 0x00, 0x00, 0x80, 0x00}, Shape::Own);
        sleeper.sleep(200);
        rc = loadText();
    }
    // Reached after an accepted first command or after the text was accepted on the second path.
    if (rc == code::Ok) {
        sleeper.sleep(300);
        loadText();
        sleeper.sleep(40);
    } else {
        // Without a usable answer the user has to switch the device off and on. Cancel returns the
        // code of the failed command. After OK nothing is tested, so the erase below is the first
        // to show whether the device responds.
        const Reply r = m_link.prompts().show({fillS("Vypni a zapni palubní počítač %s", {model}), "Chyba",
                                               Buttons::OkCancel, Severity::Warning});
        if (r != Reply::Ok)
            return rc;
        sleeper.sleep(1000);
    }
    progress.setInfoText(fillS("Probíhá mazání paměti Flash %s", {model}));
    // One block covers the 60 KB and 64 KB classes; the 128 KB class needs two. Class 3 was
    // refused above.
    const int blocks = std::max(1, sizeClass == 2 ? 2 : 1);
    rc = code::Ok;
    for (int b = 0; b < blocks && rc == code::Ok; ++b) {
        m_link.setTx({0x07, uint8_t(b)});
        rc = m_link.sendRawFrame(2, Shape::Own);
        if (rc == code::Ok)
            rc = waitErased(100);
    }
    progress.close();
    if (rc != code::Ok) {
        m_link.prompts().error(fillS("Chyba mazání paměti Flash %s", {model}));
        return rc;
    }
    progress.setInfoText(fillS("Probíhá nahrávání programu %s ", {model}));
    // 32 steps of this many 128-byte blocks cover the size class exactly: 15 gives 60 KB, 16 gives
    // 64 KB and 32 gives 128 KB.
    const int perStep = sizeClass == 0 ? 15 : sizeClass == 1 ? 16 : 32;
    for (int step = 0; step < 32; ++step) {
        for (int r = 0; r < perStep; ++r) {
            const uint32_t o = uint32_t(step * perStep + r) * 128;
            if (o + 128 > ProgramImage.size())
                break;
            const uint8_t* rec = ProgramImage.data() + o;
            // Erased flash already reads 0xFF, so such a block needs no transfer. This relies on
            // the erase above having covered it.
            if (std::all_of(rec, rec + 128, [](uint8_t b) { return b == 0xFF; }))
                continue;
            m_link.TxBuffer[0] = 0x05;
            m_link.TxBuffer[1] = uint8_t(o);
            m_link.TxBuffer[2] = uint8_t(o >> 8);
            m_link.TxBuffer[3] = uint8_t(0x10 + (o >> 16));
            // The program lies at 0x100000 in the device, hence 0x10 in the top address byte:
            // offset 0x12380 is sent as 80 23 11.
            std::copy_n(rec, 128, m_link.TxBuffer.begin() + 4);
            if (m_link.sendCommand(132, Shape::Own) != code::Ok) {
                commError();
                return code::WriteComm;
            }
        }
        progress.step();
    }
    // The same command that restartDevice sends for 3 and 4. Its code is the result of the whole
    // load.
    return m_link.sendCommand({0x01, 0x6D, 0x02, 0x00, 0x00, 0x80, 0x00}, Shape::Own);
}

// Works like loadProgramIntoComputer, but with the announcer's own commands and a fixed 64 KB: 32
// steps of 16 blocks of 128 bytes. A cancelled prompt returns the code of the failed first
// command.
uint8_t FlashLoader::loadProgramIntoAnnouncer(const QString& file)
{
    const std::string model = localModel();
    Progress& progress = m_link.progress();
    Sleeper& sleeper = m_link.sleeper();
    int sizeClass = 0;
    uint8_t rc = readIntelHexImage(file, sizeClass);
    if (rc != code::Ok)
        return rc;
    m_link.reopenPort(int32_t(m_link.CurrentBaud), 1500);
    sleeper.sleep(500);
    rc = m_link.sendCommand({0x15, 0x55}, Shape::Own);
    if (rc != code::Ok) {
        const Reply r = m_link.prompts().show({"Vypni a zapni hlásič", "Chyba", Buttons::OkCancel, Severity::Warning});
        if (r != Reply::Ok)
            return rc;
        sleeper.sleep(500);
    }
    sleeper.sleep(250);
    progress.setInfoText(fillS("Probíhá mazání paměti Flash %s", {model}));
    rc = m_link.sendCommand({0x03, 0x01}, Shape::Own);
    // Here sendCommand already looks for the reply. When it returns anything but Ok, the polls get
    // the final say, so an erase that answers late still counts.
    if (rc != code::Ok)
        rc = waitErased(100);
    progress.close();
    if (rc != code::Ok) {
        m_link.prompts().error(fillS("Chyba mazání paměti Flash %s", {model}));
        return rc;
    }
    progress.setInfoText(fillS("Probíhá nahrávání programu %s ", {model}));
    for (int step = 0; step < 32; ++step) {
        for (int r = 0; r < 16; ++r) {
            const uint32_t o = uint32_t(step * 16 + r) * 128;
            if (o + 128 > ProgramImage.size())
                break;
            const uint8_t* rec = ProgramImage.data() + o;
            if (std::all_of(rec, rec + 128, [](uint8_t b) { return b == 0xFF; }))
                continue;
            m_link.TxBuffer[0] = 0x05;
            m_link.TxBuffer[1] = uint8_t(o);
            m_link.TxBuffer[2] = uint8_t(o >> 8);
            // The top address byte is constant because the offset stays below 0x10000; the image
            // goes to 0x010000 onwards.
            m_link.TxBuffer[3] = 0x01;
            std::copy_n(rec, 128, m_link.TxBuffer.begin() + 4);
            if (m_link.sendCommand(132, Shape::Own) != code::Ok) {
                commError();
                return code::WriteComm;
            }
        }
        progress.step();
    }
    return m_link.sendCommand({0x15, 0x55}, Shape::Own);
}

// Reads the program's head from the device and shows its capacity, checksums and version. The sums
// are those stored in flash by the load; nothing is recalculated here.
uint8_t FlashLoader::showMemoryInfo()
{
    const std::string model = localModel();
    m_link.reopenPort(int32_t(m_link.CurrentBaud), 1500);
    uint8_t head[16];
    uint8_t rc = m_link.readDeviceMemory(head, 0x100000, 16);
    if (rc != code::Ok) {
        commError();
        return rc;
    }
    const int sizeClass = programSizeClass(head[2], head[3]);
    const uint16_t first = uint16_t(head[4] | head[5] << 8);
    // Exactly seven characters starting at offset 9. The length is given because no terminating
    // zero is expected.
    const std::string version(reinterpret_cast<const char*>(head + 9), 7);
    uint16_t second = 0;
    if (sizeClass >= 1) {
        // The second word lies at the end of the program area: 0x10FFFE for class 1, 0x11FFFE for
        // class 2. For class 3 the word at 0x10EFFE is read and shown as the single checksum.
        // Class 0 needs no second read.
        const uint32_t at = sizeClass == 1 ? 0x10FFFE : sizeClass == 2 ? 0x11FFFE : 0x100000 + 0xEFFE;
        uint8_t w[2];
        rc = m_link.readDeviceMemory(w, at, 2);
        if (rc != code::Ok) {
            commError();
            return rc;
        }
        second = uint16_t(w[0] | w[1] << 8);
    }
    std::string text = fillS("Program v %s", {model}) + "\r\n" + std::string(28, '-') + "\r\n"
        + "Kapacita paměti pro program: " + (sizeClass == 1 ? "64kB" : sizeClass == 2 ? "128kB" : "60kB") + "\r\n";
    switch (sizeClass) {
    case 0:
        text += "Kontrolní součet paměti: " + hex4(first) + "H\r\nVerze programu: " + version;
        break;
    case 1:
    case 2:
        text += "Kontrolní součet 1.části: " + hex4(first) + "H\r\nKontrolní součet 2.části: " + hex4(second)
            + "H\r\nVerze programu: " + version;
        break;
    default:
        text += "Kontrolní součet paměti: " + hex4(second) + "H\r\nVerze programu: do xx.10.97";
        break;
    }
    m_link.prompts().show({text, "KZ 100", Buttons::Ok, Severity::Information});
    return code::Ok;
}

// Copies the start of a panel's flash into a file. An already open session is used as it is,
// otherwise one is opened with the usual first command; in both cases it is closed at the end.
uint8_t FlashLoader::readFlashImage(int a, const QString& path)
{
    uint8_t rc = code::Ok;
    if (!m_link.SessionOpen) {
        rc = m_link.openPanel(a);
        if (rc != code::Ok)
            return rc;
        rc = m_link.sendCommand({frame::Relay, 0x06, 0x01, 0x21, 0x00, 0x00, 0x00, 0x00}, Shape::Service);
        if (rc != code::Ok) {
            m_link.closePanel(a, 0);
            return rc;
        }
    }
    // QSaveFile writes to a temporary file and replaces the target on commit. The early returns
    // below therefore leave an existing file at this path as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        m_link.closePanel(a, 9, fillS("Soubor %s nelze zapsat", {path.toStdString()}));
        return code::NoFile;
    }
    Progress& progress = m_link.progress();
    progress.setInfoText("Čtení paměti Flash");
    // The upper bound is included: 769 reads of 16 bytes, addresses 0 to 0x300F, 12304 bytes in
    // all. The progress divisor 768 is the last index, so the final read lands on 32.
    for (uint32_t i = 0; i <= 0x300; ++i) {
        const uint32_t at = i * 16;
        rc = m_link.sendCommand({frame::RelayAnswer, 0x05, 0x06, uint8_t(at), uint8_t(at >> 8), uint8_t(at >> 16), 0x10},
                                Shape::Service);
        if (rc != code::Ok) {
            m_link.closePanel(a, 0);
            progress.close();
            return rc;
        }
        int size = 16;
        rc = m_link.receiveAnswer(m_link.RxBuffer.data(), size);
        // A short answer would shift everything after it in the file, so it ends the read and is
        // returned as a timeout.
        if (rc != code::Ok || size != 16) {
            m_link.closePanel(a, 9, "No answer from sign");
            progress.close();
            return rc != code::Ok ? rc : code::Timeout;
        }
        out.write(reinterpret_cast<const char*>(m_link.RxBuffer.data()), 16);
        progress.setPosition(int(32 * i / 768));
    }
    m_link.closePanel(a, 0);
    progress.close();
    // The session is closed before this, so a failure concerns just the file. commit also fails
    // when one of the writes above did, which is why they are not tested one by one.
    if (!out.commit()) {
        m_link.prompts().error(fillS("Soubor %s nelze zapsat", {path.toStdString()}));
        return code::NoFile;
    }
    return code::Ok;
}

} // namespace kezo::loader
