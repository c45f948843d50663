#include "inner/core/edzastcore.h"

#include "inner/core/panelimage.h"
#include "inner/core/strings.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstdio>

namespace kezo::inner {

namespace {

constexpr int kNotFoundText = 401;   // "Zastávka $ neexistuje"
constexpr int kOverwriteText = 405;  // "Zastávka $ již existuje! |Přepsat ji?"
constexpr int kDeleteOneText = 410;  // "Skutečně vymazat zastávku $ ?"
constexpr int kDeleteAllText = 413;  // "Skutečně vymazat všechny zastávky?"
constexpr int kFileExistsText = 423; // "Soubor $ již existuje. |Přepsat ho?"
constexpr int kSyntaxText = 465;     // "Syntaktická chyba v mnemo jazyce: |$"
constexpr int kTooLongText = 472;    // "Data zastávky $ jsou delší než 255 bajtů. ..."

std::string fourDigits(int n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%4.4d", n);
    return buf;
}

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
    if (data.empty() || data.back() == '\r')
        return data;
    const size_t last = data.rfind('\r');
    return last == std::string::npos ? data : data.substr(0, last + 1);
}

// The panel image reader's view of this editor: only the stops section is read.
class StopImageEditors : public ImportEditors {
public:
    StopImageEditors(ItemImporter& importer, bool& autoformat) : m_importer(importer), m_autoformat(autoformat) {}
    bool ConfirmReplace(ItemKind kind, std::string_view key, bool ask) override
    {
        return kind == ItemKind::Stops && m_importer.confirmReplace(key, ask);
    }
    bool ConfirmReplaceSupplementary(int, bool) override { return false; }
    void beginImport(ItemKind) override
    {
        m_importer.clearAnswerForAll();
        m_autoformat = false;
    }
    void beginSupplementaryImport() override {}

private:
    ItemImporter& m_importer;
    bool& m_autoformat;
};

} // namespace

StopEditorCore::StopEditorCore(PanelDatabase& db, ItemEditorHost& host, Asker& asker)
    : m_db(db), m_host(host), m_asker(asker), m_importer(db, ItemFileSpec::stops(), asker, host.progress())
{
}

TextLayout StopEditorCore::layout() const
{
    return layoutFor(m_db, kWindow, MnemoEditor::Stop);
}

void StopEditorCore::preview(int row, int halt)
{
    m_host.showItem(kWindow, RecordData, row, halt);
}

void StopEditorCore::ShowEquivalentOf(const std::string& item)
{
    if (m_db.EquivalentsMode == 0)
        return;
    Ekvi = equivalentOf(item, keys(), EkviDefault);
}

void StopEditorCore::ShowEquivalent(bool show)
{
    EkviDefault = true;
    if (show)
        Ekvi = defaultEquivalent(RecordData, keys());
}

void StopEditorCore::refreshDefaultEquivalent()
{
    if (equivalentsOn() && EkviDefault)
        Ekvi = defaultEquivalent(RecordData, keys());
}

void StopEditorCore::ShowRecord(int number, const std::string& item)
{
    RecordData = item;
    m_db.Windows[WinCycleLeft].Running = 0;
    m_db.Windows[WinCycleRight].Running = 0;
    m_db.Windows[kWindow].Number = number;
    UpDownN = number;
    if (number == kUnnumbered) {
        EditN = std::string(kUnnumberedKey);
        Ekvi.clear();
        EkviDefault = false;
    } else {
        EditN = fourDigits(number);
        ShowEquivalentOf(item);
    }
    preview(-1, int(RecordData.size()));
    const TextLayout l = layout();
    Grid = printMnemo(RecordData, l.rules);
    GridRow = std::max(0, int(Grid.size()) - 1);
    MnemoPage = dataToTextPage(joinMnemoRows(Grid), Page, l, PreviewVisible);
    PreviewVisible = PreviewVisible || Grid.size() > 1;
    UndoData = item;
    Modified = false;
}

void StopEditorCore::ClearForm()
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

void StopEditorCore::Undo()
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

int StopEditorCore::RebuildFromText(int row)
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

int StopEditorCore::textChanged(int row)
{
    Modified = true;
    UndoEnabled = true;
    const int halt = RebuildFromText(row);
    refreshDefaultEquivalent();
    return halt;
}

int StopEditorCore::gridChanged()
{
    Modified = true;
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

bool StopEditorCore::setFont(int font)
{
    Page.font = std::clamp(font, 0, 15);
    Page.autoformat = false;
    textChanged();
    return true;
}

bool StopEditorCore::stepSpacing(int delta)
{
    if ((delta > 0 && Page.spacing < 15) || (delta < 0 && Page.spacing > 0))
        Page.spacing += delta > 0 ? 1 : -1;
    Page.autoformat = false;
    textChanged();
    return true;
}

bool StopEditorCore::setRunning(bool on)
{
    Page.autoformat = false;
    Page.running = on;
    Page.centred = !on;
    textChanged();
    PreviewVisible = on;
    return true;
}

bool StopEditorCore::setInverted(bool on)
{
    if (Page.text.empty()) {
        Page.inverted = false;
        return false;
    }
    Page.inverted = on;
    textChanged();
    return true;
}

bool StopEditorCore::setAutoformat(bool on)
{
    Page.autoformat = on;
    if (!on)
        return false;
    textChanged();
    return true;
}

bool StopEditorCore::position(Position p)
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

bool StopEditorCore::textPageHoldsGrid()
{
    bool previewVisible = false;
    const bool needsMnemo = dataToTextPage(joinMnemoRows(Grid), Page, layout(), previewVisible);
    PreviewVisible = previewVisible;
    return !needsMnemo;
}

bool StopEditorCore::acceptsKey(char c, const std::string& current, int panelType)
{
    if (c == '\b')
        return true;
    if (current.size() >= 4)
        return false;
    const bool hasX = current.find('X') != std::string::npos;
    if (c >= '0' && c <= '9')
        return !hasX;
    if (c == 'X')
        return panelType == 0 && std::all_of(current.begin(), current.end(), [](char d) { return d == 'X'; });
    return false;
}

bool StopEditorCore::isUnnumbered(const std::string& editN)
{
    return !editN.empty() && editN.size() <= 4 &&
           std::all_of(editN.begin(), editN.end(), [](char c) { return c == 'X'; });
}

std::string StopEditorCore::keyOfNumberBox() const
{
    if (EditN.empty())
        return {};
    if (isUnnumbered(EditN))
        return std::string(kUnnumberedKey);
    const int n = numberOf(EditN);
    return n < 0 ? std::string() : fourDigits(n);
}

void StopEditorCore::bringIn(int index)
{
    const std::string key = list().key(index);
    const int number = keyNumber(key);
    m_host.setSelectedIndex(kKind, index);
    ShowRecord(number, list().data(index));
    m_host.setCurrent(kKind, number, true);
}

bool StopEditorCore::ShowByNumber()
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
    UpDownN = n;
    m_db.Windows[kWindow].Number = n;
    if (index >= 0) {
        bringIn(index);
        m_host.showNotFound(kKind, "");
        m_host.enableDeleteItems(kKind, true, true);
        DeleteOneEnabled = true;
        return true;
    }
    ClearForm();
    EditN = key;
    m_host.showNotFound(kKind, FormatMsg(kNotFoundText, key));
    m_host.enableDeleteItems(kKind, false, false);
    DeleteOneEnabled = false;
    Modified = false;
    return false;
}

void StopEditorCore::Step(bool up)
{
    if (list().empty())
        return;
    int index = m_host.selectedIndex(kKind);
    if (index < 0)
        index = up ? -1 : list().count();
    index = up ? std::min(index + 1, list().count() - 1) : std::max(index - 1, 0);
    m_host.showNotFound(kKind, "");
    m_host.enableDeleteItems(kKind, true, true);
    DeleteOneEnabled = true;
    bringIn(index);
}

bool StopEditorCore::lengthQuestion()
{
    if (m_db.FwVersion == Fw1xx || m_db.PanelType == 0 || RecordData.size() <= 255)
        return true;
    return m_asker.confirm(formatMsg(FormatMsg(kTooLongText, EditN), ""));
}

bool StopEditorCore::Store()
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
        if (number < 0)
            return false;
        key = fourDigits(number);
        EditN = key;
        RecordData = withoutStoredEquivalent(RecordData);
        if (!lengthQuestion())
            return false;
        data = equivalentsOn() ? withEquivalent(RecordData, Ekvi, keys()) : RecordData;
    } else {
        number = kUnnumbered;
        key = std::string(kUnnumberedKey);
        EditN = key;
        RecordData = withoutStoredEquivalent(RecordData);
        if (!lengthQuestion())
            return false;
        data = RecordData;
    }
    int old = -1;
    if (list().FindItem(key, old)) {
        if (!m_db.SaveWithoutConfirm && !m_asker.confirm(FormatMsg(kOverwriteText, EditN)))
            return false;
        list().remove(old);
    }
    const int index = list().insert(key, data);
    RecordData = data;
    m_host.setSelectedIndex(kKind, index);
    m_db.Windows[kWindow].Number = number;
    UpDownN = number;
    m_host.setCurrent(kKind, number, true);
    m_host.setDocumentModified(true);
    m_host.showItemCount(kKind);
    if (number != kUnnumbered)
        ShowEquivalentOf(RecordData);
    UndoData = RecordData;
    UndoEnabled = false;
    EnableDataMenus(true);
    DeleteOneEnabled = true;
    Modified = false;
    return true;
}

bool StopEditorCore::StoreRecord(std::string& error)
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
    const int remembered = m_host.selectedIndex(kKind);
    int old = -1;
    if (list().FindItem(key, old))
        list().remove(old);
    // the typed equivalent is kept as ULOŽ keeps it
    std::string data = withoutStoredEquivalent(RecordData);
    if (equivalentsOn() && key != kUnnumberedKey)
        data = withEquivalent(data, Ekvi, keys());
    list().insert(key, data);
    RecordData = data;
    m_host.setSelectedIndex(kKind, remembered);
    // the list changed: the document must ask to be saved like after ULOŽ
    m_host.setDocumentModified(true);
    UndoData = RecordData;
    UndoEnabled = false;
    Modified = false;
    return true;
}

bool StopEditorCore::DeleteOne()
{
    if (EditN.empty() || list().empty())
        return false;
    const std::string key = keyOfNumberBox();
    const int index = list().find(key);
    if (index < 0)
        return false;
    if (!m_asker.confirm(FormatMsg(kDeleteOneText, key)))
        return false;
    list().remove(index);
    ClearForm();
    m_host.setDocumentModified(true);
    m_host.showItemCount(kKind);
    if (list().empty()) {
        m_host.setSelectedIndex(kKind, -1);
        m_host.setCurrent(kKind, 0, false);
        m_db.Windows[kWindow].Number = 0;
        EnableDataMenus(false);
        DeleteOneEnabled = false;
    } else {
        bringIn(std::min(index, list().count() - 1));
        m_db.Windows[kWindow].Number = UpDownN;
    }
    Modified = false;
    return true;
}

bool StopEditorCore::DeleteAll()
{
    if (list().empty())
        return false;
    if (!m_asker.confirm(resText(kDeleteAllText)))
        return false;
    list().clear();
    m_host.setSelectedIndex(kKind, -1);
    m_host.setCurrent(kKind, 0, false);
    UpDownN = 0;
    ClearForm();
    m_host.showItemCount(kKind);
    m_host.showNotFound(kKind, "");
    EnableDataMenus(false);
    DeleteOneEnabled = false;
    // deleting every record is a change of the document like any other
    m_host.setDocumentModified(true);
    Modified = false;
    return true;
}

void StopEditorCore::EnableDataMenus(bool on)
{
    DataMenusEnabled = on;
    DeleteOneEnabled = on;
    m_host.enableDeleteItems(kKind, on, on);
}

void StopEditorCore::storeIfAutomatic()
{
    if (m_db.SaveWithoutConfirm && Modified)
        Store();
}

bool StopEditorCore::Import(const std::string& path, int filter, bool append)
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
        progress.showProgress(resText(277));
        m_importer.startImport();
        StopImageEditors editors(m_importer, autoformat);
        PanelImageReader reader(m_db, editors, progress, m_asker);
        ok = reader.ReadPanelImage(path, ImageSection::Stops, append, filter == FilterBin);
        progress.hideProgress();
        break;
    }
    case FilterDataSet:
        progress.showProgress(resText(277));
        autoformat = true;
        ok = ImportDatabaseExport(path, DataSetNames::Stops, append, m_importer);
        break;
    default: return false;
    }
    Page.autoformat = autoformat;
    afterImport();
    return ok;
}

void StopEditorCore::afterImport()
{
    int selected = m_host.selectedIndex(kKind);
    if (selected >= list().count())
        selected = -1;
    m_host.setSelectedIndex(kKind, selected);
    if (selected < 0 && !list().empty()) {
        bringIn(0);
        m_host.showNotFound(kKind, "");
        DeleteOneEnabled = true;
    }
    m_host.showItemCount(kKind);
    EnableDataMenus(!list().empty());
    m_host.setDocumentModified(true);
    Modified = false;
}

bool StopEditorCore::Export(const std::string& path, int filter)
{
    if (QFileInfo::exists(QString::fromLocal8Bit(path.c_str())) &&
        !m_asker.confirm(FormatMsg(kFileExistsText, path)))
        return false;
    return saveItems(m_db, ItemFileSpec::stops(), filter, path, m_asker);
}

} // namespace kezo::inner
