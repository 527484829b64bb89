// The device-information masks over a fake capability record and fake
// device answers, and the graphics version text without its driver.
#include <gtest/gtest.h>
#include "Modules/QuarnAnalytics/Public/CoreStats/DeviceIdentity.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/DeviceInfoFlags.h"
#include "Runtime/GfxDevice/GfxThreadingMode.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

using namespace QuarnEngine::Analytics;

namespace
{
void SupportFormatUsage(GraphicsCaps& caps, uint32_t format, int32_t usage)
{
    caps.formatUsages[format] |= 1u << usage;
}

TEST(DeviceInfoFlagsTest, SensorFlagsFollowTheDeviceAnswers)
{
    const AnalyticsDeviceQueries* previous = GetAnalyticsDeviceQueries();
    SetAnalyticsDeviceQueries(nullptr);
    EXPECT_EQ(GetSensorFlags(), 0x86u) << "bits 1, 2 and 7 set, 3 clear";
    AnalyticsDeviceQueries everything = {};
    everything.gyroAvailable = [] { return true; };
    everything.multiTouchEnabled = [] { return true; };
    everything.iPhoneModel = [] { return true; };
    everything.touchPressureSupported = [] { return true; };
    SetAnalyticsDeviceQueries(&everything);
    EXPECT_EQ(GetSensorFlags(), 0xF7u) << "bit 3 stays clear";
    SetAnalyticsDeviceQueries(previous);
}

TEST(DeviceInfoFlagsTest, MasksReadTheCapabilityRecord)
{
    GraphicsCaps caps;
    caps.hasNativeShadowMap = false;
    caps.hasDepthTexture = false;
    EXPECT_EQ(GetDeviceFlags(caps), (1u << 6) | (1u << 11) | (1u << 30) | (1u << 31));
    caps.hasNativeShadowMap = true;
    caps.hasDepthTexture = true;
    EXPECT_EQ(GetDeviceFlags(caps), (1u << 6) | (1u << 11) | (1u << 24) | (1u << 25) | (1u << 30) | (1u << 31));

    EXPECT_EQ(GetTextureFormatFlags(caps), 0x11u);
    EXPECT_EQ(GetRenderTargetFlags(caps), 0x1u);
    // Sampling (usage 0) feeds the texture mask, rendering (usage 4) the render-target one.
    SupportFormatUsage(caps, 101, FormatUsage::kSample);
    SupportFormatUsage(caps, 49, FormatUsage::kSample);
    SupportFormatUsage(caps, 142, FormatUsage::kRender);
    SupportFormatUsage(caps, 46, FormatUsage::kRender);
    SupportFormatUsage(caps, 113, FormatUsage::kRender);
    caps.hasRenderTargetsOfAnyFormat = true;
    EXPECT_EQ(GetTextureFormatFlags(caps), 0x11u | (1u << 1) | (1u << 9));
    EXPECT_EQ(GetRenderTargetFlags(caps), 0x1u | (1u << 1) | (1u << 7) | (1u << 8));
}

TEST(DeviceInfoFlagsTest, FeatureFlagsKeepTheirPairsAndConditions)
{
    GraphicsCaps caps;
    caps.hasInstancing = false;
    caps.hasMultiSample = false;
    caps.hasAsyncReadback = false;
    caps.hasBlendMinMax = true;
    caps.hasSRGBReadWrite = false;
    GraphicsFeatureState state;
    const uint32_t pairs = (1u << 0) | (1u << 4) | (1u << 11) | (1u << 14) | (1u << 18);
    EXPECT_EQ(GetGraphicsFeatureFlags(caps, state), pairs) << "the lower bit of each pair is always set";

    state.threadingMode = kGfxThreadingModeThreaded;
    EXPECT_EQ(GetGraphicsFeatureFlags(caps, state), pairs | (1u << 15));
    state.threadingMode = kGfxThreadingModeNonThreaded;
    EXPECT_EQ(GetGraphicsFeatureFlags(caps, state), pairs);

    caps.hasBlendMinMax = false;
    EXPECT_EQ(GetGraphicsFeatureFlags(caps, state), pairs | (1u << 21)) << "set for the missing capability";
    caps.hasBlendMinMax = true;

    caps.hasInstancing = true;
    SupportFormatUsage(caps, 46, FormatUsage::kRender);
    EXPECT_EQ(GetGraphicsFeatureFlags(caps, state), pairs | (1u << 1)) << "bit 19 needs a running device";
    state.deviceRunning = true;
    EXPECT_EQ(GetGraphicsFeatureFlags(caps, state), pairs | (1u << 1) | (1u << 19));

    caps.hasShadows = true;
    caps.hasShadowSoftFilter = true;
    EXPECT_EQ(GetGraphicsFeatureFlags(caps, state) & (1u << 22), 0u) << "only with the build's shadows";
    state.buildHasShadows = true;
    EXPECT_NE(GetGraphicsFeatureFlags(caps, state) & (1u << 22), 0u);
    EXPECT_EQ(GetGraphicsFeatureFlags(caps, state) >> 23, 0u) << "23 bits";
}

TEST(DeviceInfoFlagsTest, GraphicsVersionLosesTheDriverTextAfterTheStart)
{
    struct Case
    {
        const char* version;
        const char* driver;
        const char* expected;
    };
    const Case cases[] = {
        {"OpenGL ES 3.2 Mesa 23.1", "Mesa 23.1", "OpenGL ES 3.2"},
        {"OpenGL ES 3.2 Mesa 23.1 (core)", "Mesa 23.1", "OpenGL ES 3.2 (core)"},
        {"Mesa 23.1 OpenGL ES 3.2", "Mesa 23.1", "Mesa 23.1 OpenGL ES 3.2"},
        {"OpenGL ES 3.2", "Mesa 23.1", "OpenGL ES 3.2"},
        {"OpenGL ES 3.2", "", "OpenGL ES 3.2"},
        {" Mesa", "Mesa", " Mesa"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetGraphicsVersionText(c.version, c.driver), core::string(c.expected)) << c.version << " / " << c.driver;
}
} // namespace
