#pragma once
// The bodies, contacts and joints of one connected group, solved together:
// integration, the contact solver, position correction and sleeping. Its
// arrays come from the world's stack allocator.
#include <cstdint>
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2ContactSolver.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2TimeStep.h"

class r2Body;
class r2Contact;
class r2ContactListener;
class r2Joint;
class r2StackAllocator;
class r2World;

class r2Island
{
public:
    r2Island(int32_t bodyCapacity, int32_t contactCapacity, int32_t jointCapacity, r2StackAllocator* allocator,
             r2ContactListener* listener, r2World* world);
    ~r2Island();
    r2Island(const r2Island&) = delete;
    r2Island& operator=(const r2Island&) = delete;

    void Clear()
    {
        m_bodyCount = 0;
        m_contactCount = 0;
        m_jointCount = 0;
    }
    void Add(r2Body* body);
    void Add(r2Contact* contact) { m_contacts[m_contactCount++] = contact; }
    void Add(r2Joint* joint) { m_joints[m_jointCount++] = joint; }
    // Hands the bodies' island positions to the contacts and joints.
    void PrepareIndices();
    void Solve(const r2TimeStep& step, const r2Vec2& gravity, bool allowSleep);
    void SolveTOI(const r2TimeStep& subStep, int32_t toiIndexA, int32_t toiIndexB);
    void Report(const r2ContactSolver& solver);

    r2StackAllocator* m_allocator;
    r2ContactListener* m_listener;
    r2World* m_world;
    r2Body** m_bodies;
    r2Contact** m_contacts;
    r2Joint** m_joints;
    r2Position* m_positions;
    r2Velocity* m_velocities;
    int32_t m_bodyCount = 0;
    int32_t m_jointCount = 0;
    int32_t m_contactCount = 0;
    int32_t m_bodyCapacity;
    int32_t m_contactCapacity;
    int32_t m_jointCapacity;

private:
    // Moves every body by its velocity, limited to the largest translation
    // and rotation of one step.
    void IntegratePositions(float h);
    // Hands the solved positions and velocities back to the bodies.
    void StoreBodies(bool includeStatic);
    // Each moves the bodies through the step and answers whether their positions count as solved.
    bool MoveUnconstrained(const r2TimeStep& step);
    bool SolveConstraints(const r2TimeStep& step);
    r2ContactSolverDef SolverDef(const r2TimeStep& step) const;
};

// Shared with the job-based solver.
// Sets the sweep's start to its end (unless the body is static) and returns
// its velocity integrated over h: gravity, force and damping for a dynamic body.
r2Velocity r2BeginBodySolve(r2Body* body, const r2Vec2& gravity, float h);
// Moves each position by its velocity over h, limited to the largest
// translation and rotation of one step.
void r2IntegratePositions(r2Position* positions, r2Velocity* velocities, int32_t count, float h);
// Hands the bodies' island positions to the contacts and joints, then frees them.
void r2PrepareIslandIndices(r2Body** bodies, int32_t bodyCount, r2Contact** contacts, int32_t contactCount,
                            r2Joint** joints, int32_t jointCount);
// Hands solved positions and velocities of bodies [begin, end) back to them.
void r2StoreIslandBodies(r2Body** bodies, const r2Position* positions, const r2Velocity* velocities, int32_t begin,
                         int32_t end, bool includeStatic);
// Grows the sleep times of the slow non-static bodies of [begin, end) by h,
// zeroes those of the others, and returns the least (the largest float when
// there is none).
float r2LeastSleepTime(r2Body** bodies, int32_t begin, int32_t end, float h);
// Puts every body of the island to sleep when its positions were solved and
// each has rested for the sleep time (the sleep times grow by h first).
void r2SleepIfRested(r2Body** bodies, int32_t count, float h, bool positionSolved);
// The island solve of one awake body that has no contacts or joints, without
// the island's arrays: it moves, and sleeps once rested.
void r2SolveLoneBody(r2Body* body, const r2TimeStep& step, const r2Vec2& gravity, bool allowSleep);
