#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "tests/Support/ObjectModelTestSupport.h"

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

namespace
{
std::vector<int32_t> gPassModes;

class PlayerLoopDelayedPassesTest : public ObjectModelTest
{
};

TEST_F(PlayerLoopDelayedPassesTest, EachDelayedSystemRunsTheCallsOfItsMask)
{
    ResetPlayerLoopSystemsForTests();
    RegisterPlayerLoopSystems();
    DelayedCallManager* manager = NewRegisteredObject<DelayedCallManager>();
    SetManagerAtIndex(kManagerDelayedCallManager, manager);
    GameObject* target = NewRegisteredObject<GameObject>();
    static int32_t modes[] = {kDelayedFixedPass, kDelayedFramePass, kDelayedStartupPass, kDelayedEndOfFrame};
    const auto schedule = [&] {
        for (int32_t& mode : modes)
        {
            manager->CallDelayed(
                [](Object*, void* userData) {
                    gPassModes.push_back(*static_cast<int32_t*>(userData));
                    return 0;
                },
                target->GetInstanceID(), &mode, nullptr, mode, 0.0f, 0.0f);
        }
    };
    struct Case
    {
        const char* system;
        bool playing;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {"EarlyUpdate/ScriptRunDelayedStartupFrame", false, {kDelayedStartupPass}},
        {"FixedUpdate/ScriptRunDelayedFixedFrameRate", false, {}},
        {"FixedUpdate/ScriptRunDelayedFixedFrameRate", true, {kDelayedFixedPass}},
        {"Update/ScriptRunDelayedDynamicFrameRate", false, {kDelayedFramePass}},
        {"PostLateUpdate/ScriptRunDelayedDynamicFrameRate", false, {kDelayedFramePass}},
        {"PostLateUpdate/PlayerSendFrameComplete", false, {kDelayedEndOfFrame}},
    };
    for (const Case& c : cases)
    {
        manager->ClearAll();
        schedule();
        gPassModes.clear();
        SetIsWorldPlaying(c.playing);
        FindPlayerLoopSystem(c.system)();
        EXPECT_EQ(gPassModes, c.expected) << c.system << (c.playing ? " (playing)" : "");
    }
    manager->ClearAll();
    SetIsWorldPlaying(false);
    ResetPlayerLoopSystemsForTests();
}
} // namespace
