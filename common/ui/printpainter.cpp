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
            const QPoint pts[3] = {{o.x1, o.y1}, {o.x1, o.y2}, {o.x2, (o.y1 + o.y2) / 2}};
            p.drawPolyline(pts, 3);
            break;
        }
        case PrintOp::Dot:
            p.fillRect(QRect(o.x1, o.y1, o.x2 - o.x1, o.y2 - o.y1), o.black ? QColor(Qt::black) : grey);
            break;
        }
    }
}

} // namespace

bool printLayout(QPagedPaintDevice& device, const PrintLayoutBuilder& build)
{
    device.setPageOrientation(QPageLayout::Portrait);
    QPainter p;
    if (!p.begin(&device))
        return false;
    QFont font = p.font();
    font.setPointSize(10);
    p.setFont(font);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    const PrintLayout layout = build(device.width(), device.height());
    paintOps(p, device, layout.ops());
    return p.end();
}

bool printWithDialogPrinter(FormTISK& dialog, QWidget* parent, const QString& caption,
                            const PrintLayoutBuilder& build, const PdfFileNameAsker& askFileName)
{
    QPrinter& printer = dialog.printer();
    if (!dialog.pdfChosen()) {
        if (printLayout(printer, build))
            return true;
        QMessageBox::warning(parent, caption, QString::fromUtf8("Tiskárnu %1 nelze použít.").arg(printer.printerName()));
        return false;
    }
    QString name = askFileName ? askFileName(parent)
                               : QFileDialog::getSaveFileName(parent, caption, QString(),
                                                              QStringLiteral("PDF (*.pdf)"));
    if (name.isEmpty())
        return false;
    if (!name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) && !name.contains(QLatin1Char('.')))
        name += QLatin1String(".pdf");
    QSaveFile file(name);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        QPdfWriter writer(&file);
        writer.setResolution(printer.resolution());
        writer.setPageLayout(printer.pageLayout());
        writer.setTitle(caption);
        ok = printLayout(writer, build);
    }
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (!ok)
        QMessageBox::warning(parent, caption, QString::fromUtf8("Soubor %1 nelze zapsat.").arg(name));
    return ok;
}

} // namespace kezo
