#pragma once
// The list side of the panel programs' text editors: storing a record under its key, deleting one record and
// choosing the one to show next, the picker's selection kept index-parallel with its list, and the replace
// question of the imports (ConfirmReplace with the five-answer overwrite question).
#include "common/core/asker.h"
#include "common/core/itemlist.h"

#include <functional>
#include <string>
#include <string_view>

namespace kezo {

// A picker's selected index after its list changed: the selection stays on its item; removing the selected item
// or emptying the list leaves no selection (-1).
int selectionAfterInsert(int selected, int index);
int selectionAfterRemove(int selected, int index);

// A selection kept in step with a list as a picker keeps its own (for hosts without a picker, and tests).
class FollowingSelection : public ItemListObserver {
public:
    explicit FollowingSelection(ItemList& list) : m_list(list) { m_list.addObserver(this); }
    ~FollowingSelection() override { m_list.removeObserver(this); }
    FollowingSelection(const FollowingSelection&) = delete;
    FollowingSelection& operator=(const FollowingSelection&) = delete;

    int index() const { return m_index; }
    void select(int index) { m_index = index >= 0 && index < m_list.count() ? index : -1; }

    void itemInserted(int index, const std::string&) override { m_index = selectionAfterInsert(m_index, index); }
    void itemRemoved(int index) override { m_index = selectionAfterRemove(m_index, index); }
    void listCleared() override { m_index = -1; }

private:
    ItemList& m_list;
    int m_index = -1;
};

// Puts `data` under `key`, replacing an entry with the same key; gives the stored entry's index (-1 and nothing
// changed when `key` is not an item key).
int storeUnderKey(ItemList& list, std::string_view key, std::string_view data);
// Removes the entry at `index` and gives the entry to show next: the one that took its place, else the new last
// one, -1 when the list is now empty (or `index` was not in it).
int removeAndReselect(ItemList& list, int index);

// The answers of the overwrite question over one import: an "all" answer holds until cleared; Storno says no and
// sets the host's StopImport.
class ReplaceAnswers {
public:
    bool mayReplace(Asker& asker, ProgressHost& host, std::string_view question);
    void clear() { m_all = None; }
    bool holds() const { return m_all != None; }

private:
    enum All { None, OverwriteEvery, SkipEvery };
    All m_all = None;
};

// ConfirmReplace of a text editor: may a record with this key be stored? Not in the list: yes. In the list and
// `ask` false: no. Otherwise the overwrite question (unless an "all" answer holds): Overwrite and Overwrite all
// delete the existing entry and say yes; Skip and Skip all say no; Storno says no and sets host.StopImport.
class ReplaceConfirmer {
public:
    using Question = std::function<std::string(std::string_view shownKey)>;
    ReplaceConfirmer(ItemList& list, Question question, Asker& asker, ProgressHost& host)
        : m_list(list), m_question(std::move(question)), m_asker(asker), m_host(host)
    {
    }
    // `shownKey` is what the question names (the key itself when empty).
    bool ConfirmReplace(std::string_view key, bool ask, std::string_view shownKey = {});
    void clearAnswerForAll() { m_answers.clear(); }
    bool answerForAll() const { return m_answers.holds(); }

private:
    ItemList& m_list;
    Question m_question;
    Asker& m_asker;
    ProgressHost& m_host;
    ReplaceAnswers m_answers;
};

} // namespace kezo
