/*
 * Feeds scripted replies to an overwrite session and counts the questions asked, which shows how
 * an "all" reply answers for later names until reset() makes the session ask again.
 */
#include "common/core/asker.h"
#include "support/scriptedasker.h"

#include <gtest/gtest.h>

using namespace kezo;

TEST(OverwriteSession, AllAnswersHoldAndStornoStops)
{
    test::ScriptedAsker asker;
    asker.overwriteReplies = {OverwriteReply::Skip, OverwriteReply::OverwriteAll};
    OverwriteSession s(asker);
    EXPECT_FALSE(s.mayReplace("1"));
    EXPECT_TRUE(s.mayReplace("2"));
    EXPECT_TRUE(s.mayReplace("3"));
    // Three names but two questions, because OverwriteAll given for "2" also covers "3".
    EXPECT_EQ(asker.texts.size(), 2u);

    s.reset();
    asker.overwriteReplies = {OverwriteReply::SkipAll};
    EXPECT_FALSE(s.mayReplace("4"));
    EXPECT_FALSE(s.mayReplace("5"));

    s.reset();
    asker.overwriteReplies = {OverwriteReply::Storno};
    EXPECT_FALSE(s.mayReplace("6"));
    EXPECT_TRUE(s.stopped());
    EXPECT_FALSE(s.mayReplace("7"));
}
