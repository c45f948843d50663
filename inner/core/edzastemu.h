#pragma once
// The item editors' host over the display emulator: previews go to the emulator's windows; the main window's
// part is kept as in StandaloneEditorHost until the main window overrides it.
#include "inner/core/edzasthost.h"
#include "inner/core/emulator.h"

namespace kezo::inner {

class EmulatorEditorHost : public StandaloneEditorHost {
public:
    EmulatorEditorHost(Emulator& emulator, ItemKind kind)
        : StandaloneEditorHost(emulator.panel().list(kind), kind), m_emulator(emulator)
    {
    }

    void showItem(int window, const std::string& code, int row, int halt) override
    {
        switch (window) {
        case WinLine: m_emulator.ShowLine(code, row); break;
        case WinDestination: m_emulator.ShowDestination(code, row, halt); break;
        case WinMim: m_emulator.ShowMim(code, row, halt); break;
        default: m_emulator.ShowStop(code, row, halt); break;
        }
    }
    void selectCycleHalf(int kind) override { m_emulator.SelectCycleHalf(kind); }
    void clearCycleHalf() override { m_emulator.ClearCycleHalf(); }
    // Editing mode is the window without its demonstration flag: a running text stands still at CharLimit.
    void setEditing(int window, bool on) override
    {
        if (on)
            m_emulator.panel().window(window).Demo = 0;
    }
    void setDemo(int window, bool on) override
    {
        DisplayWindow& w = m_emulator.panel().window(window);
        w.Demo = on ? 1 : 0;
        if (on)
            w.CharLimit = int(w.Text.size());
    }

private:
    Emulator& m_emulator;
};

} // namespace kezo::inner
