/*
 * Stands in for the windows and frame that the slot-table core drives, so a test can run the core
 * and then read back what it asked for. The frame owns the panels it creates and hands out raw
 * pointers; the same pointer comes back on destruction and frees the panel. Values the core reads,
 * such as isModified or saveAnswer, are set by the test beforehand. `set` must point at the
 * PanelSet before the first window is created, because creation and lookup both read the slot
 * through it.
 */
#pragma once
// Fake panel windows and frame for the slot-table tests: they record what the core asked of the frame.
#include "simulator/core/panelslots.h"

#include <memory>
#include <string>
#include <vector>

namespace kezo::kez::test {

struct FakePanel : PanelWindow {
    int slot = 0;
    bool isModified = false;
    int t = 0, l = 0;
    bool readEnded = false;
    std::string path;
    IbisListen listen;
    bool popupRestored = false;
    bool toldClosing = false;

    bool modified() const override { return isModified; }
    int top() const override { return t; }
    int left() const override { return l; }
    void moveTo(int top, int left) override
    {
        t = top;
        l = left;
    }
    bool imageReadEnded() const override { return readEnded; }
    std::string imagePath() const override { return path; }
    IbisListen listens() const override { return listen; }
    void restorePopupMenu() override { popupRestored = true; }
    void frameClosing() override { toldClosing = true; }
};

struct FakeFrame : FrameHost {
    PanelSet* set = nullptr;
    // Sole owner of the panels: erasing an entry deletes the panel, and raw pointers to it dangle
    // from then on.
    std::vector<std::unique_ptr<FakePanel>> alive;
    std::vector<int> created;   // slots, in creation order
    int destroyed = 0;
    bool timerRunning = false;
    bool closed = false;
    int ibisUpdates = 0;
    bool saveAnswer = true;
    int saveDialogs = 0;
    // Cascade position: the first new window opens at 0,0, the second at 20,20. Destroying one
    // doesn't step it back.
    int nextTop = 0;

    PanelWindow* createPanelWindow(int slot) override
    {
        auto p = std::make_unique<FakePanel>();
        p->slot = slot;
        const TPanelSlot& s = set->slot(slot);
        // A loading window goes to its slot's place and takes the slot's image; a new one cascades.
        if (set->Loading) {
            p->t = s.Top;
            p->l = s.Left;
            p->path = s.FileName;
        } else {
            p->t = p->l = nextTop;
            nextTop += 20;
        }
        created.push_back(slot);
        alive.push_back(std::move(p));
        return alive.back().get();
    }
    void destroyPanelWindow(PanelWindow* panel) override
    {
        ++destroyed;
        std::erase_if(alive, [&](const auto& p) { return p.get() == panel; });
    }
    void startTimer() override { timerRunning = true; }
    void stopTimer() override { timerRunning = false; }
    void closeFrame() override { closed = true; }
    void updateIbisFields() override { ++ibisUpdates; }
    bool saveSetDialog() override
    {
        ++saveDialogs;
        return saveAnswer;
    }
    // The downcast holds because slots get their panels from createPanelWindow; a null Panel gives
    // null.
    FakePanel* panel(int slot) const { return static_cast<FakePanel*>(set->slot(slot).Panel); }
};

} // namespace kezo::kez::test
