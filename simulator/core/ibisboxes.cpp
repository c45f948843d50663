/*
 * Keeps the five box values and turns keys, up-down clicks and panel reads into changes or copies
 * of them. Digits set Typing, which blocks read until Enter or leave clears it. Only Enter and the
 * up-down change a value.
 */
#include "simulator/core/ibisboxes.h"

#include <algorithm>
#include <cstdio>

namespace kezo::kez {

// Indexed by IbisBox, so the rows must keep the order of that enum.
const std::array<IbisBoxSpec, kIbisBoxCount>& ibisBoxSpecs()
{
    static const std::array<IbisBoxSpec, kIbisBoxCount> specs{{
        {"l", 3, 999},
        {"lA", 4, 9999},
        {"z", 3, 999},
        {"zC", 4, 9999},
        {"zD", 4, 9999},
    }};
    return specs;
}

std::string IbisValues::text(IbisBox box) const
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", ibisBoxSpecs()[size_t(box)].digits, value(box));
    return buf;
}

std::string IbisValues::upDown(IbisBox box, int position)
{
    m_values[size_t(box)] = std::clamp(position, 0, ibisBoxSpecs()[size_t(box)].max);
    return text(box);
}

IbisValues::Key IbisValues::key(IbisBox box, char key, const std::string& editText)
{
    if (key == '\b')
        return Key::Pass;
    if (key == '\r') {
        Typing = false;
        const IbisBoxSpec& spec = ibisBoxSpecs()[size_t(box)];
        // The length check limits the text to four digits, so std::stoi cannot overflow. Text that
        // fails the test leaves the old value, though Typing is already cleared.
        if (!editText.empty() && editText.size() <= size_t(spec.digits) &&
            editText.find_first_not_of("0123456789") == std::string::npos)
            m_values[size_t(box)] = std::min(std::stoi(editText), spec.max);
        return Key::Swallow;
    }
    if (key >= '0' && key <= '9') {
        Typing = true;
        return Key::Pass;
    }
    return Key::Swallow;
}

std::string IbisValues::leave(IbisBox box)
{
    Typing = false;
    return text(box);
}

bool IbisValues::read(const IbisListen& listen, int& line, int& destination, int& stop) const
{
    // The caller's variables stay untouched here.
    if (Typing)
        return false;
    if (listen.l)
        line = value(BoxL);
    if (listen.lA)
        line = value(BoxLA);
    if (listen.z)
        destination = value(BoxZ);
    if (listen.zC)
        destination = value(BoxZC);
    if (listen.zD)
        stop = value(BoxZD);
    return true;
}

} // namespace kezo::kez
