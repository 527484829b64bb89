// The character controller on Bullet: its capsule's size under scale, the
// settings the kit refuses, its moves, velocity and flags, its hits as
// messages, what it passes over, root motion, its stored form.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "Modules/Physics/CharacterController.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Platform/Physics/CapsuleController.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Physics/PhysicsObjectsTest.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Support/LogCapture.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"

namespace CharacterControllerTests
{
// Speeds are expected as distance over this length: a move of 0.2 in one step is 10 m/s.
constexpr float kStep = 0.02f;
// The default capsule (radius 0.3, height 2) hovers its skin width (0.08) above the ground.
constexpr float kStandingHeight = 1.0f + 0.08f;
// Resting places are compared this loosely because the sweeps stop a skin width short of a surface
// only approximately.
constexpr float kTolerance = 0.01f;

// What the handler of the test listener does with each hit.
enum class OnHit
{
    kRecord,
    kMoveTransformUp,
    kDeactivate,
};
// The message handler and the argument maker are plain functions with no access to the fixture, so
// what they are told and what they record is global. SetUp resets it for each test.
OnHit gOnHit = OnHit::kRecord;
std::vector<ControllerHitRecord> gHits;
// It gets one entry per message handled, while gHits gets one per argument made; equal sizes mean
// that each record reached the handler.
std::vector<bool> gDestructionRefused;
// Its address is the identity of the listener's class: both type getters answer it, and the
// registration of the class and of its handler use it.
Type gHitListenerType;

// A component with no behaviour of its own. It exists to sit beside a controller and receive the
// hit message, which is dispatched to HearHit through the type and not through a virtual method.
class HitListener : public Component
{
public:
    HitListener(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gHitListenerType; }
    const Type* GetType() const override { return &gHitListenerType; }
};

// The message's argument: the record itself, so the handler can read it.
ScriptingObjectPtr RecordArgument(CharacterController&, const ControllerHitRecord& record)
{
    // The answer points into the vector, so it holds only until the vector grows beyond its
    // capacity or is cleared. SetUp reserves room for 64 hits to keep the records in place.
    gHits.push_back(record);
    return reinterpret_cast<ScriptingObjectPtr>(&gHits.back());
}

void HearHit(Object* receiver, int32_t, MessageData& data)
{
    // A failed assertion returns from the handler, so a message without an argument adds no entry
    // below.
    ASSERT_NE(data.GetPointer(), nullptr);
    // The flag is up only while messages are being sent, so it has to be sampled here; the test
    // looks at the samples after the move.
    gDestructionRefused.push_back((GetMessageRestrictionFlags() & kRestrictImmediateDestruction) != 0);
    // The receiver is the listener component, and the object it sits on is the controller's own.
    // Moving the transform or deactivating the object therefore interferes with the controller in
    // the middle of its move.
    GameObject& gameObject = static_cast<Component*>(receiver)->GetGameObject();
    if (gOnHit == OnHit::kMoveTransformUp)
        gameObject.GetTransformPtr()->SetPosition(gameObject.GetTransformPtr()->GetPosition() + Vector3f(0.0f, 5.0f, 0.0f));
    else if (gOnHit == OnHit::kDeactivate)
        gameObject.Deactivate(0);
}

void RegisterHitListenerHandlers()
{
    // The class registration runs this as the class initializer, which ties the handler to the
    // listener's type and to this one message.
    GetMessageHandler().RegisterMessageCallback(&gHitListenerType, kOnControllerColliderHit, &HearHit, nullptr);
}

class CharacterControllerTest : public PhysicsObjectsTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc listener =
            MakeTypeRegistration(&gHitListenerType, Component::GetClassType(), "ControllerHitListener", "", 5481, sizeof(HitListener), false);
        // The factory lets NewRegisteredObject make a listener like any built-in component.
        listener.init.factory = &ProduceObjectOfClass<HitListener>;
        listener.initializeClass = &RegisterHitListenerHandlers;
        RegisterRuntimeType(listener);
    }
    void SetUp() override
    {
        PhysicsObjectsTest::SetUp();
        m_Time = NewRegisteredObject<TimeManager>();
        // The controller's velocity and fall are reckoned from the time manager, so one must be in
        // its slot before a controller moves.
        SetManagerAtIndex(kManagerTimeManager, m_Time);
        m_Time->SetInFixedStep(true);
        gOnHit = OnHit::kRecord;
        gHits.clear();
        // The room must be there before the first hit, as RecordArgument hands out pointers into
        // the vector. A clear() keeps the capacity.
        gHits.reserve(64);
        gDestructionRefused.clear();
        // The setter answers the maker it replaces, which TearDown puts back so that later tests
        // do not record into gHits.
        m_PreviousMaker = SetControllerHitArgumentMaker(&RecordArgument);
    }
    void TearDown() override
    {
        SetControllerHitArgumentMaker(m_PreviousMaker);
        // The base class tears down while the time manager is still in its slot; the slot is
        // emptied only afterwards.
        PhysicsObjectsTest::TearDown();
        SetManagerAtIndex(kManagerTimeManager, nullptr);
    }

    // The ground: a wide box whose top is y = 0.
    void AddGround()
    {
        // The box is 1 high and centred at -0.5, which puts its top at 0.
        GameObject* ground = NewPhysicsObject(Vector3f(0.0f, -0.5f, 0.0f));
        BoxCollider* box = NewRegisteredObject<BoxCollider>();
        ground->AddComponentInternal(box);
        box->SetSize(Vector3f(40.0f, 1.0f, 40.0f));
        ground->Activate();
    }
    BoxCollider* AddBox(const Vector3f& position, const Vector3f& size, uint32_t layer = 0)
    {
        GameObject* gameObject = NewPhysicsObject(position, layer);
        BoxCollider* box = NewRegisteredObject<BoxCollider>();
        gameObject->AddComponentInternal(box);
        // The size is set while the object is still inactive, so the shape is built once and at
        // the right size.
        box->SetSize(size);
        gameObject->Activate();
        return box;
    }
    // A controller standing on the ground at (x, z), with the hit listener unless told otherwise.
    CharacterController* AddController(float x, float z, bool listener = true, uint32_t layer = 0)
    {
        // The object's position is the centre of the capsule: half the height of 2 plus the skin
        // width of 0.08.
        GameObject* gameObject = NewPhysicsObject(Vector3f(x, kStandingHeight, z), layer);
        CharacterController* controller = NewRegisteredObject<CharacterController>();
        gameObject->AddComponentInternal(controller);
        // The listener is added before the activation. Tests that look only at the shape or the
        // bounds leave it out.
        if (listener)
            gameObject->AddComponentInternal(NewRegisteredObject<HitListener>());
        gameObject->Activate();
        return controller;
    }
    // Only the clock moves: no physics step is simulated, and a controller learns of the elapsed
    // time at its next move.
    void AdvanceTime(double seconds) { m_Time->SetFixedTime(m_Time->GetFixedTime() + seconds); }
    static Vector3f PositionOf(const Component& component) { return component.GetGameObject().GetTransformPtr()->GetPosition(); }

    TimeManager* m_Time = nullptr;
    ControllerHitArgumentMaker m_PreviousMaker = nullptr;
};

TEST_F(CharacterControllerTest, TheCapsuleTakesTheLargerHorizontalScaleAndACylinderOfAtLeastTheSmallestSize)
{
    GameObject* gameObject = NewPhysicsObject(Vector3f::zero);
    // The scales differ on x and z so that the larger one can be told apart: the radius becomes
    // 0.5 * 3 = 1.5, not 0.5 * 2 = 1. The height takes the y scale of 1.
    gameObject->GetTransformPtr()->SetLocalScale(Vector3f(2.0f, 1.0f, 3.0f));
    CharacterController* controller = NewRegisteredObject<CharacterController>();
    gameObject->AddComponentInternal(controller);
    controller->SetRadius(0.5f);
    controller->SetHeight(2.0f);
    // The size is asked for before the activation, so it must come from the fields and the
    // transform and not from a kit controller.
    const CharacterController::ScaledSize size = controller->ScaledRadiusAndHeight();
    EXPECT_FLOAT_EQ(size.radius, 1.5f);
    EXPECT_FLOAT_EQ(size.cylinderHeight, 1e-5f) << "2 - 3 is clamped";
    gameObject->Activate();
    // The clamped cylinder is still a size the kit accepts, so a controller is made; the capsule
    // is all but a sphere, and its bounds reach 1.5 both ways.
    ASSERT_NE(controller->GetKitController(), nullptr);
    EXPECT_FLOAT_EQ(controller->GetKitController()->GetRadius(), 1.5f);
    const AABB bounds = controller->GetWorldBounds();
    EXPECT_NEAR(bounds.m_Extent.y, 1.5f, 1e-4f) << "upright: r + h / 2";
    EXPECT_NEAR(bounds.m_Extent.z, 1.5f, 1e-4f);
}

TEST_F(CharacterControllerTest, SettingsTheKitRefusesAreNamedOneByOneAndLeaveNoControllerToMove)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::function<void(CharacterController&)> set;
        // The messages stand in the order they are logged, and their number must match too, so an
        // extra message fails the case.
        std::vector<std::string> messages;
    } cases[] = {
        {"skin", [](CharacterController& c) { c.SetSkinWidth(0.0f); }, {"Skin Width must be positive."}},
        {"negative step", [](CharacterController& c) { c.SetStepOffset(-1.0f); }, {"Step Offset must be positive."}},
        {"step above the capsule", [](CharacterController& c) { c.SetStepOffset(3.0f); }, {"Step Offset must be less or equal to 1.4 + 0.3 * 2"}},
        {"slope and skin",
         [](CharacterController& c) {
             // A slope limit of 100 is not refused on its own, as the end of this test shows. It
             // is reported here because the skin width makes the kit refuse the controller, and
             // then each bad setting is named.
             c.SetSlopeLimit(100.0f);
             c.SetSkinWidth(-1.0f);
         },
         {"Slope Limit must be smaller than 90 degrees.", "Skin Width must be positive."}},
        {"negative slope and skin",
         [](CharacterController& c) {
             // The negative slope is named together with the skin width that causes the refusal.
             c.SetSlopeLimit(-10.0f);
             c.SetSkinWidth(0.0f);
         },
         {"Slope Limit should be positive or zero, clamping to zero.", "Skin Width must be positive."}},
        {"a radius that is not a number", [nan](CharacterController& c) { c.SetRadius(nan); }, {"Uncaught error"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* gameObject = NewPhysicsObject(Vector3f(0.0f, 5.0f, 0.0f));
        CharacterController* controller = NewRegisteredObject<CharacterController>();
        gameObject->AddComponentInternal(controller);
        c.set(*controller);
        // The capture starts after the settings are made, so it counts only what the activation
        // logs.
        ScopedLogCapture log;
        gameObject->Activate();
        EXPECT_EQ(controller->GetKitController(), nullptr);
        ASSERT_EQ(log.Count(), c.messages.size());
        for (size_t i = 0; i < c.messages.size(); ++i)
        {
            EXPECT_EQ(log.CountContaining(c.messages[i].c_str()), 1u) << c.messages[i];
            // The entries carry the controller's instance ID, so a message can be traced to its
            // component.
            EXPECT_EQ(log.Entry(i).instanceID, controller->GetInstanceID());
        }
        // Without a kit controller a move must do nothing: no flags, no change of the transform
        // and no velocity.
        EXPECT_EQ(controller->Move(Vector3f(1.0f, 0.0f, 0.0f)), 0);
        EXPECT_EQ(PositionOf(*controller), Vector3f(0.0f, 5.0f, 0.0f));
        EXPECT_EQ(controller->GetVelocity(), Vector3f::zero);
    }
    // A slope above 90 alone only makes every slope too steep.
    GameObject* gameObject = NewPhysicsObject(Vector3f::zero);
    CharacterController* steep = NewRegisteredObject<CharacterController>();
    gameObject->AddComponentInternal(steep);
    steep->SetSlopeLimit(120.0f);
    ScopedLogCapture log;
    gameObject->Activate();
    ASSERT_NE(steep->GetKitController(), nullptr);
    // The limit of 120 reaches the kit as 0 and nothing is logged, unlike the same kind of value
    // beside a bad skin width.
    EXPECT_EQ(steep->GetKitController()->GetSlopeLimit(), 0.0f);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(CharacterControllerTest, MovesLandPassTheirElapsedTimeAndABlockedMoveLeavesNoVelocityAndTheSideFlag)
{
    AddGround();
    // The wall is 1 wide and centred at x = 2, so its near face is at 1.5; it stands from y = 0 to
    // 2, too high to step over.
    AddBox(Vector3f(2.0f, 1.0f, 0.0f), Vector3f(1.0f, 2.0f, 4.0f));
    CharacterController* controller = AddController(0.0f, 0.0f);
    ASSERT_NE(controller->GetKitController(), nullptr);

    // Three seconds pass before the first move to show that they are not counted: with no earlier
    // move to measure from, the elapsed time given to the kit is 0.
    AdvanceTime(3.0);
    // The capsule already hovers a skin width above the ground, so the ground stops the downward
    // part and only the down flag comes back.
    EXPECT_EQ(controller->Move(Vector3f(0.0f, -0.1f, 0.0f)), PhysicsKit::kControllerCollisionDown);
    EXPECT_EQ(controller->GetKitController()->GetLastElapsedTime(), 0.0f) << "the first move";
    EXPECT_NEAR(PositionOf(*controller).y, kStandingHeight, kTolerance);
    AdvanceTime(kStep);
    // Nothing is in the way yet, so the full 0.2 is covered in a step of 0.02, which makes 10 m/s.
    controller->Move(Vector3f(0.2f, -0.1f, 0.0f));
    EXPECT_NEAR(controller->GetKitController()->GetLastElapsedTime(), kStep, 1e-6f);
    EXPECT_NEAR(controller->GetVelocity().x, 0.2f / kStep, 1e-3f);

    uint8_t flags = 0;
    // Twenty moves of 0.2 would carry it 4 m, far past the wall, so the last ones are certainly
    // blocked. The flags kept are those of the final move.
    for (int i = 0; i < 20; ++i)
        flags = controller->Move(Vector3f(0.2f, -0.1f, 0.0f));
    EXPECT_EQ(flags, PhysicsKit::kControllerCollisionSides | PhysicsKit::kControllerCollisionDown);
    EXPECT_NEAR(PositionOf(*controller).x, 1.5f - 0.3f - 0.08f, kTolerance) << "the wall's face is at 1.5";
    // The velocity comes from the distance really covered and not from the motion asked for, so
    // pressing against the wall and the ground leaves zero.
    const Vector3f velocity = controller->GetVelocity();
    EXPECT_NEAR(velocity.x, 0.0f, 1e-3f);
    EXPECT_NEAR(velocity.y, 0.0f, 1e-3f);
    EXPECT_NEAR(velocity.z, 0.0f, 1e-3f);
    EXPECT_FALSE(gHits.empty());
    // Each record made must have led to one handled message.
    EXPECT_EQ(gHits.size(), gDestructionRefused.size());
    for (bool refused : gDestructionRefused)
        EXPECT_TRUE(refused) << "handlers may not destroy objects at once";
}

TEST_F(CharacterControllerTest, AHandlerThatMovesTheTransformDecidesTheEndAndOneThatTakesTheControllerStopsTheMessages)
{
    AddGround();
    CharacterController* mover = AddController(0.0f, 0.0f);
    gOnHit = OnHit::kMoveTransformUp;
    // The downward part makes sure of at least one hit, with the ground.
    ASSERT_NE(mover->Move(Vector3f(0.1f, -0.1f, 0.0f)), 0);
    ASSERT_FALSE(gHits.empty());
    // The handler adds 5 for each hit, and the move must not write its own end position over that.
    // Two hits, for example, would leave the object 10 higher.
    EXPECT_NEAR(PositionOf(*mover).y, kStandingHeight + 5.0f * gHits.size(), kTolerance);
    // The height gained in the handler counts towards the velocity: one hit gives 5 / 0.02 = 250.
    // No time was advanced here, so the divisor is the step length and not the time between moves.
    EXPECT_NEAR(mover->GetVelocity().y, 5.0f * gHits.size() / kStep, 0.5f);
    // The controller follows its transform before the next move.
    mover->SyncFromTransform();
    EXPECT_NEAR(mover->GetKitController()->GetPosition().y, PositionOf(*mover).y, 1e-4);

    // Two hits in one move (the wall and the ground); the first takes the controller away.
    AddBox(Vector3f(6.5f, 1.0f, 0.0f), Vector3f(1.0f, 2.0f, 4.0f));
    // The wall's face is at x = 6 and the capsule stops 0.38 short of it, at 5.62, so a move of
    // 0.5 from 5.5 reaches both the wall and the ground.
    CharacterController* blocked = AddController(5.5f, 0.0f);
    gOnHit = OnHit::kRecord;
    gHits.clear();
    blocked->Move(Vector3f(0.5f, -0.1f, 0.0f));
    // This first move proves that the place gives two hits or more; without it, the single hit
    // counted below would show nothing.
    ASSERT_GE(gHits.size(), 2u);
    gOnHit = OnHit::kDeactivate;
    gHits.clear();
    // The first move has already brought the controller up to the wall, so place and velocity are
    // taken again here as the state the interrupted move must leave.
    const Vector3f before = PositionOf(*blocked);
    const Vector3f velocity = blocked->GetVelocity();
    blocked->Move(Vector3f(0.5f, -0.1f, 0.0f));
    EXPECT_EQ(gHits.size(), 1u) << "the dispatch stops with the controller";
    // Deactivating the object drops the kit controller in the middle of the dispatch, so after
    // each message the move has to check that it still has one before going on.
    EXPECT_EQ(blocked->GetKitController(), nullptr);
    EXPECT_EQ(PositionOf(*blocked), before);
    EXPECT_EQ(blocked->GetVelocity(), velocity);
}

TEST_F(CharacterControllerTest, TheCapsulePassesOverItsOwnObjectsBodiesWithoutDetectionAndLayersThatDoNotCollide)
{
    AddGround();
    CharacterController* controller = AddController(0.0f, 0.0f);
    Transform& own = *controller->GetGameObject().GetTransformPtr();
    // A box on a child of the controller's object, right in its way.
    GameObject* child = NewPhysicsObject(Vector3f(0.6f, kStandingHeight, 0.0f));
    // Destroyed with its parent.
    m_Objects.pop_back();
    child->GetTransformPtr()->SetParent(&own);
    child->AddComponentInternal(NewRegisteredObject<BoxCollider>());
    child->Activate();
    // A body whose detection is off, and a box on layer 9 that layer 0 ignores.
    GameObject* ghost = NewPhysicsObject(Vector3f(2.0f, 1.0f, 0.0f));
    // The collider on this object is an ordinary solid box; what must let the capsule through is
    // the switch on its body.
    Rigidbody* body = AddBody(ghost, false);
    body->SetIsKinematic(true);
    body->SetDetectCollisions(false);
    ghost->AddComponentInternal(NewRegisteredObject<BoxCollider>());
    ghost->Activate();
    AddBox(Vector3f(3.5f, 1.0f, 0.0f), Vector3f::one, 9);
    // The pair is ignored only after the controller and the box exist, so the move has to go by
    // the manager's current setting.
    GetPhysicsManager().IgnoreCollision(0, 9, true);
    AddBox(Vector3f(6.0f, 1.0f, 0.0f), Vector3f(1.0f, 2.0f, 4.0f));
    // Sixty moves of 0.1 make 6 m, enough to reach the last wall at 5.5 - 0.38 = 5.12. A detected
    // ghost would stop the capsule at about 1.12 and a heeded layer 9 box at about 2.62, so the
    // end position tells which one failed.
    for (int i = 0; i < 60; ++i)
        controller->Move(Vector3f(0.1f, -0.1f, 0.0f));
    EXPECT_NEAR(PositionOf(*controller).x, 5.5f - 0.3f - 0.08f, kTolerance) << "only the last wall stops it";
}

TEST_F(CharacterControllerTest, MovedUnderABodyTheControllerKeepsItsShapeOnItsOwnActor)
{
    CharacterController* controller = AddController(0.0f, 0.0f, false);
    // A mark no rebuilt shape would carry.
    PhysicsKit::Shape* shape = controller->GetKitShape();
    ASSERT_NE(shape, nullptr);
    // The filter data is a copy, so the changed value has to be set back on the shape. The bit is
    // added with an OR to leave the rest of the word alone.
    PhysicsKit::FilterData marked = shape->GetQueryFilterData();
    marked.word2 |= 0x40000000u;
    shape->SetQueryFilterData(marked);
    GameObject* carrier = NewPhysicsObject(Vector3f(0.0f, 5.0f, 0.0f));
    Rigidbody* body = AddBody(carrier, false);
    carrier->Activate();
    controller->GetGameObject().GetTransformPtr()->SetParent(carrier->GetTransformPtr());
    // The pointer alone would not do, as a rebuilt shape could land at the same address; the mark
    // checked next rules that out.
    ASSERT_EQ(controller->GetKitShape(), shape);
    EXPECT_EQ(shape->GetQueryFilterData().word2, marked.word2);
    // The body gains no shape from its new child: the controller's capsule stays on the actor it
    // had.
    EXPECT_EQ(body->GetKitActor()->GetShapeCount(), 0u);
    // Destroyed with its new parent.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), &controller->GetGameObject()));
}

TEST_F(CharacterControllerTest, ATriggerIsRefusedWithAnErrorAndTheControllerStaysSolid)
{
    CharacterController* controller = AddController(0.0f, 0.0f, false);
    // The capture starts once the controller is standing, so it sees only what the refused setter
    // logs.
    ScopedLogCapture log;
    controller->SetIsTrigger(true);
    EXPECT_EQ(log.CountContaining("A Character Controller cannot be a trigger."), 1u);
    // The refusal must leave both the field and the live shape as they were, so the flags of the
    // kit's shape are checked as well.
    EXPECT_FALSE(controller->IsTrigger());
    ASSERT_NE(controller->GetKitShape(), nullptr);
    EXPECT_EQ(controller->GetKitShape()->GetFlags() & PhysicsKit::kShapeTrigger, 0u);
    EXPECT_NE(controller->GetKitShape()->GetFlags() & PhysicsKit::kShapeSimulation, 0u);
}

TEST_F(CharacterControllerTest, RootMotionFallsWithGravityLandingStopsTheFallAndATeleportForgetsIt)
{
    AddGround();
    // The start is 20 m up so that the first two calls fall freely, with no landing to reset the
    // speed.
    GameObject* gameObject = NewPhysicsObject(Vector3f(0.0f, 20.0f, 0.0f));
    CharacterController* controller = NewRegisteredObject<CharacterController>();
    gameObject->AddComponentInternal(controller);
    gameObject->Activate();
    RootMotionData motion;
    motion.gravityWeight = 1.0f;
    // The target is a quarter turn about y, which the controller writes to the transform along
    // with the fall.
    motion.targetRotation = Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    controller->OnAnimatorMoveBuiltin(motion);
    EXPECT_TRUE(motion.handled);
    // Gravity is added to the speed first and the move uses the new speed: -9.81 * 0.02 = -0.1962
    // m/s, and so -0.1962 * 0.02 = -0.0039 m in the very first call.
    EXPECT_NEAR(controller->GetVerticalSpeed(), -9.81f * kStep, 1e-5f);
    EXPECT_NEAR(PositionOf(*controller).y, 20.0f - 9.81f * kStep * kStep, 1e-4f);
    EXPECT_NEAR(gameObject->GetTransformPtr()->GetRotation().y, 0.70710677f, 1e-5f);
    controller->OnAnimatorMoveBuiltin(motion);
    EXPECT_NEAR(controller->GetVerticalSpeed(), -2.0f * 9.81f * kStep, 1e-5f) << "the speed accumulates";

    // Teleported: the fall starts again.
    gameObject->GetTransformPtr()->SetPosition(Vector3f(0.0f, 3.0f, 0.0f));
    controller->SyncFromTransform();
    // The sync finds the transform away from where the controller left it and drops the gathered
    // speed, so the fall before the teleport does not carry over.
    EXPECT_EQ(controller->GetVerticalSpeed(), 0.0f);
    // This runs until the fall is faster than 1 m/s, which takes six calls at 0.1962 each, and
    // proves that the fall did start again. The limit of 200 keeps a controller that never falls
    // from hanging the test.
    for (int i = 0; i < 200 && controller->GetVerticalSpeed() > -1.0f; ++i)
        controller->OnAnimatorMoveBuiltin(motion);
    // From y = 3 the ground is reached after roughly 31 calls in total, so most of these are made
    // standing. There each call gathers one step of gravity and loses it again on landing, which
    // keeps the speed from building up.
    for (int i = 0; i < 200; ++i)
        controller->OnAnimatorMoveBuiltin(motion);
    EXPECT_NEAR(PositionOf(*controller).y, kStandingHeight, kTolerance);
    EXPECT_EQ(controller->GetVerticalSpeed(), 0.0f) << "each landing (flag 4) resets the gathered fall";

    controller->SetEnabled(false);
    // The earlier calls left the flag true, so it must be cleared to show that the disabled
    // controller does not set it.
    motion.handled = false;
    controller->OnAnimatorMoveBuiltin(motion);
    EXPECT_FALSE(motion.handled) << "a disabled controller takes no root motion";
}

TEST_F(CharacterControllerTest, AfterResetFitsTheRendererBoundsElseTakesHalfAMetreAndTwo)
{
    CharacterController* controller = AddController(0.0f, 0.0f, false);
    // The radius is first set to a value that is neither the default nor the result, so the 0.5
    // below can only come from AfterReset.
    controller->SetRadius(3.0f);
    controller->AfterReset();
    EXPECT_EQ(controller->GetRadius(), 0.5f);
    EXPECT_EQ(controller->GetHeight(), 2.0f);
    // The live kit controller must follow the fields and not wait for the next activation.
    EXPECT_FLOAT_EQ(controller->GetKitController()->GetRadius(), 0.5f);

    MeshRenderer* renderer = NewRegisteredObject<MeshRenderer>();
    controller->GetGameObject().AddComponentInternal(renderer);
    // The first vector is the centre and the second the half size. The capsule is measured from
    // the object's origin, so the offset of the centre counts as well: x reaches 0.75, z reaches 1
    // and y reaches 2.5.
    renderer->SetLocalAABB(AABB(Vector3f(0.5f, 1.0f, 0.0f), Vector3f(0.25f, 1.5f, 1.0f)));
    controller->AfterReset();
    EXPECT_EQ(controller->GetRadius(), 1.0f) << "the larger of x 0.5 + 0.25 and z 0 + 1";
    EXPECT_EQ(controller->GetHeight(), 5.0f) << "twice y 1 + 1.5";
}

TEST_F(CharacterControllerTest, TheFieldsRoundTripTheFirstVersionKeepsSlopesToFortyFiveAndNoneReadsATrigger)
{
    CharacterController* written = NewRegisteredObject<CharacterController>();
    written->SetRadius(0.7f);
    written->SetHeight(3.0f);
    // The slope is chosen above 45, so the rule for the first version would show if it were
    // applied to this round trip.
    written->SetSlopeLimit(60.0f);
    written->SetStepOffset(0.5f);
    written->SetSkinWidth(0.1f);
    written->SetMinMoveDistance(0.01f);
    written->SetCenter(Vector3f(0.0f, 1.0f, 0.0f));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    written->VirtualTransfer(writer);
    // The writer has to be completed before the size and the data of the buffer are taken for the
    // reader.
    writer.CompleteWriting();
    CharacterController* read = NewRegisteredObject<CharacterController>();
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    read->VirtualTransfer(reader);
    EXPECT_EQ(read->GetRadius(), 0.7f);
    EXPECT_EQ(read->GetHeight(), 3.0f);
    EXPECT_EQ(read->GetSlopeLimit(), 60.0f) << "the binary reader applies no rule";
    EXPECT_EQ(read->GetStepOffset(), 0.5f);
    EXPECT_EQ(read->GetSkinWidth(), 0.1f);
    EXPECT_EQ(read->GetMinMoveDistance(), 0.01f);
    EXPECT_EQ(read->GetCenter(), Vector3f(0.0f, 1.0f, 0.0f));

    // Both rounds store the same bytes and differ only in the version number, so the different
    // slope can only come from the version.
    for (int16_t version : {1, 2})
    {
        SCOPED_TRACE(version);
        StoredTreeBuilder tree;
        StoredBytes stored;
        tree.Open("Base", "CharacterController", false, version);
        // The leaves describe the bytes put below and must match them in order and size: two
        // floats of 4 bytes and a flag of 1. The controller's other fields are not in this layout.
        tree.Leaf("m_Height", "float", 4).Leaf("m_SlopeLimit", "float", 4).Leaf("m_IsTrigger", "bool", 1);
        tree.Close();
        stored.Put(1.5f).Put(70.0f).Put(uint8_t(1));
        CharacterController* old = NewRegisteredObject<CharacterController>();
        StoredLayoutReader layout(tree, stored);
        old->VirtualTransfer(layout.Reader());
        EXPECT_EQ(old->GetHeight(), 1.5f);
        // The stored 70 becomes 45 in version 1 and is kept in version 2.
        EXPECT_EQ(old->GetSlopeLimit(), version == 1 ? 45.0f : 70.0f);
        EXPECT_FALSE(old->IsTrigger()) << "a stored trigger flag is not taken";
    }
}
} // namespace CharacterControllerTests
