// The 2D contact messages as scripts receive them: a Collision2D seen from
// the receiving collider, the other collider of a trigger, and disabled
// scripts hearing them too.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "External/Rigid2D/Rigid2D/Common/r2BlockAllocator.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "Modules/Physics2D/PhysicsContacts2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "tests/Support/Physics2DManagedTest.h"

namespace ContactMessages2DScriptTests
{
// Feeds hand-made 2D contacts through the physics contact reporting and records which scripts hear
// them and with what arguments. The fixture registers a small script class in its own test image
// and puts it on box colliders. Touch then creates a contact between two boxes, begins it and
// processes the reports, which calls the script handlers. These append to a global list that the
// tests compare with the colliders and script instances they set up.
constexpr char kContactScriptsImage[] = "ContactMessages2DTests.dll";

// One received message. Collision messages fill the two instance IDs and leave other null; trigger
// messages fill other and leave the IDs at 0. The pointers are kept only to compare identity.
struct Heard
{
    std::string message;
    const void* receiver;
    int32_t collider;
    int32_t otherCollider;
    const void* other;
};
// Global because the handlers run inside script instances that know nothing of the fixture. SetUp
// empties it, so one test's messages do not leak into the next.
std::vector<Heard> gHeard;

struct ContactScript2D : QuarnEngine::KavexBehaviour
{
    // Copies the IDs out during the call and does not keep the collision object.
    void OnCollisionEnter2D(QuarnEngine::Collision2D* collision)
    {
        gHeard.push_back(Heard{"OnCollisionEnter2D", this, collision->m_Collider, collision->m_OtherCollider, nullptr});
    }
    void OnTriggerEnter2D(QuarnEngine::Collider2D* other) { gHeard.push_back(Heard{"OnTriggerEnter2D", this, 0, 0, other}); }
};

// The image, namespace and class name given here must match the strings ScriptedBox passes to
// Init, and the image must be in the list SetUp loads.
KX_CLASS(kContactScriptsImage, "ContactTests", "ContactScript2D", ContactScript2D, QuarnEngine::KavexBehaviour)
    KX_METHOD(OnCollisionEnter2D)
    KX_METHOD(OnTriggerEnter2D)
KX_END()

class ContactMessages2DScriptTest : public Physics2DManagedTest
{
protected:
    // Goes straight to ObjectModelTest::SetUp and starts the manager itself, because the image
    // list needs the test image as well. The returned manager is kept, since ScriptedBox adds to
    // its script list.
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        m_Scripts = StartKavexManagerForTests(
            {{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {QuarnEngine::kPhysics2DModuleImage, 2}, {kContactScriptsImage, 0}});
        CreatePhysicsManager2D();
        GetPhysicsManager2DPtr()->RegisterSystems();
        gHeard.clear();
    }
    // Contacts refer to the colliders' fixtures, so they go before the base class takes the scene
    // down. They return to the allocator that created them, with their point count zeroed first so
    // that Destroy sees no touching points.
    void TearDown() override
    {
        for (r2Contact* contact : m_Contacts)
        {
            contact->GetManifold()->pointCount = 0;
            r2Contact::Destroy(contact, &m_Allocator);
        }
        Physics2DManagedTest::TearDown();
    }

    // A box far from the others with the script, enabled or not.
    TestBoxCollider2D& ScriptedBox(float x, bool scriptEnabled)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        Transform* transform = NewRegisteredObject<Transform>();
        gameObject->AddComponentInternal(transform);
        transform->SetPosition(Vector3f(x, 0.0f, 0.0f));
        gameObject->Activate();
        TestBoxCollider2D* box = NewRegisteredObject<TestBoxCollider2D>();
        gameObject->AddComponentInternal(box);
        KavexScript* script = NewRegisteredObject<KavexScript>();
        script->Init(core::string(), core::string("ContactScript2D"), core::string("ContactTests"), core::string(kContactScriptsImage));
        script->AwakeFromLoad(0);
        // The script has to be initialised and in the manager's list before the behaviour below is
        // pointed at it.
        RegisterScript(m_Scripts->GetScriptList(), script);
        KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
        gameObject->AddComponentInternal(behaviour);
        behaviour->SetScript(script);
        behaviour->SetEnabled(scriptEnabled);
        // The position in this list is the order of ScriptedBox calls, which is the index ScriptOf
        // expects.
        m_Behaviours.push_back(behaviour);
        return *box;
    }
    // The boxes are 100 units apart and would not meet in a simulation, so the contact is made
    // directly from each collider's first fixture. BeginContact notes it and ProcessContactReports
    // delivers the messages.
    void Touch(Collider2D& a, Collider2D& b)
    {
        m_Contacts.push_back(r2Contact::Create(a.GetFixtures()[0], 0, b.GetFixtures()[0], 0, &m_Allocator));
        PhysicsContacts2D& contacts = GetPhysicsManager2DPtr()->FindScene(0)->GetContacts();
        contacts.BeginContact(*m_Contacts.back());
        contacts.ProcessContactReports(nullptr, true);
    }
    const void* ScriptOf(size_t index) const { return m_Behaviours[index]->GetInstance(); }

    KavexManager* m_Scripts = nullptr;
    r2BlockAllocator m_Allocator{kMemPhysics2D};
    std::vector<r2Contact*> m_Contacts;
    std::vector<KavexBehaviour*> m_Behaviours;
};

TEST_F(ContactMessages2DScriptTest, EachScriptSeesTheOtherColliderAsTheCollisionsColliderDisabledOnesToo)
{
    TestBoxCollider2D& enabled = ScriptedBox(0.0f, true);
    TestBoxCollider2D& disabled = ScriptedBox(100.0f, false);
    Touch(enabled, disabled);
    ASSERT_EQ(gHeard.size(), 2u);
    for (const Heard& heard : gHeard)
    {
        EXPECT_EQ(heard.message, "OnCollisionEnter2D");
        // The delivery order is left open, so each entry is matched by its receiver. When the
        // enabled script hears, m_Collider is the disabled box and m_OtherCollider its own; for
        // the other script the two swap.
        const bool enabledHears = heard.receiver == ScriptOf(0);
        EXPECT_TRUE(enabledHears || heard.receiver == ScriptOf(1));
        EXPECT_EQ(heard.collider, enabledHears ? disabled.GetInstanceID() : enabled.GetInstanceID());
        EXPECT_EQ(heard.otherCollider, enabledHears ? enabled.GetInstanceID() : disabled.GetInstanceID());
    }
    // Two messages, both from known receivers and not from the same one, mean that each script
    // heard exactly once.
    EXPECT_NE(gHeard[0].receiver, gHeard[1].receiver);
}

TEST_F(ContactMessages2DScriptTest, TriggerScriptsReceiveTheOtherCollider)
{
    TestBoxCollider2D& solid = ScriptedBox(0.0f, true);
    TestBoxCollider2D& trigger = ScriptedBox(100.0f, true);
    // Set before Touch, so the contact is created from the collider as a trigger. Both scripts
    // then hear the trigger message in place of the collision one, including the script on the
    // trigger itself.
    trigger.SetIsTrigger(true);
    Touch(solid, trigger);
    ASSERT_EQ(gHeard.size(), 2u);
    for (const Heard& heard : gHeard)
    {
        EXPECT_EQ(heard.message, "OnTriggerEnter2D");
        const Collider2D& other = heard.receiver == ScriptOf(0) ? static_cast<Collider2D&>(trigger) : solid;
        // The handler received a wrapper, so the expected collider is turned into its wrapper too
        // and compared by identity.
        EXPECT_EQ(heard.other, Scripting::ScriptingWrapperFor(const_cast<Collider2D*>(&other)));
    }
}
} // namespace ContactMessages2DScriptTests
