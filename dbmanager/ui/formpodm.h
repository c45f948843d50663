#pragma once
// The conditions editor (TFormPodm), a modeless window over the conditions table, and the modal condition
// picker (TFormSetPodm) with which the routes editor chooses the Z or O condition of a trace row.
#include "dbmanager/core/condition.h"
#include "dbmanager/core/datamod.h"
#include "dbmanager/ui/tableform.h"

#include <QDialog>
#include <QMainWindow>
#include <QPoint>
#include <QStringList>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTableWidget;
class QToolButton;
class TFormDKezo;

class TFormPodm : public TTableForm {
    Q_OBJECT
public:
    struct Services : TTableForm::Services {
        std::function<int()> followRoutes; // the condition to show on activation, 0 = none
    };

    TFormPodm(kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr);
    ~TFormPodm() override;

    kezo::dkezo::Table& table() const override { return m_dm.TablePodm; }
    void SetEditReadOnly(bool readOnly);
    // The compiler whose "does condition n exist" looks in the table without moving this window's record.
    kezo::dkezo::ConditionCompiler& compiler() { return m_compiler; }

    // Commands (the menu items call these; Read, Add, Save as, Find and the navigator are TTableForm's)
    void MenuSmazatPodmClick();
    void MenuSmazatVseClick();
    void MenuVlozitPodmClick();
    void updateMenus() override;

protected:
    FileCommands fileCommands() const override;
    QString text(int number) const override;
    void fillControls() override;
    void setControlsReadOnly(bool readOnly) override { SetEditReadOnly(readOnly); }
    // A record left with an empty condition is dropped.
    bool recordComplete(bool leaving) const override;
    QLineEdit* numberBox() const override { return m_number; }
    void activated() override;

private:
    void buildUi();
    void buildMenus();
    void descriptionEdited(const QString& text);
    void memoEdited();
    bool currentUsedInTraces();

    Services m_services;
    kezo::dkezo::ConditionCompiler m_compiler;
    int m_listener = 0;

    QLineEdit* m_number = nullptr;
    QLineEdit* m_description = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QAction* m_smazatPodm = nullptr;
    QAction* m_smazatVse = nullptr;
    QAction* m_vlozitPodm = nullptr;
};

class TFormSetPodm : public QDialog {
    Q_OBJECT
public:
    explicit TFormSetPodm(QWidget* parent = nullptr);

    // Lists the Z conditions (range 0: numbers up to 15) or the O conditions (any other range: 16 to 30) of the
    // conditions table with the row "without condition" first, the row of `number` marked. True when the user
    // confirmed: `number` is then the chosen condition, 0 for "without condition"; on Cancel it stays.
    bool exe(kezo::dkezo::Table& table, int range, int& number);

    // The grid as exe fills it, for the window's own use and for tests; fill does not show the window.
    void fill(kezo::dkezo::Table& table, int range, int number);
    int chosenIndex() const { return m_chosen; }
    int chosenNumber() const;
    void choose(int row);

private:
    QTableWidget* m_grid = nullptr;
    std::vector<int> m_numbers; // of the rows; row 0 is "without condition"
    int m_chosen = 0;
};

// Creates the conditions editor and the condition picker at program start (children of the main window, the
// editor shown by the Tables menu item "MenuPodminky").
void createConditionWindows(TFormDKezo& main);
