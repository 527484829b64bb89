// Transforms and kit poses over the recording kit: what a step writes back,
// what a moved transform pushes in, and the poses rendered between steps.
#include <gtest/gtest.h>
#include "Modules/Physics/InterpolatedBodies.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/SimulationStep.h"
#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Physics/OwnJobQueue.h"
#include "tests/Modules/Physics/RecordedPhysicsManagerTest.h"

namespace PoseSyncTests
{
// Each body starts with its transform and its kit actor at the same place. A test then moves one
// side alone, through TransformOf or MoveActor, and runs Step or one of the interpolation
// functions to see which side is copied to the other.
class PoseSyncTest : public RecordedPhysicsManagerTest
{
protected:
    // The parent is set before the position, so position is a world position whatever the parent.
    // The body joins the object after its transform is placed.
    Rigidbody* NewBody(const Vector3f& position, Rigidbody* parent = nullptr)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        Transform* transform = NewRegisteredObject<Transform>();
        gameObject->AddComponentInternal(transform);
        if (parent)
            transform->SetParent(TransformOf(parent));
        transform->SetPosition(position);
        Rigidbody* body = NewRegisteredObject<Rigidbody>();
        gameObject->AddComponentInternal(body);
        // Activation comes last because it gives the body its actor, which then takes the pose
        // already set on the transform.
        gameObject->Activate();
        return body;
    }
    static Transform* TransformOf(const Rigidbody* body)
    {
        return static_cast<Transform*>(body->GetGameObject().QueryComponentByType(Transform::GetClassType()));
    }
    // Changes the kit side alone and leaves the transform behind, standing in for what a simulated
    // step would have done to the body.
    static void MoveActor(Rigidbody* body, const Vector3f& position)
    {
        body->GetKitActor()->SetGlobalPose(PhysicsKit::Pose{{}, {position.x, position.y, position.z}});
    }
    static Vector3f ActorPosition(const Rigidbody* body)
    {
        const PhysicsKit::Vec3 p = body->GetKitActor()->GetGlobalPose().p;
        return Vector3f(p.x, p.y, p.z);
    }
    static void Step() { SimulatePhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle(), 0.02f); }
};

// The parent's write drags the child's transform from (1, 0, 0) to (1, -1, 0), so the child has to
// be written after it to end at its kit pose (1, -3, 0). In the opposite order the parent would
// drag the written child on to (1, -4, 0).
TEST_F(PoseSyncTest, AStepWritesAwakeBodiesParentsFirstAndASleepingChildTheParentMoved)
{
    Rigidbody* parent = NewBody(Vector3f(0, 0, 0));
    Rigidbody* child = NewBody(Vector3f(1, 0, 0), parent);
    Rigidbody* asleep = NewBody(Vector3f(5, 0, 0));
    MoveActor(parent, Vector3f(0, -1, 0));
    MoveActor(child, Vector3f(1, -3, 0));
    MoveActor(asleep, Vector3f(5, -1, 0));
    // Sleep is set after the moves, so both bodies enter the step asleep whatever moving an actor
    // does to its sleep state.
    child->GetKitActor()->PutToSleep();
    asleep->GetKitActor()->PutToSleep();
    Step();
    EXPECT_EQ(TransformOf(parent)->GetPosition(), Vector3f(0, -1, 0));
    EXPECT_EQ(TransformOf(child)->GetPosition(), Vector3f(1, -3, 0)) << "its parent's write moved it, so it is written too";
    EXPECT_EQ(TransformOf(asleep)->GetPosition(), Vector3f(5, 0, 0)) << "a sleeping body alone stays where it was";
}

TEST_F(PoseSyncTest, ABodyMovedToAnotherParentFindsItsParentBodyAndFollowsItsKitPoseUnderIt)
{
    Rigidbody* first = NewBody(Vector3f(0, 0, 0));
    Rigidbody* second = NewBody(Vector3f(10, 0, 0));
    // A plain transform carries the body: the change reaches the transforms below the moved one.
    GameObject* carrier = NewRegisteredObject<GameObject>();
    Transform* carrierTransform = NewRegisteredObject<Transform>();
    carrier->AddComponentInternal(carrierTransform);
    carrier->Activate();
    Rigidbody* carried = NewBody(Vector3f(5, 0, 0));
    // The body is already active here, so its parent body has to be found again after a change of
    // hierarchy, not just once at activation.
    TransformOf(carried)->SetParent(carrierTransform);
    Rigidbody* below = NewBody(Vector3f(5, 1, 0), carried);
    EXPECT_EQ(carried->GetParentBody(), nullptr);
    EXPECT_EQ(below->GetParentBody(), carried);

    struct Case
    {
        const char* what;
        Rigidbody* parent;
    } cases[] = {{"under a body", first}, {"from one body to another", second}, {"away from the bodies", nullptr}};
    // The rows build on each other: the second is a move between bodies because the first left the
    // carrier under one, and the third needs the second in the same way.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        carrierTransform->SetParent(c.parent ? TransformOf(c.parent) : nullptr);
        EXPECT_EQ(carried->GetParentBody(), c.parent);
        EXPECT_EQ(below->GetParentBody(), carried) << "the nearest body above";
    }

    // Asleep under a body that moves: written back to its own kit pose.
    carrierTransform->SetParent(TransformOf(first));
    // Neither actor has been moved, so the kit poses are still (5, 0, 0) and (5, 1, 0). The fall
    // of the body above drags both transforms down by 1, and the expected positions hold because
    // the step writes the sleeping pair back.
    carried->GetKitActor()->PutToSleep();
    below->GetKitActor()->PutToSleep();
    MoveActor(first, Vector3f(0, -1, 0));
    Step();
    EXPECT_EQ(TransformOf(first)->GetPosition(), Vector3f(0, -1, 0));
    EXPECT_EQ(TransformOf(carried)->GetPosition(), Vector3f(5, 0, 0));
    EXPECT_EQ(TransformOf(below)->GetPosition(), Vector3f(5, 1, 0));

    // A parent body that goes away leaves none.
    carrierTransform->SetParent(TransformOf(second));
    // The body component is what gets destroyed here, not the game object it sits on. The carrier
    // can stay below that transform, yet the lookup must no longer return the pointer.
    DestroyObjectUnchecked(second, 0);
    EXPECT_EQ(carried->GetParentBody(), nullptr);
}

// Setting the transform leaves the actor at the origin until a step begins. The step has to push
// the new pose in before it reads poses back, or the write back would return the transform to (0,
// 0, 0).
TEST_F(PoseSyncTest, ATransformMovedByScriptTeleportsTheBodyAtTheNextStep)
{
    Rigidbody* body = NewBody(Vector3f(0, 0, 0));
    TransformOf(body)->SetPosition(Vector3f(2, 3, 4));
    EXPECT_EQ(ActorPosition(body), Vector3f(0, 0, 0));
    Step();
    EXPECT_EQ(ActorPosition(body), Vector3f(2, 3, 4));
    EXPECT_EQ(TransformOf(body)->GetPosition(), Vector3f(2, 3, 4));
}

TEST_F(PoseSyncTest, InterpolatedBodiesRenderThePreviousPoseAtTheStepAndTheCurrentOneAStepLater)
{
    Rigidbody* body = NewBody(Vector3f(0, 0, 0));
    body->SetInterpolation(Rigidbody::kInterpolate);
    Rigidbody* carried = NewBody(Vector3f(0, 0, 0));
    carried->SetInterpolation(Rigidbody::kExtrapolate);
    carried->SetVelocity(Vector3f(1, 0, 0));
    // More bodies than workers: the capture spreads over them.
    std::vector<Rigidbody*> crowd;
    // Each member gets an x of its own, so a pose that was missed or stored for the wrong body
    // shows up as a wrong position.
    for (int i = 0; i < 32; ++i)
    {
        crowd.push_back(NewBody(Vector3f(static_cast<float>(i), 5, 0)));
        crowd.back()->SetInterpolation(Rigidbody::kInterpolate);
    }
    {
        // The queue lives for this block alone, so the capture is the one call made while its
        // workers exist.
        OwnJobQueue workers(3);
        // The capture must precede the moves below: it stores the previous poses, and the moved
        // actors then supply the current ones.
        CaptureInterpolationPoses();
    }
    MoveActor(body, Vector3f(0, -2, 0));
    // With all the actors at the origin, a member can still render at its own x and height 5 only
    // if the captured pose is used.
    for (Rigidbody* member : crowd)
        MoveActor(member, Vector3f(0, 0, 0));
    // Frame time equals step time, so the fraction is (1.0 - 1.0) / 0.02 = 0 and the previous pose
    // is shown unmixed.
    InterpolateBodyTransforms(1.0, 1.0, 0.02f);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(TransformOf(crowd[i])->GetPosition(), Vector3f(static_cast<float>(i), 5, 0)) << "body " << i << " was captured";
    // At 1.01 the fraction is 0.01 / 0.02 = 0.5, which puts y halfway from 0 to -2. At 1.05 it
    // would be 2.5 and is held at 1, so y stops at -2. Extrapolation goes on past the step length:
    // velocity 1 for 0.05 seconds gives x = 0.05.
    struct Case
    {
        double frameTime;
        Vector3f interpolated, extrapolated;
    } cases[] = {
        {1.0, {0, 0, 0}, {0, 0, 0}},
        {1.01, {0, -1, 0}, {0.01f, 0, 0}},
        {1.05, {0, -2, 0}, {0.05f, 0, 0}},
    };
    for (const Case& c : cases)
    {
        InterpolateBodyTransforms(c.frameTime, 1.0, 0.02f);
        const Vector3f interpolated = TransformOf(body)->GetPosition();
        const Vector3f extrapolated = TransformOf(carried)->GetPosition();
        EXPECT_NEAR(interpolated.y, c.interpolated.y, 1e-5f) << c.frameTime;
        EXPECT_NEAR(extrapolated.x, c.extrapolated.x, 1e-5f) << c.frameTime;
    }
    ResetInterpolatedTransforms();
    EXPECT_EQ(TransformOf(body)->GetPosition(), Vector3f(0, -2, 0));
    EXPECT_EQ(ActorPosition(body), Vector3f(0, -2, 0)) << "the rendered poses never reach the kit";
}
} // namespace PoseSyncTests
