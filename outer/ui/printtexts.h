#pragma once
// "Tisk ..." of gKEZO0's text editors: the edited record stored first where the option says so, the print dialog for
// the kind, and the job on the printer chosen there (or a PDF file).
#include "common/core/itemlist.h"
#include "common/ui/printpainter.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

class QWidget;

namespace kezo {
class FormTISK;
}

namespace kezo::outer {

class PanelDatabase;
class Preview;

// The print dialog with gKEZO0's kinds (1 lines, 2 destinations, 3 stops).
std::unique_ptr<FormTISK> makePrintDialog(QWidget* parent);

struct TextPrint {
    QWidget* parent = nullptr;
    FormTISK* dialog = nullptr;
    PanelDatabase* db = nullptr;
    Preview* preview = nullptr; // its print renderer
    QString fileName;           // of the panel database, in the page head
    // Stores the edited record when SaveWithoutConfirm is on and the editor holds changes (destinations: also of
    // the equivalent).
    std::function<void()> storeFirst;
    PdfFileNameAsker askPdf; // the PDF file entry's name (a save dialog when empty)
};

// Returns true when pages were printed; an empty list or a cancelled dialog prints nothing.
bool printTexts(ItemKind kind, const TextPrint& print);

} // namespace kezo::outer
