/*
 * Decides record by record whether to store it, asking the user until an "all" answer or Storno
 * settles the rest.
 */
#include "common/core/asker.h"

namespace kezo {

bool OverwriteSession::mayReplace(std::string_view question)
{
    if (m_stopped)
        return false;
    if (m_all == OverwriteEvery)
        return true;
    if (m_all == SkipEvery)
        return false;
    switch (m_asker.askOverwrite(question)) {
    case OverwriteReply::Overwrite:
        return true;
    case OverwriteReply::Skip:
        return false;
    case OverwriteReply::OverwriteAll:
        m_all = OverwriteEvery;
        return true;
    case OverwriteReply::SkipAll:
        m_all = SkipEvery;
        return false;
    case OverwriteReply::Storno:
        break;
    }
    // From here each call returns false without asking, until reset() is called.
    m_stopped = true;
    return false;
}

} // namespace kezo
