/*
 * Picks the CPU decode target by testing BC6H, then the HDR ASTC range, against what the device
 * can sample.
 */
#include "Runtime/GfxDevice/DecompressedTextureFormat.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr uint32_t kGraphicsFormatRGBA16SFloat = 48;
constexpr uint32_t kGraphicsFormatRGB9E5UFloat = 73;
constexpr int32_t kSampleUsage = 0;
} // namespace

int32_t GetDecompressedTextureFormat(int32_t textureFormat)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (textureFormat == kTexFormatBC6H && caps.IsFormatSupported(kGraphicsFormatRGBA16SFloat, kSampleUsage))
        return kTexFormatRGBAHalf;
    // Relies on the HDR ASTC formats being numbered consecutively. An HDR source whose wide format
    // is not supported falls through to RGBA32.
    if (textureFormat >= kTexFormatASTC_HDR_4x4 && textureFormat <= kTexFormatASTC_HDR_12x12 &&
        caps.IsFormatSupported(kGraphicsFormatRGB9E5UFloat, kSampleUsage))
        return kTexFormatRGB9e5Float;
    return kTexFormatRGBA32;
}
