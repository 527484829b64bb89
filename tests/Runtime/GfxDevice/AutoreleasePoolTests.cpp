/*
 * Checks that a member function called through the autorelease pool helper receives its object and
 * argument and hands back its result.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/AutoreleasePool.h"

namespace AutoreleasePoolTests
{
struct PoolCallTarget
{
    int Twice(int value) { return 2 * value; }
};

TEST(AutoreleasePool, TheCallIsMadeOnTheObjectAndItsResultReturned)
{
    PoolCallTarget target;
    EXPECT_EQ(RunInAutoreleasePool(&target, &PoolCallTarget::Twice, 21), 42);
}
} // namespace AutoreleasePoolTests
