#include "Runtime/Camera/DepthBlit.h"
#include <cmath>
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureBlit.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/Material.h"

namespace
{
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
    if (!source->IsCreated() || !destination->IsCreated() || !destination->GetDepthSurface())
        return;
    GfxDevice& device = GetGfxDevice();
    MarkerScope scope(device);
    const RenderTextureDesc& from = source->GetRenderTextureDesc();
    const RenderTextureDesc& to = destination->GetRenderTextureDesc();
    const RectInt fromRegion = PixelRegion(sourceOffset, sourceScale, from.width, from.height);
    const RectInt toRegion = PixelRegion(destinationOffset, destinationScale, to.width, to.height);
    const int32_t kind = GetDepthBlitKind(*source);
    if (kind == kBlitToDepthMSAA || kind == kBlitTexArraySliceToDepthMSAA)
    {
        // The source's depth buffer itself: the device copies it texel for texel.
        device.BlitDepthSurface(source->GetDepthSurface(), sourceSlice, fromRegion, destination->GetDepthSurface(), destinationSlice, toRegion);
        return;
    }
    // The source's first channel holds the depth: drawn into the destination's depth.
    Material* material = GetBlitMaterial(kind);
    if (!material)
        return;
    if (kind == kBlitTexArraySliceToDepth)
        material->SetFloat(PropertyIDFromName("_ArraySliceIndex"), float(sourceSlice));
    RenderTexture::SetActive(destination, 0, -1, destinationSlice, 0);
    device.SetViewport(toRegion);
    BlitWithMaterial(GetBlitPassContext(), source, destination, destinationSlice, *material, -1, kBlitBindSource | kBlitKeepViewport, -1,
                     sourceScale, sourceOffset);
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
