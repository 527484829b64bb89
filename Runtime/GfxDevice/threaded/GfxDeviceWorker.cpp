/*
 * Executes the graphics command stream on the real device. StartWorkerThread gives the device up
 * to a new thread, whose ThreadBody takes it and stays in RunCommands: read an id, let
 * ExecuteCommand read the payload and call the device, publish the read position from time to
 * time. ExecuteCommand deals with synchronisation itself and offers other ids to the command
 * families in turn; an id that none of them takes ends the stream. Clients that need an answer
 * sleep on semaphores, which Reply, Present and the CPU fence command signal. The main stream must
 * be set before the thread can start.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include <new>
#include <pthread.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxCommandBlocks.h"
#include "Runtime/GfxDevice/threaded/GfxCommandNotHandled.h"
#include "Runtime/GfxDevice/threaded/GfxClientResourceRecords.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxWaitTime.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kWorkerSourceFile = "Runtime/GfxDevice/threaded/GfxDeviceWorker";

// The matrix travels as raw bytes in its in-memory layout. Copying it into a local gives the
// device a properly aligned object that does not depend on the stream's memory.
Matrix4x4f ReadMatrix(GfxCommandReader& reader)
{
    Matrix4x4f matrix;
    reader.ReadBytes(&matrix, sizeof(Matrix4x4f));
    return matrix;
}

RectInt ReadRect(GfxCommandReader& reader)
{
    RectInt rect;
    reader.ReadBytes(&rect, sizeof(RectInt));
    return rect;
}
} // namespace

namespace
{
// One slot per thread: the constructor fills the constructing thread's, ThreadBody the render
// thread's. The same worker can therefore be current on both.
thread_local GfxDeviceWorker* tCurrentThreadWorker = nullptr;
// The render thread's waits for commands since BeginFrameStats (the main
// stream's reader-wait hook).
thread_local GfxWaitTime tIdle;

// Adds to the calling thread's own counter, so it measures the render thread because that thread
// is the one that reads the main stream.
void CountReaderWait(int waiting)
{
    tIdle.Count(waiting);
}
} // namespace

GfxDeviceWorker::GfxDeviceWorker(ThreadedStreamBuffer* mainStream, GfxThreadableDevice& device) : m_Device(device), m_MainStream(mainStream)
{
    tCurrentThreadWorker = this;
    // A thread blocked waiting for uploads must not wait on programs the render
    // thread has not made yet.
    m_UploadCallbackRegistered = AsyncUploadManager::RegisterWaitCallback(&GfxDeviceWorker::DrainQueueForUploadWait, this);
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    // Unregistering comes first, so that the upload manager no longer holds a pointer to this
    // worker while it is taken apart.
    if (m_UploadCallbackRegistered)
        AsyncUploadManager::UnregisterWaitCallback(&GfxDeviceWorker::DrainQueueForUploadWait, this);
    if (m_Thread)
    {
        // The join has to precede freeing: the thread runs ThreadBody on this object and on the
        // Thread object. It returns only after a command has ended RunCommands.
        m_Thread->WaitForExit(true);
        // The object was built with placement new in memory from AllocateMemory, so it is
        // destroyed by hand and its memory returned under the same label.
        m_Thread->~Thread();
        FreeMemory(m_Thread, kMemGfxThread);
        m_Thread = nullptr;
        // The destroying thread owns the device from here on.
        SetRealGfxDeviceThreadOwner(pthread_self());
    }
    // Another worker may have been made on this thread since; its entry must stay.
    if (tCurrentThreadWorker == this)
        tCurrentThreadWorker = nullptr;
}

GfxDeviceWorker* GfxDeviceWorker::GetCurrentThreadWorker()
{
    return tCurrentThreadWorker;
}

uint64_t GfxDeviceWorker::GetRenderThreadIdleTicks()
{
    // The counter is thread-local: called from a thread other than the render thread, this returns
    // that thread's own count. The same holds for the reset.
    return tIdle.ticks;
}

void GfxDeviceWorker::ResetRenderThreadIdleTicks()
{
    tIdle.ticks = 0;
}

bool GfxDeviceWorker::StartWorkerThread()
{
    if (m_Thread)
        return true;
    // ThreadBody dereferences the main stream without a check, so a worker still lacking one must
    // not start.
    if (!m_MainStream)
        return false;
    void* memory = AllocateMemory(sizeof(Thread), alignof(Thread), kMemGfxThread, 0, kWorkerSourceFile, __LINE__);
    if (!memory)
        return false;
    m_Thread = new (memory) Thread();
    m_Thread->SetName(kThreadName);
    // The device is released before Run because the new thread acquires it as its first step,
    // possibly before Run has returned here.
    m_Device.ReleaseContext();
    m_Thread->SetPriority(GetThreadPriority());
    if (m_Thread->Run(&GfxDeviceWorker::ThreadBody, this, kThreadStackSize, GetThreadProcessor()))
        return true;
    // No thread took the device, so the caller takes it back. Clearing m_Thread below keeps
    // HasThread truthful and lets a later call try again.
    m_Device.AcquireContext();
    m_Thread->~Thread();
    FreeMemory(m_Thread, kMemGfxThread);
    m_Thread = nullptr;
    return false;
}

void* GfxDeviceWorker::ThreadBody(void* userData)
{
    auto* worker = static_cast<GfxDeviceWorker*>(userData);
    worker->m_Device.AcquireContext();
    SetRealGfxDeviceThreadOwner(pthread_self());
    tCurrentThreadWorker = worker;
    worker->m_Device.SetWorkerThreadActive(true);
    // Installed before the loop starts, so that the very first wait for commands is counted too.
    worker->m_MainStream->SetReaderWaitCallback(&CountReaderWait);
    worker->RunCommands(*worker->m_MainStream);
    tCurrentThreadWorker = nullptr;
    return nullptr;
}

void GfxDeviceWorker::WaitForFence(uint32_t fence)
{
    // The semaphore only prompts another look at the counter. A signal left over from an earlier
    // fence costs one extra pass, and a wake-up for a fence before the wanted one puts the caller
    // back to sleep.
    while (!m_FenceCounter.HasReached(fence))
        m_FenceSemaphore.WaitForSignal();
}

int32_t GfxDeviceWorker::RunCommands(ThreadedStreamBuffer& stream)
{
    // Display lists run through this same loop, but the queue drain hook belongs to the main
    // stream, so both arming and clearing it test the stream's address.
    if (&stream == m_MainStream)
        ArmQueueDrain();
    GfxCommandReader reader(stream);
    for (uint32_t executed = 1;; ++executed)
    {
        const int32_t id = reader.ReadCommand();
        // No payload length is read here: the next ReadCommand starts where the handler stopped. A
        // handler must therefore consume exactly what was written for its id, even when it skips
        // the work.
        const bool ends = ExecuteCommand(reader, id);
        // Stored after execution, so while a command runs m_LastCommand still names the one before
        // it. CommandNotHandled relies on this to report both ids.
        m_LastCommand = id;
        if (ends)
        {
            reader.Release();
            if (&stream == m_MainStream)
                stream.SetReaderSpinCallback(nullptr);
            return id;
        }
        // Publishing the position lets the writer reuse the space. Doing it at commands 64, 128
        // and so on spares the cost for each small command; ids that PublishesAtOnce names do not
        // wait for that count.
        if (executed % kReleaseEveryCommands == 0 || PublishesAtOnce(id))
            reader.Release();
    }
}

void GfxDeviceWorker::CommandNotHandled(int32_t id, ThreadedStreamBuffer& stream)
{
    ReportGfxCommandNotHandled(id, m_LastCommand, &stream == m_MainStream ? GfxCommandSource::kCommandRing : GfxCommandSource::kDisplayList);
}

void GfxDeviceWorker::Reply()
{
    // The marks are written and the list emptied before the signal, because the client may go on
    // to use those records as soon as it wakes.
    for (ClientRenderSurface* record : m_PendingStorageMarks)
        MarkSurfaceWithoutStorage(*record);
    m_PendingStorageMarks.clear();
    m_ReplySemaphore.Signal();
}

bool GfxDeviceWorker::PublishesAtOnce(int32_t id)
{
    switch (id)
    {
        case kGfxCmd_ScheduleDynamicVBOGeometryJobs:
        case kGfxCmd_DynamicBatchMesh:
        case kGfxCmd_SetFrameTimingParams:
        case kGfxCmd_PresentFrameWithInterval:
        case kGfxCmd_FlushCommands:
        case kGfxCmd_FinishRendering:
        case kGfxCmd_DrawBuffersIndirect:
        case kGfxCmd_EndThreadedRecording:
            return true;
        default:
            // These tests depend on the numeric order of the command ids: an id inserted between
            // two endpoints joins the group without any change here.
            return (id >= kGfxCmd_SetColorSurfaceTextureParam && id <= kGfxCmd_ScaleRenderSurface) ||
                   (id >= kGfxCmd_BeginRenderPassImpl && id <= kGfxCmd_EndRenderPassImpl) ||
                   (id >= kGfxCmd_InsertGPUFence && id <= kGfxCmd_StoreOpaquePointer);
    }
}

bool GfxDeviceWorker::ExecuteCommand(GfxCommandReader& reader, int32_t id)
{
    switch (id)
    {
        case kGfxCmd_Quit:
            // Wakes the client that sent Quit; returning true then ends RunCommands, and with it
            // the render thread.
            Reply();
            return true;
        case kGfxCmd_EndThreadedRecording:
            return true;
        case kGfxCmd_ReleaseContext:
            // The client gave the device up: the render thread takes it.
            m_Device.AcquireContext();
            SetRealGfxDeviceThreadOwner(pthread_self());
            m_HasContext = true;
            Reply();
            return false;
        case kGfxCmd_AcquireContext:
            // The device is released before the reply, since the client may take it as soon as it
            // wakes.
            m_Device.ReleaseContext();
            m_HasContext = false;
            Reply();
            return false;
        case kGfxCmd_InsertCPUFence:
            // The counter moves before the signal, so a thread woken in WaitForFence finds the new
            // value.
            m_FenceCounter.Advance();
            m_FenceSemaphore.Signal();
            return false;
        case kGfxCmd_FinishRendering:
            m_Device.FinishRendering();
            Reply();
            return false;
        case kGfxCmd_FlushCommands:
            // Needs no device call: its effect is that PublishesAtOnce makes RunCommands release
            // the stream right after it.
            return false;
        case kGfxCmd_PresentFrameWithInterval:
            Present(reader);
            return false;
        case kGfxCmd_EndBufferWrite:
            EndBufferWrite(reader);
            return false;
        default:
            // The families are tried in order until one accepts. A family that returns false must
            // not have read anything, or the next one would start in the middle of the payload.
            if (RunPlainCommand(reader, id) || RunStateCommand(reader, id) || RunFrameCommand(reader, id) || RunResourceCommand(reader, id))
                return false;
            // Nothing after an unknown id can be trusted: the stream ends here.
            CommandNotHandled(id, reader.GetStream());
            return true;
    }
}

// Commands that are one device call with the values read; false for ids this
// worker does not handle.
bool GfxDeviceWorker::RunPlainCommand(GfxCommandReader& reader, int32_t id)
{
    switch (id)
    {
        case kGfxCmd_Clear:
        {
            const GfxClearBlock block = reader.ReadBlockOf<GfxClearBlock>(4);
            const ColorRGBAf color{block.color[0], block.color[1], block.color[2], block.color[3]};
            m_Device.Clear(block.clearFlags, &color, block.depth, block.stencil);
            return true;
        }
        case kGfxCmd_SetUserBackfaceMode:
            m_Device.SetUserBackfaceMode(reader.ReadValue<int32_t>() != 0);
            return true;
        case kGfxCmd_SetForceCullMode:
            m_Device.SetForceCullMode(reader.ReadValue<int32_t>());
            return true;
        case kGfxCmd_SetInvertProjectionMatrix:
            m_Device.SetInvertProjectionMatrix(reader.ReadValue<int32_t>() != 0);
            return true;
        case kGfxCmd_SetSRGBWrite:
            m_Device.SetSRGBWrite(reader.ReadValue<int32_t>() != 0);
            return true;
        case kGfxCmd_SetWorldMatrix:
            m_Device.SetWorldMatrix(ReadMatrix(reader));
            return true;
        case kGfxCmd_SetViewMatrix:
            m_Device.SetViewMatrix(ReadMatrix(reader));
            return true;
        case kGfxCmd_SetProjectionMatrix:
            m_Device.SetProjectionMatrix(ReadMatrix(reader));
            return true;
        case kGfxCmd_SetOddNegativeScale:
            // Sent as a flag, unlike the neighbouring switches, which arrive as 32-bit integers.
            // Reading it at another width would shift the commands that follow.
            m_Device.SetOddNegativeScale(reader.ReadFlag());
            return true;
        case kGfxCmd_SetViewport:
            m_Device.SetViewport(ReadRect(reader));
            return true;
        case kGfxCmd_SetScissorRect:
            m_Device.SetScissorRect(ReadRect(reader));
            return true;
        case kGfxCmd_DisableScissor:
            m_Device.DisableScissor();
            return true;
        case kGfxCmd_SetWireframe:
            m_Device.SetWireframe(reader.ReadValue<int32_t>() != 0);
            return true;
        case kGfxCmd_BeginFrame:
            m_Device.BeginFrame();
            return true;
        case kGfxCmd_EndFrame:
            m_Device.EndFrame();
            return true;
        default:
            return false;
    }
}

void GfxDeviceWorker::Present(GfxCommandReader& reader)
{
    const GfxPresentBlock block = reader.ReadBlockOf<GfxPresentBlock>(4);
    // An interval of -1 means that none was given, and the plain present is used; other values, 0
    // included, are passed on.
    if (block.interval == -1)
        m_Device.PresentFrame();
    else
        m_Device.PresentFrameWithInterval(block.interval);
    // Signalled on request only. A signal nobody waits for would stay in the semaphore and let a
    // later WaitForPresent return too early.
    if (block.signalPresent & 1)
        m_PresentSemaphore.Signal();
    // The release store pairs with the acquire load in GetPresentedFrameId: a thread that sees
    // this index also sees what was written before it.
    m_PresentedFrameId.store(block.presentIndex, std::memory_order_release);
}

void GfxDeviceWorker::EndBufferWrite(GfxCommandReader& reader)
{
    const GfxBufferWriteBlock block = reader.ReadBlockOf<GfxBufferWriteBlock>(8);
    auto* buffer = reinterpret_cast<GfxBuffer*>(block.buffer);
    const uint64_t offset = static_cast<uint64_t>(block.offset);
    const uint64_t size = static_cast<uint64_t>(block.byteCount);
    // The bytes are consumed whether or not they can be written.
    m_ScratchData.resize(size > 0xFFFFFFFFull ? 0 : static_cast<size_t>(size));
    const void* data = reader.ReadDataPointer(size, false, m_ScratchData.data());
    const uint64_t bufferSize = buffer ? buffer->desc.size : 0;
    // Offset and size are each compared with the buffer size before they are added, so the sum
    // cannot wrap. With a 256-byte buffer, offset 200 and size 100 pass the single tests, but
    // their sum of 300 is refused. A missing buffer counts as size 0.
    if (!buffer || block.offset < 0 || block.byteCount < 0 || offset > bufferSize || size > bufferSize || offset + size > bufferSize)
    {
        SubmitLogEntry(MakeLogEntry("Illegal offset/size in BeginBufferWrite()", kLogModeError, kWorkerSourceFile, __LINE__));
        return;
    }
    if (void* target = m_Device.BeginBufferWrite(buffer, offset, size))
    {
        if (data && size > 0)
            std::memcpy(target, data, size);
    }
    m_Device.EndBufferWrite(buffer, size);
}
