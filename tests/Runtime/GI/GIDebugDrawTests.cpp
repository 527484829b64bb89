// GI debug views: where a texture is drawn and its border, the outline of
// grown bounds, the decode values per texture kind, drawing with the
// content's debug shaders and no drawing at all while they are missing.
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <utility>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GI/GIDebugDraw.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "tests/Runtime/GI/GIDeviceTestSupport.h"
#include "tests/Support/BuiltinShaderFiles.h"

namespace GIDebugDrawTests
{
// All four numbers are compared exactly, so a rectangle that is off by one pixel in any of them
// fails.
bool SameRect(const RectInt& a, const RectInt& b) { return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height; }

// Each case gives a texture size, a screen size and a scale, and checks the texture rectangle
// together with the border, which is one pixel larger on every side. A scale above zero fits the
// texture to the screen with its aspect kept. A scale of zero leaves it at its own size.
TEST(GIDebugDraw, TextureLayoutFitsTheScreenOrKeepsItsSize)
{
    struct Case
    {
        int32_t textureWidth, textureHeight, screenWidth, screenHeight;
        float scale;
        RectInt border, texture;
    };
    // On a 1010 x 710 screen the fitted area is 1000 x 700, five pixels in from each edge. A 512 x
    // 256 texture takes the full width and becomes 1000 x 500. A 256 x 512 one would be 2000 high
    // at that width, so the height decides and it becomes 350 x 700. A scale of 0.5 halves the
    // first result to 500 x 250.
    const Case cases[] = {
        {512, 256, 1010, 710, 1.0f, RectInt(4, 4, 1002, 502), RectInt(5, 5, 1000, 500)},
        {256, 512, 1010, 710, 1.0f, RectInt(4, 4, 352, 702), RectInt(5, 5, 350, 700)}, // height-bound
        {512, 256, 1010, 710, 0.5f, RectInt(4, 4, 502, 252), RectInt(5, 5, 500, 250)},
        {64, 32, 1010, 710, 0.0f, RectInt(4, 4, 66, 34), RectInt(5, 5, 64, 32)},
    };
    for (const Case& test : cases)
    {
        const GIDebugTextureLayout layout =
            ComputeGIDebugTextureLayout(test.textureWidth, test.textureHeight, test.screenWidth, test.screenHeight, test.scale);
        EXPECT_TRUE(SameRect(layout.border, test.border)) << layout.border.width << " x " << layout.border.height;
        EXPECT_TRUE(SameRect(layout.texture, test.texture)) << layout.texture.width << " x " << layout.texture.height;
        EXPECT_EQ(layout.scaledToScreen, test.scale > 0);
    }
}

// The box is centred on (1, 2, 3) with extents (100, 10, 1), and the outline lies at 101, 10.1 and
// 1.01 from the centre, one hundredth further out on each axis. Unequal extents make a mix-up of
// axes show.
TEST(GIDebugDraw, BoundsOutlineIsTwelveEdgesOfTheGrownBox)
{
    // Two points for each of twelve edges, so points 2k and 2k + 1 belong together.
    Vector3f points[24];
    GetGIDebugBoundsEdges(AABB(Vector3f(1, 2, 3), Vector3f(100, 10, 1)), points);
    std::set<std::pair<int, int>> edges;
    for (int i = 0; i < 24; i += 2)
    {
        const Vector3f d = points[i + 1] - points[i];
        // Each edge runs along one axis at the grown extent.
        const int axes = (d.x != 0) + (d.y != 0) + (d.z != 0);
        EXPECT_EQ(axes, 1);
        EXPECT_FLOAT_EQ(std::abs(points[i].x - 1), 101.0f);
        EXPECT_FLOAT_EQ(std::abs(points[i].y - 2), 10.1f);
        EXPECT_FLOAT_EQ(std::abs(points[i].z - 3), 1.01f);
        // Packs each corner into one integer so that an edge can be a key in the set. The corner
        // (102, 12.1, 4.01) gives about 102 + 12100 + 4010000 = 4022202, well apart from the other
        // seven. An edge written twice in the same direction would collapse into one and leave
        // fewer than twelve.
        edges.insert({int(points[i].x + points[i].y * 1000 + points[i].z * 1e6), int(points[i + 1].x + points[i + 1].y * 1000 + points[i + 1].z * 1e6)});
    }
    EXPECT_EQ(edges.size(), 12u);
}

class GIDebugDrawDevice : public GIDeviceTest
{
};

TEST_F(GIDebugDrawDevice, MissingDebugShadersDrawNothing)
{
    Texture2D* texture = BuildSystemTexture(16, 8, kGITextureAlbedo);
    ASSERT_NE(texture, nullptr);
    // Logging starts after the texture is built, so the log can hold only what the two draw
    // functions send to the device.
    m_Device->Device().SetLogging(true);
    DrawGIDebugTexture(texture, kGITextureAlbedo, 1.0f, 1010, 710);
    DrawGIDebugBounds(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    EXPECT_TRUE(m_Device->Device().GetLoggedCalls().empty());
    DestroySingleObject(texture);
}

// Runs both draw functions with their shaders loaded, then reads the device's log for the
// viewports and immediate draws and the device itself for the matrices left behind.
TEST_F(GIDebugDrawDevice, TheDebugShadersDrawTheBorderedTextureAndTheBoundsLinesAndPutTheMatricesBack)
{
    ScopedBuiltinShaders shaders({{120, "Internal-GIDebugTextureUV"}, {121, "Internal-GIDebugUV1sAsPositions"}, {122, "Unlit-Color"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    for (const char* name : {"Hidden/GIDebug/TextureUV", "Hidden/GIDebug/UV1sAsPositions", "Unlit/Color"})
        EXPECT_NE(FindBuiltinShaderByName(name), nullptr) << name;
    Texture2D* texture = BuildSystemTexture(512, 256, kGITextureAlbedo);
    ASSERT_NE(texture, nullptr);
    GfxDeviceNull& device = m_Device->Device();
    // The viewport is set to the same size as the screen passed below, which is what the last
    // logged SetViewport has to restore.
    device.SetViewport(RectInt(0, 0, 1010, 710));
    // A scale different on each axis is used because an identity matrix could not tell a restored
    // matrix from one that was merely reset.
    Matrix4x4f scaled;
    scaled.SetScale(Vector3f(2, 3, 4));
    device.SetViewMatrix(scaled);
    device.SetProjectionMatrix(scaled);
    device.SetWorldMatrix(scaled); // after the view, which resets it
    // Switched on after the setup, so the SetViewport call above is not counted among the logged
    // ones.
    device.SetLogging(true);
    DrawGIDebugTexture(texture, kGITextureAlbedo, 1.0f, 1010, 710);
    DrawGIDebugBounds(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    std::vector<std::string> viewports, draws;
    for (const GfxDeviceCall& call : device.GetLoggedCalls())
    {
        if (call.op == GfxDeviceOp::kSetViewport)
            viewports.emplace_back(call.line.c_str());
        if (call.op == GfxDeviceOp::kImmediateBegin)
            draws.emplace_back(call.line.c_str());
    }
    // The border's rectangle comes first, then the texture's one pixel inside it, then the
    // viewport from before the draw. The bounds add no viewport change of their own.
    EXPECT_EQ(viewports, (std::vector<std::string>{"SetViewport 4 4 1002 502", "SetViewport 5 5 1000 500", "SetViewport 0 0 1010 710"}));
    ASSERT_EQ(draws.size(), 3u) << "border, texture, bounds";
    for (int32_t i = 0; i < 16; ++i)
    {
        EXPECT_EQ(device.GetWorldMatrix().m_Data[i], scaled.m_Data[i]) << i;
        EXPECT_EQ(device.GetViewMatrix().m_Data[i], scaled.m_Data[i]) << i;
        EXPECT_EQ(device.GetProjectionMatrix().m_Data[i], scaled.m_Data[i]) << i;
    }
    DestroySingleObject(texture);
}

TEST_F(GIDebugDrawDevice, DecodeValuesFollowTheTextureKind)
{
    LightmapSettings* settings = NewRegisteredObject<LightmapSettings>();
    settings->Reset();
    // The baked kind takes its values from the settings registered here, so this has to come
    // before the values are asked for.
    SetManagerAtIndex(kManagerLightmapSettings, settings);
    // Without RGB9e5 sampling irradiance falls back to RGBM.
    GetGraphicsCaps().formatUsages[73] &= ~(1u << FormatUsage::kSample);
    Texture2D* irradiance = BuildSystemTexture(8, 8, kGITextureIrradiance);
    Texture2D* baked = BuildSystemTexture(8, 8, kGITextureBaked);
    // Confirms that the fallback took place; the irradiance values expected below are those of a
    // texture in this lightmap format.
    ASSERT_EQ(irradiance->GetLightmapFormat(), 9);
    float decode[4];
    settings->GetLightmapDecodeValues(decode);
    EXPECT_EQ(GetGIDebugTextureDecodeValues(*irradiance, kGITextureIrradiance), Vector4f(5, 1, 0, 0));
    EXPECT_EQ(GetGIDebugTextureDecodeValues(*baked, kGITextureBaked), Vector4f(decode[0], decode[1], decode[2], decode[3]));
    // The same baked texture passed as albedo gets the plain values, so the kind argument decides
    // and not the texture alone.
    EXPECT_EQ(GetGIDebugTextureDecodeValues(*baked, kGITextureAlbedo), Vector4f(-1, 1, 0, 0));
    // Taking the settings away shows that the baked kind then falls back to the plain values, and
    // leaves no registered pointer behind for later code.
    SetManagerAtIndex(kManagerLightmapSettings, nullptr);
    EXPECT_EQ(GetGIDebugTextureDecodeValues(*baked, kGITextureBaked), Vector4f(-1, 1, 0, 0)) << "no settings";
    DestroySingleObject(irradiance);
    DestroySingleObject(baked);
}
}
