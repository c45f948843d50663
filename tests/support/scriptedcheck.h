#pragma once
// A check message dialog for dKEZO tests: answers from a queue (check questions default to Continue, the
// two-answer questions to their second answer) and records every question as "line1|line2".
#include "dbmanager/core/checkdialog.h"

#include <deque>
#include <string>
#include <vector>

namespace kezo::test {

class ScriptedCheck : public kezo::dkezo::CheckDialog {
public:
    std::deque<int> answers;
    bool answerForAll = false; // what the "don't report" box is given back as
    std::vector<std::string> lines;

    void setCheckCaption(const std::string&) override {}
    int showCheckQuestion(const std::string& l1, const std::string& l2) override
    {
        lines.push_back(l1 + "|" + l2);
        return next(First);
    }
    int showCheckError(const std::string& l1, const std::string& l2, const std::string&, const std::string&, bool,
                       bool& all) override
    {
        lines.push_back(l1 + "|" + l2);
        all = answerForAll;
        return next(Second);
    }

private:
    int next(int fallback)
    {
        if (answers.empty())
            return fallback;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
};

} // namespace kezo::test
