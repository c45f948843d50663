/*
 * Shows the program's options in a modal dialog and puts the accepted ones into force.
 * ExecuteOptions() copies the current settings into the controls and waits; the confirming button
 * checks the digit choice and reads the code table, then closes the dialog and calls apply(),
 * which writes to the data module and the main window. If a check fails, the dialog stays open and
 * apply() is not reached. The table read by the check travels in m_table and m_restart, so apply()
 * relies on the button handler. At its end apply() tells the listeners registered for that main
 * window.
 */
#include "dbmanager/ui/formvolby.h"

#include "common/ui/qtext.h"
#include "dbmanager/core/namedlistops.h"
#include "dbmanager/core/properties.h"
#include "dbmanager/ui/formdkezo.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <map>
#include <vector>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

QString qop(int number)
{
    return fromUtf8(opText(number));
}

QString boxTitle(int number)
{
    return QLatin1Char(' ') + qop(number) + QLatin1Char(' ');
}

// Listener lists by main window, created on first use. The pointer serves as a key only and is not
// followed.
std::map<const TFormDKezo*, std::vector<std::function<void(bool)>>>& listeners()
{
    static std::map<const TFormDKezo*, std::vector<std::function<void(bool)>>> all;
    return all;
}

// Finds a window by its object name; one that has not been created counts as not visible.
bool visible(TFormDKezo& main, const char* name)
{
    QWidget* w = main.findChild<QWidget*>(QLatin1String(name));
    return w && w->isVisible();
}

// A table in edit is left alone, so that a refresh does not disturb the record being typed.
void refreshTable(Table& t)
{
    if (t.isOpen() && !t.isEditing())
        t.refresh();
}

} // namespace

void addOptionsListener(TFormDKezo& main, std::function<void(bool gpsChanged)> listener)
{
    auto& all = listeners();
    // Tested before the list is created below, so each main window gets a single clean-up
    // connection. Without the clean-up, a later window at the same address would inherit listeners
    // of windows that are gone. When destroyed is emitted the derived part has already been torn
    // down, hence the capture of the bare pointer.
    if (!all.count(&main))
        QObject::connect(&main, &QObject::destroyed, [key = &main] { listeners().erase(key); });
    all[&main].push_back(std::move(listener));
}

TFormVolby::TFormVolby(TFormDKezo& main) : QDialog(&main), m_main(main)
{
    setObjectName(QStringLiteral("FormVolby"));
    setWindowTitle(qop(226));
    auto* layout = new QVBoxLayout(this);

    auto* g2 = new QGroupBox(boxTitle(413), this);
    g2->setObjectName(QStringLiteral("GroupBox2"));
    m_c3 = new QRadioButton(qop(414), g2);
    m_c3->setObjectName(QStringLiteral("RadioButtonC3"));
    m_c4 = new QRadioButton(qop(415), g2);
    m_c4->setObjectName(QStringLiteral("RadioButtonC4"));
    auto* l2 = new QHBoxLayout(g2);
    l2->addWidget(m_c3);
    l2->addWidget(m_c4);
    // Only the user's choice is checked, not the filling of the dialog.
    connect(m_c3, &QRadioButton::clicked, this, [this] {
        if (m_c3->isChecked())
            threeDigitsChosen();
    });
    layout->addWidget(g2);

    auto* g1 = new QGroupBox(boxTitle(114), this);
    g1->setObjectName(QStringLiteral("GroupBox1"));
    m_tbk = new QLineEdit(g1);
    m_tbk->setObjectName(QStringLiteral("EditTBK"));
    // The path changes through the two buttons alone, so what stands here was chosen or was
    // already in force.
    m_tbk->setReadOnly(true);
    auto* browse = new QPushButton(qop(115), g1);
    browse->setObjectName(QStringLiteral("ButtonTBK"));
    // Push buttons in a dialog are auto-default; with that off, Enter still goes to the confirming
    // button when the focus is here.
    browse->setAutoDefault(false);
    auto* none = new QPushButton(qop(117), g1);
    none->setObjectName(QStringLiteral("ButtonTBK0"));
    none->setAutoDefault(false);
    auto* l1 = new QGridLayout(g1);
    l1->addWidget(m_tbk, 0, 0, 1, 3);
    l1->addWidget(browse, 1, 1);
    l1->addWidget(none, 1, 2);
    l1->setColumnStretch(0, 1);
    m_tbk->setMinimumWidth(m_tbk->fontMetrics().horizontalAdvance(QString(36, QLatin1Char('x'))));
    connect(browse, &QPushButton::clicked, this, [this] {
        // Without a chooser the click behaves like a cancelled file dialog: the path stays.
        const QString chosen = chooseCodeTable ? chooseCodeTable(m_tbk->text()) : QString();
        if (chosen.isEmpty())
            return;
        m_tbk->setText(withTbkExtension(chosen));
        m_tbk->end(false); // the file name, not the folders, is what matters
    });
    // An empty path is the choice of the built-in table; apply() then clears the main window's
    // path.
    connect(none, &QPushButton::clicked, m_tbk, &QLineEdit::clear);
    layout->addWidget(g1);

    auto* g4 = new QGroupBox(boxTitle(206), this);
    g4->setObjectName(QStringLiteral("GroupBox4"));
    m_r1 = new QRadioButton(qop(238), g4);
    m_r1->setObjectName(QStringLiteral("RadioButtonR1"));
    m_r2 = new QRadioButton(qop(239), g4);
    m_r2->setObjectName(QStringLiteral("RadioButtonR2"));
    auto* l4 = new QHBoxLayout(g4);
    l4->addWidget(m_r1);
    l4->addWidget(m_r2);
    layout->addWidget(g4);

    auto* g5 = new QGroupBox(QStringLiteral("  povel hW  "), this);
    g5->setObjectName(QStringLiteral("GroupBox5"));
    m_hw1 = new QRadioButton(QString::fromUtf8("HEX číslo"), g5);
    m_hw1->setObjectName(QStringLiteral("RadioButtonhW1"));
    m_hw2 = new QRadioButton(QString::fromUtf8("ASCII znak"), g5);
    m_hw2->setObjectName(QStringLiteral("RadioButtonhW2"));
    auto* l5 = new QHBoxLayout(g5);
    l5->addWidget(m_hw1);
    l5->addWidget(m_hw2);
    layout->addWidget(g5);

    auto* checks = new QHBoxLayout;
    m_gps = new QCheckBox(qop(431), this);
    m_gps->setObjectName(QStringLiteral("CheckBox1"));
    m_v16c = new QCheckBox(QStringLiteral("v16c"), this);
    m_v16c->setObjectName(QStringLiteral("CheckBoxV"));
    checks->addWidget(m_gps);
    checks->addWidget(m_v16c);
    checks->addStretch();
    layout->addLayout(checks);

    auto* buttons = new QHBoxLayout;
    auto* set = new QPushButton(qop(112), this);
    set->setObjectName(QStringLiteral("ButtonVYBER"));
    set->setDefault(true);
    auto* cancel = new QPushButton(qop(113), this);
    cancel->setObjectName(QStringLiteral("ButtonZRUS"));
    cancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(set);
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(set, &QPushButton::clicked, this, &TFormVolby::ButtonVYBERClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Copies the settings in force into the controls. Any cilDigits other than 3 selects the
// four-digit button.
void TFormVolby::fill()
{
    TDataMod& dm = m_main.dataMod();
    m_tbk->setText(m_main.codeTablePath);
    m_tbk->end(false);
    (m_main.cilDigits == 3 ? m_c3 : m_c4)->setChecked(true);
    (dm.infra ? m_r2 : m_r1)->setChecked(true);
    (dm.hexW ? m_hw1 : m_hw2)->setChecked(true);
    m_gps->setChecked(dm.gps);
    m_v16c->setChecked(dm.v16c);
    // Reset on each filling, so that leaving by Cancel or Escape makes ExecuteOptions() return
    // false even after an earlier acceptance.
    Accepted = false;
}

// exec() returns after the button handler has finished, so on true the settings have already been
// applied.
bool TFormVolby::ExecuteOptions()
{
    fill();
    exec();
    return Accepted;
}

void TFormVolby::showEvent(QShowEvent* event)
{
    if (QWidget* search = m_main.findChild<QWidget*>(QStringLiteral("FormHledej")); search && search->isVisible())
        search->close();
    QDialog::showEvent(event);
}

// Returns true when three digits cannot be accepted, after warning and switching the choice back
// to four. A highest destination of 999 passes, 1000 is refused. With no data, or with the table
// closed or empty, there is nothing to conflict. showDestination also brings up the offending
// record: the click on the radio button asks for that, the confirming button does not.
bool TFormVolby::refuseThreeDigits(bool showDestination)
{
    TDataMod& dm = m_main.dataMod();
    if (!dm.hasData || !dm.TableCile.isOpen() || dm.TableCile.isEmpty())
        return false;
    const int highest = highestDestination(dm);
    if (highest <= 999)
        return false;
    if (showDestination) {
        // The destinations window shows the culprit, sorted by number.
        dm.setTableOrder(dm.TableCile, true);
        // Kept in step with the order just set on the table.
        dm.destinationsByNumber = true;
        dm.TableCile.locate("Cislo", highest);
        if (QWidget* w = m_main.findChild<QWidget*>(QStringLiteral("FormCil"))) {
            w->show();
            w->raise();
        }
    }
    dm.asker().warn(opText(526));
    // Unchecks the three-digit button, its neighbour in the group. setChecked() does not emit
    // clicked, so the check is not started again.
    m_c4->setChecked(true);
    m_c4->setFocus();
    return true;
}

void TFormVolby::threeDigitsChosen()
{
    refuseThreeDigits(true);
}

void TFormVolby::ButtonVYBERClick()
{
    // The choice is checked, not the setting in force: three digits may not be accepted while a destination
    // above 999 exists, however the choice was made.
    if (m_c3->isChecked() && refuseThreeDigits(false))
        return;
    TDataMod& dm = m_main.dataMod();
    // An empty path means the built-in table, so there is no file to read.
    if (!m_tbk->text().isEmpty()) {
        const QString path = withTbkExtension(m_tbk->text());
        m_tbk->setText(path);
        std::string message;
        // The file is read while the dialog is still open, so a bad one can be reported and
        // another chosen. The result waits in m_table and m_restart for apply().
        if (!readChosenCodeTable(path, dm, m_table, m_restart, message)) {
            dm.asker().error(message);
            return;
        }
    }
    Accepted = true;
    // Hides the dialog before apply() refreshes windows and shows messages; exec() itself returns
    // only when this handler ends.
    accept();
    apply();
}

// Expects choices that ButtonVYBERClick() has checked: nothing is validated again, and with a path
// set m_table must already hold that file's contents.
void TFormVolby::apply()
{
    TDataMod& dm = m_main.dataMod();
    const bool four = m_c4->isChecked();
    dm.maxCil = four ? 9999 : 999;
    m_main.cilDigits = four ? 4 : 3;
    // The limit kept in the field has to follow maxCil, so that with four digits 1000 can be
    // entered and with three it cannot.
    if (dm.TableCile.isOpen())
        dm.TableCile.setFieldMax("Cislo", dm.maxCil);
    if (dm.hasData) {
        if (visible(m_main, "FormCil"))
            refreshTable(dm.TableCile);
        if (visible(m_main, "FormSmer"))
            refreshTable(dm.TableSmery);
    }

    const QString path = m_tbk->text();
    if (!path.isEmpty()) {
        dm.codeTable = m_table;
        if (m_restart)
            dm.asker().inform(opText(528));
        m_main.codeTablePath = path;
    } else {
        m_main.codeTablePath.clear(); // the main window goes back to the built-in table
    }

    dm.infra = m_r2->isChecked();
    dm.hexW = m_hw1->isChecked();
    // Compared before the next line overwrites the old value, which would make the result false
    // every time.
    const bool gpsChanged = m_gps->isChecked() != dm.gps;
    dm.gps = m_gps->isChecked();
    dm.v16c = m_v16c->isChecked();
    // Told last, so listeners that read the data module find the new settings. The loop runs over
    // a copy, because a listener that registers another one would otherwise change the list being
    // walked.
    if (auto it = listeners().find(&m_main); it != listeners().end())
        for (const auto& listener : std::vector(it->second))
            listener(gpsChanged);
}

// The hook builds a fresh dialog at each call and drops it afterwards, so no choice carries over
// from a cancelled one.
void createOptionsDialog(TFormDKezo& main)
{
    main.optionsDialog = [&main] {
        TFormVolby dialog(main);
        dialog.chooseCodeTable = [&dialog](const QString& current) {
            const QString title = qop(114);
            return QFileDialog::getOpenFileName(&dialog, title, current, title + QStringLiteral(" (*.tbk)"));
        };
        // The result is not needed, as acceptance has already applied the settings.
        dialog.ExecuteOptions();
    };
    main.updateMenus();
}
