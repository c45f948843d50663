#include "outer/core/texteditors.h"

#include "outer/core/paneldatabase.h"
#include "outer/core/strings.h"

namespace kezo::outer {

ItemList& itemList(PanelDatabase& db, ItemKind kind)
{
    switch (kind) {
    case ItemKind::Lines:
        return db.LINKY;
    case ItemKind::Destinations:
        return db.CILE;
    default:
        return db.ZASTAVKY;
    }
}

int deleteAllQuestion(ItemKind kind)
{
    return kind == ItemKind::Lines ? 412 : kind == ItemKind::Destinations ? 411 : 413;
}

int deleteOneQuestion(ItemKind kind)
{
    return kind == ItemKind::Lines ? 409 : kind == ItemKind::Destinations ? 408 : 410;
}

bool StandInTextEditors::ConfirmReplace(ItemKind kind, std::string_view key, bool ask)
{
    ItemList& list = itemList(m_db, kind);
    const int i = list.find(key);
    if (i < 0)
        return true;
    if (!ask)
        return false;
    const int id = kind == ItemKind::Lines ? 406 : kind == ItemKind::Destinations ? 403 : 405;
    if (m_asker.ask(FormatMsg(id, key), Buttons::YesNo, Severity::Question) != Reply::Yes)
        return false;
    // The old record goes before true is returned, so the caller finds the key free.
    list.remove(i);
    return true;
}

bool StandInTextEditors::StoreRecord(ItemKind kind)
{
    // A failed store leaves the flag set, so the changes still count as unstored.
    if (m_storeResult)
        m_modified[size_t(kind)] = false;
    return m_storeResult;
}

bool StandInTextEditors::DeleteAll(ItemKind kind)
{
    ItemList& list = itemList(m_db, kind);
    // An empty list returns false without asking.
    if (list.empty() || !m_asker.confirm(resText(deleteAllQuestion(kind))))
        return false;
    list.clear();
    m_modified[size_t(kind)] = false;
    return true;
}

bool StandInTextEditors::WriteEquivalents() { return m_equivalentsResult; }

} // namespace kezo::outer
