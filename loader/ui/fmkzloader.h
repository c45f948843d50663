#pragma once
// KZLoader's main window: ten device rows, the 16-cell status bar, the menus and the device search.
#include "loader/core/linkui.h"
#include "loader/core/loaderbackend.h"
#include "loader/core/loaderstate.h"

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QSettings;
class QShortcut;
class TfmPolozka;
class TfmNahravani;
class TfmMazani;
class KZStatusBar;
class TfmInfo;
class TfmProgress;
class TfmDialogIbis;
class TfmZarizeni;
namespace kzloader { class LinkBackend; }
namespace kezo::loader { class FlashLoader; }

namespace kezo { class Asker; class MessageBoxAsker; }

class TfmKZLoader : public QMainWindow, public kzloader::ScanView {
    Q_OBJECT
public:
    struct Options {
        QString title = QStringLiteral("KZLoader 3.65");
        QString settingsFile;        // empty: the user's settings of "Kezo"/"KZLoader"; else an ini file
        QString startFolder;         // empty: the current folder
        bool searchAtFirstPaint = true;
    };

    explicit TfmKZLoader(QWidget* parent = nullptr);
    explicit TfmKZLoader(const Options& options, QWidget* parent = nullptr);
    ~TfmKZLoader() override;

    kzloader::LoaderState& state() { return m_s; }
    // The link; not owned. Null: no port can be opened.
    void setBackend(kzloader::LoaderBackend* backend);
    kzloader::LoaderBackend& backend() { return *m_backend; }
    // Makes the window use the real serial link (owned by the window). `portPath` maps a COM number to a device
    // path; empty: the usual rule (setting, environment, /dev/ttyS<n-1>).
    // `sleeper`: the link's waits (not owned); null: real sleeps.
    kzloader::LinkBackend& useRealLink(std::function<QString(int)> portPath = {},
                                       kezo::loader::Sleeper* sleeper = nullptr);
    kezo::loader::Prompts& prompts() { return *m_prompts; }
    // Reads the device list ("Zarizeni_cz.txt") for the model combos and its editor; a read failure goes to
    // the window's message boxes.
    void useDeviceList(const QString& userPath, const QString& programPath);
    TfmZarizeni* deviceListEditor() const { return m_zarizeni; }
    TfmDialogIbis* ibisDialog() const { return m_ibis; }
    // The database and restart choices of the computer loads; not owned. Null: the two dialogs.
    void setChoices(kezo::loader::Choices* choices);
    kezo::loader::Choices& choices() { return *m_choices; }
    // Where a panel's flash image goes ("ObrazFlash.dat" proposed); empty: not read. Replaced in tests.
    std::function<QString()> chooseFlashImagePath;
    // The folder the memory card's files are copied into; empty: nothing copied. Replaced in tests.
    std::function<QString()> chooseCardFolder;
    kezo::loader::Progress& progress();
    // Message boxes; not owned. Null: message boxes captioned with the title.
    void setAsker(kezo::Asker* asker);
    // The window's messages (its own and the link's): the wait and progress windows step aside while a box is
    // up, and the box belongs to the window the user works in.
    kezo::Asker& asker() { return *m_windowAsker; }
    bool usesMessageBoxes() const;
    // The window a message box is shown over: the active dialog of the program, else the main window.
    QWidget* messageParent();
    TfmInfo* waitWindow() const { return m_wait; }
    TfmProgress* progressWindow() const { return m_progress; }
    void setDeviceList(std::vector<kzloader::DeviceListEntry> list);
    const QString& startFolder() const { return m_startFolder; }

    void InitLink();
    void SearchDevices();
    void ShowRows();
    void ShowRowFiles(int r);
    void EnableMenus();

    TfmPolozka* polozkaDialog() const { return m_polozka; }
    TfmNahravani* nahravaniDialog() const { return m_nahravani; }
    TfmMazani* mazaniDialog() const { return m_mazani; }

    // ScanView
    void showWait(const QString& text) override;
    void closeWait() override;
    void busy(bool on) override;
    void drawCell(int address, bool selecting) override;

    // Status bar mouse press (also used by the status bar widget).
    void statusBarPressed(Qt::MouseButton button, int x, const QPoint& globalPos);
    QMenu* popupMenu() const { return m_popup; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class WindowAsker;
    kezo::Asker& boxAsker();

    struct Row {
        QFrame* shape = nullptr;
        QCheckBox* cb = nullptr;
        QComboBox* zar = nullptr;
        QComboBox* adr = nullptr;
        QLabel* lbSoubor = nullptr;
        QPushButton* buSoubor = nullptr;
    };

    void buildMenus();
    void buildRows();
    void loadModelItems();
    void renderRow(int r);
    void renderRows();
    void renderSelection();
    void ShowRowAddress(int r);
    void setAddressText(int r, const QString& text);
    void setModelText(int r);
    void writeSettings();
    void searchWithScanOn();

    void cbClick(int r);
    void zarChange(int r, const QString& text);
    void adrChange(int r, const QString& text);
    void buSouborClick(int r);
    void shapeMouseDown(int r);
    void iTestClick();
    void iStatusClick();
    void iLSIClick();
    void iNahravaniClick();
    void iMazaniClick();
    void iIBISClick();
    void iPrecistFlashClick();
    void iCOMClick(int port);
    void iOProgramuClick();
    void stopTest();

    kzloader::LoaderState m_s;
    Options m_options;
    QString m_startFolder;
    std::unique_ptr<QSettings> m_settings;
    kzloader::NoPortBackend m_noPort;
    std::unique_ptr<kezo::loader::Prompts> m_prompts;
    kezo::loader::ThreadSleeper m_sleeper;
    std::unique_ptr<kzloader::LinkBackend> m_link;
    std::unique_ptr<kezo::loader::Choices> m_choicesProxy;
    std::unique_ptr<kezo::loader::FlashLoader> m_flash;
    TfmProgress* m_progress = nullptr;
    kzloader::LoaderBackend* m_backend = &m_noPort;
    std::unique_ptr<kezo::MessageBoxAsker> m_ownAsker;
    kezo::Asker* m_asker = nullptr;
    std::unique_ptr<kezo::Asker> m_windowAsker;
    std::array<Row, kzloader::RowCount + 1> m_rows{};
    QFrame* m_selShape = nullptr;
    KZStatusBar* m_status = nullptr;
    TfmInfo* m_wait = nullptr;
    TfmDialogIbis* m_ibis = nullptr;
    TfmZarizeni* m_zarizeni = nullptr;
    std::unique_ptr<kezo::loader::Choices> m_ownChoices;
    kezo::loader::Choices* m_choices = nullptr;
    QMenu* m_popup = nullptr;
    QShortcut* m_escape = nullptr;
    QAction* m_iTest = nullptr;
    QAction* m_pTest = nullptr;
    QAction* m_iStatus = nullptr;
    QAction* m_iNahravani = nullptr;
    QAction* m_iMazani = nullptr;
    QAction* m_iIBIS = nullptr;
    QAction* m_iScan = nullptr;
    std::array<QAction*, 9> m_com{};
    TfmPolozka* m_polozka = nullptr;
    TfmNahravani* m_nahravani = nullptr;
    TfmMazani* m_mazani = nullptr;
    bool m_firstPaint = true;
    bool m_popupFromStatusBar = false;
    bool m_inAddressChange = false;
};
