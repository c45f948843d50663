/*
 * Index arithmetic for a selection that follows its list, plus the store, delete and replace steps
 * on an ItemList. A replace runs from ConfirmReplace through mayReplace to the Asker; a yes has
 * already removed the old entry, so the caller inserts afterwards.
 */
#include "common/core/itemstore.h"

#include <algorithm>

namespace kezo {

int selectionAfterInsert(int selected, int index)
{
    // An insert at the selected index pushes the item down: selected 3, index 3 gives 4.
    return selected >= 0 && selected >= index ? selected + 1 : selected;
}

int selectionAfterRemove(int selected, int index)
{
    if (selected == index)
        return -1;
    return selected > index ? selected - 1 : selected;
}

int storeUnderKey(ItemList& list, std::string_view key, std::string_view data)
{
    // Checked before the removal, so a bad key cannot cost an existing entry.
    if (!isItemKey(key))
        return -1;
    int old = -1;
    if (list.FindItem(key, old))
        list.remove(old);
    return list.insert(key, data);
}

int removeAndReselect(ItemList& list, int index)
{
    if (!list.remove(index))
        return -1;
    // Removing index 4 of five entries leaves four and gives 3.
    return list.empty() ? -1 : std::min(index, list.count() - 1);
}

bool ReplaceAnswers::mayReplace(Asker& asker, ProgressHost& host, std::string_view question)
{
    if (m_all == OverwriteEvery)
        return true;
    if (m_all == SkipEvery)
        return false;
    switch (asker.askOverwrite(question)) {
    case OverwriteReply::Overwrite: return true;
    case OverwriteReply::Skip: return false;
    case OverwriteReply::OverwriteAll: m_all = OverwriteEvery; return true;
    case OverwriteReply::SkipAll: m_all = SkipEvery; return false;
    case OverwriteReply::Storno: break;
    }
    // Storno leaves m_all unset; StopImport is what tells it from Skip.
    host.StopImport = true;
    return false;
}

bool ReplaceConfirmer::ConfirmReplace(std::string_view key, bool ask, std::string_view shownKey)
{
    int index = -1;
    if (!m_list.FindItem(key, index))
        return true;
    if (!ask)
        return false;
    if (!m_answers.mayReplace(m_asker, m_host, m_question(shownKey.empty() ? key : shownKey)))
        return false;
    m_list.remove(index);
    return true;
}

} // namespace kezo
