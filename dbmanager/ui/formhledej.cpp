/*
 * Lets the user search the tables of the active window and step through the hits. OpenSearch takes
 * a kind, ArrangeSearchEdits shapes the fields from searchLayout for it, and the Find button
 * passes the four texts to m_run, which the next button then advances. The counter and the next
 * button are redrawn from m_run after each step, and hiding the dialog or changing the kind drops
 * the run. Table windows reach the dialog through the callbacks of connectSearch, which finds it
 * by object name, so createSearchDialog has to run first.
 */
#include "dbmanager/ui/formhledej.h"

#include "common/ui/numberbox.h"
#include "dbmanager/ui/formdkezo.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

QString q(int number)
{
    return QString::fromStdString(searchText(number));
}

constexpr int kEditChars = 14; // the design width of Edit1, in characters of the fixed font
constexpr int kNoMaxLength = 32767; // a line edit's own

} // namespace

// Builds the widgets once, with the choices still unlabelled and the fields not yet in the grid;
// ArrangeSearchEdits fills in both for a kind. m_kind stays 0 until the first search is opened.
TFormHledej::TFormHledej(TDataMod& dm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_dm(dm)
{
    setObjectName("FormHledej");
    setWindowTitle(q(118));
    setModal(false);
    auto* top = new QGridLayout(this);
    // The dialog then follows its contents when fields or groups are shown or hidden, and the user
    // cannot resize it.
    top->setSizeConstraint(QLayout::SetFixedSize);

    // Both groups report only the index of the button. That is enough, because one group is
    // visible at a time and m_kind tells which choices it stands for.
    auto makeGroup = [this](const char* name, int count, QList<QRadioButton*>& buttons) {
        auto* box = new QGroupBox(this);
        box->setObjectName(name);
        auto* layout = new QVBoxLayout(box);
        for (int i = 0; i < count; ++i) {
            auto* b = new QRadioButton(box);
            b->setObjectName(QStringLiteral("%1Item%2").arg(QLatin1String(name)).arg(i));
            layout->addWidget(b);
            buttons << b;
            connect(b, &QRadioButton::clicked, this, [this, i] { choiceClicked(i); });
        }
        return box;
    };
    m_group1 = makeGroup("RadioGroup1", 2, m_choices1);
    m_group2 = makeGroup("RadioGroup2", 3, m_choices2);
    auto* groups = new QVBoxLayout;
    groups->addWidget(m_group1);
    groups->addWidget(m_group2);
    groups->addStretch();
    top->addLayout(groups, 0, 0);

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_editGrid = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        e->setFont(fixed);
        // The filter sees the keys before the field does, which eventFilter needs to take Enter
        // away from it.
        e->installEventFilter(this);
        m_edits[size_t(i)] = e;
    }
    // A key is searched as stored: twelve upper-case digits.
    connect(m_edits[0], &QLineEdit::editingFinished, this, [this] {
        // The layout is looked up at each call because the same field holds other entries for
        // other kinds. An empty field is left empty.
        if (searchLayout(m_dm, m_kind).entries[0].chars == EntryChars::Hex && !m_edits[0]->text().isEmpty())
            m_edits[0]->setText(normalizedKeyEntry(m_edits[0]->text()));
    });
    auto* edits = new QVBoxLayout;
    edits->addLayout(m_editGrid);
    edits->addStretch();
    top->addLayout(edits, 0, 1);

    auto* buttons = new QVBoxLayout;
    m_hledej = new QPushButton(q(118), this);
    m_hledej->setObjectName("ButtonHledej");
    m_hledej->setDefault(true);
    m_dalsi = new QPushButton(q(119), this);
    m_dalsi->setObjectName("ButtonDALSI");
    m_dalsi->setAutoDefault(false);
    m_zavrit = new QPushButton(q(120), this);
    m_zavrit->setObjectName("ButtonZavrit");
    m_zavrit->setAutoDefault(false);
    buttons->addWidget(m_hledej);
    buttons->addWidget(m_dalsi);
    buttons->addWidget(m_zavrit);
    buttons->addStretch();
    top->addLayout(buttons, 0, 2);
    connect(m_hledej, &QPushButton::clicked, this, &TFormHledej::ButtonHledejClick);
    connect(m_dalsi, &QPushButton::clicked, this, &TFormHledej::ButtonDALSIClick);
    connect(m_zavrit, &QPushButton::clicked, this, &QDialog::close);

    m_counter = new QLabel(this);
    m_counter->setObjectName("Label1");
    top->addWidget(m_counter, 1, 0, 1, 3);
    m_dalsi->hide();
    m_group2->hide();
}

// Kinds that isSearchKind refuses are ignored. For the kind already set the fields are left alone,
// even if the dialog was closed in between; only its hits are gone then, dropped by hideEvent.
void TFormHledej::OpenSearch(int kind)
{
    if (!isSearchKind(kind))
        return;
    if (kind == m_kind) {
        show();
        raise();
        activateWindow();
        return;
    }
    // The kind's choice is taken as if clicked: inspectors in infra mode then search by number.
    m_kind = kind;
    // The last digit of a kind counts its choices from 1, while kindOfChoice takes an index from
    // 0: a kind ending in 2 passes 1.
    ArrangeSearchEdits(kindOfChoice(m_dm, kind, kind % 10 - 1));
}

void TFormHledej::ArrangeSearchEdits(int kind)
{
    m_arranging = true;
    // The hits of the previous kind must not be stepped through under the new one.
    m_run.clear();
    m_dalsi->hide();
    m_counter->clear();
    const SearchLayout l = searchLayout(m_dm, kind);
    const bool two = l.arrangement == SearchLayout::Arrangement::TwoChoices;
    m_group1->setVisible(two);
    m_group2->setVisible(!two);
    const QList<QRadioButton*>& choices = two ? m_choices1 : m_choices2;
    for (int i = 0; i < choices.size(); ++i) {
        choices[i]->setText(q(l.choices[size_t(i)]));
        choices[i]->setChecked(i == l.choice);
    }
    for (int i = 0; i < 4; ++i) {
        QLineEdit* e = m_edits[size_t(i)];
        const SearchEntry& entry = l.entries[size_t(i)];
        e->clear();
        e->setEnabled(entry.maxLength > 0);
        // Removes the digit rule of the previous kind. The line edit notices the deletion, so a
        // field for free text ends up with no validator, which eventFilter relies on.
        delete e->validator();
        // An entry of digits leaves its limit to the rule, as a number box does: a maximal length would cut a paste
        // to it before the rule saw the paste ("4a" after "123" would give "1234").
        if (entry.chars != EntryChars::Any && entry.maxLength > 0) {
            e->setMaxLength(kNoMaxLength);
            setNumberBoxRule(e, [n = entry.maxLength] { return n; }, entry.chars == EntryChars::Hex);
        } else {
            e->setMaxLength(entry.maxLength > 0 ? entry.maxLength : 1);
        }
    }
    // Done before show(), so that showEvent places the dialog with its new arrangement.
    placeEdits(l.arrangement);
    m_kind = kind;
    m_arranging = false;
    show();
    raise();
    activateWindow();
    m_edits[size_t(l.focus)]->setFocus();
}

void TFormHledej::placeEdits(SearchLayout::Arrangement arrangement)
{
    const int full = QFontMetrics(m_edits[0]->font()).horizontalAdvance(QString(kEditChars, QLatin1Char('W')));
    // Two half fields and the gap between them fill one full field: with a full width of 140 and a
    // spacing of 6, each half is 67, and 67+6+67 is 140.
    const int half = full / 2 - m_editGrid->horizontalSpacing() / 2;
    // All fields leave the grid first, as they may go to other cells. They remain children of the
    // dialog, so nothing is deleted.
    for (QLineEdit* e : m_edits)
        m_editGrid->removeWidget(e);
    auto put = [this](int index, int row, int column, int span, int width) {
        QLineEdit* e = m_edits[size_t(index)];
        e->setFixedWidth(width);
        e->show();
        m_editGrid->addWidget(e, row, column, 1, span, Qt::AlignLeft);
    };
    switch (arrangement) {
    case SearchLayout::Arrangement::TwoChoices:
        put(0, 0, 0, 2, full);
        put(1, 1, 0, 2, full);
        m_edits[2]->hide();
        m_edits[3]->hide();
        break;
    case SearchLayout::Arrangement::Routes:
        // Line beside the route number; destination below; stop last.
        put(0, 0, 0, 1, half);
        put(3, 0, 1, 1, half);
        put(1, 1, 0, 2, full);
        put(2, 2, 0, 2, full);
        break;
    case SearchLayout::Arrangement::Duties:
        // Duty on the first row; line beside the route number below; stop last.
        put(0, 0, 0, 2, full);
        put(1, 1, 0, 1, half);
        put(3, 1, 1, 1, half);
        put(2, 2, 0, 2, full);
        break;
    }
    // Recomputes the layout now instead of at a later event.
    layout()->activate();
}

void TFormHledej::choiceClicked(int index)
{
    // While the fields are being arranged m_kind may still be the old kind, so a choice could not
    // be resolved from it.
    if (m_arranging)
        return;
    ArrangeSearchEdits(kindOfChoice(m_dm, m_kind, index));
}

// A hidden dialog or one already open for the group is left untouched.
void TFormHledej::closeUnlessGroup(int group)
{
    if (isVisible() && searchGroup(m_kind) != group)
        close();
}

void TFormHledej::switchUnlessGroup(int kind)
{
    if (isVisible() && searchGroup(m_kind) != searchGroup(kind))
        OpenSearch(kind);
}

void TFormHledej::ButtonHledejClick()
{
    if (m_dm.working || !isSearchKind(m_kind))
        return;
    // Repeated here because eventFilter consumes Enter, so the field has not signalled the end of
    // editing when a search starts that way.
    if (searchLayout(m_dm, m_kind).entries[0].chars == EntryChars::Hex && !m_edits[0]->text().isEmpty())
        m_edits[0]->setText(normalizedKeyEntry(m_edits[0]->text()));
    SearchEntries entries;
    // A disabled field is passed as an empty string, which keeps the positions of the others
    // unchanged.
    for (int i = 0; i < 4; ++i)
        entries[size_t(i)] = m_edits[size_t(i)]->isEnabled() ? m_edits[size_t(i)]->text() : QString();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_run.start(m_dm, m_kind, entries);
    } catch (const DbError&) {
        m_run.clear(); // the table could not be positioned: as found nothing
    }
    // DbError is caught above, so a failed search reaches this line too and the wait cursor does
    // not stay on.
    QApplication::restoreOverrideCursor();
    showCounter();
}

void TFormHledej::ButtonDALSIClick()
{
    if (m_dm.working)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // Unlike a failed start, a DbError here does not clear the run; the counter is redrawn
        // from the state it holds.
        m_run.next(m_dm);
    } catch (const DbError&) {
    }
    QApplication::restoreOverrideCursor();
    showCounter();
}

void TFormHledej::showCounter()
{
    const QString counter = m_run.counter();
    // A run without hits, or one cleared after an error, has an empty counter and is shown as
    // "0/0".
    m_counter->setText(counter.isEmpty() ? QStringLiteral("0/0") : counter);
    m_dalsi->setVisible(m_run.hasNext());
}

void TFormHledej::placeAtCorner()
{
    const QScreen* s = screen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    const QRect frame = frameGeometry();
    // QRect::right() is the last pixel inside, hence the +1: with a right edge of 1919 and a frame
    // 300 wide, x is 1620 and the frame covers 1620 to 1919.
    move(area.right() - frame.width() + 1, area.bottom() - frame.height() + 1);
}

void TFormHledej::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Each activation brings the dialog back to the corner, even if the user had moved it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        placeAtCorner();
}

void TFormHledej::hideEvent(QHideEvent* event)
{
    // The hits belong to the tables as they were: data read or typed meanwhile would make Find next show
    // records that no longer match. The entries stay for Find.
    m_run.clear();
    m_counter->clear();
    m_dalsi->hide();
    QDialog::hideEvent(event);
}

void TFormHledej::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    placeAtCorner();
}

bool TFormHledej::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in an entry searches, whichever button has the focus. An entry of digits takes no key with Alt or Meta,
    // as no number box does (Qt would put the digit of Alt+1 in).
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto edit = std::find(m_edits.begin(), m_edits.end(), watched);
        if (edit == m_edits.end())
            return QDialog::eventFilter(watched, event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ButtonHledejClick();
            // Consuming the key keeps the dialog from also clicking its default button, which
            // would search a second time.
            return true;
        }
        // The validator marks an entry of digits; free text keeps these key combinations.
        if ((*edit)->validator() && kezo::typesWithAltOrMeta(*key))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

TFormHledej* createSearchDialog(TFormDKezo& main)
{
    // The main window owns the dialog as its parent, and connectSearch looks for it among that
    // window's children.
    auto* dialog = new TFormHledej(main.dataMod(), &main);
    dialog->hide();
    return dialog;
}

void connectSearch(TTableForm::Services& services, QWidget& main, int group, int switchToKind)
{
    // The callbacks may outlive the dialog. The QPointer turns null when it is destroyed, so each
    // callback tests it first.
    QPointer<TFormHledej> dialog = main.findChild<TFormHledej*>(QStringLiteral("FormHledej"));
    if (!dialog)
        return;
    services.openSearch = [dialog](int kind) {
        if (dialog)
            dialog->OpenSearch(kind);
    };
    services.closeForeignSearch = [dialog, group, switchToKind] {
        if (!dialog)
            return;
        // With a kind to switch to, `group` is not used: the group is taken from that kind
        // instead.
        if (switchToKind)
            dialog->switchUnlessGroup(switchToKind);
        else
            dialog->closeUnlessGroup(group);
    };
    services.closeSearch = [dialog] {
        if (dialog && dialog->isVisible())
            dialog->close();
    };
}
