#pragma once
// The routes editor (TFormSmer), a modeless window over the routes table and each route's trace, with its two
// pickers: TFormSetAtr (the final and en-route bits of a trace stop) and TFormSetZast (a stop, destination or
// command group chosen from a list with incremental search).
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/routes.h"
#include "dbmanager/ui/tableform.h"

#include <QChar>
#include <QDialog>
#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;
class TFormDKezo;
class TableModel;

// Edits the two attribute bits of a trace stop.
class TFormSetAtr : public QDialog {
    Q_OBJECT
public:
    explicit TFormSetAtr(QWidget* parent = nullptr);
    void setdata(int atr);
    int getdata() const; // 0x40 when "final stop", plus 0x10 when "en-route stop"

private:
    QCheckBox* m_k = nullptr;
    QCheckBox* m_n = nullptr;
};

// Shows TFormSetAtr modally; on OK `atr` takes the two bits (other bits are not kept). True when OK was pressed.
bool EditStopAttributes(QWidget* parent, int& atr);

// A stop, destination or command group chosen from the data module's table (its "Cislo" and "Jmeno").
class TFormSetZast : public QDialog {
    Q_OBJECT
public:
    TFormSetZast(kezo::dkezo::TDataMod& dm, QWidget* parent = nullptr);
    ~TFormSetZast() override;

    // False at once when the table is empty. Otherwise shows the list modally on the table, positioned on `key`
    // (an "Ide"); a chosen record's "Ide" goes into `key` and the result is true. `byNumber` takes the order the
    // user left; `first` (0 for none) starts the search text.
    bool ChooseFromDataset(const QString& caption, kezo::dkezo::Table& table, int& key, bool& byNumber, QChar first);

    // The steps of ChooseFromDataset before the window is shown, for tests: bind, order, position and search.
    void prepare(const QString& caption, kezo::dkezo::Table& table, int key, bool byNumber, QChar first);
    void setOrder(bool byNumber);
    void search(const QString& text);
    kezo::dkezo::Table* table() const { return m_table; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showCurrent();
    QString currentText() const;
    void choose();

    kezo::dkezo::TDataMod& m_dm;
    kezo::dkezo::Table* m_table = nullptr;
    TableModel* m_model = nullptr;
    int m_key = 0;
    QChar m_first;
    bool m_searching = false;
    QLineEdit* m_edit = nullptr;
    QLabel* m_label = nullptr;
    QToolButton* m_sortButton = nullptr;
    QTableView* m_grid = nullptr;
    QList<QToolButton*> m_navigator;
    int m_listener = 0;
};

class TFormSmer : public TTableForm, public kezo::dkezo::RouteEditorView {
    Q_OBJECT
public:
    // The pickers, replaceable by tests.
    using ChooseRecord = std::function<bool(const QString& caption, kezo::dkezo::Table& table, int& key,
                                            bool& byNumber, QChar first)>;
    using ChooseCondition = std::function<bool(int range, int& number)>;
    using EditAttributes = std::function<bool(int& atr)>;

    TFormSmer(kezo::dkezo::TDataMod& dm, Services services = {}, QWidget* parent = nullptr);
    ~TFormSmer() override;

    kezo::dkezo::Table& table() const override { return m_dm.TableSmery; }
    ChooseRecord chooseRecord;
    ChooseCondition chooseCondition;
    EditAttributes editAttributes;

    // Commands (the menu items call these)
    void MenuSmazatZastClick();
    void MenuSmazatTrasuClick();
    void MenuSmazatSmerClick();
    void MenuSmazatLinkuClick();
    void MenuSmazatVseClick();
    void MenuVlozitZastClick(bool behind);
    void MenuVlozitSmerClick();
    void MenuOtocitTrasuClick();
    void MenuCutClick();
    void MenuCopyClick();
    void MenuPasteClick();
    void MenuKontrolaSmeruClick();
    void Button1Click();
    void SpeedButtonMASKAClick(bool down);
    void DBGrid1EditButtonClick();
    void updateMenus() override;
    // Takes the options over: the GPS columns and the line digits (on activation and when the options change).
    void applyOptions();
    // Column `field` of the trace grid made current.
    void setGridColumn(const QString& field);
    QTableView* grid() const { return m_grid; }
    // The grid's columns as shown now (eight, or ten with GPS handling on).
    QStringList gridColumns() const;

    // RouteEditorView
    bool isShown() const override { return isVisible(); }
    void showEditor() override;
    void closeEditor() override { close(); }
    void setRouteEditsReadOnly(bool readOnly) override;
    void setLineEditReadOnly(bool readOnly) override;
    bool routeEditsHaveFocus() const override;
    void focusLineEdit() override;
    bool lineMaskActive() const override;

protected:
    FileCommands fileCommands() const override;
    QString text(int number) const override;
    void fillControls() override;
    void setControlsReadOnly(bool readOnly) override;
    bool recordComplete(bool leaving) const override;
    QLineEdit* numberBox() const override { return m_line; }
    void activated() override;
    void afterRead() override;
    void editEnded() override;
    void giveUpEdit() override;
    void navigatorInsert() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The line Delete line deletes: the one the current route is stored under (a new route's as typed); null
    // when there is none.
    QVariant lineToDelete() const;
    void buildUi();
    void buildMenus();
    void applyColumns();
    void navigatorClicked(int button);
    bool gridKey(QKeyEvent* key);
    QString currentColumn() const;
    bool routeUsed();
    int maskLine() const;
    bool clipboardTrace(std::vector<kezo::dkezo::ClipRow>* rows = nullptr) const;
    // Stores the trace row in edit; false (its message shown) when refused.
    bool storeTraceRow();
    void applyEditsReadOnly();

    QLineEdit* m_maskEdit = nullptr;
    QToolButton* m_mask = nullptr;
    QLineEdit* m_line = nullptr;
    QLineEdit* m_route = nullptr;
    QLineEdit* m_destination = nullptr;
    QLineEdit* m_characteristic = nullptr;
    QTableView* m_grid = nullptr;
    TableModel* m_model = nullptr;
    QLabel* m_traceCounter = nullptr;
    bool m_editsReadOnly = false; // the route-used question or a route check made them so
    bool m_operation = false;     // an operation writes the tables
    bool m_gpsColumns = true;
    int m_gridColumn = 0;
    bool m_destinationByNumber = false, m_stopByNumber = false, m_groupByNumber = true;
    QChar m_typedKey;
    int m_listener = 0, m_traceListener = 0;
    std::map<QString, QAction*> m_items;
};

// Creates the routes editor and its pickers at program start (children of the main window, the editor shown by the
// Tables menu item "MenuSmery").
void createRouteWindow(TFormDKezo& main);
