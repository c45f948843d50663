#pragma once
// The five live IBIS value boxes of the frame (l, lA, z, zC, zD): their values, formats and typing rules, and what
// a panel reads from them. The window only shows the texts and passes the keys.
#include "simulator/core/panelslots.h"

#include <array>
#include <string>

namespace kezo::kez {

struct IbisBoxSpec {
    const char* command;
    int digits; // edit's maximum length and display width ("%3.3d" or "%4.4d")
    int max;    // the up-down's maximum
};
const std::array<IbisBoxSpec, kIbisBoxCount>& ibisBoxSpecs();

class IbisValues {
public:
    // What a key typed into a box does.
    enum class Key { Pass, Swallow };

    int value(IbisBox box) const { return m_values[size_t(box)]; }
    // The box's display text of its value ("007").
    std::string text(IbisBox box) const;
    // The up-down was clicked to `position`: the new value and its text (the edit is left).
    std::string upDown(IbisBox box, int position);
    // Edit_xKeyPress. Backspace passes; a digit passes and sets Typing; Enter clears Typing and takes the edit's
    // number (`editText` without the key) when the edit is not empty; anything else is swallowed.
    Key key(IbisBox box, char key, const std::string& editText);
    // Edit_xExit: the text the edit is rewritten with (typed digits not confirmed by Enter are dropped).
    std::string leave(IbisBox box);

    // Set while digits were typed and not confirmed; the panels take no values meanwhile.
    bool Typing = false;

    // Timer2Timer's reading for a panel: false while Typing. Line from l, then lA (wins); destination from z, then
    // zC; stop from zD. Values the panel does not listen to are left alone.
    bool read(const IbisListen& listen, int& line, int& destination, int& stop) const;

private:
    std::array<int, kIbisBoxCount> m_values{};
};

} // namespace kezo::kez
