#pragma once
// An Asker for tests: answers from a queue (default: Ok/Yes/Overwrite) and records every text it was shown.
#include "common/core/asker.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace kezo::test {

class ScriptedAsker : public kezo::Asker {
public:
    std::deque<kezo::Reply> replies;
    std::deque<kezo::OverwriteReply> overwriteReplies;
    std::vector<std::string> texts;
    std::function<void()> onAsk; // runs while a question is shown (a window's own dialog is open)

    kezo::Reply ask(std::string_view text, kezo::Buttons buttons, kezo::Severity) override
    {
        texts.emplace_back(text);
        if (onAsk)
            onAsk();
        if (!replies.empty()) {
            const auto r = replies.front();
            replies.pop_front();
            return r;
        }
        switch (buttons) {
        case kezo::Buttons::YesNo:
        case kezo::Buttons::YesNoCancel: return kezo::Reply::Yes;
        case kezo::Buttons::RetryCancel: return kezo::Reply::Cancel;
        default: return kezo::Reply::Ok;
        }
    }

    kezo::OverwriteReply askOverwrite(std::string_view text) override
    {
        texts.emplace_back(text);
        if (overwriteReplies.empty())
            return kezo::OverwriteReply::Overwrite;
        const auto r = overwriteReplies.front();
        overwriteReplies.pop_front();
        return r;
    }
};

} // namespace kezo::test
