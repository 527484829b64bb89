// The CPU decode format of compressed textures follows what the device samples.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/DecompressedTextureFormat.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace DecompressedTextureFormatTests
{
// The result depends on the codec and on one sampling capability for that codec. BC6H widens to
// half floats and ignores shared exponent support; HDR ASTC does the reverse. Without its own
// capability, an HDR codec falls back to RGBA32, and the LDR codecs give RGBA32 even when both are
// present.
TEST(DecompressedTextureFormat, WideFormatsOnlyForHDRCodecsTheDeviceCanSample)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The capabilities are shared by the whole process and are changed through the reference, so a
    // full copy is kept for restoring them.
    const GraphicsCaps saved = caps;
    struct Case
    {
        int32_t format;
        bool halfSamples, sharedExponentSamples;
        int32_t expected;
    };
    const Case cases[] = {
        {kTexFormatBC6H, true, false, kTexFormatRGBAHalf},
        {kTexFormatBC6H, false, true, kTexFormatRGBA32},
        {kTexFormatASTC_HDR_4x4, false, true, kTexFormatRGB9e5Float},
        {kTexFormatASTC_HDR_12x12, true, true, kTexFormatRGB9e5Float},
        {kTexFormatASTC_HDR_4x4, true, false, kTexFormatRGBA32},
        {kTexFormatASTC_4x4, true, true, kTexFormatRGBA32},
        {kTexFormatETC2_RGBA8, true, true, kTexFormatRGBA32},
        {kTexFormatDXT5, true, true, kTexFormatRGBA32},
    };
    for (const Case& c : cases)
    {
        caps.formatUsages[48] = c.halfSamples ? 1u : 0u;
        caps.formatUsages[73] = c.sharedExponentSamples ? 1u : 0u;
        EXPECT_EQ(GetDecompressedTextureFormat(c.format), c.expected) << c.format;
    }
    // EXPECT failures do not leave the function, so the restore is reached even when a row fails.
    caps = saved;
}
} // namespace DecompressedTextureFormatTests
