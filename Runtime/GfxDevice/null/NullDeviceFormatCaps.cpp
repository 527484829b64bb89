/*
 * Fills a GraphicsCaps with fixed values, without asking a driver. The usage and compatibility
 * tables are cleared first, so nothing from an earlier fill survives outside the listed formats.
 */
#include "Runtime/GfxDevice/null/NullDeviceFormatCaps.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr int32_t kSupportedTextureFormats[] = {1, 3, 4, 5, 7, 9, 13, 14, 15, 16, 17, 18, 19, 20, 22, 62, 63};
} // namespace

void FillNullDeviceFormatCaps(GraphicsCaps& caps)
{
    for (uint32_t& usages : caps.formatUsages)
        usages = 0;
    for (uint32_t& compatible : caps.compatibleFormats)
        compatible = 0;
    for (int32_t textureFormat : kSupportedTextureFormats)
    {
        // Both columns, whatever the colour space; format 0 stays unsupported.
        caps.formatUsages[GetGraphicsFormatColumn(textureFormat, false)] = ~0u;
        caps.formatUsages[GetGraphicsFormatColumn(textureFormat, true)] = ~0u;
    }
    // Runs after the loop, so format 0 ends up cleared even if a column lookup above answered 0.
    caps.formatUsages[0] = 0;
    for (uint32_t& format : caps.defaultFormats)
        format = 0;
    // Colour space 1 selects format 4, and every other value selects 8.
    caps.defaultFormats[kDefaultFormatLDR] = GetActiveColorSpace() == 1 ? 4u : 8u;
    caps.maxTextureSize = 16384;
    caps.maxCubeMapSize = 16384;
    caps.maxTexture3DSize = 2048;
    caps.maxTextureArraySlices = 2048;
    caps.has3DTexture = true;
    caps.hasTextureArrays = true;
    caps.hasCubeArrayTextures = true;
    caps.maxRenderTextureSize = 16384;
}
