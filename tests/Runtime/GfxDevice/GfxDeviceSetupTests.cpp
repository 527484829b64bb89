// Creating the graphics device: the threading mode from the options and the
// device type, the factory the rendering API leads to, the present timing and
// the player-loop hooks, and the shell told last.
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <thread>
#include <vector>
#include "Platform/Device/DeviceInfo.h"
#include "Runtime/Core/Callbacks/ShellCallbacks.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/GfxThreadingMode.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/GPUFence.h"
#include "Runtime/Core/Callbacks/PlayerScriptUpdateHooks.h"
#include "Runtime/Threads/ThreadCreationRefusal.h"
#include "Runtime/Utilities/CommandLine.h"
#include "tests/Support/LogCapture.h"

namespace
{
// These live at namespace scope because the factory functions and the captureless shell lambdas
// have no other way to share values with a test. SetUp resets all three.
int gSetupTestRenderingAPI = 0;
int gSetupTestGfxInitedCalls = 0;
std::vector<int32_t> gSetupTestFactoryTypes;

// Returns a null device whatever type is asked for and records the type, so a test can see which
// one the start-up chose. The memory comes from the memory manager with placement new, so a plain
// delete would not match it.
GfxDevice* MakeRecordingNullDevice(int32_t deviceType)
{
    gSetupTestFactoryTypes.push_back(deviceType);
    void* memory = AllocateMemory(sizeof(GfxDeviceNull), alignof(GfxDeviceNull), kMemGfxDevice, 0, __FILE__, __LINE__);
    return new (memory) GfxDeviceNull();
}

// Records the request like the working factory but returns no device, to drive the path where
// creation fails.
GfxDevice* FailDeviceCreation(int32_t deviceType)
{
    gSetupTestFactoryTypes.push_back(deviceType);
    return nullptr;
}

// A shell with a chosen rendering API, a counted gfx-inited message and the
// factory swapped; boot options, batch mode and the processor count restored.
class GfxDeviceSetupTest : public ::testing::Test
{
protected:
    // Saves each shared setting before replacing it. The boot options are emptied first, so a test
    // starts with only the options it sets itself.
    void SetUp() override
    {
        GetBootConfig().Clear();
        gSetupTestRenderingAPI = kRenderingAPIOpenGLES3;
        gSetupTestGfxInitedCalls = 0;
        gSetupTestFactoryTypes.clear();
        ShellCallbackTable table;
        table.selectedRenderingAPI = [] { return gSetupTestRenderingAPI; };
        table.gfxInited = [] { ++gSetupTestGfxInitedCalls; };
        m_SavedShell = GetShellCallbacks();
        RegisterShellCallbacks(table);
        m_SavedFactory = GetGLESGfxDeviceFactoryForTests();
        SetGLESGfxDeviceFactoryForTests(&MakeRecordingNullDevice);
        m_SavedMode = GetGfxThreadingMode();
        m_SavedRenderingAPI = GetGfxDeviceRenderingAPIForTests();
        // Makes the start-up take the API from the shell callback, and so from
        // gSetupTestRenderingAPI, instead of an earlier override.
        SetGfxDeviceRenderingAPIForTests(kRenderingAPIFromShell);
    }

    void TearDown() override
    {
        // The device goes first, while the shell, factory and threading mode it was made with are
        // still in place. This also works when the test has already destroyed it or never made
        // one.
        DestroyGfxDevice();
        SetGLESGfxDeviceFactoryForTests(m_SavedFactory);
        RegisterShellCallbacks(m_SavedShell);
        GetBootConfig().Clear();
        SetBatchmode(false);
        ResetProcessorCountForTests();
        SetGfxThreadingMode(m_SavedMode);
        SetGfxDeviceRenderingAPIForTests(m_SavedRenderingAPI);
    }

    // The device that executes: the current one, or the one behind the client.
    GfxDeviceNull& NullDevice() { return static_cast<GfxDeviceNull&>(GetRealGfxDevice()); }

    // Copies the log into plain strings, so the result can be compared as a whole. With a render
    // thread the log is written over there, so wait on a fence before reading it.
    std::vector<std::string> LoggedLines()
    {
        std::vector<std::string> lines;
        for (const GfxDeviceCall& call : NullDevice().GetLoggedCalls())
            lines.emplace_back(call.line.c_str());
        return lines;
    }

private:
    // Filled by SetUp and written back by TearDown.
    GfxThreadingMode m_SavedMode = kGfxThreadingModeDirect;
    GLESGfxDeviceFactory m_SavedFactory = nullptr;
    ShellCallbackTable m_SavedShell;
    int32_t m_SavedRenderingAPI = kRenderingAPIFromShell;
};

// The rows pin the precedence. A forced mode wins over the processor count, and st wins over mt;
// batch mode comes next and gives non-threaded even when multithreading is disabled; after that
// the disable option or a single processor gives direct, and two processors give threaded. The job
// options change nothing here.
TEST_F(GfxDeviceSetupTest, ThreadingModeFromOptions)
{
    struct Case
    {
        // Each entry is an option name, optionally followed by = and a value; a bare name is set
        // to 1.
        std::vector<const char*> options;
        bool interactive;
        uint32_t processors;
        GfxThreadingMode mode;
    };
    const Case cases[] = {
        {{"force-gfx-direct"}, true, 2, kGfxThreadingModeDirect},
        {{"force-gfx-st"}, true, 2, kGfxThreadingModeNonThreaded},
        {{"force-gfx-mt"}, true, 1, kGfxThreadingModeThreaded},
        {{"force-gfx-st", "force-gfx-mt"}, true, 2, kGfxThreadingModeNonThreaded},
        {{}, false, 2, kGfxThreadingModeNonThreaded},
        {{"gfx-disable-mt-rendering"}, false, 2, kGfxThreadingModeNonThreaded},
        {{"gfx-disable-mt-rendering"}, true, 2, kGfxThreadingModeDirect},
        {{}, true, 1, kGfxThreadingModeDirect},
        {{}, true, 2, kGfxThreadingModeThreaded},
        {{"gfx-enable-gfx-jobs", "gfx-enable-native-gfx-jobs", "force-gfx-jobs"}, true, 1, kGfxThreadingModeDirect},
        {{"gfx-enable-gfx-jobs", "gfx-enable-native-gfx-jobs", "force-gfx-jobs"}, true, 2, kGfxThreadingModeThreaded},
        {{"force-gfx-direct=0"}, true, 2, kGfxThreadingModeThreaded},
    };
    for (const Case& c : cases)
    {
        GetBootConfig().Clear();
        std::string label;
        for (const char* option : c.options)
        {
            std::string key = option;
            const size_t equals = key.find('=');
            // The value is taken before the key is cut. For force-gfx-direct=0 this gives the
            // value 0 and the key force-gfx-direct; without an equals sign the position is npos,
            // and the substr below keeps the whole name.
            const std::string value = equals == std::string::npos ? "1" : key.substr(equals + 1);
            key = key.substr(0, equals);
            GetBootConfig().Set(key.c_str(), value.c_str());
            label += key + " ";
        }
        SetBatchmode(!c.interactive);
        SetProcessorCountForTests(c.processors);
        EXPECT_EQ(GetGfxThreadingModeFromOptions(), c.mode) << label << c.interactive << " " << c.processors;
    }
}

TEST_F(GfxDeviceSetupTest, ThreadingModeAdjustedForTheDeviceTypeAndTypeNames)
{
    // Each row is the requested mode, the device type and the expected mode. On the OpenGL ES
    // types 8 and 11 the job modes 3 to 5 drop to 2, type 12 turns modes 1 and 2 into 0, and mode
    // 4 stays on type 13 but becomes 3 on types 2, 14 and 16.
    const int32_t cases[][3] = {
        {3, 22, 4}, {4, 11, 2}, {4, 8, 2}, {3, 11, 2}, {5, 8, 2}, {4, 16, 3}, {4, 13, 4}, {4, 14, 3},
        {4, 2, 3}, {2, 12, 0}, {1, 12, 0}, {2, 4, 2}, {0, 16, 0}, {5, 16, 5}, {1, 11, 1},
    };
    for (const auto& c : cases)
    {
        // A new capture for each row, so text printed by one row cannot satisfy or spoil the next.
        ScopedConsoleCapture console;
        EXPECT_EQ(AdjustGfxThreadingModeForRenderer(GfxThreadingMode(c[0]), c[1]), c[2]) << c[0] << " " << c[1];
        const bool legacyOnSwitch = c[0] == 3 && c[1] == 22;
        EXPECT_EQ(console.Text(), legacyOnSwitch
                                      ? "Your project uses PlayerSettings.graphicsJobMode=GraphicsJobsMode.Legacy(1).\n"
                                        "Legacy Graphics Jobs are not supported on Nintendo Switch (NVN). Reverting to "
                                        "Native Graphics Jobs instead.\n"
                                      : "");
    }
    EXPECT_STREQ(GetGraphicsDeviceTypeName(24), "Unknown device type");
    EXPECT_STREQ(GetGraphicsDeviceTypeName(1000), "Unknown device type");
    // Type 3 has an empty name, which differs from the text for types out of range.
    EXPECT_STREQ(GetGraphicsDeviceTypeName(3), "");
    EXPECT_STREQ(GetGraphicsDeviceTypeName(4), "Null");
    EXPECT_STREQ(GetGraphicsDeviceTypeName(17), "OpenGL Core");
    EXPECT_STREQ(GetGraphicsDeviceTypeName(11), "OpenGL ES 3");
}

TEST_F(GfxDeviceSetupTest, RenderingApisLeadToTheirFactoryOrToNoDevice)
{
    // Pairs of rendering API and device type. APIs without a type of their own, -1 included, map
    // to 4, the null type.
    const int32_t types[][2] = {{2, 8}, {3, 11}, {4, 16}, {0, 4}, {1, 4}, {5, 4}, {-1, 4}};
    for (const auto& c : types)
        EXPECT_EQ(GetGfxDeviceTypeForRenderingAPI(c[0]), c[1]) << c[0];

    // Keeps the start-up off a render thread, and gives the second loop a mode it can recognise.
    GetBootConfig().Set("force-gfx-st", "1");
    for (const int api : {kRenderingAPIOpenGLES2, kRenderingAPIOpenGLES3})
    {
        gSetupTestRenderingAPI = api;
        gSetupTestFactoryTypes.clear();
        ASSERT_NE(InitializeGfxDevice(), nullptr) << api;
        EXPECT_EQ(gSetupTestFactoryTypes, std::vector<int32_t>{GetGfxDeviceTypeForRenderingAPI(api)});
        DestroyGfxDevice();
    }
    // These APIs give no device at all: the factory is not called and the shell is not told. 7
    // stands for a value outside the known APIs.
    for (const int api : {kRenderingAPIMetal, kRenderingAPINone, 7})
    {
        gSetupTestRenderingAPI = api;
        gSetupTestFactoryTypes.clear();
        gSetupTestGfxInitedCalls = 0;
        // Set to a mode the options cannot produce, so finding non-threaded afterwards proves that
        // the start-up stored the mode of the options before it gave up.
        SetGfxThreadingMode(kGfxThreadingModeLegacyJobs);
        EXPECT_EQ(InitializeGfxDevice(), nullptr) << api;
        EXPECT_TRUE(gSetupTestFactoryTypes.empty());
        EXPECT_FALSE(IsGfxDeviceCreated());
        EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeNonThreaded) << "the mode of the options stays";
        EXPECT_EQ(gSetupTestGfxInitedCalls, 0);
    }
}

TEST_F(GfxDeviceSetupTest, DirectModesOwnTheRealDeviceOthersGoThroughTheClient)
{
    struct Case
    {
        const char* option;
        const char* consoleText;
        GfxThreadingMode mode;
        bool client;
        // Else the render thread owns it.
        bool mainThreadOwnsReal;
    };
    // In direct mode the returned device is the real one and nothing is printed. The other two put
    // a client in front, and only the threaded one moves ownership of the real device away from
    // the main thread.
    const Case cases[] = {
        {"force-gfx-direct", "", kGfxThreadingModeDirect, false, true},
        {"force-gfx-st", "GfxDevice: creating device client; threaded=0\n", kGfxThreadingModeNonThreaded, true, true},
        {"force-gfx-mt", "GfxDevice: creating device client; threaded=1\n", kGfxThreadingModeThreaded, true, false},
    };
    for (const Case& c : cases)
    {
        GetBootConfig().Clear();
        GetBootConfig().Set(c.option, "1");
        ScopedConsoleCapture console;
        GfxDevice* device = InitializeGfxDevice();
        ASSERT_NE(device, nullptr) << c.option;
        EXPECT_EQ(console.Text(), c.consoleText);
        EXPECT_EQ(GetGfxThreadingMode(), c.mode);
        EXPECT_EQ(&GetGfxDevice(), device);
        EXPECT_EQ(&GetRealGfxDevice() != device, c.client);
        EXPECT_EQ(IsRealGfxDeviceThreadOwner(), c.mainThreadOwnsReal);
        // Starts as true so that a false can only come from the call. The answer depends on the
        // calling thread, and a new thread owns nothing in any of the modes. The join makes the
        // result ready before it is read.
        bool ownedByOtherThread = true;
        std::thread([&] { ownedByOtherThread = IsRealGfxDeviceThreadOwner(); }).join();
        EXPECT_FALSE(ownedByOtherThread);
        EXPECT_EQ(gSetupTestGfxInitedCalls, 1);
        DestroyGfxDevice();
        // Reset for each row, so the count of 1 above means one message for each start.
        gSetupTestGfxInitedCalls = 0;
    }

    // Modes 3-5 never come from the options: asked directly, 5 on OpenGL ES
    // becomes 2, and a failing factory leaves no device and the old mode.
    SetGLESGfxDeviceFactoryForTests(&FailDeviceCreation);
    // The mode in force before the call has to come back, including the direct native jobs mode,
    // which would be changed for this device type on the way.
    for (const GfxThreadingMode mode : {kGfxThreadingModeDirect, kGfxThreadingModeDirectNativeJobs, kGfxThreadingModeNonThreaded})
    {
        SetGfxThreadingMode(mode);
        EXPECT_EQ(CreateGfxDeviceOfType(kGfxRendererOpenGLES3x, 0), nullptr);
        EXPECT_EQ(GetGfxThreadingMode(), mode);
        EXPECT_FALSE(IsGfxDeviceCreated());
    }
    // The same failure through the normal start: null is returned and the shell gets no message.
    GetBootConfig().Set("force-gfx-direct", "1");
    EXPECT_EQ(InitializeGfxDevice(), nullptr);
    EXPECT_EQ(gSetupTestGfxInitedCalls, 0);
}

TEST_F(GfxDeviceSetupTest, PresentTimingFromTheOptionAndTheFlushPoints)
{
    // The text must match exactly. Other casing, a trailing space, an empty value or a missing
    // option all give the default, 1.
    const std::pair<const char*, int32_t> cases[] = {
        {nullptr, 1}, {"end-of-frame", 0}, {"after-script-update", 1}, {"after-script-late-update", 2},
        {"wait-for-present", 3}, {"END-OF-FRAME", 1}, {"end-of-frame ", 1}, {"", 1},
    };
    for (const auto& [text, timing] : cases)
    {
        GetBootConfig().Clear();
        if (text)
            GetBootConfig().Set("gfx-jobs-sync", text);
        ASSERT_NE(InitializeGfxDevice(), nullptr);
        EXPECT_EQ(GetGfxDevice().GetPresentTiming(), timing) << (text ? text : "(none)");
        DestroyGfxDevice();
    }

    // Without a render thread, so that the device's log is read on its own thread.
    GetBootConfig().Clear();
    GetBootConfig().Set("force-gfx-st", "1");
    // The loop above started the device several times, so the count begins again here for the
    // check further down.
    gSetupTestGfxInitedCalls = 0;
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    // Logging is switched on after the start, so the start-up's own calls stay out of the expected
    // lines.
    NullDevice().SetLogging(true);
    // The timing is the default 1, so 0 and 2 are logged without any further effect. 4 syncs the
    // jobs although it is not the configured timing.
    GetGfxDevice().FlushPresentIfTiming(0);
    GetGfxDevice().FlushPresentIfTiming(4);
    GetGfxDevice().FlushPresentIfTiming(2);
    EXPECT_EQ(LoggedLines(), (std::vector<std::string>{"FlushPresentIfTiming 0", "FlushPresentIfTiming 4", "SyncPendingJobs",
                                                        "FlushPresentIfTiming 2"}));

    // The hooks after the scripts' update and late update: only the first
    // matches the default timing.
    NullDevice().ClearLoggedCalls();
    CallPlayerAfterScriptUpdateHook();
    CallPlayerAfterScriptLateUpdateHook();
    EXPECT_EQ(LoggedLines(), (std::vector<std::string>{"FlushPresentIfTiming 1", "SyncPendingJobs", "FlushPresentIfTiming 2"}));
    EXPECT_EQ(gSetupTestGfxInitedCalls, 1);

    // Destroyed: the hooks are gone with the device, and so are the id map's pages.
    GetTextureIdMap().SetResource(5000, &gSetupTestRenderingAPI);
    DestroyGfxDevice();
    // Destruction must also release the page that the id 5000 brought into use, which the page
    // count below checks.
    EXPECT_FALSE(IsGfxDeviceCreated());
    EXPECT_EQ(GetTextureIdMap().GetPageCountInUse(), 0u);
    // With no device left this must do nothing; a hook that was still registered would reach into
    // the destroyed device.
    CallPlayerAfterScriptUpdateHook();
}

// One processor runs the device directly, so the real device is asked to
// wait for its jobs itself; with more a render thread runs it, and the client
// waits for its own jobs while the real device waits for its own there.
TEST_F(GfxDeviceSetupTest, TheInstalledNullDeviceRecordsItsCalls)
{
    // No options are set, so the processor count alone decides: 1 gives direct and 4 gives a
    // render thread.
    const struct
    {
        uint32_t processors;
        bool threaded;
    } cases[] = {{1, false}, {4, true}};
    for (const auto& c : cases)
    {
        SetProcessorCountForTests(c.processors);
        GfxDevice* device = InitializeGfxDevice();
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->GetRenderer(), kGfxRendererNull);
        EXPECT_EQ(IsGfxThreadingModeDirect(GetGfxThreadingMode()), !c.threaded) << c.processors;
        // What the start-up sent (the back buffer's activation) is done first.
        device->WaitOnCPUFence(device->InsertCPUFence());
        NullDevice().SetLogging(true);
        device->FinishRendering();
        device->SetColorSpaceLinear(true);
        device->InsertCustomMarkerCallback(nullptr, 3); // no callback: nothing to run or record
        device->SyncPendingJobs();
        // Asked before the fence, so the caller must see the new colour space without waiting for
        // the render thread itself.
        EXPECT_TRUE(device->IsColorSpaceLinear());
        // Waits until the render thread has worked through the calls above; otherwise the log
        // could be incomplete, or still being written, when it is read.
        device->WaitOnCPUFence(device->InsertCPUFence());
        const dynamic_array<GfxDeviceCall>& calls = NullDevice().GetLoggedCalls();
        // Direct mode logs all three calls. With a client, SyncPendingJobs is handled on the
        // client's side and does not reach the real device's log.
        ASSERT_EQ(calls.size(), c.threaded ? 2u : 3u) << c.processors;
        EXPECT_EQ(calls[0].line, "FinishRendering");
        EXPECT_EQ(calls[1].op, GfxDeviceOp::kSetColorSpaceLinear);
        EXPECT_EQ(calls[1].line, "SetColorSpaceLinear true");
        if (!c.threaded)
        {
            EXPECT_EQ(calls[2].line, "SyncPendingJobs");
        }
        DestroyGfxDevice();
        EXPECT_FALSE(IsGfxDeviceCreated());
        // A second destroy with no device left has to be harmless, as TearDown relies on it too.
        DestroyGfxDevice();
    }
}

// A render thread the system refuses: no device is made (the start then
// ends, saying so), the refusal is said once, and nothing is left behind.
TEST_F(GfxDeviceSetupTest, ARenderThreadTheSystemRefusesMakesNoDevice)
{
    // Four processors and no options select the threaded mode, the one that needs a thread.
    SetProcessorCountForTests(4);
    ScopedLogCapture log;
    {
        ScopedThreadCreationRefusal refusal;
        EXPECT_EQ(InitializeGfxDevice(), nullptr);
        // Exactly one refusal means the start gave up after the first attempt instead of trying
        // again.
        EXPECT_EQ(refusal.GetRefusedCount(), 1);
    }
    EXPECT_FALSE(IsGfxDeviceCreated());
    EXPECT_EQ(log.CountContaining("Failed to create thread"), 1u);
    // The refusal ended with the scope above, so this start shows that the failed one left nothing
    // in its way.
    ASSERT_NE(InitializeGfxDevice(), nullptr) << "the next start gets its thread";
    EXPECT_FALSE(IsGfxThreadingModeDirect(GetGfxThreadingMode()));
}

TEST_F(GfxDeviceSetupTest, TheDeviceMakesTheGPUFencePoolAndItsDestructionFreesIt)
{
    // The pool exists only while a device does, so it must be null before the start and again
    // after the destruction.
    EXPECT_EQ(GetGPUFencePool(), nullptr);
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    GPUFencePool* pool = GetGPUFencePool();
    ASSERT_NE(pool, nullptr);
    // Both lists are full right after the start, so no fence is in use yet and the total is twice
    // the length of one list.
    EXPECT_EQ(pool->GetFreeCount(0), kGPUFencesPerPoolList);
    EXPECT_EQ(pool->GetFreeCount(1), kGPUFencesPerPoolList);
    EXPECT_EQ(pool->GetAllocatedCount(), 2 * kGPUFencesPerPoolList);
    DestroyGfxDevice();
    EXPECT_EQ(GetGPUFencePool(), nullptr);
}
} // namespace
