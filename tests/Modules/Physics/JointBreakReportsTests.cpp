// Broken joints reported by the recording kit: the joint's object hears
// "OnJointBreak" with the force its constraint applied, immediate destruction
// refused meanwhile, and the joint component goes afterwards.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/Physics/ContactReports.h"
#include "Modules/Physics/PhysicsKitCallbacks.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsScene.h"
#include "Modules/Physics/SimulationStep.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Physics/RecordedPhysicsManagerTest.h"
#include "tests/Support/LogCapture.h"

namespace JointBreakReportsTests
{
// Breaks constraints in the recording kit, steps the default scene and compares what a handler
// heard with the forces the joints were given. FakeJoint is registered as a component type of its
// own, and its handler for kOnJointBreak appends to gHeard, which the test reads after the step.
// The order matters: objects are built, constraints broken, then the step run, because the sends
// happen inside it. gHeard is shared by the whole namespace, so SetUp empties it.
Type gJointType;

// A joint component whose constraint last applied `force`.
class FakeJoint : public Component, public PhysicsJointForce
{
public:
    FakeJoint(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gJointType; }
    const Type* GetType() const override { return &gJointType; }
    // The test expects the length of this vector in the message, not its components: (3, 4, 0) is
    // heard as 5.
    Vector3f GetConstraintLinearForce() const override { return force; }
    Vector3f force = Vector3f::zero;
};

struct Heard
{
    const GameObject* receiver;
    float force;
    // Sampled inside the handler, because the flag is back to zero once the sends are over.
    bool destructionRefused;
};
std::vector<Heard> gHeard;

void HearJointBreak(Object* receiver, int32_t, MessageData& data)
{
    // The float travels as raw bits in the low 32 bits of data.value, so it is copied bitwise; a
    // numeric cast would turn 5.0f, held as 0x40A00000, into about 1.08 billion.
    float force = 0.0f;
    const uint32_t bits = static_cast<uint32_t>(data.value);
    std::memcpy(&force, &bits, sizeof(force));
    // The handler is registered for gJointType alone, which makes the unchecked cast to Component
    // valid.
    gHeard.push_back({static_cast<Component*>(receiver)->GetGameObjectPtr(), force,
                      (GetMessageRestrictionFlags() & kRestrictImmediateDestruction) != 0});
}

void RegisterJointHandlers()
{
    GetMessageHandler().RegisterMessageCallback(&gJointType, kOnJointBreak, &HearJointBreak, GetMessageParameterType(kMessageParameterFloat));
}

class JointBreakReportsTest : public RecordedPhysicsManagerTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc joint = MakeTypeRegistration(&gJointType, Component::GetClassType(), "FakeJoint", "", 5473, sizeof(FakeJoint), false);
        joint.init.factory = &ProduceObjectOfClass<FakeJoint>;
        joint.initializeClass = &RegisterJointHandlers;
        RegisterRuntimeType(joint);
    }
    void SetUp() override
    {
        RecordedPhysicsManagerTest::SetUp();
        gHeard.clear();
        m_World = PhysicsManager::GetPhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle())->GetKitScene();
        // A world holding an actor is stepped.
        m_Actor = GetPhysicsKitPhysics()->CreateStaticActor(PhysicsKit::Pose{});
        m_World->AddActor(*m_Actor);
    }
    void TearDown() override
    {
        // The actor and the objects were made after the base set-up, so they go before the base
        // tear-down.
        m_Actor->Release();
        for (GameObject* gameObject : m_Objects)
            DestroyObjectUnchecked(gameObject, 0);
        RecordedPhysicsManagerTest::TearDown();
    }
    // With active false the object is left unactivated, though the joint is attached as usual. The
    // object is listed for TearDown; the returned joint pointer is good only until a step destroys
    // the joint.
    FakeJoint* NewJoint(const Vector3f& force, bool active)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        auto* joint = NewRegisteredObject<FakeJoint>();
        joint->force = force;
        gameObject->AddComponentInternal(joint);
        if (active)
            gameObject->Activate();
        m_Objects.push_back(gameObject);
        return joint;
    }
    static void Step() { SimulatePhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle(), 0.02f); }

    PhysicsKit::World* m_World = nullptr;
    PhysicsKit::StaticActor* m_Actor = nullptr;
    std::vector<GameObject*> m_Objects;
};

TEST_F(JointBreakReportsTest, ABrokenJointsObjectHearsItsForceWithDestructionRefusedThenTheJointGoesAndAnInactiveOneGoesSilently)
{
    FakeJoint* first = NewJoint(Vector3f(3.0f, 4.0f, 0.0f), true);
    FakeJoint* second = NewJoint(Vector3f(0.0f, 0.0f, 2.0f), true);
    FakeJoint* inactive = NewJoint(Vector3f(1.0f, 0.0f, 0.0f), false);
    // Ids and objects are noted before the step, since the joint pointers can't be followed once
    // it has destroyed the joints.
    const int32_t ids[3] = {first->GetInstanceID(), second->GetInstanceID(), inactive->GetInstanceID()};
    GameObject* objects[3] = {first->GetGameObjectPtr(), second->GetGameObjectPtr(), inactive->GetGameObjectPtr()};
    for (FakeJoint* joint : {first, second, inactive})
        RecordingPhysicsKit::BreakConstraint(*m_World, joint);
    ScopedLogCapture log;
    Step();

    // Three constraints broke but two were heard, in the order they were broken; the inactive
    // joint adds no entry.
    ASSERT_EQ(gHeard.size(), 2u);
    EXPECT_EQ(gHeard[0].receiver, objects[0]);
    EXPECT_FLOAT_EQ(gHeard[0].force, 5.0f);
    EXPECT_EQ(gHeard[1].receiver, objects[1]);
    EXPECT_FLOAT_EQ(gHeard[1].force, 2.0f);
    for (const Heard& heard : gHeard)
        EXPECT_TRUE(heard.destructionRefused);
    EXPECT_EQ(GetMessageRestrictionFlags() & kRestrictImmediateDestruction, 0u) << "restored after the sends";
    for (int i = 0; i < 3; ++i)
    {
        // A null lookup means the object with that id is gone; this covers the silent inactive
        // joint too.
        EXPECT_EQ(Object::IDToPointer(ids[i]), nullptr) << "joint " << i << " destroyed";
        EXPECT_EQ(objects[i]->GetComponentCount(), 1) << "its object keeps its transform";
    }
    EXPECT_EQ(log.Count(), 0u);

    // The records are spent: the next step breaks nothing.
    gHeard.clear();
    Step();
    EXPECT_TRUE(gHeard.empty());
}
} // namespace JointBreakReportsTests
