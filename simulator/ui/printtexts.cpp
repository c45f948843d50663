/*
 * Prints panel texts, either one list of a single panel or one kind of text from the whole set.
 * Both ways prepare the shared dialog, ask it for a range and then give the printing routine a
 * callback that lays out the pages for the size it is called with.
 */
#include "simulator/ui/printtexts.h"

#include "common/ui/formtisk.h"
#include "simulator/core/paneldatabase.h"
#include "simulator/core/simulation.h"
#include "simulator/core/strings.h"
#include "simulator/ui/formed210.h"

namespace kezo::kez {

std::unique_ptr<FormTISK> makePrintDialog(QWidget* frame)
{
    std::map<int, QString> names;
    for (const auto& [kind, name] : printKindNames())
        names[kind] = QString::fromStdString(name);
    return std::make_unique<FormTISK>(std::move(names), frame);
}

bool printPanelTexts(FormTISK& dialog, QWidget* parent, PanelSimulation& panel, ItemKind kind, int digits,
                     const PdfFileNameAsker& askPdf)
{
    PanelDatabase& db = panel.database();
    // An empty list ends here, before the user is asked for a range.
    if (db.list(kind).empty())
        return false;
    dialog.Address = db.Address;
    dialog.setEnlarged(TFormEd210::Enlarged);
    QString from, to;
    bool economy = true;
    if (!dialog.AskPrintRange(printKind(kind), from, to, economy))
        return false;
    const auto records = panelPrintRecords(panel, kind, from.toStdString(), to.toStdString(), digits);
    // The callback refers to locals of this function, so it must not be kept beyond the call.
    return printWithDialogPrinter(dialog, parent, QString::fromUtf8(kAppTitle), [&](int w, int h) {
        return panelPrintLayout(records, kind, db, economy, w, h);
    }, askPdf);
}

bool printSetTexts(FormTISK& dialog, QWidget* parent, const SlotArray& slotTable, const SetPanels& panels, int kind,
                   int digits, const std::string& setFileName, const PdfFileNameAsker& askPdf)
{
    // The dialog is shared with the single-panel print, so the address and enlargement are set
    // anew before each question.
    dialog.Address = 255;
    dialog.setEnlarged(TFormEd210::Enlarged);
    QString from, to;
    bool economy = true;
    if (!dialog.AskPrintRange(kind, from, to, economy))
        return false;
    // Here kind is already the dialog's number and needs no printKind().
    const SetPrintRequest request{kind, digits, from.toStdString(), to.toStdString(), economy, setFileName};
    return printOpsWithDialogPrinter(dialog, parent, QString::fromUtf8(kAppTitle), [&](int w, int h) {
        return setPrintOps(slotTable, panels, request, w, h);
    }, askPdf);
}

} // namespace kezo::kez
