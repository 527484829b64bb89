#pragma once
// The reading end of the graphics command stream: reads one command at a time and
// performs it on the real device, on the render thread "QuarnGfxDeviceWorker" or,
// for a recorded display list, on the calling thread. It holds what the client
// waits on: the reply semaphore of synchronous commands, the present semaphore,
// the fence counter and the presented frame id.
#include <atomic>
#include <cstdint>
#include "Runtime/GfxDevice/threaded/GfxCommandIds.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/threaded/GfxCpuFence.h"
#include "Runtime/GfxDevice/threaded/GfxGpuProgramQueue.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxCommandReader;
struct ClientRenderSurface;
struct RenderSurfaceBase;
class GfxThreadableDevice;
class Thread;
class ThreadedStreamBuffer;
class ThreadedDisplayList;

class GfxDeviceWorker
{
public:
    static constexpr const char* kThreadName = "QuarnGfxDeviceWorker";
    static constexpr size_t kThreadStackSize = 262144;
    static constexpr int kThreadPriority = 5;
    // The reader publishes its position at least this often.
    static constexpr uint32_t kReleaseEveryCommands = 64;

    // The main stream may come later (SetMainStream), for a worker made before
    // the ring of the client it serves. The worker becomes the constructing
    // thread's worker (GetCurrentThreadWorker).
    GfxDeviceWorker(ThreadedStreamBuffer* mainStream, GfxThreadableDevice& device);
    // Joins the render thread; the client has made it quit first.
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    void SetMainStream(ThreadedStreamBuffer& stream) { m_MainStream = &stream; }
    ThreadedStreamBuffer* GetMainStream() const { return m_MainStream; }

    // Gives the device up on the calling thread and starts the render thread, which
    // takes the device and runs the main stream until Quit. False (logged) when the
    // thread cannot start; the calling thread keeps the device then.
    bool StartWorkerThread();
    bool HasThread() const { return m_Thread != nullptr; }

    // Runs commands until Quit or the end of a recorded list; returns the id that
    // ended the stream (a command without a handler ends it too).
    virtual int32_t RunCommands(ThreadedStreamBuffer& stream);
    // Logs an id without a handler; the stream it came from ends.
    virtual void CommandNotHandled(int32_t id, ThreadedStreamBuffer& stream);
    // The render thread's processor (-1: any) and priority.
    virtual int32_t GetThreadProcessor() const { return -1; }
    virtual int32_t GetThreadPriority() const { return kThreadPriority; }

    // The worker of the calling thread: the render thread's own, or the one
    // last made on this thread; null when none.
    static GfxDeviceWorker* GetCurrentThreadWorker();

    // Any thread, after pushing onto the program queue: the render thread makes
    // the queued programs as soon as it waits for commands (or a thread blocked
    // on uploads runs the upload manager's callbacks), with no command needed.
    void RequestGpuProgramQueueDrain();
    // Makes the queued programs when a drain was asked for; render thread only.
    void DrainGpuProgramQueueIfRequested();

    // Ticks the render thread spent waiting for commands since the last
    // BeginFrameStats command.
    static uint64_t GetRenderThreadIdleTicks();
    static void ResetRenderThreadIdleTicks();

    // Client side.
    void WaitForReply() { m_ReplySemaphore.WaitForSignal(); }
    void WaitForPresent() { m_PresentSemaphore.WaitForSignal(); }
    void WaitForFence(uint32_t fence);
    bool IsFenceDone(uint32_t fence) const { return m_FenceCounter.HasReached(fence); }
    uint32_t GetFenceCounter() const { return m_FenceCounter.Get(); }
    int32_t GetPresentedFrameId() const { return m_PresentedFrameId.load(std::memory_order_acquire); }
    int32_t GetLastCommand() const { return m_LastCommand; }
    bool HasContext() const { return m_HasContext; }
    GfxCreateGpuProgramQueue& GetGpuProgramQueue() { return m_GpuProgramQueue; }
    // Runs a list's recorded commands on the calling thread, up to its end.
    void RunDisplayList(ThreadedDisplayList& list);
    // The real device's statistics as of the last synchronisation.
    GfxDeviceStats GetFrameStatsCopy();

private:
    static void* ThreadBody(void* worker);
    // The stream's reader-wait slot: drains the queue of the render thread's worker.
    static void DrainQueueWhileWaiting();
    // The upload manager's wait callback: the same, when it runs on the render thread.
    static void DrainQueueForUploadWait(void* worker);
    // Puts the drain into the main stream's reader-wait slot when one was asked for.
    void ArmQueueDrain();
    // Signals the reply semaphore of a synchronous command; marks the records
    // of failed surface creations first, while the client waits.
    void Reply();
    // A surface record whose platform creation failed, marked at the next reply
    // (at once when no other thread writes the stream).
    void MarkRecordWithoutStorage(ClientRenderSurface* record);
    void ForgetRecordMark(const ClientRenderSurface* record);
    // True when the command ends the stream.
    bool ExecuteCommand(GfxCommandReader& reader, int32_t id);
    bool RunPlainCommand(GfxCommandReader& reader, int32_t id);
    // The resource commands (buffers, geometry, surfaces, textures, read-back,
    // compute); false for ids of other families.
    bool RunResourceCommand(GfxCommandReader& reader, int32_t id);
    // Render states, matrices, textures and programs (GfxDeviceWorkerStates.cpp).
    bool RunStateCommand(GfxCommandReader& reader, int32_t id);
    // Frames, statistics, immediate mode and hooks (GfxDeviceWorkerFrames.cpp).
    bool RunFrameCommand(GfxCommandReader& reader, int32_t id);
    // Logs once per kind that a record's real object is missing; its commands are skipped.
    void ReportMissingRealObject(int32_t kind);
    void EndBufferWrite(GfxCommandReader& reader);
    void Present(GfxCommandReader& reader);
    static bool PublishesAtOnce(int32_t id);

    // Receives data blocks that are streamed rather than in place.
    dynamic_array<uint8_t> m_ScratchData{kMemGfxThread};
    GfxThreadableDevice& m_Device;
    ThreadedStreamBuffer* m_MainStream;
    Thread* m_Thread = nullptr;
    Semaphore m_ReplySemaphore;
    Semaphore m_PresentSemaphore;
    Semaphore m_FenceSemaphore;
    GfxCpuFenceCounter m_FenceCounter;
    std::atomic<int32_t> m_PresentedFrameId{0};
    Mutex m_StatsMutex;
    GfxDeviceStats m_StatsCopy;
    GfxCreateGpuProgramQueue m_GpuProgramQueue;
    std::atomic<int32_t> m_GpuProgramQueuePending{0};
    bool m_UploadCallbackRegistered = false;
    // Failed surface creations whose records are marked at the next reply.
    dynamic_array<ClientRenderSurface*> m_PendingStorageMarks{kMemGfxThread};
    // Bit per record kind whose missing real object was reported.
    uint32_t m_MissingObjectsReported = 0;
    int32_t m_LastCommand = 0;
    bool m_HasContext = true;
    // The real compute program set last.
    void* m_ComputeProgram = nullptr;

    // Resource families (GfxDeviceWorkerSurfaces.cpp, GfxDeviceWorkerBuffers.cpp,
    // GfxDeviceWorkerGeometry.cpp, GfxDeviceWorkerTextures.cpp, GfxDeviceWorkerCompute.cpp,
    // GfxDeviceWorkerUploads.cpp).
    bool RunSurfaceCommand(GfxCommandReader& reader, int32_t id);
    bool RunBufferCommand(GfxCommandReader& reader, int32_t id);
    bool RunGeometryCommand(GfxCommandReader& reader, int32_t id);
    bool RunTextureCommand(GfxCommandReader& reader, int32_t id);
    bool RunComputeCommand(GfxCommandReader& reader, int32_t id);
    bool RunUploadCommand(GfxCommandReader& reader, int32_t id);
    // The client's dynamic geometry chunks (GfxDeviceWorkerDynamicVBO.cpp).
    bool RunDynamicVBOCommand(GfxCommandReader& reader, int32_t id);
    // Display-list replays (GfxDeviceWorkerDisplayList.cpp).
    bool RunDisplayListCommand(GfxCommandReader& reader, int32_t id);
    // A data block of pixels: in place, by address or streamed into the scratch.
    const uint8_t* ReadPixels(GfxCommandReader& reader, uint64_t size, bool byReference);
    // The real surface of a record a command names; null (one error per
    // kind of command) when the record holds none, and the command is skipped.
    RenderSurfaceBase* RealSurfaceForCommand(RenderSurfaceBase* record, int32_t id);
    // One bit per command id (from 10000): its missing-object error was logged.
    uint64_t m_MissingObjectReported[4] = {};
};
