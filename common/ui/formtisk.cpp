/*
 * Asks for the printer, the range and the quality of a print, and keeps the QPrinter set up
 * accordingly. AskPrintRange resets the fields, adjusts the size, runs the dialog and hands back
 * the answers. The chosen printer stays in m_current between calls, where an empty name stands for
 * the PDF entry, always last in the list. fillPrinters only fills and selects, so choosePrinter
 * has to follow it to bring m_printer in line.
 */
#include "common/ui/formtisk.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>

#include <algorithm>

namespace kezo {

namespace {
QString boxed(const char* text) { return QLatin1Char(' ') + QString::fromUtf8(text) + QLatin1Char(' '); }
} // namespace

QString FormTISK::pdfEntryText() { return QString::fromUtf8("Soubor PDF"); }

FormTISK::FormTISK(std::map<int, QString> kindNames, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_kindNames(std::move(kindNames)), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("FormTISK"));
    setWindowTitle(QStringLiteral("Tisk"));
    setModal(true);
    setFixedSize(330, 262);

    GroupBox1 = new QGroupBox(boxed("Tiskárna"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 6, 314, 86);
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(10, 22, 294, 24);
    Button1 = new QPushButton(QString::fromUtf8("Nastavení tiskárny"), GroupBox1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(10, 52, 150, 26);
    Button1->setAutoDefault(false);

    GroupBox2 = new QGroupBox(boxed("Rozsah tisku"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(8, 98, 314, 76);
    RadioButton1 = new QRadioButton(QString::fromUtf8("vše"), GroupBox2);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setGeometry(10, 20, 120, 22);
    RadioButton2 = new QRadioButton(QString::fromUtf8("zastávky:"), GroupBox2);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setGeometry(10, 46, 120, 22);
    LabelOD = new QLabel(QStringLiteral("od"), GroupBox2);
    LabelOD->setObjectName(QStringLiteral("LabelOD"));
    LabelOD->setGeometry(136, 48, 20, 18);
    EditOD = new QLineEdit(GroupBox2);
    EditOD->setObjectName(QStringLiteral("EditOD"));
    EditOD->setGeometry(158, 46, 58, 22);
    LabelDO = new QLabel(QStringLiteral("do"), GroupBox2);
    LabelDO->setObjectName(QStringLiteral("LabelDO"));
    LabelDO->setGeometry(224, 48, 20, 18);
    EditDO = new QLineEdit(GroupBox2);
    EditDO->setObjectName(QStringLiteral("EditDO"));
    EditDO->setGeometry(246, 46, 58, 22);
    // Digits only, typed or pasted.
    for (QLineEdit* e : {EditOD, EditDO}) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        // Typing a bound selects the range option. Empty text is ignored, otherwise the clearing
        // done by RadioButton1 would switch the choice straight back to RadioButton2.
        connect(e, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (!text.isEmpty())
                RadioButton2->setChecked(true);
        });
    }
    connect(RadioButton1, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            EditOD->clear();
            EditDO->clear();
        }
    });

    GroupBox3 = new QGroupBox(boxed("Kvalita tisku"), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    GroupBox3->setGeometry(8, 180, 314, 44);
    RadioButtonQE = new QRadioButton(QString::fromUtf8("ekonomická"), GroupBox3);
    RadioButtonQE->setObjectName(QStringLiteral("RadioButtonQE"));
    RadioButtonQE->setGeometry(10, 18, 130, 22);
    RadioButtonQ1 = new QRadioButton(QString::fromUtf8("vysoká"), GroupBox3);
    RadioButtonQ1->setObjectName(QStringLiteral("RadioButtonQ1"));
    RadioButtonQ1->setGeometry(158, 18, 130, 22);

    ButtonTISK = new QPushButton(QStringLiteral("Tisknout"), this);
    ButtonTISK->setObjectName(QStringLiteral("ButtonTISK"));
    ButtonTISK->setGeometry(8, 230, 100, 26);
    ButtonTISK->setDefault(true);
    ButtonZRUS = new QPushButton(QString::fromUtf8("Zrušit"), this);
    ButtonZRUS->setObjectName(QStringLiteral("ButtonZRUS"));
    ButtonZRUS->setGeometry(222, 230, 100, 26);
    ButtonZRUS->setAutoDefault(false);
    connect(ButtonTISK, &QPushButton::clicked, this, [this] {
        m_result = true;
        accept();
    });
    connect(ButtonZRUS, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, &FormTISK::setupPrinter);
    // activated comes only from the user's choice, so code that changes the selection itself calls
    // choosePrinter.
    connect(ComboBox1, &QComboBox::activated, this, &FormTISK::choosePrinter);

    // Without a default printer the name is empty and the PDF entry gets selected.
    m_current = QPrinterInfo::defaultPrinterName();
    fillPrinters();
    choosePrinter(ComboBox1->currentIndex());
}

FormTISK::~FormTISK() = default;

// Asks the printer itself and not the list, so it tells the format that is really set.
bool FormTISK::pdfChosen() const { return m_printer->outputFormat() == QPrinter::PdfFormat; }

// Rebuilds the list and selects m_current again. With three printers the PDF entry has index 3; a
// printer that is no longer there gives -1 from findText and also ends at 3. A match on the last
// entry is PDF either way.
void FormTISK::fillPrinters()
{
    ComboBox1->clear();
    ComboBox1->addItems(QPrinterInfo::availablePrinterNames());
    ComboBox1->addItem(pdfEntryText());
    const int i = m_current.isEmpty() ? -1 : ComboBox1->findText(m_current);
    ComboBox1->setCurrentIndex(i >= 0 && i < ComboBox1->count() - 1 ? i : ComboBox1->count() - 1);
}

// Index -1, meaning nothing selected, is treated as PDF. For a real printer the name is set after
// the native format, so the chosen printer is the one that remains.
void FormTISK::choosePrinter(int index)
{
    const bool pdf = index < 0 || index == ComboBox1->count() - 1;
    m_current = pdf ? QString() : ComboBox1->itemText(index);
    if (pdf) {
        m_printer->setOutputFormat(QPrinter::PdfFormat);
    } else {
        m_printer->setOutputFormat(QPrinter::NativeFormat);
        m_printer->setPrinterName(m_current);
    }
}

// Works on the same QPrinter that the dialog keeps, so the page settings stay in it after the
// dialog closes.
void FormTISK::setupPrinter()
{
    QPageSetupDialog dialog(m_printer.get(), this);
    dialog.exec();
}

// Switches between plain and enlarged size, and does nothing when the dialog already has the
// wanted one, so repeated calls do not enlarge it twice.
void FormTISK::followEnlarged()
{
    if (m_enlarged == isScaled())
        return;
    // Going back uses the saved geometry and font instead of dividing, so no rounding errors build
    // up.
    if (!m_enlarged) {
        for (const auto& [w, g] : m_plainGeometry)
            w == this ? setFixedSize(g.size()) : w->setGeometry(g);
        setFont(m_plainFont);
        m_plainGeometry.clear();
        return;
    }
    // The factor is the screen width over 640, reduced by the screen's DPI setting: 1920 pixels at
    // 96 dpi give 3, at 144 dpi 1920 / 960 = 2. Without a screen it is 1.
    const QScreen* s = screen();
    const int num = s ? s->geometry().width() : 640;
    const int den = std::max(1, int(640 * (s ? s->logicalDotsPerInchX() : 96.0) / 96));
    // Multiplies before dividing to keep the fraction: at 1366 / 640 the width 330 becomes 704,
    // not 660.
    auto scaled = [num, den](int v) { return v * num / den; };
    m_plainFont = font();
    m_plainGeometry[this] = QRect(QPoint(), size());
    // Finds nested controls too. Their geometry is relative to their parent, which is scaled by
    // the same factor, so they keep their places.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->isWindow() || w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue; // only the dialog's own controls; Qt's inner widgets follow their owners
        const QRect g = w->geometry();
        m_plainGeometry[w] = g;
        w->setGeometry(scaled(g.x()), scaled(g.y()), scaled(g.width()), scaled(g.height()));
    }
    QFont f = m_plainFont;
    // pointSizeF is not positive for a font given in pixels; the pixel size is scaled then.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * num / den);
    else
        f.setPixelSize(scaled(f.pixelSize()));
    setFont(f);
    // The dialog still has its plain size here, as the loop changed only its children.
    setFixedSize(scaled(width()), scaled(height()));
}

// Centres the dialog on the parent's window, frames included: a main window 1000 wide at 100 and a
// dialog 336 wide give 432. Without a parent the position is left alone.
void FormTISK::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect area = main->frameGeometry();
        move(area.left() + (area.width() - frameGeometry().width()) / 2,
             area.top() + (area.height() - frameGeometry().height()) / 2);
    }
}

// Runs the dialog modally and returns true only when ButtonTISK was pressed. The outputs are
// written after a cancel as well, so the caller must check the result first.
bool FormTISK::AskPrintRange(int kind, QString& from, QString& to, bool& economy)
{
    // A kind without a name leaves the label as the previous call set it.
    if (auto it = m_kindNames.find(kind); it != m_kindNames.end())
        RadioButton2->setText(it->second + QLatin1Char(':'));
    // Addresses 0 to 15 appear as one hex digit, so 10 gives " [A]  Tisk"; other values give the
    // plain title.
    setWindowTitle(Address >= 0 && Address <= 15
                       ? QStringLiteral(" [%1]  Tisk").arg(QString::number(Address, 16).toUpper())
                       : QStringLiteral("Tisk"));
    // Read again for each print, so printers added or removed since the last one are taken into
    // account.
    fillPrinters();
    choosePrinter(ComboBox1->currentIndex());
    RadioButton1->setChecked(true);
    EditOD->clear();
    EditDO->clear();
    RadioButtonQE->setChecked(true);
    m_result = false;
    followEnlarged();
    exec();
    // At most six digits are passed on: "1234567" becomes "123456".
    from = EditOD->text().left(6);
    to = EditDO->text().left(6);
    economy = RadioButtonQE->isChecked();
    // Both bounds come back empty for the whole range, the same as when RadioButton2 is chosen
    // with empty fields.
    if (RadioButton1->isChecked()) {
        from.clear();
        to.clear();
    }
    return m_result;
}

} // namespace kezo
