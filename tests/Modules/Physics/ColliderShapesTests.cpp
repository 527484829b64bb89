// Where a collider's shape lives over the recording kit: on its own body, on
// the nearest body above it, else on a static actor at its transform; its
// filter words after a layer change and a trigger's flags.
#include <gtest/gtest.h>
#include <limits>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/SimulationStep.h"
#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Physics/RecordedPhysicsManagerTest.h"
#include "tests/Support/LogCapture.h"

namespace ColliderShapesTests
{
// Builds small hierarchies of colliders and bodies and reads back the kit shape each collider
// made: its actor, local pose, filter words and flags. Activation, reparenting, a layer or trigger
// change, a new size and the loss of a body act on the shape without a simulation step, while a
// moved transform is brought over by SyncPhysicsTransforms. The checks after reparenting, a
// trigger change or a lost body ask the collider for its shape again, because the old pointer may
// no longer be the right one.
class ColliderShapesTest : public RecordedPhysicsManagerTest
{
protected:
    // The parent is set before the position, so position is in world space whatever the parent's
    // place or scale. The caller adds the colliders and then activates the object.
    GameObject* NewObject(const Vector3f& position, GameObject* parent = nullptr, bool body = false)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        Transform* transform = NewRegisteredObject<Transform>();
        gameObject->AddComponentInternal(transform);
        if (parent)
            transform->SetParent(static_cast<Transform*>(parent->QueryComponentByType(Transform::GetClassType())));
        transform->SetPosition(position);
        if (body)
            gameObject->AddComponentInternal(NewRegisteredObject<Rigidbody>());
        return gameObject;
    }
    static SphereCollider* AddSphere(GameObject* gameObject)
    {
        SphereCollider* sphere = NewRegisteredObject<SphereCollider>();
        gameObject->AddComponentInternal(sphere);
        return sphere;
    }
    static Rigidbody* BodyOf(GameObject* gameObject)
    {
        return static_cast<Rigidbody*>(gameObject->QueryComponentByType(Rigidbody::GetClassType()));
    }
};

TEST_F(ColliderShapesTest, TheShapeHangsOnItsOwnBodyTheNearestBodyAboveOrAStaticActorAtItsTransform)
{
    GameObject* ownBody = NewObject(Vector3f(0, 0, 0), nullptr, true);
    SphereCollider* own = AddSphere(ownBody);
    ownBody->Activate();

    GameObject* parent = NewObject(Vector3f(0, 1, 0), nullptr, true);
    static_cast<Transform*>(parent->QueryComponentByType(Transform::GetClassType()))->SetLocalScale(Vector3f(2, 2, 2));
    // Made after the parent was scaled by 2: at world x 2 its local x is 1, yet the shape must sit
    // 2 units from the body.
    GameObject* child = NewObject(Vector3f(2, 1, 0), parent);
    SphereCollider* below = AddSphere(child);
    child->Activate();
    parent->Activate();

    GameObject* alone = NewObject(Vector3f(4, 5, 6));
    SphereCollider* standing = AddSphere(alone);
    alone->Activate();

    ASSERT_NE(own->GetKitShape(), nullptr);
    EXPECT_EQ(own->GetKitShape()->GetActor(), BodyOf(ownBody)->GetKitActor());
    ASSERT_NE(below->GetKitShape(), nullptr);
    EXPECT_EQ(below->GetKitShape()->GetActor(), BodyOf(parent)->GetKitActor());
    const PhysicsKit::Vec3 offset = below->GetKitShape()->GetLocalPose().p;
    EXPECT_EQ(offset.x, 2.0f) << "the pose in the body's frame ignores the body's scale";
    EXPECT_EQ(offset.y, 0.0f);
    ASSERT_NE(standing->GetKitShape(), nullptr);
    const PhysicsKit::Actor* actor = standing->GetKitShape()->GetActor();
    EXPECT_EQ(actor->GetType(), PhysicsKit::ActorType::kStatic);
    EXPECT_EQ(actor->GetGlobalPose().p.z, 6.0f);
    // With no body at or above it the collider names none, though its shape does have an actor.
    EXPECT_EQ(standing->GetShapeBody(), nullptr);

    // Without its body the collider stays in the world on an actor of its own.
    DestroyObjectUnchecked(BodyOf(ownBody), 0);
    ASSERT_NE(own->GetKitShape(), nullptr);
    EXPECT_EQ(own->GetKitShape()->GetActor()->GetType(), PhysicsKit::ActorType::kStatic);
}

TEST_F(ColliderShapesTest, AShapeOnABodyAboveFollowsItsTransformAndKeepsItsPoseWhenThatIsNotFinite)
{
    GameObject* parent = NewObject(Vector3f(0, 1, 0), nullptr, true);
    GameObject* child = NewObject(Vector3f(1, 1, 0), parent);
    SphereCollider* sphere = AddSphere(child);
    child->Activate();
    parent->Activate();
    Transform* transform = static_cast<Transform*>(child->QueryComponentByType(Transform::GetClassType()));
    transform->SetPosition(Vector3f(3, 1, 0));
    // Brings the moved transform over to the shape without a simulation step. The body stands at x
    // 0, so world x 3 is also 3 in its frame.
    SyncPhysicsTransforms();
    ASSERT_NE(sphere->GetKitShape(), nullptr);
    EXPECT_EQ(sphere->GetKitShape()->GetLocalPose().p.x, 3.0f);

    // Starts after the valid move, so the one message counted belongs to the infinite position.
    ScopedLogCapture log;
    transform->SetPosition(Vector3f(std::numeric_limits<float>::infinity(), 1, 0));
    SyncPhysicsTransforms();
    EXPECT_EQ(log.CountContaining("Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider."), 1u);
    EXPECT_EQ(sphere->GetKitShape()->GetLocalPose().p.x, 3.0f) << "the old pose stays";
}

TEST_F(ColliderShapesTest, AColliderMovedToAnotherParentAtRunTimeHangsOnTheBodyItNowBelongsTo)
{
    GameObject* first = NewObject(Vector3f(0, 0, 0), nullptr, true);
    GameObject* second = NewObject(Vector3f(10, 0, 0), nullptr, true);
    first->Activate();
    second->Activate();
    GameObject* moved = NewObject(Vector3f(5, 0, 0));
    SphereCollider* sphere = AddSphere(moved);
    // A collider further down moves with it.
    GameObject* below = NewObject(Vector3f(5, 2, 0), moved);
    SphereCollider* belowSphere = AddSphere(below);
    below->Activate();
    moved->Activate();
    Transform* transform = static_cast<Transform*>(moved->QueryComponentByType(Transform::GetClassType()));
    ASSERT_NE(sphere->GetKitShape(), nullptr);
    ASSERT_EQ(sphere->GetKitShape()->GetActor()->GetType(), PhysicsKit::ActorType::kStatic);

    // The cases run in order, each starting from the parent the last one left. SetParent keeps the
    // world position, so the object stays at x 5: that is 5 - 0 = 5 in the frame of first, 5 - 10
    // = -5 in that of second, and 0 on a static actor that itself stands at 5.
    struct Case
    {
        const char* what;
        GameObject* parent;
        float offsetX; // the shape's x in its actor's frame
    } cases[] = {
        {"under a body", first, 5.0f},
        {"from one body to another", second, -5.0f},
        {"away from the bodies", nullptr, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        transform->SetParent(c.parent ? static_cast<Transform*>(c.parent->QueryComponentByType(Transform::GetClassType())) : nullptr);
        Rigidbody* owner = c.parent ? BodyOf(c.parent) : nullptr;
        for (SphereCollider* collider : {sphere, belowSphere})
        {
            ASSERT_NE(collider->GetKitShape(), nullptr);
            EXPECT_EQ(collider->GetShapeBody(), owner);
            const PhysicsKit::Actor* actor = collider->GetKitShape()->GetActor();
            if (owner)
                EXPECT_EQ(actor, owner->GetKitActor());
            else
                EXPECT_EQ(actor->GetType(), PhysicsKit::ActorType::kStatic);
        }
        EXPECT_EQ(sphere->GetKitShape()->GetLocalPose().p.x, c.offsetX);
        // The bodies have no collider of their own, so the count is 2 for the two spheres or 0. A
        // shape left behind would show up here even when the new actor is right.
        EXPECT_EQ(BodyOf(first)->GetKitActor()->GetShapeCount(), c.parent == first ? 2u : 0u) << "a body keeps no shape that left it";
        EXPECT_EQ(BodyOf(second)->GetKitActor()->GetShapeCount(), c.parent == second ? 2u : 0u);
    }
    EXPECT_EQ(sphere->GetKitShape()->GetActor()->GetGlobalPose().p.x, 5.0f) << "the static actor stands at the transform";
}

TEST_F(ColliderShapesTest, ALayerChangeRewritesTheLayerBitsOnlyAndTriggersLeaveTheSimulation)
{
    GameObject* gameObject = NewObject(Vector3f(0, 0, 0));
    gameObject->SetLayer(5);
    SphereCollider* sphere = AddSphere(gameObject);
    gameObject->Activate();
    PhysicsKit::Shape* shape = sphere->GetKitShape();
    ASSERT_NE(shape, nullptr);
    PhysicsKit::FilterData data = shape->GetSimulationFilterData();
    // The object has no collision handler, so notification bits are put in by hand to show that
    // the layer change leaves them alone: 0x21400 with layer 9 gives 0x21409.
    data.word0 |= 0x21400;
    shape->SetSimulationFilterData(data);

    // The checks below read through the old pointer, so the layer must be rewritten on the same
    // shape and not by building a new one.
    gameObject->SetLayer(9);
    EXPECT_EQ(shape->GetSimulationFilterData().word0, 0x21400u | 9u);
    EXPECT_EQ(shape->GetQueryFilterData().word0 & 0xFFu, 9u);
    EXPECT_EQ(shape->GetSimulationFilterData().word1, data.word1) << "the address halves stay";

    sphere->SetIsTrigger(true);
    ASSERT_NE(sphere->GetKitShape(), nullptr);
    // Of the low three flags bit 0 is off and bits 1 and 2 are on, the pattern
    // MakeTriggerShapeFlags gives.
    EXPECT_EQ(sphere->GetKitShape()->GetFlags() & 0x07u, 0x06u);
}
TEST_F(ColliderShapesTest, ANegativeBoxSizeWarnsOnlyWhenItReshapesAnExistingShape)
{
    GameObject* gameObject = NewObject(Vector3f(0, 0, 0));
    BoxCollider* box = NewRegisteredObject<BoxCollider>();
    // Set before the box joins a game object, so there is no shape yet to reshape.
    box->SetSize(Vector3f(1, -2, 1));
    gameObject->AddComponentInternal(box);
    gameObject->Activate();
    ASSERT_NE(box->GetKitShape(), nullptr);
    EXPECT_EQ(GetDeferredPhysicsMessageCount(), 0) << "built from nothing";
    // The same size again still counts as a reshape; a setter that returned early on an equal
    // value would give no message.
    box->SetSize(Vector3f(1, -2, 1));
    EXPECT_EQ(GetDeferredPhysicsMessageCount(), 1);
    // Half of each size without its sign: 1 gives 0.5 and -2 gives 1.
    const PhysicsKit::Vec3 half = box->GetKitShape()->GetGeometry().halfExtents;
    EXPECT_FLOAT_EQ(half.x, 0.5f);
    EXPECT_FLOAT_EQ(half.y, 1.0f);
    EXPECT_FLOAT_EQ(half.z, 0.5f);
    ClearDeferredPhysicsMessages();
}
} // namespace ColliderShapesTests
