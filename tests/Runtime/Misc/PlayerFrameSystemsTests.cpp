// The player's own frame systems on the null device: rendering and
// presenting, the unrecoverable device, the frame hooks, the end-of-frame
// bracket and the text-field input rule.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Transform/RectTransform.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// The hooks in these tests are lambdas without captures, so what they record goes to this shared
// list. SetUp empties it before a test starts.
std::vector<std::string> gFrameSystemsLog;

void LogFrameSystem(const char* entry)
{
    gFrameSystemsLog.push_back(entry);
}

// Looks the system up by name and calls it directly, so a test runs just the systems it names,
// without a player loop around them. An empty slot fails with the name; the ASSERT leaves only
// this function, so the calling test goes on.
void RunFrameSystem(const char* name)
{
    const PlayerLoopSystemCallback update = FindPlayerLoopSystem(name);
    ASSERT_NE(update, nullptr) << name;
    update();
}

// Counts over the whole device log, so a test that wants the calls of a later part has to clear
// the log first.
uint32_t CountDeviceCalls(const GfxDeviceNull& device, GfxDeviceOp op)
{
    uint32_t count = 0;
    for (const GfxDeviceCall& call : device.GetLoggedCalls())
        count += call.op == op ? 1 : 0;
    return count;
}

// Gives each test a new null device and newly registered systems. Table, player state and device
// are global, so they are reset or destroyed again on the way out.
class PlayerFrameSystemsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        gFrameSystemsLog.clear();
        ResetPlayerLoopSystemsForTests();
        RegisterPlayerLoopSystems();
        ResetPlayerStateForTests();
        // The downcast relies on the initialized device being the null device. When initialization
        // fails the pointer stays null, and the ASSERT below keeps the test body from running.
        m_Device = InitializeGfxDevice() ? static_cast<GfxDeviceNull*>(&GetRealGfxDevice()) : nullptr;
        ASSERT_NE(m_Device, nullptr);
        m_Device->SetLogging(true);
    }
    void TearDown() override
    {
        DestroyGfxDevice();
        ResetPlayerStateForTests();
        ResetPlayerLoopSystemsForTests();
        // One test puts its own input manager here; the slot is emptied before the base class
        // cleans up, so no pointer to that object stays behind.
        SetManagerAtIndex(kManagerInputManager, nullptr);
        ObjectModelTest::TearDown();
    }

    GfxDeviceNull* m_Device = nullptr;
};

TEST_F(PlayerFrameSystemsTest, TheFirstFrameIsPresentedAndALeftFrameAtTheNextFramesStart)
{
    GetPlayerLoopSystemTable().hooks.beforePresent = [](int32_t presenting) { LogFrameSystem(presenting ? "before 1" : "before 0"); };
    // Decision 0, "present when pending": the first frame is presented after drawing all the same.
    m_Device->SetPresentDecision(0);
    EXPECT_TRUE(IsPlayerFirstPresentPending());
    RunFrameSystem("PostLateUpdate/FinishFrameRendering");
    EXPECT_TRUE(IsPlayerFrameRendered());
    RunFrameSystem("PostLateUpdate/PresentAfterDraw");
    EXPECT_EQ(m_Device->GetPresentCount(), 1u);
    // The hook runs twice for the single present, first with a nonzero argument and then with 0.
    EXPECT_EQ(gFrameSystemsLog, (std::vector<std::string>{"before 1", "before 0"}));
    EXPECT_FALSE(IsPlayerFirstPresentPending());
    EXPECT_FALSE(IsPlayerFrameRendered());

    // Later frames on decision 0 wait: the next frame's start presents the rendered one, once.
    RunFrameSystem("PostLateUpdate/FinishFrameRendering");
    RunFrameSystem("PostLateUpdate/PresentAfterDraw");
    EXPECT_EQ(m_Device->GetPresentCount(), 1u);
    RunFrameSystem("EarlyUpdate/PresentBeforeUpdate");
    // The second frame was rendered but left, so the count goes from 1 to 2 here. Presenting it
    // uses it up, which is why the repeated call below stays at 2.
    EXPECT_EQ(m_Device->GetPresentCount(), 2u);
    RunFrameSystem("EarlyUpdate/PresentBeforeUpdate");
    EXPECT_EQ(m_Device->GetPresentCount(), 2u) << "nothing rendered since";

    // Decision 1 presents after drawing and leaves nothing for the next start.
    m_Device->SetPresentDecision(1);
    RunFrameSystem("PostLateUpdate/FinishFrameRendering");
    RunFrameSystem("PostLateUpdate/PresentAfterDraw");
    RunFrameSystem("EarlyUpdate/PresentBeforeUpdate");
    // One more than before, not two: a second present at the next frame's start would give 4.
    EXPECT_EQ(m_Device->GetPresentCount(), 3u);
    // Three frames were rendered in this test, and each began on the device once, whichever system
    // presented it.
    EXPECT_EQ(CountDeviceCalls(*m_Device, GfxDeviceOp::kBeginFrame), 3u);
}

TEST_F(PlayerFrameSystemsTest, AnUnrecoverableDeviceSkipsEachFrameWithOneMessage)
{
    // A complete good frame first uses up the pending first present and leaves the rendered flag
    // false, the value that the skipped frames have to keep.
    RunFrameSystem("PostLateUpdate/FinishFrameRendering");
    RunFrameSystem("PostLateUpdate/PresentAfterDraw");
    ASSERT_FALSE(IsPlayerFrameRendered());
    m_Device->SetValidState(false);
    // Drops the calls of the good frame, so the counts below cover the invalid frames alone.
    m_Device->ClearLog();
    ScopedLogCapture log;
    for (int frame = 0; frame < 2; ++frame)
    {
        RunFrameSystem("PostLateUpdate/FinishFrameRendering");
        RunFrameSystem("PostLateUpdate/PresentAfterDraw");
    }
    // Two frames with two systems each give 2 messages and not 4, so rendering and presenting do
    // not both report.
    ASSERT_EQ(log.Count(), 2u) << "one message per frame";
    EXPECT_EQ(log.Entry(0).message, "Skipped rendering frame because GfxDevice is in invalid state (device lost)");
    EXPECT_EQ(log.Entry(0).file, "Runtime/Misc/Player");
    EXPECT_FALSE(IsPlayerFrameRendered()) << "keeps its value";
    EXPECT_EQ(CountDeviceCalls(*m_Device, GfxDeviceOp::kBeginFrame), 0u);
    // A skipped frame still gives the device a chance to recover, once per frame.
    EXPECT_EQ(CountDeviceCalls(*m_Device, GfxDeviceOp::kHandleInvalidState), 2u);

    // A device that recovers renders that frame.
    m_Device->SetRecoverable(true);
    // The test never sets the state back to valid: the recovery happens within this call, which
    // then goes on to render without a new message.
    RunFrameSystem("PostLateUpdate/FinishFrameRendering");
    EXPECT_EQ(log.Count(), 2u);
    EXPECT_TRUE(IsPlayerFrameRendered());
}

TEST_F(PlayerFrameSystemsTest, TheFrameHooksRunInOrderAndTheEndOfFrameIsBracketed)
{
    PlayerLoopFrameHooks& hooks = GetPlayerLoopSystemTable().hooks;
    EXPECT_NE(hooks.beforeRender, nullptr) << "the player's own hook";
    hooks.xrFrameStarted = [] { LogFrameSystem("xr started"); };
    hooks.frameStartedSpare = [] { LogFrameSystem("spare"); };
    hooks.inputFrameStarted = [] { LogFrameSystem("input started"); };
    // Replaces the player's own hook checked above, so that one does not run here. TearDown resets
    // the table.
    hooks.beforeRender = [] { LogFrameSystem("before render"); };
    RunFrameSystem("PostLateUpdate/PlayerSendFrameStarted");
    EXPECT_EQ(gFrameSystemsLog, (std::vector<std::string>{"xr started", "spare", "input started", "before render"}));

    // A profiler manager may already exist in the process. The test destroys it at the end only if
    // it created it.
    const bool ownProfiler = !GetProfilerManager();
    if (ownProfiler)
        CreateProfilerManager();
    ProfilerManager& profiler = *GetProfilerManager();
    ProfilerMarker* marker = profiler.FindMarker("PlayerEndOfFrame");
    ASSERT_NE(marker, nullptr);
    // The same node is passed again to RemoveEventCallback, so it has to stay alive until then.
    ProfilerEventCallbackNode node;
    // Anything but a begin is logged as an end, so an unexpected extra event would break the exact
    // list compared below.
    node.callback = [](const ProfilerMarker*, uint16_t kind, uint16_t, const void*, void*) {
        LogFrameSystem(kind == kProfilerEventBegin ? "begin" : "end");
    };
    profiler.AddEventCallback(*marker, node);
    hooks.xrFrameComplete = [] { LogFrameSystem("xr complete"); };
    int32_t frameEnds = 0;
    // Held in a variable because unregistering needs the same function pointer as registering; a
    // second lambda with the same text would be another function.
    const ProfilerFrameCallback countFrameEnd = [](void* count) { ++*static_cast<int32_t*>(count); };
    profiler.RegisterFrameCallback(countFrameEnd, &frameEnds);

    // Drops the four frame-start entries, so the list holds nothing but the end of the frame.
    gFrameSystemsLog.clear();
    RunFrameSystem("PostLateUpdate/PlayerSendFrameComplete");
    RunFrameSystem("PostLateUpdate/ProfilerEndFrame");
    // The hook falls between the marker's begin and end. ProfilerEndFrame adds nothing to this
    // list and shows in frameEnds instead.
    EXPECT_EQ(gFrameSystemsLog, (std::vector<std::string>{"begin", "xr complete", "end"}));
    EXPECT_EQ(frameEnds, 1) << "the profiler's frame callbacks at the frame's end";
    // Not rendering this frame: no frame-complete pass.
    SetPlayerRenderFlags(false, false);
    RunFrameSystem("PostLateUpdate/PlayerSendFrameComplete");
    // Still the three entries from before: neither the marker nor the hook ran again.
    EXPECT_EQ(gFrameSystemsLog.size(), 3u);

    // Both registrations point at locals of this test, so they are undone before those go out of
    // scope and before the manager may be destroyed.
    profiler.UnregisterFrameCallback(countFrameEnd, &frameEnds);
    profiler.RemoveEventCallback(*marker, node);
    if (ownProfiler)
        DestroyProfilerManager();
}

TEST_F(PlayerFrameSystemsTest, InputIsResetWhenATextFieldTookTheKeysDuringTheFrame)
{
    InputManager* input = NewRegisteredObject<InputManager>();
    SetManagerAtIndex(kManagerInputManager, input);
    struct Case
    {
        // Whether a text field has the input when PreUpdate/CheckTexFieldInput looks.
        bool atCheck;
        // The same state when PostLateUpdate/ResetInputAxis runs, at the frame's end.
        bool atEnd;
        uint32_t resets;
    };
    // Only the change from false to true resets. A field that had the keys at the check already
    // gives 0, and so does one that let go during the frame.
    const Case cases[] = {{false, true, 1}, {true, true, 0}, {false, false, 0}, {true, false, 0}};
    for (const Case& c : cases)
    {
        input->SetTextFieldInput(c.atCheck);
        RunFrameSystem("PreUpdate/CheckTexFieldInput");
        input->SetTextFieldInput(c.atEnd);
        // The counter runs on across the cases, so the difference is checked and not the total.
        const uint32_t before = input->GetResetCount();
        RunFrameSystem("PostLateUpdate/ResetInputAxis");
        EXPECT_EQ(input->GetResetCount() - before, c.resets) << c.atCheck << " " << c.atEnd;
    }
}

TEST_F(PlayerFrameSystemsTest, RectTransformsFillTheirSlotWithTheirUpdate)
{
    // The hook lives outside the system table, so the test puts the former one back itself, right
    // after the run.
    const RectTransformUpdateHook previous = GetRectTransformUpdateHook();
    SetRectTransformUpdateHook([] { LogFrameSystem("rect transforms"); });
    RegisterPlayerLoopSystems();
    RunFrameSystem("PostLateUpdate/UpdateRectTransform");
    SetRectTransformUpdateHook(previous);
    EXPECT_EQ(gFrameSystemsLog, std::vector<std::string>{"rect transforms"});
}
} // namespace

namespace
{
// One frame drives the device in the frame cycle's order; the present timing
// point 0 comes after the display's rendering and does no work at the
// default timing.
TEST_F(PlayerFrameSystemsTest, AFrameDrivesTheDeviceInTheFrameCycleOrder)
{
    m_Device->SetPresentDecision(1);
    RunFrameSystem("PostLateUpdate/FinishFrameRendering");
    RunFrameSystem("PostLateUpdate/PresentAfterDraw");
    // Logged calls of other kinds are left out of the comparison, so they may change without
    // breaking this test.
    const GfxDeviceOp kept[] = {GfxDeviceOp::kSetSRGBWrite, GfxDeviceOp::kBeginFrame, GfxDeviceOp::kRecreateBackBuffer,
                                GfxDeviceOp::kSetActiveDisplay, GfxDeviceOp::kFlushPresentIfTiming, GfxDeviceOp::kSyncPendingJobs,
                                GfxDeviceOp::kSetBackBufferActive, GfxDeviceOp::kEndFrame, GfxDeviceOp::kSetInvertProjectionMatrix,
                                GfxDeviceOp::kPresentFrameWithInterval, GfxDeviceOp::kPresentFrame};
    std::vector<std::string> lines;
    for (const GfxDeviceCall& call : m_Device->GetLoggedCalls())
    {
        if (std::find(std::begin(kept), std::end(kept), call.op) != std::end(kept))
            lines.emplace_back(call.line.c_str());
    }
    // The lines carry the arguments, so another display index or interval fails just as another
    // order does.
    EXPECT_EQ(lines, (std::vector<std::string>{"SetSRGBWrite false", "SetBackBufferActive", "BeginFrame", "RecreateBackBuffer 0",
                                               // The display's overlay turns sRGB writes off and back.
                                               "SetActiveDisplay 0", "SetSRGBWrite false", "SetSRGBWrite false",
                                               "FlushPresentIfTiming 0", "SetBackBufferActive", "EndFrame",
                                               "SetInvertProjectionMatrix false", "PresentFrameWithInterval -1", "PresentFrame"}));
}
} // namespace

namespace
{
TEST_F(PlayerFrameSystemsTest, OnlyARenderedFrameAdvancesTheRendererFrameIndex)
{
    const struct
    {
        // The two arguments of SetPlayerRenderFlags, in that order.
        bool render, skip;
        // By how much the index should move: 1 for a rendered frame, 0 when the frame is skipped
        // or not rendered.
        uint32_t advance;
    } cases[] = {{true, false, 1}, {true, true, 0}, {false, false, 0}};
    for (const auto& c : cases)
    {
        SetPlayerRenderFlags(c.render, c.skip);
        // The manager's index is not reset between cases, so each one compares with the value just
        // before its run.
        const uint32_t before = GetRendererUpdateManager().GetFrameIndex();
        RunFrameSystem("PostLateUpdate/UpdateAllRenderers");
        EXPECT_EQ(GetRendererUpdateManager().GetFrameIndex(), before + c.advance) << c.render << c.skip;
    }
}
} // namespace
