// Emission from mesh shapes: which vertex, edge or triangle point each
// particle takes by placement and mode, the arithmetic of the pickers, the
// normal and colour they hand on, and a skinned vertex's bone.
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/ParticleSystem/Modules/ShapeMeshPickers.h"
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include "Runtime/Graphics/Mesh/MeshTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "tests/Modules/ParticleSystem/Modules/ShapeMeshFixtures.h"

namespace ShapeMeshSamplerTests
{
using namespace ShapeMeshFixtures;

// Vertex i at (i, 0, 0), joined as a line strip.
void NumberedVertices(MeshData& mesh, int count, uint32_t channels = 0)
{
    std::vector<Vector3f> points;
    std::vector<uint32_t> strip;
    for (int i = 0; i < count; ++i)
    {
        points.push_back(Vector3f(float(i), 0.0f, 0.0f));
        strip.push_back(uint32_t(i));
    }
    // Only the positions are written here. Extra channels just get their place in the layout, so a
    // test that asks for them must Write a value for each vertex before it samples.
    mesh.SetVertices(points, channels);
    mesh.SetSubMeshes({{kMeshTopologyLineStrip, strip}});
}

// Vertex i lies at x = i, so the x of a particle names the vertex it took. Each case runs two
// calls of four particles to show that the sequence carries on from one call to the next instead
// of starting again.
TEST(ShapeMeshSamplerTest, SequentialVerticesLoopOrGoThereAndBackAcrossCalls)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        int vertices;
        uint32_t counter;
        std::vector<int> expected; // two calls of four
    };
    // Loop takes the counter modulo the vertex count: with 5 vertices, counters 3 to 10 give 3, 4,
    // 0, 1, 2, 3, 4, 0. PingPong over 3 vertices has a period of 6 and takes both end vertices
    // twice, 0, 1, 2, 2, 1, 0, so counters 6 and 7 give 0 and 1 again.
    const Case cases[] = {
        {"Loop from 3", kShapeModeLoop, 5, 3, {3, 4, 0, 1, 2, 3, 4, 0}},
        {"PingPong", kShapeModePingPong, 3, 0, {0, 1, 2, 2, 1, 0, 0, 1}},
        {"EvenSpread goes alike", kShapeModeEvenSpread, 3, 0, {0, 1, 2, 2, 1, 0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshData mesh;
        NumberedVertices(mesh, c.vertices);
        MeshSampling sampling(*mesh.data, 4);
        sampling.shape.placementMode = kShapePlacementVertex;
        sampling.shape.m_MeshSpawn.mode = c.mode;
        sampling.Prepare();
        // Set after Prepare, so that the first call starts from exactly the case's value.
        sampling.shape.m_EmitCounter = c.counter;
        for (int call = 0; call < 2; ++call)
        {
            // Both calls use the same four slots. Clearing x keeps a position left by the first
            // call out of the second call's comparison.
            for (size_t i = 0; i < 4; ++i)
                sampling.particles.position[0][i] = 0.0f;
            sampling.Sample();
            for (size_t i = 0; i < 4; ++i)
                EXPECT_EQ(sampling.Position(i).x, float(c.expected[size_t(call) * 4 + i])) << call << " " << i;
        }
        // The counter grows by one per particle and is not wrapped to the vertex count: the Loop
        // case ends at 3 + 8 = 11 although the mesh has 5 vertices.
        EXPECT_EQ(sampling.shape.m_EmitCounter, c.counter + 8);
    }
}

TEST(ShapeMeshSamplerTest, LoopedEdgesKeepToTheSpread)
{
    // One segment from (0, 0, 0) to (1, 0, 0): the fraction is the x.
    MeshData mesh;
    NumberedVertices(mesh, 2);
    MeshSampling sampling(*mesh.data, 8);
    sampling.shape.placementMode = kShapePlacementEdge;
    sampling.shape.m_MeshSpawn.mode = kShapeModeLoop;
    sampling.shape.m_MeshSpawn.spread = 0.25f;
    sampling.Prepare();
    // Eight particles at steps of an eighth. Without the spread, the fractions could fall between
    // the quarters that are checked below.
    sampling.timing.fractionStep = 1.0f / 8.0f;
    sampling.shape.m_LoopPosition[kShapeLoopMeshSpawn][0] = 3.7;
    sampling.shape.m_LoopPosition[kShapeLoopMeshSpawn][1] = 2.4;
    sampling.Sample();
    for (size_t i = 0; i < 8; ++i)
    {
        // A spread of 0.25 leaves four places on the segment. The far end, 1.0, is not among them,
        // because it would be a fifth. Quarters are exact as floats, so == is enough. The order of
        // the places is not checked.
        const float x = sampling.Position(i).x;
        EXPECT_TRUE(x == 0.0f || x == 0.25f || x == 0.5f || x == 0.75f) << i << ": " << x;
    }
}

TEST(ShapeMeshSamplerTest, PickersGiveTheirNormalsOffsetsAndColours)
{
    // A vertex with normal (0, 1, 0) and a 0.5 normal offset rises by 0.5.
    {
        MeshData mesh;
        NumberedVertices(mesh, 2, 1u << kShaderChannelNormal);
        const Vector3f up(0.0f, 1.0f, 0.0f);
        mesh.Write(kShaderChannelNormal, 0, &up, sizeof(up));
        mesh.Write(kShaderChannelNormal, 1, &up, sizeof(up));
        MeshSampling sampling(*mesh.data, 4);
        // Loop makes the pick predictable: particle 0 takes vertex 0 and particle 1 takes vertex
        // 1, so the checks can name a slot.
        sampling.shape.m_MeshSpawn.mode = kShapeModeLoop;
        sampling.shape.m_MeshNormalOffset = 0.5f;
        sampling.Prepare();
        sampling.Sample();
        EXPECT_EQ(sampling.Position(1).y, 0.5f);
        EXPECT_EQ(sampling.Velocity(1).y, 1.0f) << "the normal is the start direction";
    }
    // Without normals every vertex points along +Z.
    {
        MeshData mesh;
        NumberedVertices(mesh, 3);
        MeshSampling sampling(*mesh.data, 4);
        // The mode is left at its default. Which vertex a particle takes does not matter here,
        // because the fallback direction is the same for all of them.
        sampling.Prepare();
        sampling.Sample();
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(sampling.Velocity(i).z, 1.0f) << i;
            EXPECT_EQ(sampling.Velocity(i).x, 0.0f) << i;
        }
    }
    // A vertex colour of alpha 0 kills its particle, whatever the clip
    // threshold; with the mesh colours off the colours stay white.
    for (bool useColors : {true, false})
    {
        SCOPED_TRACE(useColors ? "mesh colours" : "no mesh colours");
        MeshData mesh;
        NumberedVertices(mesh, 2, 1u << kShaderChannelColor);
        const ColorRGBA clear(255, 0, 0, 0), red(255, 0, 0, 255);
        mesh.Write(kShaderChannelColor, 0, &clear, sizeof(clear));
        mesh.Write(kShaderChannelColor, 1, &red, sizeof(red));
        MeshSampling sampling(*mesh.data, 4);
        sampling.shape.m_MeshSpawn.mode = kShapeModeLoop;
        sampling.shape.m_UseMeshColors = useColors;
        sampling.shape.m_TextureClipThreshold = 0.0f;
        sampling.Prepare();
        sampling.Sample();
        // The particles start at age 0, and an age above 100 percent marks a dead one. Particle 0
        // takes the clear vertex, so it must be dead exactly when the mesh colours are used.
        EXPECT_EQ(sampling.particles.agePercent[0] > 100.0f, useColors);
        EXPECT_EQ(sampling.particles.agePercent[1], 0.0f);
        EXPECT_EQ(sampling.particles.color[1], useColors ? red.GetUInt32() : 0xFFFFFFFFu);
    }
    // Float colours are turned into bytes.
    {
        MeshData mesh;
        NumberedVertices(mesh, 2, 1u << kShaderChannelColor);
        // This lays the vertices out again with four floats per colour and keeps the line strip
        // set above. It must come before the writes: a ColorRGBAf is 16 bytes and would run past a
        // colour stored as four bytes.
        mesh.SetVertices({Vector3f(0, 0, 0), Vector3f(1, 0, 0)}, 1u << kShaderChannelColor, true);
        const ColorRGBAf half(0.5f, 1.0f, 2.0f, 1.0f);
        mesh.Write(kShaderChannelColor, 0, &half, sizeof(half));
        mesh.Write(kShaderChannelColor, 1, &half, sizeof(half));
        MeshSampling sampling(*mesh.data, 4);
        sampling.shape.m_MeshSpawn.mode = kShapeModeLoop;
        sampling.Prepare();
        sampling.Sample();
        // 0.5 * 255 = 127.5 rounds up to 128, and the 2.0 in blue is clamped to 255.
        EXPECT_EQ(sampling.particles.color[0], ColorRGBA(128, 255, 255, 255).GetUInt32());
    }
}

TEST(ShapeMeshSamplerTest, ASkinnedVertexWithOneBoneMovesByExactlyItsMatrix)
{
    MeshData mesh;
    NumberedVertices(mesh, 2);
    MeshSampling sampling(*mesh.data, 4);
    sampling.shape.m_MeshSpawn.mode = kShapeModeLoop;
    sampling.Prepare();
    MeshSkinningData* skin = MeshSkinning::AllocateSkinData(2, 0);
    ASSERT_NE(skin, nullptr);
    // With one bone per vertex the array holds a bare bone index for each vertex and no weights:
    // vertex 0 follows bone 1, vertex 1 follows bone 0.
    const int32_t bones[2] = {1, 0};
    skin->boneWeights = bones;
    skin->bonesPerVertex = 1;
    skin->boneCount = 2;
    skin->vertexCount = 2;
    skin->cachedPose[0].SetIdentity();
    skin->cachedPose[1].SetIdentity();
    skin->cachedPose[1].Get(0, 0) = 2.0f;            // x doubled
    skin->cachedPose[1].Get(1, 3) = 3.0f;            // then raised by 3
    sampling.shape.m_SkinningSnapshot = skin;
    sampling.Sample();
    // Vertex 0 lies at the origin, so the doubled x does not show here, just the shift of 3 in y.
    // The doubling is read from the blended matrix below.
    EXPECT_EQ(sampling.Position(0), Vector3f(0.0f, 3.0f, 0.0f)) << "vertex 0 with bone 1";
    EXPECT_EQ(sampling.Position(1), Vector3f(1.0f, 0.0f, 0.0f)) << "vertex 1 with bone 0";

    Matrix4x4f blended;
    const uint32_t variable[] = {3, 4, 6, 0xFFFF0000u, 0x80000000u, 0x7FFF0001u};
    skin->boneWeights = variable;
    skin->bonesPerVertex = 255;
    ASSERT_TRUE(BlendSkinMatrices(*skin, 1, blended));
    // The upper halves of the last two words are 32768 and 32767, which add up to 65535. Both are
    // within 1e-4 of a half, so the entry is close to 0.5 + 1.0 = 1.5 but not exactly that.
    EXPECT_NEAR(blended.Get(0, 0), 0.5f * 1.0f + 0.5f * 2.0f, 1e-4f) << "weights of 65535";
}

TEST(ShapeMeshPickersTest, PointsOnPrimitivesFollowTheirWeights)
{
    float w[3];
    // 0.8 + 0.6 is more than 1, which would leave the third corner a weight of -0.4, outside the
    // triangle. The pair is mirrored back inside: 1 - 0.8 = 0.2, 1 - 0.6 = 0.4, and 0.4 remains.
    TrianglePointWeights(0.8f, 0.6f, w);
    EXPECT_NEAR(w[0], 0.2f, 1e-6f);
    EXPECT_NEAR(w[1], 0.4f, 1e-6f);
    EXPECT_NEAR(w[2], 0.4f, 1e-6f);
    // One fraction runs over all three edges in turn: 0.5 * 3 = 1.5 is the middle of the second
    // edge.
    EdgePointWeights(0.5f, kMeshPrimitiveTriangles, w);
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[1], 0.5f) << "halfway from corner 1 to corner 2";
    EXPECT_EQ(w[2], 0.5f);
    EdgePointWeights(0.25f, kMeshPrimitiveSegments, w);
    EXPECT_EQ(w[0], 0.75f);
    EXPECT_EQ(w[1], 0.25f);

    // Exactly 1 stays at the far end of the texture instead of wrapping round to 0. Larger values
    // keep their fraction.
    EXPECT_NEAR(WrapMeshTexCoord(1.0f), 0.9999f, 1e-6f);
    EXPECT_NEAR(WrapMeshTexCoord(1.25f), 0.25f, 1e-3f);

    EXPECT_EQ(SequentialMeshVertex(kShapeModeLoop, 7, 5), 2u);
    EXPECT_EQ(SequentialMeshVertex(kShapeModePingPong, 3, 3), 2u);
}

TEST(ShapeMeshPickersTest, AWeightedPickNeverLandsOnAPrimitiveWithoutWeight)
{
    dynamic_array<MeshPrimitive> primitives(kMemTempAlloc);
    // The running sums are 0, 2, 2, 4, 4. The u values below aim at 0, 1, 2, 3 and 4, so three of
    // them fall right on a border next to a primitive without weight.
    for (float weight : {0.0f, 2.0f, 0.0f, 2.0f, 0.0f})
        primitives.push_back(MeshPrimitive{weight, 0, 0, 0, 0});
    dynamic_array<MeshPrimitiveLookup> lookup(kMemTempAlloc);
    // The first round passes an empty lookup, the second a built one. Both ways of searching must
    // keep to the same rule.
    for (bool withLookup : {false, true})
    {
        if (withLookup)
            BuildMeshPrimitiveLookup(primitives, 4.0f, lookup);
        for (float u : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
        {
            // -1 lies outside the valid range, so the checks fail if the call does not write f.
            float f = -1.0f;
            const uint32_t chosen = ChoosePrimitiveByWeight(primitives, lookup, 4.0f, u, f);
            EXPECT_TRUE(chosen == 1 || chosen == 3) << u << " gave " << chosen;
            EXPECT_GE(f, 0.0f);
            EXPECT_LE(f, 1.0f);
        }
    }
    // These calls use the lookup built in the second round. The fallback is primitive 0 with
    // fraction 0 even though its weight is 0, so a caller can get a primitive without weight when
    // u is out of range or NaN.
    float f = -1.0f;
    EXPECT_EQ(ChoosePrimitiveByWeight(primitives, lookup, 4.0f, 1.5f, f), 0u) << "past the total: primitive 0";
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(ChoosePrimitiveByWeight(primitives, lookup, 4.0f, NAN, f), 0u) << "not a number: primitive 0";
    EXPECT_EQ(f, 0.0f);
}
} // namespace ShapeMeshSamplerTests
