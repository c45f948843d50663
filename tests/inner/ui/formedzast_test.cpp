#include "inner/ui/formedzast.h"

#include "support/scriptedasker.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::inner;

namespace {

std::string B(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += char(b);
    return s;
}

// Remembers whether the editor counted its dialog as open while a question was asked.
class WatchingAsker : public test::ScriptedAsker {
public:
    std::function<bool()> dialogOpen;
    std::function<void()> onAsk;
    std::vector<bool> openDuringAsk;
    Reply ask(std::string_view text, Buttons buttons, Severity severity) override
    {
        openDuringAsk.push_back(dialogOpen && dialogOpen());
        if (onAsk)
            onAsk();
        return ScriptedAsker::ask(text, buttons, severity);
    }
};

struct FormEdZAST : testing::Test {
    std::unique_ptr<PanelDatabase> db = [] {
        auto d = std::make_unique<PanelDatabase>();
        d->KeyTable = DefaultKeyTable();
        for (int c = 32; c < 256; ++c)
            d->Fonts[3][size_t(c)].reset(3, 7);
        for (auto& r : d->AutoformatTable)
            r = {255, 255, 0};
        d->AutoformatTable[0] = {3, 1, 0};
        return d;
    }();
    StandaloneEditorHost host{db->ZASTAVKY, ItemKind::Stops};
    WatchingAsker asker;
    std::unique_ptr<TFormEdZAST> form = std::make_unique<TFormEdZAST>(*db, host, asker);

    template <typename T>
    T* child(const char* name)
    {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void SetUp() override { asker.dialogOpen = [this] { return form->dialogOpen(); }; }
};

} // namespace

TEST_F(FormEdZAST, TypedStopTextIsStoredUnderItsKey)
{
    form->show();
    EXPECT_FALSE(form->isModal());
    QTest::keyClicks(child<QLineEdit>("Edit1"), QStringLiteral("Ab"));
    EXPECT_TRUE(form->modified());
    QTest::keyClicks(child<QLineEdit>("EditN"), QStringLiteral("5"));
    QTest::mouseClick(child<QPushButton>("ButtonULOZ"), Qt::LeftButton);
    ASSERT_EQ(db->ZASTAVKY.count(), 1);
    EXPECT_EQ(db->ZASTAVKY.entry(0), "0005  " + B({0xE3, 0xB1, 'A', 'b', 0x0D}));
    EXPECT_EQ(child<QLineEdit>("EditN")->text(), QStringLiteral("0005"));
    EXPECT_FALSE(form->modified());
    EXPECT_TRUE(host.documentModified());
    // the MNEMO grid shows the same record
    auto* grid = child<QTableWidget>("StringGrid1");
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral(" f3 m1 'Ab' CR"));
}

TEST_F(FormEdZAST, NumberBoxRefusesXForTypeOnePanels)
{
    db->PanelType = 1;
    auto* n = child<QLineEdit>("EditN");
    QTest::keyClicks(n, QStringLiteral("X1"));
    EXPECT_EQ(n->text(), QStringLiteral("1"));
    n->clear();
    db->PanelType = 0;
    QTest::keyClicks(n, QStringLiteral("xx1"));
    EXPECT_EQ(n->text(), QStringLiteral("XX"));
}

TEST_F(FormEdZAST, MnemoSyntaxErrorIsReportedWithItsDialogCounted)
{
    form->show();
    QTest::keyClicks(child<QLineEdit>("EditN"), QStringLiteral("7"));
    auto* pages = child<QTabWidget>("PageControl1");
    pages->setCurrentIndex(1);
    auto* grid = child<QTableWidget>("StringGrid1");
    grid->item(0, 1)->setText(QStringLiteral(" f3 'A' z"));
    QTest::mouseClick(child<QPushButton>("ButtonULOZ"), Qt::LeftButton);
    EXPECT_TRUE(db->ZASTAVKY.empty());
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "Syntaktická chyba v mnemo jazyce: \rChybí koncové CR");
    EXPECT_EQ(asker.openDuringAsk, std::vector<bool>{true});
    EXPECT_FALSE(form->dialogOpen());

    grid->item(0, 1)->setText(QStringLiteral(" f3 'A' LF"));
    grid->setRowCount(2);
    grid->setItem(1, 1, new QTableWidgetItem(QStringLiteral(" 'B' CR")));
    QTest::mouseClick(child<QPushButton>("ButtonULOZ"), Qt::LeftButton);
    ASSERT_EQ(db->ZASTAVKY.count(), 1);
    EXPECT_EQ(db->ZASTAVKY.data(0), B({0xE3, 'A', 0x0A, 'B', 0x0D}));
    EXPECT_TRUE(child<QPushButton>("ButtonUKAZKA")->isVisibleTo(form.get()));
}

TEST_F(FormEdZAST, LeavingMnemoAsksWhenTheTextPageCannotHoldIt)
{
    form->ShowRecord(3, B({0xE3, 'A', 0x0A, 'B', 0x0D}));
    auto* pages = child<QTabWidget>("PageControl1");
    EXPECT_EQ(pages->currentIndex(), 1);
    asker.replies = {Reply::No};
    pages->setCurrentIndex(0);
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(asker.texts.at(0),
              "Textová editaci poruší některé konstrukce vytvořené v mnemo jazyce\rPřesto přepnout?");
}

TEST_F(FormEdZAST, EquivalentBoxAndDeleteAll)
{
    db->EquivalentsMode = 1;
    form->ShowEquivalent(true);
    form->show();
    QTest::keyClicks(child<QLineEdit>("Edit1"), QStringLiteral("Name"));
    EXPECT_EQ(child<QLineEdit>("EditEKVI")->text(), QStringLiteral("Name"));
    QTest::keyClicks(child<QLineEdit>("EditEKVI"), QStringLiteral("2"));
    EXPECT_FALSE(child<QToolButton>("SpeedButtonEKVI")->isChecked());
    QTest::keyClicks(child<QLineEdit>("EditN"), QStringLiteral("1"));
    QTest::mouseClick(child<QPushButton>("ButtonULOZ"), Qt::LeftButton);
    ASSERT_EQ(db->ZASTAVKY.count(), 1);
    EXPECT_EQ(db->ZASTAVKY.data(0), B({0xE3, 0xB1, 'N', 'a', 'm', 'e', 0x0D}) + "Name2");

    host.setDocumentModified(false);
    form->MenuVymazatVsechnyClick();
    EXPECT_TRUE(db->ZASTAVKY.empty());
    EXPECT_TRUE(host.documentModified());
    EXPECT_TRUE(child<QLineEdit>("EditN")->text().isEmpty());
}

TEST_F(FormEdZAST, EscapeAndCloseOnlyHide)
{
    form->show();
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    form->show();
    form->CloseEditor();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(FormEdZAST, ClosesOnDeactivationButNotWhileItsDialogIsOpen)
{
    db->ZASTAVKY.insert("0004", B({0xE3, 'A', 0x0D}));
    form->show();
    form->ShowRecord(4, db->ZASTAVKY.data(0));
    form->EnableDataMenus(true); // as the main window does after opening a file
    bool visibleDuringQuestion = false;
    asker.onAsk = [&] {
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(form.get(), &deactivate);
        visibleDuringQuestion = form->isVisible();
    };
    asker.replies = {Reply::No};
    form->findChild<QAction*>(QStringLiteral("MenuVymazatJednu"))->trigger();
    EXPECT_EQ(asker.texts.at(0), "Skutečně vymazat zastávku 0004 ?");
    EXPECT_TRUE(visibleDuringQuestion);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(db->ZASTAVKY.count(), 1);

    asker.onAsk = nullptr;
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(form.get(), &deactivate);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(db->ZASTAVKY.data(0), B({0xE3, 'A', 0x0D})); // the record is not lost
}

TEST_F(FormEdZAST, GridKeysEditRowsAndDemonstrationStops)
{
    form->show();
    form->ShowRecord(9, B({0xE3, 'A', 0x0A, 0xE3, 'B', 0x0A, 0xE3, 'C', 0x0D}));
    auto* grid = child<QTableWidget>("StringGrid1");
    ASSERT_EQ(grid->rowCount(), 3);
    grid->setCurrentCell(1, 1);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_TRUE(form->modified());
    QTest::mouseClick(child<QPushButton>("ButtonULOZ"), Qt::LeftButton);
    ASSERT_EQ(db->ZASTAVKY.count(), 1);
    EXPECT_EQ(db->ZASTAVKY.data(0), B({0xE3, 'A', 0x0A, 0xE3, 'C', 0x0D}));

    grid->setCurrentCell(0, 1);
    QTest::keyClick(grid, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(0, 1)->text(), QString());

    auto* demo = child<QPushButton>("ButtonUKAZKA");
    ASSERT_TRUE(demo->isVisibleTo(form.get()));
    QTest::mouseClick(demo, Qt::LeftButton);
    EXPECT_EQ(demo->text(), QStringLiteral("STOP"));
    EXPECT_FALSE(child<QPushButton>("ButtonULOZ")->isEnabled());
    form->demonstrationDone();
    EXPECT_EQ(demo->text(), QStringLiteral("UKÁZKA"));
    EXPECT_TRUE(child<QPushButton>("ButtonULOZ")->isEnabled());
}
