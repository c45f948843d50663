#include "loader/ui/fmkzloader.h"
#include "loader/ui/fmmazani.h"
#include "loader/ui/fmnahravani.h"
#include "loader/ui/fmpolozka.h"
#include "fmkzloader_fakebackend.h"
#include "support/modal.h"
#include "support/scriptedasker.h"
#include "support/shots.h"
#include "boxwatch.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kzloader;
using kzloader::test::FakeBackend;
using kzloader::test::FakePanel;

namespace {

struct Window {
    QTemporaryDir dir;
    std::unique_ptr<TfmKZLoader> w;
    std::unique_ptr<FakeBackend> backend;
    kezo::test::ScriptedAsker asker;

    explicit Window(const QString& title = QStringLiteral("KZLoader 3.65"), std::function<void(QSettings&)> seed = {})
    {
        TfmKZLoader::Options o;
        o.title = title;
        o.settingsFile = dir.filePath(QStringLiteral("kzloader.ini"));
        o.startFolder = dir.path();
        o.searchAtFirstPaint = false;
        if (seed) {
            QSettings s(o.settingsFile, QSettings::IniFormat);
            seed(s);
        }
        w = std::make_unique<TfmKZLoader>(o);
        backend = std::make_unique<FakeBackend>(w->state().t);
        w->setBackend(backend.get());
        w->setAsker(&asker);
        w->setDeviceList({{"", "KZ 100", "palubní počítač"}, {"", "KZ 210", "vnitřní panel"},
                          {"", "KZ 214", "flash panel"}, {"", "KZ 200", "hlásič"}});
    }
    ~Window()
    {
        if (w)
            w->setBackend(nullptr);
    }
    template <class T> T* find(const QString& name) { return w->findChild<T*>(name); }
    // Types into an address box as the user does: focus, then the keys (an empty text: the box is emptied).
    void type(QComboBox* box, const char* keys)
    {
        box->setFocus();
        box->lineEdit()->selectAll();
        if (*keys == 0)
            QTest::keyClick(box, Qt::Key_Backspace);
        else
            QTest::keyClicks(box, QString::fromLatin1(keys));
    }
    QComboBox* adr(int r) { return find<QComboBox>(QStringLiteral("adr%1").arg(r)); }
    QComboBox* zar(int r) { return find<QComboBox>(QStringLiteral("zar%1").arg(r)); }
    QCheckBox* cb(int r) { return find<QCheckBox>(QStringLiteral("cb%1").arg(r)); }
    QAction* action(const QString& name) { return find<QAction>(name); }
    LoaderState& s() { return w->state(); }
    // A plain bus with a KZ 210 at 3 and a KZ 214 at 5 and a KZ 100 as local device.
    void vehicle()
    {
        backend->link.local = 1;
        backend->link.panels[3] = FakePanel{};
        FakePanel flash;
        flash.version = "aV1.0 HW7510 FLASH 214";
        backend->link.panels[5] = flash;
        w->SearchDevices();
    }
};

} // namespace

TEST(MainWindow, ShowsBothEditionsAndStartsEmpty)
{
    Window win;
    EXPECT_EQ(win.w->windowTitle(), QStringLiteral("KZLoader 3.65"));
    EXPECT_FALSE(win.s().zeb);
    EXPECT_EQ(win.s().settings.ComPort, 1);
    EXPECT_TRUE(win.action("iCOM1")->isChecked());
    EXPECT_TRUE(win.action("iScanIBISAdresy")->isChecked());
    for (int r = 1; r <= 10; ++r)
        EXPECT_EQ(win.find<QLabel>(QStringLiteral("lbSoubor%1").arg(r))->text(), QStringLiteral("---|---|---"));
    EXPECT_FALSE(win.action("iNahravani")->isEnabled());
    Window zeb(QStringLiteral("ZEB Loader 1.0"));
    EXPECT_TRUE(zeb.s().zeb);
}

TEST(MainWindow, AddressComboRules)
{
    Window win;
    win.cb(1)->click();
    win.cb(2)->click();
    QComboBox* adr = win.adr(1);
    win.type(adr, "b");
    EXPECT_EQ(adr->currentText(), QStringLiteral("B"));
    EXPECT_EQ(win.s().t.row(1).Adresa, 11);

    win.type(adr, "");
    EXPECT_EQ(win.s().t.row(1).Adresa, 99);
    win.type(adr, "G");
    EXPECT_EQ(adr->currentText(), QString());

    win.type(adr, "7");
    EXPECT_EQ(win.s().t.row(1).Adresa, 7);
    win.type(win.adr(2), "7");
    ASSERT_EQ(win.asker.texts.size(), 1u);
    EXPECT_EQ(win.asker.texts[0], "Zařízení s adresou $7 již bylo zadáno");
    EXPECT_EQ(win.adr(2)->currentText(), QStringLiteral("0"));
    EXPECT_EQ(win.s().t.row(2).Adresa, 99);
}

TEST(MainWindow, LocalModelsTakeAddress16)
{
    Window win;
    win.cb(1)->click();
    win.type(win.adr(1), "4");
    for (const char* model : {"KZ 100", "KZ 150", "KZ 200"}) {
        win.s().t.row(1).Adresa = 4;
        win.zar(1)->setEditText(QString::fromLatin1(model));
        EXPECT_EQ(win.s().t.row(1).Adresa, 16) << model;
        EXPECT_FALSE(win.adr(1)->isEnabled()) << model;
        EXPECT_EQ(win.adr(1)->currentText(), QString()) << model;
    }
}

TEST(MainWindow, SearchFillsRowsColoursAndStatusBar)
{
    Window win;
    win.vehicle();
    EXPECT_TRUE(win.s().PortActive);
    EXPECT_EQ(win.zar(1)->currentText(), QStringLiteral("KZ 210"));
    EXPECT_EQ(win.adr(1)->currentText(), QStringLiteral("3"));
    EXPECT_EQ(win.zar(2)->currentText(), QStringLiteral("KZ 214"));
    EXPECT_EQ(win.zar(3)->currentText(), QStringLiteral("KZ 100"));
    EXPECT_FALSE(win.adr(3)->isEnabled());
    EXPECT_EQ(win.zar(1)->toolTip(), QStringLiteral("vnitřní panel"));
    EXPECT_EQ(win.find<QFrame>("Shape1")->property("colour").toInt(), int(ShapeColour::Blue));
    EXPECT_EQ(win.find<QFrame>("Shape3")->property("colour").toInt(), int(ShapeColour::Green));
    EXPECT_TRUE(win.action("iNahravani")->isEnabled());
    EXPECT_TRUE(win.action("iTest")->isEnabled());

    // A row switched off turns grey and loses the frame.
    const int selected = win.s().SelectedRow;
    ASSERT_NE(selected, 99);
    win.cb(selected)->click();
    EXPECT_EQ(win.find<QFrame>(QStringLiteral("Shape%1").arg(selected))->property("colour").toInt(), int(ShapeColour::Grey));
    EXPECT_NE(win.s().SelectedRow, selected);

    win.w->resize(640, 470);
    win.w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win.w.get()));
    kezo::test::saveShot(*win.w, QStringLiteral("kzloader-search"));
}

TEST(MainWindow, ComPortRollBack)
{
    Window win;
    win.backend->failingPorts = {5};
    win.action("iCOM5")->trigger();
    EXPECT_TRUE(win.action("iCOM1")->isChecked());
    EXPECT_FALSE(win.action("iCOM5")->isChecked());
    EXPECT_EQ(win.s().settings.ComPort, 1);
    EXPECT_FALSE(win.s().PortActive);
    win.action("iCOM3")->trigger();
    EXPECT_TRUE(win.action("iCOM3")->isChecked());
    EXPECT_EQ(win.s().settings.ComPort, 3);
    EXPECT_TRUE(win.s().PortActive);
}

TEST(MainWindow, PopupTestOnlyFromAPresentStatusCell)
{
    Window win;
    win.vehicle();
    QAction* pTest = win.action("pTest");
    QMenu* popup = win.w->popupMenu();
    win.w->statusBarPressed(Qt::RightButton, 3 * 20 + 5, QPoint(10, 10));
    EXPECT_TRUE(pTest->isEnabled());
    EXPECT_EQ(win.s().CurrentAddress, 3);
    popup->hide();
    win.w->statusBarPressed(Qt::RightButton, 9 * 20 + 5, QPoint(10, 10));
    EXPECT_FALSE(pTest->isEnabled());
    popup->hide();
    popup->popup(QPoint(10, 10));   // opened on the window
    EXPECT_FALSE(pTest->isEnabled());
    popup->hide();

    win.s().CurrentAddress = 3;
    win.action("iTest")->trigger();
    EXPECT_EQ(win.backend->calls.back(), QStringLiteral("test 3"));
    EXPECT_TRUE(win.s().TestRunning);
    win.w->show();
    ASSERT_TRUE(kezo::test::waitActive(win.w.get()));
    win.adr(1)->setFocus();
    QTest::keyClick(win.adr(1), Qt::Key_Escape);   // Esc ends the test wherever the focus is
    EXPECT_FALSE(win.s().TestRunning);
    EXPECT_EQ(win.backend->link.log.back(), "close3");
}

TEST(MainWindow, CommandsNeedingADeviceSayWhy)
{
    Window win;
    win.vehicle();
    win.s().CurrentAddress = 99;
    win.action("iPrecistFlash")->trigger();
    win.s().CurrentAddress = 16;
    win.action("iPrecistFlash")->trigger();
    win.s().CurrentAddress = 16;
    win.action("iTest")->trigger();
    ASSERT_EQ(win.asker.texts.size(), 3u);
    EXPECT_EQ(win.asker.texts[0], "Není vybráno žádné zařízení");
    EXPECT_EQ(win.asker.texts[1], "Tato funkce nebyla pro vybrané zařízení implementována");
    EXPECT_EQ(win.asker.texts[2], "Tato funkce nebyla pro vybrané zařízení implementována");
    for (const auto& c : win.backend->calls)
        EXPECT_FALSE(c.startsWith(QLatin1String("flash"))) << c.toStdString();
    win.s().CurrentAddress = 5;
    win.action("iPrecistFlash")->trigger();
    EXPECT_EQ(win.backend->calls.back(), QStringLiteral("flash 5"));
}

TEST(MainWindow, SettingsRoundTripThroughTheWindow)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("k.ini"));
    {
        QSettings s(file, QSettings::IniFormat);
        s.setValue(QStringLiteral("Com"), 4);
        s.setValue(QStringLiteral("Polozka1/Typ"), QStringLiteral("KZ 210"));
        s.setValue(QStringLiteral("Polozka1/Adresa"), 3);
        s.setValue(QStringLiteral("Polozka1/ssData"), QStringLiteral("/x/a.hex"));
    }
    TfmKZLoader::Options o;
    o.settingsFile = file;
    o.searchAtFirstPaint = false;
    {
        TfmKZLoader w(o);
        EXPECT_TRUE(w.findChild<QAction*>(QStringLiteral("iCOM4"))->isChecked());
        EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("lbSoubor1"))->text(), QStringLiteral("---|/x/a.hex|---"));
        EXPECT_EQ(w.findChild<QComboBox*>(QStringLiteral("adr1"))->currentText(), QStringLiteral("3"));
        w.findChild<QAction*>(QStringLiteral("iScanIBISAdresy"))->trigger();
        w.close();
    }
    QSettings s(file, QSettings::IniFormat);
    EXPECT_EQ(s.value(QStringLiteral("ScanIBISAdresy")).toBool(), false);
    EXPECT_EQ(s.value(QStringLiteral("Polozka10/Adresa")).toInt(), 99);
    EXPECT_EQ(s.value(QStringLiteral("Polozka1/ssData")).toString(), QStringLiteral("/x/a.hex"));
}

TEST(LoadDialogs, LoadReportText)
{
    Window win;
    win.vehicle();
    LoaderState& s = win.s();
    const int r210 = 1, r214 = 2, r100 = 3;
    ASSERT_EQ(s.t.row(r214).Typ, QStringLiteral("KZ 214"));
    s.t.row(r210).ssData = QStringLiteral("/f/a.hex");
    s.t.row(r210).ssProgram = QStringLiteral("/f/never.hex");   // kind 2: no program
    s.t.row(r214).ssProgram = QStringLiteral("/f/p.hex");
    s.t.row(r214).ssData = QStringLiteral("/f/b.hex");
    s.t.row(r100).ssData = QStringLiteral("/f/d.zpd");
    win.backend->loadCodes[QStringLiteral("/f/b.hex")] = 72;
    win.backend->loadCodes[QStringLiteral("/f/p.hex")] = 72;

    TfmNahravani* dlg = win.w->nahravaniDialog();
    dlg->prepare();
    EXPECT_FALSE(dlg->findChild<QCheckBox*>(QStringLiteral("cbProgram1"))->isEnabled());
    EXPECT_TRUE(dlg->findChild<QCheckBox*>(QStringLiteral("cbProgram2"))->isChecked());
    EXPECT_FALSE(dlg->findChild<QCheckBox*>(QStringLiteral("cbKonfigurace3"))->isChecked());   // no file
    dlg->buNahratClick();
    const QString want = QStringLiteral("Nahrávání panelů ukončeno.\r\n-----------------------------------------------"
                                        "\r\nKZ 210 (3): Data...................OK"
                                        "\r\nKZ 214 (5): Program..............Chyba nahrávání"
                                        "\r\nKZ 214 (5): Data...................Nebyl nahrán program"
                                        "\r\nKZ 100: Data...................OK");
    EXPECT_EQ(dlg->lastReport(), want);
    ASSERT_FALSE(win.asker.texts.empty());
    EXPECT_EQ(QString::fromStdString(win.asker.texts.back()), want);
    EXPECT_TRUE(std::find(win.backend->calls.begin(), win.backend->calls.end(),
                          QStringLiteral("Probíhá teplý start KZ 100")) != win.backend->calls.end());

    // Unticking the 214's data box keeps it unticked at the next opening.
    dlg->prepare();
    dlg->findChild<QCheckBox*>(QStringLiteral("cbData2"))->click();
    dlg->prepare();
    EXPECT_FALSE(dlg->findChild<QCheckBox*>(QStringLiteral("cbData2"))->isChecked());
}

TEST(LoadDialogs, EraseDialogChoices)
{
    Window win;
    win.vehicle();
    TfmMazani* dlg = win.w->mazaniDialog();
    dlg->prepare();
    ASSERT_EQ(dlg->lines().n, 3);
    auto* computer = dlg->findChild<QCheckBox*>(QStringLiteral("cbZarizeni3"));
    EXPECT_FALSE(computer->isChecked());
    EXPECT_FALSE(computer->isEnabled());
    auto* memory = dlg->findChild<QComboBox*>(QStringLiteral("cbPamet2"));
    EXPECT_EQ(memory->count(), 3);
    EXPECT_EQ(memory->currentText(), QStringLiteral("Databáze"));
    EXPECT_EQ(dlg->findChild<QComboBox*>(QStringLiteral("cbPamet1"))->count(), 1);
    memory->setCurrentIndex(0);
    win.backend->eraseCode = 68;
    dlg->buSmazatClick();
    const std::vector<QString> want = {"erase 3 0"};
    EXPECT_EQ(win.backend->calls, want);
    EXPECT_EQ(win.asker.texts.back(), "Mazání panelů ukončeno");
}

TEST(LoadDialogs, LoadItemDialogByKind)
{
    Window win;
    win.vehicle();
    TfmPolozka* dlg = win.w->polozkaDialog();
    QString offeredFilter;
    dlg->setFileChooser([&](const QString&, const QString& filter, const QString&) {
        offeredFilter = filter;
        return QStringLiteral("/f/new.hex");
    });
    dlg->prepare(1);   // KZ 210 at 3
    EXPECT_FALSE(dlg->findChild<QWidget*>(QStringLiteral("buProgram"))->isEnabled());
    EXPECT_FALSE(dlg->findChild<QWidget*>(QStringLiteral("buKonfigurace"))->isEnabled());
    EXPECT_EQ(dlg->findChild<QLabel*>(QStringLiteral("lbAdresa"))->text(), QStringLiteral("3"));
    dlg->chooseData();
    EXPECT_EQ(offeredFilter, QStringLiteral("IntelHEX|*.hex|Všechny soubory|*.*"));
    EXPECT_EQ(win.s().t.row(1).ssData, QStringLiteral("/f/new.hex"));
    dlg->prepare(3);   // KZ 100
    EXPECT_TRUE(dlg->findChild<QWidget*>(QStringLiteral("buKonfigurace"))->isEnabled());
    EXPECT_EQ(dlg->findChild<QLabel*>(QStringLiteral("lbAdresa"))->text(), QStringLiteral("---"));
    dlg->chooseData();
    EXPECT_EQ(offeredFilter, QStringLiteral("ZPD(ZPF) soubory|*.zpd;*.zpf|Všechny soubory|*.*"));
}

TEST(LoadDialogs, AnnouncerProgramVariantIsChecked)
{
    Window win;
    win.backend->link.local = 2;
    win.backend->link.announcerIdent = "Hlasic v1.1 ";
    win.w->SearchDevices();
    ASSERT_EQ(win.s().t.row(1).Typ, QStringLiteral("KZ 200"));
    const QString wrong = win.dir.filePath(QStringLiteral("wrong.hex"));
    const QString right = win.dir.filePath(QStringLiteral("right.hex"));
    for (auto [path, variant] : {std::pair{wrong, "32"}, std::pair{right, "31"}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(":10000000010203040506070809") + variant + "AB\r\n:00000001FF\r\n");
    }
    TfmPolozka* dlg = win.w->polozkaDialog();
    std::vector<QString> offers = {wrong, right};
    QString title;
    dlg->setFileChooser([&](const QString& t, const QString&, const QString&) {
        title = t;
        QString f = offers.front();
        offers.erase(offers.begin());
        return f;
    });
    dlg->prepare(1);
    EXPECT_EQ(dlg->findChild<QLabel*>(QStringLiteral("lbZarizeni"))->text(), QStringLiteral("KZ 200 (Intel)"));
    win.asker.replies = {kezo::Reply::Retry};
    dlg->chooseProgram();
    EXPECT_EQ(title, QStringLiteral("Program (Intel)"));
    ASSERT_EQ(win.asker.texts.size(), 1u);
    EXPECT_EQ(win.asker.texts[0], "Nesouhlasí verze programu\r\nEPROM: 1 (Intel)\r\nProgram: 2");
    EXPECT_EQ(win.s().t.row(1).ssProgram, right);

    offers = {wrong};
    win.asker.replies = {kezo::Reply::Cancel};
    dlg->chooseProgram();
    EXPECT_EQ(win.s().t.row(1).ssProgram, right);   // Cancel keeps the former file
}

TEST(MainWindow, ZebEditionShowsTheOemNames)
{
    Window win(QStringLiteral("ZEB Loader 1.0"));
    win.w->setDeviceList({{"3", "ZEB čelo", "přední panel"}, {"5", "ZEB bok", "boční panel"}, {"10", "ZEB PC", "počítač"}});
    win.vehicle();
    EXPECT_EQ(win.zar(1)->currentText(), QStringLiteral("ZEB čelo"));
    EXPECT_EQ(win.zar(1)->toolTip(), QStringLiteral("přední panel"));
    EXPECT_EQ(win.s().t.row(1).Typ, QStringLiteral("KZ 210"));   // the model stays for the rules
    EXPECT_EQ(win.s().t.device(16).TypOEM, QStringLiteral("ZEB PC"));
    win.zar(2)->setEditText(QStringLiteral("ZEB jiný"));
    EXPECT_EQ(win.s().t.row(2).TypOEM, QStringLiteral("ZEB jiný"));
    EXPECT_EQ(win.s().t.row(2).Typ, QStringLiteral("KZ 214"));

    TfmNahravani* dlg = win.w->nahravaniDialog();
    dlg->prepare();
    EXPECT_EQ(dlg->findChild<QCheckBox*>(QStringLiteral("cbZarizeni1"))->text(), QStringLiteral("ZEB čelo"));
}

TEST(LoadDialogs, LookOfTheDialogs)
{
    if (kezo::test::shotFolder().isEmpty())
        GTEST_SKIP() << "set KEZO_SHOTS to a folder to get the pictures";
    Window win;
    win.vehicle();
    win.s().t.row(1).ssData = QStringLiteral("/data/linka12.hex");
    win.w->nahravaniDialog()->prepare();
    kezo::test::saveShot(*win.w->nahravaniDialog(), QStringLiteral("kzloader-vehicle-nahravani"));
    win.w->mazaniDialog()->prepare();
    kezo::test::saveShot(*win.w->mazaniDialog(), QStringLiteral("kzloader-vehicle-mazani"));
    win.w->polozkaDialog()->prepare(2);
    kezo::test::saveShot(*win.w->polozkaDialog(), QStringLiteral("kzloader-vehicle-polozka"));
}

TEST(MainWindow, ModelCombosOfferTheDeviceList)
{
    Window win;
    const QString list = win.dir.filePath(QStringLiteral("Zarizeni_cz.txt"));
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("KZ 210|vnit\xF8n\xED panel\r\nKZ 100|palubn\xED po\xE8\xEDta\xE8\r\n");
    }
    win.w->useDeviceList(list, QString());
    ASSERT_EQ(win.zar(4)->count(), 2);
    EXPECT_EQ(win.zar(4)->itemText(1), QStringLiteral("KZ 100"));
    win.cb(4)->click();
    win.type(win.adr(4), "2");
    win.zar(4)->setEditText(QStringLiteral("KZ 210"));
    EXPECT_EQ(win.zar(4)->toolTip(), QStringLiteral("vnitřní panel"));
    EXPECT_TRUE(win.asker.texts.empty());
}

TEST(MainWindow, SearchCommandScansEvenWhenScanningIsOff)
{
    Window win;
    win.backend->link.panels[3] = FakePanel{};
    win.action("iScanIBISAdresy")->trigger();
    EXPECT_FALSE(win.s().settings.ScanIBISAdresy);
    win.w->SearchDevices();
    EXPECT_EQ(win.s().t.Periferie[3].Pritomen, 0);
    win.action("iSearchDevices")->trigger();
    EXPECT_EQ(win.s().t.row(1).Typ, QStringLiteral("KZ 210"));
    EXPECT_EQ(win.s().t.row(1).Adresa, 3);
    EXPECT_FALSE(win.s().settings.ScanIBISAdresy);   // restored after the one search
    EXPECT_FALSE(win.action("iScanIBISAdresy")->isChecked());
}

TEST(MainWindow, AddressBoxTypedKeyByKey)
{
    Window win;
    win.w->setAsker(nullptr); // real message boxes: they take the focus from the box as they come up
    win.w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win.w.get()));
    win.cb(1)->click();
    win.cb(2)->click();
    kzloader::test::BoxWatch watch;
    QComboBox* adr = win.adr(2);
    win.type(win.adr(1), "7");
    const struct {
        const char* keys;
        const char* shown;
        int address;
        size_t boxes;
    } cases[] = {
        {"g", "", 99, 0},     // a non-digit into the empty box leaves it empty
        {"b", "B", 11, 0},    // a digit shows upper-case, selected
        {"g", "", 99, 0},     // ... so the next key replaces it: a non-digit clears
        {"g", "", 99, 0},
        {"c", "C", 12, 0},
        {"7", "0", 12, 1},    // another row's address: one message, the box shows "0", the row keeps its address
        {"3", "3", 3, 0},     // the next key replaces the "0"
        {"77", "0", 3, 2},    // each typed duplicate is one message
    };
    for (const auto& c : cases) {
        watch.boxes.clear();
        win.type(adr, c.keys);
        adr->clearFocus();
        // what the box and the row show once the keys' messages have come and been answered
        kezo::test::waitUntil([&] {
            return adr->currentText() == QLatin1String(c.shown) && win.s().t.row(2).Adresa == c.address &&
                   watch.boxes.size() >= c.boxes;
        });
        kezo::test::settle();
        EXPECT_EQ(adr->currentText(), QString::fromLatin1(c.shown)) << c.keys;
        EXPECT_EQ(win.s().t.row(2).Adresa, c.address) << c.keys;
        ASSERT_EQ(watch.boxes.size(), c.boxes) << c.keys;
        for (const auto& b : watch.boxes)
            EXPECT_EQ(b.text, QStringLiteral("Zařízení s adresou $7 již bylo zadáno"));
    }
    // Picking an address from the list is one change too.
    watch.boxes.clear();
    adr->setFocus();
    adr->lineEdit()->selectAll();
    QTest::keyClick(adr, Qt::Key_Backspace);
    EXPECT_EQ(win.s().t.row(2).Adresa, 99);
    emit adr->textActivated(QStringLiteral("7"));
    EXPECT_EQ(watch.boxes.size(), 1u);
    emit adr->textActivated(QStringLiteral("5"));
    EXPECT_EQ(win.s().t.row(2).Adresa, 5);
    EXPECT_EQ(watch.boxes.size(), 1u);
}
