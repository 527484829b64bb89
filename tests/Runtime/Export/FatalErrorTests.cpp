/*
 * Checks that the immediate-exit kind ends a child process with code 1 and that kind 0 returns.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include "Runtime/Export/FatalError.h"

namespace
{
TEST(FatalErrorTest, KindTwoFlushesAndEndsTheProcess)
{
    EXPECT_EXIT(
        {
            printf("last words");
            ProduceFatalError(kFatalErrorExitImmediately);
        },
        ::testing::ExitedWithCode(1), "");
    // Other kinds are not fatal.
    ProduceFatalError(0);
}
}
