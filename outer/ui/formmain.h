#pragma once
// gKEZO0's main window: the document (one outer-panel database), the file commands, the font editor, the three
// pickers of line, destination and stop, and the preview they drive.
#include "common/core/asker.h"
#include "common/core/documentfiles.h"
#include "common/core/itemlist.h"
#include "common/core/settingsstore.h"
#include "outer/core/konf.h"
#include "outer/core/paneldatabase.h"
#include "outer/core/preview.h"
#include "outer/core/texteditors.h"
#include "outer/core/volby.h"

#include <QMainWindow>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QTimer;
class TFormEdFONT;
class TFormKONF;
class TFormVolby;
class TUpDown;
class TRecordPicker;

namespace kezo {
class FormTISK;
class MessageBoxAsker;
}
namespace kezo::outer {
class PreviewGrid;
}

class TFormMAIN : public QMainWindow {
    Q_OBJECT
public:
    // `settings`: where the settings live (null: gKEZO0's own); read now, written when the window is destroyed.
    explicit TFormMAIN(QWidget* parent = nullptr, kezo::SettingsStore* settings = nullptr);
    ~TFormMAIN() override;

    // --- message boxes, file dialogs and dialogs; tests replace them ---
    kezo::Asker& asker() { return *m_asker; }
    void setAsker(kezo::Asker* asker);
    using FileDialog = std::function<bool(QString& file, int& filterIndex)>;
    void setOpenDialog(FileDialog d) { m_openDialog = std::move(d); }
    void setSaveDialog(FileDialog d) { m_saveDialog = std::move(d); }
    // The configuration dialog (shown modally after "Nový" and from "Konfigurace").
    void setConfigDialog(std::function<void()> d) { m_configDialog = std::move(d); }
    // The options dialog (from "Nastavení").
    void setOptionsDialog(std::function<void()> d) { m_optionsDialog = std::move(d); }
    TFormKONF& konfDialog();
    TFormVolby& volbyDialog();
    // The text editors; the window's own stand-in until one is set.
    void setTextEditors(kezo::outer::OuterTextEditors* editors);
    kezo::outer::StandInTextEditors& standInEditors() { return *m_standIn; }

    kezo::outer::PanelDatabase& database() { return *m_db; }
    kezo::outer::Preview& preview() { return *m_preview; }
    kezo::outer::PreviewGrid& previewGrid() { return *DrawGridP; }
    TFormEdFONT& fontEditor() { return *m_fontEditor; }

    // --- document ---
    QString FileName;
    QString FileDir;
    kezo::RecentPaths RecentFiles;
    bool BinaryFile = false;
    bool Modified = false;
    bool EquivalentsModified = false;
    bool Closing = false;
    bool Busy = false; // a file is being read or written
    bool fontsModified() const;
    void setModified();

    // --- commands ---
    void MenuNovyClick();
    void MenuOtevriClick();
    void MenuFNClick(int tag); // 1-5
    bool Save();
    bool SaveAs();
    void MenuZavritClick();
    void MenuKonecClick();
    void MenuEdFONTClick();
    void MenuKonfigClick();
    void MenuVolbyClick();

    // --- what the configuration and options dialogs use ---
    // The database did not come from a file: the next fill of the configuration dialog empties the geometry of
    // the fields the display type has.
    bool NewDatabase = true;
    // Reads sections of an image into a dialog's copies (code table, format strings, autoformat tables); the
    // document and its save format stay as they are. False when the image was refused (the reader said why).
    bool ReadDialogSections(const QString& file, bool binary, std::initializer_list<kezo::OuterSection> kinds,
                            kezo::PanelCodeTable* codeTable, kezo::PanelFormatStrings* strings,
                            kezo::TAutoformatTable* afc, kezo::TAutoformatTable* afd);
    // After the configuration dialog stored: preview, pickers, editors and the modified flag in line.
    void ApplyConfiguration(const kezo::outer::KonfStored& stored);
    // After the options dialog applied: both editors' equivalents and Label2.
    void ApplyOptions(const kezo::outer::VolbyApplied& applied);
    void MenuOprogramuClick();
    // Opens an image as the document, all or nothing; does not set FileName.
    bool OpenPanelDatabase(const QString& file);

    // --- pickers (kind: lines, destinations, stops) ---
    void selectEntry(kezo::ItemKind kind, int index);      // choosing an entry of the combo
    void typeNumber(kezo::ItemKind kind, const QString& t); // typing into the box and Enter
    void stepUpDown(kezo::ItemKind kind, bool up);          // an arrow of the up-down
    void setOnlyExisting(kezo::ItemKind kind, bool on);     // "Jen existující"
    void deleteOne(kezo::ItemKind kind);
    void deleteAll(kezo::ItemKind kind);
    int current(kezo::ItemKind kind) const;
    bool exists(kezo::ItemKind kind) const;
    QComboBox* combo(kezo::ItemKind kind) const;
    TUpDown* upDown(kezo::ItemKind kind) const;
    // The kind's picker as the text editors reach it, and the progress display with TFormMAIN.StopImport.
    TRecordPicker& recordPicker(kezo::ItemKind kind) { return picker(kind); }
    kezo::ProgressHost& progressHost();

    // "Tisk ..." of the kind's text editor; the print dialog is made once, at the first print.
    void MenuTiskClick(kezo::ItemKind kind);
    kezo::FormTISK& printDialog();
    // The PDF file entry's name; tests replace the save dialog.
    void setPdfFileNameAsker(std::function<QString(QWidget*)> a) { m_askPdf = std::move(a); }

    void ClearDatabase();
    void UpdatePickerStates();
    void ShowItemCount(kezo::ItemKind kind);

    // --- progress (ShowProgress / HideProgress) ---
    void showProgress(const QString& text);
    void setProgress(int position);
    void hideProgress();

    // Named components
    QAction *MenuNovy, *MenuOtevri, *MenuUloz, *MenuUlozJako, *MenuZavrit, *MenuKonec;
    QMenu *MenuSoubor, *MenuOtevritZnovu, *MenuRezim, *MenuInfo;
    std::array<QAction*, 5> MenuFN{};
    QAction *MenuEdFONT, *MenuEdLINKA, *MenuEdCIL, *MenuEdZAST, *MenuKonfig, *MenuVolby, *MenuOprogramu;
    QWidget* Panel2;
    QWidget* Panel1;
    QWidget* PanelP;
    QLabel* Label2;
    QLabel *PanelHlasC, *PanelHlasZ, *PanelFNT;
    std::array<QLabel*, 3> PanelVAROVANI{};
    QLabel* StatusPanel[3];
    QProgressBar* ProgressBar1;
    kezo::outer::PreviewGrid* DrawGridP;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    class PickerHost;
    class Host;
    class ForwardAsker;

    void buildWindow();
    void buildPicker(kezo::ItemKind kind, const char* suffix, int captionId, QLayout* into);
    TRecordPicker& picker(kezo::ItemKind kind) { return *m_pickers[size_t(kind)]; }
    const TRecordPicker& picker(kezo::ItemKind kind) const { return *m_pickers[size_t(kind)]; }
    kezo::ItemList& list(kezo::ItemKind kind);
    bool fourDigit() const;

    bool storePending();               // pending-change rule for file commands
    bool storePendingPicker(kezo::ItemKind kind);
    bool documentQuestions();          // true: the command goes on
    bool writeImage(const QString& file, bool binary);
    void openDocument(QString file, bool fromRecent, int recentIndex);
    void setDocumentMenus(int state);  // 0 none, 1 new, 2 file
    void UpdateRecentFiles();
    void updateRecentMenu();
    void updateCaption();
    void updateFontNotice();
    void updateFlags();
    void fillPicker(kezo::ItemKind kind);
    void showInPreview(kezo::ItemKind kind, int index);
    void showEmptyField(kezo::ItemKind kind);
    void applyPickers(const std::array<bool, 3>& enabled);
    void onTick();
    void setBusy(bool busy);

    std::unique_ptr<kezo::outer::PanelDatabase> m_db;
    std::unique_ptr<kezo::outer::Preview> m_preview;
    std::unique_ptr<kezo::SettingsStore> m_ownSettings;
    kezo::SettingsStore* m_settings;
    std::unique_ptr<kezo::MessageBoxAsker> m_ownAsker;
    kezo::Asker* m_asker = nullptr;
    std::unique_ptr<ForwardAsker> m_forwardAsker;
    std::unique_ptr<Host> m_host;
    std::unique_ptr<kezo::outer::StandInTextEditors> m_standIn;
    kezo::outer::OuterTextEditors* m_editors = nullptr;
    TFormEdFONT* m_fontEditor = nullptr;
    FileDialog m_openDialog;
    FileDialog m_saveDialog;
    std::function<void()> m_configDialog;
    std::function<void()> m_optionsDialog;
    TFormKONF* m_konf = nullptr;
    TFormVolby* m_volby = nullptr;
    std::unique_ptr<kezo::FormTISK> m_print;
    std::function<QString(QWidget*)> m_askPdf;
    std::unique_ptr<PickerHost> m_pickerHost;
    std::array<std::unique_ptr<TRecordPicker>, 3> m_pickers;
    QTimer* m_timer = nullptr;
    QString m_savedStatus;
};
