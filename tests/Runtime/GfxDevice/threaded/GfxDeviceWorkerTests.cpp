/*
 * Drives the worker that decodes graphics commands on a render thread and checks its effect on a
 * null device. One test writes the same frames as direct calls and as commands, then compares the
 * two devices' call logs and frame hashes. Another runs a separate stream on the calling thread,
 * and the last two go through a whole client to see which thread makes programs and what counts as
 * render time. Each wait on the worker comes after the Submit of the command it answers; without
 * it the wait would have nothing to end it.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "tests/Runtime/GfxDevice/threaded/GfxClientTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
constexpr uint32_t kWorkerTestRingBytes = 64u << 10;

struct WorkerTestFrame
{
    // Viewport, clear value and translation differ from frame to frame, so a command that is lost,
    // repeated or run out of order changes the log.
    RectInt viewport;
    float clearRed;
    float translation;
    // Becomes the signal byte of the present command; the test owes one WaitForPresent for each
    // frame that sets it.
    bool presentSignals;
};

// Both devices get their buffer from here before logging is switched on, so the creation stays out
// of the compared logs. The size of 256 decides which writes fit: 8 + 16 does, 250 + 16 = 266 does
// not.
GfxBuffer* MakeWorkerTestBuffer(GfxDevice& device)
{
    GfxBufferDesc desc;
    desc.size = 256;
    desc.target = kGfxBufferTargetVertex;
    desc.usage = kGfxBufferUsageDynamic;
    return device.CreateBuffer(desc);
}

// The frames straight on a device, as a direct run makes them.
void RunWorkerTestFramesDirectly(GfxDevice& device, GfxBuffer* buffer, const std::vector<WorkerTestFrame>& frames,
                                 const std::vector<uint8_t>& bytes)
{
    for (const WorkerTestFrame& frame : frames)
    {
        device.BeginFrame();
        device.SetViewport(frame.viewport);
        const ColorRGBAf color{frame.clearRed, 0, 0, 1};
        device.Clear(7, &color, 1.0f, 0);
        Matrix4x4f world;
        world.SetTranslate(Vector3f(frame.translation, 0, 0));
        device.SetWorldMatrix(world);
        // Only the write at offset 8 is made here. The command run also tries one at 250, so equal
        // logs show that a refused write leaves no call behind.
        std::memcpy(device.BeginBufferWrite(buffer, 8, 16), bytes.data(), 16);
        device.EndBufferWrite(buffer, 16);
        device.EndFrame();
        device.PresentFrame();
    }
}

// The same frames as commands, with a rejected buffer write in each.
void WriteWorkerTestFrames(GfxCommandWriter& writer, GfxBuffer* buffer, const std::vector<WorkerTestFrame>& frames,
                           const std::vector<uint8_t>& bytes)
{
    // The payload is copied as raw bytes, so the field order is part of the command format. Three
    // 8-byte fields give 24 bytes without padding, and the buffer travels as its address in 64
    // bits.
    struct BufferWrite
    {
        uint64_t buffer;
        int64_t offset;
        int64_t byteCount;
    };
    int32_t presentIndex = 0;
    for (const WorkerTestFrame& frame : frames)
    {
        writer.WriteCommand(kGfxCmd_BeginFrame);
        writer.WriteCommand(kGfxCmd_SetViewport);
        writer.WriteBytes(&frame.viewport, sizeof(RectInt));
        writer.WriteCommand(kGfxCmd_Clear);
        // Flags, four colour floats, depth and stencil make 4 + 16 + 4 + 4 = 28 bytes. All members
        // are 4 bytes wide, so no padding slips into the stream.
        const struct
        {
            uint32_t flags;
            float color[4];
            float depth;
            int32_t stencil;
        } clear{7, {frame.clearRed, 0, 0, 1}, 1.0f, 0};
        writer.WriteBlockOf(clear, 4);
        // Submitting in the middle of a frame lets the worker start on the clear while the rest is
        // still being written, so the frame reaches it in parts.
        writer.Submit();
        Matrix4x4f world;
        world.SetTranslate(Vector3f(frame.translation, 0, 0));
        writer.WriteCommand(kGfxCmd_SetWorldMatrix);
        writer.WriteBytes(&world, sizeof(world));
        // The write that does not fit goes first. Its 16 data bytes follow it all the same, so the
        // worker has to read past them or the good write at 8 would be decoded from the wrong
        // place.
        for (int64_t offset : {int64_t(250), int64_t(8)})
        {
            writer.WriteCommand(kGfxCmd_EndBufferWrite);
            writer.WriteBlockOf(BufferWrite{reinterpret_cast<uint64_t>(buffer), offset, 16}, 8);
            writer.WriteData(bytes.data(), 16, false);
        }
        writer.WriteCommand(kGfxCmd_EndFrame);
        writer.WriteCommand(kGfxCmd_PresentFrameWithInterval);
        // The three padding bytes put the interval at offset 4 and are zeroed by the empty braces.
        // The index is incremented before use, so the frames carry 1, 2 and 3.
        const struct
        {
            uint8_t signal;
            uint8_t padding[3];
            int32_t interval;
            int32_t index;
        } present{uint8_t(frame.presentSignals ? 1 : 0), {}, -1, ++presentIndex};
        writer.WriteBlockOf(present, 4);
        writer.Submit();
        // One fence for each frame: after three frames fence 3 is done and fence 4 is not.
        writer.WriteCommand(kGfxCmd_InsertCPUFence);
        writer.Submit();
    }
}

std::vector<std::string> WorkerTestLines(const GfxDeviceNull& device)
{
    std::vector<std::string> lines;
    for (const GfxDeviceCall& call : device.GetLoggedCalls())
        lines.emplace_back(call.line.c_str());
    return lines;
}

TEST_F(GfxDeviceTest, TheRenderThreadRunsCommandsAsTheDeviceWouldDirectly)
{
    const std::vector<WorkerTestFrame> frames = {
        {RectInt(0, 0, 64, 32), 0.25f, 1, true}, {RectInt(4, 4, 16, 16), 0.5f, 2, false}, {RectInt(0, 0, 8, 8), 1, 3, true}};
    std::vector<uint8_t> bytes(16);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 9 + 1);

    GfxDeviceNull direct;
    GfxBuffer* directBuffer = MakeWorkerTestBuffer(direct);
    direct.SetLogging(true);
    direct.SetFrameHashing(true);
    RunWorkerTestFramesDirectly(direct, directBuffer, frames, bytes);
    // The command stream ends with FinishRendering too, so both logs have to close with the same
    // call.
    direct.FinishRendering();

    GfxDeviceNull& real = device();
    GfxBuffer* buffer = MakeWorkerTestBuffer(real);
    real.SetLogging(true);
    real.SetFrameHashing(true);
    ScopedLogCapture log;
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, kWorkerTestRingBytes, kMemGfxThread);
    {
        // The ring and the device are declared outside this block because the worker refers to
        // both. The block ends the worker before the comparisons below read the device from this
        // thread.
        GfxDeviceWorker worker(&ring, real);
        // Device creation leaves the context with the creating thread.
        real.AcquireContext();
        ASSERT_TRUE(worker.StartWorkerThread());
        GfxCommandWriter writer(ring);
        WriteWorkerTestFrames(writer, buffer, frames, bytes);
        writer.WriteCommand(kGfxCmd_FinishRendering);
        writer.Submit();
        // The reply answers FinishRendering, which comes last in the stream, so the frames before
        // it have run by now.
        worker.WaitForReply();
        // Two presents asked for a signal.
        worker.WaitForPresent();
        worker.WaitForPresent();
        worker.WaitForFence(3);
        EXPECT_TRUE(worker.IsFenceDone(3));
        EXPECT_FALSE(worker.IsFenceDone(4));
        EXPECT_EQ(worker.GetPresentedFrameId(), 3);
        writer.WriteCommand(kGfxCmd_Quit);
        writer.Submit();
        worker.WaitForReply();
    }
    EXPECT_EQ(WorkerTestLines(real), WorkerTestLines(direct));
    EXPECT_EQ(real.GetLastFrameHash(), direct.GetLastFrameHash());
    EXPECT_EQ(std::memcmp(real.GetBufferBytes(buffer) + 8, bytes.data(), 16), 0);
    // Three frames with one refused write each give three errors; the total count below shows that
    // nothing else was logged.
    EXPECT_EQ(log.CountContaining("Illegal offset/size in BeginBufferWrite()"), frames.size());
    EXPECT_EQ(log.Count(), frames.size());
    EXPECT_EQ(real.GetContextRule().GetViolationCount(), 0u);
    real.DeleteBuffer(buffer);
    direct.DeleteBuffer(directBuffer);
}

TEST(GfxDeviceWorker, AnUnknownIdEndsADisplayListRun)
{
    GfxDeviceNull device;
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, kWorkerTestRingBytes, kMemGfxThread);
    ThreadedStreamBuffer list(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxThread);
    GfxCommandWriter writer(list);
    writer.WriteCommand(kGfxCmd_DisableScissor);
    // An id the worker does not know gives no hint of how many payload bytes follow, so the run
    // has to stop there instead of guessing where the next command starts.
    writer.WriteValue(int32_t(10050));
    writer.WriteCommand(kGfxCmd_DisableScissor);
    writer.WriteCommand(kGfxCmd_EndThreadedRecording);
    writer.Submit();

    // The worker's thread is not started: RunCommands decodes the list on this thread and returns
    // the id that stopped it. The ring is only needed to construct the worker.
    GfxDeviceWorker worker(&ring, device);
    device.SetLogging(true);
    ScopedLogCapture log;
    EXPECT_EQ(worker.RunCommands(list), 10050);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Gfx command not handled: 10050 (Last command: 10031)");
    EXPECT_EQ(device.GetLoggedCalls().size(), 1u) << "nothing after the unknown id runs";
}
} // namespace

namespace
{
// Programs made by the device, with the worker of the thread that made them.
class WorkerTestProgramDevice final : public GfxDeviceNull
{
public:
    // Runs on whichever thread makes the program, so each entry tells which worker that thread
    // belongs to.
    GpuProgram* CreateGpuProgram(int32_t programType, const char* source, GpuProgramCreateArgs* args) override
    {
        madeBy.push_back(GfxDeviceWorker::GetCurrentThreadWorker());
        return GfxDeviceNull::CreateGpuProgram(programType, source, args);
    }
    // Written on the render thread, read once it has ended.
    std::vector<GfxDeviceWorker*> madeBy;
};

std::atomic<bool> gWorkerTestProgramReady{false};

// Blocks the render thread the way a wait for uploads does, running the
// upload manager's callbacks until the program exists.
void WaitLikeAnUpload(GfxDevice& /*device*/, int32_t phase)
{
    // The callback acts in phase 1 alone; in another phase it returns at once and leaves the
    // render thread free.
    if (phase != 1)
        return;
    while (!gWorkerTestProgramReady.load(std::memory_order_acquire))
    {
        // The flag is set only after the asking thread has its program, and that program is made
        // from these callbacks. Without this call both threads would wait for each other.
        AsyncUploadManager::RunWaitCallbacks();
        std::this_thread::yield();
    }
}

// A thread other than the ring's writer asks for programs: the render thread
// makes them while it waits for commands, or while it waits for uploads.
TEST(GfxDeviceWorker, ProgramsAskedForOnAnotherThreadAreMadeOnTheRenderThreadWithoutACommand)
{
    GfxClientTestRunOf<WorkerTestProgramDevice> run;
    ASSERT_TRUE(run.started);
    GfxDeviceClient& client = *run.client;
    const GfxDeviceWorker* worker = client.GetWorker();
    EXPECT_EQ(GfxDeviceWorker::GetCurrentThreadWorker(), worker) << "the constructing thread's worker";
    EXPECT_EQ(worker->GetThreadProcessor(), -1);
    EXPECT_EQ(worker->GetThreadPriority(), 5);

    GpuProgram* waiting = nullptr;
    // The join keeps this thread from writing commands, so the request has to be served while the
    // worker waits on an idle ring.
    std::thread([&] { waiting = client.CreateGpuProgram(1, "asked while the ring is idle", nullptr); }).join();
    EXPECT_NE(waiting, nullptr);

    // Cleared before the callback is queued; a flag left true would let the render thread leave
    // the wait at once.
    gWorkerTestProgramReady = false;
    client.ForEachRenderThreadCallback(&WaitLikeAnUpload);
    GpuProgram* uploading = nullptr;
    std::thread([&] {
        uploading = client.CreateGpuProgram(1, "asked during an upload wait", nullptr);
        gWorkerTestProgramReady = true;
    }).join();
    EXPECT_NE(uploading, nullptr);

    client.DestroyGpuProgram(waiting);
    client.DestroyGpuProgram(uploading);
    // Destroying the client ends the render thread, after which its list of makers can be read
    // without a lock.
    run.client.reset();
    EXPECT_EQ(run.real.madeBy, (std::vector<GfxDeviceWorker*>{const_cast<GfxDeviceWorker*>(worker), const_cast<GfxDeviceWorker*>(worker)}))
        << "made on the render thread";
    EXPECT_EQ(GfxDeviceWorker::GetCurrentThreadWorker(), nullptr) << "cleared with the worker";
}

// Waiting for commands is not render-thread work: the statistics leave it out.
TEST(GfxDeviceWorker, TheRenderThreadsFrameTimeLeavesOutItsWaitForCommands)
{
    GfxClientTestRun run;
    ASSERT_TRUE(run.started);
    GfxDeviceClient& client = *run.client;
    client.BeginFrameStats();
    // Sends the start of the frame now, so the render thread has its frame open and sits waiting
    // during the sleep.
    client.FlushCommands();
    ThreadSleep(0.06);
    client.EndFrameStats();
    client.FinishRendering();
    // The sleep lasts 60 ms. The render thread must report under 30 ms because it only waited,
    // while the main thread must report over 50 ms; the gaps leave room for timer error.
    EXPECT_LT(run.real.GetFrameStats().renderTime, 0.03f);
    EXPECT_GT(client.GetFrameStats().renderTime, 0.05f) << "the main thread's own time is its frame";
}
} // namespace
