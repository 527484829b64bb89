/*
 * Passes only if gUnreferencedUnitInitialized is already true when the test runs.
 */
#include <gtest/gtest.h>
#include "tests/Support/LinkProbe.h"

TEST(WholeArchive, StaticObjectInUnreferencedUnitRuns)
{
    EXPECT_TRUE(gUnreferencedUnitInitialized);
}
