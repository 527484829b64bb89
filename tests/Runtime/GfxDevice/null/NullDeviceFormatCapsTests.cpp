#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/NullDeviceFormatCaps.h"

namespace NullDeviceFormatCapsTests
{
TEST(NullDeviceFormatCaps, TheConvertedTextureFormatsSupportEveryUsageAndNothingElseDoes)
{
    GraphicsCaps caps;
    FillNullDeviceFormatCaps(caps);
    for (int32_t textureFormat : {1, 3, 4, 5, 7, 9, 13, 14, 15, 16, 17, 18, 19, 20, 22, 62, 63})
        for (bool sRGB : {false, true})
        {
            const uint32_t format = GetGraphicsFormatColumn(textureFormat, sRGB);
            // Format 0 has to be left out here, because the loop further down expects it to be
            // unsupported.
            if (format == 0)
                continue;
            for (int32_t usage : {0, 4, 7, 15})
                EXPECT_TRUE(caps.IsFormatSupported(format, usage)) << textureFormat << " " << usage;
        }
    for (uint32_t format : {0u, 2u, 97u, 101u, 90u, 142u, 151u})
        EXPECT_FALSE(caps.IsFormatSupported(format, 0)) << format;
    // The record names no stand-ins: DXT1 falls back along its description to RGBA8.
    EXPECT_EQ(caps.FindCompatibleFormat(97, 0), 8u);
    EXPECT_EQ(caps.GetDefaultFormat(kDefaultFormatLDR), 8u);
    EXPECT_EQ(caps.GetDefaultFormat(kDefaultFormatHDR), 0u);
    EXPECT_EQ(caps.maxTextureSize, 16384);
    EXPECT_EQ(caps.maxCubeMapSize, 16384);
    EXPECT_EQ(caps.maxTexture3DSize, 2048);
    EXPECT_EQ(caps.maxTextureArraySlices, 2048);
    EXPECT_TRUE(caps.has3DTexture && caps.hasTextureArrays && caps.hasCubeArrayTextures);

    // A compatible format stands in only when asked for (mode 1).
    caps.formatUsages[8] = 0;
    caps.compatibleFormats[8] = 59;
    EXPECT_FALSE(caps.IsFormatSupported(8, 0));
    EXPECT_TRUE(caps.IsFormatSupported(8, 0, 1));
}
} // namespace NullDeviceFormatCapsTests
