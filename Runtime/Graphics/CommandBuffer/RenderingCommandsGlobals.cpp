// Global state of the rendering in progress: stereo mode (code 28), global
// shader properties of the pass context (29-36, 54), keywords (37),
// matrices (38) and depth bias (39). Built-in vector and matrix names go
// straight into the device's built-in values.
#include "Runtime/Graphics/DeviceMatrixUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBufferState.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandExecution.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandRecords.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
// The bits of a name id that remain for the table index once the kind bits are removed.
constexpr uint32_t kBuiltinIndexMask = ~kShaderPropertyBuiltinMask;

// The index of a built-in name of that kind; false for other names. An
// index past the device's table marks the record invalid.
bool BuiltinIndex(RenderingCommandExecution& e, int32_t nameID, uint32_t kindBits, uint64_t tableSize, uint32_t& index)
{
    // False has two meanings. For a name of another kind the record stays valid and the caller
    // stores an ordinary property; for an index past the table invalidReason is set as well.
    // Callers must test invalidReason before they treat the name as an ordinary one.
    if ((uint32_t(nameID) & kShaderPropertyBuiltinMask) != kindBits)
        return false;
    index = uint32_t(nameID) & kBuiltinIndexMask;
    if (index < tableSize)
        return true;
    e.Invalid("built-in property index out of range");
    return false;
}

// A built-in name is written into the device's table and any other name into the pass context's
// properties. A built-in name with a bad index is stored in neither.
void SetGlobalVector(RenderingCommandExecution& e)
{
    const SetGlobalVectorRecord r = e.Read<SetGlobalVectorRecord>();
    const Vector4f value(r.value[0], r.value[1], r.value[2], r.value[3]);
    uint32_t index = 0;
    if (BuiltinIndex(e, r.nameID, kShaderPropertyBuiltinVector, kBuiltinVectorCount, index))
    {
        GfxBuiltinParams& params = e.device.GetBuiltinParamsForWrite();
        params.vectors[index] = value;
        // Set along with each direct write to the tables, here and in SetGlobalMatrix, to mark the
        // values as changed.
        params.dirty = true;
    }
    else if (!e.invalidReason)
        e.context.properties.SetVector(ShaderPropertyID{r.nameID}, value);
}

void SetGlobalMatrix(RenderingCommandExecution& e)
{
    const SetGlobalMatrixRecord r = e.Read<SetGlobalMatrixRecord>();
    uint32_t index = 0;
    // The same split as for vectors, but with the matrix kind bits and table size. A name of
    // another kind does not match and is stored as an ordinary property.
    if (BuiltinIndex(e, r.nameID, kShaderPropertyBuiltinMatrix, kBuiltinMatrixCount, index))
    {
        GfxBuiltinParams& params = e.device.GetBuiltinParamsForWrite();
        params.matrices[index] = r.value;
        params.dirty = true;
    }
    else if (!e.invalidReason)
        e.context.properties.SetMatrix(ShaderPropertyID{r.nameID}, r.value);
}

// The texture comes from the record's list reference or from a render target. If either look-up
// fails the property keeps its old value, whereas a successful look-up that yields no texture sets
// id 0 and dimension 0.
void SetGlobalTexture(RenderingCommandExecution& e)
{
    const SetGlobalTextureRecord r = e.Read<SetGlobalTextureRecord>();
    Texture* texture = nullptr;
    if (!e.ListedTexture(RenderTargetListedRef{r.listIndex, r.targetType, r.targetNameID}, false, texture))
        return;
    // A target type of -1 means that no render target is named, and the result of ListedTexture
    // stands. Otherwise the target found here replaces it.
    if (r.targetType != -1 && !e.state.GetAndCheckRT(r.targetType, r.targetNameID, "SetGlobalTexture", texture))
        return;
    e.context.properties.SetTexture(ShaderPropertyID{r.nameID}, texture ? int32_t(texture->GetTextureID()) : 0,
                                   texture ? texture->GetTextureDimension() : 0);
}

void SetGlobalArray(RenderingCommandExecution& e)
{
    const SetGlobalArrayRecord r = e.Read<SetGlobalArrayRecord>();
    // The kind is the distance from the float array code, which itself gives 0. The three array
    // codes must therefore stay consecutive and in the order of ShaderPropertyKind.
    const auto kind = ShaderPropertyKind(e.kind - kRenderingCommandSetGlobalFloatArray);
    // The elements follow the fixed record in the command data; count says how many there are.
    e.context.properties.SetArray(ShaderPropertyID{r.nameID}, kind, e.Tail(sizeof(r)), r.count);
}

void SetShaderKeyword(RenderingCommandExecution& e)
{
    const SetShaderKeywordRecord r = e.Read<SetShaderKeywordRecord>();
    // Tested ahead of both branches, so an index out of range leaves the keyword set untouched and
    // marks the record invalid.
    if (!ShaderKeywordSet::IsInRange(r.keyword))
        return e.Invalid("keyword index out of range");
    if (r.enable)
        e.context.keywords.Enable(r.keyword);
    else
        e.context.keywords.Disable(r.keyword);
}

void SetViewProjectionMatrices(RenderingCommandExecution& e)
{
    const SetViewProjectionMatricesRecord r = e.Read<SetViewProjectionMatricesRecord>();
    GfxDevice& device = e.device;
    // The projection goes first. When a view follows, SetViewMatrix comes last and no separate
    // update is made; with a projection alone no such call follows, so the combined matrix is
    // updated explicitly. Swapping the two calls would break this pattern.
    if (r.hasProjection)
    {
        device.SetProjectionMatrix(r.projection);
        if (r.hasView)
            device.SetViewMatrix(r.view);
        else
            device.UpdateViewProjectionMatrix();
    }
    else if (r.hasView)
        device.SetViewMatrix(r.view);
    // The frustum planes and the billboard state depend on the matrices, so they are refreshed
    // after both may have changed. This also runs when the record holds neither matrix.
    UpdateDeviceFrustumPlanes(device);
    SetupBillboardState(device, e.context.keywords);
}
} // namespace

void ExecuteGlobalCommand(RenderingCommandExecution& e)
{
    switch (e.kind)
    {
    case kRenderingCommandSetSinglePassStereo:
        return e.device.SetSinglePassStereo(e.Read<IntRecord>().value);
    case kRenderingCommandSetGlobalFloat:
    {
        const SetGlobalFloatRecord r = e.Read<SetGlobalFloatRecord>();
        // Floats have no built-in table here, so the name goes to the properties without the
        // BuiltinIndex test.
        e.context.properties.SetFloat(ShaderPropertyID{r.nameID}, r.value);
        return;
    }
    case kRenderingCommandSetGlobalVector:
        return SetGlobalVector(e);
    case kRenderingCommandSetGlobalMatrix:
        return SetGlobalMatrix(e);
    case kRenderingCommandSetGlobalTexture:
        return SetGlobalTexture(e);
    case kRenderingCommandSetGlobalBuffer:
    {
        const SetGlobalBufferRecord r = e.Read<SetGlobalBufferRecord>();
        // The id is stored without a look-up, so a buffer released since recording is not noticed
        // at this point.
        e.context.properties.SetBuffer(ShaderPropertyID{r.nameID}, uint32_t(r.buffer));
        return;
    }
    case kRenderingCommandSetGlobalFloatArray:
    case kRenderingCommandSetGlobalVectorArray:
    case kRenderingCommandSetGlobalMatrixArray:
        return SetGlobalArray(e);
    case kRenderingCommandSetShaderKeyword:
        return SetShaderKeyword(e);
    case kRenderingCommandSetViewProjectionMatrices:
        return SetViewProjectionMatrices(e);
    case kRenderingCommandSetGlobalDepthBias:
    {
        const SetGlobalDepthBiasRecord r = e.Read<SetGlobalDepthBiasRecord>();
        return e.device.SetGlobalDepthBias(r.bias, r.slopeBias);
    }
    // Any kind without a case of its own is read as a constant buffer record, so a new global code
    // must be given a case above.
    default:
    {
        const SetGlobalConstantBufferRecord r = e.Read<SetGlobalConstantBufferRecord>();
        e.context.properties.SetConstantBuffer(ShaderPropertyID{r.nameID}, uint32_t(r.buffer), uint32_t(r.offset), uint32_t(r.size), 0);
        return;
    }
    }
}
