// The XR frame callback lists at their points of the player loop, over
// three loop frames of two fixed steps, and the graphics-fence wait.
#include <set>
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "tests/Modules/XR/XRTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace XRTests
{
namespace
{
// Logs each callback list's number as it fires, so that one simulated frame becomes a sequence of
// strings that can be compared whole. SetUp rebuilds the player loop table, installs the XR
// functions in it and registers a logger on the lists; RunFrame then walks the table phase by
// phase and calls the selected systems. The loop table, the lists, the player state and gLog are
// shared by the whole process, so TearDown has to clear the lists and reset the rest. This
// template gives each number its own plain function to register.
template <int N>
void LogList()
{
    gLog.push_back(std::to_string(N));
}

void LogPause(bool paused)
{
    gLog.push_back(paused ? "7 paused" : "7 running");
}

class XRFrameCallbacksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gLog.clear();
        // Starts from a clean table so that nothing an earlier test registered runs in this one.
        // The XR functions and the markers go in only after the engine's own systems are
        // registered.
        ResetPlayerLoopSystemsForTests();
        RegisterPlayerLoopSystems();
        XRFrameCallbacks::InstallFrameFunctions();
        // Markers where the present and the engine's end-of-frame callbacks run.
        RegisterPlayerLoopSystem("PostLateUpdate/PresentAfterDraw", [] { gLog.push_back("present"); });
        RegisterPlayerLoopSystem("PostLateUpdate/TriggerEndOfFrameCallbacks", [] { gLog.push_back("end-of-frame callbacks"); });
        XRFrameCallbacks& lists = GetXRFrameCallbacks();
        lists.earlyUpdate.Register(&LogList<0>);
        lists.earlyUpdateLate.Register(&LogList<1>);
        lists.update.Register(&LogList<2>);
        lists.fixedUpdate.Register(&LogList<3>);
        lists.frameStarted.Register(&LogList<4>);
        lists.frameComplete.Register(&LogList<5>);
        lists.postPresent.Register(&LogList<6>);
        lists.pauseChanged.Register(&LogPause);
    }
    void TearDown() override
    {
        XRFrameCallbacks& lists = GetXRFrameCallbacks();
        // The lists take callbacks of different signatures, pauseChanged a bool for one, so they
        // are cleared through their common base. graphicsFencePassed is included although SetUp
        // leaves it empty: an entry left there by a test would make later frame starts wait on a
        // fence.
        for (CallbackArrayBase* list : {static_cast<CallbackArrayBase*>(&lists.earlyUpdate), static_cast<CallbackArrayBase*>(&lists.earlyUpdateLate),
                                        static_cast<CallbackArrayBase*>(&lists.update), static_cast<CallbackArrayBase*>(&lists.fixedUpdate),
                                        static_cast<CallbackArrayBase*>(&lists.frameStarted), static_cast<CallbackArrayBase*>(&lists.frameComplete),
                                        static_cast<CallbackArrayBase*>(&lists.postPresent), static_cast<CallbackArrayBase*>(&lists.pauseChanged),
                                        static_cast<CallbackArrayBase*>(&lists.graphicsFencePassed)})
            list->Clear();
        // RunFrame changes the render flags, which would otherwise carry over into the next test.
        ResetPlayerStateForTests();
        ResetPlayerLoopSystemsForTests();
    }

    // One loop frame in execution order, the fixed phase twice; only the
    // systems that carry XR points (and the markers) run.
    static void RunFrame(bool rendered)
    {
        // Systems not named here are skipped, so the rest of the engine need not be set up.
        static const std::set<std::string> kRun = {"Initialization/XREarlyUpdate",           "EarlyUpdate/XRUpdate",
                                                   "FixedUpdate/XRFixedUpdate",              "PostLateUpdate/PlayerSendFrameStarted",
                                                   "PostLateUpdate/PlayerSendFrameComplete", "PostLateUpdate/PresentAfterDraw",
                                                   "PostLateUpdate/PlayerSendFramePostPresent", "PostLateUpdate/TriggerEndOfFrameCallbacks"};
        SetPlayerRenderFlags(rendered, false);
        for (uint32_t phase = 0; phase < kPlayerLoopPhaseCount; ++phase)
        {
            // All systems lie in one flat table, and a phase owns the range from firstSystem up
            // to, but not including, firstSystem + systemCount. An entry without a callback is
            // passed over.
            const PlayerLoopPhase& p = GetPlayerLoopPhase(phase);
            // The second pass over the fixed phase is why "3" appears twice in the expected logs.
            const int passes = std::string(p.name) == "FixedUpdate" ? 2 : 1;
            for (int pass = 0; pass < passes; ++pass)
                for (uint32_t i = p.firstSystem; i < p.firstSystem + p.systemCount; ++i)
                    if (kRun.count(GetPlayerLoopSystemName(i)))
                        if (PlayerLoopSystemCallback update = GetPlayerLoopSystemTable().updates[i])
                            update();
        }
    }
};

TEST_F(XRFrameCallbacksTest, ThreeFramesFireEachListAtItsPointAndSkipFiveAndSixOnAFrameNotRendered)
{
    const std::vector<std::string> rendered = {"0", "1", "2", "3", "3", "4", "5", "present", "6", "end-of-frame callbacks"};
    // The present marker still appears on a frame that is not rendered, so the absence of "6"
    // comes from that list's own condition and not from a skipped present.
    const std::vector<std::string> skipped = {"0", "1", "2", "3", "3", "4", "present", "end-of-frame callbacks"};
    // The rendered frame after the skipped one shows that the skip does not carry over.
    for (const bool render : {true, false, true})
    {
        gLog.clear();
        RunFrame(render);
        EXPECT_EQ(gLog, render ? rendered : skipped);
    }
    gLog.clear();
    // Raised on the engine's global callback rather than on the XR list, so this also covers the
    // forwarding between them.
    GlobalCallbacks::Get().playerPauseChanged.Invoke(true);
    GlobalCallbacks::Get().playerPauseChanged.Invoke(false);
    EXPECT_EQ(gLog, (std::vector<std::string>{"7 paused", "7 running"}));
}

TEST_F(XRFrameCallbacksTest, AnEntryOnListNineMakesTheFrameStartWaitOnTheGraphicsFenceFirst)
{
    ScopedNullGfxDevice scope;
    GfxDeviceNull& device = scope.Device();
    // Logging must be on before the frame runs, because the flush is looked up in the recorded
    // calls afterwards.
    device.SetLogging(true);
    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    lists.graphicsFencePassed.Register(&LogList<9>);
    gLog.clear();
    RunFrame(true);
    // The five entries 0, 1, 2, 3, 3 come first, which puts the fence list at index 5 and the
    // frame start at index 6. The assertion guards those two reads.
    ASSERT_GE(gLog.size(), 7u);
    EXPECT_EQ(gLog[5], "9");
    EXPECT_EQ(gLog[6], "4");
    // With no fence pending, the wait inserts one itself, number 1, and waits on it; the pending
    // value is 0 again afterwards.
    EXPECT_EQ(device.GetInsertedCPUFenceCount(), 1u) << "no fence was pending";
    EXPECT_EQ(device.GetLastWaitedCPUFence(), 1u);
    EXPECT_EQ(lists.GetPendingGraphicsFence(), 0u);
    bool flushedAtThree = false;
    for (const GfxDeviceCall& call : device.GetLoggedCalls())
        flushedAtThree = flushedAtThree || (call.op == GfxDeviceOp::kFlushPresentIfTiming && call.line == "FlushPresentIfTiming 3");
    EXPECT_TRUE(flushedAtThree);

    // A fence inserted ahead of time becomes number 2 and stays pending. The wait then uses it
    // instead of inserting a third, so the count remains 2.
    lists.InsertGraphicsFence();
    EXPECT_EQ(lists.GetPendingGraphicsFence(), 2u);
    lists.WaitForGraphicsFence();
    EXPECT_EQ(device.GetLastWaitedCPUFence(), 2u) << "the pending fence";
    EXPECT_EQ(device.GetInsertedCPUFenceCount(), 2u);
}
} // namespace
} // namespace XRTests
