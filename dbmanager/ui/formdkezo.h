#pragma once
// dKEZO's main window: a strip at the top left with the File, Tables and Info menus and the progress display.
// It owns the file commands, the recent files, the settings, the working directory and the device code table
// choice; the tables live in the data module.
#include "common/core/asker.h"
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/progress.h"

#include <QMainWindow>
#include <QMap>
#include <QStringList>
#include <functional>
#include <memory>

class ElidedLabel;
class QAction;
class QLabel;
class QLocalSocket;
class QMenu;
class QProgressBar;
class QPushButton;
class SingleInstance;
class TFormHlas;

class TFormDKezo : public QMainWindow, public kezo::dkezo::ProgressDisplay {
    Q_OBJECT
public:
    struct Options {
        QString iniPath;           // default: "dKEZO.ini" beside the program
        QString defaultRoot;       // default: the user's application-data folder
        QString panelEditorServer; // default: "txtkezo"
    };
    static Options defaultOptions();
    // The working directory these options give ("<root>/#DB#").
    static QString workDirFor(const Options& options);

    explicit TFormDKezo(QWidget* parent = nullptr); // with its own data module and the default options
    TFormDKezo(kezo::dkezo::TDataMod& dm, Options options, QWidget* parent = nullptr);
    ~TFormDKezo() override;

    kezo::dkezo::TDataMod& dataMod() { return *m_dm; }
    const QString& workDir() const { return m_workDir; }
    // Empty when the working directory is usable; else the message why not.
    const std::string& workDirError() const { return m_workDirError; }
    // The lock of the single instance is released before the working directory is removed at exit.
    void setInstanceGuard(std::unique_ptr<SingleInstance> guard);

    // State
    QString saveTarget;  // the file Save writes; empty: Save is disabled
    QString currentFile; // the file counted as open for the recent list
    QStringList recentFiles;
    int cilDigits = 3;
    QString codeTablePath;
    bool ddeLinked = false;
    QStringList ddeLines;
    int designHeight = 0;
    bool modified() const { return m_dm->modified; }

    // Commands of the menus
    void menuNovyClick();
    void menuOtevritClick();
    void openRecent(int number); // 1..5
    bool save(bool saveAs);      // true when the data set was written
    void menuImportClick();
    void menuVolbyClick();
    void aboutClick();
    bool openDatabaseFile(const QString& name);
    void updateRecentFiles();
    // False when a window stays open because the record typed in it was refused (its message shown).
    bool closeTableForms();
    bool callPanelEditor(int editorCode, int number);
    // Where a table window opens: at the left, just below this window's frame.
    QPoint tableWindowPlace() const;
    // The table windows of later parts: the Tables menu item `menuName` shows `window`.
    void registerTableWindow(const QString& menuName, QWidget* window);
    // Menu enabling as decided when a menu opens.
    void updateMenus();

    // Where questions and messages go (message boxes captioned "dKEZO"; tests script them).
    void setAsker(kezo::Asker* asker);
    kezo::Asker& asker() { return *m_asker; }
    TFormHlas* checkDialog() const { return m_hlas; }

    // Dialogs, replaceable by tests. chooseSaveFile gets and returns the filter: 0 ZPD, 1 ZPF.
    std::function<QString()> chooseOpenFile;
    std::function<QString(int& filter)> chooseSaveFile;
    std::function<QString()> chooseFolder;
    std::function<void()> optionsDialog;    // the options dialog, when built
    std::function<void()> propertiesDialog; // the database properties dialog, when built

    void readSettings();
    void writeSettings();

    // Progress display
    void progressStart(const std::string& title) override;
    void progressStep(int position) override;
    void progressStep2(int position) override;
    void progressText2(const std::string& text) override;
    void progressClear2() override;
    void progressEnd() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void init(Options options);
    void buildMenus();
    void buildProgress();
    void rebuildRecentMenu();
    bool askSaveChanges();
    void setCaption(const QString& file);
    bool guarded(const std::function<void()>& op);
    void loadCodeTable();
    void linkPanelEditor(const QString& server);
    QAction* addItem(QMenu* menu, const char* name, int textNumber);

    std::unique_ptr<kezo::dkezo::TDataMod> m_ownDm;
    kezo::dkezo::TDataMod* m_dm;
    std::unique_ptr<kezo::Asker> m_boxAsker;
    kezo::Asker* m_asker = nullptr;
    std::unique_ptr<SingleInstance> m_instance;
    Options m_options;
    QString m_workDir;
    std::string m_workDirError;
    TFormHlas* m_hlas = nullptr;
    QLocalSocket* m_dde = nullptr;
    QMap<QString, QWidget*> m_tableWindows;
    QMap<QString, QAction*> m_actions;
    QMenu* m_recentMenu = nullptr;
    ElidedLabel* m_label1 = nullptr;
    ElidedLabel* m_label2 = nullptr;
    QProgressBar* m_bar1 = nullptr;
    QProgressBar* m_bar2 = nullptr;
    QPushButton* m_storno = nullptr;
    bool m_closed = false;
};
