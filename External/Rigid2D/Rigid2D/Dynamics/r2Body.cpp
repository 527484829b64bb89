/*
 * Keeps a body's flags, pose and mass consistent with its fixtures, contacts and owner. The
 * transform places the body's origin while the sweep follows its centre of mass, so a change to
 * one must be carried to the other through the local centre. Changes to fixtures, type or fixed
 * rotation lead to ResetMassData, which also consults the owner. Operations that alter proxies or
 * mass belong between steps: some return early while the world is locked, others assert.
 */
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"

#include <cassert>
#include <new>
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2Joint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2BodyOwner.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"

r2Body::r2Body(const r2BodyDef* def, r2World* world)
{
    m_flags = 0;
    if (def->bullet)
        m_flags |= kBulletFlag;
    if (def->fixedRotation)
        m_flags |= kFixedRotationFlag;
    if (def->allowSleep)
        m_flags |= kAutoSleepFlag;
    // A static body is never awake, whatever its definition asks.
    if (!def->awake)
        m_flags |= kHoldAsleepFlag;
    else if (def->type != r2_staticBody)
        m_flags |= kAwakeFlag;
    if (def->active)
        m_flags |= kActiveFlag;

    m_world = world;
    m_xf.p = def->position;
    m_xf.q.Set(def->angle);
    m_sweep.localCenter.SetZero();
    // There are no fixtures yet, so the centre of mass coincides with the body's origin.
    m_sweep.c0 = m_xf.p;
    m_sweep.c = m_xf.p;
    m_sweep.a0 = def->angle;
    m_sweep.a = def->angle;
    m_sweep.alpha0 = 0.0f;

    m_jointList = nullptr;
    m_contactList = nullptr;
    m_prev = nullptr;
    m_next = nullptr;

    m_linearVelocity = def->linearVelocity;
    m_angularVelocity = def->angularVelocity;
    m_linearDamping = def->linearDamping;
    m_angularDamping = def->angularDamping;
    m_gravityScale = def->gravityScale;
    m_force.SetZero();
    m_torque = 0.0f;
    m_sleepTime = 0.0f;

    m_type = def->type;
    // A dynamic body has unit mass until a reset computes another. The inverse can be copied from
    // the mass because 1 and 0 are the only values here.
    m_mass = m_type == r2_dynamicBody ? 1.0f : 0.0f;
    m_invMass = m_mass;
    m_I = 0.0f;
    m_invI = 0.0f;

    m_userData = def->userData;
    m_owner = def->owner;
    m_fixtureList = nullptr;
    m_fixtureCount = 0;
    m_islandIndex = -1;
    m_arrayIndex = -1;
}

r2Fixture* r2Body::CreateFixture(const r2FixtureDef* def, bool resetMass)
{
    if (m_world->IsLocked())
        return nullptr;
    r2BlockAllocator* allocator = &m_world->m_blockAllocator;
    // The memory comes from the world's block allocator, so DestroyFixture must run the destructor
    // by hand and give back the same size.
    r2Fixture* fixture = new (allocator->Allocate(sizeof(r2Fixture))) r2Fixture();
    fixture->Create(allocator, this, def);
    // An inactive body has no proxies; SetActive creates them for all its fixtures later.
    if (IsActive())
        fixture->CreateProxies(&m_world->m_contactManager.m_broadPhase, m_xf);
    fixture->m_next = m_fixtureList;
    m_fixtureList = fixture;
    ++m_fixtureCount;
    if (resetMass && fixture->m_density > 0.0f)
        ResetMassData();
    m_world->m_flags |= r2World::kNewFixtureFlag;
    return fixture;
}

void r2Body::DestroyFixture(r2Fixture* fixture, bool resetMass)
{
    if (m_world->IsLocked() || fixture == nullptr || fixture->m_body != this)
        return;
    // Walking the links rather than the fixtures makes the head no special case. To remove B from
    // A, B, C, link ends at A's m_next, which then receives C.
    r2Fixture** link = &m_fixtureList;
    while (*link != nullptr && *link != fixture)
        link = &(*link)->m_next;
    if (*link == nullptr)
        return;
    *link = fixture->m_next;

    r2ContactEdge* edge = m_contactList;
    while (edge != nullptr)
    {
        // The next edge is read first, because destroying the contact takes this edge with it.
        r2ContactEdge* next = edge->next;
        r2Contact* contact = edge->contact;
        if (contact->GetFixtureA() == fixture || contact->GetFixtureB() == fixture)
            m_world->m_contactManager.Destroy(contact);
        edge = next;
    }

    r2BlockAllocator* allocator = &m_world->m_blockAllocator;
    // Proxies go before the fixture's storage, since their broad-phase ids are kept in the array
    // that Destroy frees.
    fixture->DestroyProxies(&m_world->m_contactManager.m_broadPhase);
    fixture->Destroy(allocator);
    fixture->~r2Fixture();
    allocator->Free(fixture, sizeof(r2Fixture));
    --m_fixtureCount;
    if (resetMass)
        ResetMassData();
}

void r2Body::DestroyContacts()
{
    r2ContactEdge* edge = m_contactList;
    while (edge != nullptr)
    {
        r2ContactEdge* next = edge->next;
        m_world->m_contactManager.Destroy(edge->contact);
        edge = next;
    }
    m_contactList = nullptr;
}

void r2Body::SetType(r2BodyType type)
{
    if (m_world->IsLocked() || m_type == type)
        return;

    // The body changes arrays only when it crosses the static boundary; a switch between kinematic
    // and dynamic leaves it where it is.
    if (m_type == r2_staticBody)
        m_world->MoveBodyToArray(this, false);
    m_type = type;
    ResetMassData();

    if (m_type == r2_staticBody)
    {
        m_linearVelocity.SetZero();
        m_angularVelocity = 0.0f;
        // The sweep is collapsed onto its end, so the boxes built next cover the resting pose and
        // not the path of the last step.
        m_sweep.c0 = m_sweep.c;
        m_sweep.a0 = m_sweep.a;
        SynchronizeFixtures();
        m_world->MoveBodyToArray(this, true);
    }

    // For a body that has just become static this takes SetAwake's other branch and clears the
    // awake flag.
    SetAwake(true);
    m_force.SetZero();
    m_torque = 0.0f;

    DestroyContacts();
    r2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    // The old contacts are gone, so the proxies are touched to let the broad phase pair them again
    // under the new type.
    for (r2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
        for (int32_t i = 0; i < f->m_proxyCount; ++i)
            broadPhase->TouchProxy(f->m_proxies[i].proxyId);
}

void r2Body::SetActive(bool flag)
{
    // Reached only between steps: proxies and contacts change under it.
    assert(!m_world->IsLocked() && "SetActive while the world steps");
    if (flag == IsActive())
        return;
    r2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    if (flag)
    {
        m_flags |= kActiveFlag;
        for (r2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
            f->CreateProxies(broadPhase, m_xf);
        return;
    }
    // The fixtures stay in the list without proxies, so activating the body again can rebuild them
    // from its current transform.
    m_flags &= static_cast<uint16_t>(~kActiveFlag);
    for (r2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
        f->DestroyProxies(broadPhase);
    DestroyContacts();
}

void r2Body::SetFixedRotation(bool flag)
{
    assert(!m_world->IsLocked() && "SetFixedRotation while the world steps");
    if (flag == IsFixedRotation())
        return;
    if (flag)
        m_flags |= kFixedRotationFlag;
    else
        m_flags &= static_cast<uint16_t>(~kFixedRotationFlag);
    // Spin is dropped in both directions of the change, and the reset below then clears or
    // restores the inertia.
    m_angularVelocity = 0.0f;
    ResetMassData();
}

void r2Body::SetTransform(const r2Vec2& position, float angle)
{
    if (m_world->IsLocked())
        return;
    m_xf.q.Set(angle);
    m_xf.p = position;
    // The centre is derived from the new transform, so that must be set first. At position (5, 0),
    // a quarter turn and local centre (1, 0), it lands on (5, 1).
    m_sweep.c = r2Mul(m_xf, m_sweep.localCenter);
    m_sweep.a = angle;
    m_sweep.c0 = m_sweep.c;
    m_sweep.a0 = angle;
    r2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    // Passing the same transform twice gives zero displacement, so a teleport does not stretch the
    // boxes along the way.
    for (r2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
        f->Synchronize(broadPhase, m_xf, m_xf);
}

// Sums mass, weighted centre and inertia over the fixtures, lets the owner override each of them,
// then moves the sweep to the new centre without moving the body's origin.
void r2Body::ResetMassData()
{
    assert(!m_world->IsLocked() && "ResetMassData while the world steps");
    m_mass = 0.0f;
    m_invMass = 0.0f;
    m_I = 0.0f;
    m_invI = 0.0f;
    m_sweep.localCenter.SetZero();

    if (m_type == r2_staticBody || m_type == r2_kinematicBody)
    {
        m_sweep.c0 = m_xf.p;
        m_sweep.c = m_xf.p;
        m_sweep.a0 = m_sweep.a;
        return;
    }

    r2Vec2 localCenter;
    for (r2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
    {
        // Sensors and fixtures of zero density contribute neither mass nor inertia.
        if (f->m_density == 0.0f || f->m_isSensor)
            continue;
        r2MassData massData;
        f->m_shape->ComputeMass(&massData, f->m_density);
        f->m_mass = massData.mass;
        f->m_center = massData.center;
        f->m_I = massData.I;
        f->m_area = massData.area;
        m_mass += massData.mass;
        // Centres are weighted by mass and divided by the total afterwards: mass 1 at (0, 0) and
        // mass 3 at (4, 0) give (12, 0) / 4 = (3, 0).
        localCenter += massData.mass * massData.center;
        m_I += massData.I;
    }

    if (m_mass > 0.0f)
    {
        m_invMass = 1.0f / m_mass;
        localCenter *= m_invMass;
    }
    else
    {
        // Without any mass from shapes the body falls back to 1, which keeps the divisions below
        // finite.
        m_mass = 1.0f;
        m_invMass = 1.0f;
    }

    if (m_owner != nullptr && m_owner->GetUseAutoMass())
    {
        // The clamped mass goes to the owner before GetMass is asked below.
        m_mass = r2Clamp(m_mass, 0.0001f, 1000000.0f);
        m_owner->SetMass(m_mass);
    }
    const float computedMass = m_mass;
    const float ownerMass = m_owner != nullptr ? m_owner->GetMass() : computedMass;
    float explicitInertia = 0.0f;
    const bool hasExplicitInertia = m_owner != nullptr && m_owner->GetExplicitInertia(&explicitInertia);

    if (!IsFixedRotation())
    {
        if (m_I <= 0.0f)
        {
            m_I = hasExplicitInertia ? explicitInertia : 1.0f;
        }
        else
        {
            // The sum is about the body's origin and is shifted to the centre with the shapes' own
            // mass, then scaled to the owner's. With inertia 40, mass 4 and centre (3, 0) it
            // becomes 40 - 36 = 4; an owner mass of 8 doubles it to 8.
            m_I -= computedMass * r2Dot(localCenter, localCenter);
            m_I = hasExplicitInertia ? explicitInertia : m_I * (ownerMass / computedMass);
        }
        m_mass = ownerMass;
        m_invI = 1.0f / m_I;
        m_invMass = 1.0f / m_mass;
    }
    else
    {
        m_mass = ownerMass;
        m_invMass = 1.0f / m_mass;
        m_I = 0.0f;
        m_invI = 0.0f;
    }

    r2Vec2 explicitCenter;
    // An explicit centre takes over only now, because the shift above needs the centre that the
    // shapes produced.
    if (m_owner != nullptr && m_owner->GetExplicitCenterOfMass(&explicitCenter))
        localCenter = explicitCenter;

    const r2Vec2 oldCenter = m_sweep.c;
    m_sweep.localCenter = localCenter;
    m_sweep.c = r2Mul(m_xf, m_sweep.localCenter);
    m_sweep.c0 = m_sweep.c;
    // A spinning body's new centre moves at a different speed than the old one. At angular
    // velocity 2, a shift of (1, 0) adds (0, 2).
    m_linearVelocity += r2Cross(m_angularVelocity, m_sweep.c - oldCenter);

    // This comes last because the owner may change fixed rotation, which enters this method again.
    // SetFixedRotation returns early when the flag already matches, so repeating the same setting
    // ends the recursion.
    if (m_owner != nullptr)
        m_owner->ApplyConstraints();
}

void r2Body::SetAwake(bool flag)
{
    // A request to wake a static body falls through to the sleeping branch. Waking a body that is
    // already awake still restarts its sleep timer.
    if (flag && m_type != r2_staticBody)
    {
        m_flags |= kAwakeFlag;
        m_sleepTime = 0.0f;
        return;
    }
    m_flags &= static_cast<uint16_t>(~kAwakeFlag);
    m_sleepTime = 0.0f;
    m_linearVelocity.SetZero();
    m_angularVelocity = 0.0f;
    m_force.SetZero();
    m_torque = 0.0f;
}

bool r2Body::ShouldCollide(const r2Body* other) const
{
    if (m_type == r2_staticBody && other->m_type == r2_staticBody)
        return false;
    // One joint that forbids collision is enough, even if other joints between the same two bodies
    // allow it.
    for (r2JointEdge* edge = m_jointList; edge != nullptr; edge = edge->next)
        if (edge->other == other && !edge->joint->m_collideConnected)
            return false;
    return true;
}

void r2Body::SynchronizeTransform()
{
    // The rotation is set first because the origin is found by turning the local centre with it.
    m_xf.q.Set(m_sweep.a);
    m_xf.p = m_sweep.c - r2Mul(m_xf.q, m_sweep.localCenter);
}

void r2Body::SynchronizeFixtures()
{
    r2Transform xf1;
    // The transform stands for the sweep's end; a body that did not turn starts at its rotation.
    if (r2SameAngle(m_sweep.a0, m_sweep.a))
        xf1.q = m_xf.q;
    else
        xf1.q.Set(m_sweep.a0);
    xf1.p = m_sweep.c0 - r2Mul(xf1.q, m_sweep.localCenter);
    r2BroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (r2Fixture* f = m_fixtureList; f != nullptr; f = f->m_next)
        f->Synchronize(broadPhase, xf1, m_xf);
}

// The end of the sweep is pulled back to the advanced start, so nothing of the old motion is left.
// Fixtures are not synchronised here; their boxes stay as they were until SynchronizeFixtures is
// called.
void r2Body::Advance(float alpha)
{
    m_sweep.Advance(alpha);
    m_sweep.c = m_sweep.c0;
    m_sweep.a = m_sweep.a0;
    SynchronizeTransform();
}
