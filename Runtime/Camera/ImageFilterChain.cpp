// The chain of a camera's image filters: each filter reads the previous
// result and writes a pooled temporary, the last one the destination.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilterTargets.h"
#include "Runtime/Kavex/ImageFilters.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureBlit.h"
#include "Runtime/Math/RectRounding.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"

namespace
{
// Compared with GetActiveColorSpace() to decide whether a temporary between filters gets the sRGB
// variant of its format.
constexpr int32_t kImageFilterLinearColorSpace = 1;

// One marker serves both the chain and the filters inside it, so a chain of three filters records
// four samples under this name, three nested in the first.
ProfilerMarker gImageEffectsMarker(kProfilerCategoryRender, "Camera.ImageEffects");

// The marker, on the profiler and the device, for the chain and for each filter.
class ImageEffectsMarkedScope
{
public:
    // The profiler sample opens while the members are initialised, before the device event begins.
    // The destructor body ends the device event before m_Sample is destroyed, so the two stay
    // nested.
    explicit ImageEffectsMarkedScope(GfxDevice& device) : m_Device(device), m_Sample(gImageEffectsMarker)
    {
        m_Device.BeginProfileEvent(&gImageEffectsMarker);
    }
    ~ImageEffectsMarkedScope() { m_Device.EndProfileEvent(&gImageEffectsMarker); }
    // A copy would end the same device event a second time.
    ImageEffectsMarkedScope(const ImageEffectsMarkedScope&) = delete;
    ImageEffectsMarkedScope& operator=(const ImageEffectsMarkedScope&) = delete;

private:
    GfxDevice& m_Device;
    ProfilerAutoSample m_Sample;
};

// A multisampled target keeps and resolves what is drawn last into it.
void SetImageFilterStoreFlags(GfxDevice& device, RenderTexture* target)
{
    // A null target stands for the back buffer, whose surfaces come from the device.
    RenderSurfaceBase* color = target ? target->GetColorSurface() : device.GetBackBufferColorSurface();
    RenderSurfaceBase* depth = target ? target->GetDepthSurface() : device.GetBackBufferDepthSurface();
    if (!color || color->samples < 2)
        return;
    color->storeAction = kStoreActionStoreAndResolve;
    if (depth)
        depth->storeAction = kStoreActionStore;
}

// Tile-based GPUs need not load what is about to be overwritten.
void DiscardImageFilterTarget(GfxDevice& device, RenderTexture* target)
{
    // The texture must exist before its surface can be discarded, so it is created here. A null
    // target or a failed creation skips the discard.
    if (!target || !target->Create())
        return;
    RenderSurfaceBase* color = target->GetColorSurface();
    if (!color || color->backBuffer)
        return;
    RenderSurfaceHandle handle{color};
    device.DiscardContents(handle);
}

// Gives -1, meaning the whole array, for a 2D array target, and 0 for other textures and for the
// back buffer.
int32_t ImageFilterAllSlices(const RenderTexture* target)
{
    return target && target->GetRenderTextureDesc().dimension == kTexDim2DArray ? -1 : 0;
}

bool IsImageFilterArrayTexture(const RenderTexture* texture)
{
    return texture && texture->GetRenderTextureDesc().dimension == kTexDim2DArray;
}

// Unit scale and zero offset copy the full image. Callers vary only the destination slice and the
// blit flags.
void CopyForImageFilters(ShaderPassContext& context, RenderTexture* source, RenderTexture* destination, int32_t destinationSlice,
                         uint32_t flags)
{
    BlitTexture(context, source, destination, -1, destinationSlice, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), flags);
}

void RunImageFilter(GfxDevice& device, const ImageFilter& filter, RenderTexture* source, RenderTexture* destination)
{
    // Nests inside the scope the chain has already opened, which gives this filter a sample of its
    // own.
    ImageEffectsMarkedScope marked(device);
    if (destination)
        destination->Create();
    if (filter.callback)
        filter.callback(filter.component, source, destination);
}

// No filters between different ends: the source copied into the destination,
// over the camera's pixel rectangle when the camera is the last of its stack.
void CopyWithoutImageFilters(GfxDevice& device, ShaderPassContext& context, RenderTexture* source, RenderTexture* destination)
{
    SetImageFilterStoreFlags(device, destination);
    DiscardImageFilterTarget(device, destination);
    const int32_t allSlices = ImageFilterAllSlices(destination);
    // The copy below may change the viewport in either branch, so it is saved here and put back at
    // the end.
    const RectInt viewport = device.GetViewport();
    const Camera* camera = GetImageFilterCamera();
    if (destination && camera && IsImageFilterCameraLastOfStack())
    {
        // The rectangle must be set before the blit, and kBlitKeepViewport asks the blit to leave
        // it in place when it binds the destination.
        device.SetViewport(RoundRectfToRectInt(camera->GetScreenViewportRect()));
        CopyForImageFilters(context, source, destination, allSlices, kBlitSetTarget | kBlitKeepViewport);
    }
    else
    {
        CopyForImageFilters(context, source, destination, allSlices, kBlitSetTarget);
    }
    device.SetViewport(viewport);
}

// A null current is the back buffer, which has no descriptor to imitate, so the temporary takes
// the camera's size instead. Otherwise it copies the shape of current, without dynamic scaling
// when the filter that will read it runs after scaling.
RenderTexture* NextImageFilterTemporary(const RenderTexture* current, bool hdr, bool nextAfterScale)
{
    if (!current)
        return GetImageFilterCameraSizedTemporary(false, hdr);
    return GetImageFilterTemporary(current->GetRenderTextureDesc(), hdr, nextAfterScale, GetActiveColorSpace() == kImageFilterLinearColorSpace);
}
} // namespace

void RenderImageFilterChain(ShaderPassContext& context, RenderTexture* source, RenderTexture* destination,
                            const dynamic_array<ImageFilter>& filters)
{
    if (!IsGfxDeviceCreated())
        return;
    const size_t count = filters.size();
    // With no filters and the same texture at both ends, the image is already where it belongs.
    if (count == 0 && source == destination)
        return;
    GfxDevice& device = GetGfxDevice();
    ImageEffectsMarkedScope marked(device);
    if (count == 0)
    {
        CopyWithoutImageFilters(device, context, source, destination);
        return;
    }
    // A null source counts as not HDR, so the temporaries then use the LDR camera format.
    bool hdr = source && IsFloatFormat(uint32_t(source->GetRenderTextureDesc().colorFormat));

    RenderTexture* current = source;
    // An after-scale filter never reads a dynamically scaled texture.
    if (filters[0].type == kImageFilterAfterScale && !(source == destination && count == 1))
    {
        // The unscaled copy takes the place of source as the first input. Being a pooled
        // temporary, it is released once the first filter has read it.
        RenderTexture* unscaled = GetImageFilterCameraSizedTemporary(IsImageFilterArrayTexture(source), hdr);
        DiscardImageFilterTarget(device, unscaled);
        CopyForImageFilters(context, source, unscaled, 0, kBlitSetTarget);
        current = unscaled;
    }

    // Runs all filters but the last. With three filters, the first writes temporary A, the second
    // reads A and writes B, and the code after the loop reads B. With one filter the body does not
    // run.
    for (size_t i = 0; i + 1 < count; ++i)
    {
        // Once a filter has turned the image into LDR, hdr stays false for the rest of the chain.
        hdr = hdr && !filters[i].transformsToLDR;
        // The type tested is that of filter i + 1, because that is the filter which reads this
        // temporary.
        RenderTexture* next = NextImageFilterTemporary(current, hdr, filters[i + 1].type == kImageFilterAfterScale);
        DiscardImageFilterTarget(device, next);
        RunImageFilter(device, filters[i], current, next);
        // The source belongs to the caller and must not go back to the pool. A temporary goes back
        // only after the filter reading it has run.
        if (current != source)
            ReleaseImageFilterTemporary(current);
        current = next;
    }

    // The last filter writes the destination, unless it would read it too.
    const ImageFilter& last = filters[count - 1];
    RenderTexture* target = destination;
    RenderTexture* extra = nullptr;
    // Happens when one filter runs with the same texture at both ends, or with the back buffer
    // (null) at both. The filter then writes extra, which is copied to the destination afterwards.
    // With two or more filters, current is a temporary by now.
    if (current == destination)
    {
        extra = destination ? GetImageFilterTemporary(destination->GetRenderTextureDesc(), hdr, last.type == kImageFilterAfterScale, false)
                            : GetImageFilterCameraSizedTemporary(false, hdr);
        target = extra;
    }
    SetImageFilterStoreFlags(device, target);
    DiscardImageFilterTarget(device, target);
    RunImageFilter(device, last, current, target);
    if (current != source)
        ReleaseImageFilterTemporary(current);

    if (extra)
    {
        // The destination was not prepared above, since target was extra, so its store flags and
        // discard are handled here before the copy.
        SetImageFilterStoreFlags(device, destination);
        DiscardImageFilterTarget(device, destination);
        CopyForImageFilters(context, extra, destination, ImageFilterAllSlices(destination), kBlitSetTarget);
        ReleaseImageFilterTemporary(extra);
    }
}

RenderTexture* RenderImageFiltersOpaque(const ImageFilters& filters, ShaderPassContext& context)
{
    // The same target is source and destination, so the filtered image ends up where the opaque
    // geometry was drawn.
    RenderTexture* target = GetImageFilterStackTarget(true);
    RenderImageFilterChain(context, target, target, filters.GetOpaqueFilters());
    return GetOrCreateImageFilterCameraTarget();
}

RenderTexture* RenderImageFiltersFinal(const ImageFilters& filters, ShaderPassContext& context)
{
    RenderTexture* source = GetImageFilterStackTarget(true);
    RenderTexture* destination = GetImageFilterStackTarget(false);
    // The destination takes over the source's orientation before any filter runs. With the back
    // buffer at either end there is nothing to carry over.
    if (destination && source)
        destination->SetNotFlipped(source->IsNotFlipped());
    RenderImageFilterChain(context, source, destination, filters.GetFilters());
    // The last camera of the stack hands on the stack's final target. An earlier one hands on the
    // camera target that later rendering continues in.
    return IsImageFilterCameraLastOfStack() ? GetImageFilterFinalTarget() : GetOrCreateImageFilterCameraTarget();
}
