#pragma once
// The print dialog of the panel programs (FormTISK): printer, range of numbers and print quality for one record
// kind. The printer chosen in the list is the printer used; the list ends with a PDF file entry so that a user
// without a printer can still print.
#include <QDialog>
#include <QFont>
#include <QRect>
#include <QString>

#include <map>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;

namespace kezo {

class FormTISK : public QDialog {
    Q_OBJECT
public:
    // `kindNames`: the range caption of each kind ("zastávky" for 3 ...); another kind leaves the caption as it
    // was. `parent`: the main window the dialog is centred on.
    explicit FormTISK(std::map<int, QString> kindNames, QWidget* parent = nullptr);
    ~FormTISK() override;

    // Returns true when "Tisknout" was pressed. from/to: the first six characters of the range boxes, both empty
    // for "vše"; economy: "ekonomická" chosen.
    bool AskPrintRange(int kind, QString& from, QString& to, bool& economy);

    // KEZ: the panel's IBIS address (0-15) puts " [A]  " before the caption; 255 prints all panels.
    int Address = 255;
    // KEZ: the text editor's enlarged flag. While it is set the dialog shows itself scaled by the screen's width
    // over 640 dots at 96 per inch; once it is cleared, in its own size again.
    void setEnlarged(bool enlarged) { m_enlarged = enlarged; }
    bool isScaled() const { return !m_plainGeometry.empty(); }

    // The printer chosen; its output format is PDF for the PDF file entry.
    QPrinter& printer() { return *m_printer; }
    bool pdfChosen() const;

    QGroupBox* GroupBox1;
    QComboBox* ComboBox1;
    QPushButton* Button1;
    QGroupBox* GroupBox2;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QLabel* LabelOD;
    QLineEdit* EditOD;
    QLabel* LabelDO;
    QLineEdit* EditDO;
    QGroupBox* GroupBox3;
    QRadioButton* RadioButtonQE;
    QRadioButton* RadioButtonQ1;
    QPushButton* ButtonTISK;
    QPushButton* ButtonZRUS;

    static QString pdfEntryText();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillPrinters();
    void choosePrinter(int index);
    void setupPrinter();
    void followEnlarged();

    std::map<int, QString> m_kindNames;
    std::unique_ptr<QPrinter> m_printer;
    QString m_current; // name of the printer used; empty for the PDF file
    bool m_result = false;
    bool m_enlarged = false;
    std::map<QWidget*, QRect> m_plainGeometry; // the dialog and its controls before scaling, empty when unscaled
    QFont m_plainFont;
};

} // namespace kezo
