/*
 * Turns a header and address-ordered blocks into Intel HEX text or flat binary, and reads either
 * form back as one stream of addressed bytes. The stream holds one byte of look-ahead: advance
 * loads it, from the binary data or from record lines fetched by nextLine, and the get methods
 * hand it out while addresses run on without a gap. The font section reader works on the same
 * stream through a small adapter, so it stops where the section's bytes stop following each other.
 */
#include "common/core/imagecontainer.h"

#include <QFile>
#include <QString>

#include <algorithm>

namespace kezo {

std::string imageHex(std::span<const uint8_t> header, const std::vector<ImageBlock>& blocks, uint32_t limit)
{
    ihex::Writer w(limit, 32);
    w.write(0, header);
    for (const ImageBlock& b : blocks)
        w.write(b.address, b.bytes);
    w.end();
    return w.text();
}

std::vector<uint8_t> imageBin(std::span<const uint8_t> header, const std::vector<ImageBlock>& blocks)
{
    std::vector<uint8_t> out(header.begin(), header.end());
    for (const ImageBlock& b : blocks) {
        // Blocks must come in ascending order without overlap, since a block below the present
        // size is appended, not placed at its address. With a 16-byte header and a block at 0x20,
        // 16 filler bytes go in between.
        if (b.address > out.size())
            out.resize(b.address, 0xFF);
        out.insert(out.end(), b.bytes.begin(), b.bytes.end());
    }
    return out;
}

namespace {

// Both digit cases; blanks after the checksum are forgiven, as editors leave them. Only data records have their
// checksums judged: images written by other tools may carry anything in their end and bank records.
ihex::ReadOptions lineOptions()
{
    ihex::ReadOptions o;
    o.trailing = ihex::ReadOptions::Trailing::Blanks;
    o.dataChecksumsOnly = true;
    return o;
}

} // namespace

ImageByteSource::ImageByteSource(std::string_view data, bool binary, ProgressHost& host, ImageBankRule banks)
    : m_data(data), m_binary(binary), m_host(host), m_banks(banks), m_lines(data, lineOptions())
{
}

bool ImageByteSource::advance()
{
    // The end is final: later calls change nothing but `have`. `byte` and `address` keep the last
    // byte's values, which lastBank relies on for binary images.
    if (m_ended) {
        have = false;
        return false;
    }
    if (m_binary) {
        if (m_pos >= m_data.size())
            return end();
        byte = uint8_t(m_data[m_pos]);
        address = uint32_t(m_pos);
        ++m_pos;
        if ((m_pos & 0xFF) == 0)
            m_host.setProgress(progressPosition(m_pos, m_data.size()));
        have = true;
        return true;
    }
    // A loop, because bank records and data records without bytes leave m_record empty and the
    // next line must be tried.
    while (m_index >= m_record.size()) {
        if (!nextLine())
            return end();
    }
    byte = m_record[m_index];
    // In bank 1, index 3 of a record at 0x0020 gives 0x10000 + 0x20 + 3 = 0x10023.
    address = m_bank * 0x10000u + m_recordAddress + uint32_t(m_index);
    ++m_index;
    have = true;
    return true;
}

bool ImageByteSource::get(uint8_t& b)
{
    // beginSection must have set m_last for the first byte of a section. At address 0 it wraps to
    // 0xFFFFFFFF, and the unsigned + 1 in contiguous brings it back to 0.
    if (!contiguous())
        return false;
    b = byte;
    // Must be noted before advance overwrites `address`. Since advance already loads the following
    // byte, damage in the next record throws from here.
    m_last = address;
    advance();
    return true;
}

bool ImageByteSource::get(size_t n, std::string& out)
{
    out.clear();
    uint8_t b = 0;
    for (size_t i = 0; i < n; ++i) {
        // On failure the bytes taken so far are consumed and stay in `out`.
        if (!get(b))
            return false;
        out += char(b);
    }
    return true;
}

bool ImageByteSource::getU16le(unsigned& v)
{
    uint8_t lo = 0, hi = 0;
    if (!get(lo) || !get(hi))
        return false;
    v = unsigned(lo | hi << 8);
    return true;
}

bool ImageByteSource::getU16be(unsigned& v)
{
    uint8_t lo = 0, hi = 0;
    if (!get(hi) || !get(lo))
        return false;
    v = unsigned(lo | hi << 8);
    return true;
}

bool ImageByteSource::end()
{
    m_ended = true;
    have = false;
    return false;
}

// Reads the next record line; false at the end of the image (end record, a bank outside the rule).
bool ImageByteSource::nextLine()
{
    ihex::Record rec;
    const bool read = m_lines.next(rec);
    m_host.setProgress(progressPosition(m_lines.offset(), m_data.size()));
    if (!read) {
        switch (m_lines.error()) {
        // No reader error means the text ran out before an end record.
        case ihex::Error::None: throw ImageReadError(kImageReadPastEnd);
        case ihex::Error::BadChecksum: throw ImageReadError(kImageBadChecksum);
        default: throw ImageReadError(kImageBadFormat);
        }
    }
    // Cleared before the type is looked at, so that a bank record does not make advance hand out
    // the previous record's bytes again.
    m_record.clear();
    m_index = 0;
    if (rec.type == ihex::EndOfFile)
        return false;
    if (rec.type == ihex::ExtendedSegment) {
        // The bank is the first digit of the value.
        if (rec.data.empty())
            return false;
        // The value "1000" arrives as the bytes 0x10 0x00, so the upper half of the first byte
        // gives bank 1.
        const int digit = rec.data[0] >> 4;
        // Must precede the range test, which would otherwise end the data quietly on a letter.
        if (digit > 9 && m_banks.letterIsDamage)
            throw ImageReadError(kImageBadFormat);
        if (digit < m_banks.first || digit > m_banks.last)
            return false;
        m_bank = uint32_t(digit);
        m_highestBank = std::max(m_highestBank, m_bank);
        return true;
    }
    m_recordAddress = rec.address;
    m_record = std::move(rec.data);
    return true;
}

// The source must stand at the section's first byte, either after beginSection or directly after a
// get, or more() is false at once.
FontReadResult readImageFontSection(ImageByteSource& src, FontSet& fonts, CodeMap& keys,
                                    const std::function<bool()>& stop)
{
    // The section's bytes for the common layout reader: as long as each follows the previous one.
    class SectionBytes : public FontByteSource {
    public:
        explicit SectionBytes(ImageByteSource& s) : m_s(s) {}
        bool more() override { return m_s.contiguous(); }
        bool get(uint8_t& b) override { return m_s.get(b); }
        uint8_t peek() override { return m_s.byte; }
        uint64_t position() const override { return 0; }
        uint64_t size() const override { return 0; }

    private:
        ImageByteSource& m_s;
    } bytes(src);
    FontReadOptions options;
    options.keys = &keys;
    options.keysAfterPerGlyph = true;
    options.stop = stop;
    return readFontLayouts(bytes, fonts, options);
}

bool readImageFile(const std::string& fileName, size_t maxSize, std::string& bytes, bool& tooLarge)
{
    tooLarge = false;
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The size is tested before readAll so that an oversized file is never loaded; exactly
    // `maxSize` bytes still pass.
    if (file.size() > qint64(maxSize)) {
        tooLarge = true;
        return false;
    }
    const QByteArray b = file.readAll();
    bytes.assign(b.constData(), size_t(b.size()));
    return true;
}

} // namespace kezo
