/*
 * Settles whether an import may overwrite a record that is already stored, and routes that
 * decision to whoever is responsible. Text kinds go through a confirmer bound to their list and
 * question, supplementary texts through one that works on the panel database. EditorsImport asks
 * the editor of the kind when its pointer is set and otherwise StandardImportEditors. The begin
 * calls belong before the first ConfirmReplace of a section, because an answer given for all
 * records stays in force until they clear it.
 */
#include "inner/core/itemeditors.h"

#include "inner/core/paneldatabase.h"
#include "inner/core/strings.h"

#include <cstdio>

namespace kezo::inner {

int replaceQuestionId(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Lines: return 406;
    case ItemKind::Destinations: return 403;
    case ItemKind::Stops: return 405;
    case ItemKind::Mim: break;
    }
    return 404;
}

ReplaceConfirmer::ReplaceConfirmer(ItemList& list, int questionId, Asker& asker, ProgressHost& host)
    : kezo::ReplaceConfirmer(
          list, [questionId](std::string_view key) { return FormatMsg(questionId, key); }, asker, host)
{
}

bool SupplementaryReplaceConfirmer::ConfirmReplace(int number, bool ask)
{
    if (number < 1 || number > kSupplementaryMax)
        return false;
    // While SupplementaryHighest is 0 the table counts as empty and its entry is not looked at.
    const bool exists = m_db.SupplementaryHighest != 0 && !m_db.SupplementaryTexts[size_t(number)].empty();
    if (!exists)
        return true;
    // With ask false an occupied number is refused silently, never overwritten.
    if (!ask)
        return false;
    char shown[8];
    // Pads to three digits, so 7 is shown as "007"; the range check above keeps the result within
    // the buffer.
    std::snprintf(shown, sizeof shown, "%3.3d", number);
    if (!m_answers.mayReplace(m_asker, m_host, FormatMsg(500, shown)))
        return false;
    // The old text goes as soon as the user agrees, before the caller stores a new one.
    m_db.setSupplementaryText(number, {});
    return true;
}

StandardImportEditors::StandardImportEditors(PanelDatabase& db, Asker& asker, ProgressHost& host)
    : m_items{ReplaceConfirmer(db.LINKY, 406, asker, host), ReplaceConfirmer(db.CILE, 403, asker, host),
              ReplaceConfirmer(db.ZASTAVKY, 405, asker, host), ReplaceConfirmer(db.MIM, 404, asker, host)},
      m_supplementary(db, asker, host)
{
}

bool StandardImportEditors::ConfirmReplace(ItemKind kind, std::string_view key, bool ask)
{
    return confirmer(kind).ConfirmReplace(key, ask);
}

bool StandardImportEditors::ConfirmReplaceSupplementary(int number, bool ask)
{
    return m_supplementary.ConfirmReplace(number, ask);
}

void StandardImportEditors::beginImport(ItemKind kind)
{
    confirmer(kind).clearAnswerForAll();
    if (uncheckAutoformat)
        uncheckAutoformat(kind);
}

void StandardImportEditors::beginSupplementaryImport()
{
    m_supplementary.clearAnswerForAll();
}

bool EditorsImport::ConfirmReplace(ItemKind kind, std::string_view key, bool ask)
{
    if (TextItemEditor* e = m_editors.text[size_t(kind)])
        return e->ConfirmReplace(key, ask);
    return m_fallback.ConfirmReplace(kind, key, ask);
}

bool EditorsImport::ConfirmReplaceSupplementary(int number, bool ask)
{
    if (m_editors.supplementary)
        return m_editors.supplementary->ConfirmReplace(number, ask);
    return m_fallback.ConfirmReplaceSupplementary(number, ask);
}

void EditorsImport::beginImport(ItemKind kind)
{
    // Looked up on each call, so an editor that is set or removed between sections is respected.
    if (TextItemEditor* e = m_editors.text[size_t(kind)]) {
        e->clearAnswerForAll();
        e->setAutoformatChecked(false);
    } else {
        m_fallback.beginImport(kind);
    }
}

void EditorsImport::beginSupplementaryImport()
{
    if (m_editors.supplementary)
        m_editors.supplementary->clearAnswerForAll();
    else
        m_fallback.beginSupplementaryImport();
}

} // namespace kezo::inner
