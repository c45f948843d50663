// Every KZLoader window at the size it opens with: captions and fields are readable, not cut.
#include "loader/ui/fmdialogibis.h"
#include "loader/ui/fmkzloader.h"
#include "loader/ui/fmmazani.h"
#include "loader/ui/fmnahravani.h"
#include "loader/ui/fmpolozka.h"
#include "loader/ui/fmzarizeni.h"
#include "loader/ui/linkwindows.h"
#include "fmkzloader_fakebackend.h"
#include "support/captionfit.h"
#include "support/scriptedasker.h"
#include "support/shots.h"
#include "support/testutil.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <functional>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kzloader;

// Opens the main window and each of its dialogs in turn and fails when a caption is cut or a
// window outgrows a 1280 x 1024 screen. A fake backend and a scripted asker stand in for the line
// and the user, so the device table fills without hardware. That state comes first, because the
// dialogs are prepared from the same window. Each window then goes through the `look` lambda,
// which shows it, fills it, measures it, saves a picture and hides it again before the next one
// opens.
TEST(LoaderLook, EveryWindowShowsItsCaptionsWhole)
{
    QTemporaryDir dir;
    TfmKZLoader::Options o;
    o.settingsFile = dir.filePath(QStringLiteral("kzloader.ini"));
    o.startFolder = dir.path();
    o.searchAtFirstPaint = false;
    TfmKZLoader w(o);
    kezo::test::ScriptedAsker asker;
    w.setAsker(&asker);
    // Works on the window's own device tables, so it has to be built after `w`.
    test::FakeBackend backend(w.state().t);
    w.setBackend(&backend);
    w.setDeviceList({{"", "KZ 100", "palubní počítač"}, {"", "KZ 310 Dranfel", "vnitřní panel"},
                     {"", "KZ 214", "flash panel"}, {"", "KZ 200", "hlásič"}});
    backend.link.local = 1;
    backend.link.panels[3] = test::FakePanel{};
    test::FakePanel flash;
    flash.version = "aV1.0 HW7510 FLASH 214";
    backend.link.panels[5] = flash;
    w.SearchDevices();
    // The path goes straight into the row's state, so ShowRowFiles(1) follows to bring it to the
    // window.
    w.state().t.row(1).ssData = QStringLiteral("/home/dispecink/data/linka12.hex");
    w.ShowRowFiles(1);
    w.findChild<QComboBox*>(QStringLiteral("zar4"))->setEditText(QStringLiteral("KZ 310 Dranfel"));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    // A failed ASSERT in here leaves only the lambda: the remaining windows are still looked at,
    // and `name` tells which one failed.
    auto look = [&](QWidget& window, const char* name, std::function<void()> fill = {}) {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << name;
        if (fill)
            fill();
        EXPECT_EQ(kezo::test::cutCaptionsText(window), "") << name;
        EXPECT_LE(window.width(), 1280) << name;
        // frameGeometry() counts the title bar and borders too, so at most 984 pixels may be used
        // with them; the width is measured without the frame.
        EXPECT_LE(window.frameGeometry().height(), 1024 - 40) << name;
        kezo::test::saveShot(window, QStringLiteral("kzloader-%1").arg(QLatin1String(name)));
        window.hide();
    };
    look(w, "main");
    TfmDialogIbis* ibis = w.ibisDialog();
    look(*ibis, "ibis", [ibis] {
        ibis->findChild<QLineEdit*>(QStringLiteral("EditPovel"))->setText(QStringLiteral("aV3#$8A[LF]"));
        ibis->findChild<QLineEdit*>(QStringLiteral("EditOdpoved"))
            ->setText(QStringLiteral("aV3 KZ 210 V2.14 23.05.2024 HW7510 FLASH 214 4MB 12.03.2024"));
    });
    w.nahravaniDialog()->prepare();
    look(*w.nahravaniDialog(), "nahravani");
    w.mazaniDialog()->prepare();
    look(*w.mazaniDialog(), "mazani");
    w.polozkaDialog()->prepare(1);
    look(*w.polozkaDialog(), "polozka");
    for (auto* info : w.findChildren<TfmInfo*>()) {
        info->SetInfoText(QStringLiteral("Probíhá identifikace zařízení...F"));
        look(*info, "info");
    }
    for (auto* progress : w.findChildren<TfmProgress*>()) {
        progress->SetInfoText(QStringLiteral("Nahrávání dat do KZ 214 na adrese $5..."));
        look(*progress, "progress");
    }
    for (auto* seznam : w.findChildren<TfmSeznam*>())
        look(*seznam, "seznam");
    for (auto* restart : w.findChildren<TfmRestart*>()) {
        restart->setWindowTitle(QStringLiteral("KZ 100"));
        look(*restart, "restart");
    }
    const QString list = dir.filePath(QStringLiteral("Zarizeni_cz.txt"));
    // Single-byte Czech text with CRLF ends, not UTF-8: F8 is ř, ED is í and E8 is č.
    ASSERT_TRUE(kezo::test::writeFile(list, "KZ 310 Dranfel|vnit\xF8n\xED panel s grafikou\r\nKZ 100|palubn\xED po\xE8\xEDta\xE8\r\n"));
    // On the stack with `w` as parent: it is destroyed before `w` and leaves its child list, so it
    // is not deleted twice.
    TfmZarizeni zarizeni(asker, list, QString(), false, &w);
    look(zarizeni, "zarizeni", [&] {
        // The grid's cells are readable too.
        QTableWidget* grid = zarizeni.grid();
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c)
                EXPECT_LE(grid->fontMetrics().horizontalAdvance(grid->item(r, c)->text()) + 8, grid->columnWidth(c))
                    << grid->item(r, c)->text().toStdString();
    });
    // `backend` is declared after `w` and so dies first; the window must let go of it here.
    w.setBackend(nullptr);
}
