/*
 * Fits the common font editor to KEZ's panels by filling a FontProfile with settings, texts and
 * callbacks. The constructor creates a single editor window, and edit() lends it one panel's fonts
 * and key table for the length of a modal run. The callbacks find their database through Address
 * each time they are called, so edit() sets Address before anything else, and a lookup that gives
 * null turns them into no-ops or empty results.
 */
#include "simulator/ui/fonts210.h"

#include "common/core/panelcodes.h"
#include "common/ui/formedfont.h"
#include "simulator/core/panelimage.h"
#include "simulator/core/strings.h"

#include <QLabel>

namespace kezo::kez {

namespace {

QString res(int id) { return QString::fromStdString(resText(id)); }

} // namespace

FontTexts kezFontTexts()
{
    FontTexts t;
    // Pairs each text field of the local `t` with its string-table number. Two fields may share a
    // number, as badFormat and damagedFonts do with 416; changing that string changes both
    // messages.
    const std::pair<QString*, int> texts[] = {
        {&t.editorCaption, 263}, {&t.menuFonts, 23},       {&t.menuLoad, 30},         {&t.menuSaveAs, 7},
        {&t.menuDeleteGlyph, 39}, {&t.menuDeleteCode, 40}, {&t.menuDeleteFont, 41},   {&t.menuDeleteAll, 42},
        {&t.menuManager, 43},     {&t.menuClose, 35},      {&t.fontNumber, 204},      {&t.charCode, 205},
        {&t.controlCode, 209},    {&t.show, 102},          {&t.store, 103},           {&t.key, 208},
        {&t.large, 104},          {&t.row, 259},           {&t.column, 260},          {&t.height, 258},
        {&t.width, 268},          {&t.tooLarge, 432},      {&t.fontFiles, 191},       {&t.imageFiles, 190},
        {&t.loadTitle, 281},      {&t.saveTitle, 284},     {&t.overwrite, 423},       {&t.keyTaken, 422},
        {&t.askDeleteGlyph, 434}, {&t.askDeleteCode, 454}, {&t.askDeleteFont, 455},   {&t.askDeleteAll, 414},
        {&t.code255, 437},        {&t.continue255, 438},   {&t.accessDenied, 461},    {&t.readPastEnd, 415},
        {&t.badFormat, 416},      {&t.badChecksum, 417},   {&t.wrongType, 418},       {&t.fileError, 419},
        {&t.damagedFonts, 416},   {&t.managerCaption, 120}, {&t.yes, 121},            {&t.no, 122},
        {&t.all, 123},            {&t.workingSource, 124}, {&t.fileSource, 125},      {&t.allFonts, 126},
        {&t.wholeFont, 127},      {&t.oneGlyph, 128},      {&t.managerCode, 130},
    };
    for (auto [field, id] : texts)
        *field = res(id).trimmed(); // the group boxes add their own blanks
    return t;
}

FontEditor210::FontEditor210(PanelLookup panelAt, Asker* asker, QWidget* frame) : m_panelAt(std::move(panelAt))
{
    FontProfile p;
    p.rows = 28;
    p.modal = true;
    p.cellSize = 10;
    p.fontEditOnChange = true;
    p.clearKeyOnConflict = true;
    p.binaryImages = false;
    p.noFontsNotice = true;
    p.litColor = QColor(255, 255, 0);
    p.workingFallback = FontCopier::Mode::OneGlyph;
    p.appTitle = QString::fromLatin1(kAppTitle);
    p.images = outerImageFontProfile();
    p.defaultKeys = DefaultKeyTable(PanelFamily::Outer);
    p.texts = kezFontTexts();
    // The callbacks capture `this`, which stays valid because the class can be neither copied nor
    // moved. Each one asks panel() again and does not keep a pointer, as another panel may be the
    // target by then.
    p.modified = [this] {
        if (PanelDatabase* db = panel())
            db->Modified = true;
    };
    p.afterLoad = [this] {
        if (PanelDatabase* db = panel())
            db->chooseBlockFont();
    };
    p.folder = [this] {
        const PanelDatabase* db = panel();
        return db ? QString::fromStdString(db->FileDir) : QString();
    };
    // m_editor is read when the import runs, not here: the editor is created from this very
    // profile further down. Without a panel the && chain ends early and the read counts as failed.
    p.readImageFonts = [this](const QString& file, bool) {
        PanelDatabase* db = panel();
        ProgressHost host; // the read is short and the editor is modal
        return db && loadImageFonts(*db, file.toStdString(), host, m_editor->asker());
    };
    m_editor = new TFormEdFONT(std::move(p), frame);
    if (asker)
        m_editor->setAsker(asker);
}

FontEditor210::~FontEditor210()
{
    // With a parent, the editor is left to that parent to delete. If the parent has already done
    // so, the QPointer is null and nothing happens here.
    if (m_editor && !m_editor->parent())
        delete m_editor.data();
}

TFormEdFONT& FontEditor210::editor() { return *m_editor; }

PanelDatabase* FontEditor210::panel() const { return m_panelAt ? m_panelAt(Address) : nullptr; }

bool FontEditor210::edit(int address, bool fromStart)
{
    Address = address;
    PanelDatabase* db = panel();
    m_editor->setTarget(db ? &db->Fonts : nullptr, db ? &db->KeyTable : nullptr);
    if (fromStart)
        m_editor->setCurrent(0, 65);
    const QString digit(QChar(addressChar(address)));
    // The profile is changed by reference before the editor is shown, because the one window
    // serves every address and would otherwise keep the prefix of the panel edited before.
    FontProfile& p = m_editor->profile();
    p.captionPrefix = QStringLiteral(" [%1]  ").arg(digit);
    p.dialogPrefix = QStringLiteral("[%1]  ").arg(digit);
    m_editor->showEditor();
    // The run is over, so the editor gives up its pointers into the database; the panel may be
    // removed before the next run.
    m_editor->setTarget(nullptr, nullptr);
    // isVisibleTo tells whether the notice would be seen if the editor were open. Plain isVisible
    // would be false for a closed editor whatever the notice's own state.
    return !m_editor->PanelFNT->isVisibleTo(m_editor);
}

} // namespace kezo::kez
