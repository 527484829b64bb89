// Contact and trigger reports on Bullet: which game objects hear which
// collision and trigger messages, with which parameter, and the active
// trigger pairs' stays.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/ContactReports.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsScene.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/SimulationStep.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/DestroyObjectDelayed.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace ContactReportsTests
{
// Drops, moves and overlaps boxes in a simulated scene and checks who is told about it. Test
// components are registered as runtime types, and their initializeClass callbacks tie them to
// message handlers. The listeners' handler, Hear, appends what it gets to gHeard, which the tests
// read by receiver and message. Contacts come about through Step, or in one test through a report
// handed straight to PhysicsContactReports.
constexpr float kStep = 0.02f;

// One delivered message. The pointers are compared and never followed, so an entry may stay after
// its objects are destroyed.
struct Heard
{
    const GameObject* receiver;
    std::string message;
    // The other collider: the parameter of a trigger message, the other side of a collision's record.
    const Collider* other;
    // Whether immediate destruction was barred while the message ran. It has to be read inside the
    // handler, since the bar is lifted by the time the step returns.
    bool destructionRefused;
};
std::vector<Heard> gHeard;

// The address of each Type is the type's identity: GetClassType, GetType, the type registration
// and the handler registration must all use the same object.
Type gListenerType;
Type gStayListenerType;
Type gDestroyerType;

// Hears the collision messages and trigger enters and exits; the stay listener hears "OnTriggerStay".
class ContactListener : public Component
{
public:
    ContactListener(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gListenerType; }
    const Type* GetType() const override { return &gListenerType; }
};

class StayListener : public Component
{
public:
    StayListener(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gStayListenerType; }
    const Type* GetType() const override { return &gStayListenerType; }
};

// On "OnCollisionEnter" destroys its own game object at once, then later.
class Destroyer : public Component
{
public:
    Destroyer(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gDestroyerType; }
    const Type* GetType() const override { return &gDestroyerType; }
};

// Tries both ways in turn: the checked call is refused while a physics message runs, and the
// delayed one, even with no delay, waits for a delayed-call pass. The object is therefore still
// there when the handler returns.
void DestroyOwnObject(Object* receiver, int32_t, MessageData&)
{
    GameObject* gameObject = static_cast<Component*>(receiver)->GetGameObjectPtr();
    DestroyObjectChecked(gameObject, false);
    DestroyObjectDelayed(gameObject, 0.0f);
}

void RegisterDestroyerHandlers()
{
    GetMessageHandler().RegisterMessageCallback(&gDestroyerType, kOnCollisionEnter, &DestroyOwnObject, nullptr);
}

const MessageIdentifier* const kHeardMessages[] = {&kOnCollisionEnter, &kOnCollisionStay, &kOnCollisionExit,
                                                   &kOnTriggerEnter,   &kOnTriggerStay,   &kOnTriggerExit};

// Finds the name by comparing ids one after the other. An id outside the list gives "?", which
// matches no name the tests expect.
std::string NameOfMessage(int32_t messageID)
{
    for (const MessageIdentifier* message : kHeardMessages)
    {
        if (message->GetMessageID() == messageID)
            return message->GetName();
    }
    return "?";
}

// Serves all six messages. Collision messages carry a PhysicsCollisionRecord and trigger messages
// a Collider, so the parameter type has to be checked before the pointer is cast.
void Hear(Object* receiver, int32_t messageID, MessageData& data)
{
    const Collider* other = nullptr;
    if (data.type == GetMessageParameterType(kMessageParameterCollision))
    {
        const auto* record = static_cast<const PhysicsCollisionRecord*>(data.GetPointer());
        // side tells which collider is the receiver's: on side 0 that is colliderA, so the other
        // one is colliderB.
        other = record->side == 0 ? record->colliderB : record->colliderA;
    }
    else
        other = static_cast<const Collider*>(data.GetPointer());
    const bool refused = (GetMessageRestrictionFlags() & kRestrictImmediateDestruction) != 0;
    gHeard.push_back({static_cast<Component*>(receiver)->GetGameObjectPtr(), NameOfMessage(messageID), other, refused});
}

// Leaves out kOnTriggerStay; the test of trigger pairs without stays depends on that.
void RegisterListenerHandlers()
{
    for (const MessageIdentifier* message : {&kOnCollisionEnter, &kOnCollisionStay, &kOnCollisionExit, &kOnTriggerEnter, &kOnTriggerExit})
        GetMessageHandler().RegisterMessageCallback(&gListenerType, *message, &Hear, nullptr);
}

void RegisterStayListenerHandlers()
{
    GetMessageHandler().RegisterMessageCallback(&gStayListenerType, kOnTriggerStay, &Hear, nullptr);
}

class ContactReportsTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc listener =
            MakeTypeRegistration(&gListenerType, Component::GetClassType(), "ContactListener", "", 5471, sizeof(ContactListener), false);
        listener.init.factory = &ProduceObjectOfClass<ContactListener>;
        // Ties the handlers to the type; without it the component would exist but hear nothing.
        listener.initializeClass = &RegisterListenerHandlers;
        RegisterRuntimeType(listener);
        TypeRegistrationDesc stay = MakeTypeRegistration(&gStayListenerType, Component::GetClassType(), "StayListener", "", 5472, sizeof(StayListener), false);
        stay.init.factory = &ProduceObjectOfClass<StayListener>;
        stay.initializeClass = &RegisterStayListenerHandlers;
        RegisterRuntimeType(stay);
        TypeRegistrationDesc destroyer = MakeTypeRegistration(&gDestroyerType, Component::GetClassType(), "Destroyer", "", 5474, sizeof(Destroyer), false);
        destroyer.init.factory = &ProduceObjectOfClass<Destroyer>;
        destroyer.initializeClass = &RegisterDestroyerHandlers;
        RegisterRuntimeType(destroyer);
    }
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        gHeard.clear();
        SetManagerAtIndex(kManagerPhysicsManager, NewRegisteredObject<PhysicsManager>());
    }
    void TearDown() override
    {
        // Newest first, so a child goes before the parent made ahead of it, and with the manager
        // still in its slot. A test that destroys an object itself must take it out of m_Objects,
        // or this loop would destroy it twice.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectUnchecked(*it, 0);
        SetManagerAtIndex(kManagerPhysicsManager, nullptr);
        ObjectModelTest::TearDown();
    }

    // The defaults describe a solid unit box at the origin with a listener and no body. gravity
    // counts only when body is set, and position is in world space even under a parent, because
    // NewObject sets the parent first.
    struct Options
    {
        Vector3f position = Vector3f::zero;
        Vector3f size = Vector3f::one;
        bool body = false;
        bool gravity = true;
        bool trigger = false;
        bool listener = true;
        Transform* parent = nullptr;
    };
    // A game object with a box collider as the options say; not yet active.
    GameObject* NewObject(const Options& options)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        Transform* transform = NewRegisteredObject<Transform>();
        gameObject->AddComponentInternal(transform);
        if (options.parent)
            transform->SetParent(options.parent);
        transform->SetPosition(options.position);
        if (options.body)
        {
            Rigidbody* body = NewRegisteredObject<Rigidbody>();
            gameObject->AddComponentInternal(body);
            body->SetUseGravity(options.gravity);
        }
        BoxCollider* box = NewRegisteredObject<BoxCollider>();
        box->SetSize(options.size);
        box->SetIsTrigger(options.trigger);
        gameObject->AddComponentInternal(box);
        if (options.listener)
            gameObject->AddComponentInternal(NewRegisteredObject<ContactListener>());
        m_Objects.push_back(gameObject);
        return gameObject;
    }
    GameObject* NewActive(const Options& options)
    {
        GameObject* gameObject = NewObject(options);
        gameObject->Activate();
        return gameObject;
    }
    static Collider* ColliderOf(GameObject* gameObject)
    {
        return static_cast<Collider*>(gameObject->QueryComponentByType(BoxCollider::GetClassType()));
    }
    // Runs count fixed steps of 0.02 s, so 50 of them make one second.
    static void Step(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            SimulatePhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle(), kStep);
    }
    static int Count(const GameObject* receiver, const char* message)
    {
        int count = 0;
        for (const Heard& heard : gHeard)
            count += heard.receiver == receiver && heard.message == message ? 1 : 0;
        return count;
    }
    static PhysicsContactReports& Reports()
    {
        return PhysicsManager::GetPhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle())->GetContactReports();
    }

    std::vector<GameObject*> m_Objects;
};

TEST_F(ContactReportsTest, ABodyWithAChildColliderHearsEnterOnceStaysAndExitAboutTheGroundWithDestructionRefused)
{
    Options groundOptions;
    // The top of the ground is at -0.5 + 0.5 = 0 and the falling box starts with its underside at
    // 1 - 0.5 = 0.5. At 9.8 m/s² that fall takes about 0.32 s, some 16 steps, which leaves over 30
    // of the 50 for stays.
    groundOptions.position = Vector3f(0.0f, -0.5f, 0.0f);
    groundOptions.size = Vector3f(20.0f, 1.0f, 20.0f);
    GameObject* ground = NewActive(groundOptions);
    Options bodyOptions;
    bodyOptions.position = Vector3f(0.0f, 1.0f, 0.0f);
    bodyOptions.body = true;
    GameObject* body = NewObject(bodyOptions);
    // The body's only collider is on a child without a listener.
    ColliderOf(body)->SetEnabled(false);
    // Placed at the body's own position, so the child's box stands in for the one switched off.
    // What it touches must be reported to the body above it.
    Options childOptions;
    childOptions.parent = body->GetTransformPtr();
    childOptions.position = bodyOptions.position;
    childOptions.listener = false;
    GameObject* child = NewObject(childOptions);
    body->Activate();
    child->Activate();

    Step(50);
    EXPECT_EQ(Count(body, "OnCollisionEnter"), 1);
    EXPECT_GT(Count(body, "OnCollisionStay"), 10);
    EXPECT_EQ(Count(ground, "OnCollisionEnter"), 1);
    EXPECT_EQ(Count(child, "OnCollisionEnter"), 0);
    for (const Heard& heard : gHeard)
    {
        SCOPED_TRACE(heard.message);
        // The ground is told of the child's collider, the one that touched it, and not of the
        // body's own.
        EXPECT_EQ(heard.other, heard.receiver == body ? ColliderOf(ground) : ColliderOf(child));
        EXPECT_TRUE(heard.destructionRefused);
    }
    EXPECT_EQ(GetMessageRestrictionFlags() & kRestrictImmediateDestruction, 0u);

    // Far out of reach of the ground, so a single step is enough to lose the contact and send the
    // exit.
    body->GetTransformPtr()->SetPosition(Vector3f(0.0f, 10.0f, 0.0f));
    Step(1);
    EXPECT_EQ(Count(body, "OnCollisionExit"), 1);
    EXPECT_EQ(Count(ground, "OnCollisionExit"), 1);
}

TEST_F(ContactReportsTest, AHandlerCannotDestroyItsObjectAtOnceButLaterItGoes)
{
    ResetTimeManagerForTests();
    SetManagerAtIndex(kManagerDelayedCallManager, NewRegisteredObject<DelayedCallManager>(kMemManager));
    Options groundOptions;
    groundOptions.size = Vector3f(10.0f, 1.0f, 10.0f);
    NewActive(groundOptions);
    Options bodyOptions;
    bodyOptions.position = Vector3f(0.0f, 1.5f, 0.0f);
    bodyOptions.body = true;
    GameObject* body = NewObject(bodyOptions);
    body->AddComponentInternal(NewRegisteredObject<Destroyer>());
    body->Activate();
    // Read now because the pointer must not be used once the object is destroyed; looking up the
    // id then gives null.
    const int32_t id = body->GetInstanceID();

    ScopedLogCapture log;
    Step(30);
    EXPECT_EQ(Count(body, "OnCollisionEnter"), 1);
    EXPECT_NE(Object::IDToPointer(id), nullptr) << "refused while the message ran";
    EXPECT_EQ(log.CountContaining("Destroying GameObjects immediately is not permitted during physics trigger/contact"), 1u);
    RunDelayedCallPass(kDelayedFramePass);
    EXPECT_EQ(Object::IDToPointer(id), nullptr) << "the later destruction went through";
    // TearDown would otherwise destroy the object a second time through a dangling pointer.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), body));
    GetDelayedCallManagerPtr()->ClearAll();
    SetManagerAtIndex(kManagerDelayedCallManager, nullptr);
    ResetTimeManagerForTests();
}

// No step runs: the boxes stand 5 apart and do not touch, and one pair made by hand carries both
// events. Both sides must hear enter before either hears exit, in the order a, b, a, b, with the
// side of shapes[0] first.
TEST_F(ContactReportsTest, APairFoundAndLostInOneStepHearsEnterThenExitAndNoStay)
{
    Options aOptions;
    GameObject* a = NewActive(aOptions);
    Options bOptions;
    bOptions.position = Vector3f(5.0f, 0.0f, 0.0f);
    GameObject* b = NewActive(bOptions);
    PhysicsKit::ContactPairHeader header;
    PhysicsKit::ContactPair pair;
    pair.shapes[0] = ColliderOf(a)->GetKitShape();
    pair.shapes[1] = ColliderOf(b)->GetKitShape();
    pair.events = PhysicsKit::kPairNotifyTouchFound | PhysicsKit::kPairNotifyTouchLost;
    Reports().OnContact(header, &pair, 1);
    Reports().ProcessReports();
    ASSERT_EQ(gHeard.size(), 4u);
    const char* expected[] = {"OnCollisionEnter", "OnCollisionEnter", "OnCollisionExit", "OnCollisionExit"};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(gHeard[i].message, expected[i]);
        EXPECT_EQ(gHeard[i].receiver, i % 2 == 0 ? a : b);
        EXPECT_EQ(gHeard[i].other, ColliderOf(i % 2 == 0 ? b : a));
    }
    // A second pass must have nothing to tell: the report is used up, and the lost pair is not
    // kept as a touching one that would send stays.
    gHeard.clear();
    Reports().ProcessReports();
    EXPECT_TRUE(gHeard.empty());
}

TEST_F(ContactReportsTest, AListenerAddedToAnActiveColliderTurnsItsContactReportsOnAndKeepsItsLayer)
{
    Options groundOptions;
    groundOptions.position = Vector3f(0.0f, -0.5f, 0.0f);
    groundOptions.size = Vector3f(20.0f, 1.0f, 20.0f);
    groundOptions.listener = false;
    NewActive(groundOptions);
    Options bodyOptions;
    bodyOptions.position = Vector3f(0.0f, 1.0f, 0.0f);
    bodyOptions.body = true;
    bodyOptions.listener = false;
    GameObject* body = NewObject(bodyOptions);
    body->SetLayer(8);
    body->Activate();
    const PhysicsKit::Shape* shape = ColliderOf(body)->GetKitShape();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetSimulationFilterData().word0, 8u);

    // shape is still the pointer taken before, so the bits must be written onto the live shape:
    // 0x21C00 with layer 8 gives 0x21C08. The query words have to follow as well.
    body->AddComponentInternal(NewRegisteredObject<ContactListener>());
    EXPECT_EQ(shape->GetSimulationFilterData().word0, 0x21C00u | 8u);
    EXPECT_EQ(shape->GetQueryFilterData().word0, 0x21C00u | 8u);
    Step(50);
    EXPECT_EQ(Count(body, "OnCollisionEnter"), 1);
    EXPECT_GT(Count(body, "OnCollisionStay"), 0);
}

TEST_F(ContactReportsTest, TriggerPairsStayOnlyOnceAHandlerCameAndADisabledTriggerSendsNoExit)
{
    Options triggerOptions;
    // The trigger reaches from -2 to 2 on each axis, and the visitor, half a unit each way and
    // without gravity, floats inside it for the whole test.
    triggerOptions.size = Vector3f(4.0f, 4.0f, 4.0f);
    triggerOptions.trigger = true;
    GameObject* trigger = NewActive(triggerOptions);
    Options visitorOptions;
    visitorOptions.body = true;
    visitorOptions.gravity = false;
    visitorOptions.listener = false;
    GameObject* visitor = NewActive(visitorOptions);

    Step(5);
    EXPECT_EQ(Count(trigger, "OnTriggerEnter"), 1);
    // The trigger's listener has no stay handler, so the pair is tracked among the stayless ones
    // and sends none.
    EXPECT_EQ(Count(trigger, "OnTriggerStay"), 0);
    EXPECT_EQ(Reports().GetStaylessPairCount(), 1u);

    // Adding the handler must move the tracked pair over at once, before another step. From then
    // on each step sends one stay, 3 for 3 steps.
    trigger->AddComponentInternal(NewRegisteredObject<StayListener>());
    EXPECT_EQ(Reports().GetStayPairCount(), 1u);
    Step(3);
    EXPECT_EQ(Count(trigger, "OnTriggerStay"), 3);

    // Disabling must drop the pair from both lists at once, so the steps after it have nothing to
    // send an exit or a stay for.
    ColliderOf(trigger)->SetEnabled(false);
    EXPECT_EQ(Reports().GetStayPairCount() + Reports().GetStaylessPairCount(), 0u);
    Step(3);
    EXPECT_EQ(Count(trigger, "OnTriggerExit"), 0);
    EXPECT_EQ(Count(trigger, "OnTriggerStay"), 3);
    EXPECT_EQ(Count(visitor, "OnTriggerExit"), 0);
}

TEST_F(ContactReportsTest, ATriggerOnABodysChildTellsTheChildAndTheBodyAndTheOtherSide)
{
    Options bodyOptions;
    bodyOptions.body = true;
    bodyOptions.gravity = false;
    GameObject* body = NewObject(bodyOptions);
    ColliderOf(body)->SetEnabled(false);
    Options childOptions;
    childOptions.parent = body->GetTransformPtr();
    childOptions.trigger = true;
    childOptions.size = Vector3f(3.0f, 3.0f, 3.0f);
    GameObject* child = NewObject(childOptions);
    body->Activate();
    child->Activate();
    Options otherOptions;
    GameObject* other = NewActive(otherOptions);

    // One pair has three receivers: the object with the trigger, the body it belongs to and the
    // object on the other side.
    Step(2);
    EXPECT_EQ(Count(child, "OnTriggerEnter"), 1);
    EXPECT_EQ(Count(body, "OnTriggerEnter"), 1);
    EXPECT_EQ(Count(other, "OnTriggerEnter"), 1);
    for (const Heard& heard : gHeard)
        EXPECT_EQ(heard.other, heard.receiver == other ? ColliderOf(child) : ColliderOf(other));

    // The trigger reaches x 1.5 and the moved box begins at 19.5, so one step ends the overlap.
    other->GetTransformPtr()->SetPosition(Vector3f(20.0f, 0.0f, 0.0f));
    Step(1);
    EXPECT_EQ(Count(child, "OnTriggerExit"), 1);
    EXPECT_EQ(Count(body, "OnTriggerExit"), 1);
    EXPECT_EQ(Count(other, "OnTriggerExit"), 1);
}
} // namespace ContactReportsTests
