/*
 * Turns device calls into commands for a render thread, or passes them straight to the real device
 * when the calling thread holds it. A typical setter asks Writes: a yes puts the command id and
 * then its payload into the current stream, a no calls m_Real. The viewport, scissor and matrix
 * setters store their value before that choice, so the getters need no answer from the worker. The
 * device itself changes threads through AcquireContext and ReleaseContext, each of which sends a
 * command and, for the client's own worker, waits for the reply.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include <new>
#include <pthread.h>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxClientRecords.h"
#include "Runtime/GfxDevice/threaded/GfxClientStreamContext.h"
#include "Runtime/GfxDevice/threaded/GfxCommandBlocks.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/GfxWaitTime.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Threads/TimeTicks.h"

namespace
{
const char* const kClientSourceFile = "Runtime/GfxDevice/threaded/GfxDeviceClient";

// Returns null without constructing anything when the allocation fails. The line is that of the
// caller, handed on to AllocateMemory.
template <class T, class... Args>
T* NewClientObject(int line, Args&&... args)
{
    void* memory = AllocateMemory(sizeof(T), alignof(T), kMemGfxThread, 0, kClientSourceFile, line);
    return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

// Takes the pointer by reference and clears it, so a second call does nothing. The destructor
// relies on this for m_Worker, which StopWorkerThread may already have deleted.
template <class T>
void DeleteClientObject(T*& object)
{
    if (!object)
        return;
    object->~T();
    FreeMemory(object, kMemGfxThread);
    object = nullptr;
}
} // namespace

namespace
{
// The main thread's waits for room in the ring since BeginFrameStats (the
// ring's writer-wait hook).
thread_local GfxWaitTime tRingWait;

void CountRingWait(int waiting)
{
    tRingWait.Count(waiting);
}
} // namespace

GfxDeviceClient::GfxDeviceClient(GfxThreadingMode mode, GfxThreadableDevice* real, uint32_t ringBytes, GfxDeviceWorker* worker,
                                 uint32_t flags)
    : GfxDevice(kMemGfxDevice, real ? real->GetRenderer() : kGfxRendererNull), m_Mode(mode), m_Real(real),
      m_WriterThread(GetCurrentThreadID())
{
    const bool threaded = mode >= kGfxThreadingModeThreaded && mode <= kGfxThreadingModeNativeJobs;
    m_States = NewClientObject<GfxClientStateMaps>(__LINE__, kMemGfxThread);
    m_Recording = NewClientObject<ThreadedStreamBuffer>(__LINE__, ThreadedStreamBuffer::kModeGrowable, kRecordingStartBytes, kMemGfxThread);
    if (threaded)
    {
        m_Ring = NewClientObject<ThreadedStreamBuffer>(__LINE__, ThreadedStreamBuffer::kModeThreaded, ringBytes, kMemGfxThread);
        if (m_Ring && worker)
        {
            // A worker passed in needs the ring before it can read. Without the kExternalWorker
            // flag it is owned by the client and launched by Start, like one made here.
            m_Worker = worker;
            m_Worker->SetMainStream(*m_Ring);
            m_ExternalWorker = (flags & kExternalWorker) != 0;
            // Its maker runs it: it reads the ring from now on.
            m_WorkerRunning = m_ExternalWorker;
        }
        else if (m_Ring)
            m_Worker = NewClientObject<GfxDeviceWorker>(__LINE__, m_Ring, *m_Real);
        if (m_Ring && !m_ExternalWorker)
            m_Ring->SetWriterWaitCallback(&CountRingWait);
    }
    // Null when there is no ring, so nothing may go through Writer until a recording stream takes
    // its place.
    m_CurrentStream = m_Ring;
    for (GfxClientStreamContext*& context : m_Contexts)
        context = NewClientObject<GfxClientStreamContext>(__LINE__, kMemGfxThread);
    m_Contexts[0]->stream = m_Ring;
    m_Contexts[1]->stream = m_Recording;
    // The base destroys its dynamic buffer with the device's label.
    if (void* memory = AllocateMemory(sizeof(ThreadedDynamicVBO), alignof(ThreadedDynamicVBO), GetMemoryLabel(), 0, kClientSourceFile, __LINE__))
        m_DynamicVBO = new (memory) ThreadedDynamicVBO(*this);
}

GfxDeviceClient::~GfxDeviceClient()
{
    StopWorkerThread();
    // Not the client's to delete: clearing the pointer turns the next line into a no-op.
    if (m_ExternalWorker)
        m_Worker = nullptr;
    // Still set only if the client's own worker is not running; StopWorkerThread has otherwise
    // deleted it. It goes before the ring because it reads from it.
    DeleteClientObject(m_Worker);
    DeleteClientObject(m_Ring);
    DeleteClientObject(m_ListWorker);
    DeleteClientObject(m_Recording);
    for (GfxClientStreamContext*& context : m_Contexts)
        DeleteClientObject(context);
    DeleteClientObject(m_States);
    if (m_Real && m_OwnsReal)
    {
        // The real device goes with the client: it is no longer the process's.
        if (IsGfxDeviceCreated() && &GetRealGfxDevice() == m_Real)
            SetRealGfxDevice(nullptr);
        // Pairs with an allocation under kMemGfxDevice, which a device given to the constructor
        // must come from unless DisownRealDevice is called.
        m_Real->~GfxThreadableDevice();
        FreeMemory(m_Real, kMemGfxDevice);
    }
}

// The counter is thread_local, so the answer covers the waits of the calling thread alone.
double GfxDeviceClient::GetRingWaitSeconds()
{
    return TicksToSeconds(tRingWait.ticks);
}

void GfxDeviceClient::ResetRingWaitTicks()
{
    tRingWait.ticks = 0;
}

bool GfxDeviceClient::Start()
{
    // Without a worker the call succeeds outside the threaded modes, which need none, and fails
    // inside them.
    if (!m_Worker)
        return m_Mode < kGfxThreadingModeThreaded || m_Mode > kGfxThreadingModeNativeJobs;
    if (!m_ExternalWorker)
    {
        if (!m_Worker->StartWorkerThread())
            return false;
        // Set before AcquireContext below, which does nothing while IsThreaded is false.
        m_WorkerRunning = true;
    }
    // The render thread now owns the device; let it know it is no longer bracketed
    // by the main thread.
    AcquireContext();
    m_Real->SetWorkerThreadActive(false);
    ReleaseContext();
    return true;
}

void GfxDeviceClient::StopWorkerThread()
{
    // Its maker ends an external worker.
    if (!IsThreaded() || m_ExternalWorker)
        return;
    // Take the device first so it ends on this thread, then end the reader.
    if (!m_HoldsContext)
    {
        // The worker must let go of the device before this thread takes it; the reply to this
        // command puts the two in order. Skipped when a context bracket already holds the device
        // here.
        GfxCommandWriter writer(*m_Ring);
        writer.WriteCommand(kGfxCmd_AcquireContext);
        SubmitAndWait();
        m_Real->AcquireContext();
        m_HoldsContext = true;
    }
    // Relies on the ring being the current stream, since SubmitAndWait submits that one. The
    // worker object may be deleted only after the reply to Quit.
    GfxCommandWriter writer(*m_Ring);
    writer.WriteCommand(kGfxCmd_Quit);
    SubmitAndWait();
    m_WorkerRunning = false;
    DeleteClientObject(m_Worker);
    m_HoldsContext = false;
    m_ContextDepth = 0;
}

// Bound to the stream that is current at the time of the call; swapping m_CurrentStream redirects
// later commands with no change to their callers.
GfxCommandWriter GfxDeviceClient::Writer()
{
    return GfxCommandWriter(*m_CurrentStream);
}

ThreadedStreamBuffer& GfxDeviceClient::GetCurrentStream()
{
    return *m_CurrentStream;
}

void GfxDeviceClient::SubmitAndWait()
{
    Writer().Submit();
    // A recorded command has no one to answer it now.
    if (m_Worker && m_RecordingDepth == 0)
        m_Worker->WaitForReply();
}

// Marks a recording as not replayable first, whichever answer follows.
bool GfxDeviceClient::SendsAnsweredCommand()
{
    NoteUnrecordable();
    return !CallerHoldsDevice();
}

GfxCommandWriter GfxDeviceClient::AnsweredCommandWriter()
{
    return GfxCommandWriter(*m_Ring);
}

// Unlike SubmitAndWait it waits during a recording too: the answer lands in the caller's memory,
// which has to stay valid until the reply.
void GfxDeviceClient::SubmitAnsweredCommand(GfxCommandWriter& writer)
{
    writer.Submit();
    m_Worker->WaitForReply();
}

void GfxDeviceClient::SubmitHandOver()
{
    if (m_ExternalWorker)
        return Writer().Submit();
    SubmitAndWait();
}

void GfxDeviceClient::WriteEmpty(int32_t id, bool submit)
{
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(static_cast<GfxCommandId>(id));
    if (submit)
        writer.Submit();
}

void GfxDeviceClient::WriteInt(int32_t id, int32_t value, bool submit)
{
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(static_cast<GfxCommandId>(id));
    writer.WriteValue<int32_t>(value);
    if (submit)
        writer.Submit();
}

// No count goes into the stream, so the reader has to know from the id how many floats follow.
void GfxDeviceClient::WriteFloats(int32_t id, const float* values, int32_t count)
{
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(static_cast<GfxCommandId>(id));
    for (int32_t i = 0; i < count; ++i)
        writer.WriteValue<float>(values[i]);
}

void GfxDeviceClient::WritePointerCommand(int32_t id, const void* pointer)
{
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(static_cast<GfxCommandId>(id));
    writer.WritePointer(pointer);
}

// A recording asks for commands even without a render thread, and even inside a context bracket.
// Otherwise they are asked for only when a running worker has the device. The id takes part too,
// so IsGfxCommandWritten has the last word.
bool GfxDeviceClient::Writes(int32_t id) const
{
    const bool threaded = IsThreaded();
    return IsGfxCommandWritten(id, m_RecordingDepth > 0 || (threaded && !m_HoldsContext), threaded);
}

// Without a render thread the calling thread always has the device: nothing moves.
void GfxDeviceClient::AcquireContext()
{
    if (!IsThreaded() || m_ContextDepth++ > 0)
        return;
    // The reply to this command separates the worker's hold on the device from this thread's;
    // SubmitHandOver skips the wait for an external worker.
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_AcquireContext);
    SubmitHandOver();
    m_Real->AcquireContext();
    SetRealGfxDeviceThreadOwner(pthread_self());
    m_HoldsContext = true;
}

void GfxDeviceClient::ReleaseContext()
{
    // Testing the depth before the decrement makes an unmatched release a no-op instead of driving
    // the depth to -1.
    if (!IsThreaded() || m_ContextDepth == 0 || --m_ContextDepth > 0)
        return;
    // Given up here before the worker is told, so that two threads do not hold the device at once.
    m_Real->ReleaseContext();
    m_HoldsContext = false;
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_ReleaseContext);
    SubmitHandOver();
}

void GfxDeviceClient::Clear(uint32_t clearFlags, const ColorRGBAf* color, float depth, int32_t stencil)
{
    if (!Writes(kGfxCmd_Clear))
        return m_Real->Clear(clearFlags, color, depth, stencil);
    // A null color is sent as four zeros; the direct path above passes the null on.
    GfxClearBlock block{clearFlags, {0, 0, 0, 0}, depth, stencil};
    if (color)
    {
        block.color[0] = color->r;
        block.color[1] = color->g;
        block.color[2] = color->b;
        block.color[3] = color->a;
    }
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_Clear);
    writer.WriteBlockOf(block, 4);
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool invert)
{
    if (!Writes(kGfxCmd_SetInvertProjectionMatrix))
    {
        GfxDevice::SetInvertProjectionMatrix(invert);
        return m_Real->SetInvertProjectionMatrix(invert);
    }
    // The value is mirrored, so repeating it needs no command.
    if (invert == m_Flags.invertProjectionMatrix)
        return;
    // Updated only after the comparison above, which would otherwise always find equal values. Two
    // calls in a row with true write one command.
    GfxDevice::SetInvertProjectionMatrix(invert);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_SetInvertProjectionMatrix);
    writer.WriteValue<int32_t>(invert ? 1 : 0);
}

// Copies the matrix into the stream, so the caller may change its own right after the call.
void GfxDeviceClient::WriteMatrix(int32_t id, const Matrix4x4f& matrix)
{
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(static_cast<GfxCommandId>(id));
    writer.WriteBytes(&matrix, sizeof(Matrix4x4f));
}

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    if (!Writes(kGfxCmd_SetWorldMatrix))
        return m_Real->SetWorldMatrix(matrix);
    WriteMatrix(kGfxCmd_SetWorldMatrix, matrix);
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetViewMatrix(matrix);
    if (!Writes(kGfxCmd_SetViewMatrix))
        return m_Real->SetViewMatrix(matrix);
    WriteMatrix(kGfxCmd_SetViewMatrix, matrix);
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    if (!Writes(kGfxCmd_SetProjectionMatrix))
        return m_Real->SetProjectionMatrix(matrix);
    WriteMatrix(kGfxCmd_SetProjectionMatrix, matrix);
}

void GfxDeviceClient::SetOddNegativeScale(bool odd)
{
    if (!Writes(kGfxCmd_SetOddNegativeScale))
        return m_Real->SetOddNegativeScale(odd);
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_SetOddNegativeScale);
    writer.WriteFlag(odd);
}

void GfxDeviceClient::WriteRect(int32_t id, const RectInt& rect)
{
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(static_cast<GfxCommandId>(id));
    writer.WriteBytes(&rect, sizeof(RectInt));
}

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    if (!Writes(kGfxCmd_SetViewport))
        return m_Real->SetViewport(rect);
    WriteRect(kGfxCmd_SetViewport, rect);
}

RectInt GfxDeviceClient::GetViewport()
{
    return m_Viewport;
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    m_ScissorState = 1;
    if (!Writes(kGfxCmd_SetScissorRect))
        return m_Real->SetScissorRect(rect);
    WriteRect(kGfxCmd_SetScissorRect, rect);
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorState = 0;
    if (!Writes(kGfxCmd_DisableScissor))
        return m_Real->DisableScissor();
    GfxCommandWriter writer(*m_CurrentStream);
    writer.WriteCommand(kGfxCmd_DisableScissor);
}

RectInt GfxDeviceClient::GetScissorRect()
{
    return m_Scissor;
}

size_t GfxDeviceClient::GetRenderSurfaceStructSize(bool /*colorSurface*/)
{
    return kRenderSurfaceStructSize;
}
