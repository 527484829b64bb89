#include <gtest/gtest.h>
#include <atomic>
#include <new>
#include <thread>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GPUSkinning.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Threads/CurrentThread.h"
#include "tests/Runtime/GfxDevice/threaded/GfxClientTestSupport.h"

namespace
{
std::vector<std::string> ClientTestLines(const GfxDeviceNull& device)
{
    std::vector<std::string> lines;
    for (const GfxDeviceCall& call : device.GetLoggedCalls())
        lines.emplace_back(call.line.c_str());
    return lines;
}

constexpr const char* kClientTestInvertPrefix = "SetInvertProjectionMatrix";

// The lines without (inverted = false) or with only (true) the inversion calls.
std::vector<std::string> ClientTestLinesSplit(const GfxDeviceNull& device, bool inversion)
{
    std::vector<std::string> lines;
    for (const std::string& line : ClientTestLines(device))
        if ((line.rfind(kClientTestInvertPrefix, 0) == 0) == inversion)
            lines.push_back(line);
    return lines;
}

// Three frames through any device-like front: state, matrices, clears, the
// scissor, a repeated projection inversion and presents back to back.
template <class Device>
void RunClientTestFrames(Device& device)
{
    for (int frame = 0; frame < 3; ++frame)
    {
        device.BeginFrame();
        device.SetViewport(RectInt(frame, 0, 64 + frame, 32));
        device.SetScissorRect(RectInt(1, 2, 3 + frame, 4));
        device.SetInvertProjectionMatrix(frame == 1);
        device.SetInvertProjectionMatrix(frame == 1);
        const ColorRGBAf color{0.25f * float(frame), 0, 1, 1};
        device.Clear(7, &color, 1.0f, frame);
        Matrix4x4f world;
        world.SetTranslate(Vector3f(float(frame), 2, 3));
        device.SetWorldMatrix(world);
        device.SetViewMatrix(world);
        device.SetProjectionMatrix(world);
        device.SetOddNegativeScale(frame == 2);
        device.DisableScissor();
        device.EndFrame();
        device.PresentFrame();
        if (frame == 0)
            device.PresentFrame();
    }
    device.FinishRendering();
}

struct ClientModeCase
{
    GfxThreadingMode mode;
    uint32_t ringBytes;
    bool threaded;
};

TEST(GfxDeviceClient, EveryModeGivesTheRealDeviceTheCallsOfADirectRun)
{
    GfxDeviceNull direct;
    direct.SetLogging(true);
    RunClientTestFrames(direct);
    // A recording client drops an inversion equal to its mirror; the device
    // itself does not, nor does a client that calls it directly (mode 1).
    const std::vector<std::string> expected = ClientTestLinesSplit(direct, false);
    const std::vector<std::string> recordedInversions = {"SetInvertProjectionMatrix true", "SetInvertProjectionMatrix false"};
    const std::vector<std::string> directInversions = ClientTestLinesSplit(direct, true);

    const ClientModeCase cases[] = {
        {kGfxThreadingModeNonThreaded, GfxDeviceClient::kRingBytes, false},
        {kGfxThreadingModeThreaded, GfxDeviceClient::kRingBytes, true},
        {kGfxThreadingModeNativeJobs, GfxDeviceClient::kRingBytes, true},
        {kGfxThreadingModeThreaded, 4096, true}, // wraps many times
    };
    for (const ClientModeCase& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << int(test.mode) << " ring " << test.ringBytes);
        GfxDeviceNull real;
        real.SetLogging(true);
        {
            GfxDeviceClient client(test.mode, &real, test.ringBytes);
            client.DisownRealDevice();
            real.AcquireContext();
            ASSERT_TRUE(client.Start());
            EXPECT_EQ(client.IsThreaded(), test.threaded);
            EXPECT_EQ(client.GetRing() != nullptr, test.threaded);
            RunClientTestFrames(client);
            client.StopWorkerThread();
            EXPECT_FALSE(client.IsThreaded());
        }
        real.ReleaseContext();
        EXPECT_EQ(ClientTestLinesSplit(real, false), expected);
        EXPECT_EQ(ClientTestLinesSplit(real, true), test.threaded ? recordedInversions : directInversions);
        EXPECT_EQ(real.GetContextRule().GetViolationCount(), 0u);
    }
}

TEST(GfxDeviceClient, MirrorsAnswerWithoutTheRenderThread)
{
    GfxDeviceNull real;
    real.AcquireContext();
    {
        GfxDeviceClient client(kGfxThreadingModeThreaded, &real);
        client.DisownRealDevice();
        ASSERT_TRUE(client.Start());
        EXPECT_EQ(client.GetScissorState(), -1);
        EXPECT_EQ(client.GetRenderSurfaceStructSize(true), 56u);
        EXPECT_EQ(client.GetRenderSurfaceStructSize(false), 56u);

        client.SetViewport(RectInt(1, 2, 30, 40));
        client.SetScissorRect(RectInt(5, 6, 7, 8));
        EXPECT_EQ(client.GetViewport(), RectInt(1, 2, 30, 40));
        EXPECT_EQ(client.GetScissorRect(), RectInt(5, 6, 7, 8));
        EXPECT_EQ(client.GetScissorState(), 1);
        client.DisableScissor();
        EXPECT_EQ(client.GetScissorState(), 0);
        EXPECT_EQ(client.GetScissorRect(), RectInt(5, 6, 7, 8)) << "disabling keeps the rectangle";
        client.SetInvertProjectionMatrix(true);
        EXPECT_TRUE(client.GetInvertProjectionMatrix());
    }
    real.ReleaseContext();
    EXPECT_EQ(real.GetContextRule().GetViolationCount(), 0u);
}

TEST(GfxDeviceClient, NestedContextBracketsMoveTheDeviceOnce)
{
    GfxDeviceNull real;
    real.SetLogging(true);
    real.AcquireContext();
    {
        GfxDeviceClient client(kGfxThreadingModeThreaded, &real);
        client.DisownRealDevice();
        ASSERT_TRUE(client.Start());
        client.AcquireContext();
        client.AcquireContext();
        // The main thread holds the device: operations run on it directly.
        client.SetViewport(RectInt(0, 0, 2, 2));
        client.ReleaseContext();
        client.SetViewport(RectInt(0, 0, 3, 3));
        client.ReleaseContext();
        client.SetViewport(RectInt(0, 0, 4, 4));
        client.ReleaseContext(); // unbalanced: ignored
        client.FinishRendering();
    }
    real.ReleaseContext();
    EXPECT_EQ(ClientTestLines(real),
              (std::vector<std::string>{"SetViewport 0 0 2 2", "SetViewport 0 0 3 3", "SetViewport 0 0 4 4", "FinishRendering"}));
    EXPECT_EQ(real.GetContextRule().GetViolationCount(), 0u);
}
} // namespace

namespace
{
bool gClientTestRealDestroyed = false;

class ClientTestAdoptedDevice : public GfxDeviceNull
{
public:
    ~ClientTestAdoptedDevice() override { gClientTestRealDestroyed = true; }
};

TEST(GfxDeviceClient, DestroysTheAdoptedDeviceAfterEndingTheRenderThread)
{
    const GfxThreadingMode modes[] = {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded};
    for (GfxThreadingMode mode : modes)
    {
        SCOPED_TRACE(int(mode));
        gClientTestRealDestroyed = false;
        void* memory = AllocateMemory(sizeof(ClientTestAdoptedDevice), alignof(ClientTestAdoptedDevice), kMemGfxDevice, 0, __FILE__, __LINE__);
        auto* real = new (memory) ClientTestAdoptedDevice();
        real->AcquireContext();
        {
            GfxDeviceClient client(mode, real);
            ASSERT_TRUE(client.Start());
            client.BeginFrame();
            client.EndFrame();
            EXPECT_FALSE(gClientTestRealDestroyed);
        }
        EXPECT_TRUE(gClientTestRealDestroyed);
    }
}
} // namespace

namespace
{
// A worker its maker runs: the client writes its ring and waits for no hand-over
// or teardown answer; the maker ends the worker and destroys it.
TEST(GfxDeviceClient, AnExternalWorkerIsRunAndEndedByItsMaker)
{
    GfxDeviceNull real;
    real.SetLogging(true);
    real.AcquireContext();
    GfxDeviceWorker worker(nullptr, real);
    {
        GfxDeviceClient client(kGfxThreadingModeThreaded, &real, 64u << 10, &worker, GfxDeviceClient::kExternalWorker);
        client.DisownRealDevice();
        EXPECT_TRUE(client.HasExternalWorker());
        EXPECT_TRUE(client.IsThreaded());
        EXPECT_EQ(worker.GetMainStream(), client.GetRing());
        client.BeginFrame();
        client.SetViewport(RectInt(1, 2, 3, 4));
        client.EndFrame();
        // Nothing has run yet: the maker runs the ring, here on this thread.
        EXPECT_TRUE(ClientTestLines(real).empty());
        GfxCommandWriter writer(*client.GetRing());
        writer.WriteCommand(kGfxCmd_Quit);
        writer.Submit();
        EXPECT_EQ(worker.RunCommands(*client.GetRing()), kGfxCmd_Quit);
        worker.WaitForReply();
    }
    real.ReleaseContext();
    EXPECT_EQ(ClientTestLines(real), (std::vector<std::string>{"BeginFrame", "SetViewport 1 2 3 4", "EndFrame"}));
    EXPECT_EQ(real.GetContextRule().GetViolationCount(), 0u);
}

std::atomic<bool> gClientTestRingReleased{false};

void HoldTheRenderThread(GfxDevice& /*device*/, int32_t phase)
{
    while (phase == 1 && !gClientTestRingReleased.load(std::memory_order_acquire))
        std::this_thread::yield();
}

// Waiting for room in a full ring is not main-thread work.
TEST(GfxDeviceClient, TheMainThreadsFrameTimeLeavesOutItsWaitForRoom)
{
    GfxClientTestRun run(kGfxThreadingModeThreaded, 4096);
    ASSERT_TRUE(run.started);
    GfxDeviceClient& client = *run.client;
    gClientTestRingReleased = false;
    client.BeginFrameStats();
    client.ForEachRenderThreadCallback(&HoldTheRenderThread);
    // Held far longer than the writes themselves take, even under a sanitizer,
    // so the two measures cannot overlap.
    std::thread release([] {
        ThreadSleep(0.25);
        gClientTestRingReleased = true;
    });
    // A few times what the ring holds while the render thread is held.
    for (int32_t i = 0; i < 600; ++i)
        client.SetViewport(RectInt(i, 0, 8, 8));
    client.EndFrameStats();
    release.join();
    client.FinishRendering();
    EXPECT_GT(GfxDeviceClient::GetRingWaitSeconds(), 0.2);
    EXPECT_LT(client.GetFrameStats().renderTime, GfxDeviceClient::GetRingWaitSeconds());
}

struct InvalidStateCase
{
    GfxThreadingMode mode;
    bool recoverable;
};

// A lost device is handled on the calling thread, the frame ended around it
// and begun again when the device came back.
TEST(GfxDeviceClient, AnInvalidStateIsHandledOnTheCallingThreadInsideAFrame)
{
    for (const InvalidStateCase c : {InvalidStateCase{kGfxThreadingModeThreaded, true}, InvalidStateCase{kGfxThreadingModeThreaded, false},
                                     InvalidStateCase{kGfxThreadingModeNonThreaded, true}})
    {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " recoverable " << c.recoverable);
        GfxClientTestRun run(c.mode);
        ASSERT_TRUE(run.started);
        GfxDeviceClient& client = *run.client;
        run.real.SetRecoverable(c.recoverable);
        EXPECT_TRUE(client.HandleInvalidState()) << "a valid device needs nothing";
        client.BeginFrame();
        client.FinishRendering();
        run.real.SetValidState(false);
        run.real.ClearLoggedCalls();
        EXPECT_EQ(client.HandleInvalidState(), c.recoverable);
        EXPECT_EQ(client.GetRenderFlags().insideFrame, c.recoverable);
        client.EndFrame();
        client.FinishRendering();
        run.client.reset();
        const std::vector<std::string> recovered = {"EndFrame", "HandleInvalidState true", "BeginFrame", "EndFrame", "FinishRendering"};
        const std::vector<std::string> lost = {"EndFrame", "HandleInvalidState false", "FinishRendering"};
        EXPECT_EQ(ClientTestLines(run.real), c.recoverable ? recovered : lost);
    }
}
} // namespace

namespace
{
// Records each operation that has no command, with whether the calling
// thread held the device's context when it arrived.
class ClientTestReachDevice final : public GfxDeviceNull
{
public:
    bool HasGPUFencePassed(uint32_t value) override { return Note("HasGPUFencePassed"), GfxDeviceNull::HasGPUFencePassed(value); }
    void ReleaseGPUFence(uint32_t value) override { Note("ReleaseGPUFence"), GfxDeviceNull::ReleaseGPUFence(value); }
    void UnregisterNativeTexture(TextureID texture) override { Note("UnregisterNativeTexture"), GfxDeviceNull::UnregisterNativeTexture(texture); }
    void SkinOnGPU(const SkinVertexStreams& streams, GfxBuffer* matrices, GfxBuffer* output, int32_t vertexCount, int32_t bonesPerVertex,
                   uint32_t channels) override
    {
        Note("SkinOnGPU");
        GfxDeviceNull::SkinOnGPU(streams, matrices, output, vertexCount, bonesPerVertex, channels);
    }
    void ApplyBlendShapes(GfxBuffer* vertices, GfxBuffer* shapes, int32_t first, int32_t count, uint32_t channels, float weight) override
    {
        Note("ApplyBlendShapes");
        GfxDeviceNull::ApplyBlendShapes(vertices, shapes, first, count, channels, weight);
    }
    GfxBuffer* GetDefaultVertexBuffer(int32_t type, int32_t count) override
    {
        return Note("GetDefaultVertexBuffer"), GfxDeviceNull::GetDefaultVertexBuffer(type, count);
    }
    void SyncPendingJobs() override { Note("SyncPendingJobs"), GfxDeviceNull::SyncPendingJobs(); }
    void SetBackBufferActive() override { Note("SetBackBufferActive"), GfxDeviceNull::SetBackBufferActive(); }
    void* GetNativeTexturePointer(TextureID texture) override
    {
        return Note("GetNativeTexturePointer"), GfxDeviceNull::GetNativeTexturePointer(texture);
    }
    bool CaptureScreenshot(int32_t left, int32_t bottom, int32_t width, int32_t height, uint8_t* rgba32) override
    {
        return Note("CaptureScreenshot"), GfxDeviceNull::CaptureScreenshot(left, bottom, width, height, rgba32);
    }

    // "name" when the context was held, "name off-context" when it was not.
    std::vector<std::string> reached;

private:
    void Note(const char* name) { reached.push_back(std::string(name) + (GetContextRule().IsHeldByCurrentThread() ? "" : " off-context")); }
};

// With a render thread, operations that no command carries never reach the
// real device from the main thread outside a context bracket: they run there
// inside one, or on the client as the base builds them. The back buffer's
// activation has a command: it reaches the device on the render thread.
TEST(GfxDeviceClient, OperationsWithoutACommandReachTheDeviceOnlyWhereItsContextIs)
{
    GfxClientTestRunOf<ClientTestReachDevice> run;
    ASSERT_TRUE(run.started);
    GfxDeviceClient& client = *run.client;
    EXPECT_TRUE(client.HasGPUFencePassed(7));
    client.ReleaseGPUFence(7);
    client.UnregisterNativeTexture(TextureID{4242});
    SkinVertexStreams streams;
    client.SkinOnGPU(streams, nullptr, nullptr, 3, 1, 0);
    client.ApplyBlendShapes(nullptr, nullptr, 0, 3, 0, 0.5f);
    EXPECT_NE(client.GetDefaultVertexBuffer(0, 3), nullptr) << "made by the client's recorded operations";
    client.SyncPendingJobs();
    client.SetBackBufferActive();
    client.GetNativeTexturePointer(TextureID{4242});
    uint8_t pixels[16];
    EXPECT_TRUE(client.CaptureScreenshot(0, 0, 2, 2, pixels));
    run.client.reset();
    EXPECT_EQ(run.real.reached, (std::vector<std::string>{"SetBackBufferActive", "GetNativeTexturePointer", "CaptureScreenshot"}));
}
// The render thread's VR events arrive in order, on the worker, with
// pointer-wide data: the native-rendering table lives above 4 GiB.
struct RenderThreadEventRecorder : IVRDevice
{
    void BeforeSceneLoad() override {}
    void HandleRenderThreadEvent(int32_t event, uint64_t argument) override
    {
        events.emplace_back(event, argument);
        onWorker = onWorker && !IsMainThread();
    }
    std::vector<std::pair<int32_t, uint64_t>> events;
    bool onWorker = true;
};

TEST(GfxDeviceClient, VREventsReachTheDeviceOnTheWorkerInOrderWithTheirWholeData)
{
    RenderThreadEventRecorder recorder;
    SetIVRDevice(&recorder);
    const uint64_t highPointer = 0x123456789ABCull;
    {
        GfxClientTestRun run;
        ASSERT_TRUE(run.started);
        ASSERT_TRUE(run.client->WritesCommand(kGfxCmd_SendVRDeviceEvent));
        run.client->SendVRDeviceEvent(0, 7);
        run.client->SendVRDeviceEvent(8, static_cast<intptr_t>(highPointer));
        run.client->SendVRDeviceEvent(1, -1);
        run.client->FinishRendering();
    }
    SetIVRDevice(nullptr);
    const std::vector<std::pair<int32_t, uint64_t>> expected = {{0, 7}, {8, highPointer}, {1, ~0ull}};
    EXPECT_EQ(recorder.events, expected);
    EXPECT_TRUE(recorder.onWorker);
}

// Callbacks with data: a sized record is copied when the call is issued, a
// zero size hands the pointer itself; both run on the worker in order.
std::vector<std::pair<int32_t, int32_t>> gCallbackData;
std::vector<const void*> gCallbackPointers;
bool gCallbacksOnWorker = true;
void RecordCallbackData(int32_t eventId, void* data)
{
    gCallbackData.emplace_back(eventId, *static_cast<const int32_t*>(data));
    gCallbackPointers.push_back(data);
    gCallbacksOnWorker = gCallbacksOnWorker && !IsMainThread();
}

TEST(GfxDeviceClient, CallbacksWithDataCopySizedRecordsAndPassUnsizedPointers)
{
    gCallbackData.clear();
    gCallbackPointers.clear();
    gCallbacksOnWorker = true;
    int32_t copied = 5, referenced = 6;
    {
        GfxClientTestRun run;
        ASSERT_TRUE(run.started);
        ASSERT_TRUE(run.client->WritesCommand(kGfxCmd_InsertCallbackWithData));
        run.client->InsertCallbackWithData(&RecordCallbackData, 1, &copied, sizeof(copied));
        run.client->InsertCallbackWithData(&RecordCallbackData, 2, &referenced, 0);
        copied = 50;
        run.client->FinishRendering();
        referenced = 60;
    }
    EXPECT_EQ(gCallbackData, (std::vector<std::pair<int32_t, int32_t>>{{1, 5}, {2, 6}}));
    // The sized record reaches the callback as a copy, the unsized one as the caller's own pointer.
    ASSERT_EQ(gCallbackPointers.size(), 2u);
    EXPECT_NE(gCallbackPointers[0], static_cast<const void*>(&copied));
    EXPECT_EQ(gCallbackPointers[1], static_cast<const void*>(&referenced));
    EXPECT_TRUE(gCallbacksOnWorker);
}
} // namespace
