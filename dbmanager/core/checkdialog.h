#pragma once
// The check message dialog as readers, imports and checks see it (UTF-8 texts).
#include <string>

namespace kezo::dkezo {

class CheckDialog {
public:
    enum Answer { Closed = 0, First = 1, Second = 2, Interrupt = 3 };
    virtual ~CheckDialog() = default;
    virtual void setCheckCaption(const std::string& caption) = 0;
    // "Continue" (1) or "Interrupt" (3; also when closed with Esc).
    virtual int showCheckQuestion(const std::string& line1, const std::string& line2) = 0;
    // Two caller-given answers (1, 2), "Interrupt" (3), or 0 when closed with Esc; `answerForAll` is the
    // "Next, don't report this error type" box, shown with its value and returned with the user's choice.
    virtual int showCheckError(const std::string& line1, const std::string& line2, const std::string& caption1,
                               const std::string& caption2, bool firstEnabled, bool& answerForAll) = 0;
};

} // namespace kezo::dkezo
