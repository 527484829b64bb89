// The standard transform update of renderers: world matrix and bounds into the
// renderer and the scene, the previous matrix rolled once per frame, the
// transform type, static batching under the identity transform, and the
// bounds colliders read through the renderer module's provider.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Graphics/RendererLocalAABB.h"
#include "tests/Runtime/Graphics/RendererTestSupport.h"

namespace RendererTransformUpdateTests
{
// Adds a time manager to the renderer world, because the transform update stamps each change with
// the current frame number.
class RendererTransformUpdateTest : public RendererWorldTest
{
protected:
    void SetUp() override
    {
        RendererWorldTest::SetUp();
        m_Time = NewRegisteredObject<TimeManager>();
        SetManagerAtIndex(kManagerTimeManager, m_Time);
    }
    void TearDown() override
    {
        // The slot is emptied before the base tears down, so it does not keep pointing at the time
        // manager during that step.
        SetManagerAtIndex(kManagerTimeManager, nullptr);
        RendererWorldTest::TearDown();
    }
    // Runs the update that brings moved renderers and their scene entries up to date; the tests
    // call it where a frame would.
    static void UpdateAll() { GetRendererUpdateManager().UpdateRendererBoundingVolumes(GetRendererScene()); }
    static void ExpectBox(const AABB& box, const Vector3f& center, const Vector3f& extent)
    {
        // The comparison allows for rounding, since the boxes have passed through a matrix. The
        // components are printed because a failure would otherwise not show them.
        EXPECT_TRUE(CompareApproximately(box.m_Center, center, 1e-5f)) << box.m_Center.x << " " << box.m_Center.y << " " << box.m_Center.z;
        EXPECT_TRUE(CompareApproximately(box.m_Extent, extent, 1e-5f)) << box.m_Extent.x << " " << box.m_Extent.y << " " << box.m_Extent.z;
    }

    TimeManager* m_Time = nullptr;
};

TEST_F(RendererTransformUpdateTest, MovedRenderersGetTheirWorldBoundsInTheSceneToo)
{
    TestRenderer* renderer = MakeTestRenderer();
    Transform* transform = renderer->GetGameObject().GetTransformPtr();
    transform->SetPosition(Vector3f(10, 0, 0));
    transform->SetLocalScale(Vector3f(2, 2, 2));
    renderer->SetLocalAABB(AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3)));
    ASSERT_TRUE(GetRendererUpdateManager().IsKindRegistered(TestRenderer::kKind));
    EXPECT_FALSE(GetRendererUpdateManager().IsRendererUpToDate(*renderer));

    UpdateAll();
    EXPECT_TRUE(GetRendererUpdateManager().IsRendererUpToDate(*renderer));
    // The local center 1 is scaled by 2 and moved by 10, giving 12; the extents 1, 2, 3 double to
    // 2, 4, 6.
    ExpectBox(renderer->GetTransformInfo().worldAABB, Vector3f(12, 0, 0), Vector3f(2, 4, 6));
    ExpectBox(GetRendererScene().GetBoundingBox(renderer->GetSceneHandle()), Vector3f(12, 0, 0), Vector3f(2, 4, 6));
    EXPECT_EQ(renderer->GetTransformInfo().transformType, static_cast<uint32_t>(kUniformScale));

    // Reading the bounds brings them up to date at once.
    transform->SetLocalScale(Vector3f(-1, 1, 1));
    // The mirrored axis puts the center at 10 - 1 = 9, while the extents stay positive. No update
    // is called in between, so the getter itself must do the work, for the scene's box as well.
    ExpectBox(renderer->GetWorldAABB(), Vector3f(9, 0, 0), Vector3f(1, 2, 3));
    // One negative axis turns the handedness over, which the transform type has to record.
    EXPECT_NE(renderer->GetTransformInfo().transformType & kOddNegativeScale, 0u);
    ExpectBox(GetRendererScene().GetBoundingBox(renderer->GetSceneHandle()), Vector3f(9, 0, 0), Vector3f(1, 2, 3));
}

TEST_F(RendererTransformUpdateTest, ThePreviousMatrixRollsOncePerFrame)
{
    m_Time->SetFrameCount(4);
    TestRenderer* renderer = MakeTestRenderer();
    Transform* transform = renderer->GetGameObject().GetTransformPtr();
    transform->SetPosition(Vector3f(1, 0, 0));
    UpdateAll();
    // Held by reference, so the checks below see each later update without fetching it again.
    const RendererTransformInfo& info = renderer->GetTransformInfo();
    EXPECT_EQ(info.previousWorldMatrix.GetPosition(), Vector3f(1, 0, 0)) << "a renderer new to the scene has no earlier matrix";
    EXPECT_EQ(info.transformChangeFrame, 4u);
    EXPECT_EQ(renderer->GetLastTransformFrame(), 4);

    // A second move in frame 4 replaces the world matrix but not the previous one, which must go
    // on describing the frame before.
    transform->SetPosition(Vector3f(2, 0, 0));
    UpdateAll();
    EXPECT_EQ(info.previousWorldMatrix.GetPosition(), Vector3f(1, 0, 0)) << "the same frame keeps it";
    EXPECT_EQ(info.worldMatrix.GetPosition(), Vector3f(2, 0, 0));

    // In a new frame the last world matrix, at x = 2, becomes the previous one before x = 3 is
    // written.
    m_Time->SetFrameCount(5);
    transform->SetPosition(Vector3f(3, 0, 0));
    UpdateAll();
    EXPECT_EQ(info.previousWorldMatrix.GetPosition(), Vector3f(2, 0, 0));
    EXPECT_EQ(info.transformChangeFrame, 5u);

    // Leaving and joining the scene starts over.
    renderer->SetEnabled(false);
    renderer->SetEnabled(true);
    // -1 means that no update has happened since joining, so the next one starts without an
    // earlier matrix.
    EXPECT_EQ(renderer->GetLastTransformFrame(), -1);
}

TEST_F(RendererTransformUpdateTest, AStaticallyBatchedRendererWithoutItsRootDrawsUnderTheIdentity)
{
    // The identity transform is requested right after this call, which sets it up.
    Renderer::PostInitializeClass();
    Transform* identity = Renderer::GetIdentityTransform();
    ASSERT_NE(identity, nullptr);
    EXPECT_STREQ(identity->GetGameObject().GetName(), "InternalIdentityTransform");
    EXPECT_EQ(identity->GetGameObject().GetHideFlags(), 125u);

    TestRenderer* renderer = MakeTestRenderer();
    renderer->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(5, 5, 5));
    renderer->SetMaterialCount(1);
    renderer->SetStaticBatchInfo(0, 1);
    // No object has this id, so the root cannot be resolved. The renderer's own position of 5, 5,
    // 5 must not be used instead, because batched geometry is not placed by it.
    renderer->SetStaticBatchRoot(PPtr<Transform>::FromInstanceID(424242));
    renderer->SetLocalAABB(AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1)));
    EXPECT_EQ(renderer->GetRenderingTransform(), identity);
    // Under the identity the world box equals the local one.
    ExpectBox(renderer->GetWorldAABB(), Vector3f(1, 1, 1), Vector3f(1, 1, 1));

    // A root in another hierarchy is read on the main thread after the jobs.
    Transform* root = Make("Root");
    root->SetPosition(Vector3f(0, 10, 0));
    renderer->SetStaticBatchRoot(PPtr<Transform>::FromInstanceID(root->GetInstanceID()));
    // Marks the renderer for another update, so that the new root is taken into account.
    renderer->BoundsChanged();
    UpdateAll();
    // The root lifts the center from y = 1 to 11, and the renderer's own position still plays no
    // part.
    ExpectBox(renderer->GetTransformInfo().worldAABB, Vector3f(1, 11, 1), Vector3f(1, 1, 1));
}

TEST_F(RendererTransformUpdateTest, CollidersReadTheRendererBoundsInTheirTransformsSpace)
{
    TestRenderer* renderer = MakeTestRenderer();
    Transform* transform = renderer->GetGameObject().GetTransformPtr();
    transform->SetPosition(Vector3f(10, 0, 0));
    transform->SetLocalScale(Vector3f(2, 2, 2));
    renderer->SetLocalAABB(AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3)));
    AABB out;
    // The box comes back in the space of the object's transform, with center 1 and not the world
    // center 12, so position and scale are not applied twice.
    ASSERT_TRUE(GetRendererLocalAABB(renderer->GetGameObject(), out)) << "the renderer module installed its provider";
    ExpectBox(out, Vector3f(1, 0, 0), Vector3f(1, 2, 3));

    // A box with zero extents counts as no bounds at all, and the call reports failure.
    renderer->SetLocalAABB(AABB(Vector3f(1, 0, 0), Vector3f(0, 0, 0)));
    EXPECT_FALSE(GetRendererLocalAABB(renderer->GetGameObject(), out)) << "no extent";
}
} // namespace RendererTransformUpdateTests
