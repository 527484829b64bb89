// Bodies and transforms after and between steps: the write-back by depth,
// script moves pushed into bodies and colliders, the shown poses and the
// re-parenting of bodies and colliders.
#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <vector>
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "Modules/Physics2D/PhysicsBodySync2D.h"
#include "Runtime/Jobs/Jobs.h"
#include "tests/Modules/Physics2D/Physics2DWorldTest.h"

namespace PhysicsBodySync2DTests
{
// Checks both directions of the exchange between transforms and library bodies. A step writes body
// poses to the transforms, a sync or the start of a step pushes script moves into bodies and
// colliders, and the pose pass shows interpolated or extrapolated positions between steps. Tests
// tell the directions apart by moving just one side, the library body or the transform, and then
// looking at the other. No settings are installed in most tests, so gravity is zero and the
// expected positions follow from the set velocities alone.
class PhysicsBodySync2DTest : public Physics2DWorldTest
{
protected:
    static Transform& TransformOf(Component& component) { return *component.GetGameObject().GetTransformPtr(); }
};

TEST_F(PhysicsBodySync2DTest, AKinematicChildFollowsItsTransformOnlyWhileItsParentIsAwake)
{
    // The flag also sets the place: the first pair stands at x 10 and 11, the second at 0 and 1,
    // so the passes stay apart.
    for (const bool parentAwake : {true, false})
    {
        SCOPED_TRACE(parentAwake);
        Rigidbody2D& parent = NewBody(kRigidbodyDynamic2D, 10.0f * parentAwake, 0.0f);
        Rigidbody2D& child = NewBody(kRigidbodyKinematic2D, 10.0f * parentAwake + 1.0f, 0.0f, 0.0f, &TransformOf(parent));
        ASSERT_EQ(child.GetParentRigidbody(), &parent);
        child.SetVelocity(Vector2f(1.0f, 0.0f));
        if (!parentAwake)
            parent.Sleep();
        ASSERT_TRUE(Step(0.02f));
        const float start = 10.0f * parentAwake + 1.0f;
        // Under an awake parent the child stays at 11 despite its velocity, since its transform
        // did not move. Under a sleeping one it travels by itself: 1 + 1 * 0.02 = 1.02.
        const float expected = parentAwake ? start : start + 0.02f;
        EXPECT_NEAR(TransformOf(child).GetPosition().x, expected, 1e-5f);
        EXPECT_NEAR(child.GetBody()->GetPosition().x, expected, 1e-5f);
    }
}

TEST_F(PhysicsBodySync2DTest, AStaticRootThatNeverWokeIsNotWrittenButANestedOneIs)
{
    Rigidbody2D& root = NewBody(kRigidbodyStatic2D);
    // The holder has no body, so the nested body differs from the root just by having a parent
    // transform. That alone is enough for the step to write it.
    GameObject& holder = NewObject2D(0.0f, 0.0f);
    Rigidbody2D& nested = NewBody(kRigidbodyStatic2D, 0.0f, 0.0f, 0.0f, holder.GetTransformPtr());
    // Moved in the library only, so only a write-back brings the transforms along.
    root.SetPosition(Vector2f(5.0f, 0.0f));
    nested.SetPosition(Vector2f(5.0f, 0.0f));
    ASSERT_TRUE(Step(0.02f));
    EXPECT_FLOAT_EQ(TransformOf(root).GetPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(TransformOf(nested).GetPosition().x, 5.0f);
}

TEST_F(PhysicsBodySync2DTest, TheStepTurnsOnlyAboutZAndItsOwnWritesAreNotReadBack)
{
    Rigidbody2D& body = NewBody();
    const Quaternionf tilt(std::sin(0.25f), 0.0f, 0.0f, std::cos(0.25f)); // 0.5 rad about x
    TransformOf(body).SetRotation(tilt);
    // 90 degrees per second over 0.02 s is 1.8 degrees, about 0.0314 rad.
    body.SetAngularVelocity(90.0f);
    body.SetVelocity(Vector2f(1.0f, 0.0f));
    ASSERT_TRUE(Step(0.02f));
    const float angle = body.GetBody()->GetAngle();
    EXPECT_NEAR(angle, 0.5f * 3.14159265f * 0.02f, 1e-3f);
    // The turn about z multiplies from the left, so it acts about the world's axis and keeps the
    // tilt. The other order would turn about the tilted axis.
    const Quaternionf expected = Quaternionf(0.0f, 0.0f, std::sin(0.5f * angle), std::cos(0.5f * angle)) * tilt;
    EXPECT_TRUE(CompareApproximately(TransformOf(body).GetRotation(), expected, 1e-5f));

    // The library body moves on its own; nothing the step wrote comes back to undo it.
    body.SetPosition(Vector2f(7.0f, 0.0f));
    // The transform still holds the step's result near 0.02. Were the step's own write taken for a
    // script move, this sync would pull the body back from 7.
    m_Manager->SyncTransforms();
    EXPECT_FLOAT_EQ(body.GetBody()->GetPosition().x, 7.0f);
}

TEST_F(PhysicsBodySync2DTest, AnInterpolatedBodyIgnoresItsOwnTinyMovesAndRestartsOnRealOnes)
{
    Rigidbody2D& body = NewBody();
    body.SetInterpolation(kPhysicsInterpolate2D);
    body.SetVelocity(Vector2f(1.0f, 0.0f));
    ASSERT_TRUE(Step(0.02f));
    ASSERT_TRUE(Step(0.02f));
    ASSERT_EQ(DefaultScene().GetPoseBodies().size(), 1u);
    ASSERT_TRUE(body.GetPoses().valid);
    Transform& transform = TransformOf(body);
    const float x = transform.GetPosition().x;

    // A shift of 0.00005 is below what counts as a move for an interpolated body, while the 0.001
    // tried next is above it.
    transform.SetPosition(Vector3f(x + 0.00005f, 0.0f, 0.0f));
    m_Manager->SyncTransforms();
    EXPECT_FLOAT_EQ(body.GetBody()->GetPosition().x, x);
    EXPECT_TRUE(body.GetPoses().valid);

    transform.SetPosition(Vector3f(x + 0.001f, 0.0f, 0.0f));
    m_Manager->SyncTransforms();
    EXPECT_FLOAT_EQ(body.GetBody()->GetPosition().x, x + 0.001f);
    // After a real move both stored poses stand at the new place and are marked not valid, so the
    // body is not shown sliding over from the old one.
    EXPECT_FALSE(body.GetPoses().valid);
    EXPECT_FLOAT_EQ(body.GetPoses().previous.position.x, x + 0.001f);
    EXPECT_FLOAT_EQ(body.GetPoses().current.position.x, x + 0.001f);
}

TEST_F(PhysicsBodySync2DTest, ShownPosesInterpolateBetweenTheLastTwoStepsOrExtrapolateFromTheLast)
{
    // At speed 1 the two steps end at 0.02 and 0.04. Half a step later interpolation shows 0.02 +
    // 0.5 * 0.02 = 0.03 and extrapolation 0.04 + 0.5 * 0.02 = 0.05. Two steps later interpolation
    // stops at the last pose, 0.04.
    struct Case
    {
        int32_t mode;
        float stepsAfter;
        float x;
    } cases[] = {{kPhysicsInterpolate2D, 0.5f, 0.03f}, {kPhysicsInterpolate2D, 2.0f, 0.04f}, {kPhysicsExtrapolate2D, 0.5f, 0.05f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode * 10 + c.stepsAfter);
        Rigidbody2D& body = NewBody();
        body.SetInterpolation(c.mode);
        body.SetVelocity(Vector2f(1.0f, 0.0f));
        ASSERT_TRUE(Step(0.02f));
        ASSERT_TRUE(Step(0.02f));
        ShowPoses2D(DefaultScene(), DefaultScene().m_LastStepTime + 0.02 * c.stepsAfter, 1);
        EXPECT_NEAR(TransformOf(body).GetPosition().x, c.x, 1e-5f);
        // Takes the body out of the scene, so the next case shows its own body alone.
        body.GetGameObject().Deactivate(0);
    }
    // A body that left the list leaves nothing behind for the next frame.
    ShowPoses2D(DefaultScene(), DefaultScene().m_LastStepTime + 0.01, 1);
}

TEST_F(PhysicsBodySync2DTest, PosesMadeInBlocksOnWorkersAreThoseOfOneBlockAppliedInListOrder)
{
    // A queue that already exists is used and left running; one made here is destroyed at the end.
    const bool ownQueue = GetJobQueue() == nullptr;
    if (ownQueue)
        CreateJobQueue("Main", "Pose worker", 3);
    // Both modes and none, bodies under bodies, one not simulated and one asleep.
    std::vector<Transform*> transforms;
    std::vector<Rigidbody2D*> bodies;
    for (int32_t i = 0; i < 120; ++i)
    {
        // Bodies 4, 9, 14 and so on hang under the body made just before them. Their local values
        // depend on the parent's pose, so the order in which poses are applied shows up in the
        // result.
        Transform* parent = i % 5 == 4 ? transforms.back() : nullptr;
        Rigidbody2D& body = NewBody(kRigidbodyDynamic2D, 0.5f * static_cast<float>(i % 12), 0.7f * static_cast<float>(i / 12),
                                    7.0f * static_cast<float>(i), parent);
        body.SetInterpolation(i % 3 == 0 ? kPhysicsExtrapolate2D : i % 11 == 10 ? kPhysicsInterpolationNone2D : kPhysicsInterpolate2D);
        body.SetVelocity(Vector2f(0.3f * static_cast<float>(i % 9) - 1.0f, 0.2f * static_cast<float>(i % 4)));
        body.SetAngularVelocity(13.0f * static_cast<float>(i % 6) - 30.0f);
        transforms.push_back(&TransformOf(body));
        bodies.push_back(&body);
    }
    // Bodies 13 and 17 both interpolate by the rule above, so they test the exceptions: one leaves
    // the simulation before the steps, the other falls asleep after them.
    bodies[13]->SetSimulated(false);
    ASSERT_TRUE(Step(0.02f));
    ASSERT_TRUE(Step(0.02f));
    bodies[17]->Sleep();
    // The bits of every transform's local values and every record's shown pose.
    const auto shown = [&] {
        std::vector<uint32_t> bits;
        // Copies raw bits so that the later comparison is exact; a tolerance would hide small
        // differences between one block and many.
        const auto add = [&](const float* values, size_t count) {
            for (size_t v = 0; v < count; ++v)
                bits.push_back(std::bit_cast<uint32_t>(values[v]));
        };
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            const Vector3f position = transforms[i]->GetLocalPosition();
            const Quaternionf rotation = transforms[i]->GetLocalRotation();
            const PhysicsPose2D& pose = bodies[i]->GetPoses().transform;
            add(&position.x, 3);
            add(&rotation.x, 4);
            add(&pose.position.x, 3);
            add(&pose.rotation.x, 4);
        }
        return bits;
    };
    const double last = DefaultScene().m_LastStepTime;
    // The last argument is the number of poses in a block: 120 here puts the whole list into one
    // block, 8 splits it.
    ShowPoses2D(DefaultScene(), last + 0.013, static_cast<int32_t>(bodies.size()));
    const std::vector<uint32_t> oneBlock = shown();
    // Shows another moment in between, so the last call has to write the poses again. Otherwise
    // values left from the first call could pass.
    ShowPoses2D(DefaultScene(), last + 0.007, 8);
    EXPECT_NE(shown(), oneBlock) << "another frame shows other poses";
    ShowPoses2D(DefaultScene(), last + 0.013, 8);
    EXPECT_EQ(shown(), oneBlock);
    if (ownQueue)
        DestroyJobQueue();
}

TEST_F(PhysicsBodySync2DTest, PreviousPosesAreStoredOnWorkersBesideAWorldStepOnJobs)
{
    const bool ownQueue = GetJobQueue() == nullptr;
    if (ownQueue)
        CreateJobQueue("Main", "Pose worker", 4);
    // The library's settings are global, and the fixture's own teardown does not reset them, so
    // the old options are kept and put back at the end.
    const PhysicsJobOptions2D saved = r2GetSettings().jobOptions;
    r2GetSettings().jobOptions.useMultithreading = 1;
    // With 4 poses per job the 64 bodies are spread over several jobs instead of one.
    r2GetSettings().jobOptions.m_InterpolationPosesPerJob = 4;
    UseSettings();
    // Overlapping boxes, so the step's workers filter and solve contacts while the poses are stored.
    std::vector<Rigidbody2D*> bodies;
    for (int32_t i = 0; i < 64; ++i)
    {
        // Centres are 0.6 apart and the boxes 1 wide, so neighbours overlap by 0.4.
        Rigidbody2D& body = NewBody(kRigidbodyDynamic2D, 0.6f * static_cast<float>(i % 8), 0.6f * static_cast<float>(i / 8));
        body.SetInterpolation(kPhysicsInterpolate2D);
        AddBox(body.GetGameObject());
        bodies.push_back(&body);
    }
    ASSERT_TRUE(Step(0.02f));
    ASSERT_EQ(DefaultScene().GetPoseBodies().size(), bodies.size());
    // The last body drops out after the first step, so the second step must leave its poses not
    // valid while the others become valid.
    bodies.back()->SetInterpolation(kPhysicsInterpolationNone2D);
    std::vector<float> before;
    for (Rigidbody2D* body : bodies)
        before.push_back(body->GetPoses().current.position.x);
    ASSERT_TRUE(Step(0.02f));
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        const PhysicsPoseRecord2D& poses = bodies[i]->GetPoses();
        EXPECT_EQ(poses.valid, i + 1 != bodies.size()) << i;
        if (poses.valid)
        {
            // Compared exactly: the previous pose must be the current pose of the step before,
            // stored before the running step overwrites it.
            EXPECT_EQ(poses.previous.position.x, before[i]) << i;
        }
    }
    r2GetSettings().jobOptions = saved;
    if (ownQueue)
        DestroyJobQueue();
}

TEST_F(PhysicsBodySync2DTest, ScaledCollidersAreRebuiltAndReparentedOnesMoveToTheirNewBody)
{
    Rigidbody2D& body = NewBody();
    TestBoxCollider2D& box = Add<TestBoxCollider2D>(body.GetGameObject());
    // The fixture's address tells a rebuild from a kept shape. The first scale is off by 1e-6, too
    // little to replace it.
    const r2Fixture* built = box.GetFixtures()[0];
    TransformOf(body).SetLocalScale(Vector3f(1.000001f, 1.0f, 1.0f));
    m_Manager->SyncTransforms();
    EXPECT_EQ(box.GetFixtures()[0], built) << "within 1e-5 nothing is rebuilt";
    TransformOf(body).SetLocalScale(Vector3f(2.0f, 1.0f, 1.0f));
    m_Manager->SyncTransforms();
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    EXPECT_TRUE(box.OverlapPoint(Vector2f(0.9f, 0.0f))) << "twice as wide";

    GameObject& loose = NewObject2D(3.0f, 0.0f);
    TestBoxCollider2D& looseBox = Add<TestBoxCollider2D>(loose);
    // A collider with no body above it hangs on the scene's ground body. Parenting it below moves
    // it to the new body at once, without a sync.
    EXPECT_EQ(looseBox.GetBody(), DefaultScene().GetGroundBody());
    loose.GetTransformPtr()->SetParent(&TransformOf(body));
    EXPECT_EQ(looseBox.GetBody(), body.GetBody());

    Rigidbody2D& other = NewBody(kRigidbodyDynamic2D, 0.0f, 5.0f);
    TransformOf(other).SetParent(&TransformOf(body));
    EXPECT_EQ(other.GetParentRigidbody(), &body);
    // The lists are indexed by depth: a body parented under another is found in list 1.
    EXPECT_EQ(DefaultScene().GetRigidbodyList(1).First()->m_Owner, &other);
}
TEST_F(PhysicsBodySync2DTest, AScriptMoveReachesItsBodyEvenWhenTheStepIsRefused)
{
    const struct
    {
        float timeStep;
        bool runs;
    } cases[] = {{0.0f, true}, {-0.1f, false}, {std::nanf(""), false}, {INFINITY, false}};
    // A step of zero runs; negative, NaN and infinite ones are refused. All four must still carry
    // the script's move into the body.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.timeStep);
        Rigidbody2D& body = NewBody(kRigidbodyDynamic2D, 0.0f, 0.0f);
        // Without gravity a step that runs cannot shift the body away from y = 1.
        body.SetGravityScale(0.0f);
        TransformOf(body).SetPosition(Vector3f(4.0f, 1.0f, 0.0f));
        EXPECT_EQ(Step(c.timeStep), c.runs);
        EXPECT_FLOAT_EQ(body.GetBody()->GetPosition().x, 4.0f);
        EXPECT_FLOAT_EQ(body.GetBody()->GetPosition().y, 1.0f);
        // A NaN or infinite step must leave no trace in the transform either.
        EXPECT_TRUE(std::isfinite(TransformOf(body).GetPosition().x));
        EXPECT_FLOAT_EQ(TransformOf(body).GetPosition().x, 4.0f);
    }
}
} // namespace PhysicsBodySync2DTests
