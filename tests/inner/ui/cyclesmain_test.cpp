// The supplementary-text and cycle editors inside the main window: what they make plays in the cycle preview,
// survives saving and opening the image, and the cycle check stops a save until a missing text exists.
#include "inner/core/emulator.h"
#include "inner/ui/formedcykl.h"
#include "inner/ui/formeddopln.h"
#include "inner/ui/formkonf.h"
#include "inner/ui/formmain.h"
#include "common/ui/updown.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"
#include "newpanelwindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace kezo;
using namespace kezo::inner;

namespace {

// Runs `work` on the modal window the next command opens, then closes it; gives the window's name.
QString whileModal(const std::function<void(QWidget&)>& work, const std::function<void()>& command)
{
    QString name;
    QTimer::singleShot(0, [&] {
        QWidget* m = QApplication::activeModalWidget();
        if (!m)
            return;
        name = m->objectName();
        work(*m);
        m->close();
    });
    command();
    return name;
}

template <typename T>
T* child(QWidget& w, const char* name)
{
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

} // namespace

TEST(MainWindowCycles, TextsAndACycleFromTheEditorsPlaySaveAndOpenAgain)
{
    QTemporaryDir dir;
    test::ScriptedAsker asker;
    QStringList saves{dir.filePath("panel")};
    auto w = test::newPanelWindow(asker, saves);
    PanelDatabase& db = w->panel();
    test::giveGlyphs(db);

    // A type-2 panel: its configuration opens the cycle editor once.
    TFormKONF* k = w->formKonf();
    k->LoadFromPanel();
    k->ComboBoxFWChange(5);
    k->ComboBoxPanelChange(2);
    EXPECT_EQ(whileModal([](QWidget&) {}, [k] { k->ButtonNASTAVClick(); }), "FormEdCykl");
    ASSERT_EQ(db.PanelType, 2);
    w->Modified = false;

    // Text 1 typed into the supplementary-text editor.
    EXPECT_EQ(whileModal(
                  [](QWidget& d) { child<QTableWidget>(d, "StringGrid1")->item(0, 1)->setText(QStringLiteral("'AB'")); },
                  [&w] { w->findChild<QAction*>("MenuEdDopln")->trigger(); }),
              "FormEdDOPLN");
    EXPECT_EQ(db.SupplementaryTexts[1], "AB");
    EXPECT_TRUE(w->Modified);

    // Cycle 0: its first step's left part of 40 columns shows text 1.
    w->Modified = false;
    EXPECT_EQ(whileModal(
                  [](QWidget& d) {
                      child<QSpinBox>(d, "SpinEditL")->setValue(40);
                      child<QComboBox>(d, "ComboBoxDopln")->setCurrentIndex(1);
                  },
                  [&w] { w->findChild<QAction*>("MenuEdCykl")->trigger(); }),
              "FormEdCykl");
    EXPECT_EQ(db.cycleHalf(0, 1, 1), (CycleHalf{40, 1, 0, 0, 4, 0, "0L"}));
    EXPECT_TRUE(w->Modified);

    // The cycle preview plays it.
    auto* cycle = w->findChild<TUpDown*>("UpDownCYKLUS");
    cycle->setPosition(0);
    w->UpDownCYKLUSClick();
    ClockInputs in;
    for (int i = 0; i < 5; ++i)
        w->emulator()->Timer1Timer(in);
    EXPECT_NE(db.Windows[WinCycleLeft].Text.find("AB"), std::string::npos); // after the autoformat's codes
    int lit = 0;
    for (int y = 0; y < kPanelRows; ++y)
        for (int c = 0; c < 40; ++c)
            lit += db.ShownPixels[size_t(y)][size_t(c)] == DotLit;
    EXPECT_GT(lit, 0);

    // Saved and opened again.
    asker.texts.clear();
    w->MenuUlozJakoClick();
    const QString file = dir.filePath("panel.hex");
    ASSERT_EQ(w->FileName, file);
    EXPECT_TRUE(asker.texts.empty());
    w->MenuZavritClick();
    EXPECT_EQ(db.SupplementaryHighest, 0);
    w->MenuFN1Click(1);
    ASSERT_EQ(w->FileName, file);
    EXPECT_EQ(db.SupplementaryTexts[1], "AB");
    EXPECT_EQ(db.cycleHalf(0, 1, 1), (CycleHalf{40, 1, 0, 0, 4, 0, "0L"}));

    // A cycle file naming text 9 is read; the save is refused until text 9 exists.
    PanelDatabase other;
    other.cycleHalf(2, 2, 1) = CycleHalf{30, 9, 0, 0, 0, 5, "x"};
    const QString cyk = dir.filePath("nine.cyk");
    ASSERT_TRUE(test::writeFile(cyk, cycleRecords(other)));
    auto* editor = w->findChild<TFormEdCykl*>("FormEdCykl");
    ASSERT_NE(editor, nullptr);
    editor->show();
    editor->importFile(cyk, 1);
    editor->close();
    EXPECT_TRUE(w->Modified);
    const std::string before = test::readFile(file);
    asker.texts.clear();
    w->findChild<QAction*>("MenuUloz")->trigger();
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "Upozornění:\rNačtený popis cyklů obsahuje odkaz na neexistující doplňkový "
                              "text(-y)!\r[ C2/0 ]");
    EXPECT_TRUE(w->Modified);
    EXPECT_EQ(test::readFile(file), before);

    whileModal([](QWidget& d) { child<QTableWidget>(d, "StringGrid1")->item(8, 1)->setText(QStringLiteral("'N'")); },
               [&w] { w->findChild<QAction*>("MenuEdDopln")->trigger(); });
    asker.texts.clear();
    w->findChild<QAction*>("MenuUloz")->trigger();
    EXPECT_TRUE(asker.texts.empty());
    EXPECT_FALSE(w->Modified);
    EXPECT_NE(test::readFile(file), before);
    w->MenuZavritClick();
    w->MenuFN1Click(1);
    EXPECT_EQ(db.SupplementaryTexts[9], "N");
    EXPECT_EQ(db.cycleHalf(2, 2, 1).SupplementaryText, 9);
    w.reset();
    QSettings("Kezo", "gKEZO1").clear();
}
