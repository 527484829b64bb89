/*
 * Creates and destroys the bodies and joints of a scene and answers its box and ray queries.
 * Bodies and joints are linked at the head of pointer lists, and each body also holds a slot in
 * the static or the non-static array, so its stored index must always match that slot. Creation
 * and destruction do nothing while a step holds the world's lock. Destroying a body takes down its
 * joints, contacts and fixtures before its own memory goes. Queries run in the broad phase, and
 * small wrappers turn its proxy ids back into fixtures for the caller's callback.
 */
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"

#include <new>
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2Joint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2WorldCallbacks.h"

// A zero m_inv_dt0 gives the first step a dtRatio of 0, and m_stepComplete starts true so that the
// first step runs the discrete solve.
r2World::r2World(const r2Vec2& gravity)
    : m_blockAllocator(kMemPhysics2D), m_flags(kClearForcesFlag), m_contactManager(&m_blockAllocator),
      m_bodyList(nullptr), m_jointList(nullptr), m_bodyCount(0), m_jointCount(0), m_bodies(kMemPhysics2D),
      m_staticBodies(kMemPhysics2D), m_gravity(gravity), m_allowSleep(true), m_destructionListener(nullptr),
      m_inv_dt0(0.0f), m_warmStarting(true), m_continuousPhysics(true), m_subStepping(false), m_stepComplete(true),
      m_islandCount(0), m_toiIslandCount(0)
{
    m_bodies.reserve(1024, true);
    m_staticBodies.reserve(16, true);
}

r2World::~r2World()
{
    // Everything lives in the block allocator, which goes with the world:
    // only what sits beside it (shapes and proxy arrays larger than its
    // blocks) needs giving back, and no broad-phase calls are made.
    for (r2Body* body = m_bodyList; body != nullptr; body = body->m_next)
    {
        for (r2Fixture* f = body->m_fixtureList; f != nullptr; f = f->m_next)
        {
            // DestroyBody removes the proxies before it calls Destroy; here the broad phase is
            // left alone, so the count is zeroed by hand. The fixture's own memory is not freed,
            // which is why the loop may still read m_next afterwards.
            f->m_proxyCount = 0;
            f->Destroy(&m_blockAllocator);
        }
    }
}

// Removes in constant time by moving the last body into the gap, so the array's order is not kept:
// taking B out of [A, B, C, D] leaves [A, D, C] with D's index now 1. A body that is not at its
// stored index is ignored.
void r2World::RemoveFromArray(dynamic_array<r2Body*>& array, r2Body* body)
{
    const int32_t index = body->m_arrayIndex;
    if (index < 0 || static_cast<size_t>(index) >= array.size() || array[index] != body)
        return;
    r2Body* last = array.back();
    array[index] = last;
    last->m_arrayIndex = index;
    array.pop_back();
    // Comes after the last body's index is written, because the removed body may itself be the
    // last one.
    body->m_arrayIndex = -1;
}

void r2World::AppendToArray(dynamic_array<r2Body*>& array, r2Body* body)
{
    // The size before the push is the slot the body is about to get.
    body->m_arrayIndex = static_cast<int32_t>(array.size());
    array.push_back(body);
}

// The body must be in the opposite array: a failed removal is ignored, but the append happens
// regardless. DestroyBody picks the array by m_type, so the type and the array have to change
// together.
void r2World::MoveBodyToArray(r2Body* body, bool toStatic)
{
    RemoveFromArray(toStatic ? m_bodies : m_staticBodies, body);
    AppendToArray(toStatic ? m_staticBodies : m_bodies, body);
}

r2Body* r2World::CreateBody(const r2BodyDef* def)
{
    if (IsLocked())
        return nullptr;
    // The body is built in block allocator memory, so DestroyBody must call the destructor and
    // free it with the same size.
    r2Body* body = new (m_blockAllocator.Allocate(sizeof(r2Body))) r2Body(def, this);
    body->m_prev = nullptr;
    body->m_next = m_bodyList;
    if (m_bodyList != nullptr)
        m_bodyList->m_prev = body;
    m_bodyList = body;
    ++m_bodyCount;
    AppendToArray(body->m_type == r2_staticBody ? m_staticBodies : m_bodies, body);
    return body;
}

void r2World::DestroyBody(r2Body* body)
{
    if (IsLocked())
        return;

    r2JointEdge* jointEdge = body->m_jointList;
    while (jointEdge != nullptr)
    {
        // The edge is a member of the joint and goes with it, so the next pointer is read first.
        // DestroyJoint also wakes the body at the other end.
        r2JointEdge* next = jointEdge->next;
        DestroyJoint(jointEdge->joint);
        jointEdge = next;
    }
    body->m_jointList = nullptr;

    r2ContactEdge* contactEdge = body->m_contactList;
    while (contactEdge != nullptr)
    {
        r2ContactEdge* next = contactEdge->next;
        m_contactManager.Destroy(contactEdge->contact);
        contactEdge = next;
    }
    body->m_contactList = nullptr;

    r2Fixture* fixture = body->m_fixtureList;
    while (fixture != nullptr)
    {
        r2Fixture* next = fixture->m_next;
        // Proxies point at their fixture through the broad phase's user data, so they leave it
        // before the fixture is torn down.
        fixture->DestroyProxies(&m_contactManager.m_broadPhase);
        fixture->Destroy(&m_blockAllocator);
        fixture->~r2Fixture();
        m_blockAllocator.Free(fixture, sizeof(r2Fixture));
        fixture = next;
    }
    body->m_fixtureList = nullptr;
    body->m_fixtureCount = 0;

    if (body->m_prev != nullptr)
        body->m_prev->m_next = body->m_next;
    if (body->m_next != nullptr)
        body->m_next->m_prev = body->m_prev;
    if (body == m_bodyList)
        m_bodyList = body->m_next;
    RemoveFromArray(body->m_type == r2_staticBody ? m_staticBodies : m_bodies, body);
    --m_bodyCount;
    body->~r2Body();
    m_blockAllocator.Free(body, sizeof(r2Body));
}

// Walking one body's list is enough, since a contact is linked to both of its bodies. Nothing is
// destroyed here; the contacts are only marked.
void r2World::FlagContactsBetween(r2Body* bodyA, r2Body* bodyB)
{
    for (r2ContactEdge* edge = bodyB->m_contactList; edge != nullptr; edge = edge->next)
        if (edge->other == bodyA)
            edge->contact->FlagForFiltering();
}

r2Joint* r2World::CreateJoint(const r2JointDef* def)
{
    if (IsLocked())
        return nullptr;
    r2Joint* joint = r2Joint::Create(def, &m_blockAllocator);
    if (joint == nullptr)
        return nullptr;

    joint->m_prev = nullptr;
    joint->m_next = m_jointList;
    if (m_jointList != nullptr)
        m_jointList->m_prev = joint;
    m_jointList = joint;
    ++m_jointCount;

    // Links an edge stored inside the joint at the head of the body's joint list, so no extra
    // allocation is made.
    auto link = [joint](r2JointEdge& edge, r2Body* body, r2Body* other) {
        edge.joint = joint;
        edge.other = other;
        edge.prev = nullptr;
        edge.next = body->m_jointList;
        if (body->m_jointList != nullptr)
            body->m_jointList->prev = &edge;
        body->m_jointList = &edge;
    };
    link(joint->m_edgeA, joint->m_bodyA, joint->m_bodyB);
    link(joint->m_edgeB, joint->m_bodyB, joint->m_bodyA);

    // Contacts between the two bodies may predate the joint and have to be filtered again now that
    // it forbids them.
    if (!def->collideConnected)
        FlagContactsBetween(joint->m_bodyA, joint->m_bodyB);
    return joint;
}

void r2World::DestroyJoint(r2Joint* joint)
{
    if (IsLocked())
        return;
    // Copied, like the body pointers below, because it is needed after the joint has been freed.
    const bool collideConnected = joint->m_collideConnected;

    if (joint->m_prev != nullptr)
        joint->m_prev->m_next = joint->m_next;
    if (joint->m_next != nullptr)
        joint->m_next->m_prev = joint->m_prev;
    if (joint == m_jointList)
        m_jointList = joint->m_next;

    r2Body* bodyA = joint->m_bodyA;
    r2Body* bodyB = joint->m_bodyB;
    bodyA->SetAwake(true);
    bodyB->SetAwake(true);

    auto unlink = [](r2JointEdge& edge, r2Body* body) {
        if (edge.prev != nullptr)
            edge.prev->next = edge.next;
        if (edge.next != nullptr)
            edge.next->prev = edge.prev;
        if (&edge == body->m_jointList)
            body->m_jointList = edge.next;
        edge.prev = nullptr;
        edge.next = nullptr;
    };
    unlink(joint->m_edgeA, bodyA);
    unlink(joint->m_edgeB, bodyB);

    r2Joint::Destroy(joint, &m_blockAllocator);
    --m_jointCount;

    // Runs after the unlinking, so a later filter pass no longer finds this joint between the
    // bodies.
    if (!collideConnected)
        FlagContactsBetween(bodyA, bodyB);
}

namespace
{
// Reports the fixture behind each proxy whose box the broad phase finds. No exact shape test is
// made, and a fixture with several proxies can be reported more than once.
struct R2WorldQueryWrapper
{
    bool QueryCallback(int32_t proxyId)
    {
        auto* proxy = static_cast<r2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        return callback->ReportFixture(proxy->fixture);
    }
    const r2BroadPhase* broadPhase;
    r2QueryCallback* callback;
};

struct R2WorldProxyQueryWrapper
{
    bool QueryCallback(int32_t proxyId)
    {
        return callback->ReportProxy(static_cast<r2FixtureProxy*>(broadPhase->GetUserData(proxyId)));
    }
    const r2BroadPhase* broadPhase;
    r2QueryProxyCallback* callback;
};

struct R2WorldRayCastWrapper
{
    float RayCastCallback(const r2RayCastInput& input, int32_t proxyId)
    {
        auto* proxy = static_cast<r2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        r2Fixture* fixture = proxy->fixture;
        r2RayCastOutput output;
        // A miss returns the current limit, so the cast goes on with its length unchanged.
        if (!fixture->m_shape->RayCast(&output, input, fixture->m_body->GetTransform(), proxy->childIndex))
            return input.maxFraction;
        const float fraction = output.fraction;
        // With p1 (0, 0), p2 (10, 0) and a fraction of 0.25 the point is (2.5, 0).
        const r2Vec2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
        return callback->ReportFixture(fixture, point, output.normal, fraction);
    }
    const r2BroadPhase* broadPhase;
    r2RayCastCallback* callback;
};
} // namespace

void r2World::QueryAABB(r2QueryCallback* callback, const r2AABB& aabb) const
{
    R2WorldQueryWrapper wrapper{&m_contactManager.m_broadPhase, callback};
    m_contactManager.m_broadPhase.Query(&wrapper, aabb);
}

void r2World::QueryAABBProxies(r2QueryProxyCallback* callback, const r2AABB& aabb) const
{
    R2WorldProxyQueryWrapper wrapper{&m_contactManager.m_broadPhase, callback};
    m_contactManager.m_broadPhase.Query(&wrapper, aabb);
}

void r2World::RayCast(r2RayCastCallback* callback, const r2Vec2& point1, const r2Vec2& point2) const
{
    R2WorldRayCastWrapper wrapper{&m_contactManager.m_broadPhase, callback};
    r2RayCastInput input;
    input.p1 = point1;
    input.p2 = point2;
    // A limit of 1 covers the whole segment from point1 to point2, and reported fractions are
    // relative to it.
    input.maxFraction = 1.0f;
    m_contactManager.m_broadPhase.RayCast(&wrapper, input);
}
