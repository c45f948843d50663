/*
 * Shows two editable number grids side by side, with a pop-up menu that loads, saves and empties
 * them. The cells themselves are the store: tables and files become AutoformatGrid rows that
 * showRows writes into the cells, and read turns the cells back into rows, with -1 for a blank
 * one. The menu handlers work on such copies, so a load that fails changes nothing on screen. The
 * two file dialogs are replaceable functions; a handler must fill m_filters before it calls one,
 * because the default dialogs read that list when they run.
 */
#include "common/ui/autoformatgrid.h"

#include "common/core/formatmsg.h"
#include "common/ui/filedialog.h"
#include "common/ui/messages.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kezo {

namespace {

// A cell takes a number of at most three digits: every byte of a row fits, anything above a row's range is
// refused when the dialog stores the grids.
class DigitsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base class makes a line edit for a text cell; an editor of another type passes through
    // without the digit limit.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // The pattern also accepts no digits, so a cell can be blanked again. The editor is
            // the validator's parent, so both go when editing ends.
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), edit));
            edit->setMaxLength(3);
        }
        return w;
    }
};

enum class LoadKind { Afm, Afc, Afd, Hex, Bin };

// Gives -1 for a missing or blank cell and the number otherwise: " 7 " gives 7, while "-5" or "x"
// gives 1000, so that bad text is not mistaken for a blank cell.
int cellValue(const QTableWidgetItem* item)
{
    if (!item)
        return -1;
    const QString t = item->text().trimmed();
    if (t.isEmpty())
        return -1;
    bool ok = false;
    const int v = t.toInt(&ok);
    return ok && v >= 0 ? v : 1000; // not a number the grid makes: refused by the check
}

} // namespace

// Builds the group boxes, then the grids, then the menu, since the menu connections and fitGrids
// need both grids to exist. Nearly everything made here has a Qt parent under this widget and is
// deleted with it.
AutoformatGrids::AutoformatGrids(const AutoformatGridProfile& profile, const AutoformatGridTexts& texts,
                                 QWidget* parent)
    : QWidget(parent), m_profile(profile), m_texts(texts)
{
    setObjectName(QStringLiteral("AutoformatGrids"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    GroupBoxAFC = new QGroupBox(m_texts.captionAfc, this);
    GroupBoxAFC->setObjectName(QStringLiteral("GroupBoxAFC"));
    GroupBoxAFD = new QGroupBox(m_texts.captionAfd, this);
    GroupBoxAFD->setObjectName(QStringLiteral("GroupBoxAFD"));
    layout->addWidget(GroupBoxAFC);
    layout->addWidget(GroupBoxAFD);
    StringGridC = makeGrid(kAfcRows, GroupBoxAFC);
    StringGridC->setObjectName(QStringLiteral("StringGridC"));
    StringGridD = makeGrid(kAfdRows, GroupBoxAFD);
    StringGridD->setObjectName(QStringLiteral("StringGridD"));

    PopupMenuAF = new QMenu(this);
    PopupMenuAF->setObjectName(QStringLiteral("PopupMenuAF"));
    // Makes one menu entry and ties it to its handler. The object name is the member's own name,
    // so the entry can be found by it whatever the caption's language.
    const auto item = [this](const char* name, const QString& caption, void (AutoformatGrids::*handler)()) {
        QAction* a = PopupMenuAF->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    PopMenuAFNacist = item("PopMenuAFNacist", m_texts.menu[0], &AutoformatGrids::PopMenuAFNacistClick);
    PopMenuAFUlozitJako = item("PopMenuAFUlozitJako", m_texts.menu[1], &AutoformatGrids::PopMenuAFUlozitJakoClick);
    PopupMenuAF->addSeparator();
    PopMenuAFVymazatAFC = item("PopMenuAFVymazatAFC", m_texts.menu[2], &AutoformatGrids::PopMenuAFVymazatAFCClick);
    PopMenuAFVymazatAFD = item("PopMenuAFVymazatAFD", m_texts.menu[3], &AutoformatGrids::PopMenuAFVymazatAFDClick);
    PopMenuAFVymazatVse = item("PopMenuAFVymazatVse", m_texts.menu[4], &AutoformatGrids::PopMenuAFVymazatVseClick);
    for (QTableWidget* g : {StringGridC, StringGridD}) {
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        // The entries are enabled or disabled right before the menu opens, because editing a cell
        // does not update them. The point arrives in viewport coordinates, hence the mapping
        // through the viewport.
        connect(g, &QWidget::customContextMenuRequested, this, [this, g](const QPoint& p) {
            PopupMenuAFPopup();
            PopupMenuAF->exec(g->viewport()->mapToGlobal(p));
        });
    }

    // The returned function reads m_filters and folder() when it is called, not when it is made,
    // so it offers the filters the handler has just set and the folder used last.
    const auto dialog = [this](bool save) {
        return [this, save](QString& file, int& filter) {
            return chooseFile(this, QString(), m_filters, folder(), save, file, filter);
        };
    };
    m_openDialog = dialog(false);
    m_saveDialog = dialog(true);
    fitGrids();
}

// Makes a three-column grid that fills its box. Every cell gets an item here, and showRows depends
// on that: it calls setText on each item without testing for null.
QTableWidget* AutoformatGrids::makeGrid(int rows, QGroupBox* box)
{
    auto* grid = new QTableWidget(rows, 3, box);
    auto* l = new QVBoxLayout(box);
    l->addWidget(grid);
    QStringList heads;
    for (const QString& h : m_texts.headings)
        heads << h;
    grid->setHorizontalHeaderLabels(heads);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setItemDelegate(new DigitsDelegate(grid));
    // A single click only selects; typing, a double click or the platform's edit key opens the
    // editor.
    grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                          QAbstractItemView::EditKeyPressed);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 3; ++c)
            grid->setItem(r, c, new QTableWidgetItem);
    // The filter sees a key before the grid does, so a refused character cannot open an editor
    // through AnyKeyPressed.
    grid->installEventFilter(this);
    return grid;
}

// Sets each grid's fixed height to the header, the visible rows and the frame at top and bottom.
// With a font height of 16 a row takes 22 px, so nine visible rows take 198 px plus header and
// frame.
void AutoformatGrids::fitGrids()
{
    // The grids are as high as the profile's rows; the rest scroll (the last rows stay reachable).
    for (QTableWidget* g : {StringGridC, StringGridD}) {
        const int rowHeight = g->fontMetrics().height() + 6;
        g->verticalHeader()->setDefaultSectionSize(rowHeight);
        const int height = g->horizontalHeader()->sizeHint().height() + rowHeight * m_profile.visibleRows +
                           2 * g->frameWidth();
        g->setFixedHeight(height);
    }
}

// The heights depend on the font and header, not on the new size, so repeating the calculation
// gives the same result and does not set off further resizes.
void AutoformatGrids::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitGrids();
}

// Returning true swallows the key press. This covers keys sent to the grid itself; once a cell
// editor is open, the validator from DigitsDelegate does the same work there.
bool AutoformatGrids::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == StringGridC || watched == StringGridD)) {
        // Only digits and Backspace become cell text; navigation and editing keys pass.
        auto* key = static_cast<QKeyEvent*>(event);
        const QString t = key->text();
        // Control characters such as Backspace are not printable and pass. The explicit range '0'
        // to '9' is narrower than QChar::isDigit, which also accepts the digits of other scripts.
        if (!t.isEmpty() && t.at(0).isPrint() && !(t.at(0) >= QLatin1Char('0') && t.at(0) <= QLatin1Char('9')))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Writes every row of the grid, not just those given: a row that the argument lacks is shown as a
// default AutoformatGridRow, so old text never remains below shorter data. Negative values become
// blank cells.
void AutoformatGrids::showRows(QTableWidget* grid, const AutoformatGrid& rows)
{
    for (int r = 0; r < grid->rowCount(); ++r) {
        const AutoformatGridRow row = size_t(r) < rows.size() ? rows[size_t(r)] : AutoformatGridRow{};
        const int cells[3] = {row.font, row.spacing, row.shift};
        for (int c = 0; c < 3; ++c)
            grid->item(r, c)->setText(cells[c] < 0 ? QString() : QString::number(cells[c]));
    }
}

// The counterpart of showRows: a blank cell comes back as -1. The number of rows is the grid's
// own, whatever was last shown in it, and no range is checked here.
AutoformatGrid AutoformatGrids::read(const QTableWidget* grid) const
{
    AutoformatGrid rows = emptyGrid(grid->rowCount());
    for (int r = 0; r < grid->rowCount(); ++r)
        rows[size_t(r)] = {cellValue(grid->item(r, 0)), cellValue(grid->item(r, 1)), cellValue(grid->item(r, 2))};
    return rows;
}

// Converts the tables to rows first, so that tables and files reach the cells by the same path.
void AutoformatGrids::setTables(const TAutoformatTable& afc, const TAutoformatTable& afd)
{
    setGrids(gridFromTable(afc, kAfcRows), gridFromTable(afd, kAfdRows));
}

void AutoformatGrids::setGrids(const AutoformatGrid& afc, const AutoformatGrid& afd)
{
    showRows(StringGridC, afc);
    showRows(StringGridD, afd);
}

AutoformatGrid AutoformatGrids::gridC() const { return read(StringGridC); }
AutoformatGrid AutoformatGrids::gridD() const { return read(StringGridD); }

// Passing no rows makes showRows put the default row everywhere; the cursor then returns to the
// first cell, which also scrolls the grid back to its top.
void AutoformatGrids::empty(QTableWidget* grid)
{
    showRows(grid, {});
    grid->setCurrentCell(0, 0);
}

void AutoformatGrids::PopMenuAFVymazatAFCClick() { empty(StringGridC); }
void AutoformatGrids::PopMenuAFVymazatAFDClick() { empty(StringGridD); }
void AutoformatGrids::PopMenuAFVymazatVseClick()
{
    empty(StringGridC);
    empty(StringGridD);
}

// Takes the state from the present cell contents, so it must run each time before the menu is
// shown. Loading needs nothing in the grids and stays enabled.
void AutoformatGrids::PopupMenuAFPopup()
{
    const AutoformatMenuState s = autoformatMenuState(gridC(), gridD());
    PopMenuAFNacist->setEnabled(true);
    PopMenuAFUlozitJako->setEnabled(s.saveAs);
    PopMenuAFVymazatAFC->setEnabled(s.clearAfc);
    PopMenuAFVymazatAFD->setEnabled(s.clearAfd);
    PopMenuAFVymazatVse->setEnabled(s.clearBoth);
}

// Uses the program's folder string if setFileDir gave one, otherwise the widget's own, and the
// current directory while that string is empty. The program's string is only pointed to, so it
// must outlive this widget or be reset with setFileDir(nullptr).
QString AutoformatGrids::folder() const
{
    const QString dir = m_fileDir ? *m_fileDir : m_ownDir;
    return dir.isEmpty() ? QDir::currentPath() : dir;
}

// Puts the file name into the text and shows it through the asker if one is set, otherwise in a
// message box over this widget. It returns no answer, so a question whose reply matters has to be
// asked elsewhere, as the save handler does.
void AutoformatGrids::message(const QString& templ, const QString& file, Buttons buttons)
{
    const std::string text = formatMsg(templ.toStdString(), QDir::toNativeSeparators(file).toStdString());
    if (m_asker)
        m_asker().ask(text, buttons, buttons == Buttons::Ok ? Severity::Warning : Severity::Question);
    else
        showMessage(this, window()->windowTitle(), text, buttons);
}

void AutoformatGrids::PopMenuAFNacistClick()
{
    // kinds runs parallel to m_filters, so each filter must be added together with its kind. With
    // partFiles off and a hex reader present the lists are .afm and .hex, and filter 2 selects
    // kinds[1], which is Hex.
    std::vector<LoadKind> kinds{LoadKind::Afm};
    m_filters = QStringList{m_texts.fileKind + QStringLiteral(" (*.afm)")};
    if (m_profile.partFiles) {
        m_filters << m_texts.fileKind + QStringLiteral(" (*.afc)") << m_texts.fileKind + QStringLiteral(" (*.afd)");
        kinds.insert(kinds.end(), {LoadKind::Afc, LoadKind::Afd});
    }
    if (m_imageReader && m_profile.imageHex) {
        m_filters << m_texts.imageKind + QStringLiteral(" (*.hex)");
        kinds.push_back(LoadKind::Hex);
    }
    if (m_imageReader && m_profile.imageBin) {
        m_filters << m_texts.imageKind + QStringLiteral(" (*.bin)");
        kinds.push_back(LoadKind::Bin);
    }
    QString file;
    int filter = 1;
    // The index is checked because chooseFile reports 0 when the selected filter is not in the
    // list, and kinds[filter - 1] would then be out of range.
    if (!m_openDialog || !m_openDialog(file, filter) || file.isEmpty() || filter < 1 || filter > int(kinds.size()))
        return;
    (m_fileDir ? *m_fileDir : m_ownDir) = QFileInfo(file).absolutePath();
    const LoadKind kind = kinds[size_t(filter - 1)];
    if (kind == LoadKind::Hex || kind == LoadKind::Bin) {
        TAutoformatTable afc, afd;
        afc.clear();
        afd.clear();
        // a refused image leaves the grids as they were
        if (m_imageReader(file, kind == LoadKind::Bin, afc, afd))
            setTables(afc, afd);
        return;
    }
    // The image kinds have returned above, so what is neither Afm nor Afc here can only be Afd.
    const AutoformatFile fileKind = kind == LoadKind::Afm   ? AutoformatFile::Afm
                                    : kind == LoadKind::Afc ? AutoformatFile::Afc
                                                            : AutoformatFile::Afd;
    // Read into copies: a file that cannot be opened leaves the grids as they were.
    AutoformatGrid afc = gridC(), afd = gridD();
    if (!loadAutoformatFile(file.toStdString(), fileKind, afc, afd)) {
        message(m_texts.cannotOpen, file);
        return;
    }
    // Both copies began as the present cells, so a grid that the load did not touch keeps its
    // values.
    setGrids(afc, afd);
}

void AutoformatGrids::PopMenuAFUlozitJakoClick()
{
    // The values are read once, before the dialog opens; the check below and the write at the end
    // work on the same copies.
    const AutoformatGrid afc = gridC(), afd = gridD();
    // The menu disables this entry by the same test, but the handler is public and can be called
    // without the menu.
    if (!autoformatMenuState(afc, afd).saveAs)
        return;
    m_filters = QStringList{m_texts.fileKind + QStringLiteral(" (*.afm)")};
    if (m_profile.partFiles)
        m_filters << m_texts.fileKind + QStringLiteral(" (*.afc)") << m_texts.fileKind + QStringLiteral(" (*.afd)");
    QString file;
    int filter = 1;
    if (!m_saveDialog || !m_saveDialog(file, filter) || file.isEmpty() || filter < 1 || filter > int(m_filters.size()))
        return;
    (m_fileDir ? *m_fileDir : m_ownDir) = QFileInfo(file).absolutePath();
    // The order matches the filters added above. Without partFiles the list has one entry, so the
    // range check has already stopped 2 and 3.
    const AutoformatFile kind = filter == 1 ? AutoformatFile::Afm : filter == 2 ? AutoformatFile::Afc : AutoformatFile::Afd;
    const QString ext = QString::fromLatin1(autoformatExtension(kind));
    // The extension is added before the test for an existing file, so that the question concerns
    // the name that will really be written.
    if (!file.endsWith(ext, Qt::CaseInsensitive))
        file += ext;
    // chooseFile switches off the dialog's own overwrite question, so this is the one the user
    // sees. Any reply other than Yes ends the command without writing.
    if (QFileInfo::exists(file)) {
        const std::string text =
            formatMsg(m_texts.overwrite.toStdString(), QDir::toNativeSeparators(file).toStdString());
        const Reply r = m_asker ? m_asker().ask(text, Buttons::YesNo, Severity::Question)
                                : showMessage(this, window()->windowTitle(), text, Buttons::YesNo, Severity::Question);
        if (r != Reply::Yes)
            return;
    }
    // Success is silent. An invalid table is reported without a file name, and a failed write uses
    // the same text as a failed load.
    switch (saveAutoformatFile(file.toStdString(), kind, afc, afd)) {
    case AutoformatSave::Saved: break;
    case AutoformatSave::Invalid: message(m_texts.invalid, {}); break;
    case AutoformatSave::Failed: message(m_texts.cannotOpen, file); break;
    }
}

} // namespace kezo
