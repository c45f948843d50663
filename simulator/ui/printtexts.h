#pragma once
// KEZ's two prints on the dialog's printer or into a PDF file: the texts of one panel (the text editor's "Tisk")
// and those of all panels of the set (the frame's "Tisknout"). The layouts live in simulator/core/print210.
#include "common/core/itemlist.h"
#include "common/ui/printpainter.h"
#include "simulator/core/print210.h"

#include <memory>

class QWidget;

namespace kezo {
class FormTISK;
}

namespace kezo::kez {

// KEZ's print dialog, made once by the frame at start-up and shared by every window that prints.
std::unique_ptr<FormTISK> makePrintDialog(QWidget* frame);

// Prints the kind's records of one panel after asking for the range with the panel's address in the caption.
// `digits`: the number length (0: the kind's). Nothing happens when the list is empty or the dialog is cancelled. True when pages were printed.
bool printPanelTexts(FormTISK& dialog, QWidget* parent, PanelSimulation& panel, ItemKind kind, int digits = 0,
                     const PdfFileNameAsker& askPdf = {});

// TFormMAIN.PrintTexts: the kind (1-3) of every panel of the set, numbers with `digits` digits.
bool printSetTexts(FormTISK& dialog, QWidget* parent, const SlotArray& slotTable, const SetPanels& panels, int kind,
                   int digits, const std::string& setFileName, const PdfFileNameAsker& askPdf = {});

} // namespace kezo::kez
