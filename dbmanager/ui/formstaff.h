#pragma once
// The editor windows of the staff tables inspectors (TFormRevizor), servicemen (TFormTechnik) and drivers
// (TFormRidic): one window family, the members differing by a table of values. Each shows the current record's
// number and Dallas key over a table of the data module and starts the file operations of the table.
#include "dbmanager/core/datamod.h"
#include "dbmanager/ui/tableform.h"

#include <QMainWindow>
#include <QPoint>
#include <QStringList>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TFormDKezo;

class TFormStaff : public TTableForm {
    Q_OBJECT
public:
    enum class Kind { Inspectors, Servicemen, Drivers };

    using Services = TTableForm::Services;

    // Questions and messages go through the data module's asker.
    TFormStaff(Kind kind, kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr);
    ~TFormStaff() override;

    Kind kind() const { return m_kind; }
    kezo::dkezo::Table& table() const override;
    void SetDataReadOnly(bool readOnly);
    // The inspectors' key box, its label and the key search are there exactly outside infra mode.
    void showKeyControls();

    // Commands (the menu items call these; Read, Add, Save as, Find and the navigator are TTableForm's)
    void MenuSmazatjedenClick();
    void MenuSmazatvsechnyClick();
    void MenuVlozitnovyClick();
    void updateMenus() override;

protected:
    FileCommands fileCommands() const override;
    QString text(int number) const override;
    void fillControls() override;
    void setControlsReadOnly(bool readOnly) override { SetDataReadOnly(readOnly); }
    // A record without a key (where the key is shown) is dropped.
    bool recordComplete(bool) const override;
    QLineEdit* numberBox() const override { return m_number; }
    void activated() override;
    void afterRead() override { showKeyControls(); }
    void navigatorInsert() override;

private:
    void buildUi();
    void buildMenus();
    void edited(const char* field, const QString& text);

    Kind m_kind;
    kezo::dkezo::TableId m_id;
    int m_listener = 0;

    QLineEdit* m_number = nullptr;
    QLineEdit* m_key = nullptr;
    QLabel* m_keyLabel = nullptr;
    QList<QAction*> m_items; // every menu item but the find items, for the busy state
    QAction* m_hledatKlic = nullptr;
};

class TFormRevizor : public TFormStaff {
    Q_OBJECT
public:
    explicit TFormRevizor(kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr)
        : TFormStaff(Kind::Inspectors, dm, std::move(services), parent)
    {
    }
};

class TFormTechnik : public TFormStaff {
    Q_OBJECT
public:
    explicit TFormTechnik(kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr)
        : TFormStaff(Kind::Servicemen, dm, std::move(services), parent)
    {
    }
};

class TFormRidic : public TFormStaff {
    Q_OBJECT
public:
    explicit TFormRidic(kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr)
        : TFormStaff(Kind::Drivers, dm, std::move(services), parent)
    {
    }
};

// Creates the three staff windows at program start (children of the main window, hidden until its Tables menu
// shows them); the inspectors window follows the infra option of the options dialog and of section reads.
void createStaffWindows(TFormDKezo& main);
