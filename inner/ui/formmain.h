#pragma once
// gKEZO1's main window: file commands, recent files, the save-changes question, the menus that open the editors
// and dialogs, the record pickers and preview controls, the status bar with record counts and progress.
#include "common/core/asker.h"
#include "common/core/itemlist.h"
#include "inner/core/mainstate.h"
#include "inner/core/paneldatabase.h"

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QRadioButton;
class QTimer;
class TUpDown;
class TRecordPicker;
class TFormKONF;
class TFormVolby;

namespace kezo::inner {
class Emulator;
struct ItemEditors;
class FontEditorLink;
} // namespace kezo::inner

class TFormMAIN : public QMainWindow, public kezo::ProgressHost {
    Q_OBJECT
public:
    explicit TFormMAIN(QWidget* parent = nullptr);
    ~TFormMAIN() override;

    // The kind's picker as the editors see it (ItemEditorHost of each editor).
    void setCurrentFromEditor(kezo::ItemKind kind, int number, bool exists);
    int selectedIndex(kezo::ItemKind kind) const;
    void setSelectedIndex(kezo::ItemKind kind, int index);
    void showNotFound(kezo::ItemKind kind, const std::string& utf8);
    void enableDeleteItems(kezo::ItemKind kind, bool one, bool all);

    using PanelDatabase = kezo::inner::PanelDatabase;
    using ItemKind = kezo::ItemKind;

    // The panel object of the run.
    PanelDatabase& panel() { return *m_db; }
    kezo::inner::Emulator* emulator() { return m_emulator.get(); }
    TFormKONF* formKonf() { return m_konf; }
    TFormVolby* formVolby() { return m_volby; }

    // Questions and notices (message boxes captioned "gKEZO1"); tests put a scripted asker here.
    kezo::Asker& asker() { return *m_asker; }
    void setAsker(kezo::Asker* asker);

    // File dialogs: return false when cancelled. `filterIndex` is 1 (.hex) or 2 (.bin). Tests replace them.
    using FileDialog = std::function<bool(QString& file, int& filterIndex)>;
    void setOpenDialog(FileDialog d) { m_openDialog = std::move(d); }
    void setSaveDialog(FileDialog d) { m_saveDialog = std::move(d); }

    // Panel image files: whole-image read (open) and write; replaceable for tests.
    using ImageReader = std::function<bool(const QString& file, bool binary)>;
    using ImageWriter = std::function<bool(const QString& file, bool binary)>;
    void setImageReader(ImageReader r) { m_imageReader = std::move(r); }
    void setImageWriter(ImageWriter w) { m_imageWriter = std::move(w); }

    // Editor windows shown from the menus (modeless text and font editors, modal supplementary-text and cycle
    // editors); any may be missing.
    enum EditorWindow { EdLINKA, EdCIL, EdZAST, EdMIM, EdFONT, EdDOPLN, EdCykl, EditorWindows };
    void setEditorWindow(EditorWindow which, QWidget* w) { m_editorWindows[which] = w; }
    // The editors' services (ShowRecord, StoreRecord, ...); null while none is built.
    void setItemEditors(kezo::inner::ItemEditors* editors) { m_editors = editors; }
    kezo::inner::ItemEditors* itemEditors() { return m_editors; }

    // --- document state (TFormMAIN fields) ---
    QString FileName;
    QString FileDir;
    bool BinaryFile = false;
    bool Modified = false;
    bool Closing = false;
    bool Enlarged = false;
    bool Typing = false;
    bool RadioGuard = false;
    int PendingEditor = 0;
    kezo::inner::RecentPaths RecentFiles;

    // Every change of the document's data marks it modified.
    void setModified() { Modified = true; }

    // --- file commands ---
    void MenuSouborClick();
    void MenuOtevritZnovuClick();
    void MenuNovyClick();
    void MenuOtevriClick();
    void MenuFN1Click(int i);
    void MenuUlozClick();
    void MenuUlozJakoClick();
    void MenuZavritClick();
    void MenuOprogramuClick();
    void MenuKonfigClick();
    void MenuVolbyClick();
    bool OpenPanelDatabase(const QString& fileName);
    bool Save();
    bool SaveAs();
    void ClearDatabase();
    void UpdateRecentFiles();
    bool hasDocument() const { return m_hasDocument; }
    QString aboutText() const;

    // --- pickers and preview (the four kinds share their handlers) ---
    void SelectNumber(ItemKind kind);
    void PickerChange(ItemKind kind, int index);
    void PickerEnter(ItemKind kind);
    void PickerExit(ItemKind kind);
    void UpDownClick(ItemKind kind, bool up);
    void CheckBoxClick(ItemKind kind);
    void PopMenuVymazClick(ItemKind kind);
    void PopMenuVymazVseClick(ItemKind kind);
    void PopMenuEditClick(ItemKind kind);
    void RadioClick(int mode);
    void UpdateSelectorGroups();
    void UpdateControlStates();
    void SetStopSelector(const QString& text);
    void ShowItemCount(int kind);
    void UpDownCYKLUSClick();
    void UpDownKROKClick();
    void SelectCycleStep(int cycle, int step);
    void EditTEXTEnter();
    void ShowZoneTime();
    // Destination numbers of three or four digits (the pickers, and the destination editor through its link).
    void SetThreeDigitDestinations();
    void SetFourDigitDestinations();
    bool fourDigitDestinations() const { return m_fourDigit; }
    // What NASTAVIT of the configuration dialog brings in line (the configuration is already stored).
    void applyConfiguration(int typeAtActivation);

    int currentNumber(ItemKind kind) const;
    bool recordExists(ItemKind kind) const;

    // ProgressHost
    void showProgress(std::string_view utf8Text) override;
    void setProgress(int position) override;
    void hideProgress() override;

    // Settings "Params", "CodeTableTBK", "FN1".."FN5".
    void readSettings();
    void writeSettings();

    // A message box text by string number ("$" filled by the argument).
    kezo::Reply message(int id, const std::string& arg = {}, kezo::Buttons buttons = kezo::Buttons::Ok,
                        kezo::Severity severity = kezo::Severity::Information);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* e) override;

private:
    class PickerHost;
    using PickerRefs = std::array<std::reference_wrapper<TRecordPicker>, 4>;
    PickerRefs allPickers();

    void buildMenus();
    void buildControls();
    void buildPicker(ItemKind kind, int titleId, int onlyId);
    TRecordPicker& picker(ItemKind kind) { return *m_pickers[size_t(kind)]; }
    kezo::ItemList& list(ItemKind kind) { return m_db->list(kind); }
    void selectFirstRecord(ItemKind kind);

    // The save-changes question; false stops the command. `discarded` tells that the answer was No.
    bool askSaveChanges(bool* discarded = nullptr);
    bool writeImage(const QString& file, bool binary);
    bool checkCycles();
    bool fontsModified() const;
    void clearFontsModified();
    void setCaption();
    void enableDocumentMenus(bool hex);
    void setCycleLayout(bool cycle);
    void closeEditors(bool mim);
    void showEditorWindow(EditorWindow which, bool modal);
    void rebuildRecentMenu();
    bool storeBeforeSwitch(ItemKind kind);
    void showPendingEditor();
    void refreshPreview();
    void updateFontNotice();

    // Links to the editors and the emulator.
    void editorShowRecord(ItemKind kind, int number, const std::string& data);
    void editorClearForm(ItemKind kind);
    void editorEnableDataMenus(ItemKind kind, bool on);
    void editorSetModified(ItemKind kind, bool on);
    bool editorModified(ItemKind kind) const;
    bool editorStore(ItemKind kind);
    void previewShow(ItemKind kind, const std::string& text);
    void previewShowAt(ItemKind kind, int index);
    void previewClear();
    void applyGeometry();
    std::string autoFormat(const std::string& text, int width) const;

    std::unique_ptr<PanelDatabase> m_db;
    std::unique_ptr<kezo::inner::Emulator> m_emulator;
    std::unique_ptr<kezo::Asker> m_ownAsker;
    kezo::Asker* m_asker = nullptr;
    FileDialog m_openDialog;
    FileDialog m_saveDialog;
    ImageReader m_imageReader;
    ImageWriter m_imageWriter;
    std::array<QWidget*, EditorWindows> m_editorWindows{};
    kezo::inner::ItemEditors* m_editors = nullptr;
    // The editors this window creates and the links they use.
    class EditorHost;
    class ForwardAsker;
    void createEditors();
    std::unique_ptr<kezo::inner::ItemEditors> m_ownEditors;
    std::unique_ptr<ForwardAsker> m_forwardAsker;
    std::unique_ptr<kezo::inner::FontEditorLink> m_fontLink;
    std::array<std::unique_ptr<EditorHost>, 4> m_hosts;
    std::array<QWidget*, 4> m_textEditors{};
    std::unique_ptr<PickerHost> m_pickerHost;
    std::array<std::unique_ptr<TRecordPicker>, 4> m_pickers;
    bool m_hasDocument = false;
    bool m_fourDigit = false;
    bool m_discarded = false;
    QString m_savedStatus;

    TFormKONF* m_konf = nullptr;
    TFormVolby* m_volby = nullptr;

    // Menus.
    QMenu* MenuSoubor = nullptr;
    QMenu* MenuOtevritZnovu = nullptr;
    QMenu* MenuRezim = nullptr;
    QMenu* MenuInfo = nullptr;
    QAction* MenuNovy = nullptr;
    QAction* MenuOtevri = nullptr;
    QAction* MenuOtevritZnovuAction = nullptr;
    std::array<QAction*, 5> MenuFN{};
    QAction* MenuUloz = nullptr;
    QAction* MenuUlozJako = nullptr;
    QAction* MenuZavrit = nullptr;
    QAction* MenuKonec = nullptr;
    QAction* MenuEdFONT = nullptr;
    QAction* MenuEdLINKA = nullptr;
    QAction* MenuEdCIL = nullptr;
    QAction* MenuEdZAST = nullptr;
    QAction* MenuEdMIM = nullptr;
    QAction* MenuEdDopln = nullptr;
    QAction* MenuEdCykl = nullptr;
    QAction* MenuKonfig = nullptr;
    QAction* MenuVolby = nullptr;
    QAction* MenuOprogramu = nullptr;

    // Controls.
    QWidget* Panel2 = nullptr;
    QWidget* PanelP = nullptr;
    QWidget* DrawGridP = nullptr;
    QLabel* PanelFNT = nullptr;
    QLabel* PanelHlasC = nullptr;
    QLabel* PanelHlasZ = nullptr;
    QLabel* PanelHlasM = nullptr;
    std::array<QLabel*, 4> PanelVAROVANI{}; // line, destination, stop, general
    QWidget* Panel1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* RadioButtonCIL = nullptr;
    QRadioButton* RadioButtonCAS = nullptr;
    QRadioButton* RadioButtonZAST = nullptr;
    QLineEdit* EditPASMO = nullptr;
    QLabel* LabelPasmo = nullptr;
    QLineEdit* EditCAS = nullptr;
    QLabel* LabelCas = nullptr;
    QCheckBox* CheckBoxCAS = nullptr;
    QGroupBox* GroupBoxCYKLUS = nullptr;
    QLineEdit* EditCYKLUS = nullptr;
    TUpDown* UpDownCYKLUS = nullptr;
    QLineEdit* EditKROK = nullptr;
    TUpDown* UpDownKROK = nullptr;
    QGroupBox* GroupBoxTEXT = nullptr;
    QComboBox* ComboBoxPOVEL = nullptr;
    QLineEdit* EditTEXT = nullptr;
    QLineEdit* EditPOVEL = nullptr;
    std::array<QLabel*, 5> StatusPanels{};
    QProgressBar* ProgressBar1 = nullptr;
};
