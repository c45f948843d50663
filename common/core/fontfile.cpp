/*
 * Turns a set of 16 dot fonts and its key table into font file or image section bytes, and reads
 * them back. Both writers go through fontFileBytes, which appends records to one byte vector. On
 * the way in, readFontLayouts does the decoding and sees only a FontByteSource: SpanSource walks a
 * buffer in memory, while SectionSource walks the section of a panel image by looking one byte
 * ahead through an ImageCursor. readImageFonts must first take the header from that cursor,
 * because the header tells where the section starts and the cursor only moves forward.
 */
#include "common/core/fontfile.h"

#include "common/core/formatmsg.h"
#include "common/core/intelhex.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <array>

namespace kezo {

namespace {

// Writes N, H and the columns, the part both layouts share. The caller must already have written
// what precedes it, which is the code alone in layout A and the code and font byte in layout B.
void putGlyphBody(std::vector<uint8_t>& out, const Glyph& g)
{
    out.push_back(uint8_t(g.columnBytes()));
    out.push_back(uint8_t(g.height()));
    const auto cols = g.columns();
    out.insert(out.end(), cols.begin(), cols.end());
}

void putKeys(std::vector<uint8_t>& out, const CodeMap& keys)
{
    forEachKeyCode([&](int c) { out.push_back(keys[size_t(c)]); });
}

// Layout A blocks without the trailing FF 00 and key table.
void putBlocks(std::vector<uint8_t>& out, const FontSet& fonts)
{
    for (int f = 0; f < kFontCount; ++f) {
        // A font without glyphs gets no block at all, so an empty set leaves `out` empty, which
        // fontFileBytes relies on to leave out the key table.
        if (!fonts.fontHasGlyphs(f))
            continue;
        out.push_back(uint8_t(0xE0 + f));
        // The length is known only after the records, so two bytes are reserved here and filled in
        // by index below; an iterator or pointer would not survive the growth of the vector.
        const size_t lengthAt = out.size();
        out.push_back(0);
        out.push_back(0);
        int last = -1;
        for (int c = 32; c <= 255; ++c) {
            const Glyph& g = fonts[size_t(f)][size_t(c)];
            if (!isGlyphCode(c) || !g.defined())
                continue;
            out.push_back(uint8_t(c));
            putGlyphBody(out, g);
            last = c;
        }
        // The reader ends a block at code 255 whether it is a glyph or the end mark. An extra FF
        // 00 after a glyph at 255 would be taken for the end of all blocks, and the fonts after it
        // would be lost.
        if (last != 255) {
            out.push_back(0xFF);
            out.push_back(0x00);
        }
        // At most 208 records of 227 bytes: always fits 16 bits.
        const size_t length = out.size() - lengthAt - 2;
        // The length counts the records and the end mark but not itself. One glyph with N = 5
        // takes 3 + 5 bytes, FF 00 adds 2, so L is 10 and is stored as 00 0A.
        out[lengthAt] = uint8_t(length >> 8);
        out[lengthAt + 1] = uint8_t(length);
    }
}

void putPerGlyph(std::vector<uint8_t>& out, const FontSet& fonts)
{
    // Code 255 is left out because a record starts with its code, and readFontLayouts takes an FF
    // there as the end of the records.
    for (int c = 32; c <= 254; ++c)
        for (int f = 0; f < kFontCount; ++f) {
            const Glyph& g = fonts[size_t(f)][size_t(c)];
            if (!g.defined())
                continue;
            out.push_back(uint8_t(c));
            out.push_back(uint8_t(0xE0 + f));
            putGlyphBody(out, g);
        }
}

// Borrows the bytes, so the buffer behind the span must outlive the source.
class SpanSource : public FontByteSource {
public:
    explicit SpanSource(std::span<const uint8_t> b) : m_b(b) {}
    bool more() override { return m_pos < m_b.size(); }
    bool get(uint8_t& b) override
    {
        if (m_pos >= m_b.size())
            return false;
        b = m_b[m_pos++];
        return true;
    }
    uint8_t peek() override { return m_pos < m_b.size() ? m_b[m_pos] : 0; }
    uint64_t position() const override { return m_pos; }
    uint64_t size() const override { return m_b.size(); }

private:
    std::span<const uint8_t> m_b;
    size_t m_pos = 0;
};

// These values are 224-239, which isGlyphCode rejects as codes. A first byte in this range
// therefore means a layout A block, not the code of a layout B record.
bool isFontByte(uint8_t b) { return b >= 0xE0 && b <= 0xEF; }

} // namespace

std::vector<uint8_t> fontFileBytes(const FontSet& fonts, const CodeMap& keys, FontLayout layout)
{
    std::vector<uint8_t> out;
    if (layout == FontLayout::PerGlyph) {
        putPerGlyph(out, fonts);
        return out;
    }
    putBlocks(out, fonts);
    if (!out.empty()) {
        // The reader meets this FF where it expects the next block's font byte and leaves the
        // block loop; the 00 then announces the key table.
        out.push_back(0xFF);
        out.push_back(0x00);
        putKeys(out, keys);
    }
    return out;
}

std::vector<uint8_t> fontSectionBytes(const FontSet& fonts, const CodeMap& keys, FontLayout layout)
{
    std::vector<uint8_t> out = fontFileBytes(fonts, keys, layout);
    if (out.empty())
        return out;
    // Layout A already got its FF 00 and keys from fontFileBytes; only layout B, whose file form
    // has neither, needs them added here.
    if (layout == FontLayout::PerGlyph) {
        out.push_back(0xFF);
        out.push_back(0x00);
        putKeys(out, keys);
    }
    out.push_back(0xFF);
    return out;
}

bool hasCode255(const FontSet& fonts)
{
    return std::any_of(fonts.begin(), fonts.end(), [](const Font& f) { return f[255].defined(); });
}

FontSaveResult saveFontFile(const std::string& path, const FontSet& fonts, const CodeMap& keys, FontLayout layout,
                            Asker& asker, const FontSaveTexts& texts)
{
    // Asked before the file is opened, so declining cannot touch an existing file.
    if (layout == FontLayout::PerGlyph && hasCode255(fonts) && !asker.confirm(texts.question255))
        return FontSaveResult::Declined;
    const std::vector<uint8_t> bytes = fontFileBytes(fonts, keys, layout);
    QSaveFile file(QString::fromStdString(path));
    // The order matters: commit() replaces the old file and is reached only after the open and a
    // complete write. A failure at any of the three steps ends in the same message.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()) ||
        !file.commit()) {
        file.cancelWriting();
        asker.error(formatMsg(texts.accessDenied, path));
        return FontSaveResult::Failed;
    }
    return FontSaveResult::Saved;
}

FontReadResult readFontLayouts(FontByteSource& src, FontSet& fonts, const FontReadOptions& opt)
{
    FontReadResult res;
    if (!src.more())
        return res;
    // N is a single byte, so 255 entries hold any record. Columns are collected here first, so a
    // record cut short changes no glyph in `fonts`.
    std::array<uint8_t, 255> cols{};
    auto fail = [&](FontReadStatus s) {
        res.status = s;
        return res;
    };
    auto progress = [&] {
        if (opt.progress)
            opt.progress(src.position(), src.size());
    };
    auto stopped = [&] { return opt.stop && opt.stop(); };
    // H and the N column bytes; false when the bytes end first.
    auto readBody = [&](int font, uint8_t code, uint8_t n) {
        uint8_t h = 0;
        if (!src.get(h))
            return false;
        for (int i = 0; i < n; ++i)
            if (!src.get(cols[size_t(i)]))
                return false;
        // Tested only after the whole body was consumed, so that the next read starts at the
        // following record. A skipped code still counts as a successful read, and the same code in
        // several fonts is listed once.
        if (!isGlyphCode(code)) {
            if (std::find(res.skippedCodes.begin(), res.skippedCodes.end(), code) == res.skippedCodes.end())
                res.skippedCodes.push_back(code);
            return true;
        }
        Glyph g;
        g.record()[0] = n;
        g.record()[1] = h;
        std::copy_n(cols.begin(), n, g.record().begin() + 2);
        // The mask turns a font byte such as 0xE5 into font 5 and keeps the index within 0-15 for
        // any block head.
        fonts[size_t(font & 0x0F)][code] = g;
        ++res.glyphs;
        return true;
    };

    bool keysFollow = false;
    if (isFontByte(src.peek())) {
        while (src.more()) {
            progress();
            uint8_t head = 0, hi = 0, lo = 0;
            src.get(head);
            if (head == 0xFF) {
                keysFollow = true;
                break;
            }
            if (!src.get(hi) || !src.get(lo))
                return fail(FontReadStatus::Truncated);
            const unsigned length = unsigned(hi) << 8 | lo;
            unsigned count = 0;
            for (;;) {
                uint8_t code = 0, n = 0;
                if (!src.get(code) || !src.get(n))
                    return fail(FontReadStatus::Truncated);
                // N = 0 means a pair of two bytes without H or columns, as in the end mark FF 00.
                // Otherwise the record is code, N, H and N columns, hence 3 + N.
                if (n != 0) {
                    if (!readBody(head, code, n))
                        return fail(FontReadStatus::Truncated);
                    count += 3u + n;
                } else {
                    count += 2;
                }
                if (stopped())
                    return fail(FontReadStatus::Stopped);
                // Either condition ends the block. With L = 10 and one glyph of N = 5, `count` is
                // 8 after the glyph, and the FF 00 brings both the code FF and a count of 10. The
                // test follows the record, so at least one is read even when L is 0.
                if (code == 0xFF || count >= length)
                    break;
            }
        }
    } else {
        while (src.more()) {
            progress();
            uint8_t code = 0, fontByte = 0, n = 0;
            src.get(code);
            // FF in the place of a code ends layout B. Keys are looked for only when the caller
            // expects them, as readImageFonts does.
            if (code == 0xFF) {
                keysFollow = opt.keysAfterPerGlyph;
                break;
            }
            if (!src.get(fontByte))
                return fail(FontReadStatus::Truncated);
            if (!isFontByte(fontByte))
                return fail(FontReadStatus::BadFontByte);
            if (!src.get(n) || !readBody(fontByte, code, n))
                return fail(FontReadStatus::Truncated);
            if (stopped())
                return fail(FontReadStatus::Stopped);
        }
    }
    // After the blocks' FF: a 0 and the key table, as far as the bytes reach.
    if (keysFollow && opt.keys && src.more() && src.peek() == 0) {
        uint8_t b = 0;
        src.get(b);
        // A short table is no error: once get() fails, the remaining entries keep their old
        // values. With 100 bytes left, codes 33-132 are set.
        forEachKeyCode([&](int c) {
            if (src.get(b))
                (*opt.keys)[size_t(c)] = b;
        });
    }
    return res;
}

std::string skippedGlyphsMessage(std::string_view text, const std::vector<int>& codes, std::string_view fileName)
{
    if (codes.empty())
        return {};
    constexpr size_t kShown = 16;
    std::string list;
    for (size_t i = 0; i < codes.size() && i < kShown; ++i)
        list += (i ? ", " : "") + std::to_string(codes[i]);
    // With 17 codes, the first 16 are listed and ", ..." stands for the last.
    if (codes.size() > kShown)
        list += ", ...";
    std::string out = formatMsg(text, list);
    if (!fileName.empty())
        out += "\r" + std::string(fileName);
    return out;
}

FontReadResult readFontBytes(std::span<const uint8_t> bytes, FontSet& fonts, const FontReadOptions& options)
{
    SpanSource src(bytes);
    return readFontLayouts(src, fonts, options);
}

FontReadResult readFontFile(const std::string& path, FontSet& fonts, const FontReadOptions& options)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {FontReadStatus::CannotOpen, 0, {}};
    // 16 fonts of 224 glyphs of 259 bytes in layout B stay below 1 MB.
    constexpr qint64 kMaxSize = 2 * 1024 * 1024;
    // Checked before readAll() so that an oversized file is never loaded into memory.
    if (file.size() > kMaxSize)
        return {FontReadStatus::TooLarge, 0, {}};
    const QByteArray data = file.readAll();
    return readFontBytes(std::span(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())), fonts,
                         options);
}

// --- image font sections ---

const ImageTypeSpec* ImageFontProfile::find(uint8_t type) const
{
    // The result points into `types`, so it is valid only while the profile lives and its vector
    // is unchanged. Null means the type is not accepted.
    for (const ImageTypeSpec& t : types)
        if (t.type == type)
            return &t;
    return nullptr;
}

// Each entry is type, header size and pointer offset. readImageFonts reads the pointer's two bytes
// from the header without a range check, so offset + 1 must stay below the header size.
ImageFontProfile innerImageFontProfile() { return {{{0xAA, 64, 8}, {0xAB, 64, 9}}}; }
ImageFontProfile outerImageFontProfile() { return {{{'U', 64, 21}, {'V', 64, 21}, {'W', 80, 21}}}; }

namespace {

// The bytes of an image in file order with their addresses; Intel HEX lines are read as they are needed, so a
// damaged line after the font section is never met. Extended-address records set the base.
class ImageCursor {
public:
    enum Step { Byte, End, Error };

    ImageCursor(std::span<const uint8_t> file, bool binary)
        : m_file(file), m_binary(binary),
          m_reader(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()))
    {
    }

    // Sets `address` and `byte` only when it returns Byte. In a binary image the address is the
    // file offset; in Intel HEX it is base + record address + index within the record.
    Step next(uint32_t& address, uint8_t& byte)
    {
        if (m_binary) {
            if (m_pos >= m_file.size())
                return End;
            address = uint32_t(m_pos);
            byte = m_file[m_pos++];
            return Byte;
        }
        for (;;) {
            if (m_ended)
                return End;
            if (m_rec.type == ihex::Data && m_index < m_rec.data.size()) {
                address = m_base + m_rec.address + uint32_t(m_index);
                byte = m_rec.data[m_index++];
                return Byte;
            }
            if (!m_reader.next(m_rec))
                return Error; // a damaged line, or the text ends before the end record
            m_index = 0;
            // An extended record replaces the base for the data records after it. Data bytes 12 34
            // give 0x12340 as a segment (shift by 4) and 0x12340000 as a linear address (shift by
            // 16).
            if (m_rec.type == ihex::EndOfFile)
                m_ended = true;
            else if (m_rec.type == ihex::ExtendedSegment && m_rec.data.size() == 2)
                m_base = uint32_t(m_rec.data[0] << 8 | m_rec.data[1]) << 4;
            else if (m_rec.type == ihex::ExtendedLinear && m_rec.data.size() == 2)
                m_base = uint32_t(m_rec.data[0] << 8 | m_rec.data[1]) << 16;
            else if (m_rec.type != ihex::Data)
                m_rec.data.clear();
        }
    }

    ImageFontStatus error() const
    {
        // Meant for use after next() returned Error. If the reader itself reports no error then,
        // the text simply ran out before its end record.
        switch (m_reader.error()) {
        case ihex::Error::None: return ImageFontStatus::ReadPastEnd;
        case ihex::Error::BadChecksum: return ImageFontStatus::BadChecksum;
        default: return ImageFontStatus::BadFormat;
        }
    }
    int errorLine() const { return m_reader.line(); }
    uint64_t position() const { return m_binary ? m_pos : m_reader.offset(); }

private:
    std::span<const uint8_t> m_file;
    bool m_binary;
    size_t m_pos = 0;
    ihex::RecordReader m_reader;
    ihex::Record m_rec;
    size_t m_index = 0;
    uint32_t m_base = 0;
    bool m_ended = false;
};

// The section's bytes for as long as each lies right after the previous one.
class SectionSource : public FontByteSource {
public:
    // `first` was already taken from the cursor and is the first byte handed out. Starting m_prev
    // at address - 1 makes it count as contiguous; for address 0 the unsigned values wrap and
    // still match.
    SectionSource(ImageCursor& cursor, uint64_t fileSize, uint32_t address, uint8_t first)
        : m_cursor(cursor), m_size(fileSize), m_prev(address - 1), m_addr(address), m_byte(first), m_have(true)
    {
    }
    bool more() override
    {
        // A failed look-ahead becomes an error only when a byte beyond it is asked for. A damaged
        // line right after the last byte needed thus goes unreported.
        if (!m_have && m_step == ImageCursor::Error)
            m_errorMet = true;
        return m_have && m_addr == m_prev + 1;
    }
    bool get(uint8_t& b) override
    {
        if (!more())
            return false;
        b = m_byte;
        // m_prev must be saved before next() overwrites m_addr. After the byte at 0x2001, a next
        // byte at 0x2010 makes more() false, and the section ends there as a file would.
        m_prev = m_addr;
        m_step = m_cursor.next(m_addr, m_byte);
        m_have = m_step == ImageCursor::Byte;
        return true;
    }
    uint8_t peek() override { return m_byte; }
    uint64_t position() const override { return m_cursor.position(); }
    uint64_t size() const override { return m_size; }
    bool errorMet() const { return m_errorMet; }

private:
    ImageCursor& m_cursor;
    uint64_t m_size;
    uint32_t m_prev;
    uint32_t m_addr;
    uint8_t m_byte;
    bool m_have;
    ImageCursor::Step m_step = ImageCursor::Byte;
    bool m_errorMet = false;
};

} // namespace

ImageFontResult readImageFonts(std::span<const uint8_t> fileBytes, bool binary, const ImageFontProfile& profile,
                               FontSet& fonts, const std::function<void(uint64_t, uint64_t)>& progress, CodeMap* keys)
{
    ImageFontResult res;
    ImageCursor cursor(fileBytes, binary);
    auto hexError = [&] {
        res.status = cursor.error();
        res.errorLine = cursor.errorLine();
        return res;
    };
    uint32_t address = 0;
    uint8_t byte = 0;
    ImageCursor::Step step = cursor.next(address, byte);
    if (step == ImageCursor::Error)
        return hexError();
    // `spec` stays null for an empty image, a first byte at another address or an unknown type, so
    // all three give WrongType.
    const ImageTypeSpec* spec = step == ImageCursor::Byte && address == 0 ? profile.find(byte) : nullptr;
    if (!spec) {
        res.status = ImageFontStatus::WrongType;
        return res;
    }
    std::vector<uint8_t> header{byte};
    while (int(header.size()) < spec->headerSize) {
        const uint32_t prev = address;
        step = cursor.next(address, byte);
        if (step == ImageCursor::Error)
            return hexError();
        if (step == ImageCursor::End || address != prev + 1) {
            res.status = ImageFontStatus::HeaderGap;
            return res;
        }
        header.push_back(byte);
    }
    fonts.clear();
    // High byte first: 12 34 gives 0x1234.
    const uint32_t fontAddress = uint32_t(header[size_t(spec->fontPointer)]) << 8 | header[size_t(spec->fontPointer) + 1];
    // The search starts behind the header and goes on to the end of the image, so a damaged line
    // met on the way is reported even though no section byte was read yet.
    do {
        step = cursor.next(address, byte);
        if (step == ImageCursor::Error)
            return hexError();
        if (step == ImageCursor::End)
            return res; // no section: nothing read
    } while (address != fontAddress);

    SectionSource src(cursor, fileBytes.size(), address, byte);
    FontReadOptions options;
    options.progress = progress;
    options.keys = keys;
    options.keysAfterPerGlyph = true;
    const FontReadResult r = readFontLayouts(src, fonts, options);
    res.glyphs = r.glyphs;
    res.skippedCodes = r.skippedCodes;
    // Must come before the r.ok() test: to readFontLayouts a damaged line looks like the end of
    // the bytes, which gives Truncated or, between two records, even Ok. Here it becomes the real
    // cause with its line number.
    if (src.errorMet())
        return hexError();
    if (!r.ok())
        res.status = ImageFontStatus::Damaged;
    return res;
}

ImageFontResult readImageFontsFile(const std::string& path, bool binary, const ImageFontProfile& profile,
                                   FontSet& fonts, const std::function<void(uint64_t, uint64_t)>& progress,
                                   CodeMap* keys)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {ImageFontStatus::CannotOpen, 0, 0, {}};
    // An image holds at most 128 KB; its Intel HEX form stays far below this.
    constexpr qint64 kMaxSize = 16 * 1024 * 1024;
    // There is no status of its own for an oversized image, so it is reported as BadFormat.
    if (file.size() > kMaxSize)
        return {ImageFontStatus::BadFormat, 0, 0, {}};
    const QByteArray data = file.readAll();
    return readImageFonts(std::span(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())), binary,
                          profile, fonts, progress, keys);
}

} // namespace kezo
