#pragma once
// Questions and notices that core code needs to put to the user. The windows implement it with message boxes;
// tests script the answers and read every text. Texts are UTF-8; "\r" is a line break.
#include <string>
#include <string_view>

namespace kezo {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Reply { Ok, Cancel, Yes, No, Retry };
enum class Severity { Information, Warning, Error, Question };

// The five answers of the overwrite question; closing the dialog counts as Storno.
enum class OverwriteReply { Overwrite, Skip, Storno, OverwriteAll, SkipAll };

class Asker {
public:
    virtual ~Asker() = default;
    virtual Reply ask(std::string_view text, Buttons buttons, Severity severity) = 0;
    virtual OverwriteReply askOverwrite(std::string_view text) = 0;

    void inform(std::string_view text) { ask(text, Buttons::Ok, Severity::Information); }
    void warn(std::string_view text) { ask(text, Buttons::Ok, Severity::Warning); }
    void error(std::string_view text) { ask(text, Buttons::Ok, Severity::Error); }
    bool confirm(std::string_view text) { return ask(text, Buttons::YesNo, Severity::Question) == Reply::Yes; }
};

// Passes questions on and counts those open, so that a window losing activation to its own dialog can tell.
class DialogCountingAsker : public Asker {
public:
    DialogCountingAsker(Asker& inner, int& open) : m_inner(inner), m_open(open) {}
    Reply ask(std::string_view text, Buttons buttons, Severity severity) override
    {
        ++m_open;
        const Reply r = m_inner.ask(text, buttons, severity);
        --m_open;
        return r;
    }
    OverwriteReply askOverwrite(std::string_view text) override
    {
        ++m_open;
        const OverwriteReply r = m_inner.askOverwrite(text);
        --m_open;
        return r;
    }

private:
    Asker& m_inner;
    int& m_open;
};

// Keeps an "all" answer of the overwrite question for the rest of one import.
class OverwriteSession {
public:
    explicit OverwriteSession(Asker& asker) : m_asker(asker) {}
    // Asks (unless an "all" answer holds) and tells whether to store the record; Storno also sets stopped().
    bool mayReplace(std::string_view question);
    bool stopped() const { return m_stopped; }
    void reset() { m_all = None; m_stopped = false; }

private:
    enum All { None, OverwriteEvery, SkipEvery };
    Asker& m_asker;
    All m_all = None;
    bool m_stopped = false;
};

} // namespace kezo
