// A texture's sampling settings as the device gets them: anisotropy within
// the global limits, filter and wrap fallbacks, consistency, the limits'
// reports and the stored form of both versions.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/TextureSamplerParams.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/NullDeviceFormatCaps.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Support/LogCapture.h"

namespace TextureSettingsTests
{
// Works on the global caps object that GetGraphicsCaps hands out by reference, so a test may
// change a cap and the next MakeSamplerParams call sees it. Caps and anisotropy limits outlive a
// test, and for that reason TearDown puts both back.
class TextureSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The copy has to come before the fill, which overwrites the same global object.
        m_Caps = GetGraphicsCaps();
        FillNullDeviceFormatCaps(GetGraphicsCaps());
    }
    void TearDown() override
    {
        // The limits are static, and one test leaves 0..32 behind, so the range 1..16 is set again
        // here.
        TextureSettings::SetAnisoLimits(1, 16);
        GetGraphicsCaps() = m_Caps;
    }
    GraphicsCaps m_Caps;
};

TEST_F(TextureSettingsTest, AnisotropyIsHeldToTheGlobalLimitsAndPointFilteringUsesOne)
{
    struct Case
    {
        int32_t filter, aniso, minimum, maximum, expected;
    };
    // With filter 1, level 9 passes through 1..16 and is cut to 4 by 2..4, while level 1 is raised
    // to 2. Level 0 gives 1 even under a minimum of 2, and so does filter 0 with level 9.
    const Case cases[] = {{1, 9, 1, 16, 9}, {1, 9, 2, 4, 4}, {1, 1, 2, 4, 2}, {1, 0, 2, 4, 1}, {0, 9, 1, 16, 1}, {2, 20, 1, 16, 16}};
    for (const Case& c : cases)
    {
        TextureSettings::SetAnisoLimits(c.minimum, c.maximum);
        TextureSettings settings;
        settings.filterMode = c.filter;
        settings.anisoLevel = c.aniso;
        EXPECT_EQ(settings.MakeSamplerParams(2, true, 0, 2, false).anisoLevel, c.expected) << c.aniso << " in " << c.minimum << ".." << c.maximum;
    }
}

TEST_F(TextureSettingsTest, WrapsAndFiltersFallBackToWhatTheDeviceAndTheTextureAllow)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    TextureSettings settings;
    settings.filterMode = kTexFilterTrilinear;
    settings.wrapU = 7;
    settings.wrapV = kTexWrapMirror;
    settings.wrapW = kTexWrapRepeat;
    caps.hasMirrorOnce = true;
    // At 2 the wraps are left alone although the last argument of the next call marks the size as
    // not a power of two; at 1, further down, the same argument makes a 2D texture clamp.
    caps.npotSupport = 2;
    GfxTextureSamplerParams params = settings.MakeSamplerParams(2, false, 1, 2, true);
    EXPECT_EQ(params.filterMode, kTexFilterBilinear) << "trilinear without mips";
    EXPECT_EQ(params.wrapU, kTexWrapMirrorOnce) << "7 is clamped to 3";
    EXPECT_EQ(params.colorSpace, 1);
    EXPECT_EQ(settings.MakeSamplerParams(2, true, 0, 2, true).filterMode, kTexFilterTrilinear);

    caps.npotSupport = 1;
    params = settings.MakeSamplerParams(2, true, 0, 2, true);
    EXPECT_EQ(params.wrapU + params.wrapV + params.wrapW, 3 * kTexWrapClamp) << "a 2D texture that is not a power of two clamps";
    params = settings.MakeSamplerParams(4, true, 0, 2, true);
    EXPECT_EQ(params.wrapV, kTexWrapMirror) << "a cube map keeps its wraps";

    caps.hasMirrorOnce = false;
    ScopedLogCapture capture;
    // The stored 7 is clamped to mirror once first and then replaced by mirror. V and W ask for
    // other modes, so one warning is logged.
    params = settings.MakeSamplerParams(4, true, 0, 2, false);
    EXPECT_EQ(params.wrapU, kTexWrapMirror);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Using mirror once texture wrap mode which is not supported by the platform. Using mirror wrap mode "
                                        "instead, check SystemInfo.supportsTextureWrapMirrorOnce before using.\n");
}

TEST_F(TextureSettingsTest, ConsistencyClampsFilterAndWrapsAndAnUnfilterableFormatGetsPointFiltering)
{
    TextureSettings settings;
    settings.filterMode = 5;
    settings.wrapU = -2;
    settings.wrapV = 9;
    settings.anisoLevel = 99;
    // CheckConsistency writes the clamped values back into the settings: 5 becomes 2, -2 becomes 0
    // and 9 becomes 3.
    settings.CheckConsistency();
    EXPECT_EQ(settings.filterMode, 2);
    EXPECT_EQ(settings.wrapU, 0);
    EXPECT_EQ(settings.wrapV, 3);
    EXPECT_EQ(settings.anisoLevel, 99) << "anisotropy is not checked";

    settings.RestrictFilterToFormat(kTexFormatRGBA32);
    EXPECT_EQ(settings.filterMode, 2) << "the null device filters RGBA32";
    // The whole usage mask is replaced, which leaves bit 0 alone and takes away the usage that let
    // the format be filtered.
    GetGraphicsCaps().formatUsages[GetGraphicsFormatColumn(kTexFormatRGBA32, false)] = 1u << 0;
    settings.RestrictFilterToFormat(kTexFormatRGBA32);
    EXPECT_EQ(settings.filterMode, kTexFilterPoint);
    settings.Reset();
    EXPECT_EQ(settings.filterMode, 1);
    EXPECT_EQ(settings.wrapV, 0);
}

TEST_F(TextureSettingsTest, LimitsOutsideTheRangeAreReportedAndStoredAsGiven)
{
    ScopedLogCapture capture;
    TextureSettings::SetAnisoLimits(0, 32);
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message, "gUserMinAniso < 1");
    EXPECT_EQ(capture.Entry(1).message, "gUserMaxAniso > 16");
    // Start values that differ from both limits show that the call writes both outputs.
    int32_t minimum = -1, maximum = -1;
    TextureSettings::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 32);
}

TEST_F(TextureSettingsTest, VersionOneDataHoldsOneWrapModeForEveryAxis)
{
    StoredTreeBuilder tree;
    tree.Open("Base", "GLTextureSettings", false, 1)
        .Leaf("m_FilterMode", "int", 4)
        .Leaf("m_Aniso", "int", 4)
        .Leaf("m_MipBias", "float", 4)
        .Leaf("m_WrapMode", "int", 4)
        .Close();
    // The bytes carry no field names, so the order and sizes of the Put calls must follow the
    // leaves above: filter 2, anisotropy 3, bias 0.5, wrap 1.
    StoredLayoutReader stored(tree, StoredBytes().Put<int32_t>(2).Put<int32_t>(3).Put<float>(0.5f).Put<int32_t>(1));
    TextureSettings settings;
    stored.Reader().TransferRoot(settings, "GLTextureSettings");
    EXPECT_EQ(settings.filterMode, 2);
    EXPECT_EQ(settings.anisoLevel, 3);
    EXPECT_EQ(settings.mipBias, 0.5f);
    EXPECT_EQ(settings.wrapU, 1);
    EXPECT_EQ(settings.wrapV, 1);
    EXPECT_EQ(settings.wrapW, 1);
}
} // namespace TextureSettingsTests
