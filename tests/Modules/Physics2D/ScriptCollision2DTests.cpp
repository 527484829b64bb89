// The Collision2D of the 2D collision messages as scripts get it from a
// contact report: who the script's collider is, which way normals and
// velocities point, and the collision and contact array kept between
// messages when callbacks are reused.
#include <gtest/gtest.h>
#include "managed/Physics2DModule/Physics2DModuleTypes.h"
#include "Modules/Physics2D/ContactReport2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Kavex/CollisionMessageArgument.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/Physics2DManagedTest.h"

namespace ScriptCollision2DTests
{
using QuarnEngine::Collision2D;
using QuarnEngine::ContactPoint2D;

// Fills one contact report between two boxes, the first with a rigid body and the second without,
// and reads the collision object made from it. The tests change the receiver, the entry and point
// counts or the reuse setting, then call Make() again and compare. SetUp installs the settings
// after the base set-up and before the boxes are made; TearDown removes them before the base tears
// down. With reuse on, the collision and its array are kept between calls, so the order of the
// calls within a test matters.
class ScriptCollision2DTest : public Physics2DManagedTest
{
protected:
    void SetUp() override
    {
        Physics2DManagedTest::SetUp();
        m_Settings = NewRegisteredObject<Physics2DSettings>();
        m_Settings->Reset();
        SetManagerAtIndex(kManagerPhysics2DSettings, m_Settings);
        m_First = NewBox(true);
        m_Second = NewBox(false);
        m_Report.collider = m_First;
        m_Report.otherCollider = m_Second;
        // Only the first box has a body, so the second box's side of a collision shows rigid body
        // ID 0.
        m_Report.rigidbody = static_cast<Rigidbody2D*>(m_First->GetGameObject().QueryComponentByExactType(Rigidbody2D::GetClassType()));
        m_Report.receiver = m_First;
        // Two entries: two points, then one.
        for (int32_t e = 0; e < 2; ++e)
        {
            ContactReportEntry2D& entry = m_Report.entries[e];
            entry.enabled = 1;
            // Entry 0 gets two points and entry 1 gets one, three in all.
            entry.pointCount = 2 - e;
            entry.normal = Vector2f(0.0f, 1.0f);
            for (int32_t p = 0; p < entry.pointCount; ++p)
            {
                // Gives x values of 0 and 1 in the first entry and 10 in the second, so each point
                // can be recognised and their order checked.
                entry.points[p] = Vector2f(static_cast<float>(10 * e + p), 0.0f);
                // The x part differs by point, (1, -2) then (2, -2), which shows which point the
                // collision's own velocity is taken from.
                entry.relativeVelocities[p] = Vector2f(1.0f + static_cast<float>(p), -2.0f);
                entry.separations[p] = -0.01f;
                entry.normalImpulses[p] = 3.0f;
                entry.tangentImpulses[p] = 0.5f;
            }
        }
        m_Report.entryCount = 2;
    }
    void TearDown() override
    {
        SetManagerAtIndex(kManagerPhysics2DSettings, nullptr);
        Physics2DManagedTest::TearDown();
    }
    // The body goes on before the collider, so the box finds it already there.
    static TestBoxCollider2D* NewBox(bool withBody)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        gameObject->Activate();
        if (withBody)
            gameObject->AddComponentInternal(NewRegisteredObject<Rigidbody2D>());
        TestBoxCollider2D* box = NewRegisteredObject<TestBoxCollider2D>();
        gameObject->AddComponentInternal(box);
        return box;
    }
    // Each call converts the report as it stands at that moment; the result can be null.
    Collision2D* Make() { return reinterpret_cast<Collision2D*>(MakeCollision2DArgument(&m_Report)); }

    Physics2DSettings* m_Settings = nullptr;
    TestBoxCollider2D* m_First = nullptr;
    TestBoxCollider2D* m_Second = nullptr;
    ContactReport2D m_Report;
};

TEST_F(ScriptCollision2DTest, TheScriptsColliderIsTheOneNotReceivingAndTheOtherSideTurnsNormalsAndVelocities)
{
    const int32_t first = m_First->GetInstanceID(), second = m_Second->GetInstanceID();
    const int32_t body = m_Report.rigidbody->GetInstanceID();
    // The expected IDs swap sides with the receiver, and sign is what normals and velocities are
    // multiplied by.
    const struct
    {
        const char* name;
        bool secondReceives;
        int32_t collider, otherCollider, rigidbody, otherRigidbody;
        float sign;
    } cases[] = {
        {"the first collider receives", false, second, first, 0, body, 1.0f},
        {"the second collider receives", true, first, second, body, 0, -1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Report.receiver = c.secondReceives ? m_Second : m_First;
        Collision2D* collision = Make();
        ASSERT_NE(collision, nullptr);
        EXPECT_EQ(collision->m_Collider, c.collider);
        EXPECT_EQ(collision->m_OtherCollider, c.otherCollider);
        EXPECT_EQ(collision->m_Rigidbody, c.rigidbody);
        EXPECT_EQ(collision->m_OtherRigidbody, c.otherRigidbody);
        // For the first receiver this is (1, -2), for the second (-1, 2).
        EXPECT_EQ(collision->m_RelativeVelocity, QuarnEngine::Vector2(c.sign * 1.0f, c.sign * -2.0f)) << "the first entry's first point";
        EXPECT_EQ(collision->m_Enabled, 1);
        ASSERT_EQ(collision->m_ContactCount, 3);
        // With reuse off the contacts go in the array made for this collision, and the shared one
        // stays unset.
        EXPECT_EQ(collision->m_ReusedContacts, nullptr);
        ASSERT_NE(collision->m_LegacyContacts, nullptr);
        ASSERT_EQ(collision->m_LegacyContacts->Length(), 3u) << "an array of its own, exactly as long";
        // Points of all entries are joined in entry order.
        const float xs[] = {0.0f, 1.0f, 10.0f};
        for (uint32_t i = 0; i < 3; ++i)
        {
            const ContactPoint2D& point = (*collision->m_LegacyContacts)[i];
            EXPECT_EQ(point.m_Point.x, xs[i]) << i;
            EXPECT_EQ(point.m_Normal, QuarnEngine::Vector2(0.0f, c.sign)) << i;
            EXPECT_EQ(point.m_RelativeVelocity.y, c.sign * -2.0f) << i;
            // Separation and impulses are plain amounts without a direction, so they are the same
            // from both sides.
            EXPECT_EQ(point.m_Separation, -0.01f);
            EXPECT_EQ(point.m_NormalImpulse, 3.0f);
            EXPECT_EQ(point.m_TangentImpulse, 0.5f);
            EXPECT_EQ(point.m_Collider, c.collider);
            EXPECT_EQ(point.m_OtherCollider, c.otherCollider);
            EXPECT_EQ(point.m_Rigidbody, c.rigidbody);
            EXPECT_EQ(point.m_OtherRigidbody, c.otherRigidbody);
            EXPECT_EQ(point.m_Enabled, 1);
        }
        EXPECT_NE(Make(), collision) << "a new collision for every message";
    }

    // An exit without points.
    m_Report.entryCount = 0;
    Collision2D* bare = Make();
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->m_ContactCount, 0);
    EXPECT_EQ(bare->m_RelativeVelocity, QuarnEngine::Vector2(0.0f, 0.0f));
    // Without points the array is empty, not null, so a script can loop over it unchecked.
    EXPECT_EQ(bare->m_LegacyContacts->Length(), 0u);
    EXPECT_EQ(MakeCollision2DArgument(nullptr), nullptr);
}

TEST_F(ScriptCollision2DTest, ReusedCallbacksShareOneCollisionAndOneArrayUntilTheDomainUnloads)
{
    m_Settings->m_ReuseCollisionCallbacks = true;
    Collision2D* collision = Make();
    ASSERT_NE(collision, nullptr);
    EXPECT_EQ(collision->m_ContactCount, 3);
    // Reuse swaps the two fields: the shared array is set and the collision's own is not.
    EXPECT_EQ(collision->m_LegacyContacts, nullptr);
    ASSERT_NE(collision->m_ReusedContacts, nullptr);
    EXPECT_EQ(collision->m_ReusedContacts->Length(), 128u) << "the first shared array has room to spare";
    KavexArrayOf<ContactPoint2D>* shared = collision->m_ReusedContacts;

    m_Report.entries[0].pointCount = 1;
    m_Report.entryCount = 1;
    EXPECT_EQ(Make(), collision);
    // The shared array keeps its length of 128, so only the contact count tells which elements
    // belong to this message.
    EXPECT_EQ(collision->m_ContactCount, 1);
    EXPECT_EQ(collision->m_ReusedContacts, shared);

    // Before the domain unloads the kept objects go; the next message makes new ones.
    GlobalCallbacks::Get().beforeDomainUnload.Invoke();
    // Set while no shared array is kept, so the next message uses it. The report has one point by
    // now, and the length of 2 below comes from this minimum.
    GetPhysicsManager2DPtr()->SetMinimumContactArrayLength(2);
    Collision2D* fresh = Make();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->m_ReusedContacts, shared);
    EXPECT_EQ(fresh->m_ReusedContacts->Length(), 2u);

    // Too short for a report of three points: replaced by one of exactly three.
    m_Report.entries[0].pointCount = 2;
    m_Report.entryCount = 2;
    // Only the array is replaced; the kept collision object stays the same.
    EXPECT_EQ(Make(), fresh);
    EXPECT_EQ(fresh->m_ContactCount, 3);
    EXPECT_EQ(fresh->m_ReusedContacts->Length(), 3u);
    // The third point is the second entry's, still as SetUp filled it, since only the counts were
    // changed.
    EXPECT_EQ((*fresh->m_ReusedContacts)[2].m_Point.x, 10.0f);
}

TEST_F(ScriptCollision2DTest, TheMessagesArgumentComesFromTheModuleWhileItRuns)
{
    EXPECT_NE(Make(), nullptr);
    // The systems are unregistered before the module is destroyed, and the last two lines undo
    // both steps in reverse so the test leaves the module running.
    GetPhysicsManager2DPtr()->UnregisterSystems();
    DestroyPhysicsManager2D();
    EXPECT_EQ(Make(), nullptr) << "without 2D physics the script gets null";
    CreatePhysicsManager2D();
    GetPhysicsManager2DPtr()->RegisterSystems();
}
} // namespace ScriptCollision2DTests
