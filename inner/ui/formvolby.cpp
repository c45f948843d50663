/*
 * Edits three options through a working copy. Showing the dialog loads the coding-table path, the
 * table and the two switches from the panel object into a model, the table buttons change only
 * that model, and the accepting button writes the result back. Cancelling goes straight to reject,
 * so the panel keeps its values. The panel is reached through the main window, which is also the
 * parent and supplies the message boxes and the editors that are told about the equivalents
 * switch.
 */
#include "inner/ui/formvolby.h"

#include "inner/core/itemeditors.h"
#include "inner/core/strings.h"
#include "inner/ui/formmain.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace kezo;
using namespace kezo::inner;

namespace {
QString T(int id) { return QString::fromStdString(resText(id)); }
} // namespace

TFormVolby::TFormVolby(TFormMAIN* main) : QDialog(main), m_main(main)
{
    setObjectName(QStringLiteral("FormVolby"));
    setWindowTitle(T(236));
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(QLatin1Char(' ') + T(114) + QLatin1Char(' '), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* gl = new QHBoxLayout(group);
    PanelTBK = new QLabel(group);
    PanelTBK->setObjectName(QStringLiteral("PanelTBK"));
    // Left to detect the format itself, QLabel could take a path with markup characters for rich
    // text and show it altered.
    PanelTBK->setTextFormat(Qt::PlainText);
    PanelTBK->setMinimumWidth(260);
    PanelTBK->setFrameShape(QFrame::Panel);
    PanelTBK->setFrameShadow(QFrame::Sunken);
    auto* browse = new QPushButton(T(115), group);
    browse->setObjectName(QStringLiteral("ButtonTBK"));
    auto* none = new QPushButton(T(288), group);
    none->setObjectName(QStringLiteral("ButtonTBKcl"));
    gl->addWidget(PanelTBK, 1);
    gl->addWidget(browse);
    gl->addWidget(none);
    outer->addWidget(group);
    CheckBoxEKVIVALENTY = new QCheckBox(T(237), this);
    CheckBoxEKVIVALENTY->setObjectName(QStringLiteral("CheckBoxEKVIVALENTY"));
    CheckBoxZMENY = new QCheckBox(T(320), this);
    CheckBoxZMENY->setObjectName(QStringLiteral("CheckBoxZMENY"));
    outer->addWidget(CheckBoxEKVIVALENTY);
    outer->addWidget(CheckBoxZMENY);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(T(108), this);
    ok->setObjectName(QStringLiteral("ButtonVYBER"));
    auto* cancel = new QPushButton(T(109), this);
    cancel->setObjectName(QStringLiteral("ButtonZRUS"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    connect(browse, &QPushButton::clicked, this, &TFormVolby::ButtonTBKClick);
    connect(none, &QPushButton::clicked, this, &TFormVolby::ButtonTBKclClick);
    connect(ok, &QPushButton::clicked, this, &TFormVolby::ButtonVYBERClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The default file question, used until setOpenDialog replaces it. It writes to `file` only
    // after an accepted choice, so a cancelled dialog leaves the caller's path as it came in.
    m_openDialog = [this](QString& file) {
        QFileDialog dlg(this, T(114));
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setNameFilter(T(114) + QStringLiteral(" (*.tbk)"));
        if (!file.isEmpty())
            dlg.selectFile(file);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        file = dlg.selectedFiles().first();
        return true;
    };
}

// The model is loaded first and the controls are then filled from it, so the label shows the path
// in the form shownPath gives it. Only mode 1 ticks the equivalents box, while any nonzero value
// ticks the other one.
void TFormVolby::load()
{
    const PanelDatabase& db = m_main->panel();
    VolbyValues v;
    v.tbkPath = QString::fromStdString(db.TbkPath);
    v.tbkTable = db.TbkTable.codes();
    v.equivalents = db.EquivalentsMode == 1;
    v.saveWithoutConfirm = db.SaveWithoutConfirm != 0;
    m_model.load(v);
    PanelTBK->setText(m_model.shownPath());
    CheckBoxEKVIVALENTY->setChecked(m_model.equivalents);
    CheckBoxZMENY->setChecked(m_model.saveWithoutConfirm);
}

void TFormVolby::showEvent(QShowEvent* e)
{
    // Centres the dialog on the main window: with that window at (100, 100) sized 800x600 its
    // centre is (499, 399), and a 400x200 dialog, centre (199, 99), moves to (300, 300).
    if (m_main)
        move(m_main->geometry().center() - rect().center());
    // Loading at each showing drops edits that an earlier, cancelled use left in the model and the
    // boxes.
    load();
    QDialog::showEvent(e);
}

void TFormVolby::ButtonTBKClick()
{
    // A copy is handed to the dialog, so the model's path changes only through choose().
    QString file = m_model.path;
    if (!m_openDialog || !m_openDialog(file) || file.isEmpty())
        return;
    const KonfMsg m = m_model.choose(file);
    // A message in the result means the file was refused. Only texts with a "$" take the path as
    // their argument.
    if (m.any()) {
        // The path, the label and the table in use stay as they were.
        const std::string text = resText(m.id).find('$') != std::string::npos
                                     ? FormatMsg(m.id, QDir::toNativeSeparators(file).toStdString())
                                     : resText(m.id);
        m_main->asker().ask(text, kezo::Buttons::Ok, kezo::Severity::Error);
        return;
    }
    PanelTBK->setText(m_model.shownPath());
}

void TFormVolby::ButtonTBKclClick()
{
    m_model.clear();
    PanelTBK->clear();
}

void TFormVolby::ButtonVYBERClick()
{
    PanelDatabase& db = m_main->panel();
    m_model.equivalents = CheckBoxEKVIVALENTY->isChecked();
    m_model.saveWithoutConfirm = CheckBoxZMENY->isChecked();
    // Starts from the path and table in use, so whatever apply() leaves untouched goes back to the
    // panel unchanged.
    VolbyValues v;
    v.tbkPath = QString::fromStdString(db.TbkPath);
    v.tbkTable = db.TbkTable.codes();
    m_model.apply(v);
    db.TbkPath = v.tbkPath.toStdString();
    db.TbkTable.codes() = v.tbkTable;
    db.EquivalentsMode = v.equivalents ? 1 : 0;
    db.SaveWithoutConfirm = v.saveWithoutConfirm ? 1 : 0;
    // Text editors that already exist follow the new switch at once. Both the editor set and each
    // of its text entries may be null, hence the two checks.
    if (ItemEditors* e = m_main->itemEditors()) {
        for (ItemKind k : {ItemKind::Destinations, ItemKind::Stops})
            if (e->text[size_t(k)])
                e->text[size_t(k)]->ShowEquivalent(v.equivalents);
    }
    accept();
}
