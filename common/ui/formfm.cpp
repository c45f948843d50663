/*
 * Copies glyphs from a source side to a target side through a FontCopier. The copier holds both
 * font and code positions, the mode and the source fonts, and the widgets mirror it. A click or a
 * finished edit writes into the copier first, then applyMode, ShowSource and ShowTarget redraw
 * from it. The target is the editor's own FontSet, fetched again for each operation because it may
 * be null, and a copy that changes it is reported through modified. Every time the dialog is shown
 * it returns to the working fonts as its source.
 */
#include "common/ui/formfm.h"

#include "common/core/formatmsg.h"
#include "common/ui/fontgrid.h"
#include "common/ui/formedfont.h"
#include "common/ui/qtext.h"
#include "common/ui/updown.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace kezo;
using Mode = FontCopier::Mode;

namespace {

// The width follows the length limit: 2 characters give 32 pixels, 3 give 42. The patterns used
// here also accept empty text, so a field can be cleared while typing. The validator is a child of
// the edit and is deleted with it.
QLineEdit* edit(QWidget* parent, const QString& name, int maxLength, const char* pattern)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    e->setFixedWidth(12 + 10 * maxLength);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QLatin1String(pattern)), e));
    return e;
}

QString spaced(const QString& s) { return QLatin1Char(' ') + s + QLatin1Char(' '); }

} // namespace

// Builds the window in an order that matters: the value pointers of both sides are set before
// buildSide connects to them, and both sides exist before applyMode, which touches the widgets of
// each.
TFormFM::TFormFM(TFormEdFONT& editor, QWidget* parent) : QDialog(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("FormFM"));
    const FontProfile& p = editor.profile();
    const FontTexts& t = p.texts;
    setWindowTitle(p.captionPrefix + t.managerCaption);
    setModal(true);
    auto* root = new QVBoxLayout(this);

    auto* sources = new QHBoxLayout;
    root->addLayout(sources);
    RadioButton1 = new QRadioButton(t.workingSource, this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(t.fileSource, this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    LabelFile = new QLabel(this);
    LabelFile->setObjectName(QStringLiteral("LabelFile"));
    LabelFile->setTextFormat(Qt::PlainText);
    sources->addWidget(RadioButton1);
    sources->addWidget(RadioButton2);
    sources->addWidget(LabelFile, 1);

    auto* sides = new QHBoxLayout;
    root->addLayout(sides);
    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("PANEL1"));
    auto* right = new QWidget(this);
    right->setObjectName(QStringLiteral("PANEL2"));
    auto* arrow = new QLabel(QStringLiteral(">"), this);
    arrow->setObjectName(QStringLiteral("Label8"));
    sides->addWidget(left, 1);
    sides->addWidget(arrow);
    sides->addWidget(right, 1);

    // The last two members point straight into the copier, so an edit or arrow on a side changes
    // the copier itself and no second copy of the position needs to be kept in step.
    m_source = Side{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &m_copier.sourceFont, &m_copier.sourceCode};
    m_target = Side{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &m_copier.targetFont, &m_copier.targetCode};
    buildSide(m_source, true, left);
    buildSide(m_target, false, right);

    auto* buttons = new QHBoxLayout;
    root->addLayout(buttons);
    ButtonANO = new QPushButton(t.yes, this);
    ButtonANO->setObjectName(QStringLiteral("ButtonANO"));
    ButtonNE = new QPushButton(t.no, this);
    ButtonNE->setObjectName(QStringLiteral("ButtonNE"));
    ButtonVSE = new QPushButton(t.all, this);
    ButtonVSE->setObjectName(QStringLiteral("ButtonVSE"));
    for (QPushButton* b : {ButtonANO, ButtonNE, ButtonVSE}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }

    // clicked is emitted for the user's clicks and not for setChecked, so applyMode can set the
    // radio buttons without coming back into setMode.
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { RadioButton1Click(); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { RadioButton2Click(); });
    connect(RadioButton1Vse, &QRadioButton::clicked, this, [this] { setMode(Mode::AllFonts); });
    connect(RadioButton1Font, &QRadioButton::clicked, this, [this] { setMode(Mode::WholeFont); });
    connect(RadioButton1Znak, &QRadioButton::clicked, this, [this] { setMode(Mode::OneGlyph); });
    connect(ButtonANO, &QPushButton::clicked, this, [this] { ButtonANOClick(true); });
    connect(ButtonNE, &QPushButton::clicked, this, [this] { ButtonANOClick(false); });
    connect(ButtonVSE, &QPushButton::clicked, this, [this] { ButtonVSEClick(); });

    // No clicked signal comes from these calls, so the working fonts are not loaded here;
    // showEvent does that.
    RadioButton1->setChecked(true);
    RadioButton1Znak->setChecked(true);
    applyMode();
}

// Creates one side's widgets and stores them twice: in the Side, which the shared code uses, and
// in the public members named with 1 or 2. The mode radio buttons are made for the source side
// only, since one mode governs both sides.
void TFormFM::buildSide(Side& side, bool source, QWidget* panel)
{
    const FontTexts& t = m_editor.profile().texts;
    const QString n = source ? QStringLiteral("1") : QStringLiteral("2");
    auto* lay = new QVBoxLayout(panel);
    lay->setContentsMargins(0, 0, 0, 0);
    auto group = [&](const QString& name, const QString& title) {
        auto* g = new QGroupBox(spaced(title), panel);
        g->setObjectName(name);
        lay->addWidget(g);
        return g;
    };
    QGroupBox* gv = group(QStringLiteral("GroupBox%1V").arg(n), t.allFonts);
    QGroupBox* gf = group(QStringLiteral("GroupBox%1F").arg(n), t.wholeFont);
    QGroupBox* gz = group(QStringLiteral("GroupBox%1Z").arg(n), t.oneGlyph);
    auto* lv = new QHBoxLayout(gv);
    auto* lf = new QHBoxLayout(gf);
    auto* lz = new QHBoxLayout(gz);
    if (source) {
        GroupBox1V = gv, GroupBox1F = gf, GroupBox1Z = gz;
        RadioButton1Vse = new QRadioButton(gv);
        RadioButton1Vse->setObjectName(QStringLiteral("RadioButton1Vse"));
        RadioButton1Font = new QRadioButton(gf);
        RadioButton1Font->setObjectName(QStringLiteral("RadioButton1Font"));
        RadioButton1Znak = new QRadioButton(gz);
        RadioButton1Znak->setObjectName(QStringLiteral("RadioButton1Znak"));
        lv->addWidget(RadioButton1Vse);
        lf->addWidget(RadioButton1Font);
        lz->addWidget(RadioButton1Znak);
    } else {
        GroupBox2V = gv, GroupBox2F = gf, GroupBox2Z = gz;
    }
    lv->addStretch();
    auto* labelFont = new QLabel(t.fontNumber, gf);
    labelFont->setObjectName(QStringLiteral("Label%1Font").arg(n));
    side.font = edit(gf, QStringLiteral("EditCF%1").arg(n), 2, "[0-9]{0,2}");
    side.fontUpDown = new TUpDown(gf);
    side.fontUpDown->setObjectName(QStringLiteral("UpDownCF%1").arg(n));
    side.fontUpDown->setRange(0, kFontCount - 1);
    lf->addWidget(labelFont);
    lf->addWidget(side.font);
    lf->addWidget(side.fontUpDown);
    lf->addStretch();
    auto* labelCode = new QLabel(t.managerCode, gz);
    labelCode->setObjectName(QStringLiteral("Label%1Znak").arg(n));
    side.dec = edit(gz, QStringLiteral("Edit%1D").arg(n), 3, "[0-9]{0,3}");
    side.hex = edit(gz, QStringLiteral("Edit%1H").arg(n), 2, "[0-9A-Fa-f]{0,2}");
    side.codeUpDown = new TUpDown(gz);
    side.codeUpDown->setObjectName(QStringLiteral("UpDownZN%1").arg(n));
    side.codeUpDown->setRange(32, 255);
    lz->addWidget(labelCode);
    lz->addWidget(side.dec);
    lz->addWidget(side.hex);
    lz->addWidget(side.codeUpDown);
    lz->addStretch();
    side.grid = new TFontGrid(source ? m_sourceGrid : m_targetGrid, panel);
    side.grid->setObjectName(QStringLiteral("DrawGrid%1").arg(n));
    side.grid->setLitColor(m_editor.profile().litColor);
    side.grid->setCellSize(8);
    lay->addWidget(side.grid, 0, Qt::AlignLeft | Qt::AlignTop);
    lay->addStretch();
    (source ? DrawGrid1 : DrawGrid2) = side.grid;
    if (source)
        UpDownCF1 = side.fontUpDown, UpDownZN1 = side.codeUpDown, EditCF1 = side.font, Edit1D = side.dec, Edit1H = side.hex;
    else
        UpDownCF2 = side.fontUpDown, UpDownZN2 = side.codeUpDown, EditCF2 = side.font, Edit2D = side.dec, Edit2H = side.hex;

    // The handlers outlive this call, so they keep a pointer to the Side member of the dialog,
    // which lives as long as the connections do.
    Side* s = source ? &m_source : &m_target;
    connect(side.fontUpDown, &TUpDown::clicked, this, [this, s, source](bool) {
        *s->fontValue = s->fontUpDown->position();
        changed(source);
    });
    // The new code comes from stepCode and not from the control's own position; changed then leads
    // to showSide, which sets the position to match.
    connect(side.codeUpDown, &TUpDown::clicked, this, [this, s, source](bool up) {
        *s->codeValue = stepCode(*s->codeValue, up ? 1 : -1);
        changed(source);
    });
    for (QLineEdit* e : {side.font, side.dec, side.hex})
        connect(e, &QLineEdit::editingFinished, this, [this, s, e] { takeEdit(*s, e); });
    // textEdited is not emitted by setText, so the handler does not call itself. setText moves the
    // cursor to the end, hence the saved position: without it, typing in the middle of the text
    // would jump.
    connect(side.hex, &QLineEdit::textEdited, this, [e = side.hex] {
        const int pos = e->cursorPosition();
        e->setText(e->text().toUpper());
        e->setCursorPosition(pos);
    });
}

// Runs when an edit is finished, by Enter or by losing focus. The converted value goes into the
// copier and changed redraws the side, so the field ends up showing the value taken and not the
// raw text. fontFromEdit is also given the current font, while the two code conversions depend on
// the text alone.
void TFormFM::takeEdit(Side& side, QLineEdit* e)
{
    const std::string text = toUtf8(e->text());
    if (e == side.font)
        *side.fontValue = fontFromEdit(text, *side.fontValue);
    else if (e == side.dec)
        *side.codeValue = codeFromEdit(text);
    else
        *side.codeValue = codeFromHexEdit(text);
    changed(&side == &m_source);
}

void TFormFM::changed(bool sourceSide)
{
    if (sourceSide)
        ShowSource();
    else
        ShowTarget();
}

// Writes one side's position into its edits and arrows, then loads the glyph into its grid.
// Setting the texts does not emit editingFinished, so this does not lead back to takeEdit.
void TFormFM::showSide(const Side& side, const Glyph& g)
{
    side.font->setText(QString::number(*side.fontValue));
    side.fontUpDown->setPosition(*side.fontValue);
    side.dec->setText(QString::number(*side.codeValue));
    // Two upper-case digits, padded with a zero: 32 gives "20" and 255 gives "FF".
    side.hex->setText(QStringLiteral("%1").arg(*side.codeValue, 2, 16, QLatin1Char('0')).toUpper());
    side.codeUpDown->setPosition(*side.codeValue);
    side.grid->grid().load(g);
    // A glyph larger than the grid is shown cut to kMaxRows and kColumns. The size is taken from
    // the glyph and not from the grid, so smaller glyphs show only their own extent.
    side.grid->setShown(std::min(g.height(), int(GlyphGrid::kMaxRows)), std::min(g.width(), int(GlyphGrid::kColumns)));
    // For an undefined glyph the grid disappears, which tells it apart from a defined glyph with
    // no dots lit.
    side.grid->setVisible(g.defined());
}

void TFormFM::ShowSource() { showSide(m_source, m_copier.source.glyph(m_copier.sourceFont, m_copier.sourceCode)); }

void TFormFM::ShowTarget()
{
    // Stands in when the editor has no fonts; it is static so that the reference handed to
    // showSide refers to a lasting object.
    static const Glyph empty;
    const FontSet* fonts = m_editor.fonts();
    showSide(m_target, fonts ? fonts->glyph(m_copier.targetFont, m_copier.targetCode) : empty);
}

// Brings the controls in line with the copier's mode and source. Call it after every change of
// either, since both decide what is enabled.
void TFormFM::applyMode()
{
    const Mode m = m_copier.mode();
    const bool file = m_copier.fileSource();
    RadioButton1Vse->setEnabled(file);
    // The three mode buttons sit in different group boxes, so Qt's automatic exclusion does not
    // link them and each has to be set here.
    RadioButton1Vse->setChecked(m == Mode::AllFonts);
    RadioButton1Font->setChecked(m == Mode::WholeFont);
    RadioButton1Znak->setChecked(m == Mode::OneGlyph);
    const bool codes = m == Mode::OneGlyph;
    for (QWidget* w : {static_cast<QWidget*>(UpDownZN1), static_cast<QWidget*>(UpDownZN2),
                       static_cast<QWidget*>(Edit1D), static_cast<QWidget*>(Edit1H), static_cast<QWidget*>(Edit2D),
                       static_cast<QWidget*>(Edit2H)})
        w->setEnabled(codes);
    // With all fonts there is no single font to choose, so the font arrows are off.
    UpDownCF1->setEnabled(m != Mode::AllFonts);
    UpDownCF2->setEnabled(m != Mode::AllFonts);
    // Skipping a glyph or copying all the rest has a meaning only when there is a run of glyphs;
    // for one glyph only ButtonANO stays enabled.
    ButtonNE->setEnabled(!codes);
    ButtonVSE->setEnabled(!codes);
}

void TFormFM::setMode(Mode mode)
{
    m_copier.setMode(mode);
    applyMode();
    ShowSource();
    ShowTarget();
}

// Switches to the working fonts. Besides the user's click, showEvent uses it to start afresh and
// readSource uses it to fall back when a file cannot be opened. With no fonts in the editor the
// copier keeps the source it had.
void TFormFM::RadioButton1Click()
{
    RadioButton1->setChecked(true);
    LabelFile->clear();
    if (const FontSet* fonts = m_editor.fonts())
        m_copier.useWorkingFonts(*fonts, m_editor.profile().workingFallback);
    applyMode();
    ShowSource();
    ShowTarget();
}

void TFormFM::RadioButton2Click()
{
    FontProfile& p = m_editor.profile();
    QString file;
    int filter = 1;
    // The file dialog takes the activation from this window; own counts it as open, so deactivated
    // does not close the manager meanwhile.
    const bool chosen = own([&] {
        return m_openDialog ? m_openDialog(file, filter) : chooseFontSource(this, p, file, filter);
    });
    // Until a file is read the source stays as it was.
    RadioButton2->setChecked(m_copier.fileSource());
    // The click has already checked RadioButton2. Qt does not let the checked button of an
    // exclusive pair be unchecked directly, so after a cancelled choice it is this line, checking
    // RadioButton1, that moves the mark back.
    RadioButton1->setChecked(!m_copier.fileSource());
    if (!chosen)
        return;
    readSource(file, filter);
}

// Reads the chosen file straight into the copier's source. Filter 1 is a font file; 2 and 3 are
// the two image forms. Messages are shown after the progress display has been hidden, first the
// skipped glyphs and then the error.
void TFormFM::readSource(const QString& file, int filter)
{
    FontProfile& p = m_editor.profile();
    const FontTexts& t = p.texts;
    const QString name = QDir::toNativeSeparators(file);
    // Each message counts as an own dialog, otherwise its taking the focus would close the
    // manager.
    auto say = [&](const QString& text) { own([&] { m_editor.asker().inform(toUtf8(text)); }); };
    LabelFile->setText(name);
    if (p.setFolder)
        p.setFolder(QFileInfo(file).absolutePath());
    m_copier.useFile();
    auto progress = [&p](uint64_t pos, uint64_t size) {
        // Scales the position to 0..63: for 6400 bytes the divisor is 101, so the end gives 6400 /
        // 101 = 63. The added 1 also prevents division by zero for an empty file.
        if (p.setProgress)
            p.setProgress(int(pos / (size / 64 + 1)));
    };
    if (p.showProgress)
        p.showProgress(t.progress);
    QString error, skipped;
    bool opened = true;
    if (filter <= 1) {
        FontReadOptions o;
        o.progress = progress;
        const FontReadResult r = readFontFile(toUtf8(file), m_copier.source, o);
        // Only these two statuses count as not opened. With other errors the message is shown, yet
        // the file remains the source with whatever was read.
        opened = r.status != FontReadStatus::CannotOpen && r.status != FontReadStatus::TooLarge;
        error = fontReadMessage(t, r.status, name);
        skipped = skippedGlyphsText(t, r.skippedCodes, name);
    } else {
        const ImageFontResult r = readImageFontsFile(toUtf8(file), filter == 3, p.images, m_copier.source, progress);
        opened = r.status != ImageFontStatus::CannotOpen;
        error = imageFontMessage(t, r.status, name);
        skipped = skippedGlyphsText(t, r.skippedCodes, name);
    }
    if (p.hideProgress)
        p.hideProgress();
    if (!skipped.isEmpty())
        say(skipped);
    if (!error.isEmpty())
        say(error);
    // The copier was already switched to the file, so the way back is to load the working fonts,
    // even if another file was the source before.
    if (!opened) {
        RadioButton1Click();
        return;
    }
    RadioButton1->setChecked(false);
    RadioButton2->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(RadioButton1Vse), static_cast<QWidget*>(UpDownCF1),
                       static_cast<QWidget*>(UpDownZN1), static_cast<QWidget*>(UpDownCF2),
                       static_cast<QWidget*>(UpDownZN2)})
        w->setEnabled(true);
    // Has the last word on the controls enabled above: in WholeFont mode, for example, the code
    // arrows are switched off again.
    applyMode();
    ShowSource();
    ShowTarget();
}

// Call only after the copier reports a real change: it marks the fonts as modified and notifies
// the program through the profile's optional callback.
void TFormFM::modified()
{
    m_editor.FontsModified = true;
    if (m_editor.profile().modified)
        m_editor.profile().modified();
}

// Passes the answer for the current glyph to the copier, yes from ButtonANO and no from ButtonNE.
// Outside OneGlyph mode the answers run through a series, so the source is redrawn too; for one
// glyph only the target needs it.
void TFormFM::ButtonANOClick(bool yes)
{
    FontSet* fonts = m_editor.fonts();
    if (!fonts)
        return;
    if (m_copier.answer(*fonts, yes))
        modified();
    if (m_copier.mode() != Mode::OneGlyph)
        ShowSource();
    ShowTarget();
}

void TFormFM::ButtonVSEClick()
{
    FontSet* fonts = m_editor.fonts();
    if (!fonts)
        return;
    if (m_copier.copyAll(*fonts))
        modified();
    ShowSource();
    ShowTarget();
}

// Runs at each showing, so the title follows the profile's current prefix and the source is taken
// from the fonts the editor has now. The dialog is then centred over its parent's window.
void TFormFM::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    setWindowTitle(m_editor.profile().captionPrefix + m_editor.profile().texts.managerCaption);
    RadioButton1Click();
    if (parentWidget()) {
        const QRect pr = parentWidget()->window()->geometry();
        move(pr.center() - QPoint(width() / 2, height() / 2));
    }
}

// Closes the manager when it loses the focus, after calling the editor's ButtonZobrazClick. The
// visibility test keeps a deactivation that arrives after closing from doing this a second time.
void TFormFM::deactivated()
{
    if (m_ownDialogs > 0 || !isVisible())
        return;
    m_editor.ButtonZobrazClick();
    close();
}

void TFormFM::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && !isActiveWindow()) {
        // activeWindow is null when another application has the focus, and the manager then closes
        // as well. A window whose direct parent is this dialog does not count as leaving it.
        QWidget* active = QApplication::activeWindow();
        if (active && (active == this || active->parentWidget() == this))
            return;
        deactivated();
    }
}

// Handles Escape and Enter before QDialog can: Escape would otherwise reject the dialog without
// the call to ButtonZobrazClick, and Enter is used to finish an edit.
void TFormFM::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        m_editor.ButtonZobrazClick();
        close();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (QWidget* f = focusWidget())
            f->clearFocus(); // takes the edit's value
        return;
    }
    QDialog::keyPressEvent(e);
}
