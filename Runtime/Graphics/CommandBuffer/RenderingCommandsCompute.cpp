// Compute work (codes 9-13) and compute buffers as random-write targets
// (17), through the compute shader and compute buffer operations. Shaders
// are named by instance id, buffers by their ids: a destroyed shader or a
// released buffer makes its command do nothing.
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBufferState.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandExecution.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandRecords.h"
#include "Runtime/Shaders/DefaultTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Runtime/Graphics/CommandBuffer/RenderingCommandsCompute.cpp";
// Also the dimension reported to the shader when no texture is found, so that the default texture
// and its dimension agree.
constexpr int32_t kTexture2D = 2;

// The shader is resolved anew at each execution and no pointer is kept between commands. Null is
// an expected result that each caller tests before use.
ComputeShader* LookupComputeShader(int32_t instanceID)
{
    return PPtr<ComputeShader>::FromInstanceID(instanceID).Resolve();
}

ComputeBuffer* LookupComputeBuffer(uint64_t id)
{
    // The range test comes before the conversion. An id of 4294967297 gives null here, whereas its
    // low 32 bits alone would name buffer 1.
    return id != 0 && id <= UINT32_MAX ? ComputeBuffer::FindByID(ComputeBufferID(id)) : nullptr;
}

void SetComputeParam(RenderingCommandExecution& e)
{
    const SetComputeParamRecord r = e.Read<SetComputeParamRecord>();
    // The value's bytes lie behind the fixed part of the record, so the tail starts at sizeof(r).
    if (ComputeShader* shader = LookupComputeShader(r.shader))
        shader->SetValueParam(ShaderPropertyID{r.nameID}, r.byteCount, e.Tail(sizeof(r)), false);
}

// The texture comes from an instance id or, when that is 0, from a render target reference. Once
// the shader is found a texture is bound in any case: if neither source yields one, the default
// texture takes its place.
void SetComputeTextureParam(RenderingCommandExecution& e)
{
    const SetComputeTextureParamRecord r = e.Read<SetComputeTextureParamRecord>();
    ComputeShader* shader = LookupComputeShader(r.shader);
    if (!shader)
        return;
    // A nonzero id that no longer resolves leaves this null and does not fall back to the render
    // target, which is tried for id 0 alone.
    Texture* texture = r.textureID != 0 ? PPtr<Texture>::FromInstanceID(r.textureID).Resolve() : nullptr;
    if (r.textureID == 0)
    {
        Texture* target = nullptr;
        // The render texture is created if needed before its id and mip count are read below. A
        // failed check leaves texture null and so leads to the default texture, not to a dropped
        // command.
        if (e.state.GetAndCheckRT(r.targetType, r.targetNameID, "SetComputeTextureParam", target))
            texture = RenderTexture::CreateIfNeeded(AsRenderTexture(target));
    }
    TextureID id = GetDefaultTextureForDimension(kTexture2D);
    int32_t dimension = kTexture2D;
    int32_t mip = r.mipLevel;
    // Stays true for the default texture, so the shader is told that what it gets has no random
    // write.
    bool lacksRandomWrite = true;
    if (texture)
    {
        id = texture->GetTextureID();
        dimension = texture->GetTextureDimension();
        lacksRandomWrite = !texture->IsRandomWriteEnabled();
        const int32_t mipCount = texture->GetStoredMipCount();
        // With 5 stored levels, mips 0 to 4 pass, while -1 or 5 is logged and replaced by 0. The
        // binding still goes ahead, and the narrowing to uint8_t below never sees a negative
        // level.
        if (mip < 0 || mip >= mipCount)
        {
            const core::string message = Format("Attempting to bind MIP %d of Texture ID %d as an UAV, but the texture only has %d MIP levels!",
                                                mip, texture->GetInstanceID(), mipCount);
            SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__));
            mip = 0;
        }
    }
    else
        mip = 0;
    shader->SetTextureParam(uint32_t(r.kernel), ShaderPropertyID{r.nameID}, id, dimension, uint8_t(mip), false, lacksRandomWrite);
}

void SetComputeBufferParam(RenderingCommandExecution& e)
{
    const SetComputeBufferParamRecord r = e.Read<SetComputeBufferParamRecord>();
    // The buffer id is handed on as recorded, without a look-up here, unlike in CopyCounterValue
    // and SetRandomWriteBuffer.
    if (ComputeShader* shader = LookupComputeShader(r.shader))
        shader->SetBufferParam(uint32_t(r.kernel), ShaderPropertyID{r.nameID}, r.buffer, false);
}

void DispatchCompute(RenderingCommandExecution& e)
{
    const DispatchComputeRecord r = e.Read<DispatchComputeRecord>();
    ComputeShader* shader = LookupComputeShader(r.shader);
    if (!shader)
        return;
    // A nonzero indirect buffer selects the indirect form, and the record's three group counts are
    // then ignored. The offset passes through uint32_t so that widening it to 64 bits does not
    // extend the sign.
    if (r.indirectBuffer != 0)
        shader->DispatchComputeShaderIndirect(r.kernel, uint32_t(r.indirectBuffer), uint64_t(uint32_t(r.indirectOffset)), &e.context);
    else
        shader->DispatchComputeShader(r.kernel, r.groupsX, r.groupsY, r.groupsZ, &e.context);
}

void CopyCounterValue(RenderingCommandExecution& e)
{
    const CopyCounterValueRecord r = e.Read<CopyCounterValueRecord>();
    ComputeBuffer* source = LookupComputeBuffer(r.source);
    ComputeBuffer* destination = LookupComputeBuffer(r.destination);
    if (source && destination)
        ComputeBuffer::CopyCount(source, destination, r.destinationOffset);
}

void SetRandomWriteBuffer(RenderingCommandExecution& e)
{
    const SetRandomWriteBufferRecord r = e.Read<SetRandomWriteBufferRecord>();
    ComputeBuffer* buffer = LookupComputeBuffer(r.buffer);
    if (!buffer)
        return;
    // Zero asks for a counter reset. Any other value keeps the count that earlier work left in the
    // buffer.
    if (r.preserveCounter == 0)
        buffer->SetCounterValue(0);
    // A buffer object without a device buffer binds id 0 to the slot, while an id that finds no
    // object has returned above and leaves the slot as it was.
    e.device.SetRandomWriteTargetBuffer(r.slot, buffer->GetBuffer() ? int32_t(buffer->GetID()) : 0);
}
} // namespace

void ExecuteComputeCommand(RenderingCommandExecution& e)
{
    switch (e.kind)
    {
    case kRenderingCommandSetComputeParam:
        return SetComputeParam(e);
    case kRenderingCommandSetComputeTextureParam:
        return SetComputeTextureParam(e);
    case kRenderingCommandSetComputeBufferParam:
        return SetComputeBufferParam(e);
    case kRenderingCommandDispatchCompute:
        return DispatchCompute(e);
    case kRenderingCommandCopyCounterValue:
        return CopyCounterValue(e);
    // Takes whatever kind is not listed above and reads it as a random-write record, so a new
    // compute code needs its own case.
    default:
        return SetRandomWriteBuffer(e);
    }
}
