/*
 * Reads item lists from record and text files into the panel database and writes them back out. An
 * import loads the whole file within a size limit, resets the stop flag and the answer for all,
 * empties the list unless appending, and then passes each parsed record through the overwrite
 * question before inserting it. Text imports also get font and spacing codes fitted to the display
 * window, while record data is inserted as the parser delivers it. Export builds all bytes in
 * memory first, and saving writes them only if the record format did not refuse them.
 */
#include "inner/core/itemfiles.h"

#include "common/core/bytes.h"
#include "common/core/recordlimits.h"
#include "common/core/textlines.h"
#include "inner/core/strings.h"


#include <algorithm>
#include <cstdio>

namespace kezo::inner {

namespace {

constexpr char kCR = '\r';

} // namespace

std::string trim(std::string_view s)
{
    return trimText(s);
}

bool writeSaved(const std::string& path, const std::string& bytes)
{
    return writeWholeFile(path, bytes);
}

// Gathers what the fitting needs from the database. The glyph callback keeps a pointer to db, so
// the layout must not outlive it. A window other than line, destination or special information
// gets the stop geometry.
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
    // Both end rows count: bottom 0 and top 7 give a height of 8. A top below the bottom gives 0
    // instead of a negative height.
    l.windowHeight = std::max(0, int(g[1]) - int(g[0]) + 1);
    l.autoformat = db.AutoformatTable;
    const PanelDatabase* p = &db;
    l.glyph = [p](int font, uint8_t code) -> const Glyph* {
        // An unknown font yields null, so users of the callback must be ready for a missing glyph.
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

// Builds the stored form of one item: font code, spacing code and text for the first line, then
// LF, font, spacing and text for each further line, a VT after the last of them, and a closing CR.
// With both arguments empty only the CR remains.
std::string ItemImporter::buildImported(const std::string& firstLine, const std::string& further) const
{
    const TextLayout layout = layoutFor(m_db, m_spec.window, m_spec.editor);
    std::string out;
    std::string first = firstLine;
    // Mapping comes before fitting, so that the fit measures the same characters that are stored.
    m_db.MapString(first);
    if (!first.empty()) {
        const FitResult fit = autoformatFit(first, layout);
        // The mask keeps four bits, so the codes stay within 16 values from their base; a font of
        // 17 would be written as 1.
        out += char(pc::Font + (fit.font & 15));
        out += char(pc::Spacing + (fit.spacing & 15));
        out += first;
    }
    if (!further.empty()) {
        std::string rest = further;
        m_db.MapString(rest);
        size_t start = 0;
        // Splits at line feeds and also emits the piece after the last one, even if it is empty:
        // "A\nB" gives lines A and B, "A\n" gives A and an empty line.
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

// The equivalent is added after the lines are built, so it takes no part in mapping or fitting
// here.
std::string ItemImporter::importedData(const std::string& firstLine, const std::string& equivalent,
                                       const std::string& further) const
{
    return withEquivalent(buildImported(firstLine, further), equivalent, KeyMap(m_db.KeyTable));
}

void ItemImporter::addImported(const std::string& key, const std::string& firstLine, const std::string& equivalent,
                               const std::string& further)
{
    list().insert(key, importedData(firstLine, equivalent, further));
}

// The file name follows on its own line, but only while readFileWith is running; at other times it
// is empty.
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

// The callback runs only when the file was read in full. Since the lists are cleared inside it, a
// file that cannot be opened or is too large leaves the list and the caller's autoformat flag as
// they were.
bool ItemImporter::readFileWith(const std::string& path, size_t limit, int progressText,
                                const std::function<bool(std::string_view)>& read)
{
    std::string bytes;
    switch (readFileBounded(path, limit, bytes)) {
    case BoundedRead::CannotOpen: m_asker.error(FormatMsg(461, path)); return false;
    case BoundedRead::TooLarge: m_asker.error(FormatMsg(455, path)); return false;
    case BoundedRead::Ok: break;
    }
    // Set for the duration of the callback so that messages can name the file, and cleared
    // afterwards whether or not reading succeeded.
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

// For kinds with a configurable number width the extension wins over the setting: a .cil file is
// read with 3-digit keys even when the panel is set to 4.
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
    // Clearing happens before parsing, so a false result does not bring the former entries back.
    if (!append)
        list().clear();
    return kezo::readRecordFile(bytes, recordProfile(keyDigits), m_asker, m_host,
                          [&](const std::string& key, std::string text) {
                              // A refused record is skipped on its own; the reading goes on with
                              // the next one.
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

// The extension is compared only if the kind has an exchange extension, because any path ends with
// an empty string and would otherwise match.
bool ItemImporter::readTextBytes(std::string_view bytes, const std::string& path, bool append)
{
    startImport();
    if (!append)
        list().clear();
    // the layout follows the file's extension, not the dialog's filter
    return readLayout(bytes, chooseTextLayout(bytes, !m_spec.exchangeExtension.empty()
                                                         && endsWithLower(path, m_spec.exchangeExtension)),
                      path);
}

// Connects the text parser to this importer. The hooks capture locals by reference, which holds
// because the parser is run before this method returns.
bool ItemImporter::readLayout(std::string_view bytes, TextFileLayout layout, const std::string& path)
{
    TextImportOptions o;
    o.maxNumber = m_spec.maxNumber(m_db);
    if (m_spec.unnumbered)
        o.unnumberedKey = std::string(kUnnumberedKey);
    TextImportHooks h;
    // Read afresh at each call, so a stop requested during the import takes effect.
    h.stopped = [&] { return m_host.StopImport; };
    h.progress = [&](size_t pos, size_t size) { progress(pos, size); };
    h.badNumber = [&](int line) { return askBadNumber(std::to_string(line)); };
    h.build = [&](const TextImportRecord& r) { return importedData(r.firstRow, r.equivalent, r.furtherRows); };
    h.tooLong = [&](const TextImportRecord& r) {
        return askRecordTooLong(&strings(), m_asker, r.key, path, r.line);
    };
    h.record = [&](TextImportRecord&& r) {
        if (confirmReplace(r.key, true))
            list().insert(r.key, r.text);
    };
    return readTextImport(bytes, layout, o, h);
}

RecordFileProfile recordFileProfile(const PanelDatabase& db, const EditorKind& spec, int keyDigits)
{
    RecordFileProfile p;
    // A width of 0 or less means the kind's own width from the database.
    p.keyDigits = keyDigits > 0 ? keyDigits : spec.digits(db);
    p.unnumbered = spec.unnumbered;
    p.maxNumber = spec.maxNumber(db);
    // Equivalents are cut only if the kind has them and the panel's mode is switched on.
    p.cutEquivalents = spec.equivalents && db.EquivalentsMode != 0;
    p.strings = &strings();
    p.damagedText = spec.recordErrorText;
    return p;
}

// Record format is delegated whole, with its own refusals. The text form writes key, tab and plain
// line; the exchange form writes number, tab, equivalent, tab and plain line. Any other filter
// value yields empty output.
RecordBytes exportItems(const PanelDatabase& db, const EditorKind& spec, int filter)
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
            // The unnumbered key has no number to put in the first column, so its entry is left
            // out.
            if (key == kUnnumberedKey)
                continue;
            bool useDefault = false;
            const std::string equivalent = equivalentOf(data, keys, useDefault);
            // Going through a number drops leading zeros: key "007" is written as 7, whereas the
            // text form keeps the key as stored.
            out += std::to_string(keyNumber(key)) + '\t' + equivalent + '\t' + plainLine(data, keys) + "\r\n";
        }
    }
    return {out, {}};
}

// Uses the same profile as the record export, so both judge the keys by the same width.
std::string keyTooWide(const PanelDatabase& db, const EditorKind& spec)
{
    return firstKeyTooWide(db.list(spec.kind), recordFileProfile(db, spec));
}

bool saveItems(const PanelDatabase& db, const EditorKind& spec, int filter, const std::string& path, Asker& asker)
{
    const RecordBytes file = exportItems(db, spec, filter);
    // Checked before writing, so a refused export leaves an existing file at the path untouched.
    if (file.refused()) {
        asker.error(recordFileRefusalText(file, recordFileProfile(db, spec)));
        return false;
    }
    if (!writeSaved(path, file.bytes)) {
        asker.error(FormatMsg(461, path));
        return false;
    }
    return true;
}

// Appends and never replaces: with the text filter "a" becomes "a.txt", "a.txt" stays, and "a.cil"
// becomes "a.cil.txt". Without a database the kind's fixed record extension is used.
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
