// Halo records: handles after the last one, updates by handle, deletion in place.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include "Runtime/Camera/RenderLoops/HaloManager.h"

namespace HaloManagerTests
{
// Exercises halo records first and the geometry built from them second. Records are added, updated
// and deleted by handle; BuildHaloBlocks then turns the visible ones into blocks of up to 64, and
// BuildHaloBlockVertices expands a block into strip vertices. FakeTransform makes addresses with
// no object behind them, so they may be compared but not dereferenced.
Transform* FakeTransform(uintptr_t value)
{
    return reinterpret_cast<Transform*>(value);
}

TEST(HaloManagerTest, HandlesFollowTheLastRecordAndDeletionKeepsTheOrder)
{
    HaloManager halos;
    EXPECT_EQ(halos.AddHalo(1), 1) << "the first halo";
    EXPECT_EQ(halos.AddHalo(0), 2);
    EXPECT_EQ(halos.AddHalo(1), 3);
    // The values of a record that was added but not yet updated. Later tests rely on the size of 1
    // and the layer mask of 1 when they add halos and set nothing.
    const Halo& fresh = *halos.FindHalo(2);
    EXPECT_EQ(fresh.transform, nullptr);
    EXPECT_EQ(fresh.size, 1.0f);
    EXPECT_EQ(fresh.layerMask, 1);
    EXPECT_EQ(fresh.color, ColorRGBA(0, 0, 0, 255));
    EXPECT_EQ(halos.FindHalo(3)->system, 1);

    halos.UpdateHalo(2, FakeTransform(0x40), ColorRGBA(10, 20, 30, 40), 0x8, 2.5f);
    halos.UpdateHalo(9, FakeTransform(0x80), ColorRGBA(1, 1, 1, 1), 0x1, 1.0f); // unknown: ignored
    EXPECT_EQ(halos.FindHalo(2)->transform, FakeTransform(0x40));
    EXPECT_EQ(halos.FindHalo(2)->color, ColorRGBA(10, 20, 30, 40));
    EXPECT_EQ(halos.FindHalo(2)->layerMask, 0x8);
    EXPECT_EQ(halos.FindHalo(2)->size, 2.5f);

    // The first record goes and the other two keep their order; the second call names an unknown
    // handle and changes nothing.
    halos.DeleteHalo(1);
    halos.DeleteHalo(7);
    ASSERT_EQ(halos.GetHalos().size(), 2u);
    EXPECT_EQ(halos.GetHalos()[0].handle, 2);
    EXPECT_EQ(halos.GetHalos()[1].handle, 3);
    EXPECT_EQ(halos.AddHalo(0), 4) << "the last handle + 1, not a freed one";
    halos.DeleteHalo(4);
    // With 4 and 3 gone, the last record is handle 2, so the next handle is 3 again. A handle kept
    // after its deletion can therefore come to mean a different halo.
    halos.DeleteHalo(3);
    EXPECT_EQ(halos.AddHalo(0), 3) << "after the last halo went, its handle comes back";
}
} // namespace HaloManagerTests

#include "Runtime/Camera/RenderLoops/HaloGeometry.h"
#include "Runtime/Math/Matrix4x4.h"

namespace HaloManagerTests
{
// Halos at the origin seen from view depth z: the world-to-camera matrix moves them there.
Matrix4x4f ViewAtDepth(float z)
{
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.0f, 0.0f, z));
    return view;
}

TEST(HaloGeometryTest, HalosFadeBetweenTwiceTheirSizeAndTheirSize)
{
    struct Case
    {
        float z;
        uint8_t expected;
    };
    // size 2, channel 200: fade = floor(z * -255 / 2 - 255 + 0.5) + 1, channel * fade / 256.
    const Case cases[] = {{-10.0f, 200}, {-4.0f, 200}, {-3.9f, 189}, {-3.0f, 100}, {-2.5f, 50}, {-2.0f, 0}};
    // At z -3 the sum is 382.5 - 255 + 0.5 = 128, so fade is 129 and 200 * 129 / 256 gives 100. At
    // z -4 fade reaches 256 and the colour is unchanged; greater depth is capped there. At z -2
    // fade is 1, which the division turns into 0.
    for (const Case& c : cases)
    {
        const ColorRGBA color = ComputeHaloColor(ColorRGBA(200, 200, 200, 200), 2.0f, c.z, false);
        EXPECT_EQ(color, ColorRGBA(c.expected, c.expected, c.expected, c.expected)) << "z " << c.z;
    }
    // Depth 5 is more than twice the size of 1, so no fade mixes into the conversion. 188 becomes
    // 128 in linear space, while the alpha of 128 passes through as it is.
    const ColorRGBA linear = ComputeHaloColor(ColorRGBA(255, 10, 188, 128), 1.0f, -5.0f, true);
    EXPECT_EQ(linear, ColorRGBA(255, 1, 128, 128)) << "sRGB to linear, alpha kept";
}

TEST(HaloGeometryTest, VisibilityNeedsDepthBeyondTheSizeAndACulledLayer)
{
    struct Case
    {
        float z;
        float size;
        int32_t layerMask;
        uint32_t cullingMask;
        uint32_t visible;
    };
    // A halo counts when its depth is at least its size, its size is above zero and its layer mask
    // shares a bit with the culling mask. Depth 1 at size 1 is just enough and 0.99 is not; 4
    // against 3 has no common bit.
    const Case cases[] = {
        {-1.0f, 1.0f, 1, 1, 1},  {-0.99f, 1.0f, 1, 1, 0}, {5.0f, 1.0f, 1, 1, 0},
        {-3.0f, 1.0f, 4, 3, 0},  {-3.0f, 1.0f, 4, 4, 1},  {-3.0f, 0.0f, 1, 1, 0},
    };
    for (const Case& c : cases)
    {
        // A new manager per case, so the halo under test is record 0 and the result is 0 or 1.
        HaloManager halos;
        halos.UpdateHalo(halos.AddHalo(0), nullptr, ColorRGBA(255, 255, 255, 255), c.layerMask, c.size);
        HaloBlock block;
        EXPECT_EQ(halos.BuildHaloBlocks(ViewAtDepth(c.z), c.cullingMask, false, Vector3f(0, 0, 0), &block), c.visible)
            << "z " << c.z << " size " << c.size << " layer " << c.layerMask;
        EXPECT_EQ(halos.GetHalos()[0].viewPosition, Vector3f(0.0f, 0.0f, c.z)) << "positions written for every halo";
    }
}

TEST(HaloGeometryTest, SixtyFiveVisibleHalosFillBlocksOfSixtyFourAndOne)
{
    HaloManager halos;
    // Handles run from 1 to 66, and the halos keep their starting size and layer, which depth 5
    // and culling mask 1 let through.
    for (int32_t i = 0; i < 66; ++i)
        halos.AddHalo(0);
    halos.UpdateHalo(10, nullptr, ColorRGBA(1, 2, 3, 4), 2, 1.0f); // culled by the mask
    // Sized by the caller: 65 visible halos need a second block for the one left over.
    HaloBlock blocks[2];
    const uint32_t visible = halos.BuildHaloBlocks(ViewAtDepth(-5.0f), 1, true, Vector3f(1, 2, 3), blocks);
    EXPECT_EQ(visible, 65u);
    EXPECT_EQ(visible * kHaloVertexCount, 1365u);
    EXPECT_EQ(blocks[0].count, 64u);
    EXPECT_EQ(blocks[1].count, 1u);
    EXPECT_EQ(blocks[1].instances[0].handle, 66);
    // Index 9 would hold handle 10 if nothing had been culled. Instances are packed, so an index
    // in a block is not an index into the records.
    EXPECT_EQ(blocks[0].instances[9].handle, 11) << "the culled halo is skipped";
    EXPECT_TRUE(blocks[1].worldSpace);
    EXPECT_EQ(blocks[1].cameraPosition, Vector3f(1, 2, 3));
}

TEST(HaloGeometryTest, OneHaloIsTwentyOneStripVerticesAroundARaisedCentre)
{
    HaloBlock block;
    block.count = 1;
    block.instances[0].viewPosition = Vector3f(1.0f, 2.0f, -10.0f);
    block.instances[0].size = 2.0f;
    block.instances[0].color = ColorRGBA(10, 20, 30, 40);
    HaloVertex vertices[kHaloVertexCount];
    BuildHaloBlockVertices(block, false, vertices);

    // The centre is raised towards the viewer by 0.333 times the size, here 0.666.
    const Vector3f centre(1.0f, 2.0f, -10.0f + 0.666f);
    // Offsets in units of the size, then texture coordinates. The ninth point repeats the first so
    // that the fan closes.
    const float ring[9][4] = {{-1, 0, 0, 0.5f}, {-1, -1, 0, 0}, {0, -1, 0.5f, 0}, {1, -1, 1, 0}, {1, 0, 1, 0.5f},
                              {1, 1, 1, 1},     {0, 1, 0.5f, 1}, {-1, 1, 0, 1},  {-1, 0, 0, 0.5f}};
    const auto expectVertex = [&](uint32_t index, const Vector3f& position, float u, float v) {
        EXPECT_NEAR(vertices[index].position.x, position.x, 1e-5f) << index;
        EXPECT_NEAR(vertices[index].position.y, position.y, 1e-5f) << index;
        EXPECT_NEAR(vertices[index].position.z, position.z, 1e-5f) << index;
        EXPECT_EQ(vertices[index].uv[0], u) << index;
        EXPECT_EQ(vertices[index].uv[1], v) << index;
        EXPECT_EQ(vertices[index].color, ColorRGBA(10, 20, 30, 40)) << index;
    };
    expectVertex(0, centre, 0.5f, 0.5f);
    expectVertex(1, centre, 0.5f, 0.5f);
    // Ring points and centres alternate from vertex 2 on. For i = 0 the ring point is (1 - 2, 2,
    // -10) = (-1, 2, -10).
    for (uint32_t i = 0; i < 9; ++i)
    {
        expectVertex(2 + 2 * i, Vector3f(1.0f + 2.0f * ring[i][0], 2.0f + 2.0f * ring[i][1], -10.0f), ring[i][2], ring[i][3]);
        expectVertex(3 + 2 * i, centre, 0.5f, 0.5f);
    }
    // Two centres at the start, 18 vertices in pairs and one more centre make 21. The repeated
    // centres give triangles without area, so halos can follow each other in one strip with
    // nothing drawn between them.
    expectVertex(20, centre, 0.5f, 0.5f);
}

TEST(HaloGeometryTest, WorldSpaceHalosFaceTheCamera)
{
    struct Case
    {
        Vector3f camera;
    };
    // In front, beside, and straight above (the first reference axis fails there).
    const Case cases[] = {{Vector3f(0, 0, 10)}, {Vector3f(10, 0, 0)}, {Vector3f(0, 10, 0)}};
    for (const Case& c : cases)
    {
        HaloBlock block;
        block.count = 1;
        block.worldSpace = true;
        block.cameraPosition = c.camera;
        block.instances[0].worldPosition = Vector3f(0, 0, 0);
        block.instances[0].size = 1.0f;
        HaloVertex vertices[kHaloVertexCount];
        BuildHaloBlockVertices(block, false, vertices);
        const Vector3f toCamera = Normalize(c.camera);
        EXPECT_NEAR(Dot(vertices[0].position, toCamera), 0.333f, 1e-5f) << "the centre is raised towards the camera";
        // Steps over the ring points alone; the odd vertices in between are raised centres and
        // would fail the check for zero.
        for (uint32_t i = 2; i < 20; i += 2)
        {
            EXPECT_NEAR(Dot(vertices[i].position, toCamera), 0.0f, 1e-5f) << "ring point " << i << " across the view";
            // The largest coordinate shows that the ring did not collapse, as it would if the
            // reference axis ran parallel to the view direction.
            const float extent = std::max(std::fabs(vertices[i].position.x), std::max(std::fabs(vertices[i].position.y), std::fabs(vertices[i].position.z)));
            EXPECT_GT(extent, 0.5f) << "ring point " << i;
        }
        EXPECT_TRUE(std::isfinite(vertices[3].position.x));
    }
}
} // namespace HaloManagerTests
