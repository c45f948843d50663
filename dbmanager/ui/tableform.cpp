#include "dbmanager/ui/tableform.h"

#include "common/core/asker.h"
#include "dbmanager/core/datamod.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QShortcut>
#include <QStatusBar>
#include <QLineEdit>
#include <QToolButton>

bool chooseFileByDialog(QWidget* parent, bool save, const QString& title, const QStringList& filters, QString& file,
                        int& filter, const QString& dir)
{
    QString selected = filters.value(0);
    file = save ? QFileDialog::getSaveFileName(parent, title, dir, filters.join(";;"), &selected)
                : QFileDialog::getOpenFileName(parent, title, dir, filters.join(";;"), &selected);
    filter = std::max<int>(0, int(filters.indexOf(selected)));
    return !file.isEmpty();
}

QWidget* buildNavigator(QWidget* parent, const QStringList& hints, const std::function<void(int)>& click,
                        QList<QToolButton*>& buttons)
{
    auto* nav = new QWidget(parent);
    nav->setObjectName("DBNavigator1");
    auto* layout = new QHBoxLayout(nav);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    static const char* names[] = {"nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert",
                                  "nbDelete", "nbEdit", "nbPost", "nbCancel"};
    static const char* glyphs[] = {"|<", "<", ">", ">|", "+", "-", "^", "\u2713", "x"};
    for (int i = 0; i < 9; ++i) {
        auto* b = new QToolButton(nav);
        b->setObjectName(names[i]);
        b->setText(QString::fromUtf8(glyphs[i]));
        b->setToolTip(hints.value(i));
        QObject::connect(b, &QToolButton::clicked, nav, [click, i] { click(i); });
        layout->addWidget(b);
        buttons << b;
    }
    return nav;
}

bool refuseNumberKey(const QLineEdit* box, const QKeyEvent* key, int maxDigits)
{
    const QString text = key->text();
    if (key->key() == Qt::Key_Backspace || text.isEmpty() || text[0].unicode() < 0x20 ||
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const QChar c = text[0];
    if (c == '+' || c == ',' || c == '-' || c == 'E' || c == 'e')
        return true;
    if (box->text().size() >= maxDigits && !box->hasSelectedText())
        return true;
    return !c.isDigit();
}

void runTableOperation(kezo::dkezo::TDataMod& dm, int selector, const std::function<void(int)>& op)
{
    try {
        dm.runOperation(selector, op);
    } catch (const kezo::dkezo::Abort&) {
    } catch (const std::exception& e) {
        dm.progress().progressEnd();
        dm.asker().error(e.what());
    }
}

QString withExtension(const QString& chosen, const QString& extension)
{
    const QString suffix = QFileInfo(chosen).suffix();
    if (suffix.isEmpty() || "." + suffix.toLower() != extension)
        return chosen + extension;
    return chosen;
}

QLabel* buildStatusPanels(QMainWindow* window, QLabel** second)
{
    QStatusBar* bar = window->statusBar();
    bar->setObjectName("StatusBar1");
    bar->setSizeGripEnabled(false);
    auto* counter = new QLabel(bar);
    counter->setObjectName("StatusPanel0");
    counter->setAlignment(Qt::AlignCenter);
    counter->setFixedWidth(100);
    auto* panel1 = new QLabel(bar);
    panel1->setAlignment(Qt::AlignCenter);
    panel1->setFixedWidth(50);
    bar->addWidget(counter);
    bar->addWidget(panel1);
    if (second)
        *second = panel1;

    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(esc, &QShortcut::activated, window, &QWidget::close);
    return counter;
}
