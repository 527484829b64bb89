// The shared renderer scene of a culled camera: made once, the lights'
// shared data referenced once more while it lives, per-object lists only
// when asked for, and the last reference dropped on a worker.
#include <gtest/gtest.h>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingCameraInfo.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "tests/Runtime/Camera/LightTestSupport.h"
#include "tests/Runtime/Graphics/RendererTestSupport.h"

namespace SharedRendererSceneTests
{
// Culls a small world with one camera and asks the results for their shared renderer scene,
// following ownership through the reference count of the light's record. That count is 1 for the
// light alone, 2 once cull results hold it and 3 while a scene holds it too. SetUp puts the light
// and a small renderer at the same point so that the light reaches it. The last two tests look at
// callbacks instead, and pass data through globals because the registered functions are plain ones
// with no test object.
class SharedRendererSceneTest : public RendererWorldTest
{
protected:
    void SetUp() override
    {
        RendererWorldTest::SetUp();
        // The render manager is reset before the camera is attached, and again after the base
        // teardown, so that its state does not pass from one test to the next.
        ResetRenderManagerForTests();
        Transform* transform = Make("Camera");
        m_Camera = NewRegisteredObject<Camera>();
        transform->GetGameObject().AddComponentInternal(m_Camera);
        Transform* lightTransform = Make("Light", nullptr, false);
        lightTransform->SetPosition(Vector3f(0, 0, 10));
        m_Light = AddLightComponent(lightTransform, kLightPoint);
        TestRenderer* renderer = MakeTestRenderer();
        renderer->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(0, 0, 10));
        renderer->SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)));
    }
    void TearDown() override
    {
        RendererWorldTest::TearDown();
        ResetRenderManagerForTests();
    }
    Camera* m_Camera = nullptr;
    Light* m_Light = nullptr;
};

TEST_F(SharedRendererSceneTest, MadeOnceWithOneMoreReferencePerLightAndItsPerObjectLists)
{
    CullResults results;
    m_Camera->Cull(results);
    // The light jobs may still run after culling.
    results.SyncFences();
    ASSERT_EQ(results.visibleLights.lights.size(), 1u);
    // One reference is the light's own and one belongs to the cull results.
    EXPECT_EQ(m_Light->GetSharedData().GetRefCount(), 2);
    SharedRendererScene* scene = results.CreateSharedRendererScene();
    ASSERT_NE(scene, nullptr);
    // Both jobs are waited for before the allocation count is read. A job taking or freeing
    // temporary job memory between the two reads would change the count and hide what the second
    // call does.
    WaitForFence(scene->perObjectLightFence);
    WaitForFence(scene->perObjectReflectionProbeFence);
    const BaseAllocator* tempJob = GetMemoryManager()->GetAllocator(kMemTempJobAlloc);
    const int32_t allocationsBefore = tempJob->GetNumberOfAllocations();
    EXPECT_EQ(results.CreateSharedRendererScene(), scene) << "the same scene the second time";
    EXPECT_EQ(tempJob->GetNumberOfAllocations(), allocationsBefore) << "and nothing allocated for it";
    // Asking twice adds no reference: the results keep the only one, and the caller gets a plain
    // pointer.
    EXPECT_EQ(scene->GetRefCount(), 1);
    EXPECT_EQ(m_Light->GetSharedData().GetRefCount(), 3);
    EXPECT_EQ(scene->rendererNodes.GetNodeCount(), 1u);
    SyncFence(scene->perObjectLightFence);
    // The offsets hold one entry more than there are renderers, so one renderer gives two.
    ASSERT_EQ(scene->perObjectLights.objectLightOffsets.size(), 2u);
    EXPECT_EQ(scene->perObjectLights.objectLights.size(), 1u) << "the light reaches the renderer";
    EXPECT_EQ(scene->perObjectLights.objectLights[0].index, 0);
    // No reflection probe exists in this world, so no job is scheduled and the fence stays clear,
    // unlike the light fence.
    EXPECT_FALSE(scene->perObjectReflectionProbeFence.NamesGroup()) << "no probe";
    // The results held the only reference, so this destroys the scene, and the scene's hold on the
    // light's record goes with it: 3 back to 2.
    results.ReleaseSharedRendererScene();
    EXPECT_EQ(results.sharedScene, nullptr);
    EXPECT_EQ(m_Light->GetSharedData().GetRefCount(), 2);
}

TEST_F(SharedRendererSceneTest, WithoutPerObjectDataTheFencesStayClearAndTheListsEmpty)
{
    CullResults results;
    m_Camera->Cull(results);
    // The flag is cleared after culling and before the scene is made, since making the scene is
    // the step that reads it.
    results.sceneCullParameters.computePerObjectData = false;
    SharedRendererScene* scene = results.CreateSharedRendererScene();
    ASSERT_NE(scene, nullptr);
    // A fence that names no group has nothing to wait for, so code that syncs it does not depend
    // on the lists having been built.
    EXPECT_FALSE(scene->perObjectLightFence.NamesGroup());
    EXPECT_FALSE(scene->perObjectReflectionProbeFence.NamesGroup());
    EXPECT_TRUE(scene->perObjectLights.objectLightOffsets.empty());
    EXPECT_TRUE(scene->perObjectReflectionProbes.objectReflectionProbeOffsets.empty());
}

TEST_F(SharedRendererSceneTest, TheLastReferenceDroppedOnAWorkerDestroysTheSceneThere)
{
    CullResults results;
    m_Camera->Cull(results);
    SharedRendererScene* scene = results.CreateSharedRendererScene();
    ASSERT_NE(scene, nullptr);
    // The second reference keeps the scene alive through Cleanup, which drops the one held by the
    // results.
    scene->Retain();
    results.Cleanup();
    // Cleanup also gives back the results' own hold on the light, so the 2 are the light's and the
    // scene's.
    EXPECT_EQ(m_Light->GetSharedData().GetRefCount(), 2) << "the scene still holds its reference";
    // The function captures nothing and gets the scene as its argument. Its Release is the last
    // one, so the pointer is dead once the job has run.
    JobFence fence = ScheduleJob([](void* held) { static_cast<SharedRendererScene*>(held)->Release(); }, scene);
    // The job has to finish before the count is read, or the scene's reference might still be
    // there.
    SyncFence(fence);
    EXPECT_EQ(m_Light->GetSharedData().GetRefCount(), 1);
}

TEST_F(SharedRendererSceneTest, TheSceneCopiesTheProbesAndHoldsTheLightmapSettingsUntilItGoes)
{
    ReflectionProbeData& probes = GetReflectionProbes().GetProbeData();
    // Bounds and records are separate lists with one entry each per probe, so the test fills both.
    probes.bounds.push_back(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    probes.records.emplace_back().position = Vector3f(3, 0, 0);
    SharedLightmapSettingsData* lightmaps = NewThreadShared<SharedLightmapSettingsData>(kMemRenderer, __FILE__, __LINE__);
    // Making the settings current adds no reference: the count is 2 with the scene alive and 1
    // after it, the 1 being the test's own.
    SetCurrentLightmapSettingsData(lightmaps);
    {
        // The results live in an inner scope so that their destruction, which lets go of the
        // scene, happens before the last count is read.
        CullResults results;
        m_Camera->Cull(results);
        SharedRendererScene* scene = results.CreateSharedRendererScene();
        ASSERT_NE(scene, nullptr);
        // The manager's list may change while render jobs read the copy.
        probes.bounds.clear_dealloc();
        probes.records.clear_dealloc();
        ASSERT_EQ(scene->reflectionProbeData.records.size(), 1u);
        EXPECT_EQ(scene->reflectionProbeData.records[0].position.x, 3.0f);
        EXPECT_EQ(scene->reflectionProbeData.bounds.size(), 1u);
        // Unlike the probes, the lightmap settings are shared by pointer and kept alive by a
        // reference.
        EXPECT_EQ(scene->lightmapSettingsData, lightmaps);
        EXPECT_EQ(lightmaps->GetRefCount(), 2);
        EXPECT_FALSE(scene->realtimeGIEnabled);
    }
    EXPECT_EQ(lightmaps->GetRefCount(), 1) << "the scene's reference went with it";
    // The global pointer is cleared before the final Release so that it is not left pointing at
    // freed settings.
    SetCurrentLightmapSettingsData(nullptr);
    lightmaps->Release();
}

// Holds the number of calls and the arguments of the latest one; earlier arguments are
// overwritten.
struct VisibilityCalls
{
    int32_t calls = 0;
    BaseRenderer* first = nullptr;
    int32_t count = 0;
    float farPlane = 0.0f;
};
VisibilityCalls gVisibilityCalls;

// Reads the first renderer without looking at the count, so it relies on being called with at
// least one.
void RecordVisibilityCall(BaseRenderer** renderers, int32_t count, const RendererCallbackContext& info)
{
    ++gVisibilityCalls.calls;
    gVisibilityCalls.first = renderers[0];
    gVisibilityCalls.count = count;
    gVisibilityCalls.farPlane = info.farPlane;
}

TEST_F(SharedRendererSceneTest, ARendererShowsItselfToItsTypeCallbacksOnlyUnderACurrentCamera)
{
    TestRenderer* renderer = MakeTestRenderer("Seen");
    const uint32_t type = renderer->GetRendererData().GetKind();
    // The type indexes the callback array below, so a value out of range must end the test here.
    ASSERT_LT(type, static_cast<uint32_t>(kVisibleRendererTypeCount));
    gVisibilityCalls = VisibilityCalls();
    GlobalCallbacks::Get().prepareRenderNodes[type].Register(&RecordVisibilityCall);
    GetRenderManager().SetCurrentCamera(nullptr, nullptr);
    renderer->InvokeVisibilityCallbacks();
    // The count is saved now and compared after the callback is unregistered and the camera
    // cleared, so the global state is put back before the checks.
    const int32_t callsWithoutCamera = gVisibilityCalls.calls;
    GetRenderManager().SetCurrentCamera(m_Camera, nullptr);
    renderer->InvokeVisibilityCallbacks();
    GetRenderManager().SetCurrentCamera(nullptr, nullptr);
    GlobalCallbacks::Get().prepareRenderNodes[type].Unregister(&RecordVisibilityCall);
    EXPECT_EQ(callsWithoutCamera, 0);
    EXPECT_EQ(gVisibilityCalls.calls, 1);
    EXPECT_EQ(gVisibilityCalls.first, renderer);
    EXPECT_EQ(gVisibilityCalls.count, 1);
    // The far plane given to the callback is that of the current camera, which is why there is no
    // call without one.
    EXPECT_EQ(gVisibilityCalls.farPlane, m_Camera->GetFar());
}

Transform* gMovedDuringCulling = nullptr;

// Does nothing while the pointer is null, so only the test that sets it has its renderer moved.
void MoveDuringCulling(const CullingOutput&, const RendererCullingList*)
{
    if (gMovedDuringCulling)
        gMovedDuringCulling->SetPosition(Vector3f(0, 0, 40));
}

TEST_F(SharedRendererSceneTest, RenderersMovedByCullingCallbacksCarryCurrentBoundsOutOfCulling)
{
    TestRenderer* renderer = MakeTestRenderer("Moved");
    renderer->SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)));
    renderer->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(0, 0, 20));
    gMovedDuringCulling = renderer->GetGameObject().GetTransformPtr();
    // The renderer is at z 20 when culling begins and the callback moves it to 40 during the pass.
    // Bounds not updated after the callbacks would still be centred on 20.
    GlobalCallbacks::Get().afterRendererCulling.Register(&MoveDuringCulling);
    CullResults results;
    m_Camera->Cull(results);
    GlobalCallbacks::Get().afterRendererCulling.Unregister(&MoveDuringCulling);
    gMovedDuringCulling = nullptr;
    results.SyncFences();
    const AABB& bounds = GetRendererScene().GetBoundingBox(renderer->GetSceneHandle());
    EXPECT_NEAR(bounds.m_Center.z, 40.0f, 1e-4f) << "the pass's last step updated the moved renderer";
}
} // namespace SharedRendererSceneTests
