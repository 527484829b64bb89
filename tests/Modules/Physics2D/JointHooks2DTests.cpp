// The hooks through which rigid bodies and scenes reach joint components: a
// rebuild, the rebuilds of a moved or reset body, the hand-back before a
// body goes and the joints a destroyed world takes with it.
#include <gtest/gtest.h>
#include <limits>
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#include "Modules/Physics2D/JointHooks2D.h"
#include "tests/Modules/Physics2D/Physics2DWorldTest.h"

namespace JointHooks2DTests
{
// Drives a test hinge through direct hook calls, transform syncs, a pose reset, a deactivation and
// the end of its world, then compares what the hinge recorded with the world's joint count. Tests
// start from a pinned body whose creation count was zeroed after the first joint, so the counts
// show just what the test itself caused. The destroy flags are not cleared there: the exact lists
// expected later rely on that first creation adding none. The joint count is read through the
// scene's world, so it needs a live one.
class JointHooks2DTest : public Physics2DWorldTest
{
protected:
    // A dynamic body pinned where it stands by a hinge whose library joint exists.
    TestHingeJoint2D& NewPinnedBody(Rigidbody2D*& body)
    {
        body = &NewBody(kRigidbodyDynamic2D, 2.0f, 1.0f);
        TestHingeJoint2D& hinge = Add<TestHingeJoint2D>(body->GetGameObject());
        hinge.CreateJoint();
        hinge.creations = 0;
        return hinge;
    }
    int32_t WorldJointCount() { return DefaultScene().GetWorld()->GetJointCount(); }
};

TEST_F(JointHooks2DTest, ARebuildDestroysThenCreatesOnlyForAnEnabledComponentOnAnActiveObject)
{
    Rigidbody2D* body = nullptr;
    TestHingeJoint2D& hinge = NewPinnedBody(body);
    ASSERT_NE(hinge.joint, nullptr);
    RebuildJoint2D(hinge, true);
    EXPECT_EQ(hinge.destroyFlags, std::vector<bool>{true});
    EXPECT_EQ(hinge.creations, 1);
    EXPECT_NE(hinge.joint, nullptr);
    EXPECT_EQ(WorldJointCount(), 1);

    // Disabling affects just the second half of a rebuild: the destroy still runs and records its
    // false, but no creation follows.
    hinge.SetEnabled(false);
    RebuildJoint2D(hinge, false);
    EXPECT_EQ(hinge.destroyFlags, (std::vector<bool>{true, false}));
    EXPECT_EQ(hinge.creations, 1) << "a disabled component is not made again";
    EXPECT_EQ(hinge.joint, nullptr);
    EXPECT_EQ(WorldJointCount(), 0);
}

TEST_F(JointHooks2DTest, ReactionsAreZeroWithoutAJointOrForATooShortStep)
{
    Rigidbody2D* body = nullptr;
    TestHingeJoint2D& hinge = NewPinnedBody(body);
    // This test installs no settings, so it gives the world its own pull. The hinge carries a load
    // once the step has been solved.
    DefaultScene().GetWorld()->m_gravity = r2Vec2(0.0f, -10.0f);
    ASSERT_TRUE(Step(0.02f));
    EXPECT_GT(Magnitude(GetJointReactionForce2D(hinge, 0.02f)), 1.0f) << "the hinge holds the body up";
    // The inverse of 0.02 is 50, that of 0.00005 is 20000. Such a short step must give exact
    // zeros, not a hugely scaled force.
    const Vector2f tooShort = GetJointReactionForce2D(hinge, 0.00005f);
    EXPECT_EQ(tooShort.x, 0.0f);
    EXPECT_EQ(tooShort.y, 0.0f);
    EXPECT_EQ(GetJointReactionTorque2D(hinge, 0.00005f), 0.0f);
    hinge.DestroyJoint(false);
    EXPECT_EQ(Magnitude(GetJointReactionForce2D(hinge, 0.02f)), 0.0f);
    EXPECT_EQ(GetJointReactionTorque2D(hinge, 0.02f), 0.0f);
}

TEST_F(JointHooks2DTest, AMovedOrResetBodyRebuildsItsJointsTellingWhetherTheWorldIsStopped)
{
    Rigidbody2D* body = nullptr;
    TestHingeJoint2D& hinge = NewPinnedBody(body);
    body->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(5.0f, 1.0f, 0.0f));
    m_Manager->SyncTransforms();
    EXPECT_EQ(hinge.creations, 1);
    EXPECT_EQ(hinge.destroyFlags, std::vector<bool>{!IsWorldPlaying()});
    EXPECT_FLOAT_EQ(hinge.joint->GetAnchorA().x, 5.0f) << "made again where the body now stands";

    m_Manager->SyncTransforms();
    EXPECT_EQ(hinge.creations, 1) << "nothing moved, nothing rebuilt";

    // A reset rebuilds even though the transform is unchanged. The joint count stays 1 because the
    // old joint goes first.
    body->ResetBodyPose();
    EXPECT_EQ(hinge.creations, 2);
    EXPECT_EQ(WorldJointCount(), 1);
}

TEST_F(JointHooks2DTest, ADeactivatedBodyHandsItsJointsBackAndADestroyedWorldTakesTheRest)
{
    Rigidbody2D* body = nullptr;
    TestHingeJoint2D& hinge = NewPinnedBody(body);
    body->GetGameObject().Deactivate(1);
    EXPECT_EQ(hinge.destroyFlags, std::vector<bool>{true}) << "told the deactivation is of mode 1";
    EXPECT_EQ(hinge.joint, nullptr);
    EXPECT_EQ(WorldJointCount(), 0);
    EXPECT_EQ(hinge.forgotten, 0);

    Rigidbody2D* other = nullptr;
    TestHingeJoint2D& kept = NewPinnedBody(other);
    // Here the joint dies with its world, so the component is told to forget it.
    DefaultScene().DestroyWorld();
    EXPECT_EQ(kept.forgotten, 1);
    EXPECT_EQ(kept.joint, nullptr);
    EXPECT_EQ(other->GetBody(), nullptr);
    // The scene gets a world back before the fixture takes the manager down.
    DefaultScene().CreateWorld();
}
} // namespace JointHooks2DTests
