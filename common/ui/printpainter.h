#pragma once
// Replays a print layout on a paged device (a printer or a PDF writer): portrait, font size 10.
#include "common/core/printlayout.h"

#include <QString>

#include <functional>

class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace kezo {

class FormTISK;

// Builds the layout of a page of the given printable size in device pixels.
using PrintLayoutBuilder = std::function<PrintLayout(int width, int height)>;
// Builds the drawing operations of a page layout of one's own for the given printable size.
using PrintOpsBuilder = std::function<std::vector<PrintOp>(int width, int height)>;

// Sets portrait, builds the layout for the device's page and paints it. False when the device cannot be opened.
bool printLayout(QPagedPaintDevice& device, const PrintLayoutBuilder& build);
// Paints the operations in the device's own orientation (a layout that knows portrait and landscape).
bool printOps(QPagedPaintDevice& device, const PrintOpsBuilder& build);

// Prints on the printer chosen in the dialog. For its PDF file entry the file name is asked (`askFileName`,
// a save dialog when empty) and the file is written through QSaveFile; a cancelled name prints nothing.
// Failures are shown to the user with `caption`; returns true when the pages were printed.
using PdfFileNameAsker = std::function<QString(QWidget* parent)>;
bool printWithDialogPrinter(FormTISK& dialog, QWidget* parent, const QString& caption,
                            const PrintLayoutBuilder& build, const PdfFileNameAsker& askFileName = {});
// The same for operations painted in the orientation set up for the printer.
bool printOpsWithDialogPrinter(FormTISK& dialog, QWidget* parent, const QString& caption,
                               const PrintOpsBuilder& build, const PdfFileNameAsker& askFileName = {});

} // namespace kezo
