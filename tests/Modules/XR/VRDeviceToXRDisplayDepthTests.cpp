// The eye targets' depth reaching the display's textures through the legacy
// VR device's stereo target resolve, on the OpenGL ES device over Mesa, read
// back from the display's depth buffers, whatever the two depth formats.
#include <gtest/gtest.h>
#include <memory>
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/StereoRenderTexture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "tests/Modules/XR/BridgeDisplayGLESTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace XRTests
{
namespace
{
// Follows depth from the eye targets to the display. A test presents a display with one texture
// for each eye, clears two eye targets to known depths, has the legacy device resolve them and
// reads single pixels back from the display's textures.
class XRDisplayDepthTest : public BridgeDisplayGLESTest
{
protected:
    void TearDown() override
    {
        // The targets hold textures made on the graphics device, so they are released before the
        // base class takes its setup down.
        m_Targets.reset();
        BridgeDisplayGLESTest::TearDown();
    }
    // Hides the base function of the same name, so the call inside has to be qualified to reach
    // the version that takes a size.
    uint32_t DisplayTexture(uint32_t depthFormat) { return BridgeDisplayGLESTest::DisplayTexture(depthFormat, kSize, kSize); }
    // Two display textures of the depth choice, one a pass of one eye each,
    // presented; the legacy VR device the display drives.
    IVRDevice* TwoPassDisplay(uint32_t depthFormat, uint32_t& left, uint32_t& right)
    {
        left = DisplayTexture(depthFormat);
        right = DisplayTexture(depthFormat);
        // The layout has to be complete before PresentBridgeDisplay below, which presents the
        // display with it.
        gBridgeLayout.renderPassCount = 2;
        for (int32_t pass = 0; pass < 2; ++pass)
        {
            // Pass 0 draws into the left texture and pass 1 into the right one.
            gBridgeLayout.renderPasses[pass].textureId = int32_t(pass == 0 ? left : right);
            gBridgeLayout.renderPasses[pass].eyeViewCount = 1;
            gBridgeLayout.renderPasses[pass].eyes[0].viewport = Rectf(0, 0, 1, 1);
        }
        // The legacy device is fetched only after the display has been presented. It may come back
        // null, so callers assert on it.
        PresentBridgeDisplay(*m_Display);
        return GetIVRDevice();
    }
    // Two eye targets, their depth cleared to the given values.
    StereoRenderTexture& EyeTargets(float left, float right, uint32_t depthFormat = kDepthFormatMin24)
    {
        // Frees the targets of an earlier call, so the returned reference is good only until the
        // next call or TearDown.
        m_Targets = std::make_unique<StereoRenderTexture>();
        RenderTextureDesc desc;
        desc.width = desc.height = kSize;
        desc.depthFormat = depthFormat;
        desc.xrUsage = 1;
        m_Targets->Allocate(desc);
        const ColorRGBAf black(0.0f, 0.0f, 0.0f, 0.0f);
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            RenderTexture* target = m_Targets->GetEyeTexture(eye);
            // ASSERT_TRUE cannot be used here, because it returns without a value and this
            // function has to return one.
            EXPECT_TRUE(target->Create());
            // The clear acts on the active target, so each eye is made active first.
            RenderTexture::SetActive(target, 0, -1, 0, 0);
            device().Clear(7, &black, eye == 0 ? left : right, 0);
        }
        return *m_Targets;
    }
    // Depth lies between 0 and 1, so -1 for a missing texture or depth surface cannot be mistaken
    // for a real value.
    float DepthOf(uint32_t id, int32_t x, int32_t y)
    {
        RenderTexture* texture = m_Display->GetTextureManager().GetTexture(id);
        if (!texture || !texture->GetDepthSurface())
            return -1.0f;
        return ReadDepth(*static_cast<const RenderSurfaceGLES*>(texture->GetDepthSurface()), 0, x, y);
    }

    static constexpr int32_t kSize = 8;
    std::unique_ptr<StereoRenderTexture> m_Targets;
};
} // namespace

TEST_F(XRDisplayDepthTest, EachEyeTargetsDepthReachesItsPassTexture)
{
    uint32_t left = 0, right = 0;
    IVRDevice* vr = TwoPassDisplay(kXRDepthFormat24, left, right);
    ASSERT_NE(vr, nullptr);
    ASSERT_TRUE(vr->GetEyeDepthWanted());
    // A trial read before the resolve. It separates a platform that cannot read depth back from a
    // resolve that wrote the wrong depth.
    const float before = DepthOf(left, 3, 3);
    ASSERT_GE(before, 0.0f) << "the driver reads no depth back";

    // The two depths differ, so swapped eyes or one eye written to both textures would fail the
    // checks below.
    vr->ResolveStereoTargets(EyeTargets(0.25f, 0.75f), false);
    EXPECT_NEAR(DepthOf(left, 0, 0), 0.25f, 1e-3f);
    // Together with pixel (0, 0) this covers opposite corners, so a copy of only part of the
    // texture is caught.
    EXPECT_NEAR(DepthOf(left, kSize - 1, kSize - 1), 0.25f, 1e-3f);
    EXPECT_NEAR(DepthOf(right, 4, 2), 0.75f, 1e-3f);
}

TEST_F(XRDisplayDepthTest, EyeTargetsDepthReachesDisplayTexturesOfTheOtherFormat)
{
    struct Case
    {
        uint32_t display;
        uint32_t targets;
    };
    // Both directions are covered, from 24 bits down to 16 and from 16 up to 24. One step of a
    // 16-bit depth is about 0.000015, far below the tolerance of 0.001, so rounding between the
    // formats cannot fail the test.
    for (const Case& c : {Case{kXRDepthFormat16, kDepthFormatMin24}, Case{kXRDepthFormat24, kDepthFormatMin16}})
    {
        // Adds the two formats to any failure message, since both cases run through the same
        // checks.
        SCOPED_TRACE(testing::Message() << "display " << c.display << ", targets " << c.targets);
        uint32_t left = 0, right = 0;
        IVRDevice* vr = TwoPassDisplay(c.display, left, right);
        ASSERT_NE(vr, nullptr);
        ASSERT_GE(DepthOf(left, 3, 3), 0.0f) << "the driver reads no depth back";
        vr->ResolveStereoTargets(EyeTargets(0.25f, 0.75f, c.targets), false);
        // The pixels are off the diagonal and differ between the eyes, (1, 6) and (6, 1).
        EXPECT_NEAR(DepthOf(left, 1, 6), 0.25f, 1e-3f);
        EXPECT_NEAR(DepthOf(right, 6, 1), 0.75f, 1e-3f);
    }
}
} // namespace XRTests
