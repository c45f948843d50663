/*
 * Prints a chosen range of one kind's texts: the pending edit is stored, the dialog asks for the
 * range, and the matching records are laid out for the printer.
 */
#include "outer/ui/printtexts.h"

#include "common/ui/formtisk.h"
#include "outer/core/paneldatabase.h"
#include "outer/core/printjob.h"
#include "outer/core/strings.h"
#include "outer/core/texteditors.h"

namespace kezo::outer {

std::unique_ptr<FormTISK> makePrintDialog(QWidget* parent)
{
    std::map<int, QString> names;
    for (const auto& [kind, name] : printKindNames())
        names[kind] = QString::fromStdString(name);
    return std::make_unique<FormTISK>(std::move(names), parent);
}

bool printTexts(ItemKind kind, const TextPrint& p)
{
    // Storing comes before the empty check, so a record just edited counts and is printed.
    if (p.storeFirst)
        p.storeFirst();
    if (itemList(*p.db, kind).empty())
        return false;
    QString from, to;
    bool economy = true;
    if (!p.dialog->AskPrintRange(printDialogKind(kind), from, to, economy))
        return false;
    const auto records = printRecords(*p.preview, *p.db, kind, from.toStdString(), to.toStdString());
    const std::string fileName = p.fileName.toStdString();
    const PanelDatabase& db = *p.db;
    // The layout is built in a callback because it needs the w and h that the printing code
    // supplies.
    return printWithDialogPrinter(*p.dialog, p.parent, QString::fromLatin1(kAppTitle), [&](int w, int h) {
        return printLayoutOf(records, kind, db, fileName, economy, w, h);
    }, p.askPdf);
}

} // namespace kezo::outer
