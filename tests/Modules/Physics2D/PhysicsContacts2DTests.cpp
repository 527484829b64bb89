// The contact reports of 2D collider pairs: their states as contacts begin
// and end, their entries, the messages they send and to whom, serial and
// job-based processing, and which contacts the filter lets reach them.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "External/Rigid2D/Rigid2D/Common/r2BlockAllocator.h"
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2WorldCallbacks.h"
#include "Modules/Physics2D/ContactReport2D.h"
#include "Modules/Physics2D/PhysicsContacts2D.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "tests/Modules/Physics2D/Physics2DWorldTest.h"
#include "tests/Support/LogCapture.h"

namespace PhysicsContacts2DTests
{
// Drives the contact reports along two paths: hand-made contacts passed straight to BeginContact,
// EndContact and ProcessContactReports, and real world steps that make contacts themselves. A
// probe component on the game objects receives the resulting messages and appends them to the
// global lists below, which the tests then compare with expected lines. Those lists, the
// multithreading setting, the message restriction flags and the world-playing flag are global, so
// the fixture or the test that changes one puts it back. Hand-made contacts live in the fixture's
// own allocator and must be ended and freed while their colliders still exist.
Type gProbeType;

// Hears the six contact messages on its game object and writes them down as
// "<name>:<message>", with the entry count a collision carries or the trigger's other collider.
class ContactProbe2D : public Component
{
public:
    // The class has no members that need set-up here; NewBox fills in the name after the component
    // has been added.
    ContactProbe2D(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gProbeType; }
    const Type* GetType() const override { return &gProbeType; }

    std::string name;
    // Destroys this game object when it hears its first collision Enter.
    GameObject* destroyOnEnter = nullptr;
};

// Lines stand in delivery order, across receivers, so comparing the whole list also checks who
// hears first.
std::vector<std::string> gHeard;
// Holds the flags in force during collision messages; trigger messages add nothing here.
std::vector<uint32_t> gRestrictionsHeard;

const char* MessageName(int32_t id)
{
    // The id is an index into the identifier list, so it must come from a delivered message; there
    // is no range check.
    return GetMessageIdentifierList()[static_cast<size_t>(id)]->GetName();
}

void HearCollision(Object* receiver, int32_t id, MessageData& data)
{
    // The cast holds because this callback is registered for gProbeType alone.
    auto& probe = *static_cast<ContactProbe2D*>(receiver);
    const auto& report = *static_cast<const ContactReport2D*>(data.GetPointer());
    // The report names the collider on the receiving side, which can sit on a different game
    // object than the probe: a probe on the body's object hears its child collider's name here.
    const char* receiving = report.receiver ? report.receiver->GetGameObject().GetName() : "none";
    gHeard.push_back(probe.name + ":" + MessageName(id) + "/" + std::to_string(report.entryCount) + " for " + receiving);
    gRestrictionsHeard.push_back(GetMessageRestrictionFlags());
    // Messages are told apart by the address of their identifier, so the list must hold the very
    // objects declared as globals.
    if (probe.destroyOnEnter && &kOnCollisionEnter2D == GetMessageIdentifierList()[static_cast<size_t>(id)])
    {
        GameObject* doomed = probe.destroyOnEnter;
        // Cleared before the destruction, so that a second Enter heard by the same probe does not
        // destroy the object again.
        probe.destroyOnEnter = nullptr;
        DestroyObjectUnchecked(doomed, 0);
    }
}

void HearTrigger(Object* receiver, int32_t id, MessageData& data)
{
    auto& probe = *static_cast<ContactProbe2D*>(receiver);
    const auto* other = static_cast<const Collider2D*>(data.GetPointer());
    // Reads the other collider's game object, so that object must still be alive when the trigger
    // message arrives.
    gHeard.push_back(probe.name + ":" + MessageName(id) + " with " + other->GetGameObject().GetName());
}

void RegisterProbeHandlers()
{
    MessageHandler& handler = GetMessageHandler();
    // The parameter type given at registration has to match the pointer the callback casts: a
    // ContactReport2D for collisions, a Collider2D for triggers.
    const Type* collision = GetMessageParameterType(kMessageParameterCollision2D);
    for (const MessageIdentifier* message : {&kOnCollisionEnter2D, &kOnCollisionStay2D, &kOnCollisionExit2D})
        handler.RegisterMessageCallback(&gProbeType, *message, &HearCollision, collision);
    for (const MessageIdentifier* message : {&kOnTriggerEnter2D, &kOnTriggerStay2D, &kOnTriggerExit2D})
        handler.RegisterMessageCallback(&gProbeType, *message, &HearTrigger, Collider2D::GetClassType());
}

class PhysicsContacts2DTest : public Physics2DWorldTest
{
protected:
    void RegisterTestClasses() override
    {
        // The base classes come first, because the probe's type is registered as a child of
        // Component.
        Physics2DWorldTest::RegisterTestClasses();
        TypeRegistrationDesc desc = MakeTypeRegistration(&gProbeType, Component::GetClassType(), "ContactProbe2D", "", 5440, sizeof(ContactProbe2D), false);
        desc.init.factory = &ProduceObjectOfClass<ContactProbe2D>;
        // The message callbacks are attached through the type's own initialisation hook, so no
        // test has to register them.
        desc.initializeClass = &RegisterProbeHandlers;
        RegisterRuntimeType(desc);
    }
    void SetUp() override
    {
        Physics2DWorldTest::SetUp();
        gHeard.clear();
        gRestrictionsHeard.clear();
        // Remembered because one test switches this process-wide setting; TearDown writes it back.
        m_Multithreading = r2GetSettings().jobOptions.useMultithreading;
    }
    void TearDown() override
    {
        // Contacts point at fixtures, so they go before the base class takes the world and its
        // colliders down.
        for (r2Contact* contact : m_HandMade)
            Free(contact);
        r2GetSettings().jobOptions.useMultithreading = m_Multithreading;
        Physics2DWorldTest::TearDown();
    }

    // A named game object at (x, y) with a probe, a box and, unless bodyType is -1, a rigid body.
    TestBoxCollider2D& NewBox(const char* name, float x, float y, int32_t bodyType = kRigidbodyDynamic2D, Transform* parent = nullptr)
    {
        // Without a body of its own the collider can still attach to one further up: with a parent
        // that has a rigid body, the box belongs to the parent's body.
        GameObject& object = bodyType >= 0 ? NewBody(bodyType, x, y, 0.0f, parent).GetGameObject() : NewObject2D(x, y, 0.0f, parent);
        object.SetName(name);
        Add<ContactProbe2D>(object).name = name;
        return AddBox(object);
    }
    // A contact of the two colliders' first fixtures that the world knows nothing of.
    r2Contact& MakeContact(Collider2D& a, Collider2D& b)
    {
        // Takes the first fixture as it is at this moment, so settings that may rebuild a
        // collider's fixtures belong before this call.
        r2Contact* contact = r2Contact::Create(a.GetFixtures()[0], 0, b.GetFixtures()[0], 0, &m_Allocator);
        m_HandMade.push_back(contact);
        return *contact;
    }
    // Accepts null and nulls the pointer it was given. A loop over m_HandMade passes its own copy,
    // so the list keeps the old addresses and must not be used again without being cleared.
    void Free(r2Contact*& contact)
    {
        if (!contact)
            return;
        // Emptied first, so that Destroy is given a contact without touching points.
        contact->GetManifold()->pointCount = 0;
        r2Contact::Destroy(contact, &m_Allocator);
        contact = nullptr;
    }
    PhysicsContacts2D& Contacts() { return DefaultScene().GetContacts(); }

    // Supplies the memory of the hand-made contacts; they have to be given back to this same
    // allocator, not to the world's.
    r2BlockAllocator m_Allocator{kMemPhysics2D};
    std::vector<r2Contact*> m_HandMade;
    uint8_t m_Multithreading = 0;
};

TEST_F(PhysicsContacts2DTest, ReportsFollowTheirPairsContactsThroughEveryState)
{
    // The digit picks one of two contacts, made as (a, b) and as (b, a). Both join the same two
    // colliders, so they feed one report.
    enum Op
    {
        Begin0,
        Begin1,
        End0,
        End1,
        Process,
        Recheck,
    };
    enum Bodies
    {
        Awake,
        Asleep,
        None,
    };
    struct Case
    {
        const char* name;
        // For example, Begin0, Process, End0, Begin1, Process: the first processing sends Enter.
        // Before the second, contact 0 is gone but contact 1 has come, so the pair never parted as
        // far as messages go and hears Stay with one entry.
        std::vector<Op> script;
        // The number after the slash is the entry count. An entry whose contact ended before the
        // first processing still counts, which is why Begin0, End0, Begin1 gives Enter with 2,
        // while an Exit carries 0.
        std::vector<std::string> heard; // by the second collider
        bool trigger = false;
        // Sleeping or missing bodies do not hold back the Enter; they only silence the Stay that
        // would follow.
        Bodies bodies = Awake;
    } cases[] = {
        {"touching and parting within a step: Enter, then Exit without points", {Begin0, End0, Process},
         {"b:OnCollisionEnter2D/1 for b", "b:OnCollisionExit2D/0 for b"}},
        {"parting after staying", {Begin0, Process, End0, Process}, {"b:OnCollisionEnter2D/1 for b", "b:OnCollisionExit2D/0 for b"}},
        {"staying", {Begin0, Process, Process}, {"b:OnCollisionEnter2D/1 for b", "b:OnCollisionStay2D/1 for b"}},
        {"an end and a new begin within a step: Stay", {Begin0, Process, End0, Begin1, Process},
         {"b:OnCollisionEnter2D/1 for b", "b:OnCollisionStay2D/1 for b"}},
        {"parting and touching again before the first processing: Enter with both entries", {Begin0, End0, Begin1, Process},
         {"b:OnCollisionEnter2D/2 for b"}},
        {"a trigger pair", {Begin0, Process, Process, End0, Process},
         {"b:OnTriggerEnter2D with a", "b:OnTriggerStay2D with a", "b:OnTriggerExit2D with a"}, true},
        {"a trigger pair touching and parting within a step", {Begin0, End0, Process}, {"b:OnTriggerEnter2D with a", "b:OnTriggerExit2D with a"}, true},
        {"a staying pair whose bodies sleep", {Begin0, Process, Process}, {"b:OnCollisionEnter2D/1 for b"}, false, Asleep},
        {"a pair without rigid bodies", {Begin0, Process, Process}, {"b:OnCollisionEnter2D/1 for b"}, false, None},
        {"a recheck of a touching pair: Stay", {Begin0, Process, Recheck, Process}, {"b:OnCollisionEnter2D/1 for b", "b:OnCollisionStay2D/1 for b"}},
        {"a recheck once nothing touches: Exit", {Begin0, Process, Recheck, End0, Process}, {"b:OnCollisionEnter2D/1 for b", "b:OnCollisionExit2D/0 for b"}},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gHeard.clear();
        const int32_t bodyType = c.bodies == None ? -1 : kRigidbodyDynamic2D;
        // Far apart: the world makes no contacts of its own.
        TestBoxCollider2D& a = NewBox("a", 0.0f, 0.0f, bodyType);
        // Boxes of earlier cases remain at these same positions. That does no harm, since this
        // test never steps the world.
        TestBoxCollider2D& b = NewBox("b", 100.0f, 0.0f, bodyType);
        // The trigger flag and the sleep below are set before the contacts are made, because the
        // contacts keep the fixtures they were made with.
        b.SetIsTrigger(c.trigger);
        if (c.bodies == Asleep)
        {
            a.GetAttachedRigidbody(false)->Sleep();
            b.GetAttachedRigidbody(false)->Sleep();
        }
        r2Contact* contacts[2] = {&MakeContact(a, b), &MakeContact(b, a)};
        for (Op op : c.script)
        {
            switch (op)
            {
            case Begin0: Contacts().BeginContact(*contacts[0]); break;
            case Begin1: Contacts().BeginContact(*contacts[1]); break;
            case End0: Contacts().EndContact(*contacts[0]); break;
            case End1: Contacts().EndContact(*contacts[1]); break;
            case Process: Contacts().ProcessContactReports(nullptr, true); break;
            // Marks just one collider of the pair. The next processing then decides by the
            // contacts that are left: Stay if one still touches, Exit if none does.
            case Recheck: Contacts().MarkColliderForRecheck(a); break;
            }
        }
        std::vector<std::string> second;
        for (const std::string& line : gHeard)
        {
            // Searching backwards from position 0 can match only at the start of the line, so this
            // is a prefix test.
            if (line.rfind("b:", 0) == 0)
                second.push_back(line);
        }
        EXPECT_EQ(second, c.heard);
        // Collider and body share a game object, yet each side hears a message once: two expected
        // lines for b mean four in total.
        EXPECT_EQ(gHeard.size(), 2 * c.heard.size()) << "the first collider hears the same messages";
        // Some of these contacts have already ended or never began, so EndContact must accept a
        // contact without a live entry.
        for (r2Contact* contact : contacts)
            Contacts().EndContact(*contact);
        // Scripts count as not running here, so the parted pair is dropped silently and the next
        // case starts with no reports.
        Contacts().ProcessContactReports(nullptr, false);
        EXPECT_EQ(Contacts().GetReportCount(), 0u);
    }
}

TEST_F(PhysicsContacts2DTest, APairReportsAndCountsAtMostThirtyTwoContacts)
{
    TestBoxCollider2D& ground = AddBox(NewObject2D(0.0f, 0.0f), 4.0f, 1.0f);
    // 33 copies of one box: one collider, 33 contacts with the ground.
    Rigidbody2D& body = NewBody(kRigidbodyDynamic2D, 0.0f, 0.99f);
    // The ground's top is at 0.5 and the boxes' bottom at 0.99 - 0.5 = 0.49, so the 33 fixtures
    // overlap it by 0.01 and touch in the first step.
    TestBoxCollider2D& box = AddBox(body.GetGameObject(), 1.0f, 1.0f, 33);
    ASSERT_TRUE(Step(0.02f));
    const ContactReport2D* report = Contacts().FindReport(ground.GetInstanceID(), box.GetInstanceID());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->entryCount, 32);
    // The touching count has to follow the same limit as the entries: a contact that was not
    // counted when it began must not be missed when it ends.
    EXPECT_EQ(report->touchingCount, 32) << "the 33rd contact is neither reported nor counted";
    // The step has already processed the report once, which moved it on from Enter.
    EXPECT_EQ(report->state, kContactStaying2D);
}

TEST_F(PhysicsContacts2DTest, EntriesCarryPointsFromTheSecondColliderVelocitiesOnceAStepAndTheStepsImpulses)
{
    TestBoxCollider2D& ground = AddBox(NewObject2D(0.0f, 0.0f), 4.0f, 1.0f);
    Rigidbody2D& body = NewBody(kRigidbodyDynamic2D, 0.0f, 0.99f);
    TestBoxCollider2D& box = AddBox(body.GetGameObject());
    // The ground has no velocity, so this is the whole relative velocity that the entry should
    // record.
    body.SetVelocity(Vector2f(0.0f, -2.0f));
    ASSERT_TRUE(Step(0.02f));
    ContactReport2D* report = Contacts().FindReport(ground.GetInstanceID(), box.GetInstanceID());
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(report->entryCount, 1);
    // Either order is accepted, and the signs follow it. With the ground first, the second
    // collider is the box: its normal points down to the ground, and the velocity is -2 - 0 = -2.
    // With the box first it is 0 - (-2) = 2.
    const bool groundFirst = ground.GetInstanceID() < box.GetInstanceID();
    EXPECT_EQ(report->collider, groundFirst ? static_cast<Collider2D*>(&ground) : &box) << "the smaller instance id first";
    const ContactReportEntry2D& entry = report->entries[0];
    EXPECT_EQ(entry.fixture, report->collider->GetFixtures()[0]);
    EXPECT_NEAR(entry.normal.x, 0.0f, 1e-5f);
    EXPECT_NEAR(entry.normal.y, groundFirst ? -1.0f : 1.0f, 1e-5f) << "from the second collider towards the first";
    ASSERT_EQ(entry.pointCount, 2);
    for (int32_t p = 0; p < 2; ++p)
    {
        // The ground's top is at 0.5 and the box's bottom starts at 0.49, so a contact point lies
        // between or close to them.
        EXPECT_NEAR(entry.points[p].y, 0.5f, 0.02f);
        EXPECT_LT(entry.separations[p], 0.02f);
        // The second body's velocity minus the first's, as it was before the step's solve.
        EXPECT_FLOAT_EQ(entry.relativeVelocities[p].y, groundFirst ? -2.0f : 2.0f);
        EXPECT_GT(entry.normalImpulses[p], 0.0f);
    }

    // Sub-steps add their impulses to the step's; the next step starts from zero.
    r2Contact& contact = *entry.contact;
    // The entry is a reference into the report, so the expectations below read live values; the
    // starting sum has to be copied.
    const float first = entry.normalImpulses[0];
    r2ContactImpulse impulse;
    impulse.count = 2;
    impulse.normalImpulses[0] = 0.25f;
    // Two calls of 0.25 must add up to 0.5 on top of the real step's impulse; overwriting would
    // leave just 0.25.
    Contacts().PostSolve(contact, impulse);
    Contacts().PostSolve(contact, impulse);
    EXPECT_FLOAT_EQ(entry.normalImpulses[0], first + 0.5f);
    Contacts().PreSolve(contact);
    EXPECT_FLOAT_EQ(entry.normalImpulses[0], first + 0.5f) << "within the same step";
    // Moves on to a new step. Only then does PreSolve clear the sums, which is what lets several
    // sub-steps add to one total.
    Contacts().CountStep();
    Contacts().PreSolve(contact);
    EXPECT_EQ(entry.normalImpulses[0], 0.0f);
}

TEST_F(PhysicsContacts2DTest, EachObjectHearsOnceInTheOrderColliderBodyOtherColliderOtherBody)
{
    // The other collider with its body on its own game object.
    TestBoxCollider2D& other = NewBox("other", 100.0f, 0.0f);
    GameObject& parent = NewBody(kRigidbodyDynamic2D, 0.0f, 0.0f).GetGameObject();
    parent.SetName("body");
    Add<ContactProbe2D>(parent).name = "body";
    // Without a body of its own the box attaches to the parent's body, so collider and body are
    // separate receivers here.
    TestBoxCollider2D& child = NewBox("collider", 0.0f, 0.0f, -1, parent.GetTransformPtr());
    ASSERT_EQ(child.GetAttachedRigidbody(false)->GetGameObjectPtr(), &parent);
    ASSERT_LT(child.GetInstanceID(), other.GetInstanceID()) << "objects made later have smaller ids";

    constexpr uint32_t kOtherRestriction = 1u << 8;
    // A flag that was set beforehand must stay in force next to the one that delivery adds, and
    // must be the only one left afterwards.
    SetMessageRestrictionFlags(kOtherRestriction);
    // The contact is made with the other collider first. The report still puts the child first,
    // because its instance id is smaller.
    Contacts().BeginContact(MakeContact(other, child));
    Contacts().ProcessContactReports(nullptr, true);
    EXPECT_EQ(gHeard, (std::vector<std::string>{"collider:OnCollisionEnter2D/1 for collider", "body:OnCollisionEnter2D/1 for collider",
                                                "other:OnCollisionEnter2D/1 for other"}));
    for (uint32_t flags : gRestrictionsHeard)
        EXPECT_EQ(flags, kOtherRestriction | kRestrictImmediateDestruction);
    EXPECT_EQ(GetMessageRestrictionFlags(), kOtherRestriction) << "restored after delivery";
    // The flags are global, so they are cleared for the tests that follow.
    SetMessageRestrictionFlags(0);
}

TEST_F(PhysicsContacts2DTest, WithoutScriptsRunningStatesAdvanceAndPartedPairsGoSilently)
{
    TestBoxCollider2D& a = NewBox("a", 0.0f, 0.0f);
    TestBoxCollider2D& b = NewBox("b", 100.0f, 0.0f);
    TestBoxCollider2D& c = NewBox("c", 200.0f, 0.0f);
    r2Contact& staying = MakeContact(a, b);
    r2Contact& parting = MakeContact(a, c);
    Contacts().BeginContact(staying);
    Contacts().BeginContact(parting);
    // Begun and ended before the first processing: with scripts running this pair would hear Enter
    // and Exit, here it just disappears, leaving one report of two.
    Contacts().EndContact(parting);
    Contacts().ProcessContactReports(nullptr, false);
    EXPECT_TRUE(gHeard.empty());
    ASSERT_EQ(Contacts().GetReportCount(), 1u);
    EXPECT_EQ(Contacts().FindReport(a.GetInstanceID(), b.GetInstanceID())->state, kContactStaying2D);
}

TEST_F(PhysicsContacts2DTest, ADestroyedReceiverIsSkippedAndTheOthersStillHear)
{
    // Made in the order b, c, a, because later objects get smaller ids: a becomes the first
    // collider in both reports and hears before the others.
    TestBoxCollider2D& b = NewBox("b", 100.0f, 0.0f);
    TestBoxCollider2D& c = NewBox("c", 200.0f, 0.0f);
    TestBoxCollider2D& a = NewBox("a", 0.0f, 0.0f);
    ASSERT_LT(a.GetInstanceID(), c.GetInstanceID()) << "a is the first collider of both pairs";
    ASSERT_LT(a.GetInstanceID(), b.GetInstanceID());
    // The probe on a destroys b while the pair's Enter is still being delivered, before b has had
    // its turn.
    static_cast<ContactProbe2D*>(a.GetGameObject().QueryComponentByExactType(&gProbeType))->destroyOnEnter = &b.GetGameObject();
    // Ended before processing: the contacts go before their collider does.
    for (Collider2D* other : {static_cast<Collider2D*>(&b), static_cast<Collider2D*>(&c)})
    {
        r2Contact* contact = r2Contact::Create(a.GetFixtures()[0], 0, other->GetFixtures()[0], 0, &m_Allocator);
        Contacts().BeginContact(*contact);
        Contacts().EndContact(*contact);
        // Freed before processing, so the reports have to deliver Enter and Exit without touching
        // the contact.
        Free(contact);
    }
    Contacts().ProcessContactReports(nullptr, true);
    // The Enter that a hears destroys b, so b's lines are missing, but a still hears that pair's
    // Exit. The pair with c then runs in full, which also shows that one pair's Enter and Exit go
    // out before the next pair's Enter.
    EXPECT_EQ(gHeard, (std::vector<std::string>{"a:OnCollisionEnter2D/1 for a", "a:OnCollisionExit2D/0 for a", "a:OnCollisionEnter2D/1 for a",
                                                "c:OnCollisionEnter2D/1 for c", "a:OnCollisionExit2D/0 for a", "c:OnCollisionExit2D/0 for c"}));
}

TEST_F(PhysicsContacts2DTest, JobsDeliverBatchByBatchWhereTheSerialPassSendsAllTriggersFirst)
{
    TestBoxCollider2D& hub = NewBox("hub", 0.0f, 0.0f);
    std::vector<TestBoxCollider2D*> spokes;
    for (int32_t i = 0; i < 300; ++i)
    {
        spokes.push_back(&NewBox(std::to_string(i).c_str(), 100.0f + 10.0f * static_cast<float>(i), 0.0f));
        // Odd spokes are triggers and even ones collide, so a spoke's number tells which kind of
        // message it hears.
        spokes.back()->SetIsTrigger(i % 2 == 1);
    }
    // Within a batch the triggers come first, then the collisions. With 100 per batch: 1, 3, ...
    // 99, 0, 2, ... 98, then 101 and so on; with 300, all odd numbers and then all even ones. The
    // batch size must divide 300, or the last batch would run past the spokes.
    auto expected = [](int32_t batchSize) {
        std::vector<std::string> order;
        for (int32_t first = 0; first < 300; first += batchSize)
            for (int32_t parity : {1, 0})
                for (int32_t i = first; i < first + batchSize; ++i)
                    if (i % 2 == parity)
                        order.push_back(std::to_string(i));
        return order;
    };
    auto heardBySpokes = [] {
        std::vector<std::string> order;
        // The hub takes part in every pair, so its lines are left out to compare one line per
        // spoke.
        for (const std::string& line : gHeard)
            if (line.rfind("hub:", 0) != 0)
                order.push_back(line.substr(0, line.find(':')));
        return order;
    };
    // A queue that already exists is used and left alone; one made here is destroyed at the end.
    const bool ownQueue = GetJobQueue() == nullptr;
    if (ownQueue)
        CreateJobQueue("Main", "Contact worker", 3);
    for (const bool jobs : {false, true})
    {
        SCOPED_TRACE(jobs ? "on jobs" : "serial");
        gHeard.clear();
        r2GetSettings().jobOptions.useMultithreading = jobs ? 1 : 0;
        // Begun in the order of the spokes, which the expected order relies on.
        for (TestBoxCollider2D* spoke : spokes)
            Contacts().BeginContact(MakeContact(hub, *spoke));
        // Three workers: three batches of a hundred reports.
        Contacts().ProcessContactReports(nullptr, true, 3);
        EXPECT_EQ(heardBySpokes(), expected(jobs ? 100 : 300));
        for (r2Contact* contact : m_HandMade)
            Contacts().EndContact(*contact);
        // Removal runs through the same path, serial or on jobs, without sending messages.
        Contacts().ProcessContactReports(nullptr, false, 3);
        EXPECT_EQ(Contacts().GetReportCount(), 0u) << "parted pairs are removed in batch order";
        for (r2Contact* contact : m_HandMade)
            Free(contact);
        // Freeing nulled only the loop's copies. Without this the next round would end contacts
        // that are gone, and TearDown would free them a second time.
        m_HandMade.clear();
    }
    if (ownQueue)
        DestroyJobQueue();
}

TEST_F(PhysicsContacts2DTest, OnlyContactsTheFilterAllowsReachTheReports)
{
    Physics2DSettings& settings = UseSettings();
    // The pair of layers is cleared from both sides, so the outcome does not depend on which
    // collider the filter looks at first.
    settings.m_LayerCollisionMatrix[3] &= ~(1u << 4);
    settings.m_LayerCollisionMatrix[4] &= ~(1u << 3);
    // The cases fill this by position: body type, full kinematic contacts, trigger, layer, masking
    // effector.
    struct Side
    {
        int32_t bodyType; // -1: no rigid body
        bool fullKinematic = false;
        bool trigger = false;
        uint32_t layer = 0;
        bool maskingEffector = false;
    };
    struct Case
    {
        const char* name;
        Side a, b;
        bool touches;
    } cases[] = {
        {"two static colliders", {-1}, {kRigidbodyStatic2D}, false},
        {"a kinematic body and a static collider", {kRigidbodyKinematic2D}, {-1}, false},
        {"a kinematic body with full kinematic contacts and a static collider", {kRigidbodyKinematic2D, true}, {-1}, true},
        {"a trigger on a static body and a kinematic body", {kRigidbodyStatic2D, false, true}, {kRigidbodyKinematic2D}, true},
        {"a dynamic body on a layer kept apart", {kRigidbodyDynamic2D, false, false, 3}, {-1, false, false, 4}, false},
        {"the same with an effector's collider mask deciding", {kRigidbodyDynamic2D, false, false, 3, true}, {-1, false, false, 4}, true},
    };
    float x = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The colliders of earlier cases stay in the world, so each pair gets its own place 10
        // units further on.
        x += 10.0f;
        Collider2D* colliders[2] = {};
        for (int32_t s = 0; s < 2; ++s)
        {
            const Side& side = s == 0 ? c.a : c.b;
            // The second object sits 0.5 above the first, so the boxes overlap and the filter
            // alone decides whether there is a report.
            GameObject& object = side.bodyType >= 0 ? NewBody(side.bodyType, x, 0.5f * static_cast<float>(s)).GetGameObject()
                                                    : NewObject2D(x, 0.5f * static_cast<float>(s));
            object.SetLayer(side.layer);
            if (side.fullKinematic)
                static_cast<Rigidbody2D*>(object.QueryComponentByExactType(Rigidbody2D::GetClassType()))->SetUseFullKinematicContacts(true);
            TestBoxCollider2D& box = AddBox(object);
            box.SetIsTrigger(side.trigger);
            if (side.maskingEffector)
            {
                TestEffector2D& effector = Add<TestEffector2D>(object);
                // Lets the effector's own mask decide instead of the layer matrix, which would
                // refuse layers 3 and 4. The collider must also know the effector and be marked as
                // used by it.
                effector.useColliderMask = true;
                box.SetEffector(&effector);
                box.SetUsedByEffector(true);
            }
            colliders[s] = &box;
        }
        ASSERT_TRUE(Step(0.02f));
        // The ids are passed in the order of creation, not sorted, so the lookup has to find the
        // pair either way round.
        EXPECT_EQ(Contacts().FindReport(colliders[0]->GetInstanceID(), colliders[1]->GetInstanceID()) != nullptr, c.touches);
    }
}

TEST_F(PhysicsContacts2DTest, AChangedBodyTypeRechecksItsPairsAndAReattachedColliderStartsAfresh)
{
    // The ground has no probe, so only the box's lines are heard.
    AddBox(NewObject2D(0.0f, 0.0f), 4.0f, 1.0f);
    Rigidbody2D& body = NewBody(kRigidbodyDynamic2D, 0.0f, 0.99f);
    TestBoxCollider2D& box = AddBox(body.GetGameObject());
    Add<ContactProbe2D>(body.GetGameObject()).name = "box";
    body.GetGameObject().SetName("box");
    // Messages go out while the world plays.
    SetIsWorldPlaying(true);
    ASSERT_TRUE(Step(0.02f));
    ASSERT_TRUE(Step(0.02f));
    EXPECT_EQ(gHeard, (std::vector<std::string>{"box:OnCollisionEnter2D/1 for box", "box:OnCollisionStay2D/1 for box"}));
    gHeard.clear();
    // A kinematic body does not touch the ground: the pair exits.
    body.SetBodyType(kRigidbodyKinematic2D);
    ASSERT_TRUE(Step(0.02f));
    // The pair was staying, so the recheck after the change of body type ends it with an Exit
    // before its report is removed.
    EXPECT_EQ(gHeard, (std::vector<std::string>{"box:OnCollisionExit2D/0 for box"}));
    EXPECT_EQ(Contacts().GetReportCount(), 0u);

    // Touches again in the next step, so that there is a live report for Reattach to remove.
    body.SetBodyType(kRigidbodyDynamic2D);
    ASSERT_TRUE(Step(0.02f));
    ASSERT_EQ(Contacts().GetReportCount(), 1u);
    gHeard.clear();
    box.Reattach(&body);
    EXPECT_EQ(Contacts().GetReportCount(), 0u) << "removed without a message";
    ASSERT_TRUE(Step(0.02f));
    // An Enter and not a Stay: nothing of the old report survives the reattachment.
    EXPECT_EQ(gHeard, (std::vector<std::string>{"box:OnCollisionEnter2D/1 for box"}));
    SetIsWorldPlaying(false);
}

TEST_F(PhysicsContacts2DTest, TheTriggerMessagesCarryTheOtherColliderAndTheCollisionOnesTheReport)
{
    for (const MessageIdentifier* trigger : {&kOnTriggerEnter2D, &kOnTriggerStay2D, &kOnTriggerExit2D})
    {
        EXPECT_EQ(trigger->GetOptions(), 1);
        // HearTrigger and HearCollision cast their data by these parameter types, so a different
        // type here would make those casts wrong.
        EXPECT_EQ(trigger->GetParameterType(), Collider2D::GetClassType()) << trigger->GetName();
    }
    for (const MessageIdentifier* collision : {&kOnCollisionEnter2D, &kOnCollisionStay2D, &kOnCollisionExit2D})
    {
        EXPECT_EQ(collision->GetOptions(), 9);
        EXPECT_EQ(collision->GetParameterType(), GetMessageParameterType(kMessageParameterCollision2D)) << collision->GetName();
    }
    EXPECT_STREQ(Collider2D::GetClassType()->GetName(), "Collider2D");
}

TEST_F(PhysicsContacts2DTest, ChangingTheWorldWhileParticleJobsReadItIsReported)
{
    TestBoxCollider2D& box = AddBox(NewObject2D(0.0f, 0.0f));
    ScopedLogCapture capture;
    // While this is set, stepping, synchronising and rebuilding fixtures are logged but still
    // carried out.
    m_Manager->SetParticleQueriesPending(true);
    Step(0.02f);
    m_Manager->SyncTransforms();
    box.SetDensity(2.0f);
    // The step and the density change after this must log nothing; otherwise the exact counts of
    // one and two below would be exceeded.
    m_Manager->SetParticleQueriesPending(false);
    Step(0.02f);
    box.SetDensity(3.0f);
    EXPECT_EQ(capture.CountContaining("2D physics stepped while particle jobs were reading its worlds."), 1u);
    EXPECT_GE(capture.CountContaining("2D physics synchronised its transforms while particle jobs were reading its worlds."), 2u);
    EXPECT_EQ(capture.CountContaining("2D physics changed its fixtures while particle jobs were reading its worlds."), 2u)
        << "the rebuild destroys and creates";
}
} // namespace PhysicsContacts2DTests
