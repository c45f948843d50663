#include "inner/core/itemfiles.h"

#include "common/core/bytes.h"
#include "common/core/textlines.h"
#include "inner/core/strings.h"


#include <algorithm>
#include <cstdio>

namespace kezo::inner {

namespace {

constexpr char kCR = '\r';

std::string fourDigits(int n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%4.4d", n);
    return buf;
}

std::string trimLeft(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && uint8_t(s[i]) <= ' ')
        ++i;
    return std::string(s.substr(i));
}

} // namespace

std::string trim(std::string_view s)
{
    size_t a = 0, e = s.size();
    while (a < e && uint8_t(s[a]) <= ' ')
        ++a;
    while (e > a && uint8_t(s[e - 1]) <= ' ')
        --e;
    return std::string(s.substr(a, e - a));
}

namespace {

std::vector<std::string> splitTabs(std::string_view s)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t t = s.find('\t', start);
        if (t == std::string_view::npos) {
            out.emplace_back(s.substr(start));
            return out;
        }
        out.emplace_back(s.substr(start, t - start));
        start = t + 1;
    }
}

bool isBlank(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

// Further text columns joined by LF: an empty one counts as one blank; blank columns at the end go with their LF.
std::string furtherLines(std::vector<std::string> cols)
{
    for (auto& c : cols)
        if (c.empty())
            c = " ";
    while (!cols.empty() && isBlank(cols.back()))
        cols.pop_back();
    std::string out;
    for (size_t i = 0; i < cols.size(); ++i) {
        if (i > 0)
            out += '\n';
        out += cols[i];
    }
    return out;
}

} // namespace

bool writeSaved(const std::string& path, const std::string& bytes)
{
    return writeWholeFile(path, bytes);
}

void forEachReaderLine(std::string_view bytes, const std::function<bool(std::string_view, size_t)>& line)
{
    forEachLine(bytes, [&](std::string_view text, size_t next) {
        size_t start = 0;
        for (;;) {
            const size_t eof = text.find('\x1A', start);
            if (eof == std::string_view::npos)
                return line(text.substr(start), next);
            if (!line(text.substr(start, eof - start), next))
                return false;
            start = eof + 1;
            if (start >= text.size())
                return true;
        }
    });
}

std::vector<std::string> readerLines(std::string_view bytes)
{
    std::vector<std::string> out;
    forEachReaderLine(bytes, [&](std::string_view line, size_t) {
        out.emplace_back(line);
        return true;
    });
    return out;
}

TextLayout layoutFor(const PanelDatabase& db, int window, MnemoEditor editor)
{
    TextLayout l;
    l.rules.panelType = db.PanelType;
    l.rules.fwVersion = db.FwVersion;
    l.rules.panelLength = db.PanelLength;
    l.rules.editor = editor;
    l.rules.keys = KeyMap(db.KeyTable);
    l.defaultFont = db.DefaultFont;
    l.defaultSpacing = db.DefaultSpacing;
    // the window as the emulator places it: bottom row, top row, first and last column of the configuration
    const WindowGeometry& g = window == WinLine          ? db.LineWindow
                              : window == WinDestination ? db.DestWindow
                              : window == WinMim         ? db.MimWindow
                                                         : db.StopWindow;
    l.windowFirst = g[2];
    l.windowLast = g[3];
    l.windowHeight = std::max(0, int(g[1]) - int(g[0]) + 1);
    l.autoformat = db.AutoformatTable;
    const PanelDatabase* p = &db;
    l.glyph = [p](int font, uint8_t code) -> const Glyph* {
        if (font < 0 || size_t(font) >= p->Fonts.size())
            return nullptr;
        return &p->Fonts[size_t(font)][code];
    };
    return l;
}

ItemImporter::ItemImporter(PanelDatabase& db, const EditorKind& spec, Asker& asker, ProgressHost& host)
    : m_db(db), m_spec(spec), m_asker(asker), m_host(host),
      m_confirmer(db.list(spec.kind), spec.overwriteText, asker, host)
{
}

void ItemImporter::startImport()
{
    m_confirmer.clearAnswerForAll();
    m_host.StopImport = false;
}

std::string ItemImporter::buildImported(const std::string& firstLine, const std::string& further) const
{
    const TextLayout layout = layoutFor(m_db, m_spec.window, m_spec.editor);
    std::string out;
    std::string first = firstLine;
    m_db.MapString(first);
    if (!first.empty()) {
        const FitResult fit = autoformatFit(first, layout);
        out += char(pc::Font + (fit.font & 15));
        out += char(pc::Spacing + (fit.spacing & 15));
        out += first;
    }
    if (!further.empty()) {
        std::string rest = further;
        m_db.MapString(rest);
        size_t start = 0;
        for (;;) {
            size_t end = rest.find('\n', start);
            const bool last = end == std::string::npos;
            if (last)
                end = rest.size();
            const std::string line = rest.substr(start, end - start);
            const FitResult fit = autoformatFit(line, layout);
            out += char(pc::LF);
            out += char(pc::Font + (fit.font & 15));
            out += char(pc::Spacing + (fit.spacing & 15));
            out += line;
            if (last)
                break;
            start = end + 1;
        }
        out += char(pc::VT);
    }
    out += char(pc::CR);
    return out;
}

void ItemImporter::addImported(const std::string& key, const std::string& firstLine, const std::string& equivalent,
                               const std::string& further)
{
    const std::string code = buildImported(firstLine, further);
    list().insert(key, withEquivalent(code, equivalent, KeyMap(m_db.KeyTable)));
}

void ItemImporter::reportDamage(const std::string& text)
{
    m_asker.error(m_fileName.empty() ? text : text + kCR + m_fileName);
}

bool ItemImporter::askBadNumber(const std::string& where)
{
    return kezo::askBadNumber(&strings(), m_asker, where);
}

void ItemImporter::progress(size_t pos, size_t size)
{
    m_host.setProgress(progressPosition(pos, size));
}

int ItemImporter::parseNumber(std::string_view field) const
{
    if (field.empty() || field.size() > 9)
        return -1;
    int n = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n > m_spec.maxNumber(m_db) ? -1 : n;
}

bool ItemImporter::readFileWith(const std::string& path, size_t limit, int progressText,
                                const std::function<bool(std::string_view)>& read)
{
    std::string bytes;
    switch (readFileBounded(path, limit, bytes)) {
    case BoundedRead::CannotOpen: m_asker.error(FormatMsg(461, path)); return false;
    case BoundedRead::TooLarge: m_asker.error(FormatMsg(455, path)); return false;
    case BoundedRead::Ok: break;
    }
    m_fileName = path;
    m_host.showProgress(resText(progressText));
    const bool ok = read(bytes);
    m_host.hideProgress();
    m_fileName.clear();
    return ok;
}

bool ItemImporter::readRecordFile(const std::string& path, bool append, bool& autoformatOn)
{
    return readFileWith(path, kRecordFileLimit, m_spec.recordProgressText, [&](std::string_view bytes) {
        autoformatOn = false;
        return readRecordBytes(bytes, append, recordKeyDigits(path));
    });
}

int ItemImporter::recordKeyDigits(const std::string& path) const
{
    if (m_spec.width == NumberWidth::Configured) {
        // the file's name says how wide its keys are; another name is read with the configured width
        if (endsWithLower(path, ".cil"))
            return 3;
        if (endsWithLower(path, ".ci4"))
            return 4;
    }
    return m_spec.digits(m_db);
}

RecordFileProfile ItemImporter::recordProfile(int keyDigits) const
{
    return recordFileProfile(m_db, m_spec, keyDigits);
}

bool ItemImporter::readRecordBytes(std::string_view bytes, bool append, int keyDigits)
{
    startImport();
    if (!append)
        list().clear();
    return kezo::readRecordFile(bytes, recordProfile(keyDigits), m_asker, m_host,
                          [&](const std::string& key, std::string text) {
                              if (confirmReplace(key, true))
                                  list().insert(key, text);
                          },
                          m_fileName);
}

bool ItemImporter::readTextFile(const std::string& path, bool append, bool& autoformatOn)
{
    return readFileWith(path, kTextFileLimit, 278, [&](std::string_view bytes) {
        autoformatOn = true;
        return readTextBytes(bytes, path, append);
    });
}

bool ItemImporter::readTextBytes(std::string_view bytes, const std::string& path, bool append)
{
    startImport();
    if (!append)
        list().clear();
    // the layout follows the file's extension, not the dialog's filter
    if (!m_spec.exchangeExtension.empty() && endsWithLower(path, m_spec.exchangeExtension))
        return readExchangeLayout(bytes);
    if (!bytes.empty() && bytes[0] == '@')
        return readBlockLayout(bytes);
    return readTabLayout(bytes);
}

bool ItemImporter::readTabLayout(std::string_view bytes)
{
    bool ok = true;
    int number = 0;
    forEachReaderLine(bytes, [&](std::string_view text, size_t next) {
        ++number;
        if (m_host.StopImport)
            return false;
        progress(next, bytes.size());
        const std::string line = trimLeft(text);
        if (line.empty())
            return true;
        std::string key;
        size_t pos = 0;
        if (m_spec.unnumbered && line.size() > 4 && line.compare(0, 4, kUnnumberedKey) == 0) {
            key = std::string(kUnnumberedKey);
            pos = 4;
        } else {
            const size_t sep = line.find_first_of("\t ");
            const int n = parseNumber(std::string_view(line).substr(0, sep == std::string::npos ? line.size() : sep));
            if (n < 0) {
                ok = askBadNumber(std::to_string(number));
                return ok;
            }
            key = fourDigits(n);
            pos = sep == std::string::npos ? line.size() : sep;
        }
        if (pos < line.size())
            ++pos; // one separator character
        auto cols = splitTabs(std::string_view(line).substr(pos));
        std::string first = cols.front();
        cols.erase(cols.begin());
        const std::string further = furtherLines(cols);
        if (!further.empty() && first.empty())
            first = " ";
        if (confirmReplace(key, true))
            addImported(key, first, "", further);
        return true;
    });
    return ok;
}

bool ItemImporter::readBlockLayout(std::string_view bytes)
{
    bool inBlock = false;
    bool skipBlock = false;
    std::string key, first;
    std::vector<std::string> cols;
    auto flush = [&]() {
        if (inBlock && !skipBlock && !m_host.StopImport) {
            const std::string further = furtherLines(cols);
            std::string f = first;
            if (!further.empty() && f.empty())
                f = " ";
            if (confirmReplace(key, true))
                addImported(key, f, "", further);
        }
        inBlock = false;
        cols.clear();
    };

    bool ok = true;
    bool stopped = false;
    int number = 0;
    std::string line;
    forEachReaderLine(bytes, [&](std::string_view text, size_t next) {
        ++number;
        if (m_host.StopImport) {
            stopped = true;
            return false;
        }
        progress(next, bytes.size());
        line.assign(text);
        for (char& c : line)
            c = char(DefaultCodeToAnsi(uint8_t(c)));
        const bool starts = line.size() >= 2 && line[0] == '@' && line[1] >= '0' && line[1] <= '9';
        if (starts) {
            flush();
            if (m_host.StopImport) {
                stopped = true;
                return false;
            }
            const size_t blank = line.find(' ', 1);
            const std::string field = line.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
            const int n = parseNumber(field);
            inBlock = true;
            skipBlock = n < 0;
            if (skipBlock) {
                ok = askBadNumber(std::to_string(number));
                return ok;
            }
            key = fourDigits(n);
            first = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        } else if (inBlock) {
            cols.push_back(line.empty() ? std::string() : line.substr(1));
        }
        return true;
    });
    if (!ok)
        return false;
    if (!stopped)
        flush();
    return true;
}

bool ItemImporter::readExchangeLayout(std::string_view bytes)
{
    bool ok = true;
    int number = 0;
    forEachReaderLine(bytes, [&](std::string_view text, size_t next) {
        ++number;
        if (m_host.StopImport)
            return false;
        progress(next, bytes.size());
        if (text.empty() || text[0] == ';')
            return true;
        const std::string line(text);
        const size_t sep = line.find_first_of("\t ");
        const int n = parseNumber(std::string_view(line).substr(0, sep == std::string::npos ? line.size() : sep));
        if (n < 0) {
            ok = askBadNumber(std::to_string(number));
            return ok;
        }
        const std::string key = fourDigits(n);
        size_t pos = sep == std::string::npos ? line.size() : sep + 1;
        const size_t tab = line.find('\t', pos);
        std::string equivalent = trim(std::string_view(line).substr(pos, tab == std::string::npos ? std::string::npos
                                                                                                  : tab - pos));
        if (equivalent.size() > 12)
            equivalent.resize(12);
        pos = tab == std::string::npos ? line.size() : tab + 1;
        auto cols = splitTabs(std::string_view(line).substr(pos));
        std::string first = cols.front();
        cols.erase(cols.begin());
        const std::string further = furtherLines(cols);
        if (!further.empty() && first.empty())
            first = " ";
        if (first.empty() && further.empty())
            first = equivalent;
        if (confirmReplace(key, true))
            addImported(key, first, equivalent, further);
        return true;
    });
    return ok;
}

RecordFileProfile recordFileProfile(const PanelDatabase& db, const EditorKind& spec, int keyDigits)
{
    RecordFileProfile p;
    p.keyDigits = keyDigits > 0 ? keyDigits : spec.digits(db);
    p.unnumbered = spec.unnumbered;
    p.maxNumber = spec.maxNumber(db);
    p.cutEquivalents = spec.equivalents && db.EquivalentsMode != 0;
    p.strings = &strings();
    p.damagedText = spec.recordErrorText;
    return p;
}

std::string exportItems(const PanelDatabase& db, const EditorKind& spec, int filter)
{
    if (filter == FilterRecord)
        return recordFileBytes(db.list(spec.kind), recordFileProfile(db, spec));
    const ItemList& items = db.list(spec.kind);
    const KeyMap keys(db.KeyTable);
    std::string out;
    for (int i = 0; i < items.count(); ++i) {
        const std::string key = items.key(i);
        std::string data = items.data(i);
        if (filter == FilterText) {
            out += key + '\t' + plainLine(data, keys) + "\r\n";
        } else if (filter == FilterExchange) {
            if (key == kUnnumberedKey)
                continue;
            bool useDefault = false;
            const std::string equivalent = equivalentOf(data, keys, useDefault);
            out += std::to_string(keyNumber(key)) + '\t' + equivalent + '\t' + plainLine(data, keys) + "\r\n";
        }
    }
    return out;
}

std::string keyTooWide(const PanelDatabase& db, const EditorKind& spec)
{
    return firstKeyTooWide(db.list(spec.kind), recordFileProfile(db, spec));
}

bool saveItems(const PanelDatabase& db, const EditorKind& spec, int filter, const std::string& path, Asker& asker)
{
    // a record file carries the number text: a key cut to three digits would come back as another record
    if (filter == FilterRecord) {
        if (const std::string key = keyTooWide(db, spec); !key.empty()) {
            asker.error(resText(439) + kCR + "[" + key + "]");
            return false;
        }
    }
    if (!writeSaved(path, exportItems(db, spec, filter))) {
        asker.error(FormatMsg(461, path));
        return false;
    }
    return true;
}

std::string withFilterExtension(const std::string& path, const EditorKind& spec, int filter, const PanelDatabase* db)
{
    const std::string ext = filter == FilterRecord ? (db ? spec.recordExtensionFor(*db) : spec.recordExtension)
                            : filter == FilterText ? std::string(".txt")
                                                   : spec.exchangeExtension;
    if (ext.empty() || endsWithLower(path, ext))
        return path;
    return path + ext;
}

} // namespace kezo::inner
