#pragma once
// The font editor "Editor fontů" of the panel programs: draws the glyphs of a panel's 16 fonts dot by dot, gives
// codes their keys, loads and saves font files, deletes glyphs and opens the font manager. It works directly on
// the fonts and key table it is given; the program's profile carries what differs between the programs.
#include "common/core/asker.h"
#include "common/core/fontedit.h"
#include "common/ui/fontwindows.h"

#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class TFontGrid;
class TFormFM;
class TUpDown;

class TFormEdFONT : public QDialog {
    Q_OBJECT
public:
    explicit TFormEdFONT(FontProfile profile, QWidget* parent = nullptr);
    ~TFormEdFONT() override;

    // The fonts and key table worked on (a panel database's); null: nothing to edit (KEZ's empty slot).
    void setTarget(kezo::FontSet* fonts, kezo::CodeMap* keys);
    FontProfile& profile() { return m_profile; }
    kezo::FontSet* fonts() { return m_fonts; }
    kezo::Asker& asker();
    TFormFM* manager() { return m_fm; }

    // Message boxes and file dialogs; tests replace them.
    void setAsker(kezo::Asker* asker) { m_asker = asker; }
    using FileDialog = std::function<bool(QString& file, int& filterIndex)>;
    void setOpenDialog(FileDialog d) { m_openDialog = std::move(d); }
    void setSaveDialog(FileDialog d) { m_saveDialog = std::move(d); }

    // --- what the main window and the manager call ---
    void CloseEdFONT();                 // closes the window when it is shown
    void EnableDataMenus(bool enabled);
    void ShowGlyph(const kezo::Glyph& g);
    bool SaveFonts(const QString& file); // true when written
    void ButtonZobrazClick();
    bool FontsModified = false;
    int CurrentFont = 0;
    int CurrentCode = 65;
    bool LayoutB = false;               // status mark "S"
    void setCurrent(int font, int code);
    // Shows the window as the profile says: modal (returns when closed) or modeless.
    void showEditor();

    // --- commands ---
    void MenuNactiClick();
    void MenuUlozJakoClick();
    void MenuVymazatFONTClick(int tag);
    void MenuVymazatVsechnyClick();
    void MenuFMClick();
    void ButtonUlozClick();
    void toggleLayout();
    void setLarge(bool on);

    // The drawing grid's cells (for the window's tests and the manager).
    kezo::GlyphGrid& grid() { return m_grid; }
    // True while one of the editor's own dialogs (message, file, manager) is open.
    bool ownDialogOpen() const { return m_ownDialogs > 0; }
    // Deactivation: closes the modeless editor unless one of its own dialogs took the focus.
    void deactivated();

    // Components by their names.
    QMenuBar* MenuBar = nullptr;
    QAction *MenuNacti = nullptr, *MenuUlozJako = nullptr, *MenuVymazatFONT = nullptr, *MenuVseProZnak = nullptr,
            *MenuVseProFont = nullptr, *MenuVymazatVsechny = nullptr, *MenuFM = nullptr, *MenuZavrit = nullptr;
    QLineEdit *EditCF = nullptr, *EditD = nullptr, *EditH = nullptr, *EditC = nullptr;
    TUpDown *UpDownCF = nullptr, *UpDownZN = nullptr;
    QLabel *LabelFont = nullptr, *LabelKod = nullptr, *LabelPozor = nullptr, *LabelKlavesa = nullptr,
           *PanelFNT = nullptr;
    QPushButton *ButtonZobraz = nullptr, *ButtonUloz = nullptr;
    QToolButton *SpeedButtonNahoru = nullptr, *SpeedButtonDolu = nullptr, *SpeedButtonDoleva = nullptr,
                *SpeedButtonDoprava = nullptr, *SpeedButtonINV = nullptr, *SpeedButtonVELKY = nullptr;
    TFontGrid* DrawGrid1 = nullptr;
    QScrollArea* Panel2 = nullptr;
    QLabel* StatusPanel[8] = {};

protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // Runs a dialog of the editor's own: deactivation does not close the editor meanwhile.
    template <typename F>
    auto own(F f)
    {
        return whileOwnDialog(m_ownDialogs, f);
    }
    void buildWindow();
    void message(const QString& text);
    bool confirm(const QString& text);
    const kezo::Glyph& currentGlyph() const;
    void refreshEdits();   // EditD, EditH, EditC from the code
    void refreshKey();
    void showCount();
    void showExtent();
    void showTooLarge(bool on);
    void gridChanged();
    void takeFontEdit(bool normalise);
    void codeTyped(bool hex);
    void stepCode(bool up);
    void setModified();
    bool loadFontFile(const QString& file);
    bool loadImage(const QString& file, bool binary);
    void afterLoading();
    void refreshAll();

    FontProfile m_profile;
    kezo::FontSet* m_fonts = nullptr;
    kezo::CodeMap* m_keys = nullptr;
    kezo::GlyphGrid m_grid;
    kezo::Asker* m_asker = nullptr;
    std::unique_ptr<kezo::Asker> m_boxes;
    FileDialog m_openDialog;
    FileDialog m_saveDialog;
    TFormFM* m_fm = nullptr;
    int m_ownDialogs = 0;
    bool m_large = false;
};
