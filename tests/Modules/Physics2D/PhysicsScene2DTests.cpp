// The 2D physics scene: its world and ground body, emptiness, the depth
// lists of its rigid bodies, ignored pairs, per-step behaviours, the step
// counter and breaking joints, heard by their game object before they go.
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2Joint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Physics2D/TestColliders2D.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace PhysicsScene2DTests
{
// A limit that no finite force or torque exceeds, so a joint with it does not break on that
// account.
constexpr float kNever = std::numeric_limits<float>::infinity();

// A library joint whose reaction is whatever the test sets, while the step is long enough to give one.
class FixedReactionJoint : public r2Joint
{
public:
    // A default definition names no bodies. That is enough because the joint is not added to a
    // world and is only asked for its reactions.
    FixedReactionJoint() : r2Joint(r2JointDef{}) {}
    r2Vec2 GetAnchorA() const override { return {}; }
    r2Vec2 GetAnchorB() const override { return {}; }
    // An inverse step of 0 gives no reaction, whatever the test has set.
    r2Vec2 GetReactionForce(float inv_dt) const override { return inv_dt > 0.0f ? force : r2Vec2(); }
    float GetReactionTorque(float inv_dt) const override { return inv_dt > 0.0f ? torque : 0.0f; }
    // The solver functions are there because the base class demands them. They do nothing, and the
    // last one reports its positions as solved.
    void InitVelocityConstraints(const r2SolverData&) override {}
    void SolveVelocityConstraints(const r2SolverData&) override {}
    bool SolvePositionConstraints(const r2SolverData&) override { return true; }
    r2Vec2 force;
    float torque = 0.0f;
};

Type gTestJointType;
// What the joint's game object heard, and whether the joint was still there to hear it.
std::vector<std::string> gHeard;

// Joins the two sides that the scene deals with: a component that can receive messages and be
// destroyed, and a breakable joint with limits and a library joint. The limits and the reaction
// are plain fields, so a test can set up any case without simulating.
class TestJoint2D : public Component, public BreakableJoint2D
{
public:
    TestJoint2D(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gTestJointType; }
    const Type* GetType() const override { return &gTestJointType; }
    // The library joint is a member that lives and dies with the component, so there is nothing to
    // create, destroy or forget.
    void CreateJoint() override {}
    void DestroyJoint(bool) override {}
    void ForgetLibraryJoint() override {}
    Component& GetJointComponent() override { return *this; }
    float GetBreakForce() const override { return breakForce; }
    float GetBreakTorque() const override { return breakTorque; }
    // The getter is const but hands out a pointer that can be modified, hence the cast.
    r2Joint* GetLibraryJoint() const override { return const_cast<FixedReactionJoint*>(&joint); }

    float breakForce = kNever;
    float breakTorque = kNever;
    FixedReactionJoint joint;
};

void HearJointBreak(Object* receiver, int32_t, MessageData& data)
{
    // The class has two bases, and an object's address can differ between them. The receiver is
    // therefore converted to Component first, the form in which the message carries the joint.
    const bool aboutItself = data.GetPointer() == static_cast<Component*>(static_cast<TestJoint2D*>(receiver));
    gHeard.push_back(aboutItself ? "OnJointBreak2D with the joint" : "OnJointBreak2D");
}

// Runs when the type is initialised, through the hook set in RegisterTestClasses, so the callback
// is in place before any test sends the message.
void RegisterTestJointHandlers()
{
    GetMessageHandler().RegisterMessageCallback(&gTestJointType, kOnJointBreak2D, &HearJointBreak, nullptr);
}

class PhysicsScene2DTest : public ObjectModelTest
{
protected:
    // The test's own types have to be registered before objects of them can be made. The factory
    // lets the object system construct a TestJoint2D from its type.
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&gTestJointType, Component::GetClassType(), "TestJoint2D", "", 5410, sizeof(TestJoint2D), false);
        desc.init.factory = &ProduceObjectOfClass<TestJoint2D>;
        desc.initializeClass = &RegisterTestJointHandlers;
        RegisterRuntimeType(desc);
        RegisterTestColliders2D();
    }
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // The list is global and would otherwise carry over what an earlier test heard.
        gHeard.clear();
        m_Scene.CreateWorld();
    }
    void TearDown() override
    {
        // The reverse of the set-up order: the world goes while the object system beneath it still
        // exists.
        m_Scene.DestroyWorld();
        ObjectModelTest::TearDown();
    }
    // A game object with a Transform under the parent and one component of type T.
    template <class T>
    static T* NewWithComponent(Transform* parent = nullptr)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        Transform* transform = NewRegisteredObject<Transform>();
        gameObject->AddComponentInternal(transform);
        if (parent)
            transform->SetParent(parent);
        T* component = NewRegisteredObject<T>();
        gameObject->AddComponentInternal(component);
        return component;
    }
    static Transform& TransformOf(Component& component) { return *component.GetGameObjectPtr()->GetTransformPtr(); }

    PhysicsScene2D m_Scene{kMemPhysics2D, 7};
};

// The ground body alone does not count as content: the world has one body and is still empty. A
// fixture on the ground is enough to change that.
TEST_F(PhysicsScene2DTest, TheWorldStartsWithASleepingStaticGroundAndIsEmptyUntilTheGroundHasAFixture)
{
    r2World& world = *m_Scene.GetWorld();
    EXPECT_FLOAT_EQ(world.GetGravity().y, 0.0f);
    ASSERT_EQ(world.GetBodyCount(), 1);
    r2Body& ground = *m_Scene.GetGroundBody();
    EXPECT_EQ(ground.GetType(), r2_staticBody);
    EXPECT_FALSE(ground.IsAwake());
    EXPECT_TRUE(m_Scene.IsEmpty());

    r2CircleShape circle;
    circle.m_radius = 0.5f;
    r2FixtureDef fixture;
    fixture.shape = &circle;
    ground.CreateFixture(&fixture);
    EXPECT_FALSE(m_Scene.IsEmpty());

    // Afterwards the scene still answers questions, with no world and as empty. TearDown calls
    // DestroyWorld once more, so a repeated call has to be harmless.
    m_Scene.DestroyWorld();
    EXPECT_EQ(m_Scene.GetWorld(), nullptr);
    EXPECT_TRUE(m_Scene.IsEmpty());
}

TEST_F(PhysicsScene2DTest, BodiesGoToTheListOfTheirDepthAndReAddingMovesThemToTheFront)
{
    Rigidbody2D* top = NewWithComponent<Rigidbody2D>();
    Rigidbody2D* other = NewWithComponent<Rigidbody2D>();
    Transform* parent = &TransformOf(*top);
    // Builds a chain under the first body: 69 links and then one more put the last body at depth
    // 70, beyond the deepest list.
    for (int i = 0; i < 69; ++i)
        parent = &TransformOf(*NewWithComponent<Rigidbody2D>(parent));
    Rigidbody2D* deep = NewWithComponent<Rigidbody2D>(parent);

    m_Scene.AddRigidbody(*deep);
    // Depth 70 is held back to list 63, the last one.
    EXPECT_EQ(m_Scene.GetRigidbodyList(63).First()->m_Owner, deep);
    m_Scene.AddRigidbody(*top);
    m_Scene.AddRigidbody(*other);
    EXPECT_EQ(m_Scene.GetRigidbodyList(0).First()->m_Owner, other);
    // Cleared so that the check below can show that adding a body again sets it.
    m_Scene.SetOrderDirty(false);
    // Already in the list behind the other body. Adding it again has to move it and not enter it
    // twice, so the list becomes top, other, end.
    m_Scene.AddRigidbody(*top);
    EXPECT_TRUE(m_Scene.IsOrderDirty());
    // A negative depth gives list 0, the same one as for the roots.
    PhysicsScene2D::RigidbodyList& roots = m_Scene.GetRigidbodyList(-3);
    EXPECT_EQ(roots.First()->m_Owner, top);
    EXPECT_EQ(roots.Next(*roots.First())->m_Owner, other);
    EXPECT_EQ(roots.Next(*roots.Next(*roots.First())), nullptr);

    // Capture begins here so that the count covers the one call below. Index 64 is just past the
    // end, and it returns list 63 with a single message.
    ScopedLogCapture capture;
    EXPECT_EQ(&m_Scene.GetRigidbodyList(64), &m_Scene.GetRigidbodyList(63));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message,
              "Rigidbody2D hierarchy too deep to perform ordering.  Nested Rigidbody2D might not update in the correct order.");

    // A destroyed body takes itself out of its list, so the scene is not left with a pointer to
    // it.
    DestroySingleObject(other);
    EXPECT_EQ(roots.Next(*roots.First()), nullptr);
}

// The pair is added as (b, a) and found in both orders. Adding a collider with itself has no
// effect, and a null partner is answered with false.
TEST_F(PhysicsScene2DTest, IgnoredPairsHoldEitherWayRoundButNeverForNullOrOneCollider)
{
    Collider2D* a = NewWithComponent<TestBoxCollider2D>();
    Collider2D* b = NewWithComponent<TestBoxCollider2D>();
    Collider2D* c = NewWithComponent<TestBoxCollider2D>();
    m_Scene.AddIgnoredPair(b, a);
    m_Scene.AddIgnoredPair(a, a);
    EXPECT_TRUE(m_Scene.IsIgnoredPair(a, b));
    EXPECT_TRUE(m_Scene.IsIgnoredPair(b, a));
    EXPECT_FALSE(m_Scene.IsIgnoredPair(a, c));
    EXPECT_FALSE(m_Scene.IsIgnoredPair(a, a));
    EXPECT_FALSE(m_Scene.IsIgnoredPair(a, nullptr));
    // The pairs belong to the life of the world: the same colliders are no longer ignored after it
    // has been made anew.
    m_Scene.DestroyWorld();
    m_Scene.CreateWorld();
    EXPECT_FALSE(m_Scene.IsIgnoredPair(a, b));
}

TEST_F(PhysicsScene2DTest, BehavioursWithATargetAreCalledInOrderAndTheStepIsCountedAndRun)
{
    std::vector<float> calls;
    // The middle one gets no target and must be passed over without stopping the one after it. Two
    // calls are therefore expected from three behaviours.
    PhysicsStepBehaviour2D first, skipped, last;
    first.target = last.target = [](void* owner, float timeStep) { static_cast<std::vector<float>*>(owner)->push_back(timeStep); };
    first.owner = last.owner = &calls;
    for (PhysicsStepBehaviour2D* behaviour : {&first, &skipped, &last})
        m_Scene.AddStepBehaviour(*behaviour);
    m_Scene.UpdateBehaviours(0.5f);
    EXPECT_EQ(calls, (std::vector<float>{0.5f, 0.5f}));

    // The body has no fixture and the world has no gravity, so its velocity stays at -1. Two steps
    // of 0.5 move it by -1, and the counter goes up by one for each step.
    r2BodyDef def;
    def.type = r2_dynamicBody;
    def.linearVelocity = r2Vec2(0.0f, -1.0f);
    r2Body* body = m_Scene.GetWorld()->CreateBody(&def);
    m_Scene.Step(8, 3, 0.5f);
    m_Scene.Step(8, 3, 0.5f);
    EXPECT_EQ(m_Scene.GetContactReportStep(), 2u);
    EXPECT_NEAR(body->GetPosition().y, -1.0f, 1e-5f);
}

TEST_F(PhysicsScene2DTest, JointsBreakPastTheirForceOrTheirSignedTorqueAndAreHeardBeforeTheyGo)
{
    struct Case
    {
        const char* name;
        float breakForce, breakTorque;
        r2Vec2 force;
        float torque, timeStep;
        bool breaks;
    };
    // The force is measured by its length: (6, 8) gives exactly 10, and the limit has to be
    // exceeded, so it holds. The torque keeps its sign, so -1e6 stays under a limit of 5. A force
    // within its limit does not end the check, since the torque of 6 against 5 still breaks the
    // joint.
    const Case cases[] = {
        {"a force of exactly the limit holds", 10.0f, kNever, r2Vec2(6.0f, 8.0f), 0.0f, 0.02f, false},
        {"a force just past the limit breaks", 10.0f, kNever, r2Vec2(0.0f, 10.01f), 0.0f, 0.02f, true},
        {"a torque past the limit breaks", kNever, 5.0f, r2Vec2(), 5.5f, 0.02f, true},
        {"a negative torque of any size holds", kNever, 5.0f, r2Vec2(), -1e6f, 0.02f, false},
        {"a force under its limit still lets the torque break", 100.0f, 5.0f, r2Vec2(1.0f, 0.0f), 6.0f, 0.02f, true},
        {"without limits nothing breaks", kNever, kNever, r2Vec2(1e9f, 0.0f), 1e9f, 0.02f, false},
        {"a time step below 0.0001 breaks nothing", 1.0f, 1.0f, r2Vec2(50.0f, 0.0f), 50.0f, 0.00009f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gHeard.clear();
        TestJoint2D* joint = NewWithComponent<TestJoint2D>();
        // Taken beforehand because the pointer is no longer valid once the joint has broken.
        // Looking up the ID then gives null and shows that it is gone.
        const int32_t id = joint->GetInstanceID();
        joint->breakForce = c.breakForce;
        joint->breakTorque = c.breakTorque;
        joint->joint.force = c.force;
        joint->joint.torque = c.torque;
        m_Scene.AddBreakableJoint(*joint);
        m_Scene.CheckJointBreaks(c.timeStep);
        EXPECT_EQ(Object::IDToPointer(id) == nullptr, c.breaks);
        EXPECT_EQ(gHeard, c.breaks ? std::vector<std::string>{"OnJointBreak2D with the joint"} : std::vector<std::string>{});
        // The scene is shared by the cases, so a joint that held is removed with its game object
        // before the next check runs over the scene's joints.
        if (Object* survivor = Object::IDToPointer(id))
            DestroySingleObject(static_cast<Component*>(survivor)->GetGameObjectPtr());
    }
}
} // namespace PhysicsScene2DTests
