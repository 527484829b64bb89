// Eye depth on the OpenGL ES device over Mesa, read back from the depth
// buffers: the intermediate set's halves into the device set's eye textures,
// and the eye targets into the current set, also where their depth formats
// or sample counts differ.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Color.h"
#include "tests/Modules/VR/VREyeTextureGLESTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// Writes known depths into textures, runs one of the manager's copies and reads single depth
// pixels back from the eyes. ClearDepth fills all or part of a texture, Target makes a standalone
// eye-sized texture that already holds one depth, and DepthAt does the reading. Each test first
// builds its manager through the fixture, which creates the textures and selects frame 0, so a
// current set exists before a copy starts. The two eyes get different depths, so swapped eyes or a
// wrongly split half fail the comparison.
class VREyeTextureDepthTest : public VREyeTextureGLESTesting::VREyeTextureGLESTest
{
protected:
    // The texture's depth cleared to `depth` over the part of its width from `from` to `to`.
    void ClearDepth(RenderTexture* texture, float depth, float from = 0.0f, float to = 1.0f)
    {
        ClearPart(texture, 2, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), depth, from, to);
    }
    // The -1 lies outside the depth range of 0 to 1, so a missing texture or depth surface fails
    // the caller's comparison instead of being dereferenced.
    float DepthAt(const RenderTexture* texture, int32_t x, int32_t y)
    {
        return texture && texture->GetDepthSurface() ? ReadDepth(*static_cast<const RenderSurfaceGLES*>(texture->GetDepthSurface()), 0, x, y)
                                                      : -1.0f;
    }
    RenderTexture* Target(float depth, uint32_t depthFormat = kDepthFormatMin24, int32_t samples = 1)
    {
        RenderTextureDesc desc;
        desc.width = desc.height = kSize;
        desc.depthFormat = depthFormat;
        desc.antiAliasing = samples;
        RenderTexture* texture = NewRegisteredObject<RenderTexture>();
        texture->SetRenderTextureDesc(desc);
        texture->AwakeFromLoad(4);
        EXPECT_TRUE(texture->Create());
        ClearDepth(texture, depth);
        return texture;
    }
};
} // namespace

TEST_F(VREyeTextureDepthTest, TheIntermediateDoubleWideHalvesReachTheDeviceEyesWhenDepthIsCopied)
{
    // The device takes one texture per eye, the cameras render double wide.
    VREyeTextureManager& manager = Manager(1, 2);
    ASSERT_TRUE(manager.UsesIntermediate());
    RenderTexture* intermediate = manager.GetIntermediateSet().textures[0];
    // The texture is 16 texels wide for two 8-texel eyes: this clear covers columns 0 to 7 and the
    // next one columns 8 to 15.
    ClearDepth(intermediate, 0.25f, 0.0f, 0.5f);
    ClearDepth(intermediate, 0.75f, 0.5f, 1.0f);
    const VREyeTextureSet& device = manager.GetDeviceSets()[0];
    for (const RenderTexture* eye : device.textures)
        ASSERT_GE(DepthAt(eye, 0, 0), 0.0f) << "the driver reads no depth back";

    // The copy without depth has to run first: after a copy with depth the eye would hold 0.25
    // whatever this call did.
    manager.CopyToDeviceTextures(false);
    EXPECT_NEAR(DepthAt(device.textures[0], 2, 2), 1.0f, 1e-3f) << "no depth without the flag";

    manager.CopyToDeviceTextures(true);
    // The first and last columns are the sensitive ones. Column 7 of the left eye lies beside the
    // column where the right half's 0.75 starts, so a region one texel off shows here.
    for (int32_t x : {0, kSize - 1})
    {
        EXPECT_NEAR(DepthAt(device.textures[0], x, 3), 0.25f, 1e-3f) << x;
        EXPECT_NEAR(DepthAt(device.textures[1], x, 3), 0.75f, 1e-3f) << x;
    }
}

TEST_F(VREyeTextureDepthTest, EyeTargetsDepthIsCopiedIntoTheirEyesTextures)
{
    VREyeTextureManager& manager = Manager(1, 1);
    // Without an intermediate set the current eye textures are the device set's own.
    ASSERT_FALSE(manager.UsesIntermediate());
    RenderTexture* left = Target(0.25f);
    RenderTexture* right = Target(0.625f);
    manager.CopyIntoEyeTextures(left, right);
    // The tolerance of 1e-3 is far above the step of a 16-bit depth buffer, about 0.000015, and
    // far below the gap between the two eyes' depths.
    EXPECT_NEAR(DepthAt(manager.GetCurrentEyeTexture(0), 1, 6), 0.25f, 1e-3f);
    EXPECT_NEAR(DepthAt(manager.GetCurrentEyeTexture(1), 6, 1), 0.625f, 1e-3f);
}

TEST_F(VREyeTextureDepthTest, EyeTargetsDepthReachesEyeTexturesOfAnotherFormatOrSampleCount)
{
    struct Case
    {
        // Key 2 makes the eye textures 16-bit and key 0 makes them 24-bit, so the rows go from 24
        // to 16 bits, from 16 to 24, and from 24 to 16 with four samples resolved into one.
        uint32_t depthKey;
        uint32_t targetFormat;
        int32_t targetSamples;
    };
    for (const Case& c : {Case{2, kDepthFormatMin24, 1}, Case{0, kDepthFormatMin16, 1}, Case{2, kDepthFormatMin24, 4}})
    {
        SCOPED_TRACE(testing::Message() << "key " << c.depthKey << ", targets " << c.targetFormat << " x" << c.targetSamples);
        VREyeTextureManager& manager = Manager(1, 1, c.depthKey);
        RenderTexture* left = Target(0.25f, c.targetFormat, c.targetSamples);
        RenderTexture* right = Target(0.625f, c.targetFormat, c.targetSamples);
        // If the driver granted fewer samples, the last row would only repeat the first.
        ASSERT_EQ(left->GetSampleCount(), c.targetSamples);
        manager.CopyIntoEyeTextures(left, right);
        EXPECT_NEAR(DepthAt(manager.GetCurrentEyeTexture(0), 1, 6), 0.25f, 1e-3f);
        EXPECT_NEAR(DepthAt(manager.GetCurrentEyeTexture(1), 6, 1), 0.625f, 1e-3f);
    }
}

TEST_F(VREyeTextureDepthTest, AMultisampledIntermediateSetsHalvesReachTheDeviceEyes)
{
    // 16-bit depth; the intermediate set renders with four samples, the device's textures with one.
    VREyeTextureManager& manager = Manager(1, 2, 2, 4);
    ASSERT_TRUE(manager.UsesIntermediate());
    RenderTexture* intermediate = manager.GetIntermediateSet().textures[0];
    // Any count above one makes the copy resolve samples, so the exact number granted does not
    // matter.
    ASSERT_GT(intermediate->GetSampleCount(), 1);
    ClearDepth(intermediate, 0.25f, 0.0f, 0.5f);
    ClearDepth(intermediate, 0.75f, 0.5f, 1.0f);
    manager.CopyToDeviceTextures(true);
    const VREyeTextureSet& device = manager.GetDeviceSets()[0];
    for (int32_t x : {0, kSize - 1})
    {
        EXPECT_NEAR(DepthAt(device.textures[0], x, 3), 0.25f, 1e-3f) << x;
        EXPECT_NEAR(DepthAt(device.textures[1], x, 3), 0.75f, 1e-3f) << x;
    }
}
