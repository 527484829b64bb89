// The viewer device's render-thread side over a fake runtime table: rendering
// start and stop, frames, pauses, viewport scale, eye framebuffers, and the
// hand-over between the main thread and a threaded graphics device.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include "Modules/VR/Cardboard/VRDaydream.h"
#include "Modules/VR/Cardboard/VRDaydreamSwapChain.h"
#include "Modules/VR/VRDevice.h"
#include "Modules/VR/VRDeviceRegistry.h"
#include "Modules/VR/VRPluginDevice.h"
#include "Platform/Absent/VRIntegrations.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFakeFixture.h"
#include "tests/Runtime/GfxDevice/threaded/GfxClientTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace daydream_swap_chain_tests
{
// What the fake runtime saw; the render thread writes, the test reads after a drain.
struct FakeRuntime
{
    // Guards only the call list; the atomics below are read and written without it.
    std::mutex lock;
    std::vector<std::string> calls;
    // Packed as the runtime returns it: the height in the upper 32 bits and the width in the
    // lower, here 2560 x 1440 for both eyes together.
    std::atomic<uint64_t> maximumSize{(uint64_t(1440) << 32) | 2560};
    // The framebuffer of eye 0; FakeFramebuffer adds the buffer index, so eye 1 gets 101.
    std::atomic<uint32_t> acquiredFramebuffer{100};
    // How many times acquiring gives null before a frame is handed out; each miss counts it down.
    std::atomic<int> missesBeforeFrame{0};
    std::atomic<int> submits{0};
    std::atomic<float> submittedPoseX{0.0f};
    std::atomic<float> lastScale{0.0f};

    void Note(const std::string& call)
    {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(call);
    }
    // Returns a copy made under the lock, so the caller can walk it while the render thread goes
    // on noting calls.
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> guard(lock);
        return calls;
    }
    // Matches the whole text, numbers included, so counting "spec 2" does not pick up "spec 255".
    size_t Count(const std::string& call)
    {
        const std::vector<std::string> all = Calls();
        return static_cast<size_t>(std::count(all.begin(), all.end(), call));
    }
};
// The table holds plain function pointers, so the fakes find the running test's record through
// this global. The fixtures set it before any event is sent and clear it in TearDown.
FakeRuntime* gRuntime = nullptr;
// Only the addresses of these matter: they serve as non-null handles for the runtime's objects.
int gContext = 0;
int gObjects[8] = {};
int gFrame = 0;
int gSwapChain = 0;

void* FakeCreate()
{
    return &gContext;
}
void FakeDestroy(void** context)
{
    *context = nullptr;
}
void FakeInitializeGL(void*)
{
    gRuntime->Note("initializeGL");
}
void FakeFillViewports(void*, void*)
{
    gRuntime->Note("fillViewports");
}
uint64_t FakeMaximumSize(void*)
{
    return gRuntime->maximumSize;
}
bool FakeFeature(void*, int32_t feature)
{
    return feature == 1;
}
void* FakeNewObject(void*)
{
    // Hands out eight addresses in turn, so handles differ until the ninth request. The counter is
    // atomic because requests may come from either thread.
    static std::atomic<int> next{0};
    return &gObjects[next++ % 8];
}
void FakeDestroyObject(void** object)
{
    *object = nullptr;
}
void FakeListItem(void*, uint64_t, void*) {}
GvrRect FakeFieldOfView(void*)
{
    // Four different angles, so mixed-up sides would show; the first comes back as the left one.
    return GvrRect{40, 30, 35, 36};
}
void FakeSetRect(void*, GvrRect rect)
{
    // The right edge serves as a measure of the scale: with a viewport scale of 0.5 it is expected
    // to be 0.5.
    gRuntime->lastScale = rect.right;
    gRuntime->Note("setSourceRect");
}
void FakeSetValue(void*, int32_t value)
{
    // Four table entries share this function, so the log tells the value that was set but not
    // which property it was for.
    gRuntime->Note("spec " + std::to_string(value));
}
void FakeSetSize(void*, uint64_t size)
{
    // Unpacks width and height in the same layout as maximumSize, giving text such as "size
    // 1280x1440".
    gRuntime->Note("size " + std::to_string(size & 0xFFFFFFFFu) + "x" + std::to_string(size >> 32));
}
void* FakeCreateSwapChain(void*, void**, int32_t count)
{
    gRuntime->Note("createSwapChain " + std::to_string(count));
    return &gSwapChain;
}
void FakeDestroySwapChain(void** chain)
{
    gRuntime->Note("destroySwapChain");
    *chain = nullptr;
}
void* FakeAcquire(void*)
{
    // Noted before the miss check, so failed attempts count too: two misses and a success make
    // three.
    gRuntime->Note("acquire");
    if (gRuntime->missesBeforeFrame > 0)
    {
        --gRuntime->missesBeforeFrame;
        return nullptr;
    }
    return &gFrame;
}
void FakeBind(void*) {}
uint32_t FakeFramebuffer(void*, int32_t buffer)
{
    return gRuntime->acquiredFramebuffer + static_cast<uint32_t>(buffer);
}
void FakeSubmit(void** frame, void*, GvrMatrix pose)
{
    // Counted but not noted, so a submit does not appear in Calls().
    ++gRuntime->submits;
    // Keeps the sideways part of the pose, which shows whether the head pose given by FakeHeadPose
    // arrived. Clearing the caller's pointer then tells the swap chain that the frame is gone.
    gRuntime->submittedPoseX = pose.m[0][3];
    *frame = nullptr;
}
void FakePause(void*)
{
    gRuntime->Note("pause");
}
void FakeResume(void*)
{
    gRuntime->Note("resume");
}
void FakeAfterResume(void*)
{
    gRuntime->Note("afterResume");
}
int64_t FakeNow()
{
    return 0;
}
// The head 0.25 to the side, so the handed-over pose is recognisable.
GvrMatrix FakeHeadPose(void*, int64_t)
{
    return GvrMatrix{{{1, 0, 0, 0.25f}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}
GvrMatrix FakeNeckModel(void*, GvrMatrix pose, float)
{
    // Returned unchanged, so the 0.25 of the head pose survives up to the submit.
    return pose;
}
const char* FakeText(void*)
{
    return "Fake";
}

// Offsets are in bytes and the entries are pointers: with 8-byte pointers, offset 88 is entry 11.
void Put(GvrFunctionTable& table, size_t offset, void* function)
{
    table.entries[offset / sizeof(void*)] = function;
}

void FillTable(GvrFunctionTable& table)
{
    // Entries not listed below stay null. Code that starts to call another runtime function
    // therefore needs a fake for it here, or it calls through a null pointer.
    std::memset(static_cast<void*>(&table), 0, sizeof(table));
    const std::pair<size_t, void*> entries[] = {
        {0, reinterpret_cast<void*>(&FakeCreate)},           {88, reinterpret_cast<void*>(&FakeDestroy)},
        {96, reinterpret_cast<void*>(&FakeInitializeGL)},    {112, reinterpret_cast<void*>(&FakeFillViewports)},
        {128, reinterpret_cast<void*>(&FakeMaximumSize)},    {160, reinterpret_cast<void*>(&FakeFeature)},
        {168, reinterpret_cast<void*>(&FakeNewObject)},      {176, reinterpret_cast<void*>(&FakeDestroyObject)},
        {192, reinterpret_cast<void*>(&FakeSetRect)},        {200, reinterpret_cast<void*>(&FakeFieldOfView)},
        {328, reinterpret_cast<void*>(&FakeNewObject)},      {336, reinterpret_cast<void*>(&FakeDestroyObject)},
        {352, reinterpret_cast<void*>(&FakeListItem)},       {360, reinterpret_cast<void*>(&FakeListItem)},
        {368, reinterpret_cast<void*>(&FakeNewObject)},      {376, reinterpret_cast<void*>(&FakeDestroyObject)},
        {392, reinterpret_cast<void*>(&FakeSetSize)},        {408, reinterpret_cast<void*>(&FakeSetValue)},
        {416, reinterpret_cast<void*>(&FakeSetValue)},       {424, reinterpret_cast<void*>(&FakeSetValue)},
        {432, reinterpret_cast<void*>(&FakeSetValue)},       {440, reinterpret_cast<void*>(&FakeCreateSwapChain)},
        {448, reinterpret_cast<void*>(&FakeDestroySwapChain)}, {480, reinterpret_cast<void*>(&FakeAcquire)},
        {496, reinterpret_cast<void*>(&FakeBind)},           {512, reinterpret_cast<void*>(&FakeFramebuffer)},
        {528, reinterpret_cast<void*>(&FakeSubmit)},         {544, reinterpret_cast<void*>(&FakeNow)},
        {552, reinterpret_cast<void*>(&FakeHeadPose)},       {568, reinterpret_cast<void*>(&FakeNeckModel)},
        {576, reinterpret_cast<void*>(&FakePause)},          {584, reinterpret_cast<void*>(&FakeAfterResume)},
        {616, reinterpret_cast<void*>(&FakeResume)},         {624, reinterpret_cast<void*>(&FakeText)},
        {632, reinterpret_cast<void*>(&FakeText)},
    };
    for (const auto& [offset, function] : entries)
        Put(table, offset, function);
    table.loaded = 1;
}

// The swap chain alone, on a null device of the renderer the test picks.
class DaydreamSwapChainTest : public ::testing::Test
{
protected:
    // Runs in dependency order: the record the fakes write to, the table, then the settings that
    // point to it. The renderer is set before any event because the chain is made only for OpenGL
    // ES. Tests that change m_Settings afterwards hand them over again.
    void SetUp() override
    {
        gRuntime = &m_Runtime;
        FillTable(m_Table);
        m_Settings.table = &m_Table;
        m_Settings.context = &gContext;
        m_Gfx.Device().SetRendererForTests(kGfxRendererOpenGLES3x);
        m_Chain.HandOver(m_Settings);
    }
    void TearDown() override { gRuntime = nullptr; }

    FakeRuntime m_Runtime;
    GvrFunctionTable m_Table;
    GvrRenderSettings m_Settings;
    ScopedNullGfxDevice m_Gfx;
    // Declared last and so destroyed first, while the table, the settings and the device it was
    // given still exist.
    DaydreamSwapChain m_Chain;
};

TEST_F(DaydreamSwapChainTest, RenderingStartsWithHalfTheMaximumWidthPerEyeAndABufferPerEye)
{
    // The maximum of 2560 x 1440 covers both eyes, so each gets 2560 / 2 = 1280 by 1440.
    m_Chain.OnRenderThreadEvent(kVRGfxEventRenderingStarts, 0, nullptr);
    const GvrRenderResults results = m_Chain.TakeResults();
    EXPECT_EQ(results.width, 1280u);
    EXPECT_EQ(results.height, 1440u);
    EXPECT_FALSE(results.sizeChanged) << "the first size is not a change";
    EXPECT_FLOAT_EQ(results.eyeFov[1].left, 40.0f);
    EXPECT_TRUE(m_Chain.HasSwapChainForTests());
    EXPECT_EQ(m_Runtime.Count("initializeGL"), 1u);
    EXPECT_EQ(m_Runtime.Count("createSwapChain 2"), 1u) << "no stereo path: no multiview";
    // Without multiview each eye has its own buffer, so the size and every property are set twice.
    EXPECT_EQ(m_Runtime.Count("size 1280x1440"), 2u);
    EXPECT_EQ(m_Runtime.Count("spec 255"), 2u) << "no depth-stencil";
    EXPECT_EQ(m_Runtime.Count("spec 1"), 2u) << "one sample each: anti-aliasing unset";
    EXPECT_EQ(m_Runtime.Count("spec 0"), 2u) << "32-bit colour";

    // The size is looked at again with each submitted frame: 3000 / 2 = 1500 is new and is
    // reported as a change.
    m_Runtime.maximumSize = (uint64_t(1000) << 32) | 3000;
    m_Chain.OnRenderThreadEvent(kVRGfxEventFrameSubmitted, 0, nullptr);
    const GvrRenderResults resized = m_Chain.TakeResults();
    EXPECT_EQ(resized.width, 1500u);
    EXPECT_TRUE(resized.sizeChanged);
    // Taking the results clears the flag, so one resize cannot be acted on twice.
    EXPECT_FALSE(m_Chain.TakeResults().sizeChanged) << "taken once";
    EXPECT_TRUE(m_Chain.HoldsFrameForTests());

    // The frame acquired by the event above is still held, so stopping has to submit it before the
    // swap chain is destroyed.
    m_Chain.OnRenderThreadEvent(kVRGfxEventRenderingStops, 0, nullptr);
    EXPECT_FALSE(m_Chain.HasSwapChainForTests());
    EXPECT_EQ(m_Runtime.submits, 1) << "the held frame goes out before the chain";
    EXPECT_EQ(m_Runtime.Count("destroySwapChain"), 1u);
}

TEST_F(DaydreamSwapChainTest, WithTheStereoPathOneLayeredBufferServesBothEyes)
{
    // With the stereo path one buffer with two layers replaces the two single ones, so the swap
    // chain is made with a count of 1.
    m_Settings.stereoPath = true;
    m_Chain.HandOver(m_Settings);
    m_Chain.OnRenderThreadEvent(kVRGfxEventRenderingStarts, 0, nullptr);
    EXPECT_TRUE(m_Chain.TakeResults().multiview);
    EXPECT_EQ(m_Runtime.Count("createSwapChain 1"), 1u);
    EXPECT_EQ(m_Runtime.Count("spec 2"), 1u) << "two layers";
}

TEST_F(DaydreamSwapChainTest, WithoutOpenGLESThereIsNoSwapChainAndAFrameEndDoesNotWait)
{
    // The same events as in the other tests, now on another renderer. No acquire is noted, so the
    // frame end cannot get stuck asking for a frame.
    m_Gfx.Device().SetRendererForTests(kGfxRendererNull);
    m_Chain.OnRenderThreadEvent(kVRGfxEventRenderingStarts, 0, nullptr);
    m_Chain.OnRenderThreadEvent(kVRGfxEventFrameSubmitted, 0, nullptr);
    EXPECT_FALSE(m_Chain.HasSwapChainForTests());
    EXPECT_FALSE(m_Chain.HoldsFrameForTests());
    EXPECT_EQ(m_Runtime.Count("initializeGL"), 0u);
    EXPECT_EQ(m_Runtime.Count("acquire"), 0u);
    VREyeSurfaceDescription surface = {640, 480, 1, 0, 2};
    // A marker value: still 9 after the call, it shows that a refused request leaves the output
    // alone.
    uint64_t native = 9;
    EXPECT_EQ(m_Chain.GetEyeFramebuffer(0, 0, &surface, &native), 0u);
    EXPECT_EQ(native, 9u);
}

TEST_F(DaydreamSwapChainTest, AFrameNotReadyIsAskedForAgainUntilItIs)
{
    m_Chain.OnRenderThreadEvent(kVRGfxEventRenderingStarts, 0, nullptr);
    // A single event has to get past both misses: it asks until the third attempt returns a frame.
    m_Runtime.missesBeforeFrame = 2;
    m_Chain.OnRenderThreadEvent(kVRGfxEventFrameSubmitted, 0, nullptr);
    EXPECT_TRUE(m_Chain.HoldsFrameForTests());
    EXPECT_EQ(m_Runtime.Count("acquire"), 3u);
}

TEST_F(DaydreamSwapChainTest, EyeFramebuffersAreRememberedSoAcquiredFramesFindTheirIndex)
{
    m_Chain.OnRenderThreadEvent(kVRGfxEventRenderingStarts, 0, nullptr);
    VREyeSurfaceDescription surface = {640, 480, 2, 0, 2};
    uint64_t native = 9;
    // Each texture gets its own framebuffer numbers: 100, 110 and 120 for eye 0, one more for eye
    // 1. Eye 0 of texture 0 remakes the chain and acquires a frame; eye 0 of textures 1 and 2
    // submits the held frame before acquiring the next. That makes two submits, with the third
    // frame still held.
    for (uint32_t texture = 0; texture < 3; ++texture)
    {
        m_Runtime.acquiredFramebuffer = 100 + 10 * texture;
        EXPECT_EQ(m_Chain.GetEyeFramebuffer(0, texture, &surface, &native), 1u);
        EXPECT_EQ(m_Chain.GetEyeFramebuffer(1, texture, &surface, &native), 1u);
    }
    EXPECT_EQ(native, 9u) << "no OpenGL ES device: no texture to look up";
    EXPECT_EQ(m_Runtime.Count("size 640x480"), 2u) << "eye 0 of texture 0 remade the chain at the surface's size";
    EXPECT_EQ(m_Runtime.Count("spec 2"), 2u) << "with its samples";
    EXPECT_EQ(m_Runtime.submits, 2) << "eye 0 sends the frame it finds held";

    // 110 was recorded for texture 1 in the loop above, so the next frame reports index 1.
    m_Runtime.acquiredFramebuffer = 110;
    m_Chain.OnRenderThreadEvent(kVRGfxEventFrameSubmitted, 0, nullptr);
    EXPECT_EQ(m_Chain.TakeResults().framebufferIndex, 1);
    // No eye texture was recorded with 555, so the last index stays in place.
    m_Runtime.acquiredFramebuffer = 555;
    m_Chain.OnRenderThreadEvent(kVRGfxEventFrameSubmitted, 0, nullptr);
    EXPECT_EQ(m_Chain.TakeResults().framebufferIndex, 1) << "an unknown framebuffer keeps the index";
}

TEST_F(DaydreamSwapChainTest, APausedRuntimeSkipsFramesAndResumesWithItsSizeRefreshed)
{
    m_Chain.OnRenderThreadEvent(kVRGfxEventRenderingStarts, 0, nullptr);
    // The value tells the direction: 1 pauses and 0 resumes.
    m_Chain.OnRenderThreadEvent(kVRGfxEventPauseChanged, 1, nullptr);
    m_Chain.OnRenderThreadEvent(kVRGfxEventFrameSubmitted, 0, nullptr);
    EXPECT_FALSE(m_Chain.HoldsFrameForTests());
    // The size changes during the pause, so the new width of 1800 / 2 = 900 can only be picked up
    // on resuming.
    m_Runtime.maximumSize = (uint64_t(900) << 32) | 1800;
    m_Chain.OnRenderThreadEvent(kVRGfxEventPauseChanged, 0, nullptr);
    const std::vector<std::string> calls = m_Runtime.Calls();
    // In the last four calls "resume" directly follows "pause", so the frame submitted in between
    // reached the runtime with no noted call. The viewports are filled again before afterResume is
    // called.
    const std::vector<std::string> tail(calls.end() - 4, calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"pause", "resume", "fillViewports", "afterResume"}));
    EXPECT_EQ(m_Chain.TakeResults().width, 900u);
}

TEST_F(DaydreamSwapChainTest, AViewportScaleChangeResetsTheSourceRectanglesOnce)
{
    m_Chain.OnRenderThreadEvent(kVRGfxEventRenderingStarts, 0, nullptr);
    // Starting sets source rectangles as well, so later counts are compared with this one.
    const size_t atStart = m_Runtime.Count("setSourceRect");
    m_Chain.OnRenderThreadEvent(kVRGfxEventFrameBegin, 0, nullptr);
    EXPECT_EQ(m_Runtime.Count("setSourceRect"), atStart) << "nothing changed";
    m_Settings.viewportScale = 0.5f;
    // The new scale goes along with a changed flag; the frame begin before it, with neither, left
    // the rectangles alone.
    m_Settings.viewportScaleChanged = true;
    m_Chain.HandOver(m_Settings);
    m_Chain.OnRenderThreadEvent(kVRGfxEventFrameBegin, 0, nullptr);
    // One rectangle for each eye.
    EXPECT_EQ(m_Runtime.Count("setSourceRect"), atStart + 2);
    EXPECT_FLOAT_EQ(m_Runtime.lastScale, 0.5f);
}

TEST_F(DaydreamSwapChainTest, InXRDisplayModeTheRenderThreadEventsDoNothing)
{
    m_Settings.xrDisplay = true;
    m_Chain.HandOver(m_Settings);
    // Even starting and pausing leave the call log empty, so in this mode the events stop before
    // they reach the runtime.
    for (int32_t event : {kVRGfxEventRenderingStarts, kVRGfxEventFrameSubmitted, kVRGfxEventPauseChanged})
        m_Chain.OnRenderThreadEvent(event, 1, nullptr);
    EXPECT_TRUE(m_Runtime.Calls().empty());
    EXPECT_FALSE(m_Chain.HasSwapChainForTests());
}

// The device as the VR module loads it, behind a threaded graphics device:
// the main thread's frame starts hand settings over while the render thread
// runs the swap chain, and read back what it found.
bool RespondsToAll(const char*)
{
    return true;
}
bool FillFakeTable(const char* selector, void* first, void*)
{
    // Any other selector is refused; only the plug-in load fills the function table passed as the
    // first argument.
    if (std::string(selector) != "loadPlugin:withName:")
        return false;
    FillTable(*static_cast<GvrFunctionTable*>(first));
    return true;
}
// Carries the real integration's class name, so a lookup by that name finds the fake.
const VRIntegrationClass kFakeCardboard{kCardboardIntegrationClassName, &RespondsToAll, &FillFakeTable};

class DaydreamThreadedTest : public ObjectModelTest
{
protected:
    // The settings and the fake integration are in place before a test creates the device, whose
    // creation loads the function table through the integration.
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        gRuntime = &m_Runtime;
        m_Settings = NewRegisteredObject<PlayerSettings>();
        m_Settings->Reset();
        SetManagerAtIndex(kManagerPlayerSettings, m_Settings);
        RegisterVRIntegrationClassForTests(&kFakeCardboard);
    }
    void TearDown() override
    {
        // The registration is global, so it is taken back before the next test runs.
        RegisterVRIntegrationClassForTests(nullptr);
        SetManagerAtIndex(kManagerPlayerSettings, nullptr);
        gRuntime = nullptr;
        ObjectModelTest::TearDown();
    }
    FakeRuntime m_Runtime;
    PlayerSettings* m_Settings = nullptr;
};

TEST_F(DaydreamThreadedTest, FrameSettingsReachTheRenderThreadAndItsSizeComesBack)
{
    // Outlives the inner block, so there is a null device to return to once the threaded client is
    // gone.
    ScopedNullGfxDevice scope;
    VRDeviceDefinition definition;
    // Clears the whole definition, so every field but the name is zero.
    std::memset(static_cast<void*>(&definition), 0, sizeof(definition));
    std::strcpy(definition.name, "cardboard");
    VRDevice device(&definition);
    VRPluginDevice& plugin = device.GetPluginRecord();
    ASSERT_TRUE(VRDaydream::Create(&plugin, false));
    {
        // The block limits the life of the client and its render thread, so the checks after it
        // run without them.
        GfxClientTestRun run;
        ASSERT_TRUE(run.started);
        // The swap chain asks the real device for its renderer, so that one has to report OpenGL
        // ES, not the client.
        run.real.SetRendererForTests(kGfxRendererOpenGLES3x);
        SetRealGfxDevice(&run.real);
        SetGfxDevice(&*run.client);
        SetIVRDevice(&device);

        run.client->SendVRDeviceEvent(kVRGfxEventRenderingStarts, 0);
        // Fifty rounds give the two threads many chances to overlap while settings go one way and
        // results the other.
        for (int frame = 0; frame < 50; ++frame)
        {
            // The event argument is an integer, so the float travels as its bit pattern; an
            // ordinary conversion would turn 0.75 into 0.
            plugin.onEvent(kVRDeviceEventViewportScale, std::bit_cast<uint32_t>(0.75f));
            // Marks the main thread's frame start: settings are handed over and the render
            // thread's results are taken into the record.
            plugin.onEvent(kVRDeviceEventGraphicsDrained, 0);
            run.client->SendVRDeviceEvent(kVRGfxEventFrameBegin, frame);
            run.client->SendVRDeviceEvent(kVRGfxEventFrameSubmitted, frame);
        }
        run.client->SendVRDeviceEvent(kVRGfxEventRenderingStops, 0);
        // Waits until the render thread has run every queued event. The frame start after it then
        // brings the last results into the record, which the size checks below read.
        run.client->FinishRendering();
        plugin.onEvent(kVRDeviceEventGraphicsDrained, 0);

        // The globals are turned away from the block's objects before those are destroyed at the
        // closing brace.
        SetIVRDevice(nullptr);
        SetGfxDevice(&scope.Device());
        SetRealGfxDevice(&scope.Device());
    }
    EXPECT_EQ(plugin.eyeTextures.width, 1280u);
    EXPECT_EQ(plugin.eyeTextures.height, 1440u);
    EXPECT_GE(m_Runtime.submits, 1);
    EXPECT_FLOAT_EQ(m_Runtime.submittedPoseX, 0.25f) << "frames go out with the handed-over head pose";
    EXPECT_FLOAT_EQ(m_Runtime.lastScale, 0.75f);
    // Ends the one shared instance that Create made, so the next test can create its own.
    plugin.onEvent(kVRDeviceEventShutdown, 0);
    EXPECT_FALSE(VRDaydream::ExistsForTests());
}
// The current device as the plug-in interface reaches it: counts rebuild requests.
struct RebuildCountingDevice : IVRDevice
{
    void BeforeSceneLoad() override {}
    void RequestEyeTextureRebuild() override { ++rebuilds; }
    int rebuilds = 0;
};

// A new render size found on the render thread reaches the record at the next
// frame start and asks the current device once to rebuild its eye textures.
TEST_F(DaydreamThreadedTest, ARenderSizeChangeRebuildsTheEyeTexturesOnceAtTheNextFrameStart)
{
    // No threaded client here: the render-thread entry is called directly on the test's thread, so
    // it is exact which event runs before which check.
    ScopedNullGfxDevice scope;
    scope.Device().SetRendererForTests(kGfxRendererOpenGLES3x);
    VRPluginDevice plugin;
    // The record starts zeroed, so the sizes and entries checked later were written by the
    // plug-in.
    std::memset(static_cast<void*>(&plugin), 0, sizeof(plugin));
    ASSERT_TRUE(VRDaydream::Create(&plugin, false));
    RebuildCountingDevice device;
    SetIVRDevice(&device);

    plugin.onRenderThreadEvent(kVRGfxEventRenderingStarts, 0, nullptr);
    plugin.onEvent(kVRDeviceEventGraphicsDrained, 0);
    EXPECT_EQ(plugin.eyeTextures.width, 1280u);
    EXPECT_EQ(device.rebuilds, 0) << "the first size is not a change";

    // Half of 3000 is 1500 per eye. The submit below finds the new size, but neither the record
    // nor the rebuild count moves until the next frame start.
    m_Runtime.maximumSize = (uint64_t(1000) << 32) | 3000;
    plugin.onRenderThreadEvent(kVRGfxEventFrameSubmitted, 0, nullptr);
    EXPECT_EQ(device.rebuilds, 0) << "nothing before the frame start";
    plugin.onEvent(kVRDeviceEventGraphicsDrained, 0);
    EXPECT_EQ(plugin.eyeTextures.width, 1500u);
    EXPECT_EQ(plugin.eyeTextures.height, 1000u);
    EXPECT_EQ(device.rebuilds, 1);
    // Another frame at an unchanged size, so the next frame start finds no change flag and asks
    // for nothing.
    plugin.onRenderThreadEvent(kVRGfxEventFrameSubmitted, 0, nullptr);
    plugin.onEvent(kVRDeviceEventGraphicsDrained, 0);
    EXPECT_EQ(device.rebuilds, 1) << "the same size again is no change";

    // Stopping comes before the shutdown, so the frame still held can go out through the swap
    // chain. The current device is cleared before the local one goes out of scope.
    plugin.onRenderThreadEvent(kVRGfxEventRenderingStops, 0, nullptr);
    SetIVRDevice(nullptr);
    plugin.onEvent(kVRDeviceEventShutdown, 0);
}
} // namespace daydream_swap_chain_tests

// On the OpenGL ES device the eye framebuffer entry names the texture on the
// colour attachment of the frame's framebuffer.
namespace daydream_swap_chain_tests
{
class DaydreamSwapChainGLESTest : public gles_fake_device::GfxDeviceGLESFakeTest
{
protected:
    void SetUp() override
    {
        // The base fixture prepares the fake OpenGL ES first; the rest matches the null-device
        // fixture, except that the test makes its own device.
        GfxDeviceGLESFakeTest::SetUp();
        gRuntime = &m_Runtime;
        FillTable(m_Table);
        m_Settings.table = &m_Table;
        m_Settings.context = &gContext;
        m_Chain.HandOver(m_Settings);
    }
    void TearDown() override
    {
        gRuntime = nullptr;
        GfxDeviceGLESFakeTest::TearDown();
    }
    FakeRuntime m_Runtime;
    GvrFunctionTable m_Table;
    GvrRenderSettings m_Settings;
    DaydreamSwapChain m_Chain;
};

TEST_F(DaydreamSwapChainGLESTest, TheEyeFramebufferNamesItsColourTexture)
{
    // Gives the globals a device to return to at the end, before the OpenGL ES device is torn
    // down.
    ScopedNullGfxDevice scope;
    GfxDeviceGLES* device = Create();
    ASSERT_NE(device, nullptr);
    SetGfxDevice(device);
    SetRealGfxDevice(device);
    // The answers the fake gives when a framebuffer attachment is queried: a texture, with the
    // name 77.
    m_Fake.SetInteger(GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, GL_TEXTURE);
    m_Fake.SetInteger(GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, 77);
    // The frame's buffers are then 40 for eye 0 and 41 for eye 1.
    m_Runtime.acquiredFramebuffer = 40;
    m_Chain.OnRenderThreadEvent(kVRGfxEventRenderingStarts, 0, nullptr);
    // Drops the calls made while starting, so the binds examined below belong to the eye
    // framebuffer request alone.
    m_Fake.ClearCalls();
    VREyeSurfaceDescription surface = {640, 480, 1, 0, 2};
    uint64_t native = 0;
    EXPECT_EQ(m_Chain.GetEyeFramebuffer(1, 0, &surface, &native), 1u);
    EXPECT_EQ(native, 77u);
    const std::vector<std::string> binds = m_Fake.CallsTo("glBindFramebuffer");
    const std::string eyeBuffer = FakeGLCall("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 41});
    EXPECT_NE(std::find(binds.begin(), binds.end(), eyeBuffer), binds.end()) << "eye 1's buffer of the frame was read";
    // The list must not be empty, since the next check reads its last entry.
    ASSERT_FALSE(binds.empty());
    // If the last bind were still 41, later drawing would go into the eye's buffer.
    EXPECT_NE(binds.back(), eyeBuffer) << "and the binding before it restored";
    SetGfxDevice(&scope.Device());
    SetRealGfxDevice(&scope.Device());
}
} // namespace daydream_swap_chain_tests
