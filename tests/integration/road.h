#pragma once
// The main road of one stop name through the suite, as each program's core library runs it: dKEZO's data module
// writes the data set file, gKEZO1's stop editor takes the names into its panel database and the panel image is
// written as Intel HEX, which KZLoader uploads into a panel (tests/integration/loader_test.cpp). Each step works
// on files only, as the programs do.
#include "common/core/asker.h"
#include "dbmanager/core/checkdialog.h"
#include "dbmanager/core/datamod.h"
#include "inner/core/edzastcore.h"
#include "inner/core/edzasthost.h"
#include "inner/core/paneldatabase.h"
#include "support/scriptedasker.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

namespace road {

// A check dialog that interrupts every question (a generation of stops alone asks none).
class SilentCheck : public kezo::dkezo::CheckDialog {
public:
    std::vector<std::string> lines;
    void setCheckCaption(const std::string&) override {}
    int showCheckQuestion(const std::string& l1, const std::string& l2) override
    {
        lines.push_back(l1 + "|" + l2);
        return 1;
    }
    int showCheckError(const std::string& l1, const std::string& l2, const std::string&, const std::string&, bool,
                       bool& all) override
    {
        lines.push_back(l1 + "|" + l2);
        all = false;
        return 2;
    }
};

// dKEZO without its windows: a data module over a fresh database in a working directory of its own.
class Dkezo {
public:
    explicit Dkezo(const QString& root);
    kezo::dkezo::TDataMod dm;
    kezo::test::ScriptedAsker asker;
    SilentCheck check;

    // The stops window: a new record with number and name, posted.
    void typeStop(int number, const QString& name);
    // The destinations window likewise (its section comes before the stops in both files).
    void typeDestination(int number, const QString& name);
    // File > Save as: the data set as a ZPD (type 3) or into the existing ZPF (type 2).
    void generate(const QString& file, int type);
};

// The glyph widths and autoformat rows of the test panel: the first row (font 5, 9 columns wide, spacing 1)
// fits a 12-character name into the whole panel (135 columns) but not into the stop window (100 columns); the
// second row (font 2, 5 columns, spacing 1) fits both.
inline constexpr int kWideFont = 5, kNarrowFont = 2, kStopWindowLast = 99;

// gKEZO1 without its windows: one panel database and the stop editor over it.
class Gkezo1 {
public:
    Gkezo1();
    std::unique_ptr<kezo::inner::PanelDatabase> db;
    kezo::test::ScriptedAsker asker;
    std::unique_ptr<kezo::inner::StandaloneEditorHost> host;
    std::unique_ptr<kezo::inner::StopEditorCore> stops;

    // The stop editor's "Načíst" (append false) or "Přidat" from a ZPD/ZPF file.
    bool importDataSet(const std::string& path, bool append = false);
    // File > Save as (.hex): true when the whole image was written.
    bool saveHex(const std::string& path);
};

// A stop record as gKEZO1 builds it from a name: font, spacing, the name in panel code, CR.
std::string stopRecord(int font, int spacing, const std::string& panelText);

// A ZPF as the on-board computer's configuration tool leaves it: magic, a configuration part of patterned bytes
// with a valid check word, no sections.
std::vector<uint8_t> emptyZpf();

// The data bytes of an Intel HEX file laid out from address 0 (gaps 0xFF); empty when the file is not valid.
std::vector<uint8_t> hexImageBytes(const std::string& hexText);

} // namespace road
