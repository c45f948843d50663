/*
 * Draws, stores and deletes glyphs of a font set and loads or saves the whole set. The grid m_grid
 * is a working copy: mouse and tool buttons change it alone, and ButtonUlozClick packs it into the
 * set. CurrentFont and CurrentCode name the glyph in hand; typing a number changes them but keeps
 * the drawing, while the arrows and ButtonZobrazClick load the glyph found there. Storing and
 * loading do nothing until setTarget has supplied fonts and keys. Changes are reported through the
 * callbacks of FontProfile. Boxes and dialogs run inside own(), because a non-modal editor closes
 * when it loses activation.
 */
#include "common/ui/formedfont.h"

#include "common/core/formatmsg.h"
#include "common/ui/fontgrid.h"
#include "common/ui/fontwindows.h"
#include "common/ui/formfm.h"
#include "common/ui/messages.h"
#include "common/ui/qtext.h"
#include "common/ui/updown.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kezo;

namespace {

QString format(const QString& tmpl, const QString& arg)
{
    return fromUtf8(formatMsg(tmpl.toStdString(), arg.toStdString()));
}

// Makes a numeric or one-character edit whose width follows its length: 3 characters give 12 + 30
// = 42 pixels. The patterns passed in accept empty text on purpose, since QLineEdit emits
// editingFinished only for acceptable input and an emptied EditCF must still reach takeFontEdit.
QLineEdit* edit(QWidget* parent, const char* name, int maxLength, const char* pattern)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    e->setFixedWidth(12 + 10 * maxLength);
    if (pattern)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QLatin1String(pattern)), e));
    return e;
}

} // namespace

// The grid takes its rows from m_profile, not from the parameter, which has been moved from by
// then. The widgets must exist before setLarge, refreshEdits and showExtent run, because these
// write to them.
TFormEdFONT::TFormEdFONT(FontProfile profile, QWidget* parent)
    : QDialog(parent), m_profile(std::move(profile)), m_grid(m_profile.rows)
{
    setObjectName(QStringLiteral("FormEdFONT"));
    buildWindow();
    m_fm = new TFormFM(*this, this);
    // The finished signal covers every way the dialog ends, modal or not, so the program hears of
    // a closing from one place.
    connect(this, &QDialog::finished, this, [this] {
        if (m_profile.closed)
            m_profile.closed();
    });
    setLarge(false);
    refreshEdits();
    showExtent();
}

TFormEdFONT::~TFormEdFONT() = default;

void TFormEdFONT::buildWindow()
{
    const FontTexts& t = m_profile.texts;
    setWindowTitle(m_profile.captionPrefix + t.editorCaption);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    MenuBar = new QMenuBar(this);
    root->setMenuBar(MenuBar);
    QMenu* menu = MenuBar->addMenu(t.menuFonts);
    menu->setObjectName(QStringLiteral("MenuSoubor"));
    // One helper makes the menu entries. It captures locals by reference, which is fine only
    // because it is used up before buildWindow returns; the slots passed in capture just `this`.
    auto action = [&](const char* name, const QString& text, auto slot) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    MenuNacti = action("MenuNacti", t.menuLoad, [this] { MenuNactiClick(); });
    MenuUlozJako = action("MenuUlozJako", t.menuSaveAs, [this] { MenuUlozJakoClick(); });
    menu->addSeparator();
    MenuVymazatFONT = action("MenuVymazatFONT", t.menuDeleteGlyph, [this] { MenuVymazatFONTClick(0); });
    MenuVseProZnak = action("MenuVseProZnak", t.menuDeleteCode, [this] { MenuVymazatFONTClick(1); });
    MenuVseProFont = action("MenuVseProFont", t.menuDeleteFont, [this] { MenuVymazatFONTClick(2); });
    MenuVymazatVsechny = action("MenuVymazatVsechny", t.menuDeleteAll, [this] { MenuVymazatVsechnyClick(); });
    menu->addSeparator();
    MenuFM = action("MenuFM", t.menuManager, [this] { MenuFMClick(); });
    menu->addSeparator();
    MenuZavrit = action("MenuZavrit", t.menuClose, [this] { close(); });

    auto* body = new QWidget(this);
    auto* lay = new QVBoxLayout(body);
    root->addWidget(body);

    // Font and code.
    auto* top = new QHBoxLayout;
    lay->addLayout(top);
    LabelFont = new QLabel(t.fontNumber, body);
    LabelFont->setObjectName(QStringLiteral("LabelFont"));
    EditCF = edit(body, "EditCF", 2, "[0-9]{0,2}");
    UpDownCF = new TUpDown(body);
    UpDownCF->setObjectName(QStringLiteral("UpDownCF"));
    UpDownCF->setRange(0, kFontCount - 1);
    LabelKod = new QLabel(t.charCode, body);
    LabelKod->setObjectName(QStringLiteral("LabelKod"));
    EditD = edit(body, "EditD", 3, "[0-9]{0,3}");
    EditH = edit(body, "EditH", 2, "[0-9A-Fa-f]{0,2}");
    UpDownZN = new TUpDown(body);
    UpDownZN->setObjectName(QStringLiteral("UpDownZN"));
    UpDownZN->setRange(32, 255);
    ButtonZobraz = new QPushButton(t.show, body);
    // Push buttons in a dialog are auto-default, so a focused one would be clicked by Enter. With
    // that off, the key travels up to keyPressEvent.
    ButtonZobraz->setAutoDefault(false);
    ButtonZobraz->setObjectName(QStringLiteral("ButtonZobraz"));
    for (QWidget* w : std::initializer_list<QWidget*>{LabelFont, EditCF, UpDownCF, LabelKod, EditD, EditH, UpDownZN,
                                                      ButtonZobraz})
        top->addWidget(w);
    top->addStretch();

    auto* mid = new QHBoxLayout;
    lay->addLayout(mid);
    LabelPozor = new QLabel(t.controlCode, body);
    LabelPozor->setObjectName(QStringLiteral("LabelPozor"));
    LabelPozor->setStyleSheet(QStringLiteral("background: yellow; padding: 2px"));
    LabelPozor->setVisible(false);
    auto* group = new QGroupBox(body);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* glay = new QHBoxLayout(group);
    ButtonUloz = new QPushButton(t.store, group);
    ButtonUloz->setAutoDefault(false);
    ButtonUloz->setObjectName(QStringLiteral("ButtonUloz"));
    LabelKlavesa = new QLabel(t.key, group);
    LabelKlavesa->setObjectName(QStringLiteral("LabelKlavesa"));
    EditC = edit(group, "EditC", 1, nullptr);
    glay->addWidget(ButtonUloz);
    glay->addWidget(LabelKlavesa);
    glay->addWidget(EditC);
    mid->addWidget(group);
    mid->addWidget(LabelPozor);
    mid->addStretch();

    // Tools and the grid.
    auto* work = new QHBoxLayout;
    lay->addLayout(work);
    auto* tools = new QVBoxLayout;
    work->addLayout(tools);
    auto tool = [&](const char* name, Qt::ArrowType arrow, const QString& text) {
        auto* b = new QToolButton(body);
        b->setObjectName(QLatin1String(name));
        if (arrow != Qt::NoArrow)
            b->setArrowType(arrow);
        else
            b->setText(text);
        // Without focus of their own, the tools leave the cursor in the edit being typed in, so
        // using one does not end the editing there.
        b->setFocusPolicy(Qt::NoFocus);
        tools->addWidget(b);
        return b;
    };
    SpeedButtonNahoru = tool("SpeedButtonNahoru", Qt::UpArrow, {});
    SpeedButtonDolu = tool("SpeedButtonDolu", Qt::DownArrow, {});
    SpeedButtonDoleva = tool("SpeedButtonDoleva", Qt::LeftArrow, {});
    SpeedButtonDoprava = tool("SpeedButtonDoprava", Qt::RightArrow, {});
    SpeedButtonINV = tool("SpeedButtonINV", Qt::NoArrow, QStringLiteral("INV"));
    SpeedButtonVELKY = tool("SpeedButtonVELKY", Qt::NoArrow, t.large);
    SpeedButtonVELKY->setCheckable(true);
    tools->addStretch();

    Panel2 = new QScrollArea(body);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameShape(QFrame::NoFrame);
    // No vertical bar is needed, as setLarge makes the panel as high as the grid; only the width
    // may need scrolling.
    Panel2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DrawGrid1 = new TFontGrid(m_grid, Panel2);
    DrawGrid1->setObjectName(QStringLiteral("DrawGrid1"));
    DrawGrid1->setEditable(true);
    DrawGrid1->setLitColor(m_profile.litColor);
    // A profile's own cell size wins; 0 selects by rows, so 8 rows get 18 pixels and 28 rows get
    // 14.
    DrawGrid1->setCellSize(m_profile.cellSize ? m_profile.cellSize : m_profile.rows > 8 ? 14 : 18);
    Panel2->setWidget(DrawGrid1);
    work->addWidget(Panel2, 1);

    PanelFNT = new QLabel(t.noFonts, body);
    PanelFNT->setObjectName(QStringLiteral("PanelFNT"));
    PanelFNT->setStyleSheet(QStringLiteral("color: white; background: red; padding: 4px"));
    PanelFNT->setVisible(false);
    lay->addWidget(PanelFNT, 0, Qt::AlignHCenter);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    for (int i = 0; i < 8; ++i) {
        StatusPanel[i] = new QLabel(status);
        StatusPanel[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanel[i]->setFrameShape(QFrame::Panel);
        StatusPanel[i]->setFrameShadow(QFrame::Sunken);
        status->addWidget(StatusPanel[i], i == 3 ? 2 : 0);
    }
    StatusPanel[0]->setText(QStringLiteral("N"));
    StatusPanel[0]->setAlignment(Qt::AlignCenter);
    StatusPanel[0]->setMinimumWidth(18);
    // A QLabel has no click signal, so the press that switches the save layout is caught in
    // eventFilter.
    StatusPanel[0]->installEventFilter(this);
    StatusPanel[3]->setAlignment(Qt::AlignCenter);
    const QFontMetrics fm(font());
    // The list is indexed by panel number, so its entries 0 and 3 merely hold the places of panels
    // not measured here: i = 4 takes the height text, i = 5 the width text. The appended sample
    // leaves room for the number, so the panels keep their width while the mouse moves.
    for (int i : {1, 2, 4, 5})
        StatusPanel[i]->setMinimumWidth(fm.horizontalAdvance(QStringList{t.row, t.column, t.row, t.row, t.height, t.width}[i] + QStringLiteral(" 99XX")));
    StatusPanel[7]->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("9999")));
    root->addWidget(status);

    // Behaviour.
    connect(UpDownCF, &TUpDown::clicked, this, [this](bool) {
        // Unlike a typed number, an arrow click also loads the glyph of the new font and so
        // replaces the drawing in the grid.
        CurrentFont = UpDownCF->position();
        EditCF->setText(QString::number(CurrentFont));
        ShowGlyph(currentGlyph());
        showCount();
    });
    // While typing, the number counts only in profiles with fontEditOnChange; otherwise it waits
    // for editingFinished below, which also rewrites the text in normal form.
    connect(EditCF, &QLineEdit::textEdited, this, [this] {
        if (m_profile.fontEditOnChange)
            takeFontEdit(false);
    });
    connect(EditCF, &QLineEdit::editingFinished, this, [this] { takeFontEdit(true); });
    connect(UpDownZN, &TUpDown::clicked, this, [this](bool up) { stepCode(up); });
    // textEdited fires for the user's typing and not for setText, so codeTyped can fill the other
    // edit without being called again for it.
    connect(EditD, &QLineEdit::textEdited, this, [this] { codeTyped(false); });
    connect(EditH, &QLineEdit::textEdited, this, [this] { codeTyped(true); });
    connect(ButtonZobraz, &QPushButton::clicked, this, [this] { ButtonZobrazClick(); });
    connect(ButtonUloz, &QPushButton::clicked, this, [this] { ButtonUlozClick(); });
    // Both helpers are evaluated at the click, so they see the Shift key and m_large as they are
    // then. The slots copy them, since they outlive this method.
    auto shiftHeld = [] { return QApplication::keyboardModifiers() & Qt::ShiftModifier; };
    auto visible = [this] { return m_large ? int(GlyphGrid::kColumns) : int(GlyphGrid::kNormalColumns); };
    connect(SpeedButtonNahoru, &QToolButton::clicked, this, [=, this] { m_grid.shiftUp(shiftHeld()); gridChanged(); });
    connect(SpeedButtonDolu, &QToolButton::clicked, this, [=, this] { m_grid.shiftDown(shiftHeld()); gridChanged(); });
    connect(SpeedButtonDoleva, &QToolButton::clicked, this, [=, this] {
        m_grid.shiftLeft(shiftHeld(), visible());
        gridChanged();
    });
    connect(SpeedButtonDoprava, &QToolButton::clicked, this, [=, this] {
        m_grid.shiftRight(shiftHeld(), visible());
        gridChanged();
    });
    connect(SpeedButtonINV, &QToolButton::clicked, this, [this] { m_grid.invert(); gridChanged(); });
    // Uses clicked, not toggled: setLarge itself calls setChecked, which would otherwise lead back
    // here.
    connect(SpeedButtonVELKY, &QToolButton::clicked, this, [this](bool on) { setLarge(on); });
    connect(DrawGrid1, &TFontGrid::changed, this, [this] { showExtent(); });
    connect(DrawGrid1, &TFontGrid::hovered, this, [this](int row, int column) {
        // The border counts as no cell: over row 5, column 0 both panels show 0.
        if (row == 0 || column == 0)
            row = column = 0;
        StatusPanel[1]->setText(m_profile.texts.row + QStringLiteral(" %1").arg(row, 2));
        StatusPanel[2]->setText(m_profile.texts.column + QStringLiteral(" %1").arg(column, 2));
    });
}

// Keeps plain pointers without taking ownership, so both objects must outlive their use here.
// Nothing is redrawn; refreshAll does that.
void TFormEdFONT::setTarget(FontSet* fonts, CodeMap* keys)
{
    m_fonts = fonts;
    m_keys = keys;
}

// An asker set from outside takes precedence; otherwise the message box version is made at its
// first use and kept.
Asker& TFormEdFONT::asker()
{
    if (m_asker)
        return *m_asker;
    if (!m_boxes)
        m_boxes = std::make_unique<MessageBoxAsker>(m_profile.appTitle, this);
    return *m_boxes;
}

void TFormEdFONT::message(const QString& text)
{
    own([&] { asker().inform(toUtf8(text)); });
}

bool TFormEdFONT::confirm(const QString& text)
{
    return own([&] { return asker().confirm(toUtf8(text)); });
}

// The static empty glyph gives a valid reference even when no font set is attached, so the display
// code needs no null test.
const Glyph& TFormEdFONT::currentGlyph() const
{
    static const Glyph empty;
    return m_fonts ? m_fonts->glyph(CurrentFont, CurrentCode) : empty;
}

// Out-of-range values are pulled to the nearest limit: code 300 becomes 255. The edits follow, but
// the grid keeps its drawing until ShowGlyph is called.
void TFormEdFONT::setCurrent(int font, int code)
{
    CurrentFont = std::clamp(font, 0, kFontCount - 1);
    CurrentCode = std::clamp(code, 0, 255);
    refreshEdits();
}

void TFormEdFONT::refreshKey()
{
    // Byte 0 in the key table means that the code has no key; other values are characters of code
    // page 1250.
    const uint8_t k = m_keys && CurrentCode >= 0 && CurrentCode < 256 ? (*m_keys)[size_t(CurrentCode)] : 0;
    EditC->setText(k ? fromCp1250(std::string(1, char(k))) : QString());
}

void TFormEdFONT::refreshEdits()
{
    EditCF->setText(QString::number(CurrentFont));
    UpDownCF->setPosition(CurrentFont);
    EditD->setText(QString::number(CurrentCode));
    // Two upper-case digits with a leading zero, so code 10 reads 0A.
    EditH->setText(QStringLiteral("%1").arg(CurrentCode, 2, 16, QLatin1Char('0')).toUpper());
    UpDownZN->setPosition(CurrentCode);
    refreshKey();
}

void TFormEdFONT::showCount()
{
    StatusPanel[7]->setText(m_fonts ? QString::number(m_fonts->glyphCount(CurrentFont)) : QString());
}

// Measures the drawing in the grid, whereas ShowGlyph writes the size of the stored glyph into the
// same two panels.
void TFormEdFONT::showExtent()
{
    const GlyphGrid::Extent e = m_grid.extent();
    StatusPanel[4]->setText(m_profile.texts.height + QStringLiteral(" %1").arg(e.height));
    StatusPanel[5]->setText(m_profile.texts.width + QStringLiteral("  %1").arg(e.width));
}

void TFormEdFONT::showTooLarge(bool on)
{
    StatusPanel[3]->setText(on ? m_profile.texts.tooLarge : QString());
    StatusPanel[3]->setStyleSheet(on ? QStringLiteral("background: yellow") : QString());
}

// The tool buttons alter m_grid directly and not through the widget, so repainting and the size
// panels have to be started here.
void TFormEdFONT::gridChanged()
{
    DrawGrid1->update();
    showExtent();
}

// Switches between the normal and the wide grid. The panel keeps the width of the normal columns
// plus the border column, and the wide grid scrolls inside it. setShown has to come first, because
// the panel's height is taken from the resized grid.
void TFormEdFONT::setLarge(bool on)
{
    m_large = on;
    SpeedButtonVELKY->setChecked(on);
    DrawGrid1->setShown(m_profile.rows, on ? GlyphGrid::kColumns : GlyphGrid::kNormalColumns);
    Panel2->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // The scroll bar's height is added to the panel, or the bar would cover the bottom rows of the
    // grid.
    const int bar = on ? Panel2->horizontalScrollBar()->sizeHint().height() : 0;
    Panel2->setFixedSize((GlyphGrid::kNormalColumns + 1) * DrawGrid1->cellSize() + 1,
                         DrawGrid1->height() + bar);
    // Judges the stored glyph, not the drawing: leaving the wide view while that glyph needs more
    // than the normal columns brings up the notice.
    const Glyph& g = currentGlyph();
    showTooLarge(!on && g.width() > GlyphGrid::kNormalColumns);
}

void TFormEdFONT::ShowGlyph(const Glyph& g)
{
    const int w = g.width(), h = g.height();
    // The view follows the glyph's width. setLarge runs only on a real change of mode and before
    // the notice is set below, since it writes the same notice by a narrower limit.
    if ((w > GlyphGrid::kNormalColumns) != m_large)
        setLarge(w > GlyphGrid::kNormalColumns);
    m_grid.load(g);
    DrawGrid1->update();
    // These are the glyph's own measures, which can exceed the grid: a glyph 28 high in an 8-row
    // editor shows 28 together with the notice.
    StatusPanel[4]->setText(m_profile.texts.height + QStringLiteral(" %1").arg(h));
    StatusPanel[5]->setText(m_profile.texts.width + QStringLiteral("  %1").arg(w));
    showTooLarge(h > m_profile.rows || w > GlyphGrid::kColumns);
}

// Takes the font number from the edit. During typing `normalise` is false, so the text is not
// rewritten under the cursor. The count follows the new font, but the drawing stays, which lets it
// be stored under another number.
void TFormEdFONT::takeFontEdit(bool normalise)
{
    CurrentFont = fontFromEdit(toUtf8(EditCF->text()), CurrentFont);
    UpDownCF->setPosition(CurrentFont);
    if (normalise)
        EditCF->setText(QString::number(CurrentFont));
    showCount();
}

// Keeps the decimal and hexadecimal edits in step: code 65 in one appears as 41 in the other. Only
// the edit not being typed in is filled, and the grid is left alone until the glyph is asked for.
void TFormEdFONT::codeTyped(bool hex)
{
    QLineEdit* self = hex ? EditH : EditD;
    QLineEdit* other = hex ? EditD : EditH;
    if (hex && self->text() != self->text().toUpper()) {
        // setText puts the cursor at the end, so its place is restored; otherwise a letter typed
        // before another digit would throw the cursor behind both.
        const int pos = self->cursorPosition();
        self->setText(self->text().toUpper());
        self->setCursorPosition(pos);
    }
    // An emptied edit stays empty instead of being filled with a number, while the code behind it
    // falls back to 32.
    if (self->text().isEmpty()) {
        other->clear();
        EditC->clear();
        CurrentCode = 32;
        UpDownZN->setPosition(CurrentCode);
        return;
    }
    CurrentCode = hex ? codeFromHexEdit(toUtf8(self->text())) : codeFromEdit(toUtf8(self->text()));
    other->setText(hex ? QString::number(CurrentCode)
                       : QStringLiteral("%1").arg(CurrentCode, 2, 16, QLatin1Char('0')).toUpper());
    UpDownZN->setPosition(CurrentCode);
    refreshKey();
}

void TFormEdFONT::stepCode(bool up)
{
    // The qualified name is needed, as plain stepCode would find this method and not the function
    // of the namespace.
    CurrentCode = kezo::stepCode(CurrentCode, up ? 1 : -1);
    LabelPozor->setVisible(false);
    ButtonUloz->setEnabled(true);
    refreshEdits();
    ShowGlyph(currentGlyph());
}

// Confirms typed numbers: the edits get their normal form and the stored glyph replaces whatever
// is in the grid, including a drawing not yet stored.
void TFormEdFONT::ButtonZobrazClick()
{
    LabelPozor->setVisible(isControlCode(CurrentCode));
    refreshEdits();
    ShowGlyph(currentGlyph());
    showCount();
}

void TFormEdFONT::setModified()
{
    // FontsModified is the editor's own mark, cleared by a load or a successful save; the callback
    // passes the change on to the program.
    FontsModified = true;
    if (m_profile.modified)
        m_profile.modified();
}

// These entries make sense only with at least one glyph present. Loading and closing are left out
// of the list so that they stay available with an empty set.
void TFormEdFONT::EnableDataMenus(bool enabled)
{
    for (QAction* a : {MenuUlozJako, MenuVymazatFONT, MenuVseProZnak, MenuVseProFont, MenuVymazatVsechny, MenuFM})
        a->setEnabled(enabled);
}

void TFormEdFONT::ButtonUlozClick()
{
    if (!m_fonts || !m_keys)
        return;
    // Control codes hold no glyph: the warning appears and neither the font nor the key table is
    // touched.
    if (isControlCode(CurrentCode)) {
        LabelPozor->setVisible(true);
        return;
    }
    const Glyph g = m_grid.pack();
    m_fonts->setGlyph(CurrentFont, CurrentCode, g);
    const QString keyText = EditC->text().left(1);
    const std::string keyByte = toCp1250(keyText);
    // The key is stored as one byte of code page 1250; an empty edit gives 0 and so leaves the
    // code without a key.
    const uint8_t key = keyByte.empty() ? 0 : uint8_t(keyByte[0]);
    // The glyph is already in the set at this point, so a key taken by another code costs only the
    // key assignment and a message. refreshEdits below then shows the key that the table really
    // holds.
    if (storeKey(*m_keys, CurrentCode, key, m_profile.clearKeyOnConflict) == KeyResult::Taken)
        message(format(m_profile.texts.keyTaken, keyText));
    if (m_profile.noFontsNotice && g.defined())
        PanelFNT->setVisible(false);
    ShowGlyph(g);
    refreshEdits();
    showCount();
    setModified();
    // Asks the whole set instead of assuming a glyph, because an empty drawing may have been
    // stored over the last one.
    EnableDataMenus(m_fonts->anyGlyph());
}

// --- loading and saving ---

bool TFormEdFONT::loadFontFile(const QString& file)
{
    // Reads into local copies, so a file that cannot be opened leaves the working fonts and keys
    // as they were. The key table starts from the profile's defaults.
    FontSet fonts;
    CodeMap keys = m_profile.defaultKeys;
    FontReadOptions options;
    options.keys = &keys;
    // Scales the position to the 0-64 of the progress display. The + 1 avoids dividing by zero for
    // files under 64 bytes; with 6400 bytes the step is 101 and the end gives 63.
    options.progress = [this](uint64_t pos, uint64_t size) {
        if (m_profile.setProgress)
            m_profile.setProgress(int(pos / (size / 64 + 1)));
    };
    if (m_profile.showProgress)
        m_profile.showProgress(m_profile.texts.progress);
    const FontReadResult r = readFontFile(toUtf8(file), fonts, options);
    if (m_profile.hideProgress)
        m_profile.hideProgress();
    const QString text = fontReadMessage(m_profile.texts, r.status, QDir::toNativeSeparators(file));
    // Only a file that was not read at all is refused. After Truncated or BadFontByte the glyphs
    // read so far replace the working fonts, the message follows, and the caller still gets true.
    if (r.status != FontReadStatus::CannotOpen && r.status != FontReadStatus::TooLarge) {
        *m_fonts = std::move(fonts);
        *m_keys = keys;
    }
    if (const QString skipped = skippedGlyphsText(m_profile.texts, r.skippedCodes, QDir::toNativeSeparators(file));
        !skipped.isEmpty())
        message(skipped);
    if (!text.isEmpty())
        message(text);
    return r.status != FontReadStatus::CannotOpen && r.status != FontReadStatus::TooLarge;
}

bool TFormEdFONT::loadImage(const QString& file, bool binary)
{
    // A program's own reader replaces all the rest, including the messages. It runs inside own()
    // in case it opens a box.
    if (m_profile.readImageFonts)
        return own([&] { return m_profile.readImageFonts(file, binary); });
    FontSet fonts;
    CodeMap keys = m_profile.defaultKeys;
    if (m_profile.showProgress)
        m_profile.showProgress(m_profile.texts.progress);
    const ImageFontResult r = readImageFontsFile(
        toUtf8(file), binary, m_profile.images, fonts,
        [this](uint64_t pos, uint64_t size) {
            if (m_profile.setProgress)
                m_profile.setProgress(int(pos / (size / 64 + 1)));
        },
        &keys);
    if (m_profile.hideProgress)
        m_profile.hideProgress();
    // These three results stop before any fonts are taken. Others, such as BadChecksum, still hand
    // over what was read, along with their message.
    const bool opened = r.status != ImageFontStatus::CannotOpen && r.status != ImageFontStatus::WrongType &&
                        r.status != ImageFontStatus::HeaderGap;
    if (opened) {
        *m_fonts = std::move(fonts);
        *m_keys = keys;
    }
    const QString text = imageFontMessage(m_profile.texts, r.status, QDir::toNativeSeparators(file));
    if (const QString skipped = skippedGlyphsText(m_profile.texts, r.skippedCodes, QDir::toNativeSeparators(file));
        !skipped.isEmpty())
        message(skipped);
    if (!text.isEmpty())
        message(text);
    return opened;
}

void TFormEdFONT::MenuNactiClick()
{
    if (!m_fonts || !m_keys)
        return;
    QString file;
    int filter = 1;
    const bool chosen = own([&] {
        // A function in m_openDialog stands in for the real dialog and must fill the file and
        // filter in the same way.
        return m_openDialog ? m_openDialog(file, filter) : chooseFontSource(this, m_profile, file, filter);
    });
    if (!chosen)
        return;
    if (m_profile.setFolder)
        m_profile.setFolder(QFileInfo(file).absolutePath());
    FontsModified = false;
    // Filter 0 means that the dialog named no known filter and is handled like 1, a font file; 2
    // and 3 are images, 3 the binary one.
    const bool read = filter <= 1 ? loadFontFile(file) : loadImage(file, filter == 3);
    if (!read)
        return;
    afterLoading();
    // The program's document has changed, but setModified is not used because it would set
    // FontsModified again right after the fonts came from a file.
    if (m_profile.modified)
        m_profile.modified();
}

void TFormEdFONT::afterLoading()
{
    // The callback goes first, so that anything it does to the fonts is already visible in the
    // refresh.
    if (m_profile.afterLoad)
        m_profile.afterLoad();
    m_grid.cancelDrawing();
    refreshAll();
    if (m_profile.noFontsNotice)
        PanelFNT->setVisible(!m_fonts->anyGlyph());
}

// Brings every display in line with the target. It also works without one: the glyph is empty, the
// count blank and the data menus are off.
void TFormEdFONT::refreshAll()
{
    refreshEdits();
    ShowGlyph(currentGlyph());
    EnableDataMenus(m_fonts && m_fonts->anyGlyph());
    showCount();
    update();
}

void TFormEdFONT::MenuUlozJakoClick()
{
    const FontTexts& t = m_profile.texts;
    QString file;
    int filter = 1;
    const bool chosen = own([&] {
        if (m_saveDialog)
            return m_saveDialog(file, filter);
        // The dialog's own overwrite question is off because the name can still change below; the
        // question is put afterwards for the final name.
        file = QFileDialog::getSaveFileName(this, m_profile.dialogPrefix + t.saveTitle, fontStartFolder(m_profile),
                                            t.fontFiles + QStringLiteral(" (*.fnt)"), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
        return !file.isEmpty();
    });
    if (!chosen)
        return;
    // The ending is compared without regard to case and appended, never replaced: a.FNT stays,
    // a.hex becomes a.hex.fnt.
    if (QFileInfo(file).suffix().toLower() != QStringLiteral("fnt"))
        file += QStringLiteral(".fnt");
    if (m_profile.setFolder)
        m_profile.setFolder(QFileInfo(file).absolutePath());
    if (QFileInfo::exists(file) && !confirm(format(t.overwrite, QDir::toNativeSeparators(file))))
        return;
    // A failed or refused save leaves the mark set, so the fonts still count as changed.
    if (SaveFonts(file))
        FontsModified = false;
    m_grid.cancelDrawing();
}

bool TFormEdFONT::SaveFonts(const QString& file)
{
    if (!m_fonts || !m_keys)
        return false;
    const FontTexts& t = m_profile.texts;
    const FontSaveTexts texts{toUtf8(t.code255 + QLatin1Char('\r') + t.continue255), toUtf8(t.accessDenied)};
    // Saving may put questions through the asker, hence own(). The layout is the one chosen by
    // toggleLayout.
    return own([&] {
        return saveFontFile(toUtf8(file), *m_fonts, *m_keys, LayoutB ? FontLayout::PerGlyph : FontLayout::PerFont,
                            asker(), texts) == FontSaveResult::Saved;
    });
}

// --- deleting ---

void TFormEdFONT::MenuVymazatFONTClick(int tag)
{
    if (!m_fonts || !m_keys)
        return;
    const FontTexts& t = m_profile.texts;
    const QString f = QString::number(CurrentFont), c = QString::number(CurrentCode);
    // The question names exactly what will go: for font 1 and code 65, tag 0 asks about [f1 #65],
    // tag 1 about [#65] and tag 2 about [f1].
    const QString question = tag == 0   ? format(t.askDeleteGlyph, QStringLiteral("[f%1 #%2]").arg(f, c))
                             : tag == 1 ? format(t.askDeleteCode, QStringLiteral("[#%1]").arg(c))
                                        : format(t.askDeleteFont, QStringLiteral("[f%1]").arg(f));
    if (!confirm(question))
        return;
    m_grid.clear();
    // The menu tags are cast straight to DeleteScope, so the order of its values must match the
    // tags 0 glyph, 1 code, 2 font.
    deleteGlyphs(*m_fonts, *m_keys, DeleteScope(std::clamp(tag, 0, 2)), CurrentFont, CurrentCode);
    refreshEdits();
    ShowGlyph(currentGlyph());
    showCount();
    setModified();
    // Deleting cannot add glyphs, so the menus only ever need switching off here.
    if (!m_fonts->anyGlyph())
        EnableDataMenus(false);
}

void TFormEdFONT::MenuVymazatVsechnyClick()
{
    // The question comes last in the condition, so nobody is asked when there is nothing to delete
    // from.
    if (!m_fonts || !m_keys || !confirm(m_profile.texts.askDeleteAll))
        return;
    setModified();
    m_grid.clear();
    m_fonts->clear();
    // Zero means no key, so every code loses its key along with the glyphs.
    m_keys->fill(0);
    m_grid.cancelDrawing();
    EnableDataMenus(false);
    refreshEdits();
    ShowGlyph(currentGlyph());
    showCount();
}

void TFormEdFONT::MenuFMClick()
{
    if (!m_fonts)
        return;
    own([&] { return m_fm->exec(); });
}

void TFormEdFONT::toggleLayout()
{
    // Affects later saves only: S writes the per-glyph layout, N the per-font layout.
    LayoutB = !LayoutB;
    StatusPanel[0]->setText(LayoutB ? QStringLiteral("S") : QStringLiteral("N"));
}

// --- window ---

void TFormEdFONT::showEditor()
{
    if (m_profile.modal) {
        // exec returns only when the editor has been closed; the other branch returns at once with
        // the window open.
        exec();
        return;
    }
    show();
    raise();
    activateWindow();
}

void TFormEdFONT::CloseEdFONT()
{
    if (isVisible())
        close();
}

void TFormEdFONT::deactivated()
{
    // A modal editor stays open, and so does one whose own box or dialog has taken the activation.
    // A hidden editor needs no closing.
    if (m_profile.modal || ownDialogOpen() || !isVisible())
        return;
    close();
}

void TFormEdFONT::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && !isActiveWindow()) {
        // A window of our own (a message box, a file dialog, the manager) is not a deactivation.
        QWidget* active = QApplication::activeWindow();
        // isAncestorOf looks only within one window, so child dialogs are recognised by their
        // parent. With a native file dialog or another program in front, `active` is null; the
        // test for own dialogs in deactivated() then tells the two apart.
        if (active && (active == this || isAncestorOf(active) || active->parentWidget() == this))
            return;
        deactivated();
    }
}

void TFormEdFONT::closeEvent(QCloseEvent* e)
{
    QDialog::closeEvent(e);
}

void TFormEdFONT::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Set again at each showing, so that a caption prefix changed in the profile since the last
    // time appears.
    setWindowTitle(m_profile.captionPrefix + m_profile.texts.editorCaption);
    if (m_profile.noFontsNotice)
        PanelFNT->setVisible(!(m_fonts && m_fonts->anyGlyph()));
    // Loads the current glyph anew, so a drawing left unstored from an earlier showing is gone.
    refreshAll();
    if (parentWidget()) {
        const QRect pr = parentWidget()->window()->geometry();
        // Centres the editor on the parent's window: centre 500, 400 and a size of 300 x 200 give
        // 350, 300.
        move(pr.center() - QPoint(width() / 2, height() / 2));
    }
}

void TFormEdFONT::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter takes an edit's value instead of closing the dialog.
        if (QWidget* f = focusWidget())
            f->clearFocus();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TFormEdFONT::eventFilter(QObject* o, QEvent* e)
{
    if (o == StatusPanel[0] && e->type() == QEvent::MouseButtonPress) {
        toggleLayout();
        // The press is used up here and does not reach the label.
        return true;
    }
    return QDialog::eventFilter(o, e);
}
