// The renderer base: construction values, the common node fill, geometry,
// lighting data and the material list.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "tests/Runtime/Camera/RenderNodeTestSupport.h"

namespace BaseRendererTests
{
// Fixes the values that a renderer has before anything sets them, and the order of the kind names.
TEST(BaseRenderer, ConstructionValuesAndKindNames)
{
    const FakeSceneRenderer renderer(kRendererLine);
    const RendererData& data = renderer.GetRendererData();
    // Shadows cast (1) and received, motion vectors 1, dynamic occludee, no probes.
    EXPECT_EQ(data.flags, 6u | 0x40540u);
    EXPECT_EQ(static_cast<uint32_t>(data.sortingKey), 0x80008000u);
    // One word holds two fields: the upper 20 bits are the group ID, all ones for no group, and
    // the lower 12 bits are the order, 0.
    EXPECT_EQ(data.sortingGroup, 0xfffff000u);
    EXPECT_EQ(renderer.GetSortingGroupID(), 0xfffffu);
    EXPECT_EQ(data.lightmapScaleOffset.x, 1.0f);
    EXPECT_EQ(data.lightmapScaleOffset.z, 0.0f);
    EXPECT_EQ(data.lightmapIndex, 0xffff);
    EXPECT_EQ(renderer.GetSceneHandle(), -1);
    // The position in this table is the kind's number, so a new kind has to be added here at its
    // own index.
    const char* const names[] = {"Unknown",           "MeshRenderer",        "SkinnedMeshRenderer",         "SpriteRenderer",
                                 "TilemapRenderer",   "TrailRenderer",       "LineRenderer",                "ParticleSystemRenderer",
                                 "BillboardRenderer", "SpriteMask",          "SpriteShapeRenderer",         "VFXRenderer",
                                 "IntermediateRenderer", "BatchRendererGroup", "QuadTreeBatchedNodeRenderer", "IntermediateInstancedBatched"};
    for (int kind = 0; kind < kRendererKindCount; ++kind)
        EXPECT_STREQ(GetRendererKindName(kind), names[kind]) << kind;
    // One past the last of the 16 names: a number out of range gets the same name as kind 0.
    EXPECT_STREQ(GetRendererKindName(16), "Unknown");
}

TEST(BaseRenderer, CommonFillCopiesTheRendererAndSplitsTheLODFade)
{
    FakeSceneRenderer renderer(kRendererSprite);
    renderer.layer = 9;
    renderer.GetTransformInfo().worldAABB = AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    renderer.GetTransformInfo().transformChangeFrame = 77;
    renderer.GetRendererData().renderingLayerMask = 0x30;
    RenderNode node;
    // The node is filled with leftovers on purpose. The checks below show that the common fill
    // resets these fields and does not rely on a fresh node.
    node.meshValue = 5;
    node.nodeFlags = 3;
    node.nodeKind = kRenderNodeKindCallback;
    node.lightProbeProxyVolumeIndex = 4;
    // The fade argument packs two values: the low 16 bits, 0xabcd, are the fade and the bits above
    // them, 2, are the mode.
    BaseRenderer::FillRenderNodeCommon(renderer, 0x02abcdu, node);
    EXPECT_EQ(node.meshValue, 0u);
    EXPECT_EQ(node.nodeFlags, 0u);
    EXPECT_EQ(node.nodeKind, kRenderNodeKindRenderer);
    EXPECT_EQ(node.lightProbeProxyVolumeIndex, -1);
    EXPECT_EQ(node.reflectionProbeAnchorIndex, -1);
    EXPECT_EQ(node.lodFade, 0xabcd);
    EXPECT_EQ(node.lodFadeMode, 2);
    EXPECT_EQ(node.layer, 9);
    // The node keeps a pointer to the renderer, while the bounds and the renderer data are copied
    // into it.
    EXPECT_EQ(node.baseRenderer, &renderer);
    EXPECT_EQ(node.worldAABB.m_Extent.y, 5.0f);
    EXPECT_EQ(node.transformChangeFrame, 77u);
    EXPECT_EQ(node.rendererData.GetKind(), kRendererSprite);
    EXPECT_EQ(node.rendererData.renderingLayerMask, 0x30u);
}

class RenderNodeFillTest : public ::testing::Test
{
protected:
    // m_Writer is built on m_Pages, so m_Pages must stay declared before it. The common fill then
    // gives each test a node that is already valid.
    RenderNodeFillTest() : m_Pages("RenderNodeQueue", kMemTempJobAlloc), m_Writer(m_Pages)
    {
        // The centre's z of 3 is what the anchor test later expects as the fallback position.
        m_Renderer.GetTransformInfo().worldAABB = AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1));
        BaseRenderer::FillRenderNodeCommon(m_Renderer, 0, m_Node);
    }
    void SetLightProbeUsage(uint32_t usage)
    {
        // Clears the usage bits before setting the new ones, as a plain OR would mix in the
        // previous case. The shift binds tighter than the OR. The usage is not masked, so it must
        // fit the field.
        m_Node.rendererData.flags = (m_Node.rendererData.flags & ~kRendererLightProbeUsageMask) | usage << kRendererLightProbeUsageShift;
    }

    FakeMaterialSource m_Materials;
    FakeSceneRenderer m_Renderer;
    PageAllocator m_Pages;
    PerThreadPageAllocator m_Writer;
    RenderNode m_Node;
};

TEST_F(RenderNodeFillTest, MaterialsOnTheMainThreadAndOnWorkers)
{
    using Fill = void (*)(const BaseRenderer&, PerThreadPageAllocator&, RenderNode&);
    const struct
    {
        const char* name;
        Fill fill;
        // The entry of the loaded material that is not ready yet.
        bool notReadyGetsNull;
    } fills[] = {
        {"main thread", &BaseRenderer::FillRenderNodeMaterials, false},
        {"worker", &BaseRenderer::FillRenderNodeMaterialsThreaded, true},
    };
    // Both functions go through the same steps; they differ only in how they treat a material that
    // is loaded but not ready.
    for (const auto& fill : fills)
    {
        SCOPED_TRACE(fill.name);
        m_Renderer.materials.clear();
        // An empty list gives a null array, not an array of length 0.
        fill.fill(m_Renderer, m_Writer, m_Node);
        EXPECT_EQ(m_Node.materialCount, 0);
        EXPECT_EQ(m_Node.materials, nullptr);

        // Known, empty, unloaded, loaded but not ready.
        m_Renderer.materials = {FakeMaterialSource::kKnownMaterial, 0, 1234, FakeMaterialSource::kNotReadyMaterial};
        fill.fill(m_Renderer, m_Writer, m_Node);
        // An assertion that stops the test, because the lines below index four entries.
        ASSERT_EQ(m_Node.materialCount, 4);
        EXPECT_EQ(m_Node.materials[0].data, m_Materials.known);
        EXPECT_EQ(m_Node.materials[0].customRenderQueue, FakeMaterialSource::kKnownRenderQueue);
        // An empty slot and an ID that is not loaded look the same in the node: both take the
        // fallback, with -1 as the render queue.
        for (int i = 1; i < 3; ++i)
        {
            EXPECT_EQ(m_Node.materials[i].data, m_Materials.fallback);
            EXPECT_EQ(m_Node.materials[i].customRenderQueue, -1);
        }
        // The worker version leaves a null entry for the material that is not ready, so readers of
        // a node filled on a worker must expect null. The main-thread version puts the fallback
        // there.
        EXPECT_EQ(m_Node.materials[3].data, fill.notReadyGetsNull ? nullptr : m_Materials.fallback);
        // One reference belongs to the test's source, and each entry using the fallback adds one:
        // entries 1 to 3 on the main thread give 4, entries 1 and 2 on a worker give 3.
        EXPECT_EQ(m_Materials.fallback->GetRefCount(), fill.notReadyGetsNull ? 3 : 4);
        EXPECT_EQ(m_Materials.known->GetRefCount(), 2);
        // Gives back the references taken by the node, so that the second round starts from 1
        // again and its counts hold. The null check is for the worker's entry 3.
        for (int i = 0; i < 4; ++i)
            if (m_Node.materials[i].data)
                m_Node.materials[i].data->Release();
    }
}

// ID 0 is an empty slot and does not count against readiness, so a list of empty slots is ready
// just like an empty list.
TEST_F(RenderNodeFillTest, MaterialsAreReadyWhenEveryNonEmptySlotIsLoadedAndReady)
{
    const struct
    {
        std::vector<int32_t> materials;
        bool ready;
    } cases[] = {
        {{}, true},
        {{0, 0}, true},
        {{FakeMaterialSource::kKnownMaterial, 0}, true},
        {{FakeMaterialSource::kKnownMaterial, 1234}, false},
        {{FakeMaterialSource::kNotReadyMaterial}, false},
    };
    for (const auto& test : cases)
    {
        m_Renderer.materials = test.materials;
        EXPECT_EQ(m_Renderer.AreMaterialsReady(), test.ready) << test.materials.size();
    }
    EXPECT_EQ(m_Materials.known->GetRefCount(), 1) << "the test takes no reference";
}

TEST(BaseRenderer, SortingGroupAndSortingData)
{
    FakeSceneRenderer renderer;
    // The value is wider than the field and the top digit is dropped. Setting the order afterwards
    // must leave the ID in the same word intact.
    renderer.SetSortingGroupID(0x123456u);
    renderer.SetSortingGroupOrder(0xabcdu);
    EXPECT_EQ(renderer.GetSortingGroupID(), 0x23456u) << "20 bits";
    EXPECT_EQ(renderer.GetSortingGroupOrder(), 0xbcdu) << "12 bits";
    // The group word, 0x23456bcd, forms the upper 32 bits and the untouched sorting key,
    // 0x80008000, the lower 32.
    EXPECT_EQ(renderer.GetSortingData(), 0x23456bcd80008000ull);
    // The reverse direction: the upper word 0xfffff001 splits into ID 0xfffff, which means no
    // group, and order 1, while the lower word becomes the key.
    renderer.SetSortingData(0xfffff0017fff0000ull);
    EXPECT_EQ(static_cast<uint32_t>(renderer.GetRendererData().sortingKey), 0x7fff0000u);
    EXPECT_EQ(renderer.GetSortingGroupID(), kNoSortingGroupID);
    EXPECT_EQ(renderer.GetSortingGroupOrder(), 1u);
}

// The hint is read and written. Blending without loaded probes resets it to -1, a custom index is
// taken from it as the tetrahedron index, and an off or unknown usage leaves it alone.
TEST_F(RenderNodeFillTest, LightingDataByProbeUsage)
{
    struct
    {
        const char* name;
        uint32_t usage;
        int32_t proxyVolume;
        int32_t hint;
        uint32_t usageAfter;
        int32_t tetrahedronAfter;
        int32_t hintAfter;
    } cases[] = {
        {"off", kLightProbeUsageOff, -1, 7, kLightProbeUsageOff, -1, 7},
        {"blend, no probes loaded", kLightProbeUsageBlendProbes, -1, 7, kLightProbeUsageBlendProbes, -1, -1},
        {"proxy volume without a volume blends", kLightProbeUsageProxyVolume, -1, 7, kLightProbeUsageBlendProbes, -1, -1},
        {"proxy volume with one", kLightProbeUsageProxyVolume, 2, 7, kLightProbeUsageProxyVolume, -1, -1},
        {"custom index kept untouched", kLightProbeUsageCustomIndex, -1, 7, kLightProbeUsageCustomIndex, 7, 7},
        {"unknown usage 5", 5, -1, 7, 5, -1, 7},
    };
    const LightProbeContext noProbes;
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Set again for each case, because the fill itself rewrites the usage when a proxy volume
        // is missing.
        SetLightProbeUsage(test.usage);
        // The node is shared by the cases, and the custom index case leaves 7 here, which must not
        // leak into the case after it.
        m_Node.lightProbeCoordinates.tetrahedronIndex = -1;
        int32_t hint = test.hint;
        BaseRenderer::FillRenderNodeLightingData(0, hint, test.proxyVolume, noProbes, m_Node);
        EXPECT_EQ(m_Node.rendererData.GetLightProbeUsage(), test.usageAfter);
        EXPECT_EQ(m_Node.lightProbeCoordinates.tetrahedronIndex, test.tetrahedronAfter);
        EXPECT_EQ(m_Node.lightProbeCoordinates.weights[0], 0.0f);
        EXPECT_EQ(hint, test.hintAfter);
        // The volume index is stored as it was passed, even for usages that do not need it.
        EXPECT_EQ(m_Node.lightProbeProxyVolumeIndex, test.proxyVolume);
    }
}

TEST_F(RenderNodeFillTest, BatchLightingHasNoProxyVolumeSoTheVolumeUsageBlends)
{
    SetLightProbeUsage(kLightProbeUsageProxyVolume);
    int32_t hint = 4;
    // The batch version takes no volume argument and stores -1, so the usage turns from proxy
    // volume to blending, and the hint goes from 4 to -1 as no probes are loaded.
    FillRenderNodeLightingDataForBatch(&hint, 0, 99, LightProbeContext(), m_Node);
    EXPECT_EQ(m_Node.lightProbeProxyVolumeIndex, -1);
    EXPECT_EQ(m_Node.rendererData.GetLightProbeUsage(), kLightProbeUsageBlendProbes);
    EXPECT_EQ(hint, -1);
    // The hint is optional here. The first call has already changed the node's usage to blending,
    // so this one takes the blending path without a hint.
    FillRenderNodeLightingDataForBatch(nullptr, 0, 99, LightProbeContext(), m_Node);
    EXPECT_EQ(m_Node.lightProbeCoordinates.tetrahedronIndex, -1);
}

TEST_F(RenderNodeFillTest, AnchorThatIsNotLoadedIsNoAnchor)
{
    // 0 stands for no anchor set, the other value for an ID with no loaded object; both must give
    // the same result.
    for (const int32_t anchor : {0, 987654})
    {
        int32_t hint = -1;
        // A leftover index that the fill has to replace with -1.
        m_Node.reflectionProbeAnchorIndex = 3;
        BaseRenderer::FillRenderNodeLightingData(anchor, hint, -1, LightProbeContext(), m_Node);
        // Without an anchor the node's own world bounds are used, whose centre has a z of 3.
        EXPECT_EQ(m_Node.probeAnchorBounds.m_Center.z, 3.0f);
        EXPECT_EQ(m_Node.reflectionProbeAnchorIndex, -1);
        EXPECT_EQ(m_Node.reflectionProbeAnchorSecond, -1);
    }
    ResetRenderNodeLighting(m_Node);
    EXPECT_EQ(m_Node.rendererData.flags & kRendererProbeUsageMask, 0u);
}

TEST_F(RenderNodeFillTest, SeveralMeshesTakeAPageArrayWithOneReferenceEach)
{
    // Each mesh starts with one reference, held by the test. The null in the middle checks that a
    // missing mesh keeps its place in the array.
    SharedMeshData* meshes[3] = {SharedMeshData::Create(kMemRenderer), nullptr, SharedMeshData::Create(kMemRenderer)};
    meshes[2]->GetSubMeshes().resize(2);
    RenderNode::SetSharedMeshData(meshes, 3, m_Writer, m_Node);
    ASSERT_TRUE(m_Node.IsGeometryArray());
    // The cast is valid only because IsGeometryArray was asserted; for a single mesh the same
    // field points at the mesh itself.
    const RenderNodeGeometry* entries = static_cast<const RenderNodeGeometry*>(m_Node.geometry);
    EXPECT_EQ(entries[0].mesh, meshes[0]);
    EXPECT_EQ(entries[1].mesh, nullptr);
    EXPECT_EQ(entries[1].subMeshCount, 0u);
    EXPECT_EQ(entries[2].subMeshCount, 2u);
    // Three entries of 16 bytes, the first thing this test takes from the writer.
    EXPECT_EQ(m_Writer.GetUsed(), 48u);
    EXPECT_EQ(meshes[0]->GetRefCount(), 2);
    EXPECT_EQ(meshes[2]->GetRefCount(), 2);

    // One mesh needs no array: the node points straight at it and holds the submesh count itself.
    RenderNode single;
    RenderNode::SetSharedMeshData(meshes + 2, 1, m_Writer, single);
    EXPECT_FALSE(single.IsGeometryArray());
    EXPECT_EQ(single.geometry, meshes[2]);
    EXPECT_EQ(single.geometrySubMeshCount, 2u);
    EXPECT_EQ(meshes[2]->GetRefCount(), 3);
    // Three references to give back: the test's own, the array's and the single node's.
    for (int release = 0; release < 3; ++release)
        meshes[2]->Release();
    // This mesh was never in the single node, so it has two: the test's own and the array's.
    meshes[0]->Release();
    meshes[0]->Release();
}
} // namespace BaseRendererTests
