// The mesh shapes' emission cache over hand-built mesh data: primitives of
// every topology with their weights and slots, the lookup table, and the
// data it refuses.
#include <gtest/gtest.h>
#include <array>
#include "Modules/ParticleSystem/Modules/ShapeEmissionCache.h"
#include "Runtime/Graphics/Mesh/MeshTypes.h"
#include "tests/Modules/ParticleSystem/Modules/ShapeMeshFixtures.h"
#include "tests/Support/LogCapture.h"

namespace ShapeEmissionCacheTests
{
using namespace ShapeMeshFixtures;

struct BuiltCache
{
    dynamic_array<MeshPrimitive> primitives{kMemTempAlloc};
    dynamic_array<MeshPrimitiveLookup> lookup{kMemTempAlloc};
    // Starts at a value no build gives, so finding 0 proves that the build wrote it, even when it
    // refused the data.
    float totalWeight = -1.0f;
    int32_t kind = 0;
    uint32_t used = 0;
    bool valid = false;

    BuiltCache(const SharedMeshData& data, const MeshEmissionCacheRequest& request)
    {
        // The members are bound by reference in this order and hold the results once the call
        // returns, whether or not it succeeded.
        valid = BuildMeshEmissionCache(data, request, {primitives, lookup, totalWeight, kind, used});
    }
};

std::vector<Vector3f> Line(int count)
{
    std::vector<Vector3f> points;
    // Neighbours are 1 apart on one axis, so each segment between them weighs 1 and a triangle of
    // such points has no area.
    for (int i = 0; i < count; ++i)
        points.push_back(Vector3f(float(i), 0.0f, 0.0f));
    return points;
}

TEST(ShapeEmissionCacheTest, EveryTopologyGivesItsPrimitivesWithWeightsAndKind)
{
    struct Case
    {
        const char* name;
        std::vector<Vector3f> vertices;
        std::vector<SubMeshSpec> subMeshes;
        bool use32Bit;
        // The expected index triples. A line has only two ends and repeats the second as its third
        // index.
        std::vector<std::array<uint32_t, 3>> primitives;
        // The sum of the areas for triangles, or of the lengths for lines.
        float totalWeight;
        int32_t kind;
    };
    std::vector<Vector3f> twoTriangles = RightTriangle(1.0f, 2.0f);
    for (const Vector3f& p : RightTriangle(2.0f, 3.0f, 5.0f))
        twoTriangles.push_back(p);
    // The strip 0 1 2 2 3 4 has four windows. The middle two, 1 2 2 and 2 2 3, repeat an index and
    // are dropped; the last is at an odd position, so its first two indices swap and give 3 2 4.
    // Its points lie on one line, so the weight is 0 although the primitives stay. The line strip
    // 0 1 1 2 loses the pair 1 1 in the same way.
    const Case cases[] = {
        {"triangles of areas 1 and 3", twoTriangles, {{kMeshTopologyTriangles, {0, 1, 2, 3, 4, 5}}}, false, {{0, 1, 2}, {3, 4, 5}}, 4.0f, 3},
        {"32-bit triangles", twoTriangles, {{kMeshTopologyTriangles, {0, 1, 2, 3, 4, 5}}}, true, {{0, 1, 2}, {3, 4, 5}}, 4.0f, 3},
        {"a strip skips its degenerate triangles and turns every second one", Line(5),
         {{kMeshTopologyTriangleStrip, {0, 1, 2, 2, 3, 4}}}, false, {{0, 1, 2}, {3, 2, 4}}, 0.0f, 3},
        {"lines", Line(4), {{kMeshTopologyLines, {0, 1, 2, 3}}}, false, {{0, 1, 1}, {2, 3, 3}}, 2.0f, 2},
        {"a line strip skips repeated indices", Line(3), {{kMeshTopologyLineStrip, {0, 1, 1, 2}}}, false, {{0, 1, 1}, {1, 2, 2}}, 2.0f, 2},
        {"without indices the vertices form a line strip", Line(5), {{kMeshTopologyTriangles, {}}}, false,
         {{0, 1, 1}, {1, 2, 2}, {2, 3, 3}, {3, 4, 4}}, 4.0f, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshData mesh;
        mesh.SetVertices(c.vertices);
        mesh.SetSubMeshes(c.subMeshes, c.use32Bit);
        BuiltCache cache(*mesh.data, MeshEmissionCacheRequest{});
        ASSERT_TRUE(cache.valid);
        // Has to stop the test on a mismatch, because the loop below indexes the cache by the
        // expected size.
        ASSERT_EQ(cache.primitives.size(), c.primitives.size());
        for (size_t i = 0; i < c.primitives.size(); ++i)
        {
            EXPECT_EQ(cache.primitives[i].index0, c.primitives[i][0]) << i;
            EXPECT_EQ(cache.primitives[i].index1, c.primitives[i][1]) << i;
            EXPECT_EQ(cache.primitives[i].index2, c.primitives[i][2]) << i;
        }
        EXPECT_FLOAT_EQ(cache.totalWeight, c.totalWeight);
        EXPECT_EQ(cache.kind, c.kind);
    }
}

TEST(ShapeEmissionCacheTest, TheLookupTableStartsEachOfItsEntriesAtTheRunningWeight)
{
    std::vector<Vector3f> twoTriangles = RightTriangle(1.0f, 2.0f);
    for (const Vector3f& p : RightTriangle(2.0f, 3.0f, 5.0f))
        twoTriangles.push_back(p);
    MeshData pair;
    pair.SetVertices(twoTriangles);
    pair.SetSubMeshes({{kMeshTopologyTriangles, {0, 1, 2, 3, 4, 5}}});
    BuiltCache small(*pair.data, MeshEmissionCacheRequest{});
    ASSERT_EQ(small.lookup.size(), 2u);
    EXPECT_EQ(small.lookup[0].weightBefore, 0.0f);
    EXPECT_EQ(small.lookup[0].firstPrimitive, 0u);
    // weightBefore is the sum of the weights before the entry's first primitive: the first
    // triangle has area 1, so a draw of 2.5 out of 4 lies in entry 1 and leads to primitive 1.
    EXPECT_EQ(small.lookup[1].weightBefore, 1.0f);
    EXPECT_EQ(small.lookup[1].firstPrimitive, 1u);

    // 200 equal triangles (area 0.5): 50 entries, every fourth primitive.
    MeshData many;
    many.SetVertices(RightTriangle(1.0f, 1.0f));
    std::vector<uint32_t> indices;
    // All 200 triangles share the same three vertices; primitives are counted by their indices,
    // not by distinct corners.
    for (int i = 0; i < 200; ++i)
        indices.insert(indices.end(), {0, 1, 2});
    many.SetSubMeshes({{kMeshTopologyTriangles, indices}});
    BuiltCache large(*many.data, MeshEmissionCacheRequest{});
    ASSERT_EQ(large.lookup.size(), 50u);
    // Entry 10 starts at primitive 40, for example. A search from an entry then has at most four
    // primitives to walk through before the next one begins.
    for (uint32_t i = 0; i < 50; ++i)
        EXPECT_EQ(large.lookup[i].firstPrimitive, 4 * i) << i;

    MeshEmissionCacheRequest vertexPlacement;
    vertexPlacement.buildLookup = false;
    BuiltCache none(*many.data, vertexPlacement);
    EXPECT_TRUE(none.lookup.empty()) << "vertex placement walks from the first primitive";
}

TEST(ShapeEmissionCacheTest, OneMaterialIndexUsesOnlyItsSubMeshAsTheFirstSlot)
{
    MeshData mesh;
    mesh.SetVertices(Line(6));
    // The three sub-meshes hold one, two and one lines, so the fourth primitive is the first from
    // sub-mesh 2.
    mesh.SetSubMeshes({{kMeshTopologyLines, {0, 1}}, {kMeshTopologyLines, {2, 3, 3, 4}}, {kMeshTopologyLines, {4, 5}}});
    BuiltCache all(*mesh.data, MeshEmissionCacheRequest{});
    ASSERT_EQ(all.primitives.size(), 4u);
    EXPECT_EQ(all.used, 3u);
    EXPECT_EQ(all.primitives[3].subMeshSlot, 2);

    MeshEmissionCacheRequest one;
    one.useMeshMaterialIndex = true;
    one.meshMaterialIndex = 1;
    BuiltCache only(*mesh.data, one);
    ASSERT_EQ(only.primitives.size(), 2u);
    EXPECT_EQ(only.used, 1u);
    // The indices remain those of the mesh while the slot is counted among the sub-meshes in use:
    // sub-mesh 1 taken alone is slot 0.
    EXPECT_EQ(only.primitives[0].index0, 2u);
    EXPECT_EQ(only.primitives[0].subMeshSlot, 0);
    EXPECT_EQ(only.primitives[1].subMeshSlot, 0);
}

TEST(ShapeEmissionCacheTest, UnreadableDataIsRefusedAndLeavesTheCacheEmpty)
{
    struct Case
    {
        const char* name;
        std::vector<SubMeshSpec> subMeshes;
        // Spoils a mesh that was built correctly, or is null where the sub-meshes alone are the
        // reason for refusal.
        void (*damage)(SharedMeshData&);
        bool valid;
        size_t primitives;
    };
    // There are four vertices, so index 4 is the first one out of range, and a base vertex of 2
    // moves index 2 to that same 4. One quad sub-mesh refuses the whole mesh despite the good
    // triangles beside it. A start outside the index buffer is the exception: the build succeeds
    // with nothing in it.
    const Case cases[] = {
        {"a quad sub-mesh beside a triangle one", {{kMeshTopologyTriangles, {0, 1, 2}}, {kMeshTopologyQuads, {0, 1, 2, 3}}}, nullptr, false, 0},
        {"points", {{kMeshTopologyPoints, {0, 1}}}, nullptr, false, 0},
        {"an index at the vertex count", {{kMeshTopologyTriangles, {0, 1, 4}}}, nullptr, false, 0},
        {"an index count past the index buffer", {{kMeshTopologyTriangles, {0, 1, 2}}},
         [](SharedMeshData& d) { d.GetSubMeshes()[0].indexCount = 3000; }, false, 0},
        {"a base vertex past the vertices", {{kMeshTopologyTriangles, {0, 1, 2}}},
         [](SharedMeshData& d) { d.GetSubMeshes()[0].baseVertex = 2; }, false, 0},
        {"a first index outside the buffer gives no primitives", {{kMeshTopologyTriangles, {0, 1, 2}}},
         [](SharedMeshData& d) { d.GetSubMeshes()[0].firstByte = 64; }, true, 0},
        {"no vertex data", {{kMeshTopologyTriangles, {0, 1, 2}}}, [](SharedMeshData& d) { d.GetVertexData().FreeDataBlock(); }, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshData mesh;
        mesh.SetVertices(Line(4));
        mesh.SetSubMeshes(c.subMeshes);
        if (c.damage)
            c.damage(*mesh.data);
        BuiltCache cache(*mesh.data, MeshEmissionCacheRequest{});
        EXPECT_EQ(cache.valid, c.valid);
        EXPECT_EQ(cache.primitives.size(), c.primitives);
        // Holds for each case although the member starts at -1, so a refusal has to write the
        // weight too.
        EXPECT_EQ(cache.totalWeight, 0.0f);
    }
}

TEST(ShapeEmissionCacheTest, ASkinnedSourceRefusesWeightsNamingBonesItDoesNotHave)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> variable; // the variable form's words
        bool valid;
    };
    // Three vertices, two bones: offsets 4, 5, 6, 7, then one influence each (weight in the high half).
    const Case cases[] = {
        {"every influence names a bone", {4, 5, 6, 7, 0xFFFF0000u, 0xFFFF0001u, 0xFFFF0000u}, true},
        {"bone 2 of two", {4, 5, 6, 7, 0xFFFF0000u, 0xFFFF0002u, 0xFFFF0000u}, false},
        {"offsets that fall back", {4, 6, 5, 7, 0xFFFF0000u, 0xFFFF0001u, 0xFFFF0000u}, false},
        {"an end past the words", {4, 5, 6, 9, 0xFFFF0000u, 0xFFFF0001u, 0xFFFF0000u}, false},
        {"fewer offsets than vertices", {4, 5}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshData mesh;
        mesh.SetVertices(RightTriangle(1.0f, 1.0f));
        mesh.SetSubMeshes({{kMeshTopologyTriangles, {0, 1, 2}}});
        // Two bind poses mean two bones. Their contents stay unset, since only their number
        // matters to this check.
        mesh.data->GetBindPoses().resize_uninitialized(2);
        for (uint32_t word : c.variable)
            mesh.data->GetVariableBoneCountWeights().m_Data.push_back(word);
        MeshEmissionCacheRequest skinned;
        skinned.checkBoneWeights = true;
        EXPECT_EQ(BuiltCache(*mesh.data, skinned).valid, c.valid);
        // The same mesh must pass without the check, so the refusal above can come only from the
        // weights.
        EXPECT_TRUE(BuiltCache(*mesh.data, MeshEmissionCacheRequest{}).valid) << "an unskinned source reads no weights";
    }

    // Four-bone weights in the vertex data: a blend index of 2 of two bones.
    MeshData four;
    // The mask adds the blend index channel to the vertex layout, so that Write below has
    // somewhere to put the indices.
    four.SetVertices(RightTriangle(1.0f, 1.0f), 1u << kShaderChannelBlendIndices);
    four.SetSubMeshes({{kMeshTopologyTriangles, {0, 1, 2}}});
    four.data->GetBindPoses().resize_uninitialized(2);
    const uint32_t fine[4] = {0, 1, 1, 0}, wrong[4] = {0, 2, 0, 0};
    // Only vertex 1 gets the bad set. Bones 0 and 1 exist, so a single index of 2 is enough to
    // refuse the whole mesh.
    for (size_t v = 0; v < 3; ++v)
        four.Write(kShaderChannelBlendIndices, v, v == 1 ? wrong : fine, sizeof(fine));
    MeshEmissionCacheRequest skinned;
    skinned.checkBoneWeights = true;
    EXPECT_FALSE(BuiltCache(*four.data, skinned).valid);
}

TEST(ShapeEmissionCacheTest, TheModuleWarnsOfDataItCannotReadAndDropsItsSource)
{
    MeshData mesh;
    mesh.SetVertices(Line(4));
    mesh.SetSubMeshes({{kMeshTopologyTriangles, {0, 1, 2}}, {kMeshTopologyQuads, {0, 1, 2, 3}}});
    MeshSampling sampling(*mesh.data, 4);
    // Must be in place before the build, or the warning would be logged without being counted.
    ScopedLogCapture capture;
    sampling.shape.BuildEmissionCacheFrom(*mesh.data, nullptr);
    EXPECT_EQ(capture.CountContaining("Mesh used in Particle System Shape Module is not valid, possibly due to missing read/write flag"), 1u);
    // Primitives, sub-mesh colors and weight are all emptied together, so no part of the cache is
    // left describing the refused mesh.
    EXPECT_TRUE(sampling.shape.m_Primitives.empty());
    EXPECT_TRUE(sampling.shape.m_SubMeshColors.empty());
    EXPECT_EQ(sampling.shape.m_TotalWeight, 0.0f);
}
} // namespace ShapeEmissionCacheTests
