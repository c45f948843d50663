#pragma once
// What the load and erase dialogs do with the rows: which files a kind takes, the line states that survive between
// openings, the load run with its report text, and the erase run that stops at the first failing device.
#include "loader/core/loaderstate.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace kzloader {

enum FileWhat { WhatData = 0, WhatProgram = 1, WhatConfig = 2 };

bool KindTakesConfig(int kind, bool itemDialog);   // kind 0 only in the load item dialog
bool KindTakesData(int kind);
bool KindTakesProgram(int kind);
// The data file dialog offers ZPD/ZPF for the computer and the announcer, Intel HEX for panels.
bool KindTakesDataSet(int kind);
bool HasFile(const QString& path);   // not empty and not "---"

// Rows shown by the dialogs: on, address at most 16, device present; in row order, at most 10.
std::vector<int> ShownRows(const LoaderState& s);

// Result text of a load (`data`: the data column of the table).
QString LoadResultText(int code, bool data);

struct LoadLine {
    uint8_t checked = 1;
    uint8_t row = NoRow;
    uint8_t config = 0, data = 2, program = 2;   // 0 not loadable, 1 loadable, 2 chosen
};
struct LoadLines {
    std::array<LoadLine, RowCount + 1> line{};   // 1-10
    int n = 0;
};

struct EraseLine {
    uint8_t checked = 1;
    uint8_t row = NoRow;
    uint8_t memory = 0;   // 0 "Celá Flash", 1 "Program", 2 "Databáze"
    bool enabled = true;
};
struct EraseLines {
    std::array<EraseLine, RowCount + 1> line{};
    int n = 0;
};

// Opening of the load dialog: reset when marked, rows of the lines, states adjusted by kind.
void OpenLoadLines(LoaderState& s, LoadLines& l);
// Whether a file box of a line starts checked (state 2 and a file).
bool FileChosen(uint8_t state, const QString& path);
void OpenEraseLines(LoaderState& s, EraseLines& l);
QStringList EraseMemoryChoices(int kind);

// The link operations the dialogs use.
class LoadOps {
public:
    virtual ~LoadOps() = default;
    virtual int loadFileIntoPanel(int address, const QString& path, FileWhat what) = 0;
    virtual int erasePanelFlash(int address, int memory) = 0;
    virtual void progressText(const QString& text) = 0;
    virtual void closeProgress() = 0;
    virtual void sleep(int ms) = 0;
};

// Loads every chosen file of every checked line and gives the closing message.
QString RunLoad(const LoaderState& s, const LoadLines& l, LoadOps& ops);
// Erases the checked lines until the first failure; gives the closing message.
QString RunErase(const LoaderState& s, const EraseLines& l, LoadOps& ops);

// The announcer's program variant: "Intel" for version "1", else "AMD".
QString AnnouncerVariant(const QString& verze);
// The variant character of an announcer program from its first line (characters 28-29 as a hexadecimal byte);
// nothing when the line is too short or not hexadecimal there.
std::optional<QChar> ProgramVariantChar(const QByteArray& firstLine);
// The refusal text when a program does not fit the announcer; empty when it fits.
QString AnnouncerProgramMismatch(const QString& verze, const QByteArray& firstLine);

} // namespace kzloader
