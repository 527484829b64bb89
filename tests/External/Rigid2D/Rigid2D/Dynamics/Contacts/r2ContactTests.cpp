/*
 * Follows a contact through its life: creation by shape type, filing by the manager, updates with
 * listener events, and destruction. Most tests go through the manager's AddPair, which decides
 * whether a pair deserves a contact and puts it in the discrete or continuous array. Update then
 * computes the manifold and the touching state, and Collide does this for a whole array while
 * dropping pairs that have drifted apart. The world owns bodies, fixtures and contacts, so the
 * tests hold plain pointers that are valid until the manager destroys the object.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CapsuleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2EdgeShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2PolygonShape.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2ShapeContacts.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2WorldCallbacks.h"

namespace
{
// Records the callbacks by name in the order they arrive, so one comparison checks both which
// events came and their sequence.
struct R2EventLog : r2ContactListener
{
    void BeginContact(r2Contact*) override { events.push_back("begin"); }
    void EndContact(r2Contact*) override { events.push_back("end"); }
    void PreSolve(r2Contact*, const r2Manifold*) override { events.push_back("presolve"); }
    std::vector<std::string> events;
};

class R2ContactTest : public ::testing::Test
{
protected:
    R2ContactTest() : world(std::make_unique<r2World>(r2Vec2(0.0f, 0.0f))) {}

    r2Body* Body(r2BodyType type, r2Vec2 position = {}, bool bullet = false)
    {
        r2BodyDef def;
        def.type = type;
        def.position = position;
        def.bullet = bullet;
        return world->CreateBody(&def);
    }

    r2Fixture* Attach(r2Body* body, const r2Shape& shape, bool sensor = false, float friction = 0.2f,
                      float restitution = 0.0f)
    {
        r2FixtureDef def;
        def.shape = &shape;
        def.density = 1.0f;
        def.isSensor = sensor;
        def.friction = friction;
        def.restitution = restitution;
        return body->CreateFixture(&def);
    }

    r2Fixture* Box(r2Body* body, bool sensor = false)
    {
        r2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        return Attach(body, box, sensor);
    }

    // Offers the two fixtures to the manager as the broad phase would, whatever their distance.
    // Whether a contact was made is read from the count; a new one is at the head of the list. A
    // refused pair gives null.
    r2Contact* Pair(r2Fixture* a, r2Fixture* b)
    {
        r2ContactManager& manager = world->m_contactManager;
        const int32_t before = manager.m_contactCount;
        // Proxy 0 suffices because the box shapes paired here have a single child.
        manager.AddPair(&a->m_proxies[0], &b->m_proxies[0]);
        return manager.m_contactCount > before ? manager.m_contactList : nullptr;
    }

    std::unique_ptr<r2World> world;
};
} // namespace

TEST_F(R2ContactTest, TheRegistryPutsTheClassesATypeFirstAndMixesTheMaterials)
{
    r2CircleShape circle;
    circle.m_radius = 0.5f;
    r2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    r2EdgeShape edge;
    edge.Set({-1.0f, 0.0f}, {1.0f, 0.0f});
    r2CapsuleShape capsule;
    capsule.m_vertex1 = {0.0f, -0.5f};
    capsule.m_vertex2 = {0.0f, 0.5f};
    capsule.m_radius = 0.25f;

    r2Fixture* onA = Attach(Body(r2_dynamicBody), circle, false, 0.4f, 0.1f);
    r2Fixture* onB = Attach(Body(r2_dynamicBody), box, false, 0.9f, 0.6f);
    // Created without the manager, so the contact is in no list or array and has to be handed back
    // to the same allocator through r2Contact::Destroy.
    r2Contact* contact = r2Contact::Create(onA, 0, onB, 0, &world->m_blockAllocator);
    ASSERT_NE(dynamic_cast<r2PolygonAndCircleContact*>(contact), nullptr);
    // The circle was passed first, but the contact class expects its polygon as A, so the fixtures
    // come out swapped. The two radii below follow the swapped order.
    EXPECT_EQ(contact->GetFixtureA(), onB);
    EXPECT_EQ(contact->GetFixtureB(), onA);
    // Friction is the geometric mean, sqrt(0.4 * 0.9) = 0.6, while restitution is the larger of
    // 0.1 and 0.6.
    EXPECT_NEAR(contact->m_friction, std::sqrt(0.4f * 0.9f), 1e-6f);
    EXPECT_FLOAT_EQ(contact->m_restitution, 0.6f);
    EXPECT_FLOAT_EQ(contact->m_radiusA, box.m_radius);
    EXPECT_FLOAT_EQ(contact->m_radiusB, 0.5f);
    EXPECT_EQ(contact->m_reportIndex, -1);
    EXPECT_EQ(contact->m_islandIndexA, -1);
    r2Contact::Destroy(contact, &world->m_blockAllocator);

    struct Case
    {
        const r2Shape* a;
        const r2Shape* b;
        bool made;
        r2Shape::Type typeA;
    };
    // Each row gives the shapes in the order passed and the type that must end up as A. Two edges
    // have no contact class, so Create returns null there and the type is not checked.
    const Case cases[] = {
        {&edge, &edge, false, r2Shape::e_edge},          {&circle, &circle, true, r2Shape::e_circle},
        {&circle, &edge, true, r2Shape::e_edge},         {&box, &edge, true, r2Shape::e_edge},
        {&circle, &capsule, true, r2Shape::e_capsule},   {&capsule, &box, true, r2Shape::e_polygon},
        {&capsule, &edge, true, r2Shape::e_edge},        {&capsule, &capsule, true, r2Shape::e_capsule},
    };
    for (const Case& c : cases)
    {
        r2Fixture* a = Attach(Body(r2_dynamicBody), *c.a);
        r2Fixture* b = Attach(Body(r2_dynamicBody), *c.b);
        r2Contact* made = r2Contact::Create(a, 0, b, 0, &world->m_blockAllocator);
        EXPECT_EQ(made != nullptr, c.made) << c.a->GetType() << "," << c.b->GetType();
        if (made == nullptr)
            continue;
        EXPECT_EQ(made->GetFixtureA()->GetShape()->GetType(), c.typeA);
        r2Contact::Destroy(made, &world->m_blockAllocator);
    }
}

TEST_F(R2ContactTest, AddPairRefusesOneBodyAndRepeatsAndSortsContactsIntoTheirArrays)
{
    r2Body* body = Body(r2_dynamicBody);
    r2Fixture* first = Box(body);
    r2Fixture* second = Box(body);
    EXPECT_EQ(Pair(first, second), nullptr);

    r2Fixture* other = Box(Body(r2_dynamicBody));
    ASSERT_NE(Pair(first, other), nullptr);
    // The order of the fixtures does not matter for spotting a repeat: the reversed pair is
    // refused like the identical one.
    EXPECT_EQ(Pair(other, first), nullptr);
    EXPECT_EQ(Pair(first, other), nullptr);

    r2Fixture* bullet = Box(Body(r2_dynamicBody, {}, true));
    r2Fixture* bulletSensor = Box(Body(r2_dynamicBody, {}, true), true);
    r2Contact* continuous = Pair(first, bullet);
    // A sensor has no collision response, so it goes into the discrete array even when its body is
    // a bullet.
    r2Contact* sensed = Pair(other, bulletSensor);
    ASSERT_NE(continuous, nullptr);
    ASSERT_NE(sensed, nullptr);
    EXPECT_NE(continuous->m_flags & r2Contact::kContinuousFlag, 0u);
    EXPECT_EQ(sensed->m_flags & r2Contact::kContinuousFlag, 0u);
    r2ContactManager& manager = world->m_contactManager;
    ASSERT_EQ(manager.m_continuousContacts.size(), 1u);
    EXPECT_EQ(manager.m_continuousContacts[0], continuous);
    ASSERT_EQ(manager.m_discreteContacts.size(), 2u);
    EXPECT_EQ(manager.m_discreteContacts[1], sensed);
    // The contact remembers its own slot. It is second here, after the contact between first and
    // other.
    EXPECT_EQ(sensed->m_arrayIndex, 1);

    // Filtered-out pairs get no contact.
    r2Fixture* grouped = Box(Body(r2_dynamicBody));
    r2Fixture* sameGroup = Box(Body(r2_dynamicBody));
    r2Filter filter;
    // Two fixtures that share a negative group do not collide, whatever their categories and
    // masks.
    filter.groupIndex = -3;
    grouped->m_filter = filter;
    sameGroup->m_filter = filter;
    EXPECT_EQ(Pair(grouped, sameGroup), nullptr);
}

TEST_F(R2ContactTest, DestroyingTheFirstOfThreeMovesTheLastIntoItsPlace)
{
    r2Fixture* hub = Box(Body(r2_dynamicBody));
    r2Contact* c0 = Pair(hub, Box(Body(r2_dynamicBody)));
    r2Contact* c1 = Pair(hub, Box(Body(r2_dynamicBody)));
    r2Contact* c2 = Pair(hub, Box(Body(r2_dynamicBody)));
    ASSERT_TRUE(c0 && c1 && c2);
    r2ContactManager& manager = world->m_contactManager;
    // Removal fills the gap with the last element, so [c0, c1, c2] becomes [c2, c1]. The moved
    // contact must get its new index, or destroying it later would take out the wrong slot.
    manager.Destroy(c0);
    ASSERT_EQ(manager.m_discreteContacts.size(), 2u);
    EXPECT_EQ(manager.m_discreteContacts[0], c2);
    EXPECT_EQ(c2->m_arrayIndex, 0);
    EXPECT_EQ(manager.m_discreteContacts[1], c1);
    EXPECT_EQ(manager.m_contactCount, 2);

    // Clears more than the contact arrays: the bodies' own contact lists and the broad phase's
    // buffer of moved proxies must be empty as well, so that nothing refers to a destroyed
    // contact.
    manager.DestroyAllContacts();
    EXPECT_EQ(manager.m_contactList, nullptr);
    EXPECT_TRUE(manager.m_discreteContacts.empty());
    EXPECT_EQ(hub->GetBody()->m_contactList, nullptr);
    EXPECT_TRUE(manager.m_broadPhase.GetMoveBuffer().empty());
}

TEST_F(R2ContactTest, NewContactsWakeSleepersExceptThroughMovingSensorsOrAHeldBody)
{
    // Falls asleep after being created awake, which leaves it free to be woken, unlike the body
    // defined as asleep further down.
    auto sleeper = [this]() {
        r2Body* body = Body(r2_dynamicBody);
        body->SetAwake(false);
        return body;
    };
    r2Body* a = sleeper();
    // A sensor on a dynamic body passes over sleepers without disturbing them; the same sensor on
    // a static body, next, does wake them.
    Pair(Box(Body(r2_dynamicBody), true), Box(a));
    EXPECT_FALSE(a->IsAwake());

    r2Body* b = sleeper();
    Pair(Box(Body(r2_staticBody), true), Box(b));
    EXPECT_TRUE(b->IsAwake());

    r2Body* c = sleeper();
    Pair(Box(Body(r2_dynamicBody)), Box(c));
    EXPECT_TRUE(c->IsAwake());

    r2BodyDef asleep;
    asleep.type = r2_dynamicBody;
    // Being asleep from the definition sets the hold flag, and with it even a new solid contact
    // leaves the body asleep.
    asleep.awake = false;
    r2Body* held = world->CreateBody(&asleep);
    ASSERT_NE(held->m_flags & r2Body::kHoldAsleepFlag, 0);
    Pair(Box(Body(r2_dynamicBody)), Box(held));
    EXPECT_FALSE(held->IsAwake());
}

TEST_F(R2ContactTest, UpdatesReportInOrderKeepImpulsesByIdAndHonourPersistentDisable)
{
    R2EventLog log;
    // Destroy takes no listener argument, so the end event expected near the bottom reaches the
    // log through this registration.
    world->SetContactListener(&log);
    r2Body* lower = Body(r2_dynamicBody);
    // Unit boxes 0.9 apart overlap by 0.1 along a full side, which gives two manifold points.
    r2Body* upper = Body(r2_dynamicBody, {0.0f, 0.9f});
    r2Contact* contact = Pair(Box(lower), Box(upper));
    ASSERT_NE(contact, nullptr);

    contact->Update(&log);
    ASSERT_EQ(contact->GetManifold()->pointCount, 2);
    EXPECT_TRUE(contact->IsTouching());
    EXPECT_EQ(log.events, (std::vector<std::string>{"begin", "presolve"}));

    // Same features: impulses carry over; a changed key starts from zero.
    r2Manifold* manifold = contact->GetManifold();
    manifold->points[0].normalImpulse = 3.0f;
    manifold->points[0].tangentImpulse = -1.0f;
    manifold->points[1].normalImpulse = 4.0f;
    // Makes the old point look like a different feature. Update recomputes the ids, finds no old
    // point matching this one, and starts it from zero although 4 was stored.
    manifold->points[1].id.key ^= 0x00FF;
    contact->Update(&log);
    EXPECT_FLOAT_EQ(manifold->points[0].normalImpulse, 3.0f);
    EXPECT_FLOAT_EQ(manifold->points[0].tangentImpulse, -1.0f);
    EXPECT_FLOAT_EQ(manifold->points[1].normalImpulse, 0.0f);

    contact->m_flags |= r2Contact::kPersistentDisableFlag;
    contact->SetEnabled(false);
    // Update normally enables the contact again. Two rounds show that the flag keeps it disabled
    // beyond the first; once the flag is cleared, a single update re-enables it.
    contact->Update(&log);
    contact->Update(&log);
    EXPECT_FALSE(contact->IsEnabled());
    contact->m_flags &= ~r2Contact::kPersistentDisableFlag;
    contact->Update(&log);
    EXPECT_TRUE(contact->IsEnabled());

    log.events.clear();
    // At 1.2 apart the boxes leave a gap of 0.2. Losing touch reports the end alone, with no
    // presolve, as there are no points left to solve.
    upper->SetTransform({0.0f, 1.2f}, 0.0f);
    contact->Update(&log);
    EXPECT_FALSE(contact->IsTouching());
    EXPECT_EQ(log.events, (std::vector<std::string>{"end"}));

    upper->SetTransform({0.0f, 0.9f}, 0.0f);
    // Brings the boxes back into touch, because destroying a contact reports an end if it was
    // touching at that moment.
    contact->Update(&log);
    log.events.clear();
    world->m_contactManager.Destroy(contact);
    EXPECT_EQ(log.events, (std::vector<std::string>{"end"}));
    // The log is a local and dies before the fixture's world, so the world must not keep pointing
    // to it.
    world->SetContactListener(r2GetDefaultContactListener());
}

TEST_F(R2ContactTest, CollideDestroysContactsWhoseFatBoxesSeparateAndSensorsOnlyOverlap)
{
    r2Body* lower = Body(r2_dynamicBody);
    r2Body* upper = Body(r2_dynamicBody, {0.0f, 0.9f});
    r2Fixture* sensor = Box(Body(r2_staticBody, {0.0f, -0.9f}), true);
    r2Fixture* lowerBox = Box(lower);
    r2Contact* solid = Pair(lowerBox, Box(upper));
    r2Contact* trigger = Pair(sensor, lowerBox);
    ASSERT_TRUE(solid && trigger);
    r2ContactManager& manager = world->m_contactManager;
    // Pair creates contacts without testing the shapes; this pass first works out whether they
    // touch.
    manager.Collide(manager.m_discreteContacts);
    EXPECT_TRUE(solid->IsTouching());
    EXPECT_TRUE(trigger->IsTouching());
    // A sensor is tested for overlap alone, so it can be touching with an empty manifold.
    EXPECT_EQ(trigger->GetManifold()->pointCount, 0);

    upper->SetTransform({0.0f, 50.0f}, 0.0f);
    // The array passed in shrinks during the call: the first contact is destroyed and the trigger
    // moves from slot 1 to slot 0. The loop has to cope with that and still visit the moved
    // contact.
    manager.Collide(manager.m_discreteContacts);
    EXPECT_EQ(manager.m_contactCount, 1);
    ASSERT_EQ(manager.m_discreteContacts.size(), 1u);
    EXPECT_EQ(manager.m_discreteContacts[0], trigger);
}
