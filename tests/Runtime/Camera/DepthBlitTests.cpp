// Depth copied between render textures on the OpenGL ES device over Mesa
// through the content's depth blit shaders, read back from the destinations'
// depth buffers: across depth formats and sample counts, slice by slice for
// arrays, and a copy the device cannot make.
#include <gtest/gtest.h>
#include "Runtime/Camera/DepthBlit.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "tests/Support/GLESBlitTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace DepthBlitTesting
{
constexpr int32_t kSize = 8;
constexpr uint32_t kClearDepth = 2;

// Each test makes targets cleared to known depths, copies between them and reads single texels
// back. Source and destination start with different depths, so a copy that did nothing is visible.
class DepthBlitTest : public GLESBlitTest
{
protected:
    // A kSize square target of the depth format and samples (two slices of
    // an array with `array`), every slice's depth cleared to `depth`.
    RenderTexture* Target(uint32_t depthFormat, int32_t samples, float depth, bool array = false)
    {
        RenderTextureDesc desc;
        desc.width = desc.height = kSize;
        desc.depthFormat = depthFormat;
        desc.antiAliasing = samples;
        desc.flags = 0;
        if (array)
        {
            desc.dimension = kTexDim2DArray;
            desc.volumeDepth = 2;
        }
        RenderTexture* texture = NewRegisteredObject<RenderTexture>();
        texture->SetRenderTextureDesc(desc);
        texture->AwakeFromLoad(4);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns a pointer.
        EXPECT_TRUE(texture->Create());
        // Each slice needs its own clear, since ClearDepth binds one slice at a time.
        for (int32_t slice = 0; slice < desc.volumeDepth; ++slice)
            ClearDepth(texture, depth, slice);
        return texture;
    }
    void ClearDepth(RenderTexture* texture, float depth, int32_t slice)
    {
        // The clear acts on the active target, so the slice has to be bound first. The texture
        // stays active afterwards.
        RenderTexture::SetActive(texture, 0, -1, slice, 0);
        const ColorRGBAf black(0.0f, 0.0f, 0.0f, 0.0f);
        device().Clear(kClearDepth, &black, depth, 0);
    }
    static float DepthAt(const RenderTexture* texture, int32_t slice, int32_t x, int32_t y)
    {
        // The cast is unchecked and holds only for depth surfaces made by the OpenGL ES device
        // this fixture runs on.
        return ReadDepth(*static_cast<const RenderSurfaceGLES*>(texture->GetDepthSurface()), slice, x, y);
    }
    static void Copy(RenderTexture* source, int32_t sourceSlice, RenderTexture* destination, int32_t destinationSlice)
    {
        // Offset 0 and scale 1 on both sides map the whole source onto the whole destination.
        const Vector2f origin(0.0f, 0.0f), whole(1.0f, 1.0f);
        BlitDepth(source, origin, whole, sourceSlice, destination, origin, whole, destinationSlice);
    }
};

TEST_F(DepthBlitTest, DepthReachesTheDestinationWhateverTheFormatsAndSampleCounts)
{
    struct Case
    {
        uint32_t from;
        int32_t fromSamples;
        uint32_t to;
        int32_t toSamples;
    };
    // Covers both formats in each direction and with themselves, then multisampled to single,
    // multisampled to multisampled, and single to multisampled.
    for (const Case& c : {Case{kDepthFormatMin24, 1, kDepthFormatMin16, 1}, Case{kDepthFormatMin16, 1, kDepthFormatMin24, 1},
                          Case{kDepthFormatMin24, 1, kDepthFormatMin24, 1}, Case{kDepthFormatMin16, 1, kDepthFormatMin16, 1},
                          Case{kDepthFormatMin24, 4, kDepthFormatMin16, 1}, Case{kDepthFormatMin16, 4, kDepthFormatMin24, 4},
                          Case{kDepthFormatMin24, 1, kDepthFormatMin24, 4}})
    {
        SCOPED_TRACE(testing::Message() << c.from << " x" << c.fromSamples << " into " << c.to << " x" << c.toSamples);
        RenderTexture* source = Target(c.from, c.fromSamples, 0.25f);
        RenderTexture* destination = Target(c.to, c.toSamples, 1.0f);
        // Stops the test if the device gave another sample count, as the case would then exercise
        // a different path from the one it names.
        ASSERT_EQ(source->GetSampleCount(), c.fromSamples);
        ASSERT_EQ(destination->GetSampleCount(), c.toSamples);
        // Confirms the starting depth, so the 0.25 found later can only come from the copy.
        ASSERT_NEAR(DepthAt(destination, 0, 0, 0), 1.0f, 1e-3f) << "the driver reads no depth back";
        Copy(source, 0, destination, 0);
        // Two opposite corners show that the copy covers the whole target, and (3, 5) checks a
        // texel inside it.
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{kSize - 1, kSize - 1}, std::pair{3, 5}})
            EXPECT_NEAR(DepthAt(destination, 0, x, y), 0.25f, 1e-3f) << x << ", " << y;
    }
}

TEST_F(DepthBlitTest, EachSliceOfAnArrayReachesItsSliceInAnotherFormat)
{
    RenderTexture* source = Target(kDepthFormatMin24, 1, 0.25f, true);
    // Makes the slices differ: 0.25 in slice 0 and 0.625 in slice 1. Swapping them or copying
    // slice 0 twice would fail below.
    ClearDepth(source, 0.625f, 1);
    RenderTexture* destination = Target(kDepthFormatMin16, 1, 1.0f, true);
    BlitEyeDepths(source, nullptr, destination, nullptr);
    EXPECT_NEAR(DepthAt(destination, 0, 2, 6), 0.25f, 1e-3f);
    EXPECT_NEAR(DepthAt(destination, 1, 6, 2), 0.625f, 1e-3f);
}

TEST_F(DepthBlitTest, ACopyTheDeviceCannotSampleIsReportedOnceAndChangesNothing)
{
    // A device without depth textures keeps depth in renderbuffers only.
    GetGraphicsCaps().hasDepthTexture = false;
    GetGraphicsCaps().hasRenderToDepthTexture = false;
    // Created after the caps change, so that both targets are built under it.
    RenderTexture* source = Target(kDepthFormatMin24, 1, 0.25f);
    RenderTexture* destination = Target(kDepthFormatMin16, 1, 1.0f);
    // Capturing starts once the targets exist, so messages from their creation are not counted.
    ScopedLogCapture log;
    // Repeats the same failing copy: the first one logs and the next two must stay silent.
    for (int32_t frame = 0; frame < 3; ++frame)
        Copy(source, 0, destination, 0);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.CountContaining("cannot be copied"), 1u);
    // Still the cleared depth, not the source's 0.25.
    EXPECT_NEAR(DepthAt(destination, 0, 4, 4), 1.0f, 1e-3f);
}
} // namespace DepthBlitTesting
