/*
 * Exercises replacing and deleting entries of a sorted list while a selection or a running import
 * depends on them. Two helpers build a list from bare keys and read the keys back, so contents
 * compare as plain key sequences. Storing under an existing key swaps the entry in one call,
 * whereas the confirmer just removes the old entry and leaves the insertion to its caller. It also
 * remembers an "all" answer until that is cleared.
 */
#include "common/core/itemstore.h"

#include "support/scriptedasker.h"

#include <gtest/gtest.h>

using namespace kezo;

namespace {

ItemList listOf(std::initializer_list<const char*> keys)
{
    ItemList l;
    // The result of insert is ignored, so a malformed or repeated key would just leave the list
    // shorter.
    for (const char* k : keys)
        l.insert(k, std::string("d") + k + "\r");
    return l;
}

std::vector<std::string> keysOf(const ItemList& l)
{
    std::vector<std::string> out;
    for (int i = 0; i < l.count(); ++i)
        out.push_back(l.key(i));
    return out;
}

} // namespace

TEST(ItemStore, StoreUnderKeyReplacesAndTheSelectionFollowsItsItem)
{
    ItemList list = listOf({"0003", "0010"});
    FollowingSelection selected(list);
    selected.select(1); // 0010
    // The new entry takes index 1 and pushes 0010 to 2; the selection moves along because it is
    // tied to the entry, not to the number.
    EXPECT_EQ(storeUnderKey(list, "0005", "new\r"), 1);
    EXPECT_EQ(selected.index(), 2);
    EXPECT_EQ(storeUnderKey(list, "0010", "again\r"), 2); // replaced: the old entry and its selection go
    EXPECT_EQ(selected.index(), -1);
    EXPECT_EQ(keysOf(list), (std::vector<std::string>{"0003", "0005", "0010"}));
    EXPECT_EQ(list.data(2), "again\r");
    EXPECT_EQ(storeUnderKey(list, "12", "x\r"), -1);
    EXPECT_EQ(list.count(), 3);
    selected.select(0);
    list.clear();
    EXPECT_EQ(selected.index(), -1);
    selected.select(4);
    EXPECT_EQ(selected.index(), -1);
}

TEST(ItemStore, RemoveAndReselect)
{
    struct Case {
        std::initializer_list<const char*> keys;
        int removed;
        // Index to select after the removal, or -1 when nothing is left or nothing was removed.
        int next;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {{"0001", "0002", "0003"}, 1, 1, {"0001", "0003"}}, // the next record takes its place
        {{"0001", "0002", "0003"}, 2, 1, {"0001", "0002"}}, // the last: the new last
        {{"0001"}, 0, -1, {}},                              // the only one
        {{"0001"}, 3, -1, {"0001"}},                        // not in the list
    };
    for (const Case& c : cases) {
        ItemList list = listOf(c.keys);
        EXPECT_EQ(removeAndReselect(list, c.removed), c.next) << c.removed;
        EXPECT_EQ(keysOf(list), c.left);
    }
}

TEST(ItemStore, ConfirmReplaceAnswers)
{
    test::ScriptedAsker asker;
    ProgressHost host;
    ItemList list = listOf({"0001", "0002", "0003", "0004"});
    ReplaceConfirmer confirmer(
        list, [](std::string_view k) { return "exists " + std::string(k); }, asker, host);

    EXPECT_TRUE(confirmer.ConfirmReplace("0009", true)); // not there: no question
    // With false as the second argument an existing key is refused without a question.
    EXPECT_FALSE(confirmer.ConfirmReplace("0001", false));
    EXPECT_TRUE(asker.texts.empty());

    asker.overwriteReplies = {OverwriteReply::Skip, OverwriteReply::Overwrite, OverwriteReply::SkipAll};
    // The third argument replaces the key in the question, hence "exists 001"; without it the
    // list's own key is shown, as for 0002.
    EXPECT_FALSE(confirmer.ConfirmReplace("0001", true, "001"));
    EXPECT_TRUE(confirmer.ConfirmReplace("0001", true, "001"));
    EXPECT_FALSE(list.contains("0001")); // taken: the old entry is gone
    EXPECT_FALSE(confirmer.ConfirmReplace("0002", true));
    EXPECT_TRUE(confirmer.answerForAll());
    EXPECT_FALSE(confirmer.ConfirmReplace("0003", true)); // the "all" answer holds without a question
    EXPECT_EQ(asker.texts, (std::vector<std::string>{"exists 001", "exists 001", "exists 0002"}));

    confirmer.clearAnswerForAll();
    asker.overwriteReplies = {OverwriteReply::Storno};
    // Storno keeps the entry like a skip, but also stops the whole import through the host.
    EXPECT_FALSE(confirmer.ConfirmReplace("0003", true));
    EXPECT_TRUE(host.StopImport);
    EXPECT_TRUE(list.contains("0003"));
    confirmer.clearAnswerForAll();
    asker.overwriteReplies = {OverwriteReply::OverwriteAll};
    EXPECT_TRUE(confirmer.ConfirmReplace("0003", true));
    // Answered by the remembered OverwriteAll. Only 0002 is left, since 0001 was taken earlier and
    // 0002 was skipped.
    EXPECT_TRUE(confirmer.ConfirmReplace("0004", true));
    EXPECT_EQ(keysOf(list), std::vector<std::string>{"0002"});
}
