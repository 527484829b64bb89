// Shadow caster culling over hand-made renderer lists seen by a camera at the
// origin looking along +z: which nodes each light's lists keep, the blocks
// they are culled in, the cascade and cube-face masks, the split lists and
// the shadow-range test.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowCullingEntry.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "tests/Runtime/Camera/CameraTestSupport.h"
#include "tests/Runtime/Camera/RendererSceneTestSupport.h"
#include "tests/Runtime/Camera/ShadowTestSupport.h"

namespace ShadowCasterCullingTests
{
// Most tests follow one path: fill the caster lists, call Prepare for fresh results, add lights,
// run a culling call, then read the surviving indices back. Culling may run as jobs, so output is
// read only after the entry's fence is synced, which Casters does. Survivors are reported as
// positions in the list, so the order of the AddCaster calls fixes the expected numbers. The mask,
// split, range and lightmap-rule tests call their functions directly on hand-written values and
// need no results.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

class ShadowCasterCullingTest : public CameraTest
{
protected:
    // The far plane at 100 lies beyond the default shadow distance of 50 in Prepare, so the shadow
    // distance is the tighter limit in these tests.
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Camera = MakeCamera();
        m_Camera->SetAspect(1.0f);
        m_Camera->SetFar(100.0f);
    }
    void TearDown() override
    {
        // The results go before the renderers, which the scene nodes reach through raw pointers,
        // and the base fixture is taken down last.
        m_Results.reset();
        m_Renderers.clear();
        CameraTest::TearDown();
    }

    // A caster with its world box and the same box as its own bounds placed by a translation.
    FakeSceneRenderer& AddCaster(const Vector3f& center, float extent = 0.5f, uint32_t shadowMode = 1, int32_t layer = 0)
    {
        // Each renderer has its own heap allocation, so the pointer in its node and the returned
        // reference survive growth of m_Renderers.
        m_Renderers.push_back(std::make_unique<FakeSceneRenderer>());
        FakeSceneRenderer& renderer = *m_Renderers.back();
        SceneNode node;
        node.renderer = &renderer;
        node.layer = layer;
        node.flags = shadowMode << kSceneNodeShadowModeShift;
        // Nodes and boxes are parallel arrays: entry i of both describes one caster, and i is the
        // index that culling reports.
        m_Nodes.push_back(node);
        m_Boxes.push_back(AABB(center, Vector3f(extent, extent, extent)));
        RendererTransformInfo& transform = renderer.GetTransformInfo();
        // The local box sits at the origin and the matrix moves it to the centre, so both
        // descriptions of the caster agree. A test that wants them to differ changes one of them
        // afterwards.
        transform.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(extent, extent, extent));
        transform.worldMatrix.SetTranslate(center);
        return renderer;
    }

    // Results culled for the camera with the casters as the dynamic list.
    CullResults& Prepare(int32_t renderingPath = 1, float shadowDistance = 50.0f)
    {
        // Replacing the results destroys the previous ones, so references from an earlier Prepare
        // or AddLight must not be used after this call.
        m_Results = std::make_unique<CullResults>();
        CullResults& results = *m_Results;
        PrepareShadowCullResults(results, *m_Camera, m_Boxes, m_Nodes, renderingPath, 0, shadowDistance);
        return results;
    }

    // The light as visible light and shadow entry i of the results (one reference each).
    ShadowCullingEntry& AddLight(SharedLightData* light, float radius = 0.0f)
    {
        CullResults& results = *m_Results;
        VisibleLight& record = results.visibleLights.lights.emplace_back();
        record.light = light;
        record.lightType = light->type;
        // The fourth component is the radius. Directional lights leave it at 0; a local light
        // passes its reach.
        record.boundingSphere = Vector4f(light->GetPosition(), radius);
        // Reserving keeps the returned reference valid while more lights are added, up to eight
        // entries per results.
        results.shadowCullingEntries.reserve(8);
        // The entry names its light by index, so the visible light has to be appended first.
        AddShadowCullingEntry(results.shadowCullingEntries, static_cast<int32_t>(results.visibleLights.lights.size() - 1));
        return results.shadowCullingEntries.back();
    }

    // The dynamic list's survivors after the entry's fence.
    std::vector<int32_t> Casters(ShadowCullingEntry& entry)
    {
        // Jobs may still be writing the output, so even the list count is read only after this
        // wait.
        SyncFence(entry.cullingFence);
        // The count stays 0 when nothing was scheduled, and then there is no dynamic list to read.
        if (entry.casterOutput.listCount <= kDynamicRendererList)
            return {};
        const IndexList& list = entry.casterOutput.visible[kDynamicRendererList];
        return std::vector<int32_t>(list.indices, list.indices + list.size);
    }

    Camera* m_Camera = nullptr;
    std::vector<std::unique_ptr<FakeSceneRenderer>> m_Renderers;
    std::vector<SceneNode> m_Nodes;
    std::vector<AABB> m_Boxes;
    std::unique_ptr<CullResults> m_Results;
};

TEST_F(ShadowCasterCullingTest, NoListsForTheVertexLitPathOrWhenEveryListIsEmpty)
{
    // With a caster present, the empty output can only come from rendering path 0.
    AddCaster(Vector3f(0, 0, 10));
    CullResults& vertexLit = Prepare(0);
    ShadowCullingEntry& first = AddLight(NewShadowedLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, -1, 0)));
    CullDirectionalShadowCasters(1, vertexLit);
    EXPECT_EQ(first.casterOutput.listCount, 0);
    // A fence equal to a default-made one shows that no job was started for the entry.
    EXPECT_EQ(first.cullingFence, JobFence());

    m_Nodes.clear();
    m_Boxes.clear();
    // This frees the results behind vertexLit and first, which is why their checks come earlier.
    CullResults& empty = Prepare();
    ShadowCullingEntry& second = AddLight(NewShadowedLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, -1, 0)));
    CullDirectionalShadowCasters(1, empty);
    EXPECT_EQ(second.casterOutput.listCount, 0) << "nothing scheduled";
    EXPECT_EQ(second.cullingFence, JobFence()) << "the start fence";
}

TEST_F(ShadowCasterCullingTest, ShadowModesAndLightmapsDecideWhoCasts)
{
    AddCaster(Vector3f(0, 0, 10), 0.5f, 0);
    AddCaster(Vector3f(1, 0, 10), 0.5f, 1);
    AddCaster(Vector3f(2, 0, 10), 0.5f, 3);
    // This caster matches number 1 except for its lightmap index, so its absence from the
    // survivors comes from the lightmap rule alone. Index 0 already counts as lightmapped.
    AddCaster(Vector3f(3, 0, 10), 0.5f, 1).GetRendererData().lightmapIndex = 0;
    CullResults& results = Prepare();
    results.sceneCullParameters.excludeLightmappedShadowCasters = true;
    SharedLightData* light = NewShadowedLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, -1, 0.2f));
    light->bakingOutput.isBaked = true;
    light->bakingOutput.lightmapBakeType = kLightBakeMixed;
    light->bakingOutput.mixedLightingMode = 2;
    light->bakingOutput.occlusionMaskChannel = 0;
    ShadowCullingEntry& entry = AddLight(light);
    CullDirectionalShadowCasters(1, results);
    EXPECT_EQ(Casters(entry), (std::vector<int32_t>{1, 2})) << "off never casts, shadows only does, lightmapped are left out";
    // The output covers the full fixed set of lists although only the dynamic one holds casters.
    EXPECT_EQ(entry.casterOutput.listCount, kFixedRendererListCount);
}

TEST_F(ShadowCasterCullingTest, LayerDistancesOfCameraAndLightCombine)
{
    // A distance of 0 means no limit, and of two limits the smaller wins. With camera 3 and light
    // 5 the limit is 3: a box centred at 4 has its near face at 3.5 and is dropped, while one
    // centred at 2 is kept.
    const struct
    {
        float camera, light, boxDistance;
        bool kept;
    } cases[] = {{0, 0, 40, true}, {0, 5, 8, false}, {0, 5, 3, true}, {3, 5, 4, false}, {3, 5, 2, true}, {5, 0, 6, false}};
    for (const auto& c : cases)
    {
        // Each case starts from empty lists, so its single caster is the whole input.
        m_Nodes.clear();
        m_Boxes.clear();
        m_Renderers.clear();
        AddCaster(Vector3f(0, 0, c.boxDistance), 0.5f, 1, 4);
        CullResults& results = Prepare();
        // Prepare makes new results each time, so the camera's distance is set after it and before
        // culling. Slot 4 matches the caster's layer.
        results.shadowRecord->layerCullDistances[4] = c.camera;
        SharedLightData* light = NewShadowedLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, -1, 0.1f));
        float own[kLayerCount] = {};
        own[4] = c.light;
        light->SetExtraData(own);
        ShadowCullingEntry& entry = AddLight(light);
        CullDirectionalShadowCasters(1, results);
        EXPECT_EQ(Casters(entry).size(), c.kept ? 1u : 0u) << c.camera << " / " << c.light << " at " << c.boxDistance;
    }
    // The first four layers cover each pairing: neither set, only the light, both, and only the
    // camera.
    const float camera[kLayerCount] = {0, 0, 3, 7}, light[kLayerCount] = {0, 5, 5, 0};
    float combined[kLayerCount];
    CombineLayerShadowDistances(camera, light, combined);
    EXPECT_EQ(combined[0], 0.0f);
    EXPECT_EQ(combined[1], 5.0f);
    EXPECT_EQ(combined[2], 3.0f);
    EXPECT_EQ(combined[3], 7.0f);
}

TEST_F(ShadowCasterCullingTest, APointLightKeepsBoxesCloserThanItsRadius)
{
    // The light shares y and z with these boxes, so only x counts. The near faces lie 4.9, 5.0 and
    // 3.0 from the light against a radius of 5, and the comparison is strict.
    AddCaster(Vector3f(5.9f, 0, 20), 1.0f);
    AddCaster(Vector3f(6.0f, 0, 20), 1.0f);
    AddCaster(Vector3f(-4.0f, 0, 20), 1.0f);
    CullResults& results = Prepare();
    ShadowCullingEntry& entry = AddLight(NewShadowedLight(kLightPoint, Vector3f(0, 0, 20), Vector3f(0, 0, 1)), 5.0f);
    CullLocalLightShadowCasters(0, 1, results);
    EXPECT_EQ(Casters(entry), (std::vector<int32_t>{0, 2})) << "a box touching the sphere exactly is dropped";
}

TEST_F(ShadowCasterCullingTest, SpotAndOverrideFrustumsTestTheWorldBoxAndTheRendererBox)
{
    // A spot light at z 10 shining along +z with a 60 degree cone and range 10.
    AddCaster(Vector3f(0, 0, 15));
    // World box inside, but the renderer's own box lies behind the light.
    AddCaster(Vector3f(0, 0, 16)).GetTransformInfo().worldMatrix.SetTranslate(Vector3f(0, 0, 5));
    // Renderer's own box inside, world box beyond the range.
    FakeSceneRenderer& far = AddCaster(Vector3f(0, 0, 15));
    // The spot reaches z 20 and this box starts at 21.5. Only the world box moves; the renderer's
    // own bounds stay at z 15.
    m_Boxes.back() = AABB(Vector3f(0, 0, 22), Vector3f(0.5f, 0.5f, 0.5f));
    (void)far;
    // Five units ahead of the light the cone is about 2.9 wide from its axis, while this box
    // starts at y 7.5.
    AddCaster(Vector3f(0, 8, 15));
    CullResults& results = Prepare();
    SharedLightData* spot = NewShadowedLight(kLightSpot, Vector3f(0, 0, 10), Vector3f(0, 0, 1));
    spot->range = 10.0f;
    spot->cotanHalfSpotAngle = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f);
    ShadowCullingEntry& spotEntry = AddLight(spot, 10.0f);
    CullLocalLightShadowCasters(0, 1, results);
    EXPECT_EQ(Casters(spotEntry), (std::vector<int32_t>{0}));

    // An override: a box 2 wide around the light's axis from 1 to 6 ahead of it.
    SharedLightData* overridden = NewShadowedLight(kLightPoint, Vector3f(0, 0, 10), Vector3f(0, 0, 1));
    overridden->shadows.useCullingMatrixOverride = true;
    // SetOrtho builds a projection that looks along -z. Mirroring z turns it to the light's +z
    // direction, so near 1 and far 6 become world z 11 to 16.
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    overridden->shadows.cullingMatrixOverride.SetOrtho(-1, 1, -1, 1, 1, 6);
    MultiplyMatrices4x4(overridden->shadows.cullingMatrixOverride, flip);
    // A sphere of radius 30 would hold all four world boxes, so a single survivor proves that the
    // override was used.
    ShadowCullingEntry& overrideEntry = AddLight(overridden, 30.0f);
    // The two numbers are a half-open range of lights, so this culls the second light only.
    CullLocalLightShadowCasters(1, 2, results);
    EXPECT_EQ(Casters(overrideEntry), (std::vector<int32_t>{0})) << "the override replaces the point light's sphere";
}

TEST_F(ShadowCasterCullingTest, LightmappedCastersAreLeftOutByRule)
{
    // A fully baked light excludes lightmapped casters even with mode 2. For the others, channel
    // -1 means no exclusion whatever the mode. With a channel, mode 0 follows the scene default,
    // mode 1 excludes and mode 2 keeps, both against the default.
    const struct
    {
        bool baked;
        int32_t channel, mode;
        bool sceneDefault, excluded;
    } cases[] = {
        {true, 0, 2, false, true},   {false, -1, 1, true, false}, {false, 1, 0, true, true},
        {false, 1, 0, false, false}, {false, 1, 1, false, true},  {false, 1, 2, true, false},
    };
    for (const auto& c : cases)
    {
        SharedLightData* light = NewShadowedLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, -1, 0));
        light->bakingOutput.isBaked = c.baked;
        light->bakingOutput.lightmapBakeType = c.baked ? kLightBakeFullyBaked : kLightBakeRealtimeOnly;
        light->bakingOutput.occlusionMaskChannel = c.channel;
        light->lightShadowCasterMode = c.mode;
        EXPECT_EQ(ShouldExcludeLightmappedCasters(*light, c.sceneDefault), c.excluded) << c.baked << c.channel << c.mode << c.sceneDefault;
        // This light is never handed to any results, so the test drops the reference itself.
        light->Release();
    }
}

// Records the capacity of every block the culling callback sees.
struct BlockSizes
{
    // Blocks can be culled on several workers at once, so the callback appends under this lock.
    std::mutex mutex;
    std::vector<uint32_t> capacities;
};

// The visible list is left untouched, so recording does not change which casters survive. Its
// capacity tells how many nodes the block spans.
void RecordBlock(const AABB*, const SceneNode*, IndexList& visible, void* userData)
{
    BlockSizes& sizes = *static_cast<BlockSizes*>(userData);
    std::lock_guard<std::mutex> lock(sizes.mutex);
    sizes.capacities.push_back(visible.capacity);
}

TEST_F(ShadowCasterCullingTest, ListsAreCulledInBlocksOfAtLeast4096NodesAndCompactedInOrder)
{
    // The expected split into three blocks needs at least one worker thread.
    if (!GetJobQueue() || GetJobQueue()->GetWorkerCount() < 1)
        GTEST_SKIP() << "no workers to split for";
    for (int i = 0; i < 3 * 4096; ++i)
        AddCaster(Vector3f(static_cast<float>(i % 64) * 0.1f - 3.0f, 0, 10.0f + static_cast<float>(i % 3)), 0.05f, i % 5 == 0 ? 0 : 1);
    CullResults& results = Prepare();
    BlockSizes sizes;
    results.sceneCullParameters.cullingCallback = &RecordBlock;
    results.sceneCullParameters.cullingCallbackUserData = &sizes;
    ShadowCullingEntry& entry = AddLight(NewShadowedLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, -1, 0.1f)));
    CullDirectionalShadowCasters(1, results);
    // Casters waits for the jobs, so the recorded sizes can then be read without the lock, and no
    // job uses the local record after it goes away.
    const std::vector<int32_t> casters = Casters(entry);
    EXPECT_EQ(sizes.capacities, (std::vector<uint32_t>{4096, 4096, 4096}));
    // Every fifth node has shadows off, counting from node 0. Of 12288 nodes that is 12292 / 5 =
    // 2458, rounded down, which leaves 9830 casters.
    ASSERT_EQ(casters.size(), 3u * 4096u - (3u * 4096u + 4u) / 5u);
    EXPECT_TRUE(std::is_sorted(casters.begin(), casters.end())) << "blocks joined in block order";
    for (int32_t index : casters)
        EXPECT_NE(index % 5, 0);
}

TEST_F(ShadowCasterCullingTest, CasterBoundsAreGatheredWhenAsked)
{
    AddCaster(Vector3f(-1, 0, 10));
    AddCaster(Vector3f(2, 1, 12));
    CullResults& results = Prepare();
    results.sceneCullParameters.computeShadowCasterBounds = true;
    ShadowCullingEntry& entry = AddLight(NewShadowedLight(kLightDirectional, Vector3f(0, 0, 0), Vector3f(0, -1, 0.1f)));
    CullDirectionalShadowCasters(1, results);
    // The bounds are read straight from the entry, not through Casters, so the test has to wait
    // here itself.
    SyncFence(entry.cullingFence);
    // The union of both boxes: the minimum comes from the first caster and the maximum from the
    // second.
    EXPECT_EQ(entry.casterBounds, MinMaxAABB(Vector3f(-1.5f, -0.5f, 9.5f), Vector3f(2.5f, 1.5f, 12.5f)));
}

// The camera's culling data as a ShadowCullData for the mask tests.
ShadowCullData CameraData(Camera& camera, float shadowDistance)
{
    ShadowCullData data;
    SetupShadowCullData(camera, nullptr, 0, 1, shadowDistance, data);
    return data;
}

TEST_F(ShadowCasterCullingTest, CascadeMasksFollowTheSpheresAndPlanes)
{
    const ShadowCullData camera = CameraData(*m_Camera, 40.0f);
    // Straight down, but leaning toward the camera so that the view's near planes face the light.
    Matrix4x4f down;
    const Vector3f downward = Normalize(Vector3f(0, -1, -0.1f));
    down.SetBasisAndPosition(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Cross(downward, Vector3f(1, 0, 0)), downward);
    ShadowCascadeInfo cascades[2];
    // Cascade 0 has a sphere of radius 8 around z 10 and covers view depths 0.3 to 15; cascade 1
    // carries on to 40, the shadow distance given to CameraData.
    cascades[0] = {1, Vector3f(0, 0, 10), 8.0f, 0.3f, 15.0f};
    cascades[1] = {1, Vector3f(0, 0, 22), 14.0f, 15.0f, 40.0f};
    const AABB casters[] = {AABB(Vector3f(0, 0, 10), Vector3f(0.5f, 0.5f, 0.5f)), AABB(Vector3f(0, 0, 25), Vector3f(0.5f, 0.5f, 0.5f)),
                            AABB(Vector3f(0, 20, 10), Vector3f(0.5f, 0.5f, 0.5f))};
    uint8_t masks[3];
    // Bit i of a mask stands for cascade i, so 1 is the first cascade alone and 2 the second
    // alone.
    CalculateCascadeCasterMasks(masks, casters, 3, cascades, 2, down, camera, kLightDirectional);
    EXPECT_EQ(masks[0], 1) << "held by cascade 0, though it also reaches cascade 1";
    EXPECT_EQ(masks[1], 2);
    EXPECT_EQ(masks[2], 1) << "above the view: its shadow falls into cascade 0";

    // One cascade: casters outside the sphere's cylinder along the light get nothing.
    const AABB sideways[] = {AABB(Vector3f(20, 0, 10), Vector3f(0.5f, 0.5f, 0.5f)), AABB(Vector3f(0, 0, 10), Vector3f(0.5f, 0.5f, 0.5f)),
                             AABB(Vector3f(0, -30, 10), Vector3f(0.5f, 0.5f, 0.5f))};
    // The array still holds 1, 2, 1 from the call above, so the zeros expected below show that
    // rejected casters are written too.
    CalculateCascadeCasterMasks(masks, sideways, 3, cascades, 1, down, camera, kLightDirectional);
    EXPECT_EQ(masks[0], 0);
    EXPECT_EQ(masks[1], 1);
    EXPECT_EQ(masks[2], 0) << "below the sphere along the light";

    // Close fit keeps no spheres: the planes alone part the cascades.
    Matrix4x4f slanted;
    // The light runs down and away from the camera, so the shadow of a caster at z 30 moves to
    // greater depths and never back into cascade 0, which ends at 15.
    const Vector3f forward = Normalize(Vector3f(0, -1, 1));
    slanted.SetBasisAndPosition(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Cross(forward, Vector3f(1, 0, 0)), forward);
    ShadowCascadeInfo closeFit[2] = {{1, Vector3f(0, 0, 0), -1e9f, 0.3f, 15.0f}, {1, Vector3f(0, 0, 0), -1e9f, 15.0f, 40.0f}};
    const AABB farCaster[] = {AABB(Vector3f(0, 0, 30), Vector3f(0.5f, 0.5f, 0.5f))};
    CalculateCascadeCasterMasks(masks, farCaster, 1, closeFit, 2, slanted, camera, kLightDirectional);
    EXPECT_EQ(masks[0], 2) << "beyond cascade 0's far plane, toward the light from cascade 1";
}

TEST_F(ShadowCasterCullingTest, CubeFaceMasksTestTheSidePlanesOfEachFace)
{
    // Each view looks against its third row, so the faces run +X, -X, +Y, -Y, +Z, -Z, and face f
    // sets bit f.
    const Vector3f rows[6][3] = {
        {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)}, {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)},
        {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0)},   {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
        {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1)},  {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)},
    };
    Matrix4x4f views[6], projections[6];
    for (int f = 0; f < 6; ++f)
    {
        views[f].SetBasisRows(rows[f][0], rows[f][1], rows[f][2]);
        // With 90 degrees and a square aspect, the side planes of neighbouring faces meet on the
        // diagonals. A box at (4, 4, 0) straddles one and gets bits 0 and 2, hence 5.
        projections[f].SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
    }
    const AABB casters[] = {AABB(Vector3f(5, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), AABB(Vector3f(4, 4, 0), Vector3f(0.5f, 0.5f, 0.5f)),
                            AABB(Vector3f(0, 0, -50), Vector3f(0.5f, 0.5f, 0.5f))};
    uint8_t masks[3];
    CalculateCubeFaceCasterMasks(masks, casters, 3, views, projections);
    EXPECT_EQ(masks[0], 0x01);
    EXPECT_EQ(masks[1], 0x05) << "on the edge of +X and +Y";
    EXPECT_EQ(masks[2], 0x20) << "far planes are not tested";
}

TEST(ShadowCasterSplitTest, SplitsKeepTheCasterOrderAndMayBeEmpty)
{
    // Mask 3 puts caster 11 into both of the first two splits. Mask 8 names split 3, which does
    // not exist here, so caster 14 lands nowhere.
    const uint8_t masks[] = {1, 3, 2, 1, 8};
    const int32_t indices[] = {10, 11, 12, 13, 14};
    dynamic_array<ShadowCasterSplit> splits(kMemTempJobAlloc);
    SplitCastersByMask(splits, masks, indices, 5, 3);
    ASSERT_EQ(splits.size(), 3u);
    EXPECT_EQ(std::vector<int32_t>(splits[0].indices, splits[0].indices + splits[0].count), (std::vector<int32_t>{10, 11, 13}));
    EXPECT_EQ(std::vector<int32_t>(splits[1].indices, splits[1].indices + splits[1].count), (std::vector<int32_t>{11, 12}));
    EXPECT_EQ(splits[2].count, 0u);
    // An empty split has a null index pointer, so code that reads a split has to go by its count.
    EXPECT_EQ(splits[2].indices, nullptr);
    FreeShadowCasterSplits(splits);
}

TEST(ShadowRangeTest, ACentreOnTheSphereFallsBackToTheBoxTest)
{
    ShadowCullData camera;
    camera.useSphereCulling = true;
    camera.shadowCullCenter = Vector3f(0, 0, 10);
    camera.shadowCullRadius = 5.0f;
    // The squared radius is a separate field and must match the radius set above.
    camera.shadowCullSquareRadius = 25.0f;
    EXPECT_TRUE(IsInShadowRange(camera, AABB(Vector3f(0, 0, 12), Vector3f(0, 0, 0))));
    // The centre is exactly 5 away, which does not count as inside, so the box decides: its
    // nearest point is 4 away.
    EXPECT_TRUE(IsInShadowRange(camera, AABB(Vector3f(5, 0, 10), Vector3f(1, 1, 1)))) << "on the surface, the box reaches in";
    EXPECT_FALSE(IsInShadowRange(camera, AABB(Vector3f(5, 0, 10), Vector3f(0, 0, 0)))) << "on the surface, a point box";
    EXPECT_FALSE(IsInShadowRange(camera, AABB(Vector3f(0, 0, 30), Vector3f(1, 1, 1))));
    camera.useSphereCulling = false;
    // The plane's distance is 20 - z. At 20.5 the centre is 0.5 outside, but the extent of 1
    // reaches back in; at 22 it is 2 outside and the box stays out.
    camera.cullingPlanes[kShadowPlaneFar] = Plane(Vector3f(0, 0, -1), 20.0f);
    EXPECT_TRUE(IsInShadowRange(camera, AABB(Vector3f(0, 0, 20.5f), Vector3f(1, 1, 1))));
    EXPECT_FALSE(IsInShadowRange(camera, AABB(Vector3f(0, 0, 22), Vector3f(1, 1, 1))));
}
} // namespace ShadowCasterCullingTests
