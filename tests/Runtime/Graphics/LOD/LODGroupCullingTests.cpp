// Cameras cull through the global LOD group manager: the LOD a camera chose
// decides which renderers of a group it sees, and its record goes with it.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderLoops/CameraRenderCalls.h"
#include "Runtime/Graphics/LOD/LODGroupManager.h"
#include "tests/Runtime/Graphics/RendererTestSupport.h"

namespace LODGroupCullingTests
{
double gCullNow = 100.0;
double CullNow()
{
    return gCullNow;
}

class LODGroupCullingTest : public RendererWorldTest
{
protected:
    void SetUp() override
    {
        RendererWorldTest::SetUp();
        ResetRenderManagerForTests();
        SetCameraRenderCalls(nullptr);
        GetLODGroupManager().SetClockForTests(&CullNow);
    }
    void TearDown() override
    {
        GetLODGroupManager().SetClockForTests(nullptr);
        RendererWorldTest::TearDown();
        ResetRenderManagerForTests();
    }

    // Puts the renderer's scene node in the group's LODs of mask.
    static void JoinGroup(TestRenderer& renderer, const LODGroupDescription& group, uint8_t mask)
    {
        SceneNode& node = GetRendererScene().GetNode(renderer.GetSceneHandle());
        node.flags = (node.flags & ~kSceneNodeLODGroupMask) | static_cast<uint32_t>(group.recordIndex);
        node.lodMask = mask;
    }
    static bool IsVisible(const CullResults& results, const BaseRenderer* renderer)
    {
        for (int32_t list = 0; list < kFixedRendererListCount; ++list)
            for (uint32_t i = 0; i < results.sceneCullingOutput.visible[list].size; ++i)
                if (results.rendererLists[list].nodes[results.sceneCullingOutput.visible[list].indices[i]].renderer == renderer)
                    return true;
        return false;
    }
};

TEST_F(LODGroupCullingTest, TheCameraSeesTheLODItsDistanceChooses)
{
    Transform* cameraTransform = Make("Camera");
    Camera* camera = NewRegisteredObject<Camera>();
    cameraTransform->GetGameObject().AddComponentInternal(camera);

    TestRenderer* nearLOD = MakeTestRenderer("Near");
    TestRenderer* farLOD = MakeTestRenderer("Far");
    for (TestRenderer* renderer : {nearLOD, farLOD})
    {
        renderer->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(0, 0, 20));
        renderer->SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)));
    }
    // Size 10 at z = 20: LOD 0 up to a relative distance of 20, LOD 1 up to 100.
    LODGroupDescription group;
    group.size = 10.0f;
    group.localReferencePoint = Vector3f(0, 0, 20);
    group.lodCount = 2;
    group.lods[0].screenRelativeHeight = 0.5f;
    group.lods[1].screenRelativeHeight = 0.1f;
    LODGroupManager& manager = GetLODGroupManager();
    ASSERT_EQ(manager.GetDataIndex(), 0u);
    manager.AddLODGroup(group);
    JoinGroup(*nearLOD, group, 1);
    JoinGroup(*farLOD, group, 2);

    struct Case
    {
        float cameraZ;
        bool nearVisible;
        bool farVisible;
    };
    // A 60 degree camera: the relative distance is about 1.15 times the distance.
    const Case cases[] = {{5.0f, true, false}, {-5.0f, false, true}, {-80.0f, false, false}, {10.0f, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cameraZ);
        cameraTransform->SetPosition(Vector3f(0, 0, c.cameraZ));
        gCullNow += 0.1;
        CullResults results;
        camera->Cull(results);
        EXPECT_TRUE(results.valid);
        EXPECT_EQ(IsVisible(results, nearLOD), c.nearVisible);
        EXPECT_EQ(IsVisible(results, farLOD), c.farVisible);
    }
    EXPECT_EQ(manager.GetCameraRecordCount(), 1u);
    DestroySingleObject(camera);
    EXPECT_EQ(manager.GetCameraRecordCount(), 0u);
    manager.RemoveLODGroup(group);
}
} // namespace LODGroupCullingTests
