#pragma once
// What the link operations need of the windows and of time: message boxes with their captions, the progress
// window, the two choice dialogs and sleeps. The windows implement these; tests record every call and do not
// really wait.
#include "common/core/asker.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kezo::loader {

// One message box. An empty caption means the application title.
struct Prompt {
    std::string text; // UTF-8, CR LF or CR for line breaks
    std::string caption;
    Buttons buttons = Buttons::Ok;
    Severity severity = Severity::Error;
};

class Prompts {
public:
    virtual ~Prompts() = default;
    virtual Reply show(const Prompt& prompt) = 0;

    void error(std::string_view text) { show({std::string(text), {}, Buttons::Ok, Severity::Error}); }
    void info(std::string_view text) { show({std::string(text), {}, Buttons::Ok, Severity::Information}); }
    void warn(std::string_view text, std::string_view caption)
    {
        show({std::string(text), std::string(caption), Buttons::Ok, Severity::Warning});
    }
};

// Shows prompts through a program's Asker (which captions its boxes with the application title).
class AskerPrompts : public Prompts {
public:
    explicit AskerPrompts(Asker& asker) : m_asker(asker) {}
    Reply show(const Prompt& p) override { return m_asker.ask(p.text, p.buttons, p.severity); }

private:
    Asker& m_asker;
};

// The progress window: caption, a label and a bar 0..32 (maximum settable).
class Progress {
public:
    virtual ~Progress() = default;
    virtual void setCaption(std::string_view) {}
    // Puts the text into the window and shows it (the bar starts at 0 when the window appears).
    virtual void setInfoText(std::string_view) {}
    virtual void setMaximum(int) {}
    virtual void setPosition(int) {}
    virtual void step() {}
    virtual void close() {}
    // Repaints the erasing dialog when it is open, otherwise the loading dialog.
    virtual void repaintDialogs() {}
};

class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleep(int ms) = 0;
};

// Blocks the calling thread, as the link operations do between commands.
class ThreadSleeper : public Sleeper {
public:
    void sleep(int ms) override;
};

// One database held in the on-board computer's flash.
struct DatabaseEntry {
    std::string name; // at most 20 characters
    uint32_t address = 0;
    uint32_t length = 0;
};

// The two choice dialogs of the computer loads.
class Choices {
public:
    virtual ~Choices() = default;
    // The database list: 1 overwrite ("Přemazat"), 2 append ("Přidat"), 0 cancelled.
    virtual int chooseDatabase(std::string_view caption, const std::vector<DatabaseEntry>& entries,
                               bool appendEnabled) = 0;
    // The restart choice: `choice` in/out (0 warm start, 1 cold start, 2 restart); true for OK.
    virtual bool chooseRestart(std::string_view caption, int& choice) = 0;
};

} // namespace kezo::loader
