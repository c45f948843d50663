#pragma once
// The duties editor (TFormSluzby): a duty chosen by its number, its rides (order, course, line, route and
// destination) and the times of the current ride at the stops of its route; and the modal route picker
// (TFormSetSmer) with its line filter, over a routes cursor of its own.
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/duties.h"
#include "dbmanager/core/search.h"
#include "dbmanager/ui/tableform.h"

#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class TableModel;
class TFormDKezo;

class TFormSetSmer : public QDialog {
    Q_OBJECT
public:
    explicit TFormSetSmer(kezo::dkezo::TDataMod& dm, QWidget* parent = nullptr);
    ~TFormSetSmer() override;

    // Shows the routes (those of the filtered line while the filter is down and the key is 0) on the current
    // route; true when one was chosen: `routeKey` is then its key.
    bool exe(int& routeKey);

    // Steps of exe, for tests: prepare the list as exe does, then choose the current route.
    void prepare(int routeKey);
    void choose() { accept(); }
    int currentRouteKey();
    kezo::dkezo::Table& cursor() { return *m_cursor; }
    void SpeedButtonMASKAClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openCursor();
    void syncView();

    kezo::dkezo::TDataMod& m_dm;
    std::unique_ptr<kezo::dkezo::Table> m_cursor;
    TableModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QToolButton* m_mask = nullptr;
    QLineEdit* m_line = nullptr;
    bool m_syncing = false;
};

class TFormSluzby : public TTableForm, public kezo::dkezo::DutyEditorView, public kezo::dkezo::SearchTarget {
    Q_OBJECT
public:
    struct Services : TTableForm::Services {
        // The time-table check of one duty number (-1 = every duty); empty until there is one.
        std::function<void(int dutyNumber)> checkTimeTable;
        // Puts the routes editor's table on the chosen route (the picker's step 4).
        std::function<void(int routeKey)> showRoute;
        // Writes the duties text file named by the data module's fileName; empty until there is one.
        std::function<void()> exportText;
    };

    TFormSluzby(kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr);
    ~TFormSluzby() override;

    kezo::dkezo::Table& table() const override { return m_dm.TableSluzby; }
    TFormSetSmer& routePicker() { return *m_picker; }

    // Commands (the menu items call these)
    void MenuSmazatJizduClick();
    void MenuSmazatCasyClick();
    void MenuSmazatSluzbuClick();
    void MenuSmazatVseClick();
    void MenuVlozitSmerClick(bool behind);
    void MenuVlozitSluzbuClick();
    void MenuKontrolaJizdClick();
    void DBGrid1EditButtonClick();
    void SpeedButtonMASKAClick();
    void NavigatorClick(int button); // 0 first ... 8 cancel, on the table the navigator is bound to
    void updateMenus() override;
    // The table the navigator works on: the duties, or the rides or times while their grid has the focus.
    kezo::dkezo::Table& navigatorTable() const { return *m_navTable; }

    // DutyEditorView
    bool isShown() const override { return isVisible(); }
    void showEditor() override;
    bool dutyMaskDown() const override;
    int dutyMaskNumber() const override;
    void focusDutyNumber() override;
    void focusTimesGrid() override;
    // SearchTarget: a found duty, ride or time row shown in the three grids.
    bool showSearchHit(int kind, const kezo::dkezo::SearchHit& hit) override;

protected:
    FileCommands fileCommands() const override;
    QString text(int number) const override;
    void fillControls() override;
    void setControlsReadOnly(bool readOnly) override;
    bool recordComplete(bool leaving) const override;
    QLineEdit* numberBox() const override { return m_number; }
    void activated() override;
    void editEnded() override;
    void giveUpEdit() override;
    void navigatorInsert() override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void buildMenus();
    void readClick(bool add);
    void releaseMask();
    void numberEdited(const QString& text);
    void bindNavigator(kezo::dkezo::Table* table);
    void focusMoved(QWidget* now);
    void syncGrid(QTableView* view, TableModel* model, int column);
    void gridRowChosen(QTableView* view, TableModel* model);
    void chooseRoute(bool checkDuty);
    void showRideCounter();
    void nextTime();
    void postDetails();
    // Posts the rows a move of `moved` would store (its details', the duty's own); false when one is refused.
    bool storePending(kezo::dkezo::Table& moved);
    bool guarded(const std::function<void()>& op);

    Services m_services;
    std::unique_ptr<TFormSetSmer> m_picker;
    kezo::dkezo::Table* m_navTable = nullptr;
    int m_listener = 0, m_rideListener = 0;
    int m_maskedFrom = 0; // key of the duty shown before the mask was applied
    bool m_syncing = false;

    QWidget* m_panel = nullptr;
    QWidget* m_navigatorWidget = nullptr;
    QToolButton* m_mask = nullptr;
    QLineEdit* m_maskEdit = nullptr;
    QLineEdit* m_number = nullptr;
    QTableView* m_rides = nullptr;
    QTableView* m_times = nullptr;
    TableModel* m_rideModel = nullptr;
    TableModel* m_timeModel = nullptr;
    QLabel* m_rideCounter = nullptr;
    QAction* m_smazatJizdu = nullptr;
    QAction* m_smazatCasy = nullptr;
    QAction* m_smazatSluzbu = nullptr;
    QAction* m_smazatVse = nullptr;
    QAction* m_vlozitPred = nullptr;
    QAction* m_vlozitZa = nullptr;
    QAction* m_vlozitSluzbu = nullptr;
    QAction* m_kontrola = nullptr;
};

// Creates the duties editor and its route picker at program start (the editor shown by the Tables menu item
// "MenuSluzby").
void createDutiesWindow(TFormDKezo& main);
