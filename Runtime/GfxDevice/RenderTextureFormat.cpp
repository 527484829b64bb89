/*
 * Resolves a coarse format and read/write mode to a precise format by settling sRGB or linear
 * first, and finds depth-stencil formats by probing the current caps in order of preference.
 */
#include "Runtime/GfxDevice/RenderTextureFormat.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr int32_t kDepthClass1Candidates[] = {90, 92, 94};
constexpr int32_t kDepthClass2Candidates[] = {92, 94};

template <int32_t kCount>
int32_t FirstSupported(const int32_t (&candidates)[kCount])
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    for (const int32_t format : candidates)
    {
        if (caps.IsFormatSupported(static_cast<uint32_t>(format), kGraphicsFormatUsageRender))
            return format;
    }
    // No candidate can be rendered to; the result equals that of class 0, so callers cannot tell
    // the two apart.
    return 0;
}
} // namespace

int32_t GetGraphicsFormatForRenderTexture(int32_t format, int32_t readWrite)
{
    const bool sRGB = readWrite == kRenderTextureReadWriteSRGB ||
                      (readWrite == kRenderTextureReadWriteDefault && GetActiveColorSpace() == 1);
    return static_cast<int32_t>(GetGraphicsFormatFromRenderTextureFormat(format, sRGB));
}

int32_t GetDepthStencilFormatForDepthClass(int32_t depthClass)
{
    if (depthClass == 0)
        return 0;
    // With 90 and 92 both supported, class 1 gets 90 while class 2, whose list lacks 90, gets 92.
    return depthClass == 2 ? FirstSupported(kDepthClass2Candidates) : FirstSupported(kDepthClass1Candidates);
}
