#pragma once
// The editor windows of the named lists lines (TFormLINKA), stops (TFormZast) and destinations (TFormCil): one
// window family, the members differing by a table of values. Each shows the current record's number, name and
// commands in data-aware controls over a table of the data module and starts the file operations of the table.
#include "dbmanager/core/datamod.h"
#include "dbmanager/ui/tableform.h"

#include <QMainWindow>
#include <QPoint>
#include <QStringList>
#include <functional>

class QAction;
class TFormDKezo;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolButton;

class TFormNamedList : public TTableForm {
    Q_OBJECT
public:
    enum class Kind { Lines, Stops, Destinations, ExtraInfo, Announcements };

    // What the window needs of the main window; every member may be left empty.
    struct Services : TTableForm::Services {
        std::function<bool()> ddeLinked;                       // the panel-editor menus
        std::function<bool(int editorCode, int number)> callPanelEditor;
        std::function<int()> followRoutes;                     // the key to show on activation, 0 = none
    };

    // Questions and messages go through the data module's asker (the main window's message boxes).
    TFormNamedList(Kind kind, kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr);
    ~TFormNamedList() override;

    Kind kind() const { return m_kind; }
    kezo::dkezo::Table& table() const override;
    void SetDataReadOnly(bool readOnly);

    // Commands (the menu items call these; Read, Add, Save as, Find and the navigator are TTableForm's)
    void MenuSmazatJedenClick();
    void MenuSmazatVseClick();
    void MenuVlozitClick();
    void MenuVymazPovelyClick(int scope);
    void MenuNacistPovelyClick();
    void SpeedButton1Click();
    void updateMenus() override;

    // The extension Save as appends for the chosen filter entry.
    static QString saveAsName(const QString& chosen, const QString& extension);

protected:
    FileCommands fileCommands() const override;
    QString text(int number) const override;
    void fillControls() override;
    void setControlsReadOnly(bool readOnly) override { SetDataReadOnly(readOnly); }
    bool recordComplete(bool) const override;
    QLineEdit* numberBox() const override { return m_number; }
    void activated() override;

private:
    void buildUi();
    void buildMenus();
    void numberEdited(const QString& text);
    void nameEdited(const QString& text);
    void memoEdited();
    int commandsSelector() const;
    bool recordInUse();
    bool tracesRefer() const;
    // Stops and destinations: routes refer to them, and a ZPF holds them.
    bool usedByRoutes() const { return m_kind == Kind::Stops || m_kind == Kind::Destinations; }

    Kind m_kind;
    Services m_services;
    kezo::dkezo::TableId m_id;
    int m_listener = 0;
    QString m_memoAccepted; // the memo as last taken (its lines joined by LF)

    QLineEdit* m_number = nullptr;
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QLabel* m_status2 = nullptr;
    QMenu* m_menuPovely = nullptr;
    QAction* m_smazatJeden = nullptr;
    QAction* m_smazatVse = nullptr;
    QAction* m_vlozit = nullptr;
    QAction* m_vymazPovely = nullptr;
    QAction* m_vymazVsechnyPovely = nullptr;
    QAction* m_nacistPovely = nullptr;
    QMenu* m_editorMenu = nullptr;
    QMenu* m_pridatPovelyMenu = nullptr;
};

class TFormLINKA : public TFormNamedList {
    Q_OBJECT
public:
    explicit TFormLINKA(kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr)
        : TFormNamedList(Kind::Lines, dm, std::move(services), parent)
    {
    }
};

class TFormZast : public TFormNamedList {
    Q_OBJECT
public:
    explicit TFormZast(kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr)
        : TFormNamedList(Kind::Stops, dm, std::move(services), parent)
    {
    }
};

class TFormCil : public TFormNamedList {
    Q_OBJECT
public:
    explicit TFormCil(kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr)
        : TFormNamedList(Kind::Destinations, dm, std::move(services), parent)
    {
    }
};

class TFormMimInfo : public TFormNamedList {
    Q_OBJECT
public:
    explicit TFormMimInfo(kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr)
        : TFormNamedList(Kind::ExtraInfo, dm, std::move(services), parent)
    {
    }
};

class TFormHlasRev : public TFormNamedList {
    Q_OBJECT
public:
    explicit TFormHlasRev(kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr)
        : TFormNamedList(Kind::Announcements, dm, std::move(services), parent)
    {
    }
};

// Creates the lines, stops, destinations, extra information and announcements windows at program start (children of the main window, hidden until
// its Tables menu shows them) and keeps the main window's destination digits in step with the data module.
void createNamedListWindows(TFormDKezo& main);
