// Shadow map set-up: sizes against the device's limits and video memory, the
// cascade counts and split distances, and whole set-ups for one camera at
// the origin looking along +z with casters drawn by a shadow-casting shader:
// the cascade atlas, the point-light formats, stable-fit snapping and the
// header's references.
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowCullingEntry.h"
#include "Runtime/Camera/Shadows/ShadowMapJobHeader.h"
#include "Runtime/Camera/Shadows/ShadowMapSetup.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"
#include "tests/Runtime/Camera/RenderNodeTestSupport.h"
#include "tests/Runtime/Camera/ShadowTestSupport.h"
#include "tests/Runtime/Camera/Shadows/ShadowMapJobTest.h"

namespace ShadowMapSetupTests
{
// Checks the size and cascade calculations against tables of hand-worked results, then builds
// whole shadow maps for small scenes and inspects the header that comes back. The calculators take
// plain values and need no scene. The scene tests follow one order: add casters, set quality or
// caps, call Prepare to make the results, AddLight to cull casters into them, then PrepareJob,
// which waits for the set-up fence before the header is read. Tests that repeat this call
// ReleaseAll between set-ups, which frees headers, results and lights but leaves the casters in
// place.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The size calculation reads the process-wide graphics caps, so they are reset before the test for
// known values and after it so that the limits written here don't reach other tests.
class ShadowMapSizeTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetGraphicsCapsForTests(); }
    void TearDown() override { ResetGraphicsCapsForTests(); }
};

TEST_F(ShadowMapSizeTest, SizesFollowTheResolutionTheScreenTheLimitsAndTheVideoMemory)
{
    struct Case
    {
        const char* what;
        // A custom value of -1 means no custom size, so the size comes from the viewport, the
        // screen extent and the shift. Each positive shift step halves such a size, while a custom
        // size ignores the shift: 1000 stays at 1024 with a shift of 2 or 3.
        int32_t lightType, custom, shift, viewportWidth, viewportHeight, videoMB, maxRenderTexture;
        // Fractions of the viewport, so 0.5 on a viewport 1000 wide covers 500 pixels.
        Vector2f screen;
        int32_t size;
    };
    const Vector2f none(0, 0);
    // Sizes round up to a power of two before the limits apply, so 1000 gives 1024, or 512 under a
    // limit of 512. INT_MAX must end at the limit instead of overflowing while rounding. The
    // minimum is applied last: a directional map stays at 32 even when the render texture limit is
    // 16. For 500 covered pixels a spot gets 1024, while a point light shifted by one gets 256. A
    // screen extent that is not a number falls to the minimum of 16.
    const Case cases[] = {
        {"custom, spot", kLightSpot, 1000, 2, 1334, 750, 512, 16384, none, 1024},
        {"custom, directional", kLightDirectional, 1000, 3, 1334, 750, 256, 16384, none, 1024},
        {"custom, point", kLightPoint, 1000, 0, 1334, 750, 512, 16384, none, 1024},
        {"custom, capped", kLightSpot, 1000, 0, 1334, 750, 512, 512, none, 512},
        {"largest int", kLightDirectional, INT_MAX, 0, 1334, 750, 512, 16384, none, 16384},
        {"largest int, capped", kLightDirectional, INT_MAX, 0, 1334, 750, 512, 4096, none, 4096},
        {"largest int, point", kLightPoint, INT_MAX, 0, 1334, 750, 512, 16384, none, 16384},
        {"directional, 480 MB or more", kLightDirectional, -1, 0, 1334, 750, 512, 16384, none, 4096},
        {"directional, less memory", kLightDirectional, -1, 0, 1334, 750, 479, 16384, none, 2048},
        {"directional, render texture limit", kLightDirectional, -1, 0, 1334, 750, 512, 1024, none, 1024},
        {"directional, shifted", kLightDirectional, -1, 1, 1334, 750, 512, 16384, none, 2048},
        {"directional, setting past the highest", kLightDirectional, -1, -2, 1334, 750, 512, 16384, none, 4096},
        {"directional, computed 8", kLightDirectional, -1, 0, 2, 2, 512, 16384, none, 32},
        {"directional, minimum above the limit", kLightDirectional, -1, 0, 2, 2, 512, 16, none, 32},
        {"spot, computed 4", kLightSpot, -1, 0, 1000, 500, 512, 16384, Vector2f(0.002f, 0.0f), 16},
        {"spot, half the viewport", kLightSpot, -1, 0, 1000, 500, 512, 16384, Vector2f(0.5f, 0.1f), 1024},
        {"spot, less memory", kLightSpot, -1, 0, 1000, 500, 256, 16384, Vector2f(0.9f, 0.1f), 1024},
        {"point, shifted", kLightPoint, -1, 1, 1000, 500, 512, 16384, Vector2f(0.5f, 0.5f), 256},
        {"point, not a number", kLightPoint, -1, 0, 1000, 500, 512, 16384, Vector2f(NAN, NAN), 16},
        {"area", 3, -1, 0, 1000, 500, 512, 16384, Vector2f(1, 1), 128},
    };
    GraphicsCaps& caps = GetGraphicsCaps();
    // Kept as high as the largest render texture limit in the table, so that the cube map limit
    // never cuts a point light below the size its case expects.
    caps.maxCubeMapSize = 16384;
    for (const Case& c : cases)
    {
        caps.videoMemoryMB = c.videoMB;
        caps.maxRenderTextureSize = c.maxRenderTexture;
        ShadowCullData camera;
        camera.viewportWidth = c.viewportWidth;
        camera.viewportHeight = c.viewportHeight;
        EXPECT_EQ(CalculateShadowMapSize(camera, c.lightType, c.screen, c.shift, c.custom), c.size) << c.what;
    }
}

TEST(ShadowCascadesTest, CountsAndSplitDistancesForEachKindOfLightAndCamera)
{
    ShadowCullData camera;
    // A near plane of 0.5 and a shadow distance of 40.5 leave a range of exactly 40, which keeps
    // the split distances easy to work out.
    camera.nearClip = 0.5f;
    camera.shadowDistance = 40.5f;
    QualityLevel quality;
    quality.shadowCascade2Split = 0.25f;
    quality.shadowCascade4Split[0] = 0.1f;
    quality.shadowCascade4Split[1] = 0.2f;
    quality.shadowCascade4Split[2] = 0.5f;
    // Both arrays hold five entries, the bounds of four cascades, and all five are written
    // whatever the count is.
    float d[5], r[5];
    struct Case
    {
        const char* what;
        int32_t lightType, qualityCascades;
        bool cascaded, orthographic;
        int32_t count;
        float distances[5];
    };
    // A split lies at near + fraction * 40: 0.25 gives 0.5 + 10 = 10.5, and 0.1, 0.2 and 0.5 give
    // 4.5, 8.5 and 20.5. Entries past the last cascade in use grow by 1% each, 40.5 to 40.905 to
    // 41.31405, so the distances keep rising. Spot lights, orthographic cameras and a tier without
    // cascades fall back to one cascade whatever the quality level asks for.
    const Case cases[] = {
        {"one", kLightDirectional, 1, true, false, 1, {0.5f, 40.5f, 40.905f, 41.31405f, 41.727190f}},
        {"two", kLightDirectional, 2, true, false, 2, {0.5f, 10.5f, 40.5f, 40.905f, 41.31405f}},
        {"four", kLightDirectional, 4, true, false, 4, {0.5f, 4.5f, 8.5f, 20.5f, 40.5f}},
        {"cascades off in the tier", kLightDirectional, 4, false, false, 1, {0.5f, 40.5f, 40.905f, 41.31405f, 41.727190f}},
        {"orthographic camera", kLightDirectional, 4, true, true, 1, {0.5f, 40.5f, 40.905f, 41.31405f, 41.727190f}},
        {"spot", kLightSpot, 4, true, false, 1, {0.5f, 40.5f, 40.905f, 41.31405f, 41.727190f}},
    };
    for (const Case& c : cases)
    {
        quality.shadowCascades = c.qualityCascades;
        camera.isOrthographic = c.orthographic;
        EXPECT_EQ(CalculateShadowCascades(camera, c.lightType, c.cascaded, quality, d, r), c.count) << c.what;
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(d[i], c.distances[i], 1e-4f) << c.what << " distance " << i;
        EXPECT_EQ(r[0], 0.0f);
        // The ratios run from 0 at the near plane to 1 at the far end of the last cascade in use,
        // whichever index that is.
        EXPECT_EQ(r[c.count], 1.0f) << c.what;
    }
    quality.shadowCascades = 1;
    CalculateShadowCascades(camera, kLightDirectional, true, quality, d, r);
    // With one cascade, entries 2 to 4 are unused and follow the same 1% growth: 1.01, 1.01
    // squared, 1.01 cubed.
    EXPECT_NEAR(r[2], 1.01f, 1e-6f);
    EXPECT_NEAR(r[3], 1.0201f, 1e-6f);
    EXPECT_NEAR(r[4], 1.030301f, 1e-6f);
}

// Adds nothing to the shared fixture; it gives the tests below a suite name of their own.
class ShadowMapSetupTest : public ShadowMapJobTest
{
};

TEST_F(ShadowMapSetupTest, EmptyBoundsOrNoCastersGiveNoShadowMap)
{
    AddCaster(Vector3f(0, 0, 10));
    Prepare();
    VisibleLight& sun = AddLight(NewShadowMapTestLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, -1, 0.5f)));
    // Each box is unbounded on one side only, the first in its minimum and the second in its
    // maximum, so either one alone has to count as empty. The caster is in view, which leaves the
    // bounds as the reason for the null result.
    for (const MinMaxAABB& empty : {MinMaxAABB(Vector3f(kInfinity, kInfinity, kInfinity), Vector3f(1, 1, 1)),
                                    MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(-kInfinity, -kInfinity, -kInfinity))})
        EXPECT_EQ(PrepareJob(sun, empty), nullptr);
    // Cleans up the old results before Prepare replaces them. The sun reference points into those
    // results and must not be used past here.
    ReleaseAll();

    // The only caster lies far outside what the spot light sees.
    Prepare();
    // The spot starts at z = 40 and looks along +z with a range of 30, so it reaches z = 40 to 70,
    // while the caster sits behind it at z = 10.
    VisibleLight& spot = AddLight(NewShadowMapTestLight(kLightSpot, Vector3f(0, 0, 40), Vector3f(0, 0, 1)));
    EXPECT_EQ(PrepareJob(spot), nullptr);
}

TEST_F(ShadowMapSetupTest, CascadesShareTheMapAsOneTwoOrFourTiles)
{
    AddCaster(Vector3f(0, 0, 5));
    AddCaster(Vector3f(2, 0, 20));
    AddCaster(Vector3f(-3, 0, 35));
    struct Case
    {
        int32_t cascades;
        int32_t width, height, columns, rows, tileWidth, tileHeight;
    };
    // Two cascades halve the height, since two 2048 tiles side by side fill 4096 by 2048. Four
    // fill a 2 by 2 grid. A count of 3 has no layout of its own and gets the single full-size
    // tile.
    const Case cases[] = {
        {1, 4096, 4096, 1, 1, 4096, 4096}, {2, 4096, 2048, 2, 1, 2048, 2048}, {3, 4096, 4096, 1, 1, 4096, 4096}, {4, 4096, 4096, 2, 2, 2048, 2048}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cascades);
        Quality().shadowCascades = c.cascades;
        Prepare();
        VisibleLight& sun = AddLight(NewShadowMapTestLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, -1, 0.3f)));
        ShadowMapJobHeader* header = PrepareJob(sun);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->cascadeCount, c.cascades);
        EXPECT_EQ(header->width, c.width);
        EXPECT_EQ(header->height, c.height);
        EXPECT_EQ(header->cascadeColumns, c.columns);
        EXPECT_EQ(header->cascadeRows, c.rows);
        EXPECT_EQ(header->tileWidth, c.tileWidth);
        EXPECT_EQ(header->tileHeight, c.tileHeight);
        EXPECT_EQ(header->isCubemap, 0);
        EXPECT_EQ(header->format, 143) << "the caps compare depth";
        // All three casters lie within the 40 m shadow distance, so none may be culled.
        EXPECT_EQ(header->sharedCasters.size(), 3u);
        // For a setting of 3 the header keeps the count of 3 but only one split is computed, so
        // loops over the splits must use splitsComputed and not cascadeCount.
        EXPECT_EQ(header->splitsComputed, c.cascades == 3 ? 1 : c.cascades);
        // Each valid cascade maps the view's slice into its own tile.
        for (int32_t i = 0; i < header->splitsComputed; ++i)
        {
            const ShadowMapSplit& split = header->splits[i];
            ASSERT_TRUE(split.valid) << i;
            // The point halfway through the slice on the view axis is well inside the cascade, so
            // it must land strictly inside the tile and not on its edge.
            const float middle = 0.5f * (split.nearDistance + split.farDistance);
            const Vector3f uv = header->worldToShadow[i].MultiplyPoint3(Vector3f(0, 0, middle));
            // Tiles fill row by row. With 2 columns, split 3 has column 3 % 2 = 1 and row 3 / 2 =
            // 1, so both coordinates must lie between 0.5 and 1.
            const int32_t column = i % c.columns, row = i / c.columns;
            EXPECT_GT(uv.x, float(column) / c.columns) << i;
            EXPECT_LT(uv.x, float(column + 1) / c.columns) << i;
            EXPECT_GT(uv.y, float(row) / c.rows) << i;
            EXPECT_LT(uv.y, float(row + 1) / c.rows) << i;
        }
        ReleaseAll();
    }
}

TEST_F(ShadowMapSetupTest, StableFitMovesTheProjectionByWholeTexels)
{
    AddCaster(Vector3f(0, 0, 10), 2.0f);
    const Vector3f forward = Normalize(Vector3f(0, -1, 0.3f));
    float previous[2] = {0, 0};
    for (int step = 0; step < 4; ++step)
    {
        // The camera slides along the light's right axis by a fraction of a texel each time.
        SharedLightData* light = NewShadowMapTestLight(kLightDirectional, Vector3f(0, 0, 0), forward);
        // The light is made before Prepare because its right axis decides where the camera goes,
        // but it can be added only afterwards, once the results exist.
        const Vector3f right = light->localToWorld.GetAxisX();
        Prepare(right * (0.0037f * static_cast<float>(step)));
        ShadowMapJobHeader* header = PrepareJob(AddLight(light));
        ASSERT_NE(header, nullptr);
        ASSERT_TRUE(header->splits[0].valid);
        // The same world point is projected at every step, so any change in its coordinates comes
        // from the projection having moved.
        const Vector3f uv = header->worldToShadow[0].MultiplyPoint3(Vector3f(1.0f, 2.0f, 3.0f));
        const float texels[2] = {uv.x * static_cast<float>(header->tileWidth), uv.y * static_cast<float>(header->tileHeight)};
        if (step > 0)
            for (int axis = 0; axis < 2; ++axis)
            {
                const float moved = texels[axis] - previous[axis];
                // Without snapping the point would drift by a fraction of a texel per step and
                // shadow edges would shimmer. A move of zero also passes. The tolerance covers
                // float rounding: a step of about 6e-8 in a coordinate between 0.5 and 1 is
                // already about 0.00024 texels on a 4096 tile.
                EXPECT_NEAR(moved, std::round(moved), 2e-3f) << "step " << step << " axis " << axis;
            }
        previous[0] = texels[0];
        previous[1] = texels[1];
        ReleaseAll();
    }
}

TEST_F(ShadowMapSetupTest, PointLightsRenderIntoTheFirstFormatTheDeviceSupports)
{
    AddCaster(Vector3f(0, 0, 10));
    GraphicsCaps& caps = GetGraphicsCaps();
    struct Case
    {
        const char* what;
        bool depthCubes, eightBit, eightRenders, halfRenders;
        int32_t format;
    };
    // Depth cube maps win over the other settings. With 8-bit encoding on, only format 8 is tried:
    // if it can't be rendered there is no map, even though the float formats could be. With the
    // encoding off, format 8 is passed over even when renderable.
    const Case cases[] = {
        {"depth cube maps", true, true, false, false, 143},
        {"8-bit encoding", false, true, true, true, 8},
        {"8-bit encoding, not renderable", false, true, false, true, 0},
        {"the first renderable float format", false, false, true, true, 49},
        {"nothing renderable", false, false, true, false, 0},
    };
    // Each case overwrites these entries in the global caps, so they are kept here and put back by
    // the same indices after the loop.
    const uint32_t saved[] = {caps.formatUsages[8], caps.formatUsages[49], caps.formatUsages[50], caps.formatUsages[45]};
    for (const Case& c : cases)
    {
        caps.depthCubeRenderTextures = c.depthCubes;
        caps.pointShadowsUse8BitEncoding = c.eightBit;
        caps.formatUsages[8] = c.eightRenders ? ~0u : 0u;
        // The three float formats are switched together, so the expected 49 also shows that it is
        // tried before 50 and 45.
        for (uint32_t format : {49u, 50u, 45u})
            caps.formatUsages[format] = c.halfRenders ? ~0u : 0u;
        Prepare();
        SharedLightData* light = NewShadowMapTestLight(kLightPoint, Vector3f(0, 0, 12), Vector3f(0, 0, 1));
        // Set before AddLight, which copies the range into the visible light's bounding sphere and
        // culls the casters with it.
        light->range = 10.0f;
        ShadowMapJobHeader* header = PrepareJob(AddLight(light));
        if (c.format == 0)
            EXPECT_EQ(header, nullptr) << c.what;
        else
        {
            ASSERT_NE(header, nullptr) << c.what;
            EXPECT_EQ(header->format, c.format) << c.what;
            EXPECT_EQ(header->isCubemap, 1);
            EXPECT_EQ(header->width, header->height);
            EXPECT_EQ(header->sharedCasterSplitMasks.size(), 1u);
            // Cube faces are ordered +x, -x, +y, -y, +z, -z. The caster at z = 10 is 2 m toward -z
            // from the light at z = 12, so only face 5 sees it and the mask is 32.
            EXPECT_EQ(header->sharedCasterSplitMasks[0], 1u << 5) << "the caster lies toward -z of the light";
            // This entry is the cotangent of half the vertical field of view, and cot(45 degrees)
            // = 1. Six such faces meet without gaps.
            EXPECT_NEAR(header->cubeProjections[0].Get(1, 1), 1.0f, 1e-5f) << "90 degrees";
        }
        ReleaseAll();
    }
    caps.formatUsages[8] = saved[0];
    caps.formatUsages[49] = saved[1];
    caps.formatUsages[50] = saved[2];
    caps.formatUsages[45] = saved[3];
}

TEST_F(ShadowMapSetupTest, TheCallerAndTheJobsEachDropTheirHeaderReferenceOnce)
{
    AddCaster(Vector3f(0, 0, 10));
    Prepare();
    SharedLightData* light = NewShadowMapTestLight(kLightSpot, Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    const VisibleLight& record = AddLight(light);
    // Taken after AddLight, so it already includes the test's own reference and the one held by
    // the visible light.
    const int32_t lightReferences = light->GetRefCount();
    // Calls the function directly instead of through PrepareJob, which would list the header for
    // ReleaseAll and release it a second time after this test's own Release. The bounds are a
    // temporary that is gone once this statement ends.
    ShadowMapJobHeader* header = PrepareShadowMapJob(*m_Results, record, MinMaxAABB(Vector3f(-1, -1, 9), Vector3f(1, 1, 11)));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(light->GetRefCount(), lightReferences + 1) << "the header holds the light";
    // The fence covers the set-up only, so the count may still include the jobs' reference here;
    // the loop below waits about two seconds at least before giving up.
    SyncFence(header->setupFence);
    // The jobs' reference goes in a job of its own after the set-up.
    for (int i = 0; i < 2000 && header->GetRefCount() != 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(header->GetRefCount(), 1);
    EXPECT_EQ(header->shadowType, 1);
    EXPECT_EQ(header->lightType, kLightSpot);
    EXPECT_EQ(header->splitSpheres[0].w, -kInfinity);
    EXPECT_EQ(header->casterBounds.m_Min, Vector3f(-1, -1, 9)) << "the bounds are the header's own copy";
    // A point on the spot's axis lands in the middle of the map, after the perspective divide.
    const Matrix4x4f& toShadow = header->worldToShadow[0];
    const Vector3f onAxis(0, 0, 10);
    // The product with the point leaves out the matrix's fourth row, so w is worked out by hand.
    // The directional cascades above need no such divide because their projection is orthographic.
    const float w = toShadow.Get(3, 0) * onAxis.x + toShadow.Get(3, 1) * onAxis.y + toShadow.Get(3, 2) * onAxis.z + toShadow.Get(3, 3);
    const Vector3f uv = toShadow.MultiplyPoint3(onAxis) / w;
    EXPECT_NEAR(uv.x, 0.5f, 1e-4f);
    EXPECT_NEAR(uv.y, 0.5f, 1e-4f);
    // With the jobs' reference gone, this is the last one, and the header must not be touched
    // afterwards.
    header->Release();
    EXPECT_EQ(light->GetRefCount(), lightReferences) << "the last release drops the light";
}
} // namespace ShadowMapSetupTests
