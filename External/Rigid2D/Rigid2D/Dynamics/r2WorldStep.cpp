/*
 * Advances the world by one time step. Step updates the contacts, has Solve gather awake bodies
 * into islands and move them, has SolveTOI resolve the impacts of continuous contacts one at a
 * time from the earliest on, and then refreshes the sensor contacts. Several phases have a
 * job-based twin, chosen by r2UseJobsForPhase. The phases share marks on bodies, contacts and
 * joints: the island flag says an object has already been gathered, and the impact flag says a
 * contact's stored impact time still holds. Each phase depends on these being cleared at the right
 * moment.
 */
#include "External/Rigid2D/Rigid2D/Collision/r2Distance.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2Joint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Island.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2WorldCallbacks.h"
#include "External/Rigid2D/Rigid2D/Jobs/r2WorldJobs.h"

namespace r2WorldStepDetail
{
// A contact takes part in at most this many impact events per step.
constexpr int32_t kMaxToiEventsPerContact = 8;

// A static body never counts as active, even if its awake flag is set, so it cannot keep a contact
// with a sleeping body in play.
bool IsActiveBody(const r2Body* body)
{
    return body->IsAwake() && body->GetType() != r2_staticBody;
}

bool IsSensorContact(const r2Contact* contact)
{
    return contact->GetFixtureA()->m_isSensor || contact->GetFixtureB()->m_isSensor;
}

// The contact's impact time as a fraction of the whole step, or 1 when the
// two sweeps never meet.
float ComputeImpactAlpha(r2Contact* contact)
{
    r2Fixture* fixtureA = contact->GetFixtureA();
    r2Fixture* fixtureB = contact->GetFixtureB();
    r2Body* bodyA = fixtureA->GetBody();
    r2Body* bodyB = fixtureB->GetBody();

    // An earlier impact may have advanced one body and not the other, so both sweeps need a common
    // start before their motion can be compared.
    const float alpha0 = r2BringSweepsToOneStart(bodyA->m_sweep, bodyB->m_sweep);
    return r2ContactImpactAlpha(contact, bodyA->m_sweep, bodyB->m_sweep, alpha0);
}

// The transform follows from the sweep, so both have to be put back together.
void RestoreSweep(r2Body* body, const r2Sweep& sweep)
{
    body->m_sweep = sweep;
    body->SynchronizeTransform();
}

// The continuous contact with the earliest impact (the first of equal ones).
r2ImpactCandidate FindEarliestImpact(r2World& world)
{
    if (r2UseJobsForPhase())
        return r2FindMinimumContactOnJobs(world);
    r2ImpactCandidate earliest{nullptr, 1.0f};
    for (r2Contact* contact : world.m_contactManager.m_continuousContacts)
    {
        // SolveTOI builds a new island for each impact, so positions left from the last one are
        // dropped.
        contact->m_islandIndexA = contact->m_islandIndexB = -1;
        if (!contact->IsEnabled() || contact->m_toiCount > kMaxToiEventsPerContact)
            continue;
        float alpha;
        if ((contact->m_flags & r2Contact::kToiFlag) != 0)
        {
            // The time was computed in an earlier search and neither body has moved since, so the
            // costly sweep test is not repeated.
            alpha = contact->m_toi;
        }
        else
        {
            if (IsSensorContact(contact))
                continue;
            r2Body* bodyA = contact->GetFixtureA()->GetBody();
            r2Body* bodyB = contact->GetFixtureB()->GetBody();
            if (!IsActiveBody(bodyA) && !IsActiveBody(bodyB))
                continue;
            // At least one of the two bodies must be a bullet for the pair to be tested for
            // impact.
            if (((bodyA->m_flags | bodyB->m_flags) & r2Body::kBulletFlag) == 0)
                continue;
            alpha = ComputeImpactAlpha(contact);
            contact->m_toi = alpha;
            contact->m_flags |= r2Contact::kToiFlag;
        }
        // The strict comparison keeps the first of equal times: with 0.6, 0.3 and 0.3 the second
        // contact wins.
        if (earliest.contact == nullptr || alpha < earliest.alpha)
            earliest = {contact, alpha};
    }
    return earliest;
}

void SynchronizeImpactIsland(r2World& world, r2Island& island)
{
    if (r2UseJobsForPhase())
    {
        r2SynchronizeContinuousFixturesOnJobs(world, island.m_bodies, island.m_bodyCount);
        return;
    }
    for (int32_t i = 0; i < island.m_bodyCount; ++i)
    {
        r2Body* body = island.m_bodies[i];
        // Cleared for static and kinematic bodies too, so that each can join the island of a later
        // impact.
        body->m_flags &= static_cast<uint16_t>(~r2Body::kIslandFlag);
        if (body->GetType() != r2_dynamicBody)
            continue;
        body->SynchronizeFixtures();
        // The body has moved, so the impact times stored on its contacts are out of date. Dropping
        // the flag makes the next search compute them again, while contacts of untouched bodies
        // keep theirs.
        for (r2ContactEdge* edge = body->m_contactList; edge != nullptr; edge = edge->next)
            edge->contact->m_flags &= ~(r2Contact::kToiFlag | r2Contact::kIslandFlag);
    }
}

void FindNewContacts(r2World& world)
{
    if (r2UseJobsForPhase())
        r2FindNewContactsOnJobs(world);
    else
        world.m_contactManager.FindNewContacts();
}

void UpdateTriggerContacts(r2World& world)
{
    if (r2UseJobsForPhase())
    {
        r2UpdateTriggerContactsOnJobs(world);
        return;
    }
    r2ContactManager& manager = world.m_contactManager;
    for (r2Contact* contact = manager.m_contactList; contact != nullptr; contact = contact->GetNext())
    {
        if (!contact->IsEnabled() || !IsSensorContact(contact))
            continue;
        // A sensor contact between two resting or static bodies keeps its last state.
        if (IsActiveBody(contact->GetFixtureA()->GetBody()) || IsActiveBody(contact->GetFixtureB()->GetBody()))
            contact->Update(manager.m_contactListener);
    }
}

// Every body of the world, through its two arrays: independent loads where the
// body list would chase one pointer after another.
template <class Visit>
void ForEachBody(r2World& world, const Visit& visit)
{
    for (r2Body* body : world.m_bodies)
        visit(body);
    for (r2Body* body : world.m_staticBodies)
        visit(body);
}

void ClearForces(r2World& world)
{
    if (r2UseJobsForPhase())
    {
        r2ClearForcesOnJobs(world);
        return;
    }
    ForEachBody(world, [](r2Body* body) {
        body->m_force.SetZero();
        body->m_torque = 0.0f;
    });
}

void ClearIslandFlags(r2World& world)
{
    // The complement is an int, so the mask is cast back to the width of the body's flags.
    ForEachBody(world, [](r2Body* body) {
        body->m_flags &= static_cast<uint16_t>(~(r2Body::kIslandFlag | r2Body::kHoldAsleepFlag));
    });
    for (r2Contact* contact = world.m_contactManager.m_contactList; contact != nullptr; contact = contact->GetNext())
        contact->m_flags &= ~r2Contact::kIslandFlag;
    for (r2Joint* joint = world.GetJointList(); joint != nullptr; joint = joint->m_next)
        joint->m_islandFlag = false;
}

void SynchronizeSolvedFixtures(r2World& world)
{
    // The island flag still set on a non-static body means that this step solved it; the others
    // have not moved and keep their proxies.
    for (r2Body* body : world.m_bodies)
    {
        if ((body->m_flags & r2Body::kIslandFlag) != 0)
            body->SynchronizeFixtures();
    }
}
} // namespace r2WorldStepDetail

using namespace r2WorldStepDetail;

void r2World::Step(int32_t velocityIterations, int32_t positionIterations, float dt)
{
    // Fixtures added since the last step get their contacts before the collide phase below. This
    // happens before the lock is taken.
    if ((m_flags & kNewFixtureFlag) != 0)
    {
        FindNewContacts(*this);
        m_flags &= ~kNewFixtureFlag;
    }
    // From here on, creating or destroying bodies and joints is refused, including from contact
    // callbacks, because the phases hold pointers into the world's lists.
    m_flags |= kLockedFlag;

    r2TimeStep step;
    step.dt = dt;
    step.inv_dt = dt > 0.0f ? 1.0f / dt : 0.0f;
    // A previous step of 0.02 and one of 0.01 now give 50 * 0.01 = 0.5.
    step.dtRatio = m_inv_dt0 * dt;
    step.velocityIterations = velocityIterations;
    step.positionIterations = positionIterations;
    step.warmStarting = m_warmStarting;

    if (r2UseJobsForPhase())
    {
        r2CollideOnJobs(*this);
    }
    else
    {
        m_contactManager.Collide(m_contactManager.m_discreteContacts);
        m_contactManager.Collide(m_contactManager.m_continuousContacts);
    }

    // While sub-stepping is still working through the impacts of an earlier solve, m_stepComplete
    // is false and the bodies must not be integrated again.
    if (m_stepComplete && dt > 0.0f)
        Solve(step);
    if (m_continuousPhysics && dt > 0.0f)
        SolveTOI(step);
    // A step of zero length leaves the stored rate alone, so the next ratio still refers to the
    // last real step.
    if (dt > 0.0f)
        m_inv_dt0 = step.inv_dt;

    // Comes after both solves, which need the forces. With the flag off, forces carry over into
    // the next step.
    if ((m_flags & kClearForcesFlag) != 0)
        ClearForces(*this);

    // Sensors see the positions the solve produced.
    UpdateTriggerContacts(*this);

    m_flags &= ~kLockedFlag;
}

void r2World::Solve(const r2TimeStep& step)
{
    if (r2UseJobsForPhase())
    {
        r2SolveOnJobs(*this, step);
        return;
    }
    r2ContactManager& manager = m_contactManager;
    const int32_t contactCapacity =
        static_cast<int32_t>(manager.m_discreteContacts.size() + manager.m_continuousContacts.size());
    // Sized for the worst case of one island holding everything, so Add needs no growth and the
    // same arrays serve every island in turn.
    r2Island island(m_bodyCount, contactCapacity, m_jointCount, &m_stackAllocator, manager.m_contactListener, this);
    m_islandCount = 0;

    ClearIslandFlags(*this);

    // One slot per body is enough, because a body is flagged when it is pushed and so enters the
    // stack at most once per island.
    const int32_t stackBytes = m_bodyCount * static_cast<int32_t>(sizeof(r2Body*));
    auto** stack = static_cast<r2Body**>(m_stackAllocator.Allocate(stackBytes));
    // Only non-static bodies start an island; static ones are reached through contacts and joints.
    for (r2Body* seed : m_bodies)
    {
        if ((seed->m_flags & r2Body::kIslandFlag) != 0 || !seed->IsAwake() || !seed->IsActive())
            continue;

        // A body without contacts or joints is an island of its own.
        if (seed->m_contactList == nullptr && seed->m_jointList == nullptr)
        {
            seed->m_flags |= r2Body::kIslandFlag;
            seed->m_islandIndex = -1;
            r2SolveLoneBody(seed, step, m_gravity, m_allowSleep);
            ++m_islandCount;
            continue;
        }

        // Gathers depth first everything connected to the seed through touching contacts and
        // joints.
        island.Clear();
        int32_t stackCount = 0;
        stack[stackCount++] = seed;
        seed->m_flags |= r2Body::kIslandFlag;
        while (stackCount > 0)
        {
            r2Body* body = stack[--stackCount];
            island.Add(body);
            // The search stops at a static body. Otherwise all objects resting on one floor would
            // merge into a single island.
            if (body->GetType() == r2_staticBody)
                continue;
            // A sleeping body reached from an awake one is woken, so only the seed has to be
            // awake.
            body->m_flags |= r2Body::kAwakeFlag;

            for (r2ContactEdge* edge = body->m_contactList; edge != nullptr; edge = edge->next)
            {
                r2Contact* contact = edge->contact;
                if ((contact->m_flags & r2Contact::kIslandFlag) != 0 || !contact->IsEnabled() ||
                    !contact->IsTouching() || IsSensorContact(contact))
                    continue;
                // Kinematic bodies against static or kinematic ones are never solved.
                if (contact->GetFixtureA()->GetBody()->GetType() != r2_dynamicBody &&
                    contact->GetFixtureB()->GetBody()->GetType() != r2_dynamicBody)
                    continue;
                island.Add(contact);
                // Both bodies list this contact, so the mark keeps it from being added again from
                // the other side.
                contact->m_flags |= r2Contact::kIslandFlag;
                r2Body* other = edge->other;
                if ((other->m_flags & r2Body::kIslandFlag) != 0)
                    continue;
                stack[stackCount++] = other;
                other->m_flags |= r2Body::kIslandFlag;
            }

            for (r2JointEdge* edge = body->m_jointList; edge != nullptr; edge = edge->next)
            {
                r2Joint* joint = edge->joint;
                r2Body* other = edge->other;
                // A joint to an inactive body stays out of the island and is not solved.
                if (joint->m_islandFlag || !other->IsActive())
                    continue;
                island.Add(joint);
                joint->m_islandFlag = true;
                if ((other->m_flags & r2Body::kIslandFlag) != 0)
                    continue;
                stack[stackCount++] = other;
                other->m_flags |= r2Body::kIslandFlag;
            }
        }

        // The gathering must be finished first, since contacts and joints find their bodies
        // through these positions.
        island.PrepareIndices();
        island.Solve(step, m_gravity, m_allowSleep);
        ++m_islandCount;

        for (int32_t i = 0; i < island.m_bodyCount; ++i)
        {
            r2Body* body = island.m_bodies[i];
            body->m_islandIndex = -1;
            // Frees a static body to join further islands in this step. Moving bodies keep the
            // flag, which stops them from seeding again and tells SynchronizeSolvedFixtures whom
            // to update.
            if (body->GetType() == r2_staticBody)
                body->m_flags &= static_cast<uint16_t>(~r2Body::kIslandFlag);
        }
    }
    // The island took its arrays before this stack, so the stack goes back first, in reverse order
    // of allocation.
    m_stackAllocator.Free(stack);

    // Proxies have to follow the new positions before the search for new contacts can see the
    // right overlaps.
    SynchronizeSolvedFixtures(*this);
    manager.FindNewContacts();
}

void r2World::SolveTOI(const r2TimeStep& step)
{
    r2ContactManager& manager = m_contactManager;
    // Impact islands hold no joints, hence the joint capacity of 0.
    r2Island island(2 * r2::kMaxTOIContacts, r2::kMaxTOIContacts, 0, &m_stackAllocator, manager.m_contactListener,
                    this);
    m_toiIslandCount = 0;

    // Stored impact times and counts are reset only at the start of a full step; a resumed
    // sub-step goes on with those it has.
    if (m_stepComplete && r2UseJobsForPhase())
    {
        r2ClearContinuousFlagsOnJobs(*this);
    }
    else if (m_stepComplete)
    {
        ForEachBody(*this, [](r2Body* body) {
            body->m_flags &= static_cast<uint16_t>(~r2Body::kIslandFlag);
            body->m_sweep.alpha0 = 0.0f;
            body->m_islandIndex = -1;
        });
        for (r2Contact* contact : manager.m_continuousContacts)
        {
            contact->m_islandIndexA = contact->m_islandIndexB = -1;
            contact->m_flags &= ~(r2Contact::kToiFlag | r2Contact::kIslandFlag);
            contact->m_toiCount = 0;
            contact->m_toi = 1.0f;
        }
    }

    while (!manager.m_continuousContacts.empty())
    {
        const r2ImpactCandidate earliest = FindEarliestImpact(*this);
        r2Contact* const minContact = earliest.contact;
        const float minAlpha = earliest.alpha;

        // Also ends the loop when the impact lies practically at the step's end. The time left is
        // therefore above zero, which the division for subStep.inv_dt relies on.
        if (minContact == nullptr || minAlpha > 1.0f - 10.0f * r2::kEpsilon)
        {
            m_stepComplete = true;
            return;
        }

        r2Body* bodyA = minContact->GetFixtureA()->GetBody();
        r2Body* bodyB = minContact->GetFixtureB()->GetBody();
        // Advance changes the sweeps, so they are saved in case the contact turns out not to
        // touch.
        const r2Sweep backupA = bodyA->m_sweep;
        const r2Sweep backupB = bodyB->m_sweep;
        bodyA->Advance(minAlpha);
        bodyB->Advance(minAlpha);
        minContact->Update(manager.m_contactListener);
        // The stored time has been used up, so the contact must be computed again if it is still a
        // candidate.
        minContact->m_flags &= ~r2Contact::kToiFlag;
        ++minContact->m_toiCount;
        if (!minContact->IsEnabled() || !minContact->IsTouching())
        {
            // The search skips disabled contacts, so this one is not picked again at once and the
            // loop can move on.
            minContact->SetEnabled(false);
            RestoreSweep(bodyA, backupA);
            RestoreSweep(bodyB, backupB);
            continue;
        }

        bodyA->SetAwake(true);
        bodyB->SetAwake(true);
        island.Clear();
        // These two go in first, which gives them the positions 0 and 1 passed to SolveTOI below.
        island.Add(bodyA);
        island.Add(bodyB);
        island.Add(minContact);
        bodyA->m_flags |= r2Body::kIslandFlag;
        bodyB->m_flags |= r2Body::kIslandFlag;
        minContact->m_flags |= r2Contact::kIslandFlag;

        // Adds only the direct neighbours of the two bodies, without following the neighbours' own
        // contacts.
        for (r2Body* body : {bodyA, bodyB})
        {
            if (body->GetType() != r2_dynamicBody)
                continue;
            for (r2ContactEdge* edge = body->m_contactList; edge != nullptr; edge = edge->next)
            {
                // The arrays have a fixed size here, so contacts beyond the capacity are left out
                // of this impact.
                if (island.m_bodyCount == island.m_bodyCapacity || island.m_contactCount == island.m_contactCapacity)
                    break;
                r2Contact* contact = edge->contact;
                if ((contact->m_flags & r2Contact::kIslandFlag) != 0)
                    continue;
                r2Body* other = edge->other;
                // Two dynamic bodies are paired only if one is a bullet; static and kinematic
                // neighbours are always considered.
                if (other->GetType() == r2_dynamicBody && ((body->m_flags | other->m_flags) & r2Body::kBulletFlag) == 0)
                    continue;
                if (IsSensorContact(contact))
                    continue;

                const r2Sweep backup = other->m_sweep;
                // A body already in the island stands at the impact time, so only a newcomer is
                // brought there.
                if ((other->m_flags & r2Body::kIslandFlag) == 0)
                    other->Advance(minAlpha);
                contact->Update(manager.m_contactListener);
                if (!contact->IsEnabled() || !contact->IsTouching())
                {
                    // Without a touch the neighbour takes no part and must not stay moved. For a
                    // body already in the island the saved sweep equals the current one.
                    RestoreSweep(other, backup);
                    continue;
                }
                contact->m_flags |= r2Contact::kIslandFlag;
                island.Add(contact);
                if ((other->m_flags & r2Body::kIslandFlag) != 0)
                    continue;
                other->m_flags |= r2Body::kIslandFlag;
                if (other->GetType() != r2_staticBody)
                    other->SetAwake(true);
                island.Add(other);
            }
        }

        r2TimeStep subStep;
        // Only the time after the impact is left to solve: an impact at 0.25 of a 0.02 step leaves
        // 0.015.
        subStep.dt = (1.0f - minAlpha) * step.dt;
        subStep.inv_dt = 1.0f / subStep.dt;
        subStep.dtRatio = 1.0f;
        subStep.positionIterations = r2::kTOIPositionIterations;
        subStep.velocityIterations = step.velocityIterations;
        subStep.warmStarting = false;
        island.PrepareIndices();
        island.SolveTOI(subStep, 0, 1);
        ++m_toiIslandCount;

        // Must precede the next search, which would otherwise reuse impact times from before these
        // bodies moved.
        SynchronizeImpactIsland(*this, island);

        // The moved bodies may now overlap others, and those pairs can bring further impacts
        // within this same step.
        FindNewContacts(*this);
        // With sub-stepping on, one impact is handled per call, and the next Step resumes here
        // without a new discrete solve.
        if (m_subStepping)
        {
            m_stepComplete = false;
            return;
        }
    }
    // Reached when the world has no continuous contacts, so the next step starts afresh.
    m_stepComplete = true;
}
