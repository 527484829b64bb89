// The scene culling pass over fake renderers: the culling-finished callbacks
// even when nothing is seen, no light job without lights, the two gathered
// lists in renderer-list, block and visible order, and nothing recorded for
// a scene that asks for no main-thread attention; a camera culling its lights.
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullScene.h"
#include "Runtime/Camera/Culling/ExtractProjectionPlanes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Threads/CurrentThread.h"
#include "tests/Runtime/Camera/LightTestSupport.h"
#include "tests/Runtime/Camera/RendererSceneTestSupport.h"

namespace CullSceneTests
{
struct CullingSeen
{
    int calls = 0;
    uint32_t visible = 0;
};

void CountAfterCulling(void* userData, const CullingOutput& output, const RendererCullingList*)
{
    CullingSeen& seen = *static_cast<CullingSeen*>(userData);
    ++seen.calls;
    for (int32_t i = 0; i < output.listCount; ++i)
        seen.visible += output.visible[i].size;
}

void IgnoreRenderers(BaseRenderer**, int32_t, const RendererCallbackContext&) {}

class CullSceneTest : public ::testing::Test
{
protected:
    void SetUp() override { GlobalCallbacks::Get().afterRendererCulling.Register(&CountAfterCulling, &m_Seen); }
    void TearDown() override
    {
        GlobalCallbacks::Get().afterRendererCulling.Unregister(&CountAfterCulling, &m_Seen);
        for (auto& renderer : m_Renderers)
            renderer->SetEnabledInScene(false);
        GetRendererScene().ApplyPendingAddRemove();
    }
    // A fake renderer in the scene, its box in front of a camera looking down -z.
    FakeSceneRenderer& Add(float x, bool willRenderObject = false, RendererKind kind = kRendererMesh)
    {
        m_Renderers.push_back(std::make_unique<FakeSceneRenderer>(kind));
        FakeSceneRenderer& renderer = *m_Renderers.back();
        renderer.SetEnabledInScene(true);
        const SceneHandle handle = renderer.GetSceneHandle();
        GetRendererScene().GetBoundingBox(handle) = AABB(Vector3f(x, 0, -10), Vector3f(0.5f, 0.5f, 0.5f));
        if (willRenderObject)
            GetRendererScene().GetNode(handle).flags |= kSceneNodeWillRenderObjectBit;
        return renderer;
    }
    void Cull(CullResults& results, uint32_t cullingMask = ~0u)
    {
        RendererCullingList sceneLists[3];
        GetRendererScene().GetRendererLists(sceneLists);
        RendererCullingList lists[kFixedRendererListCount] = {sceneLists[0], sceneLists[1], sceneLists[2]};
        results.SetRendererLists(lists, kFixedRendererListCount);
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
        SceneCullingParameters& parameters = results.sceneCullParameters;
        ExtractProjectionPlanes(projection, parameters.cullingPlanes);
        parameters.cullingPlaneCount = 6;
        parameters.cullingMask = cullingMask;
        parameters.cullLights = true;
        parameters.cullReflectionProbes = true;
        CullScene(results, JobFence());
        results.SyncFences();
    }
    std::vector<std::unique_ptr<FakeSceneRenderer>> m_Renderers;
    CullingSeen m_Seen;
};

TEST_F(CullSceneTest, MasksThatHideEverythingStillFinishCullingAndSendNothing)
{
    FakeSceneRenderer& renderer = Add(0.0f, true);
    CullResults results;
    Cull(results, 0u);
    EXPECT_EQ(m_Seen.calls, 1);
    EXPECT_EQ(m_Seen.visible, 0u);
    EXPECT_TRUE(results.onWillRenderObjectRenderers.empty());
    EXPECT_TRUE(renderer.messages.empty());
}

TEST_F(CullSceneTest, NoLightSchedulesNoLightJobAndCountsNothing)
{
    Add(0.0f);
    CullResults results;
    Cull(results);
    EXPECT_EQ(m_Seen.visible, 1u);
    EXPECT_TRUE(results.visibleLights.lights.empty());
    EXPECT_EQ(results.visibleLights.directionalCount, 0u);
    EXPECT_FALSE(results.visibleLights.hasMainLight);
    EXPECT_TRUE(results.visibleReflectionProbes.empty()) << "no probe is registered";
}

TEST_F(CullSceneTest, GatheredListsFollowListBlockAndVisibleOrder)
{
    GlobalCallbacks::Get().prepareRenderNodes[kRendererSprite].Register(&IgnoreRenderers);
    std::vector<const BaseRenderer*> expectedWill, expectedSprites;
    for (int i = 0; i < 1300; ++i)
    {
        const bool will = i % 7 == 0;
        const RendererKind kind = i % 5 == 0 ? kRendererSprite : kRendererMesh;
        FakeSceneRenderer& renderer = Add(static_cast<float>(i % 10) - 5.0f, will, kind);
        if (will)
            expectedWill.push_back(&renderer);
        if (kind == kRendererSprite)
            expectedSprites.push_back(&renderer);
    }
    CullResults results;
    Cull(results);
    GlobalCallbacks::Get().prepareRenderNodes[kRendererSprite].Unregister(&IgnoreRenderers);
    EXPECT_EQ(m_Seen.visible, 1300u);
    ASSERT_EQ(results.onWillRenderObjectRenderers.size(), expectedWill.size());
    for (size_t i = 0; i < expectedWill.size(); ++i)
        EXPECT_EQ(results.onWillRenderObjectRenderers[i], expectedWill[i]) << i;
    ASSERT_EQ(results.visibleRenderersByType[kRendererSprite].renderers.size(), expectedSprites.size());
    for (size_t i = 0; i < expectedSprites.size(); ++i)
        EXPECT_EQ(results.visibleRenderersByType[kRendererSprite].renderers[i], expectedSprites[i]) << i;
    EXPECT_TRUE(results.visibleRenderersByType[kRendererMesh].renderers.empty()) << "no callback for meshes";
    for (const BaseRenderer* renderer : expectedWill)
        EXPECT_EQ(static_cast<const FakeSceneRenderer*>(renderer)->messages, (std::vector<std::string>{"OnWillRenderObject"}));
}

TEST_F(CullSceneTest, WithoutARendererListTheGatheringSchedulesAndKeepsNothing)
{
    CullResults results;
    results.sceneCullingOutput.listCount = 0;
    const BaseAllocator* tempJob = GetMemoryManager()->GetAllocator(kMemTempJobAlloc);
    const int32_t allocationsBefore = tempJob->GetNumberOfAllocations();
    GatherVisibleRendererLists(results);
    EXPECT_FALSE(results.postCullingFence.NamesGroup());
    EXPECT_EQ(tempJob->GetNumberOfAllocations(), allocationsBefore) << "no record is left without a job to free it";
}

TEST_F(CullSceneTest, ASceneWithoutScriptsOrCallbacksRecordsNothing)
{
    for (int i = 0; i < 40; ++i)
        Add(static_cast<float>(i % 10) - 5.0f);
    CullResults results;
    Cull(results);
    EXPECT_EQ(m_Seen.visible, 40u);
    EXPECT_TRUE(results.onWillRenderObjectRenderers.empty());
    for (const auto& list : results.visibleRenderersByType)
        EXPECT_TRUE(list.renderers.empty());
}

class CameraSceneCullingTest : public LightWorldTest
{
protected:
    void SetUp() override
    {
        LightWorldTest::SetUp();
        ResetRenderManagerForTests();
    }
    void TearDown() override
    {
        LightWorldTest::TearDown();
        ResetRenderManagerForTests();
    }
};

// What the particle-lights list saw, and one record it offers as a point light.
struct ParticleLightsSeen
{
    std::vector<int32_t> types;
    bool mainThread = true;
    SharedLightData* record = nullptr;
};
ParticleLightsSeen* gParticleLightsSeen = nullptr;

void OfferOneParticleLight(const ParticleLightCullingData& culling, VisibleLights& list, int32_t& count, int32_t type)
{
    ParticleLightsSeen& seen = *gParticleLightsSeen;
    seen.types.push_back(type);
    seen.mainThread = seen.mainThread && IsMainThread() && culling.rendererCount == 0;
    if (type != kLightPoint)
        return;
    const Rectf rects[2] = {Rectf(0, 0, 1, 1), Rectf(0, 0, 0, 0)};
    FillLocalVisibleLight(culling.view, culling.camera, culling.shadow, *seen.record, Vector4f(0, 0, 10, 1), rects, false, true, 1.0f,
                          list.lights.emplace_back());
    ++count;
}

TEST_F(CameraSceneCullingTest, TheParticleLightsListIsFiredForSpotThenPointLightsAndItsEntriesGoWithTheResults)
{
    Transform* transform = Make("Camera");
    Camera* camera = NewRegisteredObject<Camera>();
    transform->GetGameObject().AddComponentInternal(camera);
    Light* ahead = MakeLight(kLightPoint, Vector3f(0, 0, 10));
    ParticleLightsSeen seen;
    seen.record = NewThreadShared<SharedLightData>(kMemTempAlloc, __FILE__, __LINE__);
    seen.record->localToWorld.SetTranslate(Vector3f(0, 0, 10));
    gParticleLightsSeen = &seen;
    GlobalCallbacks::Get().gatherVisibleRendererLights.Register(&OfferOneParticleLight);
    CullResults results;
    camera->Cull(results);
    results.SyncFences();
    GlobalCallbacks::Get().gatherVisibleRendererLights.Unregister(&OfferOneParticleLight);
    gParticleLightsSeen = nullptr;
    EXPECT_EQ(seen.types, (std::vector<int32_t>{kLightSpot, kLightPoint}));
    EXPECT_TRUE(seen.mainThread);
    ASSERT_EQ(results.visibleLights.lights.size(), 2u);
    EXPECT_EQ(results.visibleLights.lights[0].light, &ahead->GetSharedData());
    EXPECT_EQ(results.visibleLights.lights[1].light, seen.record) << "after the scene's own point light";
    EXPECT_EQ(results.visibleLights.onscreenCount[kVisiblePointLights], 2u);
    EXPECT_EQ(results.visibleLights.particleLightCount[1], 1u);
    EXPECT_EQ(seen.record->GetRefCount(), 2);
    results.Cleanup();
    EXPECT_EQ(seen.record->GetRefCount(), 1) << "released with the results";
    seen.record->Release();
}

TEST_F(CameraSceneCullingTest, ACameraCullsTheLightsItSeesThroughTheScenePass)
{
    Transform* transform = Make("Camera");
    Camera* camera = NewRegisteredObject<Camera>();
    transform->GetGameObject().AddComponentInternal(camera);
    Light* ahead = MakeLight(kLightPoint, Vector3f(0, 0, 10));
    // Behind the camera: the side planes already put it 30 outside, beyond twice its range.
    MakeLight(kLightPoint, Vector3f(0, 0, -60));
    Light* sun = MakeLight(kLightDirectional);
    CullResults results;
    camera->Cull(results);
    results.SyncFences();
    ASSERT_TRUE(results.valid);
    ASSERT_EQ(results.visibleLights.lights.size(), 2u) << "the light behind the camera is dropped";
    EXPECT_EQ(results.visibleLights.lights[0].light, &sun->GetSharedData());
    EXPECT_EQ(results.visibleLights.lights[1].light, &ahead->GetSharedData());
    EXPECT_EQ(results.visibleLights.onscreenCount[kVisiblePointLights], 1u);
    EXPECT_GT(results.visibleLights.lights[1].screenRects[0].width, 0.0f);
    EXPECT_EQ(results.lightIndexRemap.size(), 3u) << "identity over the gathered lights";
    EXPECT_EQ(sun->GetSharedData().GetRefCount(), 2);
    results.Cleanup();
    EXPECT_EQ(sun->GetSharedData().GetRefCount(), 1) << "the results drop their references";
}
} // namespace CullSceneTests
