/*
 * Keeps one record in several forms that must agree: its bytes, the text page, the mnemonic rows,
 * the equivalent and an undo copy. An edit of the page goes through textChanged, which rebuilds
 * bytes and rows from it; an edit of the rows goes through gridChanged, which works the other way.
 * Both show the result through the host's preview with a halt position. The number box is turned
 * into a list key for finding, storing and deleting, and bringIn leads from a list entry back into
 * the editor.
 */
#include "inner/core/edzastcore.h"

#include "inner/core/panelimage.h"
#include "inner/core/strings.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstdio>

namespace kezo::inner {

namespace {

constexpr int kFileExistsText = 423; // "Soubor $ již existuje. |Přepsat ho?"
constexpr int kSyntaxText = 465;     // "Syntaktická chyba v mnemo jazyce: |$"

// List keys have four characters with leading zeros, so 7 becomes "0007". The format pads but does
// not cut; the key stays at four because the callers pass numbers that numberOf has held to 9999.
std::string fourDigits(int n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%4.4d", n);
    return buf;
}

// Gives -1 for an empty text, for a character that is not a digit and for a value above 9999. The
// limit is tested after each digit, so a long text is refused before n can overflow. Leading zeros
// are accepted: "00012" gives 12.
int numberOf(const std::string& digits)
{
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
        if (n > 9999)
            return -1;
    }
    return digits.empty() ? -1 : n;
}

// Record bytes without a stored equivalent after the last CR.
std::string withoutStoredEquivalent(const std::string& data)
{
    // A record ending in CR has nothing behind it to cut. Otherwise "AB", CR, "xy" becomes "AB",
    // CR, and bytes without a CR are kept whole.
    if (data.empty() || data.back() == '\r')
        return data;
    const size_t last = data.rfind('\r');
    return last == std::string::npos ? data : data.substr(0, last + 1);
}

// The panel image reader's view of this editor: only its own section is read.
class KindImageEditors : public ImportEditors {
public:
    KindImageEditors(ItemImporter& importer, bool& autoformat) : m_importer(importer), m_autoformat(autoformat) {}
    bool ConfirmReplace(ItemKind kind, std::string_view key, bool ask) override
    {
        // The kind is compared first, so the user is not asked about records of sections this
        // editor does not read.
        return kind == m_importer.spec().kind && m_importer.confirmReplace(key, ask);
    }
    bool ConfirmReplaceSupplementary(int, bool) override { return false; }
    void beginImport(ItemKind) override
    {
        // An answer for all from an earlier import must not decide this one. m_autoformat refers
        // to a local variable of Import, which copies it into Page after the reader has run.
        m_importer.clearAnswerForAll();
        m_autoformat = false;
    }
    void beginSupplementaryImport() override {}

private:
    ItemImporter& m_importer;
    bool& m_autoformat;
};

} // namespace

// db, host and asker are kept by reference and must outlive the editor. host.progress() is called
// here, so the host must be fully built first.
ItemEditorCore::ItemEditorCore(PanelDatabase& db, ItemEditorHost& host, Asker& asker, const EditorKind& kind)
    : m_db(db), m_kind(kind), m_host(host), m_asker(asker), m_importer(db, kind, asker, host.progress())
{
}

TextLayout ItemEditorCore::layout() const
{
    return layoutFor(m_db, m_kind.window, m_kind.editor);
}

void ItemEditorCore::preview(int row, int halt)
{
    m_host.showItem(m_kind.window, RecordData, row, halt);
}

void ItemEditorCore::ShowEquivalentOf(const std::string& item)
{
    // With equivalents off the box keeps what it held. Any nonzero mode passes here, while
    // equivalentsOn() asks for exactly 1.
    if (!m_kind.equivalents || m_db.EquivalentsMode == 0)
        return;
    Ekvi = equivalentOf(item, keys(), EkviDefault);
}

void ItemEditorCore::ShowEquivalent(bool show)
{
    EkviDefault = true;
    if (show)
        Ekvi = defaultEquivalent(RecordData, keys());
}

void ItemEditorCore::refreshDefaultEquivalent()
{
    // Derived from RecordData, so this has to run after the bytes were rebuilt.
    if (equivalentsOn() && EkviDefault)
        Ekvi = defaultEquivalent(RecordData, keys());
}

// RecordData is set first because showHalt() and preview() read it. UndoData and Modified come
// last: the record as shown becomes the state Undo returns to.
void ItemEditorCore::ShowRecord(int number, const std::string& item)
{
    RecordData = item;
    // Emulator::buildHalf leaves a running half untouched, so it would keep its old text. Clearing
    // the flags removes that obstacle to building the halves anew.
    m_db.Windows[WinCycleLeft].Running = 0;
    m_db.Windows[WinCycleRight].Running = 0;
    m_db.Windows[m_kind.window].Number = number;
    UpDownN = number;
    if (number == kUnnumbered) {
        EditN = std::string(kUnnumberedKey);
        Ekvi.clear();
        EkviDefault = false;
    } else {
        EditN = numberText(number);
        ShowEquivalentOf(item);
    }
    preview(-1, showHalt());
    const TextLayout l = layout();
    Grid = printMnemo(RecordData, l.rules);
    GridRow = std::max(0, int(Grid.size()) - 1);
    MnemoPage = dataToTextPage(joinMnemoRows(Grid), Page, l, PreviewVisible);
    PreviewVisible = PreviewVisible || Grid.size() > 1;
    UndoData = item;
    Modified = false;
}

// The page fields are set before RebuildFromText, which compiles the bytes from them. That call
// also refills Grid, so Grid is emptied after it. Modified is left to the callers.
void ItemEditorCore::ClearForm()
{
    Page.text.clear();
    EditN.clear();
    Ekvi.clear();
    Page.inverted = false;
    Page.running = false;
    Page.autoformat = true;
    EkviDefault = true;
    Page.centred = true;
    PreviewVisible = false;
    RebuildFromText();
    Grid.clear();
    GridRow = 0;
    MnemoPage = false;
    FocusNumber = true;
}

// Goes back one level, to the record as last shown or stored. The halt position is the full byte
// count here, not the kind's rule from showHalt().
void ItemEditorCore::Undo()
{
    RecordData = UndoData;
    preview(-1, int(RecordData.size()));
    const TextLayout l = layout();
    Grid = printMnemo(RecordData, l.rules);
    MnemoPage = dataToTextPage(joinMnemoRows(Grid), Page, l, PreviewVisible);
    PreviewVisible = PreviewVisible || Grid.size() > 1;
    if (UpDownN != kUnnumbered)
        ShowEquivalentOf(RecordData);
    UndoEnabled = false;
}

// The page is the source; bytes and rows follow. The old plain text must be taken before
// RecordData is overwritten, since the halt position comes from comparing old and new. Modified is
// not touched, so ClearForm and Store can call this without marking a change.
int ItemEditorCore::RebuildFromText(int row)
{
    const KeyMap k = keys();
    const std::string before = plainLine(RecordData, k);
    const TextLayout l = layout();
    RecordData = textToData(Page, l);
    const int halt = haltPosition(before, plainLine(RecordData, k));
    Grid = printMnemo(RecordData, l.rules);
    preview(row, halt);
    return halt;
}

int ItemEditorCore::textChanged(int row)
{
    Modified = true;
    UndoEnabled = true;
    const int halt = RebuildFromText(row);
    refreshDefaultEquivalent();
    return halt;
}

// The rows are the source here: they are compiled to bytes and then spread over the page. The
// result of dataToTextPage is ignored, so an edit does not switch the active page.
int ItemEditorCore::gridChanged()
{
    Modified = true;
    if (m_kind.undoAfterGridEdit)
        UndoEnabled = true;
    const KeyMap k = keys();
    const std::string before = plainLine(RecordData, k);
    const TextLayout l = layout();
    RecordData = compileMnemo(Grid, l.rules);
    bool previewVisible = false;
    dataToTextPage(joinMnemoRows(Grid), Page, l, previewVisible);
    PreviewVisible = previewVisible || Grid.size() > 1;
    refreshDefaultEquivalent();
    const int halt = haltPosition(before, plainLine(RecordData, k));
    preview(GridRow, halt);
    return halt;
}

bool ItemEditorCore::setFont(int font)
{
    // The renderer reads fonts from the sixteen codes 0xE0 to 0xEF, hence 0 to 15. A request for
    // 20 gives 15.
    Page.font = std::clamp(font, 0, 15);
    Page.autoformat = false;
    textChanged();
    return true;
}

bool ItemEditorCore::stepSpacing(int delta)
{
    // Only the sign of delta counts, one step per call. At 0 or 15 the spacing stays, yet
    // autoformat goes off and the record is rebuilt all the same.
    if ((delta > 0 && Page.spacing < 15) || (delta < 0 && Page.spacing > 0))
        Page.spacing += delta > 0 ? 1 : -1;
    Page.autoformat = false;
    textChanged();
    return true;
}

bool ItemEditorCore::setRunning(bool on)
{
    Page.autoformat = false;
    Page.running = on;
    Page.centred = !on;
    textChanged();
    PreviewVisible = on;
    return true;
}

bool ItemEditorCore::setInverted(bool on)
{
    if (Page.text.empty()) {
        Page.inverted = false;
        return false;
    }
    Page.inverted = on;
    textChanged();
    return true;
}

bool ItemEditorCore::setAutoformat(bool on)
{
    Page.autoformat = on;
    if (!on)
        return false;
    textChanged();
    return true;
}

bool ItemEditorCore::position(Position p)
{
    if (Page.text.empty())
        return false;
    const TextLayout l = layout();
    switch (p) {
    case Position::FlushLeft:
        Page.centred = false;
        Page.column = l.windowFirst;
        break;
    case Position::Left:
        Page.centred = false;
        if (Page.column > l.windowFirst)
            --Page.column;
        break;
    case Position::Centre: Page.centred = true; break;
    case Position::Right:
        Page.centred = false;
        // In a window of columns 24 to 111 a text 10 wide may move while its column is at most
        // 101, so it ends at 102 and covers 102 to 111. FlushRight computes the same 102 directly.
        if (Page.column <= l.windowLast - int(Page.width))
            ++Page.column;
        break;
    case Position::FlushRight:
        Page.centred = false;
        // a text wider than the window starts at its first column, never left of it
        Page.column = std::max(l.windowFirst, l.windowLast - int(Page.width) + 1);
        break;
    }
    textChanged();
    return true;
}

bool ItemEditorCore::textPageHoldsGrid()
{
    bool previewVisible = false;
    // The test is a real conversion, so Page is rewritten even when the answer is false.
    const bool needsMnemo = dataToTextPage(joinMnemoRows(Grid), Page, layout(), previewVisible);
    PreviewVisible = previewVisible;
    return !needsMnemo;
}

bool ItemEditorCore::acceptsKey(char c, const std::string& current, int panelType, int digits, bool unnumbered)
{
    if (c == '\b')
        return true;
    if (int(current.size()) >= digits)
        return false;
    const bool hasX = current.find('X') != std::string::npos;
    if (c >= '0' && c <= '9')
        return !hasX;
    // all_of is true for an empty box, so a first X is taken. After a digit an X is refused, and
    // after an X digits are, so the two never mix.
    if (c == 'X')
        return unnumbered && panelType == 0 && std::all_of(current.begin(), current.end(), [](char d) { return d == 'X'; });
    return false;
}

bool ItemEditorCore::acceptableNumberBox(std::string_view text, int panelType, int digits, bool unnumbered)
{
    if (int(text.size()) > digits)
        return false;
    const auto all = [&](auto is) { return std::all_of(text.begin(), text.end(), is); };
    return all([](char c) { return c >= '0' && c <= '9'; }) ||
           (unnumbered && panelType == 0 && all([](char c) { return c == 'X'; }));
}

bool ItemEditorCore::isUnnumbered(const std::string& editN)
{
    return !editN.empty() && editN.size() <= 4 &&
           std::all_of(editN.begin(), editN.end(), [](char c) { return c == 'X'; });
}

std::string ItemEditorCore::keyOfNumberBox() const
{
    if (EditN.empty())
        return {};
    if (isUnnumbered(EditN))
        return m_kind.unnumbered ? std::string(kUnnumberedKey) : std::string();
    const int n = numberOf(EditN);
    return n < 0 || n > m_kind.maxNumber(m_db) ? std::string() : fourDigits(n);
}

void ItemEditorCore::bringIn(int index)
{
    const std::string key = list().key(index);
    const int number = keyNumber(key);
    m_host.setSelectedIndex(m_kind.kind, index);
    ShowRecord(number, list().data(index));
    m_host.setCurrent(m_kind.kind, number, true);
}

// A missing unnumbered record leaves the form as it was. A missing numbered one also gives false,
// but the form is prepared for a new record under that number.
bool ItemEditorCore::ShowByNumber()
{
    if (EditN.empty())
        return false;
    const std::string key = keyOfNumberBox();
    if (key.empty())
        return false;
    const int index = list().find(key);
    if (isUnnumbered(EditN)) {
        if (m_db.PanelType != 0 || index < 0)
            return false;
        bringIn(index);
        return true;
    }
    const int n = keyNumber(key);
    // For an existing record ShowRecord sets these two as well; a new number does not pass through
    // it.
    UpDownN = n;
    m_db.Windows[m_kind.window].Number = n;
    if (index >= 0) {
        bringIn(index);
        m_host.showNotFound(m_kind.kind, "");
        m_host.enableDeleteItems(m_kind.kind, true, true);
        DeleteOneEnabled = true;
        return true;
    }
    ClearForm();
    // ClearForm has emptied the number box, so the number is written back.
    EditN = numberText(n);
    if (m_kind.notice)
        m_host.showNotFound(m_kind.kind, FormatMsg(m_kind.notFoundText, EditN));
    m_host.enableDeleteItems(m_kind.kind, false, false);
    DeleteOneEnabled = false;
    Modified = false;
    return false;
}

void ItemEditorCore::Step(bool up)
{
    if (list().empty())
        return;
    int index = m_host.selectedIndex(m_kind.kind);
    // With nothing selected, up begins at the first entry (-1 + 1 = 0) and down at the last. At
    // either end the step is clamped: in a list of five, up from index 4 shows index 4 again.
    if (index < 0)
        index = up ? -1 : list().count();
    index = up ? std::min(index + 1, list().count() - 1) : std::max(index - 1, 0);
    m_host.showNotFound(m_kind.kind, "");
    m_host.enableDeleteItems(m_kind.kind, true, true);
    DeleteOneEnabled = true;
    bringIn(index);
}

bool ItemEditorCore::lengthQuestion()
{
    if (m_db.FwVersion == Fw1xx || m_db.PanelType == 0 || RecordData.size() <= 255)
        return true;
    return m_asker.confirm(formatMsg(FormatMsg(m_kind.tooLongText, EditN), ""));
}

// The bytes are rebuilt or checked first, then come the number, the length and the overwrite
// question, and the list is written after all of them passed. A refusal can leave EditN
// reformatted and RecordData cut, but the list unchanged.
bool ItemEditorCore::Store()
{
    if (EditN.empty())
        return false;
    const TextLayout l = layout();
    if (!MnemoPage) {
        RebuildFromText();
    } else if (const int e = checkMnemo(Grid, l.rules); e != MnemoOk) {
        m_asker.error(FormatMsg(kSyntaxText, resText(kMnemoErrorTextBase + e)));
        return false;
    }
    int number;
    std::string key;
    std::string data;
    if (!isUnnumbered(EditN)) {
        number = numberOf(EditN);
        if (number < 0 || number > m_kind.maxNumber(m_db))
            return false;
        key = fourDigits(number);
        EditN = numberText(number);
        // An equivalent from an earlier store is removed, so the length question counts the record
        // alone: 255 bytes pass, 256 may ask.
        RecordData = withoutStoredEquivalent(RecordData);
        if (!lengthQuestion())
            return false;
        data = equivalentsOn() ? withEquivalent(RecordData, Ekvi, keys()) : RecordData;
    } else {
        if (!m_kind.unnumbered)
            return false;
        number = kUnnumbered;
        key = std::string(kUnnumberedKey);
        EditN = key;
        RecordData = withoutStoredEquivalent(RecordData);
        if (!lengthQuestion())
            return false;
        data = RecordData;
    }
    if (list().contains(key) && !m_db.SaveWithoutConfirm && !m_asker.confirm(FormatMsg(m_kind.overwriteText, EditN)))
        return false;
    const int index = storeUnderKey(list(), key, data);
    RecordData = data;
    m_host.setSelectedIndex(m_kind.kind, index);
    m_db.Windows[m_kind.window].Number = number;
    UpDownN = number;
    m_host.setCurrent(m_kind.kind, number, true);
    m_host.setDocumentModified(true);
    m_host.showItemCount(m_kind.kind);
    if (number != kUnnumbered)
        ShowEquivalentOf(RecordData);
    UndoData = RecordData;
    UndoEnabled = false;
    EnableDataMenus(true);
    DeleteOneEnabled = true;
    Modified = false;
    return true;
}

// Asks nothing, neither about the length nor about overwriting. It stores RecordData as it stands
// and relies on textChanged and gridChanged having kept it current. Only a syntax error fills
// error, so callers must go by the result and not by the text.
bool ItemEditorCore::StoreRecord(std::string& error)
{
    error.clear();
    if (EditN.empty())
        return false;
    if (MnemoPage) {
        if (const int e = checkMnemo(Grid, layout().rules); e != MnemoOk) {
            error = resText(kMnemoErrorTextBase + e);
            return false;
        }
    }
    const std::string key = keyOfNumberBox();
    if (key.empty())
        return false;
    const int remembered = m_host.selectedIndex(m_kind.kind);
    // the typed equivalent is kept as ULOŽ keeps it
    std::string data = withoutStoredEquivalent(RecordData);
    if (equivalentsOn() && key != kUnnumberedKey)
        data = withEquivalent(data, Ekvi, keys());
    storeUnderKey(list(), key, data);
    RecordData = data;
    m_host.setSelectedIndex(m_kind.kind, remembered);
    // the list changed: the document must ask to be saved like after ULOŽ
    m_host.setDocumentModified(true);
    UndoData = RecordData;
    UndoEnabled = false;
    Modified = false;
    return true;
}

bool ItemEditorCore::DeleteOne()
{
    if (EditN.empty() || list().empty())
        return false;
    const std::string key = keyOfNumberBox();
    const int index = list().find(key);
    if (index < 0)
        return false;
    if (!m_asker.confirm(FormatMsg(m_kind.deleteOneText, m_kind.numberTextOfKey(key, m_db))))
        return false;
    // A negative result means there is no entry to show next. ClearForm has to run before bringIn,
    // or it would wipe the record just brought in.
    const int next = removeAndReselect(list(), index);
    ClearForm();
    m_host.setDocumentModified(true);
    m_host.showItemCount(m_kind.kind);
    if (next < 0) {
        m_host.setSelectedIndex(m_kind.kind, -1);
        m_host.setCurrent(m_kind.kind, 0, false);
        m_db.Windows[m_kind.window].Number = 0;
        EnableDataMenus(false);
        DeleteOneEnabled = false;
    } else {
        bringIn(next);
        m_db.Windows[m_kind.window].Number = UpDownN;
    }
    Modified = false;
    return true;
}

bool ItemEditorCore::DeleteAll()
{
    if (list().empty())
        return false;
    if (!m_asker.confirm(resText(m_kind.deleteAllText)))
        return false;
    list().clear();
    m_host.setSelectedIndex(m_kind.kind, -1);
    m_host.setCurrent(m_kind.kind, 0, false);
    UpDownN = 0;
    ClearForm();
    m_host.showItemCount(m_kind.kind);
    m_host.showNotFound(m_kind.kind, "");
    EnableDataMenus(false);
    DeleteOneEnabled = false;
    // deleting every record is a change of the document like any other
    m_host.setDocumentModified(true);
    Modified = false;
    return true;
}

void ItemEditorCore::EnableDataMenus(bool on)
{
    DataMenusEnabled = on;
    DeleteOneEnabled = on;
    m_host.enableDeleteItems(m_kind.kind, on, on);
}

void ItemEditorCore::storeIfAutomatic()
{
    // SaveWithoutConfirm spares only the overwrite question; Store can still refuse, and its
    // result is not passed on.
    if (m_db.SaveWithoutConfirm && Modified)
        Store();
}

// autoformat starts from the page, goes through the reader and is written back before afterImport.
// An unknown filter, or a data set for a kind without that import, returns before anything has
// changed.
bool ItemEditorCore::Import(const std::string& path, int filter, bool append)
{
    bool ok = false;
    bool autoformat = Page.autoformat;
    ProgressHost& progress = m_host.progress();
    switch (filter) {
    case FilterRecord: ok = m_importer.readRecordFile(path, append, autoformat); break;
    case FilterText:
    case FilterExchange: ok = m_importer.readTextFile(path, append, autoformat); break;
    case FilterHex:
    case FilterBin:
    {
        progress.showProgress(resText(m_kind.recordProgressText));
        m_importer.startImport();
        KindImageEditors editors(m_importer, autoformat);
        PanelImageReader reader(m_db, editors, progress, m_asker);
        ok = reader.ReadPanelImage(path, ImageSection(m_kind.imageSectionFor(m_db)), append, filter == FilterBin);
        progress.hideProgress();
        break;
    }
    case FilterDataSet:
        if (!m_kind.dataSetImport)
            return false;
        progress.showProgress(resText(m_kind.recordProgressText));
        autoformat = true;
        ok = ImportDatabaseExport(path,
                                  m_kind.kind == ItemKind::Destinations ? DataSetNames::Destinations
                                                                        : DataSetNames::Stops,
                                  append, m_importer);
        break;
    default: return false;
    }
    Page.autoformat = autoformat;
    // Runs even when the reader failed, so that selection, count and menus match what the list
    // then holds.
    afterImport();
    return ok;
}

void ItemEditorCore::afterImport()
{
    // A selection still inside the list is kept and its record is not reloaded. One beyond the end
    // counts as none, and then the first record is brought in if there is one.
    int selected = m_host.selectedIndex(m_kind.kind);
    if (selected >= list().count())
        selected = -1;
    m_host.setSelectedIndex(m_kind.kind, selected);
    if (selected < 0 && !list().empty()) {
        bringIn(0);
        m_host.showNotFound(m_kind.kind, "");
        DeleteOneEnabled = true;
    }
    m_host.showItemCount(m_kind.kind);
    EnableDataMenus(!list().empty());
    m_host.setDocumentModified(true);
    Modified = false;
}

bool ItemEditorCore::Export(const std::string& path, int filter)
{
    if (QFileInfo::exists(QString::fromLocal8Bit(path.c_str())) &&
        !m_asker.confirm(FormatMsg(kFileExistsText, path)))
        return false;
    return saveItems(m_db, m_kind, filter, path, m_asker);
}

} // namespace kezo::inner
