#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include "Runtime/Misc/PlayerLoopSystems.h"

namespace
{
int gRuns = 0;

TEST(PlayerLoopSystems, SystemsAreRecordedByFullNameAndReplacedOnReRegistration)
{
    ResetPlayerLoopSystemsForTests();
    RegisterPlayerLoopSystems();
    const uint32_t count = GetPlayerLoopSystemCount();
    const char* const expected[] = {
        "EarlyUpdate/ScriptRunDelayedStartupFrame",       "FixedUpdate/ScriptRunBehaviourFixedUpdate",
        "FixedUpdate/ScriptRunDelayedFixedFrameRate",     "Update/ScriptRunBehaviourUpdate",
        "Update/ScriptRunDelayedDynamicFrameRate",        "PreLateUpdate/ScriptRunBehaviourLateUpdate",
        "PostLateUpdate/ScriptRunDelayedDynamicFrameRate", "PostLateUpdate/PlayerSendFrameComplete",
        "PostLateUpdate/MemoryFrameMaintenance",
    };
    ASSERT_EQ(count, std::size(expected));
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_STREQ(GetPlayerLoopSystemName(i), expected[i]);
    EXPECT_EQ(GetPlayerLoopSystemName(count), nullptr);
    EXPECT_EQ(FindPlayerLoopSystem("Update/Nothing"), nullptr);

    // Installing twice keeps one entry per name.
    RegisterPlayerLoopSystems();
    EXPECT_EQ(GetPlayerLoopSystemCount(), count);
    RegisterPlayerLoopSystem("Update/ScriptRunBehaviourUpdate", [] { ++gRuns; });
    EXPECT_EQ(GetPlayerLoopSystemCount(), count);
    FindPlayerLoopSystem("Update/ScriptRunBehaviourUpdate")();
    EXPECT_EQ(gRuns, 1);
    // Without the managers the core's systems do nothing.
    for (const char* name : expected)
        FindPlayerLoopSystem(name)();
    ResetPlayerLoopSystemsForTests();
    EXPECT_EQ(GetPlayerLoopSystemCount(), 0u);
}
} // namespace
