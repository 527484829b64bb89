// The XR display subsystem over a logging provider: its interface entries,
// the order of the provider calls over frames driven list by list, the frame
// hints and their changed mask, errors, focus, pause and the layout clamps.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "Modules/XR/Subsystems/Display/XRDisplaySubsystem.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/PluginInterface/PluginInterface.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "tests/Modules/XR/XRTestSupport.h"
#include "tests/Runtime/GfxDevice/threaded/GfxClientTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace XRTests
{
namespace
{
// What the provider does, set per test.
struct ProviderScript
{
    // Fill returns this value, so a non-zero number here plays a failure on the graphics thread.
    // Fill still logs its call and writes the pass count first.
    int32_t fillResult = 0;
    // While this is non-zero, UpdateState returns before touching the state, so focusLost does not
    // reach the display in that frame.
    int32_t updateResult = 0;
    uint8_t focusLost = 0;
    // StartThread copies this into the frame configuration, so a new value takes effect at the
    // next start and not in the next frame.
    float threshold = 1000.0f;
    uint8_t resetDeviceState = 0;
    // One entry per Fill call, in call order. Start runs a fill of its own, so entry 0 belongs to
    // the start and entry n to frame n.
    std::vector<uint64_t> changedMasks;
    // One entry per Note call. UpdateState and ReportAge write to the log directly and add nothing
    // here.
    std::vector<bool> onMainThread;
};
// The provider records are registered with a null first member, so the functions below take their
// behaviour from this global. SetUp replaces it whole, which also empties the two vectors.
ProviderScript gScript;
// The graphics-thread calls of one frame may run beside the main-thread calls of the next.
std::mutex gProviderMutex;

// Takes the lock and gives it back before returning. A caller that needs the lock for its own work
// has to take it afterwards, because std::mutex is not recursive.
void Note(const char* call)
{
    const std::lock_guard<std::mutex> lock(gProviderMutex);
    gLog.push_back(call);
    gScript.onMainThread.push_back(IsMainThread());
}

// Logs by hand instead of through Note, which keeps its thread out of onMainThread. The threaded
// test expects every entry there to be false.
int32_t UpdateState(QuarnSubsystemHandle, void*, XRDisplayState* state)
{
    const std::lock_guard<std::mutex> lock(gProviderMutex);
    gLog.push_back("update state");
    if (gScript.updateResult == 0)
        state->focusLost = gScript.focusLost;
    return gScript.updateResult;
}
int32_t ReportAge(QuarnSubsystemHandle, void*, const XRFrameLayout*, float, float)
{
    const std::lock_guard<std::mutex> lock(gProviderMutex);
    gLog.push_back("age");
    return 0;
}
int32_t StartThread(QuarnSubsystemHandle, void*, XRFrameConfig* config)
{
    Note("start");
    // The configuration is filled in from the script on each start, so a test has to set threshold
    // and resetDeviceState before it calls Start.
    config->frameAgeThreshold = gScript.threshold;
    config->resetDeviceState = gScript.resetDeviceState;
    return 0;
}
int32_t Submit(QuarnSubsystemHandle, void*)
{
    Note("submit");
    return 0;
}
int32_t Fill(QuarnSubsystemHandle, void*, const XRFrameHints* hints, XRFrameLayout* layout)
{
    Note("fill");
    // The lock is taken only after Note has returned. Taking it first would make Note lock the
    // same mutex twice on one thread.
    const std::lock_guard<std::mutex> lock(gProviderMutex);
    gScript.changedMasks.push_back(hints->changedMask);
    layout->renderPassCount = 1;
    return gScript.fillResult;
}
int32_t StopThread(QuarnSubsystemHandle, void*)
{
    Note("stop thread");
    return 0;
}

// Registers the interface before looking it up, so no test depends on another one having
// registered it.
const IQuarnXRDisplay& DisplayInterface()
{
    XRDisplayKind::RegisterInterface();
    return *static_cast<const IQuarnXRDisplay*>(GetPluginInterfaces()->FindInterface(&kXRDisplaySubsystemGUID));
}

class XRDisplayTest : public XRManagerTest
{
protected:
    void SetUp() override
    {
        XRManagerTest::SetUp();
        // The script and both scales are process-wide and outlive a test. The changed-mask test
        // leaves the scales at 0.5 and 1.5, which would otherwise show up in the hints of
        // whichever test runs next.
        gScript = ProviderScript();
        SetXRRenderViewportScale(1.0f);
        SetXRTextureResolutionScale(1.0f);
        // The lifecycle provider writes the "initialize", "start" and "stop" lines. It is separate
        // from the display provider, whose StartThread also logs "start", so a full start shows
        // that word twice.
        m_Descriptor.SetLifecycleProvider(kLoggedProvider);
        m_Display = static_cast<XRDisplaySubsystem*>(m_Descriptor.CreateInstance());
        m_Display->SetDescriptor(&m_Descriptor);
    }
    void TearDown() override
    {
        // Shutdown comes before the delete, and both come before the base class is torn down. The
        // descriptor is a member of the fixture, so it outlives the display that was given its
        // address.
        m_Display->Shutdown();
        XRDelete(m_Display);
        XRManagerTest::TearDown();
    }
    // The provider of every test: both records, all functions.
    void RegisterProviders()
    {
        // An ASSERT that fails in here returns from this helper only. The test body goes on and
        // fails at its later expectations.
        const IQuarnXRDisplay& table = DisplayInterface();
        const QuarnXRDisplayStateProvider state{nullptr, &UpdateState, &ReportAge};
        const QuarnXRDisplayFrameProvider frame{nullptr, &StartThread, &Submit, &Fill, &StopThread};
        ASSERT_EQ(table.RegisterDisplayStateProvider(m_Display->GetHandle(), &state), 0);
        ASSERT_EQ(table.RegisterDisplayFrameProvider(m_Display->GetHandle(), &frame), 0);
    }
    // One frame's lists in the player loop's order.
    static void RunFrame() { RunXRDisplayFrame(); }
    // The provider's and the lifecycle's calls since the last take (analytics and registry notices left out).
    std::vector<std::string> TakeLog()
    {
        // A result of 0 from rfind(prefix, 0) means the line starts with the prefix. "script
        // Internal_..." is dropped, while "script XRDisplaySubsystem..." is kept. The whole log is
        // cleared, dropped lines included.
        std::vector<std::string> log;
        for (const std::string& line : gLog)
            if (line.rfind("event ", 0) != 0 && line.rfind("script Internal_", 0) != 0)
                log.push_back(line);
        gLog.clear();
        return log;
    }

    XRDisplaySubsystemDescriptor m_Descriptor;
    XRDisplaySubsystem* m_Display = nullptr;
};
} // namespace

// The entries answer 2 for a null or invalid argument. They answer 1 when the arguments are well
// formed but there is nothing to act on, as with texture id 0 or the absent legacy device.
TEST_F(XRDisplayTest, InterfaceEntriesRefuseNullsAndNullFunctionsKeepTheEarlierOnes)
{
    const IQuarnXRDisplay& table = DisplayInterface();
    const QuarnXRDisplayFrameProvider frame{nullptr, nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(table.RegisterDisplayFrameProvider(nullptr, &frame), 2);
    EXPECT_EQ(table.RegisterDisplayFrameProvider(m_Display->GetHandle(), nullptr), 2);
    EXPECT_EQ(table.RegisterDisplayStateProvider(nullptr, nullptr), 2);
    XRTextureDesc desc = {};
    uint32_t id = 0;
    EXPECT_EQ(table.CreateTexture(m_Display->GetHandle(), &desc, nullptr), 2);
    // The output pointer is valid this time, so the colour format is the only thing left that can
    // cause the refusal.
    desc.colorFormat = 5;
    EXPECT_EQ(table.CreateTexture(m_Display->GetHandle(), &desc, &id), 2) << "a colour format outside the table";
    EXPECT_EQ(table.QueryTextureDesc(m_Display->GetHandle(), 1, nullptr), 2);
    EXPECT_EQ(table.DestroyTexture(nullptr, 1), 2);
    EXPECT_EQ(table.DestroyTexture(m_Display->GetHandle(), 0), 1);
    void* native = nullptr;
    EXPECT_EQ(table.GetLegacyNativePointer(nullptr, nullptr), 2);
    EXPECT_EQ(table.GetLegacyNativePointer(nullptr, &native), 1) << "no legacy VR device";
    // The refused create has left the caller's id as it was.
    EXPECT_EQ(id, 0u);

    // Submit alone given: the provider's start and fill stay the defaults, submit is its own.
    const QuarnXRDisplayFrameProvider submitOnly{nullptr, nullptr, &Submit, nullptr, nullptr};
    ASSERT_EQ(table.RegisterDisplayFrameProvider(m_Display->GetHandle(), &submitOnly), 0);
    ASSERT_EQ(m_Display->Initialize(), 0);
    ASSERT_EQ(m_Display->Start(), 0);
    RunFrame();
    EXPECT_EQ(m_Display->GetRenderPassCount(), 0) << "the default fill leaves the layout empty";
    // The single "start" is the lifecycle's. StartThread is not registered here, so the second
    // "start" and the "fill" of a full provider are missing.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"initialize", "start", "submit"}));
}

TEST_F(XRDisplayTest, FramesRunTheProviderInOrderAndStartAndStopHappenOnce)
{
    RegisterProviders();
    ASSERT_EQ(m_Display->Initialize(), 0);
    ASSERT_EQ(m_Display->Start(), 0);
    EXPECT_EQ(m_Display->Start(), 0);
    // The lifecycle starts first, then the graphics thread, and a fill follows at once so that the
    // first frame has a layout to submit. The second Start call returns 0 and adds no line.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"initialize", "start", "start", "fill"}));
    RunFrame();
    RunFrame();
    // Within a frame, submit comes before fill: the layout filled earlier is submitted, then the
    // next one is requested.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"update state", "submit", "fill", "update state", "submit", "fill"}));
    EXPECT_EQ(m_Display->GetRenderPassCount(), 1);
    m_Display->Stop();
    m_Display->Stop();
    // Stopping runs in the reverse order of starting, the graphics thread before the lifecycle.
    // The second Stop adds nothing.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"stop thread", "stop"}));
    RunFrame();
    // This checks the raw log and not TakeLog, so a stopped display may not even cause the lines
    // that TakeLog leaves out.
    EXPECT_TRUE(gLog.empty());
}

// Seven fills are expected, one from Start and one from each of the six frames. Each scale is
// changed between two frames, so its bit has to appear in exactly one later mask.
TEST_F(XRDisplayTest, TheChangedMaskIsZeroOnUnchangedFramesAndNamesEachChange)
{
    RegisterProviders();
    ASSERT_EQ(m_Display->Initialize(), 0);
    ASSERT_EQ(m_Display->Start(), 0);
    RunFrame();
    RunFrame();
    SetXRRenderViewportScale(0.5f);
    RunFrame();
    SetXRTextureResolutionScale(1.5f);
    RunFrame();
    RunFrame();
    RunFrame();
    // A frame's hints reach the next frame's fill (the swap comes first). The
    // legacy bridge runs one hints update at Initialize, so the start's fill
    // sees the first values; frames 1 and 2 are unchanged.
    ASSERT_EQ(gScript.changedMasks.size(), 7u);
    EXPECT_EQ(gScript.changedMasks[0], uint64_t(kXRHintViewportChanged | kXRHintScaleChanged));
    EXPECT_EQ(gScript.changedMasks[1], 0u);
    EXPECT_EQ(gScript.changedMasks[3], 0u);
    // The viewport scale is set after frame 2. Frame 3 fills with the earlier hints, so entry 3 is
    // still 0, and the change arrives with frame 4 in entry 4. The texture scale, set one frame
    // later, arrives in entry 5.
    EXPECT_EQ(gScript.changedMasks[4], uint64_t(kXRHintViewportChanged));
    EXPECT_EQ(gScript.changedMasks[5], uint64_t(kXRHintScaleChanged));
    EXPECT_EQ(gScript.changedMasks[6], 0u);
    EXPECT_FLOAT_EQ(m_Display->GetBackHints().viewport.width, 0.5f);
}

// Runs the same display twice, with Initialize and Start repeated after a Stop and no Shutdown
// between them. The threshold is set before Start because that is when the provider hands it over.
TEST_F(XRDisplayTest, FrameAgesAreReportedFromTheThresholdOn)
{
    RegisterProviders();
    for (float threshold : {0.0f, 1000.0f})
    {
        gScript.threshold = threshold;
        ASSERT_EQ(m_Display->Initialize(), 0);
        ASSERT_EQ(m_Display->Start(), 0);
        // Drops the lines of the start, so the count covers just the two frames.
        gLog.clear();
        RunFrame();
        RunFrame();
        // With a threshold of 0 every age qualifies, which gives one report per frame and two in
        // all. With 1000 the ages of these quick frames stay below it and nothing is reported.
        EXPECT_EQ(LogCount("age"), threshold == 0.0f ? 2u : 0u) << threshold;
        m_Display->Stop();
    }
}

// The fill run by Start already fails with 5, yet Start returns 0. The error surfaces in the next
// frame, which updates the state, prints the message and stops the display before submit and fill.
TEST_F(XRDisplayTest, AGraphicsThreadErrorIsPrintedOnceStopsTheDisplayAndSkipsSubmitAndFill)
{
    RegisterProviders();
    gScript.fillResult = 5;
    ASSERT_EQ(m_Display->Initialize(), 0);
    ASSERT_EQ(m_Display->Start(), 0);
    gLog.clear();
    ScopedConsoleCapture console;
    RunFrame();
    RunFrame();
    EXPECT_EQ(CountOf(console.Text(), "Error on graphics thread: 5\n"), 1u);
    EXPECT_FALSE(m_Display->IsRunning());
    // Two frames ran but "update state" appears once, because the display had already stopped when
    // the second began.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"update state", "stop thread", "stop"}));
    // A new start overwrites the status.
    gScript.fillResult = 0;
    // Start is enough after an error. Initialize does not have to be called again.
    ASSERT_EQ(m_Display->Start(), 0);
    EXPECT_EQ(m_Display->GetCurrentStatus(), 0);
}

// Frame 1 fails its update and reports nothing. Frame 2 reports the loss, frame 3 sees the same
// value and stays silent, and frame 4 reports the return, which gives {true, false}.
TEST_F(XRDisplayTest, FocusChangesAreReportedOnlyOnSuccessfulStateUpdates)
{
    RegisterProviders();
    std::vector<bool> focusLost;
    static std::vector<bool>* sFocus = &focusLost;
    // The initialiser of a static runs only once per process. Without this assignment a repeated
    // run of the test would write through a pointer to the previous run's vector.
    sFocus = &focusLost;
    GetXRFrameCallbacks().focusChanged.Register([](bool lost) { sFocus->push_back(lost); });
    ASSERT_EQ(m_Display->Initialize(), 0);
    ASSERT_EQ(m_Display->Start(), 0);
    gScript.focusLost = 1;
    gScript.updateResult = 1;
    RunFrame();
    gScript.updateResult = 0;
    RunFrame();
    RunFrame();
    gScript.focusLost = 0;
    RunFrame();
    EXPECT_EQ(focusLost, (std::vector<bool>{true, false}));
    EXPECT_EQ(LogCount("script XRDisplaySubsystem.InvokeDisplayFocusChanged"), 2u);
    // The callback list outlives the test, while the registered lambda writes to a local vector,
    // so it has to be removed before the vector goes.
    GetXRFrameCallbacks().focusChanged.Clear();
}

// Resuming goes through the whole start again, lifecycle, graphics thread and first fill, but
// without another "initialize".
TEST_F(XRDisplayTest, PausingStopsTheDisplayAndResumingStartsTheGraphicsThreadAgain)
{
    RegisterProviders();
    ASSERT_EQ(m_Display->Initialize(), 0);
    ASSERT_EQ(m_Display->Start(), 0);
    gLog.clear();
    GetXRFrameCallbacks().pauseChanged.Invoke(true);
    EXPECT_FALSE(m_Display->IsRunning());
    GetXRFrameCallbacks().pauseChanged.Invoke(false);
    EXPECT_TRUE(m_Display->IsRunning());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"stop thread", "stop", "start", "start", "fill"}));
}

TEST_F(XRDisplayTest, ResetDeviceStateBracketsTheWrappedCallsWithThePluginCalls)
{
    ScopedNullGfxDevice gfx;
    RegisterProviders();
    gScript.resetDeviceState = 1;
    ASSERT_EQ(m_Display->Initialize(), 0);
    ASSERT_EQ(m_Display->Start(), 0);
    // Logging is switched on after Start, so the provider calls made by the start are not counted.
    gfx.Device().SetLogging(true);
    RunFrame();
    size_t brackets = 0;
    // The comparison adds 1 for each line that begins with the name. One frame wraps submit and
    // fill separately, hence two.
    for (const auto& call : gfx.Device().GetLoggedCalls())
        brackets += call.line.find("BeforePluginRender") == 0;
    EXPECT_EQ(brackets, 2u) << "submit and fill";
    // Stopped here because the scoped device ends with the test body, before TearDown shuts the
    // display down.
    m_Display->Stop();
}

// The inner block limits the life of the threaded client. The outer null device is declared first,
// so it is still there to be made current again before the client goes.
TEST_F(XRDisplayTest, OnAThreadedDeviceTheProviderRunsOnTheRenderThreadAndTheBlocksCarryItsFrames)
{
    ScopedNullGfxDevice gfx;
    {
        GfxClientTestRun run;
        ASSERT_TRUE(run.started);
        SetGfxDevice(&*run.client);
        RegisterProviders();
        ASSERT_EQ(m_Display->Initialize(), 0);
        ASSERT_EQ(m_Display->Start(), 0);
        for (int frame = 0; frame < 3; ++frame)
            RunFrame();
        m_Display->Stop();
        EXPECT_EQ(m_Display->GetRenderPassCount(), 1);
        // Waits for the render thread to finish its queued work before the device is swapped, so
        // the log and the script below are complete when they are read.
        run.client->FinishRendering();
        SetGfxDevice(&gfx.Device());
    }
    // The loop below would pass on an empty list, so this makes sure that the provider was called
    // at all.
    ASSERT_FALSE(gScript.onMainThread.empty());
    for (bool main : gScript.onMainThread)
        EXPECT_FALSE(main);
    // One fill from the start and one for each of the three frames.
    EXPECT_EQ(LogCount("fill"), 4u);
}

// The provider writes values outside the limits and the getters must bring them into range. Five
// passes read as 4, three eye views as 2, and -1 passes as 0, in which case the view count and the
// shape are 0 too.
TEST_F(XRDisplayTest, LayoutsAreReadWithinTheirLimits)
{
    struct Case
    {
        int32_t passes, views, slice, culling;
        int32_t readPasses, readViews;
        uint32_t shape;
    };
    const Case cases[] = {
        {5, 3, 0, 7, 4, 2, kXRFrameShapeMultipleEyeViews},
        {1, 1, 1, 2, 1, 1, kXRFrameShapeArraySlices},
        {-1, 2, 1, 0, 0, 0, 0},
    };
    // The fill callback has to convert to a plain function pointer and so cannot capture. A static
    // can be used in it without a capture.
    static Case sCase;
    RegisterProviders();
    // Only fill is given. The null entries keep the start, submit and stop functions that
    // RegisterProviders has just set.
    const QuarnXRDisplayFrameProvider frame{nullptr, nullptr, nullptr,
                                            [](QuarnSubsystemHandle, void*, const XRFrameHints*, XRFrameLayout* layout) {
                                                layout->renderPassCount = sCase.passes;
                                                for (XRRenderPassDesc& pass : layout->renderPasses)
                                                {
                                                    pass.eyeViewCount = sCase.views;
                                                    pass.cullingViewIndex = sCase.culling;
                                                    pass.eyes[0].textureArraySlice = sCase.slice;
                                                }
                                                layout->cullingViews[2].legacyValue = 9;
                                                return 0;
                                            },
                                            nullptr};
    ASSERT_EQ(DisplayInterface().RegisterDisplayFrameProvider(m_Display->GetHandle(), &frame), 0);
    ASSERT_EQ(m_Display->Initialize(), 0);
    for (const Case& c : cases)
    {
        // Must be set before Start, whose own fill already reads the case.
        sCase = c;
        ASSERT_EQ(m_Display->Start(), 0);
        RunFrame();
        EXPECT_EQ(m_Display->GetRenderPassCount(), c.readPasses) << c.passes;
        EXPECT_EQ(m_Display->GetEyeViewCount(0), c.readViews) << c.passes;
        EXPECT_EQ(m_Display->GetFrameShape(), c.shape) << c.passes;
        // The provider writes only culling view 2. Index 7 is out of range and reads as 0, index 2
        // gives the 9, and index 0 is in range but was not written.
        EXPECT_EQ(m_Display->GetCullingView(c.culling).legacyValue, c.culling == 2 ? 9 : 0) << c.passes;
        m_Display->Stop();
    }
}

// Adoption makes a descriptor the one that GetXRDisplayDescriptor returns. Loading a device by
// name and enabling it through that interface each log one message that points to the newer API.
TEST_F(XRDisplayTest, TheAdoptedDescriptorAnswersTheLegacyInitialisation)
{
    m_Descriptor.OnAdopted();
    IVRDeviceInitialization* initialization = GetXRDisplayDescriptor();
    ASSERT_EQ(initialization, static_cast<IVRDeviceInitialization*>(&m_Descriptor));
    ScopedLogCapture capture;
    initialization->LoadDeviceByName("cardboard");
    initialization->SetEnabled(true);
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message, "Use SubsystemManager to load XR devices.");
    EXPECT_EQ(capture.Entry(1).message, "XRSettings.enabled is deprecated: Use XRDisplaySubsystem.Start() and XRDisplaySubsystem.Stop().");
    VRDeviceNameList devices;
    // The stale entry shows that the list is emptied even when there are no devices to add.
    devices.push_back(core::string("stale"));
    initialization->GetSupportedDevices(devices);
    EXPECT_TRUE(devices.empty()) << "no native descriptors";
    XRDisplaySubsystemDescriptor later;
    later.OnAdopted();
    // This descriptor is no longer the current one, since a later adoption replaced it. Releasing
    // it must therefore leave the later one in place.
    m_Descriptor.OnReleased();
    EXPECT_EQ(GetXRDisplayDescriptor(), static_cast<IVRDeviceInitialization*>(&later)) << "the last adopted stays";
    later.OnReleased();
    EXPECT_EQ(GetXRDisplayDescriptor(), nullptr);
}
} // namespace XRTests
