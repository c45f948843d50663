/*
 * Runs a list of drawing operations through a QPainter, on a printer or into a PDF file. The
 * public functions differ in whether they force portrait and in whether they take a ready device
 * or the print dialog. Both dialog versions pass a paint callback to one helper, which picks the
 * device and reports failures. The page is built after the painter has opened the device, from the
 * size the device then reports.
 */
#include "common/ui/printpainter.h"

#include "common/ui/formtisk.h"

#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPolygon>
#include <QPrinter>
#include <QSaveFile>

namespace kezo {

namespace {

void paintOps(QPainter& p, QPagedPaintDevice& device, const std::vector<PrintOp>& ops)
{
    // Taken once for the whole list, so the caller must set the font before, and no operation may
    // change it.
    const int ascent = p.fontMetrics().ascent();
    const QColor grey(0x80, 0x80, 0x80);
    for (const PrintOp& o : ops) {
        switch (o.kind) {
        case PrintOp::NewPage:
            device.newPage();
            break;
        case PrintOp::Text:
            // Operations give the top-left corner; QPainter writes on the baseline.
            p.drawText(o.x1, o.y1 + ascent, QString::fromStdString(o.text));
            break;
        case PrintOp::Line:
            p.drawLine(o.x1, o.y1, o.x2, o.y2);
            break;
        case PrintOp::Frame:
            p.drawRect(QRect(QPoint(o.x1, o.y1), QPoint(o.x2, o.y2)));
            break;
        case PrintOp::Marker: {
            // Two strokes, from the top left down to the bottom left and on to a tip at x2,
            // halfway down; the third side stays open. With y1 10 and y2 20 the tip is at 15.
            const QPoint pts[3] = {{o.x1, o.y1}, {o.x1, o.y2}, {o.x2, (o.y1 + o.y2) / 2}};
            p.drawPolyline(pts, 3);
            break;
        }
        case PrintOp::Dot:
            // Here x2 and y2 lie just outside the square: x1 10 and x2 13 fill the three columns
            // 10 to 12.
            p.fillRect(QRect(o.x1, o.y1, o.x2 - o.x1, o.y2 - o.y1), o.black ? QColor(Qt::black) : grey);
            break;
        }
    }
}

bool paint(QPagedPaintDevice& device, const PrintOpsBuilder& build)
{
    QPainter p;
    // On failure the builder is not called, so nothing is laid out for a device that cannot be
    // opened.
    if (!p.begin(&device))
        return false;
    QFont font = p.font();
    font.setPointSize(10);
    p.setFont(font);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    // The font must be set by now, since paintOps measures it. The operations are in device
    // pixels, while the point size follows the device's resolution.
    paintOps(p, device, build(device.width(), device.height()));
    return p.end();
}

// Prints on the dialog's printer or into a PDF file; `print` paints on the device it is given.
bool printOnDialogPrinter(FormTISK& dialog, QWidget* parent, const QString& caption,
                          const std::function<bool(QPagedPaintDevice&)>& print, const PdfFileNameAsker& askFileName)
{
    QPrinter& printer = dialog.printer();
    if (!dialog.pdfChosen()) {
        if (print(printer))
            return true;
        QMessageBox::warning(parent, caption, QString::fromUtf8("Tiskárnu %1 nelze použít.").arg(printer.printerName()));
        return false;
    }
    QString name = askFileName ? askFileName(parent)
                               : QFileDialog::getSaveFileName(parent, caption, QString(),
                                                              QStringLiteral("PDF (*.pdf)"));
    // A cancelled name is no failure: false is returned without a warning.
    if (name.isEmpty())
        return false;
    name = QString::fromStdString(pdfFileName(name.toStdString()));
    QSaveFile file(name);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        QPdfWriter writer(&file);
        // The writer takes over the printer's resolution and page layout, so the builder gets its
        // page size in the same units as on paper.
        writer.setResolution(printer.resolution());
        writer.setPageLayout(printer.pageLayout());
        writer.setTitle(caption);
        ok = print(writer);
    }
    // QSaveFile puts the new file in place at commit, so a failed print leaves an existing file
    // untouched. The writer's block has ended before, and with it the writer's use of the file.
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (!ok)
        QMessageBox::warning(parent, caption, QString::fromUtf8("Soubor %1 nelze zapsat.").arg(name));
    return ok;
}

} // namespace

bool printLayout(QPagedPaintDevice& device, const PrintLayoutBuilder& build)
{
    // Must come before the painter opens the device: the width and height handed to the builder
    // are then those of the upright page.
    device.setPageOrientation(QPageLayout::Portrait);
    return paint(device, [&](int w, int h) { return build(w, h).ops(); });
}

bool printOps(QPagedPaintDevice& device, const PrintOpsBuilder& build) { return paint(device, build); }

bool printWithDialogPrinter(FormTISK& dialog, QWidget* parent, const QString& caption,
                            const PrintLayoutBuilder& build, const PdfFileNameAsker& askFileName)
{
    return printOnDialogPrinter(dialog, parent, caption,
                                [&](QPagedPaintDevice& d) { return printLayout(d, build); }, askFileName);
}

bool printOpsWithDialogPrinter(FormTISK& dialog, QWidget* parent, const QString& caption,
                               const PrintOpsBuilder& build, const PdfFileNameAsker& askFileName)
{
    return printOnDialogPrinter(dialog, parent, caption, [&](QPagedPaintDevice& d) { return printOps(d, build); },
                                askFileName);
}

} // namespace kezo
