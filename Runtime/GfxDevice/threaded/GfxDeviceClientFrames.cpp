// The client's frame, present, fence, statistics and hook operations.
#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/threaded/GfxClientCommandHelpers.h"
#include "Runtime/GfxDevice/threaded/GfxCommandBlocks.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kClientFramesSourceFile = "Runtime/GfxDevice/threaded/GfxDeviceClient";
ProfilerMarker gWaitForPresentMarker(kProfilerCategoryRender, "Gfx.WaitForPresentOnGfxThread");
} // namespace

// With a render thread the answer is true without asking the device, so callers do not wait for
// it.
bool GfxDeviceClient::IsRendererReady()
{
    return IsThreaded() ? true : m_Real->IsRendererReady();
}

void GfxDeviceClient::SubmitFrameWithoutPresent()
{
    if (!Writes(kGfxCmd_SubmitFrameWithoutPresent))
        return m_Real->SubmitFrameWithoutPresent();
    WriteEmpty(kGfxCmd_SubmitFrameWithoutPresent, true);
}

// Blocks until the worker signals the present that raised m_WaitForPresent. The direct present
// paths do not raise the flag, so without a written present this returns before it touches
// m_Worker.
void GfxDeviceClient::WaitForPresent()
{
    GfxDevice::FlushPresentIfTiming(kGfxPresentTimingWaitForPresent);
    if (!m_WaitForPresent)
        return;
    ProfilerBegin(gWaitForPresentMarker);
    m_Worker->WaitForPresent();
    ProfilerEnd(gWaitForPresentMarker);
    // Lowering the flag re-arms the signal: the next written present will ask for one again.
    m_WaitForPresent = false;
}

// Opens a frame. The flags are set before the path is chosen, since EndFrame and
// HandleInvalidState rely on insideFrame in both.
void GfxDeviceClient::BeginFrame()
{
    m_Flags.insideFrame = true;
    m_Flags.stateDirty = true;
    if (!Writes(kGfxCmd_BeginFrame))
        m_Real->BeginFrame();
    else
    {
        // A present that asked to be waited for must be done before the next frame.
        WaitForPresent();
        WriteEmpty(kGfxCmd_BeginFrame);
    }
    // Taken once per frame so that GetDeviceCacheKey can answer from the client's copy between
    // frames.
    m_DeviceCacheKeyMirror = m_Real->GetDeviceCacheKey();
}

// Does nothing outside a frame, so a second EndFrame in a row writes no second command. The flag
// is lowered first for that reason.
void GfxDeviceClient::EndFrame()
{
    if (!m_Flags.insideFrame)
        return;
    m_Flags.insideFrame = false;
    m_Flags.stateDirty = true;
    if (!Writes(kGfxCmd_EndFrame))
        return m_Real->EndFrame();
    WriteEmpty(kGfxCmd_EndFrame, true);
}

// On the stream path the callback runs here at once with the client, and its address is also
// written for the worker. What it records through the client therefore lies ahead of this command
// in the stream.
void GfxDeviceClient::ForEachRenderThreadCallback(GfxDeviceCallback callback)
{
    if (!Writes(kGfxCmd_ForEachRenderThreadCallback))
        return m_Real->ForEachRenderThreadCallback(callback);
    if (callback)
        callback(*this, 0);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_ForEachRenderThreadCallback);
    // A count of 1 followed by one pointer is the same layout as InvokeDeviceCallbacks writes for
    // its list.
    writer.WriteValue<int64_t>(1);
    writer.WritePointer(reinterpret_cast<const void*>(callback));
    writer.Submit();
}

// Uses the command of the interval present with -1 in place of an interval, so one command serves
// both calls.
void GfxDeviceClient::PresentFrame()
{
    MarkBackBufferClean();
    if (!Writes(kGfxCmd_PresentFrameWithInterval))
    {
        // The direct path counts the present here and the stream path counts it in WritePresent,
        // so each present raises the index exactly once.
        ++m_PresentIndex;
        return m_Real->PresentFrame();
    }
    WritePresent(-1);
}

// Differs from PresentFrame only in passing the caller's interval on. An interval of -1 would be
// written exactly like a plain present.
void GfxDeviceClient::PresentFrameWithInterval(int32_t interval)
{
    MarkBackBufferClean();
    if (!Writes(kGfxCmd_PresentFrameWithInterval))
    {
        ++m_PresentIndex;
        return m_Real->PresentFrameWithInterval(interval);
    }
    WritePresent(interval);
}

// Writes a present with its running number. After a wait, the first present carries signal 1 and
// raises m_WaitForPresent; a second one before the next wait carries signal 0. One wait is thus
// matched by one signal.
void GfxDeviceClient::WritePresent(int32_t interval)
{
    ++m_PresentIndex;
    // Only the first present since the last wait signals; the next frame waits for it.
    const bool signal = !m_WaitForPresent;
    m_WaitForPresent = true;
    // The three zero bytes fill the gap after the one-byte signal, so the 32-bit values that
    // follow are aligned and no stray bytes enter the stream.
    GfxPresentBlock block{uint8_t(signal ? 1 : 0), {0, 0, 0}, interval, m_PresentIndex};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_PresentFrameWithInterval);
    writer.WriteBlockOf(block, 4);
    writer.Submit();
}

// A client without a real device counts as valid, which keeps HandleInvalidState from trying to
// recover nothing.
bool GfxDeviceClient::IsValidState()
{
    return m_Real ? m_Real->IsValidState() : true;
}

// Recovers a lost device. The end-of-frame work and an open frame are finished first, then the
// real device recovers inside a context bracket, and the frame is reopened only if that worked. On
// failure the frame stays closed and the result is false.
bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    EndOfFrameGraphicsWork(*this);
    // Remembered now because EndFrame clears insideFrame, and the code below must know whether to
    // open a frame again.
    const bool endedFrame = m_Flags.insideFrame;
    if (endedFrame)
        EndFrame();
    AcquireContext();
    const bool ok = m_Real->HandleInvalidState();
    ReleaseContext();
    if (endedFrame && ok)
    {
        BeginFrame();
        return true;
    }
    return ok;
}

// Passes the flush on without waiting for it; FinishRendering below is the variant that blocks.
void GfxDeviceClient::FlushCommands()
{
    if (!Writes(kGfxCmd_FlushCommands))
        return m_Real->FlushCommands();
    WriteEmpty(kGfxCmd_FlushCommands, true);
}

void GfxDeviceClient::FinishRendering()
{
    if (!Writes(kGfxCmd_FinishRendering))
        return m_Real->FinishRendering();
    WriteEmpty(kGfxCmd_FinishRendering);
    // Returns only after the worker has reached the command, so everything written earlier has
    // been handled as well.
    SubmitAndWait();
}

// Returns a number that stands for this point in the stream. Without a render thread there is
// nothing to wait for: the result is 0, and the two calls below treat every fence as passed.
uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!IsThreaded())
        return 0;
    WriteEmpty(kGfxCmd_InsertCPUFence, true);
    // The command carries no number, so client and worker can agree only by counting in step: one
    // command, one step. Writing the command without this step, or stepping without it, would
    // shift every later fence.
    m_LastCpuFence = NextGfxCpuFence(m_LastCpuFence);
    return m_LastCpuFence;
}

// Asks without blocking. The threading test comes first because m_Worker is used only with a
// render thread.
bool GfxDeviceClient::HasCPUFencePassed(uint32_t fence)
{
    return !IsThreaded() || m_Worker->IsFenceDone(fence);
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!IsThreaded())
        return;
    // The worker might never reach a number that was not handed out, so waiting for one could
    // block forever. Such a fence is logged as an error and the call returns.
    if (!IsGfxCpuFenceIssued(fence, m_LastCpuFence))
    {
        SubmitLogEntry(MakeLogEntry("CPU fence is invalid or very old!", kLogModeError, kClientFramesSourceFile, __LINE__));
        return;
    }
    m_Worker->WaitForFence(fence);
}

// Normals, colours and texture coordinates are written without a submit; the vertex after them
// submits the stream, so a vertex goes out together with its attributes.
void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    if (!Writes(kGfxCmd_ImmediateVertex))
        return m_Real->ImmediateVertex(x, y, z);
    const float values[3] = {x, y, z};
    WriteFloats(kGfxCmd_ImmediateVertex, values, 3);
    Writer().Submit();
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    if (!Writes(kGfxCmd_ImmediateNormal))
        return m_Real->ImmediateNormal(x, y, z);
    const float values[3] = {x, y, z};
    WriteFloats(kGfxCmd_ImmediateNormal, values, 3);
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (!Writes(kGfxCmd_ImmediateColor))
        return m_Real->ImmediateColor(r, g, b, a);
    const float values[4] = {r, g, b, a};
    WriteFloats(kGfxCmd_ImmediateColor, values, 4);
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    if (!Writes(kGfxCmd_ImmediateTexCoordAll))
        return m_Real->ImmediateTexCoordAll(x, y, z);
    const float values[3] = {x, y, z};
    WriteFloats(kGfxCmd_ImmediateTexCoordAll, values, 3);
}

// The unit is an integer among floats, so the values are written one by one and not through
// WriteFloats. Unit first, then x, y and z, 16 bytes in all.
void GfxDeviceClient::ImmediateTexCoord(int32_t unit, float x, float y, float z)
{
    if (!Writes(kGfxCmd_ImmediateTexCoord))
        return m_Real->ImmediateTexCoord(unit, x, y, z);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_ImmediateTexCoord);
    writer.WriteValue<int32_t>(unit);
    writer.WriteValue<float>(x);
    writer.WriteValue<float>(y);
    writer.WriteValue<float>(z);
}

void GfxDeviceClient::ImmediateBegin(GfxPrimitiveType type, uint32_t shaderChannelMask)
{
    if (!Writes(kGfxCmd_ImmediateBegin))
        return m_Real->ImmediateBegin(type, shaderChannelMask);
    // The mask changes type but keeps its 32 bits, so both values fit one 8-byte block of
    // integers; the reader has to turn the mask back to unsigned.
    const int32_t block[2] = {static_cast<int32_t>(type), static_cast<int32_t>(shaderChannelMask)};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_ImmediateBegin);
    std::memcpy(writer.WriteBlock(sizeof(block), 4), block, sizeof(block));
    writer.Submit();
}

void GfxDeviceClient::ImmediateEnd()
{
    if (!Writes(kGfxCmd_ImmediateEnd))
        return m_Real->ImmediateEnd();
    WriteEmpty(kGfxCmd_ImmediateEnd, true);
}

// No command carries this call. With a render thread it reaches the device only while the caller
// holds the context, and otherwise does nothing.
void GfxDeviceClient::FinishStereoDrawCall()
{
    if (!IsThreaded() || m_HoldsContext)
        m_Real->FinishStereoDrawCall();
}

// Client and real device each keep statistics, so the statistics calls here run the base version
// for the client's own and then pass the operation on.
void GfxDeviceClient::ResetFrameStats()
{
    GfxDevice::ResetFrameStats();
    if (!Writes(kGfxCmd_ResetFrameStats))
        return m_Real->ResetFrameStats();
    WriteEmpty(kGfxCmd_ResetFrameStats);
}

void GfxDeviceClient::BeginFrameStats()
{
    GfxDevice::BeginFrameStats();
    MarkBackBufferClean();
    // Restarts the count of time spent waiting for the ring, so that EndFrameStats subtracts only
    // the waits of this frame.
    ResetRingWaitTicks();
    if (!Writes(kGfxCmd_BeginFrameStats))
        return m_Real->BeginFrameStats();
    WriteEmpty(kGfxCmd_BeginFrameStats);
}

void GfxDeviceClient::EndFrameStats()
{
    GfxDevice::EndFrameStats();
    if (!Writes(kGfxCmd_EndFrameStats))
        return m_Real->EndFrameStats();
    // Waiting for room in the ring is not main-thread work.
    m_FrameStats.renderTime -= static_cast<float>(GetRingWaitSeconds());
    WriteEmpty(kGfxCmd_EndFrameStats);
}

void GfxDeviceClient::SaveFrameStats()
{
    GfxDevice::SaveFrameStats();
    if (!Writes(kGfxCmd_SaveFrameStats))
        return m_Real->SaveFrameStats();
    WriteEmpty(kGfxCmd_SaveFrameStats);
}

void GfxDeviceClient::RestoreFrameStats()
{
    GfxDevice::RestoreFrameStats();
    if (!Writes(kGfxCmd_RestoreFrameStats))
        return m_Real->RestoreFrameStats();
    WriteEmpty(kGfxCmd_RestoreFrameStats);
}

// Brings the device's statistics to the client without blocking, at the price of their being late.
void GfxDeviceClient::SynchronizeFrameStats()
{
    if (!IsThreaded())
    {
        m_FrameStats = m_Real->GetFrameStats();
        return;
    }
    // The worker's copy is from its last synchronisation; this one refreshes it.
    m_FrameStats = m_Worker->GetFrameStatsCopy();
    WriteEmpty(kGfxCmd_SynchronizeFrameStats);
}

// The base keeps both values as well, and GetGlobalDepthBias reads them there without a round trip
// to the device.
void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    if (!Writes(kGfxCmd_SetGlobalDepthBias))
        return m_Real->SetGlobalDepthBias(bias, slopeBias);
    const float values[2] = {bias, slopeBias};
    WriteFloats(kGfxCmd_SetGlobalDepthBias, values, 2);
}

void GfxDeviceClient::GetGlobalDepthBias(float& bias, float& slopeBias)
{
    GfxDevice::GetGlobalDepthBias(bias, slopeBias);
}

// Only the marker's address travels, so the marker must still exist when the worker reads the
// command.
void GfxDeviceClient::BeginProfileEvent(const ProfilerMarker* marker)
{
    if (!Writes(kGfxCmd_BeginProfileEvent))
        return m_Real->BeginProfileEvent(marker);
    WritePointerCommand(kGfxCmd_BeginProfileEvent, marker);
}

void GfxDeviceClient::EndProfileEvent(const ProfilerMarker* marker)
{
    if (!Writes(kGfxCmd_EndProfileEvent))
        return m_Real->EndProfileEvent(marker);
    WritePointerCommand(kGfxCmd_EndProfileEvent, marker);
}

// The reserved slots have no behaviour on any device: the client answers as the base.
void GfxDeviceClient::ReservedHookA() {}
void GfxDeviceClient::ReservedHookB() {}
int32_t GfxDeviceClient::ReservedQueryA()
{
    return 0;
}
void GfxDeviceClient::ReservedHookC() {}
void GfxDeviceClient::ReservedHookD() {}
void GfxDeviceClient::ReservedHookE() {}
int32_t GfxDeviceClient::ReservedQueryB()
{
    return 0;
}

// Sends a copy of the name, so the caller's string may go away after the call. Null is replaced
// first, because strlen needs a real string.
void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    NoteUnrecordable();
    if (!Writes(kGfxCmd_SetTextureName))
        return m_Real->SetTextureName(texture, name);
    const char* text = name ? name : "";
    // The terminator is counted and sent: for "Sky" nameBytes is 4. The reader learns the length
    // from the block ahead of the text.
    const uint32_t nameBytes = uint32_t(std::strlen(text) + 1);
    const uint32_t block[2] = {texture, nameBytes};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetTextureName);
    std::memcpy(writer.WriteBlock(sizeof(block), 4), block, sizeof(block));
    writer.WriteBytes(text, nameBytes);
}

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    NoteUnrecordable();
    if (!Writes(kGfxCmd_SetGpuProgramName))
        return m_Real->SetGpuProgramName(program, name);
    const char* text = name ? name : "";
    const uint32_t nameBytes = uint32_t(std::strlen(text) + 1);
    // Here the object is a 64-bit pointer, so the block is aligned to 8 and the length is followed
    // by a zero that fills it to a multiple of 8.
    GfxNamedObjectBlock block{reinterpret_cast<uint64_t>(program), int32_t(nameBytes), 0};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetGpuProgramName);
    writer.WriteBlockOf(block, 8);
    writer.WriteBytes(text, nameBytes);
    writer.Submit();
}

// The handle is read inside a context bracket, so with a render thread this call has to wait for
// the device; it is not one to make often.
void* GfxDeviceClient::GetNativeDeviceHandle()
{
    AcquireContext();
    void* handle = m_Real->GetNativeDeviceHandle();
    ReleaseContext();
    return handle;
}

// Written in the layout of InsertCallbackWithData: function, 32-bit event id, 64-bit size, then
// data.
void GfxDeviceClient::InsertCustomMarkerCallback(GfxPluginEventFunction callback, uint64_t value)
{
    if (!Writes(kGfxCmd_InsertCustomMarkerCallback))
        return m_Real->InsertCustomMarkerCallback(callback, value);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_InsertCustomMarkerCallback);
    writer.WritePointer(reinterpret_cast<const void*>(callback));
    // The event id gets only the low 32 bits. For 0x100000002 it is 2, while the data slot below
    // still carries the whole value.
    writer.WriteValue<int32_t>(static_cast<int32_t>(value));
    // No bytes of the caller's travel: the value itself goes in the data slot.
    writer.WriteValue<int64_t>(0);
    writer.WriteValue<uint64_t>(value);
    writer.Submit();
}

// The record has a fixed size, and kGfxMarkerRecordBytes bytes are copied from it. It must be at
// least that long, and it may be reused once the command is written.
void GfxDeviceClient::InsertCustomMarkerRecord(GfxMarkerCallback callback, const void* record)
{
    if (!Writes(kGfxCmd_InsertCustomMarkerRecord))
        return m_Real->InsertCustomMarkerRecord(callback, record);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_InsertCustomMarkerRecord);
    writer.WritePointer(reinterpret_cast<const void*>(callback));
    void* block = writer.WriteBlock(kGfxMarkerRecordBytes, 8);
    if (record)
        std::memcpy(block, record, kGfxMarkerRecordBytes);
    writer.Submit();
}

void GfxDeviceClient::InsertCallbackWithData(GfxMarkerCallback callback, int32_t eventId, void* data, size_t size)
{
    if (!Writes(kGfxCmd_InsertCallbackWithData))
        return m_Real->InsertCallbackWithData(callback, eventId, data, size);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_InsertCallbackWithData);
    writer.WritePointer(reinterpret_cast<const void*>(callback));
    writer.WriteValue<int32_t>(eventId);
    writer.WriteValue<uint64_t>(size);
    // With a size the bytes themselves are copied, so the caller's memory is free after the call.
    // With size 0 only the pointer travels, and what it points to must live until the callback has
    // run. A size of 24 gives a 24-byte block, a size of 0 a single pointer.
    if (size > 0)
        std::memcpy(writer.WriteBlock(uint32_t(size), 8), data, size);
    else
        writer.WritePointer(data);
    writer.Submit();
}

// Copies the parameters like a marker record: a fixed kGfxTextureUpdateRecordBytes, whatever the
// caller's structure really holds, so both sides must agree on that size.
void GfxDeviceClient::IssuePluginCustomTextureUpdate(GfxTextureUpdateCallback callback, const void* params)
{
    if (!Writes(kGfxCmd_IssuePluginCustomTextureUpdate))
        return m_Real->IssuePluginCustomTextureUpdate(callback, params);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_IssuePluginCustomTextureUpdate);
    writer.WritePointer(reinterpret_cast<const void*>(callback));
    void* block = writer.WriteBlock(kGfxTextureUpdateRecordBytes, 8);
    if (params)
        std::memcpy(block, params, kGfxTextureUpdateRecordBytes);
    writer.Submit();
}

void GfxDeviceClient::InvokePluginEventCallbacks(const void* eventData)
{
    if (!Writes(kGfxCmd_InvokePluginEventCallbacks))
        return m_Real->InvokePluginEventCallbacks(eventData);
    // Only the first 32-bit integer of the event data is read and sent, with 0 for null. The
    // direct path passes the pointer itself on.
    WriteInt(kGfxCmd_InvokePluginEventCallbacks, eventData ? *static_cast<const int32_t*>(eventData) : 0, true);
}

// The user data goes as a bare address, never as a copy, so its owner has to keep it alive until
// the callback has run.
void GfxDeviceClient::InsertCustomBlitCallback(GfxBlitCallback callback, void* userData)
{
    if (!Writes(kGfxCmd_InsertCustomBlitCallback))
        return m_Real->InsertCustomBlitCallback(callback, userData);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_InsertCustomBlitCallback);
    writer.WritePointer(reinterpret_cast<const void*>(callback));
    writer.WritePointer(userData);
    writer.Submit();
}

void GfxDeviceClient::SetCommandBufferExecutionMode(int32_t mode)
{
    if (!Writes(kGfxCmd_SetCommandBufferExecutionMode))
        return m_Real->SetCommandBufferExecutionMode(mode);
    WriteInt(kGfxCmd_SetCommandBufferExecutionMode, mode);
}

void GfxDeviceClient::SetDrawBuffersMask(int32_t mask)
{
    if (!Writes(kGfxCmd_SetDrawBuffersMask))
        return m_Real->SetDrawBuffersMask(mask);
    WriteInt(kGfxCmd_SetDrawBuffersMask, mask);
}

void GfxDeviceClient::WaitForGPUIdle(int32_t value)
{
    if (!Writes(kGfxCmd_WaitForGPUIdle))
        return m_Real->WaitForGPUIdle(value);
    WriteInt(kGfxCmd_WaitForGPUIdle, value);
}

void GfxDeviceClient::SetSinglePassStereo(int32_t mode)
{
    // Compared before the base setter runs, since that call may store the new mode in the very
    // flag compared here.
    const bool changed = mode != m_Flags.singlePassStereoMode;
    GfxDevice::SetSinglePassStereo(mode);
    m_Flags.stateDirty = true;
    if (!Writes(kGfxCmd_SetSinglePassStereo))
        return m_Real->SetSinglePassStereo(mode);
    // Setting the mode it already has writes no command, though the state is still marked dirty.
    // The direct path passes repeated modes on.
    if (changed)
        WriteInt(kGfxCmd_SetSinglePassStereo, mode);
}

void GfxDeviceClient::SendVRDeviceEvent(int32_t eventId, intptr_t data)
{
    if (!Writes(kGfxCmd_SendVRDeviceEvent))
        return m_Real->SendVRDeviceEvent(eventId, data);
    // The data may be a pointer (the native-rendering table): it travels whole.
    const GfxVRDeviceEventBlock block = {eventId, 0, static_cast<int64_t>(data)};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SendVRDeviceEvent);
    std::memcpy(writer.WriteBlock(sizeof(block), alignof(GfxVRDeviceEventBlock)), &block, sizeof(block));
    writer.Submit();
}

bool GfxDeviceClient::ReservedFlagQuery()
{
    return m_Real->ReservedFlagQuery();
}

// Answers with the key that BeginFrame stored, so a change on the device shows only from the next
// frame on.
uint64_t GfxDeviceClient::GetDeviceCacheKey()
{
    return m_DeviceCacheKeyMirror;
}

int32_t GfxDeviceClient::ReservedQueryC()
{
    return 0;
}

// Snapshots are of the client's own base state, which the setters keep.
void GfxDeviceClient::SaveDeviceState(GfxDeviceStateSnapshot& snapshot)
{
    GfxDevice::SaveDeviceState(snapshot);
}

// The real device is restored too where the calling thread has it; a render
// thread's device takes the state from the setters that follow.
void GfxDeviceClient::RestoreDeviceState(const GfxDeviceStateSnapshot& snapshot)
{
    GfxDevice::RestoreDeviceState(snapshot);
    if (!IsThreaded() || m_HoldsContext)
        m_Real->RestoreDeviceState(snapshot);
}

// Copies into the client alone and writes no command. The sRGB write setting is fetched through
// the other device's getter, because that device may be of another class with its own way of
// keeping it.
void GfxDeviceClient::CopyDeviceStateFrom(GfxDevice& other)
{
    GfxDevice::CopyDeviceStateFrom(other);
    m_SRGBWrite = other.GetSRGBWrite();
}

// The render thread's owner is recorded by the worker; the client has none.
void GfxDeviceClient::SetOwnerThread(uint64_t /*thread*/) {}

// With a render thread (or while a display list records) the jobs run here,
// against the client: what they draw is recorded in order behind what came
// before, and the passes they apply use the client's records of programs and
// states, which only the stream turns into the real device's.
void GfxDeviceClient::ExecuteAsync(int32_t count, GfxAsyncCommandCallback callback, GfxDeviceAsyncCommand::ArgScratch** scratches,
                                   GfxDeviceAsyncCommand::Arg* arg, JobFence& dependsOn)
{
    // Running jobs has no command of its own, so the test uses the release command: the jobs and
    // the release of their argument then take the same route.
    if (!Writes(kGfxCmd_ReleaseAsyncCommandArg))
        return m_Real->ExecuteAsync(count, callback, scratches, arg, dependsOn);
    GfxDevice::ExecuteAsync(count, callback, scratches, arg, dependsOn);
}

// The split is the real device's: it is the one that runs the jobs.
int32_t GfxDeviceClient::GetAsyncJobCount(uint32_t itemCount, JobFence& dependsOn)
{
    return m_Real->GetAsyncJobCount(itemCount, dependsOn);
}

uint32_t GfxDeviceClient::GetMinItemsPerAsyncJob(const JobFence& dependsOn)
{
    return m_Real->GetMinItemsPerAsyncJob(dependsOn);
}

// Behind the draws recorded before it: a last reference dropped there
// destroys the argument on the render thread, after what its jobs drew.
void GfxDeviceClient::ReleaseAsyncCommandArg(GfxDeviceAsyncCommand::Arg* arg)
{
    // On the direct path the real device ran the jobs itself, so it also decides when the argument
    // can go.
    if (!Writes(kGfxCmd_ReleaseAsyncCommandArg))
        return m_Real->ReleaseAsyncCommandArg(arg);
    if (!arg)
        return;
    // A display list's jobs have run; a recorded release would be replayed.
    if (IsRecording())
        return arg->Release();
    WriteGfxPointerCommand(*m_CurrentStream, kGfxCmd_ReleaseAsyncCommandArg, arg, false);
}

int32_t GfxDeviceClient::ReservedQueryD()
{
    return 0;
}

// The client is its own prepared client, so callers holding only a GfxDevice can reach it without
// a cast.
GfxDeviceClient* GfxDeviceClient::GetPreparedThreadedDeviceClient()
{
    return this;
}

int32_t GfxDeviceClient::GetDefaultPresentTiming()
{
    return m_Real->GetDefaultPresentTiming();
}

// Reads the pointer behind value now and sends that, so the caller's variable may change
// afterwards. A null value sends a null pointer.
void GfxDeviceClient::StoreOpaquePointer(void* const* value)
{
    GfxDevice::StoreOpaquePointer(value);
    if (!Writes(kGfxCmd_StoreOpaquePointer))
        return m_Real->StoreOpaquePointer(value);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_StoreOpaquePointer);
    // Written as 64 bits with only 4-byte alignment, so the reader must not expect the usual 8.
    writer.WriteValue4Aligned<uint64_t>(reinterpret_cast<uint64_t>(value ? *value : nullptr));
    writer.Submit();
}

// On the stream path each callback runs here with the client first, and then the list is sent for
// the worker. With two callbacks both run in order, then a count of 2 and two pointers are
// written. An empty list writes nothing.
void GfxDeviceClient::InvokeDeviceCallbacks()
{
    // Callbacks are registered on the client (the current device); the real
    // device may have its own.
    if (!Writes(kGfxCmd_InvokeDeviceCallbacks))
    {
        GfxDevice::InvokeDeviceCallbacks();
        return m_Real->InvokeDeviceCallbacks();
    }
    if (m_DeviceCallbacks.empty())
        return;
    for (GfxDeviceCallback callback : m_DeviceCallbacks)
        callback(*this, 0);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_InvokeDeviceCallbacks);
    writer.WriteValue<int64_t>(int64_t(m_DeviceCallbacks.size()));
    // The addresses are copied, so registering or removing callbacks later does not change a
    // command already written.
    writer.WriteArray(m_DeviceCallbacks.data(), uint32_t(m_DeviceCallbacks.size()), sizeof(GfxDeviceCallback), 8);
    writer.Submit();
}

// Engine-side settings without commands reach the real device inside a
// context bracket, so the device stays on one thread at a time.
void GfxDeviceClient::SetColorSpaceLinear(bool linear)
{
    GfxDevice::SetColorSpaceLinear(linear);
    AcquireContext();
    m_Real->SetColorSpaceLinear(linear);
    ReleaseContext();
}

int32_t GfxDeviceClient::GetPresentDecision()
{
    return m_Real->GetPresentDecision();
}

// Called every frame, carried by no command and acted on by no device of this
// build: with a render thread the client keeps the base behaviour rather than
// make each frame wait for the render thread.
void GfxDeviceClient::SetActiveDisplay(int32_t displayIndex)
{
    if (CallerHoldsDevice())
        m_Real->SetActiveDisplay(displayIndex);
}

// Like the colour space, the eye has no command: the bracket makes it take effect after everything
// written so far, and costs a wait for the render thread.
void GfxDeviceClient::SetStereoActiveEye(int32_t eye)
{
    AcquireContext();
    m_Real->SetStereoActiveEye(eye);
    ReleaseContext();
}

// Without a render thread the real device flushes as it would directly; with
// one the end-of-frame work runs on the client, which records what it does.
int32_t GfxDeviceClient::FlushPresentIfTiming(int32_t point)
{
    // Holding the context counts as having no render thread, since the device then belongs to the
    // caller and can be used directly.
    if (!IsThreaded() || m_HoldsContext)
        return m_Real->FlushPresentIfTiming(point);
    return GfxDevice::FlushPresentIfTiming(point);
}
