#pragma once
// gKEZO0's numbered texts (Czech, UTF-8) and the message helpers around them. Every part of the program adds its
// texts to the one table in strings.cpp.
#include "common/core/formatmsg.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace kezo::outer {

inline constexpr const char* kAppTitle = "gKEZO0";
inline constexpr const char* kProgramVersion = "1.21";

const StringTable& strings();
inline const std::string& resText(int id) { return strings().text(id); }
// FormatMsg with a string-table template: first "$" -> argument, first "|" -> CR.
inline std::string FormatMsg(int id, std::string_view argument) { return formatMsg(resText(id), argument); }
using kezo::formatMsg;

// Texts the code names by role where the program gives them no number of their own.
enum Text : int {
    TxtKz110Warning = 470,    // "Upozornění pro panely KZ110:"
    TxtKz110StopsBank = 471,  // "Přetečení adresy tabulky zastávek"
    TxtKz110Memory = 472,     // "Přetečení paměti panelu KZ110"
    TxtFormatStringsError = 473,
    TxtAutoformatInvalid = 474,
    TxtFontsIn = 475,         // progress "Vstup fontů"
    TxtDatabaseIn = 476,      // progress "Vstup databáze"
    TxtDatabaseOut = 477,     // progress "Výstup databáze"
    // main window
    TxtSaveChanges = 480,
    TxtSaveEquivalents = 481,
    TxtFileMissing = 482,
    TxtPanelDatabase = 483,
    TxtBinaryData = 484,
    TxtOpenTitle = 485,
    TxtSaveAsTitle = 486,
    TxtOnlyExisting = 487,
    TxtLine = 488,
    TxtDestination = 489,
    TxtStop = 490,
    TxtAbout1 = 491,
    TxtAbout2 = 492,
    TxtVersion = 493,
    // configuration and options dialogs
    TxtKonfCaption = 700, // pages 701-706, buttons 707-708, labels 709-720, boxes 721-727, buttons 728-730
    TxtKonfPages = 701,
    TxtKonfNastavit = 707,
    TxtKonfZrusit = 708,
    TxtKonfLabels = 709,
    TxtKonfBoxes = 721,
    TxtKonfBrowse = 728,
    TxtKonfNoneF = 729, // "žádná"
    TxtKonfNoneN = 730, // "žádné"
    TxtKonfProperties = 731, // 731-735
    TxtKonfCommands = 736,   // 736-750 in the order of the command boxes
    TxtKonfTypes = 751,      // 751-755
    TxtKonfMenu = 756,       // 756-758
    TxtAfMenu = 759,         // 759-761
    TxtAfHeadings = 762,     // 762-764
    TxtKodTitle = 765,
    TxtKodFilter = 766,
    TxtStringsTitle = 767,
    TxtStringsFilter = 768,
    TxtAfFilter = 769,
    TxtFwDowngrade = 770,
    TxtLineWindowBad = 771,
    TxtDestWindowBad = 772,
    TxtStopWindowBad = 773,
    TxtNoValue = 429,
    TxtOutOfRange = 430,
    TxtDestAbove999 = 427,
    TxtVolbyCaption = 780,
    TxtVolbyPage = 781,
    TxtVolbyEquivalents = 782,
    TxtVolbyModes = 783, // 783-785
    TxtTbkTitle = 786,
    TxtTable230Title = 787,
    TxtVerticalCentre = 788,
    TxtSaveWithoutConfirm = 789,
    TxtFlagNeeded = 790,
    // equivalents: a destination of the data set the panel lacks
    TxtEquivalentMissing = 407,
};

// An error carrying a string-table text (RaiseResError).
class ResError : public std::runtime_error {
public:
    explicit ResError(int id) : std::runtime_error(resText(id)), m_id(id) {}
    int id() const { return m_id; }

private:
    int m_id;
};
[[noreturn]] inline void RaiseResError(int id) { throw ResError(id); }

} // namespace kezo::outer
