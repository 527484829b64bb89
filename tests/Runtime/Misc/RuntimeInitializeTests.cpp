#include <gtest/gtest.h>
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
int gStartupRuns = 0;
void CountStartup(void*) { ++gStartupRuns; }

TEST(RuntimeInitializeTest, RunsTheGlobalInitialisersOnce)
{
    // The test main has already started the runtime.
    EXPECT_EQ(gStartupRuns, 1);
    RuntimeInitialize();
    EXPECT_EQ(gStartupRuns, 1);
}

// This unit's static initialiser.
StaticInitCleanupEntry gRuntimeInitializeTestsStaticInit(&CountStartup, nullptr, 0);
}
