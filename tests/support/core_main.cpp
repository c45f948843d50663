/*
 * Runs the linked GoogleTest tests while one PrivateHome object stays alive around them.
 */
#include "support/testutil.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    kezo::test::PrivateHome home;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
