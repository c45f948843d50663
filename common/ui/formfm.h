#pragma once
// The font manager "FM": copies glyphs into the editor's fonts from the working fonts or from a font file or an
// image's font section, one glyph, the rest of a font or the rest of all fonts, confirmed one by one or all at
// once. Modal over the font editor; it closes when deactivated.
#include "common/core/fontedit.h"
#include "common/ui/fontwindows.h"

#include <QDialog>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TFontGrid;
class TFormEdFONT;
class TUpDown;

class TFormFM : public QDialog {
    Q_OBJECT
public:
    TFormFM(TFormEdFONT& editor, QWidget* parent = nullptr);

    kezo::FontCopier& copier() { return m_copier; }
    using FileDialog = std::function<bool(QString& file, int& filterIndex)>;
    void setOpenDialog(FileDialog d) { m_openDialog = std::move(d); }

    void RadioButton1Click(); // source: working fonts
    void RadioButton2Click(); // source: a file
    void setMode(kezo::FontCopier::Mode mode);
    void ButtonANOClick(bool yes);
    void ButtonVSEClick();
    void ShowSource();
    void ShowTarget();
    void deactivated();

    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr;
    QLabel* LabelFile = nullptr;
    QGroupBox *GroupBox1V = nullptr, *GroupBox1F = nullptr, *GroupBox1Z = nullptr;
    QGroupBox *GroupBox2V = nullptr, *GroupBox2F = nullptr, *GroupBox2Z = nullptr;
    QRadioButton *RadioButton1Vse = nullptr, *RadioButton1Font = nullptr, *RadioButton1Znak = nullptr;
    QLineEdit *EditCF1 = nullptr, *Edit1D = nullptr, *Edit1H = nullptr;
    QLineEdit *EditCF2 = nullptr, *Edit2D = nullptr, *Edit2H = nullptr;
    TUpDown *UpDownCF1 = nullptr, *UpDownZN1 = nullptr, *UpDownCF2 = nullptr, *UpDownZN2 = nullptr;
    TFontGrid *DrawGrid1 = nullptr, *DrawGrid2 = nullptr;
    QPushButton *ButtonANO = nullptr, *ButtonNE = nullptr, *ButtonVSE = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    struct Side {
        QLineEdit* font;
        QLineEdit* dec;
        QLineEdit* hex;
        TUpDown* fontUpDown;
        TUpDown* codeUpDown;
        TFontGrid* grid;
        int* fontValue;
        int* codeValue;
    };
    void buildSide(Side& side, bool source, QWidget* panel);
    void showSide(const Side& side, const kezo::Glyph& g);
    void takeEdit(Side& side, QLineEdit* edit);
    void changed(bool sourceSide);
    void applyMode();
    void modified();
    void readSource(const QString& file, int filter);
    template <typename F>
    auto own(F f)
    {
        return whileOwnDialog(m_ownDialogs, f);
    }

    TFormEdFONT& m_editor;
    kezo::FontCopier m_copier;
    kezo::GlyphGrid m_sourceGrid{kezo::GlyphGrid::kMaxRows};
    kezo::GlyphGrid m_targetGrid{kezo::GlyphGrid::kMaxRows};
    Side m_source{};
    Side m_target{};
    int m_ownDialogs = 0;
    FileDialog m_openDialog;
};
