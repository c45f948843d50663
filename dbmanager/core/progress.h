#pragma once
// The main window's progress display as long operations see it. Steps process pending window events, which
// is where a click on the "Interrupt" button sets the data module's cancel flag.
#include <string>

namespace kezo::dkezo {

class ProgressDisplay {
public:
    virtual ~ProgressDisplay() = default;
    virtual void progressStart(const std::string& title) = 0; // bars to 0, first bar and Interrupt shown
    virtual void progressStep(int position) = 0;              // first bar, 0..60
    virtual void progressStep2(int position) = 0;             // second bar, 0..100, shown
    virtual void progressText2(const std::string& text) = 0;  // the right-hand text
    virtual void progressClear2() = 0;                        // both texts emptied, second bar hidden
    virtual void progressEnd() = 0;                           // everything hidden
};

// For operations run without a window.
class NullProgress : public ProgressDisplay {
public:
    void progressStart(const std::string&) override {}
    void progressStep(int) override {}
    void progressStep2(int) override {}
    void progressText2(const std::string&) override {}
    void progressClear2() override {}
    void progressEnd() override {}
};

} // namespace kezo::dkezo
