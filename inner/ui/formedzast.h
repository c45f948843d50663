#pragma once
// The item text editors (lines, destinations, stops, special information): one modeless window over an item list of
// the panel database with the TEXT page (one-line text with font, spacing, position, inversion and running text) and
// the MNEMO page (token grid), built from the kind's description. It closes when another window becomes active, but
// not while one of its own dialogs is open.
#include "common/core/asker.h"
#include "inner/core/edzastcore.h"
#include "inner/core/itemeditors.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace kezo {
class FormTISK;
class MnemoGrid;
}

namespace kezo::inner {

class StepSpinBox;

// The names and captions that differ between the editors (captions as the windows show them: several of their
// string-table numbers are the font editor's).
struct EditorNames {
    const char* form;
    const char* menuDeleteOne;
    const char* popDeleteOne;
    const char* popDeleteAll;
    const char* title;
    const char* fileMenu;
    const char* newItem;
    const char* deleteOne;
    const char* deleteAll;
    const char* undo;
    const char* print;
    const char* newButton;
    const char* recordFilter; // the record file's name in the file dialogs
    static EditorNames of(ItemKind kind);
};

class TFormEdItem : public QWidget, public TextItemEditor {
    Q_OBJECT
public:
    // `host` stands for the main window and the emulator; `asker` shows the messages (application title caption).
    TFormEdItem(PanelDatabase& db, ItemEditorHost& host, Asker& asker, const EditorKind& kind,
                QWidget* parent = nullptr);
    ~TFormEdItem() override;

    ItemEditorCore& core() { return *m_core; }

    // TextItemEditor
    ItemKind kind() const override { return m_core->kind().kind; }
    void CloseEditor() override;
    bool ConfirmReplace(std::string_view key, bool ask) override;
    bool StoreRecord(std::string& errorText) override;
    void ShowRecord(int number, std::string_view data) override;
    void ClearForm() override;
    void EnableDataMenus(bool enabled) override;
    void MenuVymazatVsechnyClick() override;
    void ShowEquivalent(bool show) override;
    bool modified() const override;
    void setModified(bool on) override;
    std::string& errorText() override;
    bool answerForAll() const override;
    void clearAnswerForAll() override;
    void setAutoformatChecked(bool on) override;

    // The commands behind the file dialogs (filter 1-6 as in the dialogs).
    bool importFile(const QString& path, int filter, bool append);
    bool exportFile(const QString& path, int filter);

    // Prints a range of the list (nothing when it is empty or the print dialog is cancelled).
    void MenuTiskClick();
    FormTISK& printDialog();
    // Tests: the file name asked when the dialog's PDF file entry is chosen.
    void setPdfFileNameAsker(std::function<QString(QWidget*)> ask) { m_askPdf = std::move(ask); }

    // The emulator has shown the demonstrated text to its end: "STOP" is pressed.
    void demonstrationDone();

    // Is one of the editor's own dialogs open (the window then stays open when it loses activation)?
    bool dialogOpen() const { return m_dialogs > 0; }

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildUi();
    void applyTexts();
    void loadControls();      // core state -> controls
    void loadGrid();
    void loadTextPage();
    void loadEquivalent();
    void setUpdating(bool on) { m_updating = on; }
    void activate();
    void deactivate();
    void pageFocus();
    void showStoreError();

    // handlers
    void edit1Changed();
    void fontChanged();
    void spacingStep(int delta);
    void runningClicked();
    void inversionClicked();
    void autoformatClicked();
    void positionClicked(int which);
    void gridCellChanged(int row, const QString& text);
    void gridRowSelected(int row);
    void gridKey();
    void pageChanged(int index);
    void buttonUloz();
    void buttonNovy();
    void buttonZobraz();
    void buttonUkazka();
    void upDownStep(bool up);
    void ekviButton();
    void ekviEdited();
    QString startFolder() const;
    std::vector<int> fileFilters(bool import) const; // the item filters the dialogs offer, in order
    QString filterText(int filter) const;
    void menuImport(bool append);
    void menuExport();
    void menuDeleteOne();
    void menuUndo();
    void updateMenus();

    PanelDatabase& m_db;
    ItemEditorHost& m_host;
    std::unique_ptr<DialogCountingAsker> m_asker; // counts the editor's own dialogs
    std::unique_ptr<ItemEditorCore> m_core;
    EditorNames m_names;
    std::unique_ptr<FormTISK> m_print;
    std::function<QString(QWidget*)> m_askPdf;
    int m_dialogs = 0;
    bool m_updating = false;
    bool m_playing = false;
    int m_lastPage = 0;
    int m_importFilter = 1;
    QString m_fileName;

    QMenuBar* m_menuBar = nullptr;
    QMenu* MenuSoubor = nullptr;
    QAction* MenuNacti = nullptr;
    QAction* MenuPridej = nullptr;
    QAction* MenuUlozJako = nullptr;
    QAction* MenuVlozitNOVY = nullptr;
    QAction* MenuVymazatOne = nullptr; // MenuVymazatJednu, MenuVymazatJeden
    QAction* MenuVymazatVsechny = nullptr;
    QAction* MenuZpet = nullptr;
    QAction* MenuTisk = nullptr;
    QAction* MenuZavrit = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* PopMenuZpet = nullptr;
    QAction* PopMenuVlozitNOVY = nullptr;
    QAction* PopMenuVymazOne = nullptr;
    QAction* PopMenuVymazAll = nullptr;

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QSpinBox* SpinEditF1 = nullptr;
    QToolButton* SpeedButtonMP1 = nullptr;
    QToolButton* SpeedButtonMM1 = nullptr;
    QToolButton* SpeedButtonBEZI = nullptr;
    QToolButton* SpeedButtonINV1 = nullptr;
    QToolButton* SpeedButtonLD1 = nullptr;
    QToolButton* SpeedButtonL1 = nullptr;
    QToolButton* SpeedButtonC1 = nullptr;
    QToolButton* SpeedButtonP1 = nullptr;
    QToolButton* SpeedButtonPD1 = nullptr;
    QCheckBox* CheckBoxAF = nullptr;
    MnemoGrid* StringGrid1 = nullptr;
    QGroupBox* GroupBoxN = nullptr;
    QLineEdit* EditN = nullptr;
    StepSpinBox* UpDownN = nullptr;
    QPushButton* ButtonZOBRAZ = nullptr;
    QPushButton* ButtonULOZ = nullptr;
    QPushButton* ButtonNOVY = nullptr;
    QPushButton* ButtonUKAZKA = nullptr;
    QLineEdit* EditEKVI = nullptr;
    QToolButton* SpeedButtonEKVI = nullptr;
};

// The four editors: the shared form over each kind's description.
class TFormEdLINKA : public TFormEdItem {
public:
    TFormEdLINKA(PanelDatabase& db, ItemEditorHost& host, Asker& asker, QWidget* parent = nullptr)
        : TFormEdItem(db, host, asker, EditorKind::lines(), parent)
    {
    }
};

class TFormEdCIL : public TFormEdItem {
public:
    TFormEdCIL(PanelDatabase& db, ItemEditorHost& host, Asker& asker, QWidget* parent = nullptr)
        : TFormEdItem(db, host, asker, EditorKind::destinations(), parent)
    {
    }
};

class TFormEdZAST : public TFormEdItem {
public:
    TFormEdZAST(PanelDatabase& db, ItemEditorHost& host, Asker& asker, QWidget* parent = nullptr)
        : TFormEdItem(db, host, asker, EditorKind::stops(), parent)
    {
    }
};

class TFormEdMIM : public TFormEdItem {
public:
    TFormEdMIM(PanelDatabase& db, ItemEditorHost& host, Asker& asker, QWidget* parent = nullptr)
        : TFormEdItem(db, host, asker, EditorKind::mim(), parent)
    {
    }
};

} // namespace kezo::inner
