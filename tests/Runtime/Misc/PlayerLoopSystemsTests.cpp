/*
 * Checks how the player loop's named systems are stored and found in one global table, and which
 * delayed calls the delayed systems run. A name gives an index, registration writes the callback
 * into that index's slot, and lookup reads it back. The first test also views the table as a flat
 * array of pointers; the second collects callbacks, empties the table and then calls them by hand.
 * The table outlives a single test, so both reset it before they register anything.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Input/SendMouseEvents.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/2D/SpriteAtlasManager.h"
#include "Runtime/Transform/RectTransform.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
int gLoopSystemRuns = 0;

TEST(PlayerLoopSystems, TheTableHoldsTheSystemsInExecutionOrder)
{
    // The view as an array of pointers below needs a table made of pointer-sized entries. A member
    // of another size would shift the entries behind it.
    static_assert(sizeof(PlayerLoopSystemTable) == 234 * sizeof(void*));
    ResetPlayerLoopSystemsForTests();
    gLoopSystemRuns = 0;
    const PlayerLoopSystemTable& table = GetPlayerLoopSystemTable();
    const void* const* entries = reinterpret_cast<const void* const*>(&table);
    for (uint32_t i = 0; i < kPlayerLoopTableEntryCount; ++i)
        EXPECT_EQ(entries[i], nullptr) << "entry " << i;

    struct Row
    {
        uint32_t index;
        const char* name;
    };
    const Row rows[] = {
        {0, "Initialization/PlayerUpdateTime"},  {4, "Initialization/XREarlyUpdate"},  {5, "EarlyUpdate/PollPlayerConnection"},
        {19, "EarlyUpdate/UpdatePreloading"},    {36, "FixedUpdate/ClearLines"},       {47, "FixedUpdate/ScriptRunDelayedFixedFrameRate"},
        {48, "PreUpdate/PhysicsUpdate"},         {57, "Update/ScriptRunBehaviourUpdate"}, {61, "PreLateUpdate/AIUpdatePostScript"},
        {70, "PostLateUpdate/PlayerSendFrameStarted"}, {109, "PostLateUpdate/ProfilerEndFrame"},
    };
    for (const Row& row : rows)
    {
        EXPECT_STREQ(GetPlayerLoopSystemName(row.index), row.name);
        EXPECT_EQ(FindPlayerLoopSystemIndex(row.name), static_cast<int32_t>(row.index));
    }
    // Index 109 is the last system, and the index after it gives null instead of a name.
    EXPECT_EQ(GetPlayerLoopSystemName(110), nullptr);
    uint32_t systems = 0;
    for (uint32_t phase = 0; phase < kPlayerLoopPhaseCount; ++phase)
    {
        // A phase has to start where the phases before it ended, so together they cover the
        // systems without gap or overlap, and the sum must equal the system count.
        EXPECT_EQ(GetPlayerLoopPhase(phase).firstSystem, systems);
        systems += GetPlayerLoopPhase(phase).systemCount;
    }
    EXPECT_EQ(systems, kPlayerLoopSystemCount);

    // By name into entry 110 + index; an unknown name is logged and stores nothing.
    RegisterPlayerLoopSystem("EarlyUpdate/UpdatePreloading", [] { ++gLoopSystemRuns; });
    // UpdatePreloading has index 19 in the rows above, and 110 + 19 gives entry 129.
    EXPECT_NE(entries[129], nullptr);
    EXPECT_EQ(GetPlayerLoopSystemCount(), 1u);
    FindPlayerLoopSystem("EarlyUpdate/UpdatePreloading")();
    EXPECT_EQ(gLoopSystemRuns, 1);
    {
        ScopedLogCapture log;
        RegisterPlayerLoopSystem("Update/Nothing", [] {});
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entry(0).message, "No player loop system is named 'Update/Nothing'");
    }
    // Still 1: the unknown name took no slot.
    EXPECT_EQ(GetPlayerLoopSystemCount(), 1u);
    EXPECT_EQ(FindPlayerLoopSystem("Update/Nothing"), nullptr);

    // The player's own: 48 systems and the before-render hook; the rect transforms fill theirs.
    ResetPlayerLoopSystemsForTests();
    RegisterPlayerLoopSystems();
    // The rect transform slot is filled only when its hook is set in this process, which makes 49
    // instead of 48.
    EXPECT_EQ(GetPlayerLoopSystemCount(), GetRectTransformUpdateHook() ? 49u : 48u);
    EXPECT_EQ(FindPlayerLoopSystem("EarlyUpdate/RendererNotifyInvisible"), &UpdateRendererSceneVisibilityEndOfFrame);
    EXPECT_EQ(FindPlayerLoopSystem("EarlyUpdate/ClearIntermediateRenderers"), &ClearRendererSceneIntermediateRenderers);
    EXPECT_EQ(FindPlayerLoopSystem("EarlyUpdate/SpriteAtlasManagerUpdate"), &SpriteAtlasManagerUpdate);
    // The reference taken at the start still shows the new content, so resetting and registering
    // have to change the table in place.
    EXPECT_NE(table.hooks.beforeRender, nullptr);
    // Holds with and without a hook: when none is set, both sides are null.
    EXPECT_EQ(FindPlayerLoopSystem("PostLateUpdate/UpdateRectTransform"), GetRectTransformUpdateHook());
    EXPECT_EQ(FindPlayerLoopSystem("PreUpdate/SendMouseEvents"), &RunMouseEventsHook);
    ResetPlayerLoopSystemsForTests();
}
} // namespace

namespace
{
// The modes of the delayed calls that ran, in the order they ran.
std::vector<int32_t> gPassModes;

class PlayerLoopDelayedPassesTest : public ObjectModelTest
{
};

TEST_F(PlayerLoopDelayedPassesTest, EachDelayedSystemRunsTheCallsOfItsMask)
{
    ResetPlayerLoopSystemsForTests();
    RegisterPlayerLoopSystems();
    struct Case
    {
        const char* system;
        bool playing;
        // The modes that should run out of the four calls queued for each case, one per mode.
        std::vector<int32_t> expected;
    };
    // The fixed pass appears twice because it depends on the playing state: it runs nothing while
    // the world is not playing. The other systems run their pass even then.
    const Case cases[] = {
        {"EarlyUpdate/ScriptRunDelayedStartupFrame", false, {kDelayedStartupPass}},
        {"FixedUpdate/ScriptRunDelayedFixedFrameRate", false, {}},
        {"FixedUpdate/ScriptRunDelayedFixedFrameRate", true, {kDelayedFixedPass}},
        {"Update/ScriptRunDelayedDynamicFrameRate", false, {kDelayedFramePass}},
        {"PostLateUpdate/ScriptRunDelayedDynamicFrameRate", false, {kDelayedFramePass}},
        {"PostLateUpdate/PlayerSendFrameComplete", false, {kDelayedEndOfFrame}},
    };
    // Collected before the table is emptied further down; the function pointers stay callable
    // without their slots.
    std::vector<PlayerLoopSystemCallback> systems;
    for (const Case& c : cases)
        systems.push_back(FindPlayerLoopSystem(c.system));
    // Without the managers the systems do nothing.
    for (PlayerLoopSystemCallback system : systems)
        system();

    DelayedCallManager* manager = NewRegisteredObject<DelayedCallManager>();
    SetManagerAtIndex(kManagerDelayedCallManager, manager);
    GameObject* target = NewRegisteredObject<GameObject>();
    // Each call gets the address of its own element as user data, so the array has to live as long
    // as a call may be queued.
    static int32_t modes[] = {kDelayedFixedPass, kDelayedFramePass, kDelayedStartupPass, kDelayedEndOfFrame};
    // An empty table: a frame only samples whether the world plays.
    ResetPlayerLoopSystemsForTests();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        // A case runs at most one of its four calls, so the rest would still be queued for the
        // next case.
        manager->ClearAll();
        for (int32_t& mode : modes)
        {
            manager->CallDelayed(
                [](Object*, void* userData) {
                    gPassModes.push_back(*static_cast<int32_t*>(userData));
                    return 0;
                },
                target->GetInstanceID(), &mode, nullptr, mode, 0.0f, 0.0f);
        }
        gPassModes.clear();
        // Set before the frame, since the frame samples it. Without that frame the system would go
        // by the state of the previous case.
        SetIsWorldPlaying(c.playing);
        PlayerLoop();
        // The table is empty, so the frame above ran none of the queued calls and the list holds
        // just what this system ran.
        systems[i]();
        EXPECT_EQ(gPassModes, c.expected) << c.system << (c.playing ? " (playing)" : "");
    }
    manager->ClearAll();
    SetIsWorldPlaying(false);
    FreePlayerLoop();
}
} // namespace
