// The client's state, matrix, texture and program operations.
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/threaded/GfxClientRecords.h"
#include "Runtime/GfxDevice/threaded/GfxClientStreamContext.h"
#include "Runtime/GfxDevice/threaded/GfxCommandBlocks.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/GfxGpuProgramQueue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

// Sends device calls down one of two paths. Where Writes turns a command id down, the real device
// is called at once on this thread; otherwise the id and its arguments go into a stream, in an
// order the reader must match. Values with getters here, such as sRGB write and wireframe, are
// first kept on the client, so reading them needs no wait. State handles are client records:
// streamed commands carry the record's address, direct calls its real object. CreateGpuProgram
// stands apart, since it blocks until its result exists.
void GfxDeviceClient::InvalidateState()
{
    GfxDevice::InvalidateState();
    if (!Writes(kGfxCmd_InvalidateState))
        return m_Real->InvalidateState();
    WriteEmpty(kGfxCmd_InvalidateState);
}

// With a render thread, plug-in rendering brackets the real device itself on
// that thread; without one the brackets reach it directly.
void GfxDeviceClient::BeforePluginRender()
{
    if (!IsThreaded() || m_HoldsContext)
        m_Real->BeforePluginRender();
}

void GfxDeviceClient::AfterPluginRender()
{
    if (!IsThreaded() || m_HoldsContext)
        m_Real->AfterPluginRender();
}

// Gives null while there is no real device, so it can be asked at that point.
void* GfxDeviceClient::GetNativeGfxDevice()
{
    return m_Real ? m_Real->GetNativeGfxDevice() : nullptr;
}

// Kept in the base class alone: no command is written and the real device is not called here.
void GfxDeviceClient::SetActiveGraphicsTier(int32_t tier)
{
    GfxDevice::SetActiveGraphicsTier(tier);
}

void GfxDeviceClient::SetMaxFramesInFlight(int32_t count)
{
    // Stored ahead of the split, so the client's copy is current on both paths, even while the
    // command still waits in the stream.
    m_MaxFramesInFlight = count;
    if (!Writes(kGfxCmd_SetMaxFramesInFlight))
        return m_Real->SetMaxFramesInFlight(count);
    WriteInt(kGfxCmd_SetMaxFramesInFlight, count);
}

void GfxDeviceClient::BlendBarrier()
{
    if (!Writes(kGfxCmd_BlendBarrier))
        return m_Real->BlendBarrier();
    WriteEmpty(kGfxCmd_BlendBarrier);
}

// Asked of the real device directly on the calling thread, with no command and no wait, even when
// a render thread runs. The real device must therefore be able to answer from this thread.
int32_t GfxDeviceClient::GetRenderJobCount(int32_t itemCount)
{
    return m_Real->GetRenderJobCount(itemCount);
}

int32_t GfxDeviceClient::GetMinRenderJobItemCount()
{
    return m_Real->GetMinRenderJobItemCount();
}

// Gives one record per distinct description: a second request with an equal description finds the
// first record and writes no command. The handle is the address of the map's own element, so the
// map type must keep its elements in place as it grows, and an element must not be erased while a
// handle or a queued command still refers to it.
template <class Map, class Desc, class Cached>
const Cached* GfxDeviceClient::FindOrCreateState(Map& map, const Desc& desc, int32_t id, const Cached* (GfxDevice::*create)(const Desc&))
{
    using Record = typename Map::mapped_type;
    const auto found = map.find(desc);
    if (found != map.end())
        return &found->second;
    // The record goes into the map before the real state exists, because its final address is what
    // the command carries and what the caller gets back.
    Record& record = map.emplace(desc, Record()).first->second;
    // Filled in before the command is submitted, since the other side is given the record's
    // address and nothing else to build the state from.
    record.desc = desc;
    if (!Writes(id))
    {
        // Without a command the real state is ready on return, so RealState can hand it out
        // straight away.
        record.real = (m_Real->*create)(desc);
        return &record;
    }
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(static_cast<GfxCommandId>(id));
    // On this path the real member is still unset when the handle is returned. Later commands name
    // the record, and stream order puts its creation ahead of their use.
    writer.WritePointer(&record);
    writer.Submit();
    return &record;
}

const CachedBlendState* GfxDeviceClient::CreateBlendState(const BlendStateDesc& desc)
{
    return FindOrCreateState(m_States->blend, desc, kGfxCmd_CreateBlendState, &GfxDevice::CreateBlendState);
}

const CachedDepthState* GfxDeviceClient::CreateDepthState(const DepthStateDesc& desc)
{
    return FindOrCreateState(m_States->depth, desc, kGfxCmd_CreateDepthState, &GfxDevice::CreateDepthState);
}

const CachedStencilState* GfxDeviceClient::CreateStencilState(const StencilStateDesc& desc)
{
    return FindOrCreateState(m_States->stencil, desc, kGfxCmd_CreateStencilState, &GfxDevice::CreateStencilState);
}

const CachedRasterState* GfxDeviceClient::CreateRasterState(const RasterStateDesc& desc)
{
    return FindOrCreateState(m_States->raster, desc, kGfxCmd_CreateRasterState, &GfxDevice::CreateRasterState);
}

namespace
{
// The handles the client gave out are its records; the real device takes their objects.
template <class Cached>
const Cached* RealState(const Cached* record)
{
    // Null stays null, so a caller may pass no state. The downcast holds only for handles that
    // came from the client's own Create calls; a state obtained straight from the real device must
    // not be passed in.
    return record ? static_cast<const GfxClientStateRecord<Cached>*>(record)->real : nullptr;
}
} // namespace

// The two paths pass different pointers. The direct call needs the real state now, while the
// stream gets the client record, whose real state may not have been made yet when this runs.
void GfxDeviceClient::SetBlendState(const CachedBlendState* state)
{
    if (!Writes(kGfxCmd_SetBlendState))
        return m_Real->SetBlendState(RealState(state));
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetBlendState);
    writer.WritePointer(state);
}

void GfxDeviceClient::SetRasterState(const CachedRasterState* state)
{
    if (!Writes(kGfxCmd_SetRasterState))
        return m_Real->SetRasterState(RealState(state));
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetRasterState);
    writer.WritePointer(state);
}

void GfxDeviceClient::SetDepthState(const CachedDepthState* state)
{
    if (!Writes(kGfxCmd_SetDepthState))
        return m_Real->SetDepthState(RealState(state));
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetDepthState);
    writer.WritePointer(state);
}

void GfxDeviceClient::SetStencilState(const CachedStencilState* state, int32_t stencilRef)
{
    // Mirrored before either path, so the client's copy matches the ref that the command or the
    // direct call carries.
    m_StencilRef = stencilRef;
    if (!Writes(kGfxCmd_SetStencilState))
        return m_Real->SetStencilState(RealState(state), stencilRef);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetStencilState);
    writer.WritePointer(state);
    // The ref follows the state pointer, and the reader has to take them in that order.
    writer.WriteValue<int32_t>(stencilRef);
}

// Recording, it is kept on the client: the next SetStencilState carries it.
void GfxDeviceClient::SetStencilRef(int32_t ref)
{
    m_StencilRef = ref;
    m_Contexts[m_CurrentContext]->stencilRef = ref;
    // The flag tells a ref of 0 that was really set from a context in which none was given.
    m_Contexts[m_CurrentContext]->stencilRefSet = true;
    // Tested with the id of SetStencilState, because no command for the ref alone is written here.
    // When that id goes to a stream, the real device is not told by this call.
    if (!Writes(kGfxCmd_SetStencilState))
        m_Real->SetStencilRef(ref);
}

void GfxDeviceClient::SetSRGBWrite(bool enabled)
{
    // This copy is what GetSRGBWrite returns, so the getter need not wait for the worker to catch
    // up.
    m_SRGBWrite = enabled;
    if (!Writes(kGfxCmd_SetSRGBWrite))
        return m_Real->SetSRGBWrite(enabled);
    WriteInt(kGfxCmd_SetSRGBWrite, enabled ? 1 : 0);
}

bool GfxDeviceClient::GetSRGBWrite()
{
    return m_SRGBWrite;
}

void GfxDeviceClient::SetUserBackfaceMode(bool enabled)
{
    m_Flags.userBackfaceMode = enabled;
    // Raised on each call, even when the mode is the same as before.
    m_Flags.stateDirty = true;
    if (!Writes(kGfxCmd_SetUserBackfaceMode))
        return m_Real->SetUserBackfaceMode(enabled);
    WriteInt(kGfxCmd_SetUserBackfaceMode, enabled ? 1 : 0);
}

void GfxDeviceClient::SetForceCullMode(int32_t cullMode)
{
    // Client flags change before the split, so they hold the new mode whether or not the real
    // device has it yet.
    m_Flags.forceCullMode = cullMode;
    m_Flags.stateDirty = true;
    if (!Writes(kGfxCmd_SetForceCullMode))
        return m_Real->SetForceCullMode(cullMode);
    WriteInt(kGfxCmd_SetForceCullMode, cullMode);
}

void GfxDeviceClient::SetWireframe(bool wireframe)
{
    // Mirrored for GetWireframe, which reports the last value requested and not what the real
    // device has reached.
    m_Wireframe = wireframe;
    if (!Writes(kGfxCmd_SetWireframe))
        return m_Real->SetWireframe(wireframe);
    WriteInt(kGfxCmd_SetWireframe, wireframe ? 1 : 0);
}

bool GfxDeviceClient::GetWireframe()
{
    return m_Wireframe;
}

void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    // The base class brings the client's own matrix up to date first. The command carries no
    // matrix: the real device does the same update from its own state when it gets there.
    GfxDevice::UpdateViewProjectionMatrix();
    if (!Writes(kGfxCmd_UpdateViewProjectionMatrix))
        return m_Real->UpdateViewProjectionMatrix();
    WriteEmpty(kGfxCmd_UpdateViewProjectionMatrix);
}

const Matrix4x4f& GfxDeviceClient::GetStereoViewProjectionMatrix(int32_t eye)
{
    // This refers to the base class's matrix, not to a local, so it can be returned by reference
    // on both paths.
    const Matrix4x4f& result = GfxDevice::GetStereoViewProjectionMatrix(eye);
    if (!Writes(kGfxCmd_GetStereoViewProjectionMatrix))
    {
        // Called for its effect on the real device; the matrix it returns is dropped and the
        // client's own is given back.
        m_Real->GetStereoViewProjectionMatrix(eye);
        return result;
    }
    WriteInt(kGfxCmd_GetStereoViewProjectionMatrix, eye);
    return result;
}

void GfxDeviceClient::SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix)
{
    // The base copy is set at once, so client-side stereo queries see the new matrix before the
    // worker does.
    GfxDevice::SetStereoMatrix(eye, kind, matrix);
    if (!Writes(kGfxCmd_SetStereoMatrix))
        return m_Real->SetStereoMatrix(eye, kind, matrix);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetStereoMatrix);
    writer.WriteValue<int32_t>(eye);
    writer.WriteValue<int32_t>(kind);
    // The matrix is written by value, so the caller's reference is not needed once this returns.
    writer.WriteBytes(&matrix, sizeof(Matrix4x4f));
}

void GfxDeviceClient::SetStereoViewport(int32_t eye, const RectInt& rect)
{
    GfxDevice::SetStereoViewport(eye, rect);
    if (!Writes(kGfxCmd_SetStereoViewport))
        return m_Real->SetStereoViewport(eye, rect);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetStereoViewport);
    writer.WriteValue<int32_t>(eye);
    writer.WriteBytes(&rect, sizeof(RectInt));
}

void GfxDeviceClient::SetStereoScissorRects(const RectInt rects[2])
{
    GfxDevice::SetStereoScissorRects(rects);
    if (!Writes(kGfxCmd_SetStereoScissorRects))
        return m_Real->SetStereoScissorRects(rects);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetStereoScissorRects);
    // The parameter is really a pointer, so sizeof(rects) would give a pointer's size. The byte
    // count is spelled out as two rectangles, and the caller must supply both.
    writer.WriteBytes(rects, 2 * sizeof(RectInt));
}

void GfxDeviceClient::SetStereoConstantBuffers(uint32_t leftEyeName, uint32_t rightEyeName, uint32_t name, uint32_t size)
{
    if (!Writes(kGfxCmd_SetStereoConstantBuffers))
        return m_Real->SetStereoConstantBuffers(leftEyeName, rightEyeName, name, size);
    GfxStereoConstantBuffersBlock block{leftEyeName, rightEyeName, name, 0, size};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetStereoConstantBuffers);
    writer.WriteBlockOf(block, 8);
}

void GfxDeviceClient::SetStereoActiveEyeMask(int32_t mask)
{
    // Compared before the base call, which is handed the new mask; afterwards the old value might
    // be gone and no change would be seen.
    const bool changed = mask != m_Flags.stereoActiveEyeMask;
    GfxDevice::SetStereoActiveEyeMask(mask);
    if (!Writes(kGfxCmd_SetStereoActiveEyeMask))
        return m_Real->SetStereoActiveEyeMask(mask);
    // A repeated mask is left out of the stream: setting 3 twice over a mask of 1 writes one
    // command. The direct path above passes both calls on.
    if (changed)
        WriteInt(kGfxCmd_SetStereoActiveEyeMask, mask);
}

// The client's base class and the real device each do their own push, so every push needs its
// PopStereoMatrices on the same route to keep the two sides level.
void GfxDeviceClient::PushStereoMatrices()
{
    GfxDevice::PushStereoMatrices();
    if (!Writes(kGfxCmd_PushStereoMatrices))
        return m_Real->PushStereoMatrices();
    WriteEmpty(kGfxCmd_PushStereoMatrices);
}

void GfxDeviceClient::PopStereoMatrices()
{
    GfxDevice::PopStereoMatrices();
    if (!Writes(kGfxCmd_PopStereoMatrices))
        return m_Real->PopStereoMatrices();
    WriteEmpty(kGfxCmd_PopStereoMatrices);
}

bool GfxDeviceClient::IsScissorEnabled()
{
    // Only the value 1 counts as enabled; any other value reads as off.
    return m_ScissorState == 1;
}

void GfxDeviceClient::SetTextures(ShaderType stage, int32_t count, const GfxTextureParam* textures)
{
    if (!Writes(kGfxCmd_SetTextures))
        return m_Real->SetTextures(stage, count, textures);
    // The count travels as given, even when it is zero or negative, and the array follows only for
    // a positive count. A count of 0 therefore sends the stage, 0 and nothing more, and the reader
    // must apply the same test before it looks for an array.
    const int32_t header[2] = {static_cast<int32_t>(stage), count};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetTextures);
    std::memcpy(writer.WriteBlock(sizeof(header), 4), header, sizeof(header));
    if (count > 0)
        writer.WriteArray(textures, uint32_t(count), sizeof(GfxTextureParam), 4);
}

void GfxDeviceClient::SetSamplers(ShaderType stage, int32_t count, const uint64_t* entries)
{
    if (!Writes(kGfxCmd_SetSamplers))
        return m_Real->SetSamplers(stage, count, entries);
    const int32_t header[2] = {static_cast<int32_t>(stage), count};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetSamplers);
    std::memcpy(writer.WriteBlock(sizeof(header), 4), header, sizeof(header));
    // As in SetTextures, the entries are left out for a count of zero or less, so the pointer may
    // be null then.
    if (count > 0)
        writer.WriteArray(entries, uint32_t(count), sizeof(uint64_t), 4);
}

// The device interface's sampler record travels whole.
void GfxDeviceClient::SetTextureParams(TextureID texture, const GfxTextureSamplerParams& params)
{
    if (!Writes(kGfxCmd_SetTextureParams))
        return m_Real->SetTextureParams(texture, params);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetTextureParams);
    writer.WriteValue<uint32_t>(texture);
    // The constant sets both the space reserved and the bytes read from the caller's struct, so it
    // must not exceed the struct's size and must agree with what the reader takes out.
    std::memcpy(writer.WriteBlock(kGfxTextureSamplerParamsBytes, 4), &params, kGfxTextureSamplerParamsBytes);
    writer.Submit();
}

// The sheet travels as its bytes: the caller may change or free it at once,
// and a recorded list replays it as often as it is called.
void GfxDeviceClient::SetInstanceProperties(const ShaderPropertySheet& sheet)
{
    if (!Writes(kGfxCmd_SetInstanceProperties))
        return m_Real->SetInstanceProperties(sheet);
    // Serialized into a temporary buffer that lives until this method returns, so the write below
    // must be finished with the bytes by then.
    dynamic_array<uint8_t> bytes(sheet.GetSerializedSize(), kMemTempAlloc);
    sheet.Serialize(bytes.data());
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetInstanceProperties);
    // The size comes first, as 64 bits, so the reader knows how many bytes follow.
    writer.WriteValue<int64_t>(static_cast<int64_t>(bytes.size()));
    // Larger sheets than the ring holds in place go streamed.
    writer.WriteData(bytes.data(), bytes.size(), false);
}

void GfxDeviceClient::SetInstancePropertiesShared(const ShaderPropertySheet* sheet)
{
    if (!Writes(kGfxCmd_SetInstancePropertiesShared))
        return m_Real->SetInstancePropertiesShared(sheet);
    // The worker drops this reference once the real device has the sheet.
    if (sheet)
        const_cast<ShaderPropertySheet*>(sheet)->AddRef();
    // The reference has to be held before the pointer is written: the worker may reach the
    // command, and drop its reference, before this method returns. A null sheet is sent as null
    // with no reference taken.
    WritePointerCommand(kGfxCmd_SetInstancePropertiesShared, sheet);
}

// Hands the work to the render thread through a request queue and blocks until it is done, so the
// caller sees an ordinary synchronous call. It can be called from threads other than the stream's
// writer, which is why the request travels in the queue and not in the ring.
GpuProgram* GfxDeviceClient::CreateGpuProgram(int32_t programType, const char* source, GpuProgramCreateArgs* args)
{
    // Made directly where the calling thread may use the device.
    const bool writerThread = IsCurrentThread(m_WriterThread);
    if (!IsThreaded() || (writerThread && m_HoldsContext))
        return m_Real->CreateGpuProgram(programType, source, args);
    GpuProgramQueueRequest* request = GfxCreateGpuProgramQueue::MakeRequest(programType, source, args);
    // Pushed before the drain is requested and before the command is written, so whichever of them
    // the render thread notices first finds the request in the queue.
    m_Worker->GetGpuProgramQueue().Push(request);
    m_Worker->RequestGpuProgramQueueDrain();
    // The ring has one writer: another thread (a loading thread) leaves the
    // drain to the render thread's next wait for commands.
    if (writerThread)
    {
        // Always into the worker's ring, never into a recorded list.
        GfxCommandWriter writer(*m_Ring);
        // This thread is about to block on the request. A command held back in a list would not
        // run during that wait, and the wait would not end.
        writer.WriteCommand(kGfxCmd_CreateGpuProgram);
        writer.Submit();
    }
    // The caller's source and args stay alive through the wait, as this method has not yet
    // returned to the caller.
    request->done.WaitForSignal();
    // Read before the request is freed, since the result is stored inside it.
    GpuProgram* program = request->result;
    GfxCreateGpuProgramQueue::FreeRequest(request);
    return program;
}

bool GfxDeviceClient::SupportsGpuProgramType(int32_t programType) const
{
    return m_Real->SupportsGpuProgramType(programType);
}

// Resolves the property sheets into plain bytes on this thread, so the render side gets finished
// values and needs neither sheet. Every stage's bytes share one buffer, with an offset and a size
// per stage.
void GfxDeviceClient::SetShadersMainThread(SubProgram* const* stages, const ShaderPropertySheet* material, const ShaderPropertySheet* context)
{
    GpuProgram* programs[GraphicsHelper::kStageCount];
    const GpuProgramParameters* params[GraphicsHelper::kStageCount];
    size_t offsets[GraphicsHelper::kStageCount];
    size_t sizes[GraphicsHelper::kStageCount];
    dynamic_array<uint8_t> values(kMemTempAlloc);
    // While a list records, the packer notes the values to refresh at replay.
    GpuProgramPatchRecorder stagePatches[GraphicsHelper::kStageCount] = {
        GpuProgramPatchRecorder(kMemTempAlloc), GpuProgramPatchRecorder(kMemTempAlloc), GpuProgramPatchRecorder(kMemTempAlloc),
        GpuProgramPatchRecorder(kMemTempAlloc), GpuProgramPatchRecorder(kMemTempAlloc), GpuProgramPatchRecorder(kMemTempAlloc)};
    // Both conditions are needed: a list must be open and this command must really go to a stream.
    // Otherwise the plain packer runs and no patches are gathered.
    const bool recording = m_RecordingDepth > 0 && Writes(kGfxCmd_SetShadersMainThread);
    if (recording)
        PrepareRecordedStageParameters(values, programs, params, offsets, sizes, stages, material, context, stagePatches);
    else
        GraphicsHelper::PrepareStageParameters(values, programs, params, offsets, sizes, stages, material, context);
    // Runs before the split, so both paths note which programs are bound.
    NoteStagePrograms(programs);
    if (!Writes(kGfxCmd_SetShadersMainThread))
    {
        m_Real->SetShadersThreadable(programs, params, values.data());
        m_Real->ClearBuiltinParamsDirtyMask();
        return;
    }
    // Zeroed first, so a member not set below does not carry stray stack bytes into the stream.
    GfxShadersBlock block{};
    for (int stage = 0; stage < GraphicsHelper::kStageCount; ++stage)
    {
        // Pointers are widened to 64 bits, which keeps the block's layout the same whatever the
        // pointer size. A stage without a program is sent as 0.
        block.programs[stage] = reinterpret_cast<uint64_t>(programs[stage]);
        block.params[stage] = reinterpret_cast<uint64_t>(params[stage]);
    }
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetShadersMainThread);
    writer.WriteBlockOf(block, 8);
    for (int stage = 0; stage < GraphicsHelper::kStageCount; ++stage)
    {
        // An empty stage writes neither size nor bytes, so the reader must skip the same stages by
        // looking for zero programs in the block. With programs in stages 0 and 4 of 64 and 32
        // bytes, the block is followed by 64, its bytes, 32 and its bytes.
        if (!programs[stage])
            continue;
        writer.WriteValue<uint32_t>(uint32_t(sizes[stage]));
        // The position is taken after the size and before the values, so the patches are tied to
        // the place where this stage's values go.
        if (recording)
            KeepRecordedPatches(stagePatches[stage], m_CurrentStream->GetWritePosition());
        writer.WriteBytes(values.data() + offsets[stage], uint32_t(sizes[stage]));
    }
    writer.Submit();
}

bool GfxDeviceClient::IsShaderActive(ShaderType stage)
{
    // The range tests come first, as they guard the array index; a stage outside the range is
    // reported as inactive.
    return stage >= 0 && stage < GraphicsHelper::kStageCount && m_Contexts[m_CurrentContext]->stageHasProgram[stage] != 0;
}

// Queued behind the commands already written, so those can still use the parameters. The caller
// must not touch the pointer after this call.
void GfxDeviceClient::DestroyGpuProgramParameters(GpuProgramParameters* params)
{
    NoteUnrecordable();
    if (!Writes(kGfxCmd_DestroyGpuProgramParameters))
        return m_Real->DestroyGpuProgramParameters(params);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_DestroyGpuProgramParameters);
    writer.WritePointer(params);
    writer.Submit();
}

void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    NoteUnrecordable();
    // Chosen by thread and context, as in CreateGpuProgram, and not by asking Writes.
    if (!IsThreaded() || m_HoldsContext)
        return m_Real->DestroyGpuProgram(program);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_DestroyGpuProgram);
    writer.WritePointer(program);
    writer.Submit();
}

void GfxDeviceClient::UpdateConstantBuffer(uint64_t key, const void* data, size_t size)
{
    if (!Writes(kGfxCmd_UpdateConstantBuffer))
        return m_Real->UpdateConstantBuffer(key, data, size);
    // Null data forces the byte count to 0 whatever size says: null with a size of 256 sends the
    // key and 0, and no data follows.
    const uint64_t byteCount = data ? uint64_t(size) : 0;
    const uint64_t header[2] = {key, byteCount};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_UpdateConstantBuffer);
    std::memcpy(writer.WriteBlock(sizeof(header), 8), header, sizeof(header));
    if (byteCount)
        writer.WriteData(data, byteCount, false);
    writer.Submit();
}

void GfxDeviceClient::RemapConstantBuffers(const uint64_t* oldKeys, const uint64_t* newKeys, int32_t count, uint32_t instanceCount)
{
    if (!Writes(kGfxCmd_RemapConstantBuffers))
        return m_Real->RemapConstantBuffers(oldKeys, newKeys, count, instanceCount);
    // A negative count becomes 0, because a plain conversion to unsigned would turn -1 into
    // 4294967295 entries.
    const uint32_t n = count > 0 ? uint32_t(count) : 0;
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_RemapConstantBuffers);
    writer.WriteValue<int64_t>(n);
    // Both arrays are written with the same length: entry i of the old keys belongs to entry i of
    // the new ones, so the caller must supply n of each.
    writer.WriteArray(oldKeys, n, sizeof(uint64_t), 8);
    writer.WriteArray(newKeys, n, sizeof(uint64_t), 8);
    writer.WriteValue<uint32_t>(instanceCount);
}

// Tests the upload's command id so that allocation and upload choose the same side: blocks made by
// the client's base class must be the ones the streamed upload passes on, and blocks made by the
// real device must go back to it.
void GfxDeviceClient::AllocateInstancingConstantBuffers(void** outData, const uint64_t* keys, const uint64_t* byteSizes, int32_t count)
{
    // While recording the blocks travel by address: the client makes them itself.
    if (!Writes(kGfxCmd_UploadInstancingConstantBuffers))
        return m_Real->AllocateInstancingConstantBuffers(outData, keys, byteSizes, count);
    GfxDevice::AllocateInstancingConstantBuffers(outData, keys, byteSizes, count);
}

void GfxDeviceClient::UploadInstancingConstantBuffers(JobFence& fence, void** data, const uint64_t* keys, const uint64_t* sizes,
                                                      int32_t count)
{
    if (!Writes(kGfxCmd_UploadInstancingConstantBuffers))
        return m_Real->UploadInstancingConstantBuffers(fence, data, keys, sizes, count);
    const uint32_t n = count > 0 ? uint32_t(count) : 0;
    GfxInstancingUploadBlock block{};
    // The fence is copied as raw bytes, so the block's field must be at least as large as a
    // JobFence.
    std::memcpy(block.fence, &fence, sizeof(JobFence));
    block.count = n;
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_UploadInstancingConstantBuffers);
    writer.WriteBlockOf(block, 8);
    writer.WriteArray(keys, n, sizeof(uint64_t), 8);
    // Only the addresses are copied, not the blocks, so the memory must stay alive until the
    // worker has used it. This has to come before the loop that clears the caller's array.
    writer.WriteArray(data, n, sizeof(void*), 8);
    writer.WriteArray(sizes, n, sizeof(uint64_t), 8);
    // The worker waits for the fence, uploads and frees the blocks.
    for (uint32_t i = 0; i < n; ++i)
        data[i] = nullptr;
    // The caller is left with an empty fence and null pointers: waiting for the jobs and freeing
    // the blocks has passed to the worker.
    fence = JobFence();
}
