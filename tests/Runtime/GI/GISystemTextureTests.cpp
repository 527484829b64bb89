// GI system textures: name, format, lightmap format, sampling and zeroed
// pixels per kind, the RGBM fallback for irradiance, and unknown kinds.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/GI/GISystemTexture.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "tests/Runtime/GI/GIDeviceTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace GISystemTextureTests
{
// Index of the RGB9e5 format in the formatUsages table of the graphics caps.
constexpr uint32_t kRGB9E5 = 73;

class GISystemTexture : public GIDeviceTest
{
protected:
    // Changes only the sampling bit of this format and keeps its other usage bits, so a test can
    // choose which irradiance format gets built.
    void SetRGB9E5Sampling(bool on)
    {
        uint32_t& usages = GetGraphicsCaps().formatUsages[kRGB9E5];
        usages = on ? (usages | (1u << FormatUsage::kSample)) : (usages & ~(1u << FormatUsage::kSample));
    }
};

// Builds one texture for each row and checks everything that depends on its kind, then what all
// kinds share: clamped wrapping, the hide flags and zeroed pixels.
TEST_F(GISystemTexture, KindsSetNameFormatAndSampling)
{
    struct Case
    {
        GITextureType type;
        bool rgb9e5Samples;
        const char* suffix;
        int32_t format, lightmapFormat, colorSpace, filter;
    };
    // Irradiance appears twice, since it alone is tested with RGB9e5 sampling both on and off.
    // With sampling off it becomes RGBA32 with lightmap format 9, and its name says RGBM.
    const Case cases[] = {
        {kGITextureAlbedo, true, " Albedo", kTexFormatRGBA32, 0, 1, kTexFilterPoint},
        {kGITextureEmissive, true, " Emissive fp16", kTexFormatRGBAHalf, 0, 0, kTexFilterPoint},
        {kGITextureIrradiance, true, " Irradiance RGB9e5", kTexFormatRGB9e5Float, 0, 0, kTexFilterBilinear},
        {kGITextureIrradiance, false, " Irradiance RGBM", kTexFormatRGBA32, 9, 0, kTexFilterBilinear},
        {kGITextureBaked, true, " Baked", kTexFormatRGBA32, 2, 1, kTexFilterBilinear},
        {kGITextureBakedAlbedo, true, " Baked Albedo", kTexFormatARGB32, 0, 1, kTexFilterPoint},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.suffix);
        // Has to be set before the texture is built, because the format is picked during the
        // build.
        SetRGB9E5Sampling(test.rgb9e5Samples);
        Texture2D* texture = BuildSystemTexture(64, 32, test.type);
        ASSERT_NE(texture, nullptr);
        // The name is made of the size and the kind's suffix, for example "Quarn GI (64x32)
        // Albedo".
        EXPECT_EQ(std::string(texture->GetName()), std::string("Quarn GI (64x32)") + test.suffix);
        EXPECT_EQ(texture->GetTextureFormat(), test.format);
        EXPECT_EQ(texture->GetLightmapFormat(), test.lightmapFormat);
        EXPECT_EQ(texture->GetColorSpace(), test.colorSpace);
        EXPECT_EQ(texture->GetTextureSettings().filterMode, test.filter);
        EXPECT_EQ(texture->GetTextureSettings().wrapU, kTexWrapClamp);
        EXPECT_EQ(texture->GetTextureSettings().wrapV, kTexWrapClamp);
        EXPECT_EQ(texture->GetHideFlags(), 61u);
        const SharedTextureData* pixels = texture->GetPixelData();
        ASSERT_NE(pixels, nullptr);
        // Checks every byte of the image and stops at the first that is not zero, so a failure
        // does not print thousands of lines.
        for (size_t i = 0; i < pixels->imageSize; ++i)
            ASSERT_EQ(pixels->data[i], 0) << i;
        DestroySingleObject(texture);
    }
}

// A kind outside the handled ones still yields a usable texture: one message is logged, the format
// is RGBA32 and the name ends after the size, with no suffix.
TEST_F(GISystemTexture, UnknownKindLogsAndBuildsRGBA32UnderTheGivenLabel)
{
    ScopedLogCapture capture;
    const MemLabelId label = kMemGI;
    Texture2D* texture = BuildSystemTexture(8, 4, GITextureType(8), &label);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Explicitly handle all the GI texture types in BuildSystemTexture.");
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGBA32);
    EXPECT_EQ(std::string(texture->GetName()), "Quarn GI (8x4)");
    ASSERT_NE(texture->GetPixelData(), nullptr);
    // The label passed by pointer has to reach the pixel allocation, so that the memory is counted
    // under it.
    EXPECT_EQ(texture->GetPixelData()->label.identifier, kMemGI.identifier);
    DestroySingleObject(texture);
}
}
