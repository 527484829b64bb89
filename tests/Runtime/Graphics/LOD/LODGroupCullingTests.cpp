// Cameras cull through the global LOD group manager: the LOD a camera chose
// decides which renderers of a group it sees, and its record goes with it.
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderLoops/CameraRenderCalls.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/LOD/LODGroup.h"
#include "Runtime/Graphics/LOD/LODGroupManager.h"
#include "tests/Runtime/Graphics/RendererTestSupport.h"

namespace LODGroupCullingTests
{
// Places renderers and a LOD group at z = 20, moves a camera along the z axis and checks which
// renderers end up in its cull results. The first fixture adds a hand-written group description to
// the global manager and writes the scene nodes itself; the fixture derived from it drives a real
// component and sums up each cull as a string of 0s and 1s. Both run on this fake clock, which
// must move on before each cull, as the manager computes a camera's LODs at most once per
// millisecond.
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
        // The manager is global and outlives the test, so a clock installed here stays until
        // TearDown takes it out again.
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
        // The record index goes unshifted into the low bits of the flags, so it has to fit
        // kSceneNodeLODGroupMask or it would spill into other flags. AddLODGroup assigns that
        // index, so the group must be added first. The node keeps a plain copy, which goes stale
        // if the record later moves.
        SceneNode& node = GetRendererScene().GetNode(renderer.GetSceneHandle());
        node.flags = (node.flags & ~kSceneNodeLODGroupMask) | static_cast<uint32_t>(group.recordIndex);
        node.lodMask = mask;
    }
    static bool IsVisible(const CullResults& results, const BaseRenderer* renderer)
    {
        // The visible indices of a list point into the nodes of the same list, not straight at
        // renderers, hence the double lookup.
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
    // Both renderers stand on the group's reference point and share the same bounds, so only the
    // LOD choice can make their visibility differ.
    for (TestRenderer* renderer : {nearLOD, farLOD})
    {
        renderer->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(0, 0, 20));
        renderer->SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)));
    }
    // Size 10 at z = 20: LOD 0 up to a relative distance of 20, LOD 1 up to 100.
    LODGroupDescription group;
    // A LOD reaches as far as size / screenRelativeHeight: 10 / 0.5 = 20 and 10 / 0.1 = 100.
    group.size = 10.0f;
    group.localReferencePoint = Vector3f(0, 0, 20);
    group.lodCount = 2;
    group.lods[0].screenRelativeHeight = 0.5f;
    group.lods[1].screenRelativeHeight = 0.1f;
    LODGroupManager& manager = GetLODGroupManager();
    ASSERT_EQ(manager.GetDataIndex(), 0u);
    manager.AddLODGroup(group);
    // Bit i of the mask stands for LOD i, so 1 is LOD 0 and 2 is LOD 1.
    JoinGroup(*nearLOD, group, 1);
    JoinGroup(*farLOD, group, 2);

    struct Case
    {
        // The group is 20 - cameraZ away: 5 gives 15, relative 17.3, LOD 0; -5 gives 25, relative
        // 28.9, LOD 1; -80 gives 100, relative 115.5, past both LODs. The last case returns to LOD
        // 0 from the culled state.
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
        // Without this step the manager would hand back the choice made for the previous camera
        // position.
        gCullNow += 0.1;
        CullResults results;
        camera->Cull(results);
        EXPECT_TRUE(results.valid);
        EXPECT_EQ(IsVisible(results, nearLOD), c.nearVisible);
        EXPECT_EQ(IsVisible(results, farLOD), c.farVisible);
    }
    // Four culls by one camera share one record, and destroying the camera takes it away.
    EXPECT_EQ(manager.GetCameraRecordCount(), 1u);
    DestroySingleObject(camera);
    EXPECT_EQ(manager.GetCameraRecordCount(), 0u);
    // The record points at this local description, so it has to leave the global manager before
    // the test returns.
    manager.RemoveLODGroup(group);
}
// The LOD group component does what the test above did by hand: its record in
// the manager and its renderers' scene nodes.
class LODGroupComponentTest : public LODGroupCullingTest
{
protected:
    // A group at z = 20 of size 10: LOD 0 (height 0.5) near, LOD 1 (0.1) far.
    LODGroup* MakeGroup(const char* name, TestRenderer* nearLOD, TestRenderer* farLOD)
    {
        Transform* transform = Make(name);
        transform->SetPosition(Vector3f(0, 0, 20));
        LODGroup* group = NewRegisteredObject<LODGroup>();
        transform->GetGameObject().AddComponentInternal(group);
        group->SetSize(10.0f);
        dynamic_array<LODGroupLOD> lods(kMemTempAlloc);
        lods.resize(2);
        lods[0].screenRelativeHeight = 0.5f;
        lods[0].renderers.push_back(PPtr<Renderer>(nearLOD));
        lods[1].screenRelativeHeight = 0.1f;
        lods[1].renderers.push_back(PPtr<Renderer>(farLOD));
        group->SetLODs(lods);
        // Size and LODs are in place before the component wakes, so the record it makes is
        // complete from the start. The reference point is left alone; the position comes from the
        // transform.
        group->AwakeFromLoad(kAwakeFromLoadDefault);
        return group;
    }
    TestRenderer* MakePlacedRenderer(const char* name)
    {
        TestRenderer* renderer = MakeTestRenderer(name);
        renderer->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(0, 0, 20));
        renderer->SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)));
        return renderer;
    }
    // What the camera at z sees of the renderers, "1" for visible.
    std::string SeenFrom(float z, std::initializer_list<const TestRenderer*> renderers)
    {
        // Needs MakeCamera first, as both camera members start out null. The answer has one
        // character per renderer in the order given, so "01" means only the second is seen.
        m_CameraTransform->SetPosition(Vector3f(0, 0, z));
        gCullNow += 0.1;
        CullResults results;
        m_Camera->Cull(results);
        std::string seen;
        for (const TestRenderer* renderer : renderers)
            seen += IsVisible(results, renderer) ? "1" : "0";
        return seen;
    }
    void MakeCamera()
    {
        m_CameraTransform = Make("Camera");
        m_Camera = NewRegisteredObject<Camera>();
        m_CameraTransform->GetGameObject().AddComponentInternal(m_Camera);
    }

    Transform* m_CameraTransform = nullptr;
    Camera* m_Camera = nullptr;
};

TEST_F(LODGroupComponentTest, IsARegisteredClassWhoseLODsTheCameraChoosesBetween)
{
    const Type* type = FindTypeByNameGlobal("LODGroup");
    ASSERT_EQ(type, LODGroup::GetClassType());
    EXPECT_EQ(type->GetPersistentTypeID(), 205);
    MakeCamera();
    TestRenderer* nearLOD = MakePlacedRenderer("Near");
    TestRenderer* farLOD = MakePlacedRenderer("Far");
    LODGroup* group = MakeGroup("Group", nearLOD, farLOD);
    // Index 0 means no group, so a registered one has to be above it.
    ASSERT_GT(group->GetDescription().recordIndex, 0);
    EXPECT_EQ(SeenFrom(5.0f, {nearLOD, farLOD}), "10");
    EXPECT_EQ(SeenFrom(-5.0f, {nearLOD, farLOD}), "01");
    EXPECT_EQ(SeenFrom(-80.0f, {nearLOD, farLOD}), "00");

    // Disabled, the group lets its renderers draw whatever the distance.
    group->SetEnabled(false);
    EXPECT_EQ(group->GetDescription().recordIndex, 0);
    // At this distance the same renderers gave "00" a moment ago; with index 0 no LOD distance
    // applies to them.
    EXPECT_EQ(SeenFrom(-80.0f, {nearLOD, farLOD}), "11");
}

TEST_F(LODGroupComponentTest, RenderersFollowTheirGroupsMovedRecordAndLeaveItWhenDestroyed)
{
    MakeCamera();
    TestRenderer* firstNear = MakePlacedRenderer("FirstNear");
    TestRenderer* firstFar = MakePlacedRenderer("FirstFar");
    TestRenderer* secondNear = MakePlacedRenderer("SecondNear");
    TestRenderer* secondFar = MakePlacedRenderer("SecondFar");
    LODGroup* first = MakeGroup("First", firstNear, firstFar);
    LODGroup* second = MakeGroup("Second", secondNear, secondFar);
    // Taken before the first group goes, to have something to compare the moved index with.
    const int32_t secondRecord = second->GetDescription().recordIndex;
    // The first group's record goes; the second moves into its place.
    DestroySingleObject(first);
    ASSERT_LT(second->GetDescription().recordIndex, secondRecord);
    // At relative distance 28.9 the second group shows only its far LOD, which gives "01". The
    // first group's renderers outlive it and belong to no group now, which gives "11". A node
    // still holding the old index would break the first pair.
    EXPECT_EQ(SeenFrom(-5.0f, {secondNear, secondFar, firstNear, firstFar}), "0111");

    DestroySingleObject(secondFar);
    EXPECT_TRUE(second->GetDescription().lods[1].renderers.empty()) << "a destroyed renderer leaves its LOD";
    // The destroyed renderer must not be passed here, so only the near one is asked for.
    EXPECT_EQ(SeenFrom(5.0f, {secondNear}), "1");
}
} // namespace LODGroupCullingTests
