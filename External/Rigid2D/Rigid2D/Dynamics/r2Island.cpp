/*
 * Advances a group of bodies, with the contacts and joints among them, through one step. State is
 * copied from the bodies into position and velocity arrays, solved there and then written back.
 * Contacts and joints reach those arrays by index, so the indices must be prepared after the last
 * body is added and before solving. Solve handles the full step including sleep, while SolveTOI
 * handles a sub-step with contacts alone. The free functions do the same work on plain arrays or
 * ranges, without needing an island.
 */
#include "External/Rigid2D/Rigid2D/Dynamics/r2Island.h"

#include <cfloat>
#include <cmath>
#include "External/Rigid2D/Rigid2D/Common/r2StackAllocator.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2ContactSolver.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2Joint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2WorldCallbacks.h"
#include "External/Rigid2D/Rigid2D/Jobs/r2WorldJobs.h"

namespace r2IslandDetail
{
// Returns raw storage: no constructors run, so an element must be written before it is read.
template <typename T>
T* TakeArray(r2StackAllocator* allocator, int32_t count)
{
    return static_cast<T*>(allocator->Allocate(count * static_cast<int32_t>(sizeof(T))));
}

// One body's share of the passes below, inline so that a lone body's solve
// runs as one pass with its values in registers.
[[gnu::always_inline]] inline void IntegrateOne(r2Position& position, r2Velocity& velocity, float h,
                                                const r2Settings& settings)
{
    r2Vec2 v = velocity.v;
    float w = velocity.w;
    const r2Vec2 translation = h * v;
    const float translationSquared = r2Dot(translation, translation);
    // Limits the distance covered in one step by scaling the velocity and keeping its direction.
    // With a maximum of 2, h = 0.02 and speed 200 the body would move 4, so the speed becomes 100.
    // Comparing squares leaves the root to the rare case.
    if (translationSquared > settings.maxTranslationSquared)
        v = (settings.maxTranslation / std::sqrt(translationSquared)) * v;
    const float rotation = h * w;
    // Dividing by the absolute value keeps the sense of rotation.
    if (rotation * rotation > settings.maxRotationSquared)
        w *= settings.maxRotation / std::fabs(rotation);
    position.c += h * v;
    position.a += h * w;
    // The limited velocity is stored as well, so the body does not carry the excess into the next
    // step.
    velocity.v = v;
    velocity.w = w;
}

[[gnu::always_inline]] inline r2Velocity BeginBodySolve(r2Body* body, const r2Vec2& gravity, float h)
{
    r2Vec2 v = body->m_linearVelocity;
    float w = body->m_angularVelocity;
    // Static bodies never move; leaving them unwritten lets several solves read one at once.
    if (body->GetType() != r2_staticBody)
    {
        // The last step's end becomes this step's start, so the sweep spans exactly the motion
        // about to be computed.
        body->m_sweep.c0 = body->m_sweep.c;
        body->m_sweep.a0 = body->m_sweep.a;
    }
    // Only dynamic bodies respond to gravity, force, torque and damping; a kinematic body keeps
    // the velocity it was given.
    if (body->GetType() == r2_dynamicBody)
    {
        // Damping divides instead of subtracting, so even a huge value slows the body without
        // reversing it. With h = 0.02 and damping 5 the factor is 1 / 1.1, about 0.91.
        v = (1.0f / (1.0f + h * body->m_linearDamping)) *
            (v + h * (body->m_gravityScale * gravity + body->m_invMass * body->m_force));
        w = (w + h * body->m_invI * body->m_torque) / (1.0f + h * body->m_angularDamping);
    }
    return {v, w};
}

[[gnu::always_inline]] inline void StoreBody(r2Body* body, const r2Position& position, const r2Velocity& velocity)
{
    // The old angle is saved before it is overwritten, because the transform's rotation is rebuilt
    // only if the angle differs from it.
    const float previousAngle = body->m_sweep.a;
    body->m_sweep.c = position.c;
    body->m_sweep.a = position.a;
    body->m_linearVelocity = velocity.v;
    body->m_angularVelocity = velocity.w;
    body->SynchronizeTransformFrom(previousAngle);
}

// Moves a non-static body's sleep time on, or back to 0 when it moves or may
// not sleep; true when it rested.
[[gnu::always_inline]] inline bool AdvanceSleepTime(r2Body* body, float h, float linearTolSq, float angularTolSq)
{
    if ((body->m_flags & r2Body::kAutoSleepFlag) == 0 || body->m_angularVelocity * body->m_angularVelocity > angularTolSq ||
        r2Dot(body->m_linearVelocity, body->m_linearVelocity) > linearTolSq)
    {
        body->m_sleepTime = 0.0f;
        return false;
    }
    body->m_sleepTime += h;
    return true;
}

// Squares the tolerances once for a whole pass, so that speeds can be compared without taking
// roots.
struct SleepTolerances
{
    explicit SleepTolerances(const r2Settings& settings)
        : linearSq(settings.linearSleepTolerance * settings.linearSleepTolerance),
          angularSq(settings.angularSleepTolerance * settings.angularSleepTolerance)
    {
    }
    float linearSq;
    float angularSq;
};
} // namespace r2IslandDetail

using namespace r2IslandDetail;

r2Island::r2Island(int32_t bodyCapacity, int32_t contactCapacity, int32_t jointCapacity,
                   r2StackAllocator* allocator, r2ContactListener* listener, r2World* world)
    : m_allocator(allocator), m_listener(listener), m_world(world), m_bodyCapacity(bodyCapacity),
      m_contactCapacity(contactCapacity), m_jointCapacity(jointCapacity)
{
    using r2IslandDetail::TakeArray;
    // The arrays have fixed capacity and do not grow, so callers must give counts that cover
    // everything they add.
    m_bodies = TakeArray<r2Body*>(allocator, bodyCapacity);
    m_contacts = TakeArray<r2Contact*>(allocator, contactCapacity);
    m_joints = TakeArray<r2Joint*>(allocator, jointCapacity);
    m_velocities = TakeArray<r2Velocity>(allocator, bodyCapacity);
    m_positions = TakeArray<r2Position>(allocator, bodyCapacity);
}

r2Island::~r2Island()
{
    // A stack allocator takes blocks back in reverse order of allocation, so this sequence must
    // mirror the constructor.
    m_allocator->Free(m_positions);
    m_allocator->Free(m_velocities);
    m_allocator->Free(m_joints);
    m_allocator->Free(m_contacts);
    m_allocator->Free(m_bodies);
}

void r2Island::Add(r2Body* body)
{
    // The index doubles as the body's slot in the position and velocity arrays, until
    // r2PrepareIslandIndices copies it to the contacts and joints.
    body->m_islandIndex = m_bodyCount;
    m_bodies[m_bodyCount++] = body;
}

void r2PrepareIslandIndices(r2Body** bodies, int32_t bodyCount, r2Contact** contacts, int32_t contactCount,
                            r2Joint** joints, int32_t jointCount)
{
    for (int32_t i = 0; i < contactCount; ++i)
    {
        r2Contact* contact = contacts[i];
        contact->m_islandIndexA = contact->GetFixtureA()->GetBody()->m_islandIndex;
        contact->m_islandIndexB = contact->GetFixtureB()->GetBody()->m_islandIndex;
    }
    for (int32_t i = 0; i < jointCount; ++i)
    {
        r2Joint* joint = joints[i];
        joint->m_indexA = joint->m_bodyA->m_islandIndex;
        joint->m_indexB = joint->m_bodyB->m_islandIndex;
    }
    // Clearing comes last, since both loops above read the indices. From here on contacts and
    // joints carry their own copies, and the bodies hold no slot of this island.
    for (int32_t i = 0; i < bodyCount; ++i)
        bodies[i]->m_islandIndex = -1;
}

void r2Island::PrepareIndices()
{
    r2PrepareIslandIndices(m_bodies, m_bodyCount, m_contacts, m_contactCount, m_joints, m_jointCount);
}

void r2IntegratePositions(r2Position* positions, r2Velocity* velocities, int32_t count, float h)
{
    const r2Settings& settings = r2GetSettings();
    for (int32_t i = 0; i < count; ++i)
        IntegrateOne(positions[i], velocities[i], h, settings);
}

void r2Island::IntegratePositions(float h)
{
    r2IntegratePositions(m_positions, m_velocities, m_bodyCount, h);
}

r2Velocity r2BeginBodySolve(r2Body* body, const r2Vec2& gravity, float h)
{
    return BeginBodySolve(body, gravity, h);
}

float r2LeastSleepTime(r2Body** bodies, int32_t begin, int32_t end, float h)
{
    const SleepTolerances tolerances(r2GetSettings());
    // Stays at FLT_MAX when the range holds nothing but static bodies, so such bodies never keep
    // the others awake.
    float minSleepTime = FLT_MAX;
    for (int32_t i = begin; i < end; ++i)
    {
        r2Body* body = bodies[i];
        if (body->GetType() == r2_staticBody)
            continue;
        const bool rested = AdvanceSleepTime(body, h, tolerances.linearSq, tolerances.angularSq);
        // One moving body forces the result to 0, and later minimums cannot raise it. Resting
        // times 0.4 and 0.7 with a moving body between them give 0.4, 0, 0.
        minSleepTime = rested ? r2MinFloat(minSleepTime, body->m_sleepTime) : 0.0f;
    }
    return minSleepTime;
}

void r2Island::Solve(const r2TimeStep& step, const r2Vec2& gravity, bool allowSleep)
{
    const float h = step.dt;
    for (int32_t i = 0; i < m_bodyCount; ++i)
    {
        r2Body* body = m_bodies[i];
        // Forces enter the velocities here, but positions stay at the start of the step, so
        // constraints are solved before anything moves.
        m_velocities[i] = r2BeginBodySolve(body, gravity, h);
        m_positions[i] = {body->m_sweep.c, body->m_sweep.a};
    }

    // An island without contacts or joints has nothing to solve: its bodies only move.
    const bool positionSolved = m_contactCount == 0 && m_jointCount == 0 ? MoveUnconstrained(step) : SolveConstraints(step);
    if (allowSleep)
        r2SleepIfRested(m_bodies, m_bodyCount, h, positionSolved);
}

void r2SleepIfRested(r2Body** bodies, int32_t count, float h, bool positionSolved)
{
    const float minSleepTime = r2LeastSleepTime(bodies, 0, count, h);
    // Bodies fall asleep together or not at all. Unsolved positions veto it, because a body put to
    // sleep while still overlapping another would stay that way.
    if (count > 0 && minSleepTime >= r2GetSettings().timeToSleep && positionSolved)
    {
        for (int32_t i = 0; i < count; ++i)
            bodies[i]->SetAwake(false);
    }
}

void r2SolveLoneBody(r2Body* body, const r2TimeStep& step, const r2Vec2& gravity, bool allowSleep)
{
    // An island of one body without constraints, in one pass.
    const float h = step.dt;
    const r2Settings& settings = r2GetSettings();
    r2Velocity velocity = BeginBodySolve(body, gravity, h);
    r2Position position{body->m_sweep.c, body->m_sweep.a};
    IntegrateOne(position, velocity, h, settings);
    const bool isStatic = body->GetType() == r2_staticBody;
    // A static body is left unwritten here too, as other solves may be reading it.
    if (!isStatic)
        StoreBody(body, position, velocity);
    if (!allowSleep)
        return;
    // r2SleepIfRested for an island of this one body, inline.
    float minSleepTime = FLT_MAX;
    if (!isStatic)
    {
        const SleepTolerances tolerances(settings);
        const bool rested = AdvanceSleepTime(body, h, tolerances.linearSq, tolerances.angularSq);
        minSleepTime = rested ? r2MinFloat(minSleepTime, body->m_sleepTime) : 0.0f;
    }
    // With no constraints to solve, having any position iterations stands in for the solved flag
    // that r2SleepIfRested expects.
    if (minSleepTime >= settings.timeToSleep && step.positionIterations > 0)
        body->SetAwake(false);
}

bool r2Island::MoveUnconstrained(const r2TimeStep& step)
{
    IntegratePositions(step.dt);
    StoreBodies(false);
    // As with constraints, positions count as solved only where position iterations run.
    return step.positionIterations > 0;
}

bool r2Island::SolveConstraints(const r2TimeStep& step)
{
    const r2ContactSolverDef def = SolverDef(step);
    r2ContactSolver contactSolver(&def);
    contactSolver.InitializeVelocityConstraints();
    if (step.warmStarting)
        contactSolver.WarmStart();

    // Joints get the same arrays as the contact solver, so each sees the other's corrections at
    // once.
    const r2SolverData solverData{step, m_positions, m_velocities};
    for (int32_t i = 0; i < m_jointCount; ++i)
        m_joints[i]->InitVelocityConstraints(solverData);
    for (int32_t i = 0; i < step.velocityIterations; ++i)
    {
        // Contacts are solved after joints in each iteration, which gives them the last word where
        // the two conflict.
        for (int32_t j = 0; j < m_jointCount; ++j)
            m_joints[j]->SolveVelocityConstraints(solverData);
        contactSolver.SolveVelocityConstraints();
    }
    // Keeps the accumulated impulses with the contacts, where the next step can warm start from
    // them.
    contactSolver.StoreImpulses();

    // Positions move only now, with velocities that already respect the constraints; the loop
    // below removes the error that remains.
    IntegratePositions(step.dt);

    bool positionSolved = false;
    // Stops at the first pass in which everything is within tolerance. With zero iterations the
    // flag stays false, and the island cannot fall asleep in this step.
    for (int32_t i = 0; i < step.positionIterations; ++i)
    {
        const bool contactsOkay = contactSolver.SolvePositionConstraints();
        bool jointsOkay = true;
        // The call stands to the left of && so that every joint is corrected, even after an
        // earlier one has reported failure.
        for (int32_t j = 0; j < m_jointCount; ++j)
            jointsOkay = m_joints[j]->SolvePositionConstraints(solverData) && jointsOkay;
        if (contactsOkay && jointsOkay)
        {
            positionSolved = true;
            break;
        }
    }

    // Bodies are written back before the report, so a listener that looks at them sees the state
    // after the solve.
    StoreBodies(false);

    Report(contactSolver);

    return positionSolved;
}

// Corrects positions first and velocities afterwards, the reverse of SolveConstraints. Velocities
// are taken from the bodies as they are: forces and damping are not applied again, joints are not
// solved and there is no warm start.
void r2Island::SolveTOI(const r2TimeStep& subStep, int32_t toiIndexA, int32_t toiIndexB)
{
    for (int32_t i = 0; i < m_bodyCount; ++i)
    {
        const r2Body* body = m_bodies[i];
        m_positions[i] = {body->m_sweep.c, body->m_sweep.a};
        m_velocities[i] = {body->m_linearVelocity, body->m_angularVelocity};
    }

    const r2ContactSolverDef def = SolverDef(subStep);
    r2ContactSolver contactSolver(&def);
    for (int32_t i = 0; i < subStep.positionIterations; ++i)
    {
        if (contactSolver.SolveTOIPositionConstraints(toiIndexA, toiIndexB))
            break;
    }

    // The corrected poses of the two impact bodies become the start of their sweeps, so that later
    // sweeps begin from where they were separated.
    for (const int32_t index : {toiIndexA, toiIndexB})
    {
        m_bodies[index]->m_sweep.c0 = m_positions[index].c;
        m_bodies[index]->m_sweep.a0 = m_positions[index].a;
    }

    // Runs after the position pass because the velocity constraints are built from the positions
    // in the shared arrays.
    contactSolver.InitializeVelocityConstraints();
    for (int32_t i = 0; i < subStep.velocityIterations; ++i)
        contactSolver.SolveVelocityConstraints();

    // Jobs are used only above the configured number of bodies per job: with a setting of 50, an
    // island of 50 still runs inline and one of 51 is split off. The job call takes the place of
    // both integrating and storing.
    if (r2UseJobsForPhase() && m_bodyCount > r2GetSettings().jobOptions.m_IslandSolverBodiesPerJob)
    {
        r2IntegrateIslandPositionsOnJobs(*this, subStep.dt);
    }
    else
    {
        IntegratePositions(subStep.dt);
        StoreBodies(true);
    }

    Report(contactSolver);
}

r2ContactSolverDef r2Island::SolverDef(const r2TimeStep& step) const
{
    r2ContactSolverDef def;
    def.world = m_world;
    def.step = step;
    def.contacts = m_contacts;
    def.count = m_contactCount;
    def.positions = m_positions;
    def.velocities = m_velocities;
    def.allocator = m_allocator;
    return def;
}

// Works on the half-open range from begin to end, and all three arrays share one index. Disjoint
// ranges write different bodies, so they do not depend on each other.
void r2StoreIslandBodies(r2Body** bodies, const r2Position* positions, const r2Velocity* velocities, int32_t begin,
                         int32_t end, bool includeStatic)
{
    for (int32_t i = begin; i < end; ++i)
    {
        r2Body* body = bodies[i];
        if (!includeStatic && body->GetType() == r2_staticBody)
            continue;
        StoreBody(body, positions[i], velocities[i]);
    }
}

void r2Island::StoreBodies(bool includeStatic)
{
    r2StoreIslandBodies(m_bodies, m_positions, m_velocities, 0, m_bodyCount, includeStatic);
}

void r2Island::Report(const r2ContactSolver& solver)
{
    if (m_listener == nullptr)
        return;
    for (int32_t i = 0; i < m_contactCount; ++i)
    {
        // Relies on the solver keeping its constraints in the order of the contact array, so that
        // constraint i belongs to contact i.
        const r2ContactVelocityConstraint& vc = solver.m_velocityConstraints[i];
        r2ContactImpulse impulse;
        // Only the first count entries of the impulse arrays are filled, so a listener must not
        // read past them.
        impulse.count = vc.pointCount;
        for (int32_t j = 0; j < vc.pointCount; ++j)
        {
            impulse.normalImpulses[j] = vc.points[j].normalImpulse;
            impulse.tangentImpulses[j] = vc.points[j].tangentImpulse;
        }
        m_listener->PostSolve(m_contacts[i], &impulse);
    }
}
