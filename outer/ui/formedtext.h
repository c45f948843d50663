#pragma once
// gKEZO0's stop, destination and line text editors: one modeless form built three times over the kind's
// description, docked above the main window's status bar. It mirrors the controller's state in its controls and
// hands every user action to the controller; it hides itself when another window of the program becomes active
// (not for its own message boxes), on Escape and on "Zavřít editor".
#include "common/core/asker.h"
#include "outer/core/editorcore.h"
#include "outer/core/texteditors.h"

#include <QWidget>

#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TFormMAIN;
class TUpDown;

namespace kezo {
class MnemoGrid;
}

namespace kezo::outer {

class EditorFileCommands;

class TFormEdText : public QWidget {
    Q_OBJECT
public:
    TFormEdText(PanelDatabase& db, Preview& preview, OuterEditorHost& host, Asker& asker, const EditorKind& kind,
                QWidget* parent = nullptr);
    ~TFormEdText() override;

    TextEditorCore& core() { return *m_core; }
    const EditorKind& kind() const { return m_core->kind(); }

    // What the main window calls.
    void CloseEditor();
    bool StoreRecord();
    void ShowRecord(int number, std::string_view data);
    void ClearForm();
    void EnableDataMenus(bool on);
    bool MenuVymazatVsechnyClick();
    void ShowEquivalent(uint8_t mode);
    void SetBlokGlyph(bool left);
    // The controls again from the controller (after the number mode or the options changed).
    void refresh();

    // Is one of the editor's own dialogs open (it then stays when it loses activation)?
    bool dialogOpen() const { return m_dialogs > 0; }

    // The menu items whose commands live elsewhere (files, printing, equivalents files).
    QAction *MenuNacti = nullptr, *MenuPridej = nullptr, *MenuUlozJako = nullptr, *MenuTisk = nullptr;
    QAction *MenuNactiEKVI = nullptr, *MenuZapisEKVI = nullptr, *MenuABECEDA = nullptr, *MenuCISLA = nullptr;
    QMenu* MenuEkvivalenty = nullptr;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildUi();
    void applyTexts();
    void load();        // controller -> controls
    void loadTextPage();
    void loadGrid();
    void loadEquivalent();
    void updateMenus();
    void pageFocus();
    void activate();
    void deactivate();
    void after();       // load and keep focus rules after a command
    void demonstration();
    void pageChanged(int index);
    void editChanged();
    void radio(int rows);

    PanelDatabase& m_db;
    std::unique_ptr<DialogCountingAsker> m_asker; // counts the editor's own dialogs
    std::unique_ptr<TextEditorCore> m_core;
    int m_dialogs = 0;
    bool m_updating = false;
    int m_lastPage = 0;

public:
    QMenuBar* MainMenu1 = nullptr;
    QMenu* MenuItems = nullptr; // MenuZastavky, MenuCile, MenuLinky
    QAction *MenuVlozitNOVY = nullptr, *MenuVymazatJednu = nullptr, *MenuVymazatVsechny = nullptr;
    QAction *MenuZpet = nullptr, *MenuZavrit = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction *PopMenuZpet = nullptr, *PopMenuVlozitNOVY = nullptr, *PopMenuVymaz = nullptr, *PopMenuVymazVse = nullptr;
    QGroupBox* GroupBoxN = nullptr;
    QLineEdit* EditN = nullptr;
    TUpDown* UpDownN = nullptr;
    QPushButton *ButtonZOBRAZ = nullptr, *ButtonULOZ = nullptr, *ButtonNOVY = nullptr, *ButtonUKAZKA = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
    MnemoGrid* StringGrid1 = nullptr;
    QCheckBox* CheckBoxAF = nullptr;
    QSpinBox *SpinEditF1 = nullptr, *SpinEditF2 = nullptr;
    std::array<QToolButton*, 2> MP{}, MM{}, PP{}, PM{}, C{}, L{}, P{}, LD{}, PD{}, INV{};
    QToolButton *SpeedButtonZAMEN = nullptr, *SpeedButtonBLOK = nullptr, *SpeedButtonW = nullptr;
    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr;
    QLineEdit* EditEKVI = nullptr;
    QToolButton* SpeedButtonEKVI = nullptr;
    QWidget* Row2 = nullptr; // the row-2 controls
};

class TFormEdZAST : public TFormEdText {
public:
    TFormEdZAST(PanelDatabase& db, Preview& p, OuterEditorHost& h, Asker& a, QWidget* parent = nullptr)
        : TFormEdText(db, p, h, a, EditorKind::stops(), parent)
    {
    }
};

class TFormEdCIL : public TFormEdText {
public:
    TFormEdCIL(PanelDatabase& db, Preview& p, OuterEditorHost& h, Asker& a, QWidget* parent = nullptr)
        : TFormEdText(db, p, h, a, EditorKind::destinations(), parent)
    {
    }
};

class TFormEdLINKA : public TFormEdText {
public:
    TFormEdLINKA(PanelDatabase& db, Preview& p, OuterEditorHost& h, Asker& a, QWidget* parent = nullptr)
        : TFormEdText(db, p, h, a, EditorKind::lines(), parent)
    {
    }
};

// The three editors as the main window sees them: they reach its pickers, notices, counts and flags.
class TextEditorWindows : public OuterTextEditors {
public:
    explicit TextEditorWindows(TFormMAIN& main);
    ~TextEditorWindows() override;

    TFormEdText& editor(ItemKind kind) { return *m_forms[size_t(kind)]; }
    // The kind's file and equivalents commands.
    EditorFileCommands& files(ItemKind kind) { return *m_files[size_t(kind)]; }
    OuterEditorHost& host();

    void beginImport(ItemKind kind) override;
    bool ConfirmReplace(ItemKind kind, std::string_view key, bool ask) override;
    void CloseEditor(ItemKind kind) override { editor(kind).CloseEditor(); }
    void ShowEditor(ItemKind kind) override;
    bool StoreRecord(ItemKind kind) override { return editor(kind).StoreRecord(); }
    void ShowRecord(ItemKind kind, int number, std::string_view record) override { editor(kind).ShowRecord(number, record); }
    void EnableDataMenus(ItemKind kind, bool enabled) override { editor(kind).EnableDataMenus(enabled); }
    void ClearForm(ItemKind kind) override { editor(kind).ClearForm(); }
    bool DeleteAll(ItemKind kind) override { return editor(kind).MenuVymazatVsechnyClick(); }
    bool WriteEquivalents() override;
    void SetBlokGlyph(ItemKind kind, bool left) override { editor(kind).SetBlokGlyph(left); }
    void ShowEquivalent(uint8_t mode) override;
    void DestinationDigitsChanged() override;
    bool Modified(ItemKind kind) const override;
    void ClearModified(ItemKind kind) override;

private:
    class MainHost;
    class MainAsker;
    TFormMAIN& m_main;
    std::unique_ptr<MainHost> m_host;
    std::unique_ptr<MainAsker> m_asker;
    std::array<std::unique_ptr<ReplaceConfirmer>, 3> m_confirmers;
    std::array<std::unique_ptr<TFormEdText>, 3> m_forms;
    std::array<EditorFileCommands*, 3> m_files{}; // owned by their editors
};

} // namespace kezo::outer
