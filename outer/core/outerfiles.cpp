/*
 * Imports and exports the lists of lines, destinations and stops as record files, plain text or
 * exchange text, and takes names from the data sets. An export is built completely in memory by
 * exportItems before saveItems writes it. An import announces itself to the editors, empties the
 * list unless appending, and asks about a replacement before it inserts an entry. Text rows and
 * data set names pass through importedData, which shapes them for their kind, while record files
 * deliver finished texts. Number limits and key widths follow the database's configuration, so its
 * destination width must be right before an import starts.
 */
#include "outer/core/outerfiles.h"

#include "common/core/recordlimits.h"
#include "common/core/textimport.h"
#include "common/core/textlines.h"
#include "outer/core/outermnemo.h"
#include "outer/core/paneldatabase.h"
#include "outer/core/strings.h"
#include "outer/core/textpage.h"

namespace kezo::outer {

namespace {

// Progress texts of the record files and the data sets ("Vstup zastávek", "Vstup cílů", "Vstup linek").
int recordProgressText(ItemKind kind)
{
    return kind == ItemKind::Destinations ? 275 : kind == ItemKind::Lines ? 276 : 277;
}

int damagedText(ItemKind kind)
{
    return kind == ItemKind::Destinations ? 447 : kind == ItemKind::Lines ? 446 : 448;
}

// Lines have no equivalent, so nothing is cut from their records.
bool hasEquivalents(ItemKind kind)
{
    return kind == ItemKind::Stops || kind == ItemKind::Destinations;
}

TextKind textKind(ItemKind kind)
{
    return kind == ItemKind::Destinations ? TextKind::Destination
           : kind == ItemKind::Lines      ? TextKind::Line
                                          : TextKind::Stop;
}

// Passes the names found in a data set to the import object, so they are built and inserted like
// imported text. It holds references only and must not outlive the import call that created it.
class NamesTarget : public DataSetNamesTarget {
public:
    NamesTarget(OuterItemImport& import, OuterImportEditors& editors, ItemKind kind)
        : m_import(import), m_editors(editors), m_kind(kind)
    {
    }
    void beginImport() override { m_editors.beginImport(m_kind); }
    void clearList() override { m_import.list().clear(); }
    bool confirmReplace(const std::string& key) override { return m_editors.ConfirmReplace(m_kind, key, true); }
    void addName(const std::string& key, const std::string& name) override
    {
        // A data set yields only a name; with the equivalent empty, importedData appends none to a
        // destination.
        m_import.addImported(key, name, {}, {});
    }

private:
    OuterItemImport& m_import;
    OuterImportEditors& m_editors;
    ItemKind m_kind;
};

} // namespace

int maxItemNumber(const PanelDatabase& db, ItemKind kind)
{
    switch (kind) {
    case ItemKind::Lines: return 999;
    // Follows the configured width; the same setting chooses the extension and the default key
    // width of record files.
    case ItemKind::Destinations: return db.Config.fourDigitDestinations() ? 9999 : 999;
    default: return 9999;
    }
}

std::string recordExtension(const PanelDatabase& db, ItemKind kind)
{
    switch (kind) {
    case ItemKind::Lines: return ".lin";
    case ItemKind::Destinations: return db.Config.fourDigitDestinations() ? ".ci4" : ".cil";
    default: return ".dru";
    }
}

RecordFileProfile recordFileProfile(const PanelDatabase& db, ItemKind kind, std::string_view path)
{
    RecordFileProfile p;
    p.strings = &strings();
    p.damagedText = damagedText(kind);
    p.maxNumber = maxItemNumber(db, kind);
    p.unnumbered = kind == ItemKind::Destinations;
    // Stops and destinations only, and only while equivalents are in use; in mode 0 nothing is
    // cut.
    p.cutEquivalents = hasEquivalents(kind) && db.EquivalentsMode != 0;
    switch (kind) {
    case ItemKind::Lines: p.keyDigits = 3; break;
    case ItemKind::Destinations:
        // The extension of the file decides before the configuration does: a ".cil" is read with
        // three-digit keys even when the database uses four. Without a path, or with another
        // extension, the configuration decides. maxNumber still comes from the database, so a
        // ".ci4" read into a three-digit database is limited to 999.
        p.keyDigits = endsWithLower(path, ".cil")   ? 3
                      : endsWithLower(path, ".ci4") ? 4
                      : db.Config.fourDigitDestinations() ? 4
                                                          : 3;
        break;
    default: p.keyDigits = 4; break;
    }
    return p;
}

RecordBytes exportItems(const PanelDatabase& db, ItemKind kind, int filter)
{
    const ItemList& items = db.list(kind);
    // Only this format can be refused by its builder; the caller has to check refused() before
    // using the bytes.
    if (filter == FilterRecord)
        return recordFileBytes(items, recordFileProfile(db, kind));
    std::string out;
    for (int i = 0; i < items.count(); ++i) {
        const std::string key = items.key(i);
        std::string data = items.data(i);
        // Writes the key as it stands, with its leading zeros, and includes the destination
        // without a number.
        if (filter == FilterText) {
            out += key + '\t' + PlainText(data, db.KeyTable) + "\r\n";
            continue;
        }
        // the start destination has no number in the exchange files
        if (key == kUnnumberedKey || key == "0XXX" || keyNumber(key) < 0)
            continue;
        // Splits the equivalent off the end, so the loop works on its own copy of the data.
        std::string equivalent = SplitLastLine(data);
        if (data.empty())
            data.swap(equivalent); // no CR: the whole text is the record's
        // Entries without a stored equivalent get the automatic one. The last argument is true
        // only for destinations in mode 2; importedData compares with the same form.
        if (equivalent.empty())
            equivalent = AutoEquivalent(db, data, kind == ItemKind::Destinations && db.EquivalentsMode == 2);
        // The number is written without leading zeros: key "0012" gives "12".
        out += std::to_string(keyNumber(key)) + '\t' + equivalent + '\t' + PlainText(data, db.KeyTable) + "\r\n";
    }
    return {out, {}};
}

std::string withExportExtension(const std::string& path, const PanelDatabase& db, ItemKind kind, int filter)
{
    const std::string ext = filter == FilterRecord ? recordExtension(db, kind)
                            : filter == FilterText ? std::string(".txt")
                            : kind == ItemKind::Destinations ? std::string(".cl")
                                                             : std::string(".zs");
    // The extension is added, not exchanged: for lines in the record format "a.txt" becomes
    // "a.txt.lin".
    return endsWithLower(path, ext) ? path : path + ext;
}

bool saveItems(const PanelDatabase& db, ItemKind kind, int filter, const std::string& path, Asker& asker)
{
    // Built before the target is opened, so a refused list leaves an existing file untouched.
    const RecordBytes file = exportItems(db, kind, filter);
    if (file.refused()) {
        asker.error(recordFileRefusalText(file, recordFileProfile(db, kind)));
        return false;
    }
    if (!writeWholeFile(path, file.bytes)) {
        asker.error(FormatMsg(461, path));
        return false;
    }
    return true;
}

DataSetNamesProfile dataSetNamesProfile(const PanelDatabase& db, ItemKind kind)
{
    DataSetNamesProfile p;
    p.strings = &strings();
    p.loadingZpf = 293; // "Načítání ZPF"
    p.loadingZpd = 294; // "Načítání ZPD"
    p.maxNumber = maxItemNumber(db, kind);
    p.kz230Flag = true;
    p.sectionOutsideText = 416;
    // The decoder below captures this pointer, so the database must live as long as the profile is
    // used. The flag passed with each code selects one of the two decoding tables.
    const PanelDatabase* d = &db;
    p.decode = [d](uint8_t code, bool kz230) { return kz230 ? d->Code230Decode(code) : d->TbkDecode(code); };
    return p;
}

ItemList& OuterItemImport::list()
{
    return m_db.list(m_kind);
}

// Inserts without asking; the question about replacing an entry belongs to the caller, which has
// to put it first.
void OuterItemImport::addImported(const std::string& key, std::string_view firstRow, std::string_view equivalent,
                                  std::string_view furtherRows)
{
    list().insert(key, importedData(key, firstRow, equivalent, furtherRows));
}

std::string OuterItemImport::importedData(const std::string& key, std::string_view firstRow,
                                          std::string_view equivalent, std::string_view furtherRows) const
{
    // The model builds a complete entry with its key; only the data behind the key is returned, as
    // the list takes the key separately.
    TextModel model(m_db, textKind(m_kind));
    std::string entry;
    switch (m_kind) {
    case ItemKind::Destinations:
        entry = model.AddImportedDestination(key, firstRow, furtherRows);
        if (!equivalent.empty() && m_db.EquivalentsMode != 0) {
            // An equivalent equal to the automatic one is not stored, so the entry goes on
            // following the automatic form. In mode 0 the imported equivalent is dropped
            // altogether.
            const std::string auto_ = AutoEquivalent(m_db, entry.substr(kDataOffset), m_db.EquivalentsMode == 2);
            if (equivalent != auto_)
                entry += equivalent;
        }
        break;
    case ItemKind::Lines: entry = model.AddImportedLine(key, firstRow, furtherRows); break;
    // For stops the model receives the equivalent and places it itself; for lines it is ignored.
    default: entry = model.AddImportedStop(key, firstRow, equivalent, furtherRows); break;
    }
    return std::string(entryData(entry));
}

bool OuterItemImport::readRecordFile(const std::string& path, bool append)
{
    std::string bytes;
    // Both failures return before the list is cleared, so a file that cannot be read costs no
    // entries.
    switch (readFileBounded(path, kRecordFileLimit, bytes)) {
    case BoundedRead::CannotOpen: m_asker.error(FormatMsg(461, path)); return false;
    case BoundedRead::TooLarge: m_asker.error(FormatMsg(455, path)); return false;
    case BoundedRead::Ok: break;
    }
    m_host.showProgress(resText(recordProgressText(m_kind)));
    // The result is kept until the progress display is hidden, so the display goes away after a
    // failed import too.
    const bool ok = readRecordBytes(bytes, path, append);
    m_host.hideProgress();
    return ok;
}

bool OuterItemImport::readRecordBytes(std::string_view bytes, const std::string& path, bool append)
{
    m_editors.beginImport(m_kind);
    // Clears a stop request left from an earlier import, which would otherwise end this one at
    // once.
    m_host.StopImport = false;
    if (!append)
        list().clear();
    return kezo::readRecordFile(bytes, recordFileProfile(m_db, m_kind, path), m_asker, m_host,
                          [&](const std::string& key, std::string text) {
                              // A declined replacement skips this record only and keeps the
                              // existing entry.
                              if (m_editors.ConfirmReplace(m_kind, key, true))
                                  list().insert(key, text);
                          },
                          path);
}

bool OuterItemImport::readTextFile(const std::string& path, bool append)
{
    std::string bytes;
    // Same order as for record files, but with the size limit for text files; the list is still
    // untouched when this fails.
    switch (readFileBounded(path, kTextFileLimit, bytes)) {
    case BoundedRead::CannotOpen: m_asker.error(FormatMsg(461, path)); return false;
    case BoundedRead::TooLarge: m_asker.error(FormatMsg(455, path)); return false;
    case BoundedRead::Ok: break;
    }
    m_host.showProgress(resText(recordProgressText(m_kind)));
    const bool ok = readTextBytes(bytes, path, append);
    m_host.hideProgress();
    return ok;
}

bool OuterItemImport::readTextBytes(std::string_view bytes, const std::string& path, bool append)
{
    m_editors.beginImport(m_kind);
    m_host.StopImport = false;
    if (!append)
        list().clear();
    const bool destinations = m_kind == ItemKind::Destinations;
    // The exchange layout is considered only when the extension belongs to the kind being read:
    // ".zs" for stops, ".cl" for destinations. Lines have none.
    const bool exchange = (m_kind == ItemKind::Stops && endsWithLower(path, ".zs"))
                          || (destinations && endsWithLower(path, ".cl"));
    // Kept in a local because the callbacks below capture it, like the other locals, by reference;
    // they are valid only until this function returns.
    const OuterMnemoRules rules = mnemoRules(m_db, destinations);
    TextImportOptions o;
    o.maxNumber = maxItemNumber(m_db, m_kind);
    o.trimRows = true;
    if (destinations) {
        o.unnumberedKey = std::string(kUnnumberedKey);
        o.unnumberedShort = true;
    }
    o.compileTemplate = [&](std::string_view text) { return MnemoToCodes(text, rules); };
    // Works on a copy, as MapString changes its argument in place.
    o.mapField = [&](std::string_view field) {
        std::string code(field);
        m_db.MapString(code);
        return code;
    };
    if (destinations)
        o.autoformatField = [&](std::string_view field, bool twoRows) {
            // the window is taken at each line: a template may come before the configuration changes
            const FieldWindow& w = m_db.Config.DestWindow;
            std::string code(field);
            m_db.MapString(code);
            // Two rows use the AFD table, one row the AFC table. The edges are inclusive, hence
            // the + 1: a window from column 24 to 111 is 88 wide.
            const otext::AutoLayout l = TextModel(m_db, textKind(m_kind))
                                            .AutoformatRow(twoRows ? m_db.DefaultAFD : m_db.DefaultAFC, code,
                                                           w[EdgeRight] - w[EdgeLeft] + 1,
                                                           w[EdgeTop] - w[EdgeBottom] + 1);
            // Puts the chosen font and spacing in front of the text as two codes: font 2 and
            // spacing 1 give E2 B1.
            return std::string{char(0xE0 + l.Font), char(0xB0 + l.Spacing)} + code;
        };
    TextImportHooks h;
    h.stopped = [&] { return m_host.StopImport; };
    h.progress = [&](size_t pos, size_t size) { m_host.setProgress(progressPosition(pos, size)); };
    h.badNumber = [&](int line) { return askBadNumber(&strings(), m_asker, std::to_string(line)); };
    // Builds the stored text from the raw columns, apart from the insertion below, which takes
    // r.text as it finds it.
    h.build = [&](const TextImportRecord& r) { return importedData(r.key, r.firstRow, r.equivalent, r.furtherRows); };
    h.tooLong = [&](const TextImportRecord& r) {
        return askRecordTooLong(&strings(), m_asker, r.key, path, r.line);
    };
    h.record = [&](TextImportRecord&& r) {
        if (m_editors.ConfirmReplace(m_kind, r.key, true))
            list().insert(r.key, r.text);
    };
    return readTextImport(bytes, chooseTextLayout(bytes, exchange), o, h);
}

bool OuterItemImport::readDataSet(const std::string& path, bool append)
{
    NamesTarget target(*this, m_editors, m_kind);
    // Anything but destinations reads the stop names, so an import into the lines takes them from
    // there too. The target and the number limit still follow m_kind.
    const ItemKind kind = m_kind == ItemKind::Destinations ? ItemKind::Destinations : ItemKind::Stops;
    return importDataSetNamesFile(path, kind == ItemKind::Stops ? DataSetNames::Stops : DataSetNames::Destinations,
                                  append, dataSetNamesProfile(m_db, m_kind), target, m_asker, m_host);
}

bool OuterItemImport::readDataSetBytes(std::string_view bytes, bool zpf, bool append)
{
    // Same import for bytes already in memory; the caller says whether they are a ZPF, since there
    // is no path to tell it from.
    NamesTarget target(*this, m_editors, m_kind);
    return importDataSetNames(bytes, zpf,
                              m_kind == ItemKind::Destinations ? DataSetNames::Destinations : DataSetNames::Stops,
                              append, dataSetNamesProfile(m_db, m_kind), target, m_asker, m_host);
}

} // namespace kezo::outer
