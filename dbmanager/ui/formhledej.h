#pragma once
// The search dialog "FormHledej": one modeless dialog for every table window. A window's Find item opens it for
// a search kind (see dbmanager/core/search.h); the user types a number, a name pattern, a Dallas key or the
// parts of a route, and the dialog positions the window's tables on the first hit, shows "k/N" and offers
// "Find next" while further hits remain. It sits in the bottom right corner of the screen's work area.
//
// Windows connect to it with connectSearch() when they are created (after createSearchDialog); the routes and
// duties editors also register their positioning with setSearchTarget (core) for groups 10 and 20.
#include "dbmanager/core/search.h"
#include "dbmanager/ui/tableform.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFormHledej : public QDialog {
    Q_OBJECT
public:
    explicit TFormHledej(kezo::dkezo::TDataMod& dm, QWidget* parent = nullptr);

    // Opens the dialog for the kind: the same kind only brings it to the front (the entries stay), another one
    // arranges it anew (the entries cleared).
    void OpenSearch(int kind);
    // Sets the kind and prepares the entries, the choice and the counter for it.
    void ArrangeSearchEdits(int kind);
    int SearchKind() const { return m_kind; }
    // Closes the dialog when it is shown for a group (kind / 10) other than `group`.
    void closeUnlessGroup(int group);
    // Opens it for `kind` when it is shown for another group.
    void switchUnlessGroup(int kind);

    // The buttons
    void ButtonHledejClick();
    void ButtonDALSIClick();

    QLineEdit* edit(int index) const { return m_edits[size_t(index)]; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choiceClicked(int index);
    void placeEdits(kezo::dkezo::SearchLayout::Arrangement arrangement);
    void placeAtCorner();
    void showCounter();

    kezo::dkezo::TDataMod& m_dm;
    kezo::dkezo::SearchRun m_run;
    int m_kind = 0;
    bool m_arranging = false;
    QGroupBox* m_group1 = nullptr;
    QGroupBox* m_group2 = nullptr;
    QList<QRadioButton*> m_choices1, m_choices2;
    std::array<QLineEdit*, 4> m_edits{};
    QGridLayout* m_editGrid = nullptr;
    QLabel* m_counter = nullptr;
    QPushButton* m_hledej = nullptr;
    QPushButton* m_dalsi = nullptr;
    QPushButton* m_zavrit = nullptr;
};

class TFormDKezo;
// Creates the search dialog at program start (a hidden child of the main window); before the table windows.
TFormHledej* createSearchDialog(TFormDKezo& main);
// The search service of a table window whose kinds are of `group` (kind / 10): opens the dialog, closes it when
// the window is activated while it is open for another group (or, with `switchToKind`, switches it to that kind
// of the window), and closes it when the window closes. Left empty when the main window has no search dialog.
void connectSearch(TTableForm::Services& services, QWidget& main, int group, int switchToKind = 0);
