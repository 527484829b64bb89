// The executor: the stream read command by command against the device,
// between a save of the device state the commands can change and its
// restore. A record that does not fit the stream, an index outside its list
// or a count outside its range ends the buffer as an unknown code does: one
// error, the rest skipped, the state restored.
#include <algorithm>
#include <optional>
#include "Runtime/Graphics/DeviceMatrixUtilities.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBufferState.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandExecution.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandRecords.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kNoPreviousCommand[] = "(none)";

// A kind without a name, as may be passed before the first command has run, reads as "(none)" in
// the messages.
const char* PreviousName(int32_t kind)
{
    const char* name = GetRenderingCommandName(kind);
    return name ? name : kNoPreviousCommand;
}

void LogOnce(const core::string& message)
{
    LogStringOnce(message.c_str(), kLogModeError, 0);
}

// The device state commands can change, as it was before the buffer ran.
struct SavedDeviceState
{
    float depthBias = 0.0f;
    float slopeDepthBias = 0.0f;
    bool scissorEnabled = false;
    RectInt scissor{0, 0, 0, 0};
    Matrix4x4f world;
    Matrix4x4f projection;
    Matrix4x4f view;
    int32_t colorCount = 0;
    RenderSurfaceBase* colors[kMaxColorAttachments] = {};
    RenderSurfaceBase* depth = nullptr;
    RenderTexture* colorOwner = nullptr;
    int32_t cubeFace = -1;
    bool stencilState = true;

    void Save(GfxDevice& device, const ShaderPassContext& context)
    {
        device.GetGlobalDepthBias(depthBias, slopeDepthBias);
        scissorEnabled = device.IsScissorEnabled();
        scissor = device.GetScissorRect();
        world = device.GetWorldMatrix();
        projection = device.GetProjectionMatrix();
        view = device.GetViewMatrix();
        // Clamped to the size of the colors array, which the loop below fills by this count; slots
        // past it stay null.
        colorCount = std::clamp(device.GetActiveRenderTargetCount(), 0, kMaxColorAttachments);
        for (int32_t i = 0; i < colorCount; ++i)
            colors[i] = device.GetActiveRenderColorSurface(i);
        depth = device.GetActiveRenderDepthSurface();
        colorOwner = RenderTexture::GetActiveTargetOwner(0);
        cubeFace = device.GetRenderFlags().activeCubemapFace;
        stencilState = context.stencilStateEnabled;
    }
};

// Puts back what Save took. Targets and scissor are set again only when a command marked them as
// changed, the rest unconditionally. The frustum planes and billboard state come last because they
// have to follow the restored matrices.
void Restore(RenderingCommandExecution& execution, const SavedDeviceState& saved)
{
    GfxDevice& device = execution.device;
    if (RenderTexture* shadow = execution.shadowTexture)
    {
        shadow->SetShadowSamplingMode(0);
        shadow->SetFilterMode(execution.shadowFilterMode);
    }
    // With no colour target saved, the call still passes one slot, colors[0], which is null from
    // its initialiser.
    if (execution.targetsChanged)
    {
        // The viewport a command set stays: the targets come back without it.
        RenderTexture::SetActiveMRT(std::max(saved.colorCount, 1), saved.colors, saved.depth, saved.colorOwner, 0, saved.cubeFace, 0,
                                    kActivationKeepViewport);
    }
    execution.context.stencilStateEnabled = saved.stencilState;
    device.SetGlobalDepthBias(saved.depthBias, saved.slopeDepthBias);
    // The saved rectangle is applied only if scissoring was on before; otherwise it is just
    // switched off.
    if (execution.scissorTouched)
    {
        if (saved.scissorEnabled)
            device.SetScissorRect(saved.scissor);
        else
            device.DisableScissor();
    }
    device.SetProjectionMatrix(saved.projection);
    device.SetViewMatrix(saved.view);
    device.SetWorldMatrix(saved.world);
    UpdateDeviceFrustumPlanes(device);
    SetupBillboardState(device, execution.context.keywords);
}

using CommandGroup = void (*)(RenderingCommandExecution&);

// The group that carries out each kind, by code.
constexpr CommandGroup kGroups[kRenderingCommandKindCount] = {
    ExecuteDrawCommand,     // DrawRenderer
    ExecuteDrawCommand,     // DrawMesh
    ExecuteDrawCommand,     // DrawProcedural
    ExecuteDrawCommand,     // DrawProceduralIndexed
    ExecuteDrawCommand,     // DrawProceduralIndirect
    ExecuteDrawCommand,     // DrawProceduralIndexedIndirect
    ExecuteDrawCommand,     // DrawMeshInstanced
    ExecuteDrawCommand,     // DrawMeshInstancedIndirect
    ExecuteDrawCommand,     // DrawOcclusionMesh
    ExecuteComputeCommand,  // SetComputeParam
    ExecuteComputeCommand,  // SetComputeTextureParam
    ExecuteComputeCommand,  // SetComputeBufferParam
    ExecuteComputeCommand,  // DispatchCompute
    ExecuteComputeCommand,  // CopyCounterValue
    ExecuteTargetCommand,   // SetRenderTarget
    ExecuteTargetCommand,   // SetRTBuffers
    ExecuteTargetCommand,   // SetRandomWriteTexture
    ExecuteComputeCommand,  // SetRandomWriteBuffer
    ExecuteTargetCommand,   // ClearRandomWriteTargets
    ExecuteTargetCommand,   // SetViewport
    ExecuteTargetCommand,   // EnableScissor
    ExecuteTargetCommand,   // DisableScissor
    ExecuteTextureCommand,  // CopyTexture
    ExecuteTextureCommand,  // ConvertTexture
    ExecuteTextureCommand,  // Blit
    ExecuteTargetCommand,   // ClearRenderTarget
    ExecuteTextureCommand,  // GetTemporaryRT
    ExecuteTextureCommand,  // ReleaseTemporaryRT
    ExecuteGlobalCommand,   // SetSinglePassStereo
    ExecuteGlobalCommand,   // SetGlobalFloat
    ExecuteGlobalCommand,   // SetGlobalVector
    ExecuteGlobalCommand,   // SetGlobalMatrix
    ExecuteGlobalCommand,   // SetGlobalTexture
    ExecuteGlobalCommand,   // SetGlobalBuffer
    ExecuteGlobalCommand,   // SetGlobalFloatArray
    ExecuteGlobalCommand,   // SetGlobalVectorArray
    ExecuteGlobalCommand,   // SetGlobalMatrixArray
    ExecuteGlobalCommand,   // SetShaderKeyword
    ExecuteGlobalCommand,   // SetViewProjectionMatrices
    ExecuteGlobalCommand,   // SetGlobalDepthBias
    ExecuteTargetCommand,   // SetShadowSamplingMode
    ExecutePluginCommand,   // IssuePluginEvent
    ExecutePluginCommand,   // BeginSample
    ExecutePluginCommand,   // EndSample
    ExecutePluginCommand,   // CreateGPUFence
    ExecutePluginCommand,   // WaitOnGPUFence
    ExecuteTargetCommand,   // GenerateMips
    ExecuteTargetCommand,   // ResolveAntiAliasedSurface
    ExecutePluginCommand,   // IssuePluginEventAndData
    ExecutePluginCommand,   // IssuePluginCustomBlit
    ExecutePluginCommand,   // IssuePluginTextureUpdate
    ExecuteTargetCommand,   // SetInvertCulling
    ExecutePluginCommand,   // RequestBufferAsyncReadback
    ExecutePluginCommand,   // RequestTextureAsyncReadback
    ExecuteGlobalCommand,   // SetGlobalConstantBuffer
    ExecuteTextureCommand,  // IncrementUpdateCount
};

// The bytes after the fixed head of a variable record; false when the
// head's count is out of range.
bool RecordTailSize(int32_t kind, const uint8_t* head, uint64_t& tail)
{
    // The caller must have checked that the whole fixed head lies inside the stream, since the
    // record is copied from it here.
    tail = 0;
    if (!HasRenderingCommandTail(kind))
        return true;
    if (kind == kRenderingCommandSetComputeParam)
    {
        SetComputeParamRecord record;
        std::memcpy(&record, head, sizeof(record));
        // Tested before the conversion below, where a negative count would turn into a huge
        // unsigned size.
        if (record.byteCount < 0)
            return false;
        tail = uint64_t(record.byteCount);
        return true;
    }
    if (kind >= kRenderingCommandSetGlobalFloatArray && kind <= kRenderingCommandSetGlobalMatrixArray)
    {
        SetGlobalArrayRecord record;
        std::memcpy(&record, head, sizeof(record));
        if (record.count < 0 || record.count > kShaderPropertyMaxArraySize)
            return false;
        // Bytes per float, vector and matrix, indexed by the kind's distance from
        // SetGlobalFloatArray. A vector array with count 10 has a tail of 10 * 16 = 160 bytes.
        static constexpr uint64_t kElementBytes[] = {4, 16, 64};
        tail = uint64_t(record.count) * kElementBytes[kind - kRenderingCommandSetGlobalFloatArray];
    }
    return true;
}
} // namespace

// Exactly -1 stands for "no object" and passes; -2 or any other negative index fails as out of
// range.
bool RenderingCommandExecution::CheckOptionalIndex(int32_t index, uint64_t count, const char* reason)
{
    return index == -1 || CheckIndex(index, count, reason);
}

// With a count of 3, index 2 passes and 3 fails. A handler that gets false should stop there:
// Execute looks at invalidReason when the handler returns and ends the buffer.
bool RenderingCommandExecution::CheckIndex(int32_t index, uint64_t count, const char* reason)
{
    if (index >= 0 && uint64_t(index) < count)
        return true;
    Invalid(reason);
    return false;
}

// Resolves a list index through the execution state, against the render texture list or the plain
// texture list as the flag says. An index of -1 passes the check and goes to the state as it is.
// On false, the texture argument is left untouched.
bool RenderingCommandExecution::ListedTexture(const RenderTargetListedRef& ref, bool renderTextureList, Texture*& texture)
{
    const uint64_t count = renderTextureList ? buffer.GetRenderTextures().size() : buffer.GetTextures().size();
    if (!CheckOptionalIndex(ref.listIndex, count, "texture index"))
        return false;
    texture = renderTextureList ? static_cast<Texture*>(state.GetRenderTexture(ref.listIndex)) : state.GetTexture(ref.listIndex);
    return true;
}

// Null for a null texture and for one that is not a render texture, so the downcast is made only
// after the type test.
RenderTexture* AsRenderTexture(Texture* texture)
{
    return texture && texture->IsRenderTexture() ? static_cast<RenderTexture*>(texture) : nullptr;
}

void RenderingCommandBuffer::Execute(ShaderPassContext& context, RenderNodeQueue* queue, RenderingCommandBufferState& state, bool keepState,
                                     uint32_t queueType) const
{
    const uint64_t size = m_Stream.size();
    // Leaves before the device or the context is touched, so an empty stream needs no restore.
    if (size == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    SavedDeviceState saved;
    saved.Save(device, context);
    // Set after Save, which has kept the context's earlier value for Restore.
    context.stencilStateEnabled = true;

    const bool asyncQueue = queueType != kRenderingCommandGraphicsQueue;
    device.SetCommandBufferExecutionMode(int32_t(queueType));
    // A missing flag is only logged; the commands still run on the requested queue.
    if (asyncQueue && !(m_ExecutionFlags & kCommandBufferExecutionAsyncCompute))
    {
        LogOnce(Format("CommandBuffer '%s' is being executed on an async compute queue but does not have the CommandBufferExecutionFlag "
                       "AsyncCompute. Use CommandBuffer.SetExecutionFlags() to fix this.",
                       GetName()));
    }

    // Shared by all handlers of this run. The loop hands them the kind and record through it, and
    // they report back through it: changed targets, touched scissor, a shadow texture to reset, or
    // a reason to stop.
    RenderingCommandExecution execution{*this, state, context, queue, device};
    const uint8_t* stream = m_Stream.data();
    uint64_t offset = 0;
    int32_t previous = -1;
    // The offset is the end of the last record and need not be aligned. From offset 13 the code is
    // read at 16 to 19, and a record with alignment 16 then starts at 32. If that record has 10
    // bytes, the offset becomes 42 and the next code is at 44. These roundings must match those of
    // AppendCode and AppendCommand.
    while (offset < size)
    {
        const uint64_t codeAt = AlignRenderingCommandOffset(offset, 4);
        // Leftover bytes before the next aligned place are padding, not an error: with offset 13
        // and size 14, codeAt is 16 and the loop ends quietly.
        if (codeAt >= size)
            break;
        // Here at least one byte is left but not a whole code, as with codeAt 16 and size 18.
        if (size - codeAt < sizeof(int32_t))
        {
            LogOnce(Format("Invalid RenderingCommandBuffer command after %s: the stream ends inside a command code in %s", PreviousName(previous),
                           GetName()));
            break;
        }
        int32_t code = 0;
        std::memcpy(&code, stream + codeAt, sizeof(code));
        // Must come before the code is used as an index into the layout and handler tables.
        if (code < 0 || code >= kRenderingCommandKindCount)
        {
            LogOnce(Format("Unknown RenderingCommandBuffer command: %d (previous command: %s) in %s", code, PreviousName(previous), GetName()));
            break;
        }
        // The subtraction cannot wrap, as codeAt is below size here. A record that does not fit
        // fails this test and falls through to the general path, which reports it.
        if (code == kRenderingCommandSetGlobalFloat && size - codeAt >= sizeof(code) + sizeof(SetGlobalFloatRecord))
        {
            // The commonest command, carried out in the loop: its record
            // follows the code directly and has a fixed size, so the next
            // code's place does not wait on the layout table. It may run on
            // any queue.
            SetGlobalFloatRecord record;
            std::memcpy(&record, stream + codeAt + sizeof(code), sizeof(record));
            // Goes into the context's property sheet, which Restore does not touch, so the value
            // outlives the buffer.
            context.properties.SetFloat(ShaderPropertyID{record.nameID}, record.value);
            previous = code;
            offset = codeAt + sizeof(code) + sizeof(record);
            continue;
        }
        const RenderingCommandLayout layout = gRenderingCommandLayouts.kinds[code];
        const uint64_t recordAt = AlignRenderingCommandOffset(codeAt + sizeof(code), layout.alignment);
        const uint64_t head = layout.recordSize;
        uint64_t tail = 0;
        const char* invalid = nullptr;
        // The order matters. Testing recordAt against size first keeps the unsigned subtraction
        // from wrapping, and the head must fit before RecordTailSize reads it. The tail is
        // compared with what is left rather than added to the offset, so a large count cannot
        // overflow. With size 60, recordAt 32 and a head of 16, 12 bytes are left, and a tail of
        // 16 is refused.
        if (recordAt > size || size - recordAt < head)
            invalid = "the record runs past the end of the stream";
        else if (!RecordTailSize(code, stream + recordAt, tail))
            invalid = "count out of range";
        else if (size - recordAt - head < tail)
            invalid = "the record runs past the end of the stream";
        // A handler runs only on a record that fits whole, but can still refuse its contents; what
        // it did up to then is not undone here.
        if (!invalid)
        {
            execution.kind = code;
            execution.record = stream + recordAt;
            execution.recordSize = size_t(head + tail);
            kGroups[code](execution);
            invalid = execution.invalidReason;
        }
        // Breaks instead of returning, so that the queue mode and the saved state below are still
        // put back.
        if (invalid)
        {
            LogOnce(Format("Invalid RenderingCommandBuffer command: %s (%s) in %s", GetRenderingCommandName(code), invalid, GetName()));
            break;
        }
        // Checked after the command has run, so an unsuitable command is reported but neither
        // skipped nor the end of the buffer.
        if (asyncQueue && !IsRenderingCommandAsyncCompatible(code))
        {
            LogOnce(Format("Command buffer %s contains at least one command (command type: %s) that is not suitable to be executed in async "
                           "compute: (previous command: %s)",
                           GetName(), GetRenderingCommandName(code), PreviousName(previous)));
        }
        // Moves on only when a command has finished, so an error names the last one that
        // succeeded.
        previous = code;
        // Grows by at least the four bytes of the code each time round, so the loop ends on any
        // stream.
        offset = recordAt + head + tail;
    }

    // Done even with keepState, which covers only what Restore would put back.
    if (asyncQueue)
        device.SetCommandBufferExecutionMode(int32_t(kRenderingCommandGraphicsQueue));
    // With keepState, the matrices, targets, scissor, depth bias and stencil flag stay as the
    // commands left them for whatever runs next.
    if (!keepState)
        Restore(execution, saved);
}

void ExecuteCommandBufferWithState(const RenderingCommandBuffer& buffer, ShaderPassContext& context, RenderNodeQueue* queue, bool keepState,
                                   dynamic_array<TempRTPair>* temporaries, uint32_t queueType, RenderTexture* const* targetOverride)
{
    // Saves creating an execution state, and perhaps a queue, for a buffer with nothing to run.
    if (buffer.GetStreamSize() == 0)
        return;
    // Renderer entries need nodes; without a queue they get one of their own.
    std::optional<RenderNodeQueue> ownQueue;
    // The queue lives in the function's scope, so it outlasts the state whose entries are its
    // nodes. A buffer without entries keeps the null queue, which Execute accepts.
    if (!queue && !buffer.GetRendererEntries().empty())
        queue = &ownQueue.emplace(kMemTempAlloc);
    RenderingCommandBufferState* state = RenderingCommandBufferState::Create(buffer, queue, temporaries, targetOverride);
    // If no state could be created, the commands are skipped and the device is left as it was.
    if (state)
        buffer.Execute(context, queue, *state, keepState, queueType);
    // Comes after Execute has restored the targets, so that temporaries are given back once the
    // saved targets are bound again; with keepState there is no such restore.
    RenderingCommandBufferState::Destroy(state);
}
