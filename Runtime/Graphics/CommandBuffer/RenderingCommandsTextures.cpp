// Texture work: copies and conversions (codes 22, 23), blits (24), the
// execution's temporary render textures (26, 27) and update counts (55).
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBufferState.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandExecution.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandRecords.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureBlit.h"
#include "Runtime/Graphics/TextureCopy.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
// The four copy modes are consecutive, which lets CopyTextureCommand check them with one range
// test.
constexpr int32_t kCopyWhole = 1;
constexpr int32_t kCopyElement = 2;
constexpr int32_t kCopyElementMip = 3;
constexpr int32_t kCopyRegion = 4;
constexpr uint32_t kTextureDimension2DArray = 5;
constexpr int32_t kStereoUsageEyeTexture = 3;
constexpr int32_t kStereoUsageSinglePass = 2;
constexpr int32_t kStereoUsageNone = 0;

// The listed texture, then the target lookup when it is absent and the
// type is not the active target (which then stays absent).
bool ListedOrTarget(RenderingCommandExecution& e, const RenderTargetListedRef& ref, const char* label, Texture*& texture, bool& found)
{
    // Two results are kept apart: the return value is false for a bad record, while found is false
    // when the record is fine but its target could not be looked up.
    if (!e.ListedTexture(ref, false, texture))
        return false;
    found = true;
    // For the active target found stays true with a null texture, so callers have to test both.
    if (!texture && ref.targetType != kBuiltinTargetCurrentActive)
        found = e.state.GetAndCheckRT(ref.targetType, ref.nameID, label, texture);
    return true;
}

// Resolves one side of a copy. Unlike ListedOrTarget it looks up the active target too, and it can
// create the render texture found that way. The return value and found have the same separate
// meanings as there.
bool CopySide(RenderingCommandExecution& e, const RenderTargetListedRef& ref, const char* label, bool createTarget, Texture*& texture,
              bool& found)
{
    if (!e.ListedTexture(ref, false, texture))
        return false;
    found = true;
    // A texture from the list is used as it stands, even on the destination side; createTarget
    // affects only textures that come from the lookup.
    if (texture)
        return true;
    found = e.state.GetAndCheckRT(ref.targetType, ref.nameID, label, texture);
    if (found && createTarget)
    {
        if (RenderTexture* target = AsRenderTexture(texture))
            texture = RenderTexture::CreateIfNeeded(target);
    }
    return true;
}

void CopyTextureCommand(RenderingCommandExecution& e)
{
    const CopyTextureRecord r = e.Read<CopyTextureRecord>();
    // Checked before any lookup, and it lets the switch below treat its default case as the region
    // copy.
    if (r.mode < kCopyWhole || r.mode > kCopyRegion)
        return e.Invalid("copy mode out of range");
    Texture* source = nullptr;
    Texture* destination = nullptr;
    bool sourceFound = false;
    bool destinationFound = false;
    // The destination is not resolved if the source record is bad. Only the destination asks for
    // creation, since it is about to be written.
    if (!CopySide(e, {r.sourceIndex, r.sourceType, r.sourceNameID}, "Copy source", false, source, sourceFound) ||
        !CopySide(e, {r.destinationIndex, r.destinationType, r.destinationNameID}, "Copy destination", true, destination, destinationFound))
        return;
    // A target that could not be looked up skips the copy, but the record is not marked invalid.
    if (!sourceFound || !destinationFound)
        return;
    switch (r.mode)
    {
    case kCopyWhole:
        CopyTexture(source, destination);
        break;
    case kCopyElement:
        CopyTextureElement(source, r.sourceElement, destination, r.destinationElement);
        break;
    case kCopyElementMip:
        CopyTextureElementMip(source, r.sourceElement, r.sourceMip, destination, r.destinationElement, r.destinationMip);
        break;
    default:
        CopyTextureRegion(source, r.sourceElement, r.sourceMip, r.sourceX, r.sourceY, r.sourceWidth, r.sourceHeight, destination,
                          r.destinationElement, r.destinationMip, r.destinationX, r.destinationY);
        break;
    }
    // The destination can be null although it was found, for instance when CreateIfNeeded gives no
    // texture.
    if (destination)
        destination->IncrementImageUpdateCount();
}

void ConvertTextureCommand(RenderingCommandExecution& e)
{
    const ConvertTextureRecord r = e.Read<ConvertTextureRecord>();
    const uint64_t count = e.buffer.GetTextures().size();
    // Both indices refer to the same texture list. They are optional, so passing this check does
    // not guarantee a texture, and both pointers are tested again before converting.
    if (!e.CheckOptionalIndex(r.sourceIndex, count, "texture index") || !e.CheckOptionalIndex(r.destinationIndex, count, "texture index"))
        return;
    Texture* source = e.state.GetTexture(r.sourceIndex);
    Texture* destination = e.state.GetTexture(r.destinationIndex);
    if (source && destination)
        ConvertTexture(source, r.sourceElement, destination, r.destinationElement);
}

bool IsStereoArray(const Texture* texture)
{
    const RenderTexture* target = AsRenderTexture(const_cast<Texture*>(texture));
    if (!target)
        return false;
    const RenderTextureDesc& desc = target->GetRenderTextureDesc();
    // Both conditions are needed: an ordinary 2D array has the right dimension but not the
    // single-pass usage.
    return desc.dimension == kTextureDimension2DArray && desc.xrUsage == kStereoUsageSinglePass;
}

void Blit(RenderingCommandExecution& e)
{
    // A function-local static, so the name is turned into an id on the first blit only.
    static const ShaderPropertyID kMainTex = PropertyIDFromName("_MainTex");
    const BlitRecord r = e.Read<BlitRecord>();
    if (!e.CheckOptionalIndex(r.material, e.buffer.GetMaterials().size(), "material index"))
        return;
    Texture* source = nullptr;
    if (!e.ListedTexture(r.source, false, source))
        return;
    bool sourceFound = true;
    if (!source && r.source.targetType != kBuiltinTargetCurrentActive)
        sourceFound = e.state.GetAndCheckRT(r.source.targetType, r.source.nameID, "Blit source", source);

    Shader* shader = e.state.GetShader(r.material);
    const SharedMaterialData* data = e.state.GetMaterialData(r.material);
    // When the destination is the active target there is nothing to bind, so the blit draws into
    // what is already set.
    uint32_t flags = r.destination.targetType != kBuiltinTargetCurrentActive ? kBlitSetTarget : 0u;
    if (!source || !data || !shader)
    {
        // A source that is the active target was left out above and is looked up here; if that
        // fails, the blit ends at the destination check. As this branch excludes the one below,
        // such a source does not get kBlitBindSource even when a material is present.
        if (!source && r.source.targetType == kBuiltinTargetCurrentActive)
            sourceFound = e.state.GetAndCheckRT(r.source.targetType, r.source.nameID, "Blit source", source);
        else
            sourceFound = true;
    }
    else if (data->properties.HasProperty(kMainTex))
        flags |= kBlitBindSource;

    Texture* destinationTexture = nullptr;
    if (!e.ListedTexture(r.destination, true, destinationTexture))
        return;
    if (!e.state.GetAndCheckRT(r.destination.targetType, r.destination.nameID, "Blit destination", destinationTexture) || !sourceFound)
        return;
    RenderTexture* destination = AsRenderTexture(destinationTexture);

    int32_t slice = r.destinationSlice;
    // For the active target the slice comes from the device, not the record, so the blit stays on
    // the slice now bound. Between two single-pass stereo arrays -1 replaces the recorded slice;
    // in other cases the record's slice is used.
    if (r.destination.targetType == kBuiltinTargetCurrentActive)
        slice = e.device.GetRenderFlags().activeDepthSlice;
    else if (IsStereoArray(source) && IsStereoArray(destination))
        slice = -1;
    // Keeps the low 16 bits as a signed number: 2 stays 2, and 0xFFFF becomes -1.
    const int16_t pass = int16_t(r.pass & 0xFFFF);
    // The record's source slice, scale and offset matter only without a material; the material
    // path passes a scale of 1 and an offset of 0.
    if (!data || !shader)
        BlitTexture(e.context, source, destination, r.sourceSlice, slice, Vector2f(r.scaleX, r.scaleY), Vector2f(r.offsetX, r.offsetY), flags);
    else
        BlitWithMaterialData(e.context, source, destination, slice, *data, "(Unknown material)", *shader, pass, flags, -1, Vector2f(1.0f, 1.0f),
                             Vector2f(0.0f, 0.0f));
    if (destination)
        destination->IncrementImageUpdateCount();
    // Set even when the destination was the active target and kBlitSetTarget was not given.
    e.targetsChanged = true;
}

int32_t StereoUsageFromDevice(const GfxDevice& device)
{
    if (const IVRDevice* vr = GetIVRDevice())
    {
        // The descriptor's contents are not used; it is enough that the VR device can supply one.
        // That answer takes precedence over the device's single-pass mode.
        RenderTextureDesc eye;
        if (vr->GetEyeTextureDescriptor(eye))
            return kStereoUsageEyeTexture;
    }
    return device.GetRenderFlags().singlePassStereoMode != 0 ? kStereoUsageSinglePass : kStereoUsageNone;
}

void GetTemporaryRT(RenderingCommandExecution& e)
{
    const GetTemporaryRTRecord r = e.Read<GetTemporaryRTRecord>();
    RenderBufferManager* pool = GetRenderBufferManager();
    if (!pool)
        return;
    // Works on a copy, so the usage can be replaced to suit the current device without changing
    // the recorded command.
    RenderTextureDesc desc = r.desc;
    if (r.stereoFromDevice)
        desc.xrUsage = StereoUsageFromDevice(e.device);
    RenderTexture* texture = RenderTexture::CreateIfNeeded(pool->GetTempBufferFromDesc(desc));
    if (!texture)
        return;
    texture->SetFilterMode(r.filterMode);
    // The entry ties the name to the texture, which is how ReleaseTemporaryRT finds it again.
    e.state.GetTemporaries().push_back(TempRTPair{r.nameID, texture});
    // Also published as a shader property under the same name id, so later draws in this context
    // can sample it.
    e.context.properties.SetTexture(ShaderPropertyID{r.nameID}, int32_t(texture->GetTextureID()), texture->GetTextureDimension());
}

void ReleaseTemporaryRT(RenderingCommandExecution& e)
{
    TempRTPair* pair = e.state.FindTempRTPair(e.Read<NameRecord>().nameID);
    // Releasing a name that has no temporary is harmless and does nothing.
    if (!pair)
        return;
    if (RenderBufferManager* pool = GetRenderBufferManager())
        pool->ReleaseTempBuffer(pair->texture);
    // The last entry fills the gap, so removal is quick but order is lost: releasing A from A, B,
    // C leaves C, B. The texture must go back to the pool first, because this overwrites the pair
    // that points to it.
    dynamic_array<TempRTPair>& temporaries = e.state.GetTemporaries();
    *pair = temporaries.back();
    temporaries.pop_back();
}

void IncrementUpdateCount(RenderingCommandExecution& e)
{
    Texture* texture = nullptr;
    bool found = false;
    // The active target comes back found but with no texture, so nothing is counted for it.
    if (ListedOrTarget(e, e.Read<IncrementUpdateCountRecord>().target, "Blit source", texture, found) && found && texture)
        texture->IncrementImageUpdateCount();
}
} // namespace

void ExecuteTextureCommand(RenderingCommandExecution& e)
{
    switch (e.kind)
    {
    case kRenderingCommandCopyTexture:
        return CopyTextureCommand(e);
    case kRenderingCommandConvertTexture:
        return ConvertTextureCommand(e);
    case kRenderingCommandBlit:
        return Blit(e);
    case kRenderingCommandGetTemporaryRT:
        return GetTemporaryRT(e);
    case kRenderingCommandReleaseTemporaryRT:
        return ReleaseTemporaryRT(e);
    // Every kind not named above is read as an update-count record, so the caller must send only
    // this group's kinds here.
    default:
        return IncrementUpdateCount(e);
    }
}
