#include "Runtime/Camera/DepthBlit.h"
#include <cmath>
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureBlit.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kDepthBlitSourceFile = "Runtime/Camera/DepthBlit.cpp";
ProfilerMarker gBlitDepthMarker(kProfilerCategoryVR, "XR.BlitDepth");

// The normalised region in whole pixels of a side of `width` × `height`.
RectInt PixelRegion(const Vector2f& offset, const Vector2f& scale, int32_t width, int32_t height)
{
    const int32_t x = int32_t(std::floor(offset.x * float(width) + 0.5f));
    const int32_t y = int32_t(std::floor(offset.y * float(height) + 0.5f));
    const int32_t right = int32_t(std::floor((offset.x + scale.x) * float(width) + 0.5f));
    const int32_t top = int32_t(std::floor((offset.y + scale.y) * float(height) + 0.5f));
    return RectInt(x, y, right - x, top - y);
}

bool HasDepthBuffer(const RenderTexture& texture)
{
    return texture.GetRenderTextureDesc().depthFormat != kDepthFormatNone && texture.GetDepthSurface() != nullptr;
}

// The texture id under which the shaders sample the depth buffer as it is:
// single-sampled depth kept in a texture. 0 when they cannot.
TextureID SampleableDepthID(const RenderTexture& texture)
{
    if (texture.GetSampleCount() > 1)
        return 0;
    if (texture.DepthUsesSecondaryID())
        return texture.GetSecondaryTextureID();
    return texture.IsDepthTexture() ? texture.GetTextureID() : 0;
}

class MarkerScope
{
public:
    explicit MarkerScope(GfxDevice& device) : m_Device(device)
    {
        ProfilerBegin(gBlitDepthMarker);
        m_Device.BeginProfileEvent(&gBlitDepthMarker);
    }
    ~MarkerScope()
    {
        m_Device.EndProfileEvent(&gBlitDepthMarker);
        ProfilerEnd(gBlitDepthMarker);
    }
    MarkerScope(const MarkerScope&) = delete;
    MarkerScope& operator=(const MarkerScope&) = delete;

private:
    GfxDevice& m_Device;
};

// Said once for each destination (the eyes ask for the same copies every frame).
void ReportImpossibleCopy(const RenderTexture& source, const RenderTexture& destination)
{
    const core::string message = Format("Depth cannot be copied from \"%s\" into \"%s\": the graphics device cannot sample its depth buffer",
                                        source.GetName(), destination.GetName());
    LogEntry entry = MakeLogEntry(message.c_str(), kLogModeError, kDepthBlitSourceFile, __LINE__);
    entry.instanceID = destination.GetInstanceID();
    entry.identifier = destination.GetInstanceID();
    SubmitLogEntryOnce(entry);
}

// One slice of the source's depth, resolved to one sample, in a temporary of
// the same size and depth format that the shaders can sample; null when the
// device cannot give one.
RenderTexture* ResolveDepth(GfxDevice& device, const RenderTexture& source, int32_t slice)
{
    RenderBufferManager* pool = RenderBufferManager::Get();
    if (!pool || !GetGraphicsCaps().hasDepthTexture)
        return nullptr;
    const RenderTextureDesc& from = source.GetRenderTextureDesc();
    RenderTextureDesc desc;
    desc.width = from.width;
    desc.height = from.height;
    desc.mipCount = 1;
    desc.colorFormat = kGraphicsFormatDepthAuto;
    desc.depthFormat = from.depthFormat;
    desc.flags = 0;
    RenderTexture* resolved = pool->GetTempBufferFromDesc(desc);
    if (!resolved)
        return nullptr;
    if (!resolved->Create() || SampleableDepthID(*resolved) == 0)
    {
        pool->ReleaseTempBuffer(resolved);
        return nullptr;
    }
    // Same format and size: the device copies it sample for texel.
    const RectInt whole(0, 0, from.width, from.height);
    device.BlitDepthSurface(source.GetDepthSurface(), slice < 0 ? 0 : slice, whole, resolved->GetDepthSurface(), 0, whole);
    return resolved;
}

// The depth texture as the material's "_MainTex", read over the region (or
// nothing bound for id 0).
void BindDepthTexture(Material& material, TextureID depth, int32_t dimension, const RenderTexture& owner, const Vector2f& scale,
                      const Vector2f& offset)
{
    FastTexturePropertyName names(PropertyIDFromName("_MainTex"));
    ShaderPropertySheet& sheet = material.GetPropertiesForWriting();
    if (depth == 0)
    {
        sheet.SetTextureBinding(names, nullptr);
        return;
    }
    ShaderTextureBinding binding;
    binding.textureID = int32_t(depth);
    binding.dimension = dimension;
    const Vector2f texel = owner.GetTexelSize();
    binding.texelSize = Vector4f(texel.x, texel.y, float(owner.GetDataWidth()), float(owner.GetDataHeight()));
    binding.hdrDecode = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    sheet.SetTextureBinding(names, &binding);
    sheet.SetTextureScaleOffset(names, scale.x, scale.y, offset.x, offset.y);
}

// Draws the kind's material over the destination's region (the active
// target's viewport), the source bound by the caller or, given, by the blit.
void DrawDepthBlit(int32_t kind, int32_t slice, RenderTexture* boundSource, RenderTexture& destination, int32_t destinationSlice,
                   const RectInt& region, const Vector2f& scale, const Vector2f& offset, Material& material)
{
    if (kind == kBlitTexArraySliceToDepth || kind == kBlitTexArraySliceToDepthMSAA)
        material.SetFloat(PropertyIDFromName("_ArraySliceIndex"), float(slice));
    RenderTexture::SetActive(&destination, 0, -1, destinationSlice, 0);
    GetGfxDevice().SetViewport(region);
    BlitWithMaterial(GetBlitPassContext(), boundSource, &destination, destinationSlice, material, -1, kBlitBindSource | kBlitKeepViewport,
                     -1, scale, offset);
}
} // namespace

int32_t GetDepthBlitKind(const RenderTexture& source)
{
    int32_t kind = kBlitToDepthMSAA;
    if (!HasDepthBuffer(source))
        kind -= 1;
    if (source.GetTextureDimension() == kTexDim2DArray)
        kind += 2;
    return kind;
}

void BlitDepth(RenderTexture* source, const Vector2f& sourceOffset, const Vector2f& sourceScale, int32_t sourceSlice,
               RenderTexture* destination, const Vector2f& destinationOffset, const Vector2f& destinationScale, int32_t destinationSlice)
{
    if (!source || !destination || source == destination || !IsGfxDeviceCreated())
        return;
    if (!source->IsCreated() || !destination->IsCreated() || !HasDepthBuffer(*destination))
        return;
    GfxDevice& device = GetGfxDevice();
    MarkerScope scope(device);
    const RenderTextureDesc& to = destination->GetRenderTextureDesc();
    const RectInt toRegion = PixelRegion(destinationOffset, destinationScale, to.width, to.height);
    const int32_t kind = GetDepthBlitKind(*source);
    if (kind == kBlitToDepth || kind == kBlitTexArraySliceToDepth)
    {
        // The source's first channel holds the depth.
        if (Material* material = GetBlitMaterial(kind))
            DrawDepthBlit(kind, sourceSlice, source, *destination, destinationSlice, toRegion, sourceScale, sourceOffset, *material);
        return;
    }
    // The source's depth buffer, resolved first where the shaders cannot read it as it is.
    const RenderTexture* read = source;
    int32_t readKind = kind;
    int32_t readSlice = sourceSlice;
    RenderTexture* resolved = nullptr;
    if (SampleableDepthID(*source) == 0)
    {
        resolved = ResolveDepth(device, *source, sourceSlice);
        if (!resolved)
        {
            ReportImpossibleCopy(*source, *destination);
            return;
        }
        read = resolved;
        readKind = kBlitToDepthMSAA;
        readSlice = 0;
    }
    if (Material* material = GetBlitMaterial(readKind))
    {
        BindDepthTexture(*material, SampleableDepthID(*read), read->GetTextureDimension(), *read, sourceScale, sourceOffset);
        DrawDepthBlit(readKind, readSlice, nullptr, *destination, destinationSlice, toRegion, sourceScale, sourceOffset, *material);
        // The material keeps no depth texture that may be gone by its next use.
        BindDepthTexture(*material, 0, 0, *read, sourceScale, sourceOffset);
    }
    if (resolved)
        RenderBufferManager::Get()->ReleaseTempBuffer(resolved);
}

void BlitEyeDepths(RenderTexture* left, RenderTexture* right, RenderTexture* leftDestination, RenderTexture* rightDestination)
{
    if (!left)
        return;
    const Vector2f origin(0.0f, 0.0f), whole(1.0f, 1.0f);
    if (left->GetTextureDimension() == kTexDim2DArray)
    {
        BlitDepth(left, origin, whole, 0, leftDestination, origin, whole, 0);
        BlitDepth(left, origin, whole, 1, leftDestination, origin, whole, 1);
        return;
    }
    BlitDepth(left, origin, whole, 0, leftDestination, origin, whole, 0);
    if (right && right != left)
        BlitDepth(right, origin, whole, 0, rightDestination, origin, whole, 0);
}
