/*
 * Runs whole frames through PlayerLoop and checks the tree it walks, the repeated fixed steps, the
 * gating by the playing state and the guard against re-entry. The first frame builds the default
 * tree, whose system nodes point at slots of the global table instead of holding callbacks, so
 * what a slot holds during the walk is what runs. Tests fill or clear slots, call PlayerLoop and
 * read a log or a counter. Tree and table are global, so the fixture drops the tree and resets the
 * table on both sides of a test.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/BaseBehaviourManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
std::vector<std::string> gLoopLog;

class PlayerLoopTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        gLoopLog.clear();
        // Without this, a tree left by an earlier test would still be there when a test expects
        // none before its first frame.
        FreePlayerLoop();
        ResetPlayerLoopSystemsForTests();
        ResetTimeManagerForTests();
    }
    void TearDown() override
    {
        FreePlayerLoop();
        ResetPlayerLoopSystemsForTests();
        SetIsWorldPlaying(false);
        SetManagerAtIndex(kManagerTimeManager, nullptr);
        SetManagerAtIndex(kManagerInputManager, nullptr);
        ObjectModelTest::TearDown();
    }
    static void Log(const char* entry) { gLoopLog.push_back(entry); }
};

TEST_F(PlayerLoopTest, TheFirstFrameBuildsTheTreeOnceAndRunsThePhasesInOrder)
{
    // Registered in another order than they run: the order comes from the slot, with index 109 for
    // this system, 0 for the next and 57 for the third.
    RegisterPlayerLoopSystem("PostLateUpdate/ProfilerEndFrame", [] { Log("last"); });
    RegisterPlayerLoopSystem("Initialization/PlayerUpdateTime", [] { Log("first"); });
    RegisterPlayerLoopSystem("Update/ScriptRunBehaviourUpdate", [] { Log("update"); });
    EXPECT_EQ(GetDefaultPlayerLoop(), nullptr);
    PlayerLoop();
    const PlayerLoopNode* tree = GetDefaultPlayerLoop();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(GetDefaultPlayerLoopNodeCount(), kDefaultPlayerLoopNodeCount);
    // The root counts its whole subtree and not just its direct children: 7 phases and 110 systems
    // make 117.
    EXPECT_EQ(tree[0].subSystemCount, 117u);
    EXPECT_EQ(tree[1].subSystemCount, 5u) << "Initialization";
    EXPECT_EQ(tree[1].nativeSlot, nullptr);
    // A phase's node is followed directly by its systems, so node 2 is system 0.
    EXPECT_EQ(tree[2].nativeSlot, &GetPlayerLoopSystemTable().updates[0]);
    // Skips the root (1), Initialization with its 5 systems (6) and EarlyUpdate with its 31 (32),
    // which lands on node 39, FixedUpdate.
    EXPECT_NE(tree[1 + 6 + 32].loopCondition, nullptr) << "FixedUpdate repeats";
    EXPECT_EQ(gLoopLog, (std::vector<std::string>{"first", "update", "last"}));

    PlayerLoop();
    EXPECT_EQ(GetDefaultPlayerLoop(), tree) << "not built again";
    EXPECT_EQ(GetCurrentPlayerLoop(), tree);

    // A slot filled after the tree was built runs at the next walk.
    RegisterPlayerLoopSystem("PreUpdate/CheckTexFieldInput", [] { Log("late"); });
    gLoopLog.clear();
    PlayerLoop();
    EXPECT_EQ(gLoopLog, (std::vector<std::string>{"first", "late", "update", "last"}));

    // The player's clean-up makes the default loop pending; the next frame swaps it in.
    GlobalCallbacks::Get().playerCleanup.Invoke();
    EXPECT_EQ(GetPendingPlayerLoop(), tree);
    PlayerLoop();
    EXPECT_EQ(GetPendingPlayerLoop(), nullptr);
    EXPECT_EQ(GetCurrentPlayerLoop(), tree);

    FreePlayerLoop();
    EXPECT_EQ(GetDefaultPlayerLoop(), nullptr);
    EXPECT_EQ(GetCurrentPlayerLoop(), nullptr);
}

TEST_F(PlayerLoopTest, FixedUpdateRunsOncePerDueStep)
{
    // Static so that the lambda can reach it without a capture, and set again below because it
    // keeps its value when the test is repeated in one process.
    static int sFixedRuns = 0;
    sFixedRuns = 0;
    RegisterPlayerLoopSystem("FixedUpdate/ClearLines", [] { ++sFixedRuns; });
    TimeManager& time = GetTimeManager();
    ASSERT_FLOAT_EQ(time.GetFixedDeltaTime(), 0.02f);
    PlayerLoop();
    EXPECT_EQ(sFixedRuns, 1) << "the first step after a reset";

    struct Step
    {
        double frameTime;
        int runs;
    };
    // The values are points in time, not frame lengths. With steps of 0.02 and the step at 0 done,
    // 0.01 has none due; 0.11 has 0.02, 0.04, 0.06, 0.08 and 0.10; the same time again has none;
    // 0.13 has 0.12.
    for (const Step& step : {Step{0.01, 0}, Step{0.11, 5}, Step{0.11, 0}, Step{0.13, 1}})
    {
        sFixedRuns = 0;
        time.SetFrameTime(step.frameTime);
        PlayerLoop();
        EXPECT_EQ(sFixedRuns, step.runs) << step.frameTime;
    }
}

TEST_F(PlayerLoopTest, WorldGatedSystemsIdleWhileTheWorldIsNotPlaying)
{
    RegisterPlayerLoopSystems();
    InputManager* input = NewRegisteredObject<InputManager>();
    SetManagerAtIndex(kManagerInputManager, input);
    // Only the gated systems and the behaviour updates: the rest need the engine.
    for (uint32_t i = 0; i < kPlayerLoopSystemCount; ++i)
    {
        const std::string name = GetPlayerLoopSystemName(i);
        if (name != "EarlyUpdate/UpdateInputManager" && name != "PostLateUpdate/InputEndFrame")
            GetPlayerLoopSystemTable().updates[i] = nullptr;
    }
    // Two frames, the first one not playing: the gated axis update counts 1 and the ungated end of
    // frame counts 2.
    for (bool playing : {false, true})
    {
        SetIsWorldPlaying(playing);
        PlayerLoop();
        EXPECT_EQ(IsWorldPlayingThisFrame(), playing);
    }
    EXPECT_EQ(input->GetAxisUpdateCount(), 1u) << "only while playing";
    EXPECT_EQ(input->GetEndFrameCount(), 2u) << "every frame";
}

TEST_F(PlayerLoopTest, ReenteringTheLoopLogsAndLeavesTheFrameAlone)
{
    RegisterPlayerLoopSystem("Update/ScriptRunBehaviourUpdate", [] {
        Log("update");
        // The inner call has to return before it walks the tree; otherwise it would reach this
        // callback again without end.
        PlayerLoop();
    });
    RegisterPlayerLoopSystem("PostLateUpdate/ProfilerEndFrame", [] { Log("end"); });
    ScopedLogCapture log;
    PlayerLoop();
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message,
              "An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. Please contact "
              "Customer Support with a sample project so that we can reproduce the problem and troubleshoot it.");
    EXPECT_EQ(log.Entry(0).file, "Runtime/Misc/PlayerLoop");
    EXPECT_EQ(gLoopLog, (std::vector<std::string>{"update", "end"}));
    // The outer frame cleared its flag: the next frame runs.
    PlayerLoop();
    // Two entries per frame. The second frame re-enters as well and logs once more, so the message
    // count is checked before it.
    EXPECT_EQ(gLoopLog.size(), 4u);
}
} // namespace
