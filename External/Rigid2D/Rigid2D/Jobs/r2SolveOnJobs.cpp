/*
 * Runs the discrete solve of a world step by gathering connected bodies into islands, packing
 * islands into batches and starting a solver for each batch while the next is still being
 * gathered. All batches share the same large arrays, each using its own consecutive range, so the
 * arrays stay allocated until every solver has been waited for. Post-solve callbacks then run on
 * the calling thread in batch order. Fixtures are synchronised and new contacts searched only
 * after that, when all poses are written.
 */
#include <new>
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2Joint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#include "External/Rigid2D/Rigid2D/Jobs/r2IslandDiscreteSolver.h"
#include "External/Rigid2D/Rigid2D/Jobs/r2WorldJobs.h"

namespace r2SolveOnJobsDetail
{
// Returns raw memory without constructing anything. The allocator works as a stack, so blocks are
// freed in the reverse of the order they were taken.
template <class T>
T* Take(r2StackAllocator& allocator, int32_t count)
{
    return static_cast<T*>(allocator.Allocate(count * static_cast<int32_t>(sizeof(T))));
}

bool Solvable(const r2Contact* contact)
{
    // The island flag keeps a contact from being taken twice, as it is reachable from both of its
    // bodies.
    if ((contact->m_flags & r2Contact::kIslandFlag) != 0 || !contact->IsEnabled() || !contact->IsTouching())
        return false;
    if (contact->GetFixtureA()->m_isSensor || contact->GetFixtureB()->m_isSensor)
        return false;
    // One dynamic body is enough; a contact between static and kinematic bodies has nothing to
    // push.
    return contact->GetFixtureA()->GetBody()->GetType() == r2_dynamicBody ||
           contact->GetFixtureB()->GetBody()->GetType() == r2_dynamicBody;
}

// The batch being gathered: where it starts in the driver's arrays and how much it holds.
struct r2BatchCursor
{
    // Also the start of the batch's velocities and positions, which run parallel to the bodies.
    int32_t bodyStart = 0;
    int32_t contactStart = 0;
    int32_t jointStart = 0;
    int32_t bodies = 0;
    int32_t contacts = 0;
    int32_t joints = 0;
};

struct r2BatchArrays
{
    r2Body** bodies;
    r2Contact** contacts;
    r2Joint** joints;
    r2Velocity* velocities;
    r2Position* positions;
};

// Starts the solver for the gathered range and moves the cursor past it. If bodyStart is 0 and the
// batch holds 12 bodies, the next batch starts at slot 12 with its counts back at 0.
void CloseBatch(r2World& world, const r2TimeStep& step, const r2BatchArrays& arrays, r2BatchCursor& cursor,
                dynamic_array<r2IslandDiscreteSolver*>& solvers)
{
    void* memory = r2Alloc(static_cast<int32_t>(sizeof(r2IslandDiscreteSolver)), kMemTempJobAlloc);
    auto* solver = new (memory) r2IslandDiscreteSolver(
        cursor.bodies, cursor.contacts, cursor.joints, arrays.bodies + cursor.bodyStart,
        arrays.contacts + cursor.contactStart, arrays.joints + cursor.jointStart,
        arrays.velocities + cursor.bodyStart, arrays.positions + cursor.bodyStart, step, &world);
    // The jobs may begin at once, while the caller gathers the next batch. Solve has also reset
    // the body indices to -1 on return, so static bodies can join again.
    solver->Solve();
    solvers.push_back(solver);
    // Counts batches rather than islands; one batch may hold several islands.
    ++world.m_islandCount;
    cursor.bodyStart += cursor.bodies;
    cursor.contactStart += cursor.contacts;
    cursor.jointStart += cursor.joints;
    cursor.bodies = cursor.contacts = cursor.joints = 0;
}
} // namespace r2SolveOnJobsDetail

using namespace r2SolveOnJobsDetail;

void r2SolveOnJobs(r2World& world, const r2TimeStep& step)
{
    // The search below relies on clear island flags and indices; a leftover flag would make it
    // skip a body or contact.
    r2ClearIslandFlagsOnJobs(world);
    world.m_islandCount = 0;

    r2ContactManager& manager = world.m_contactManager;
    const int32_t bodyTotal = world.m_bodyCount;
    const int32_t jointTotal = world.m_jointCount;
    const auto contactTotal =
        static_cast<int32_t>(manager.m_discreteContacts.size() + manager.m_continuousContacts.size());
    // A static body can appear once in every batch, each time through a contact or a joint.
    const int32_t slots = bodyTotal + jointTotal + contactTotal;
    r2StackAllocator& allocator = world.m_stackAllocator;
    r2BatchArrays arrays;
    arrays.bodies = Take<r2Body*>(allocator, slots);
    arrays.contacts = Take<r2Contact*>(allocator, contactTotal);
    arrays.joints = Take<r2Joint*>(allocator, jointTotal);
    arrays.velocities = Take<r2Velocity>(allocator, slots);
    arrays.positions = Take<r2Position>(allocator, slots);
    // A body is flagged when pushed and so enters the stack at most once per island, which bounds
    // the depth by the body count.
    r2Body** stack = Take<r2Body*>(allocator, bodyTotal);
    // Which non-static bodies joined a batch: their flags belong to that
    // batch's jobs from then on, so the seed loop must not read them.
    auto* batched = Take<uint8_t>(allocator, static_cast<int32_t>(world.m_bodies.size()) + 1);
    // The allocator's memory is not cleared. The extra byte in the request keeps it from being
    // zero in a world without such bodies.
    for (size_t i = 0; i < world.m_bodies.size(); ++i)
        batched[i] = 0;

    const PhysicsJobOptions2D& options = r2GetSettings().jobOptions;
    dynamic_array<r2IslandDiscreteSolver*> solvers(kMemTempJobAlloc);
    r2BatchCursor cursor;
    for (r2Body* seed : world.m_bodies)
    {
        if (batched[seed->m_arrayIndex] != 0)
            continue;
        // A sleeping body cannot start an island, but it can be pulled into one through a contact
        // or joint, and is then woken below.
        if ((seed->m_flags & r2Body::kIslandFlag) != 0 || !seed->IsAwake() || !seed->IsActive())
            continue;
        int32_t stackCount = 0;
        stack[stackCount++] = seed;
        seed->m_flags |= r2Body::kIslandFlag;
        while (stackCount > 0)
        {
            r2Body* body = stack[--stackCount];
            if (body->GetType() == r2_staticBody)
            {
                // Several islands in one batch may touch the same static body, and the index shows
                // that it already has a slot. The search does not continue past it, so two piles
                // on one floor remain separate islands.
                if (body->m_islandIndex == -1)
                {
                    body->m_islandIndex = cursor.bodies;
                    arrays.bodies[cursor.bodyStart + cursor.bodies++] = body;
                }
                continue;
            }
            // Relative to the batch, not to the shared array: with bodyStart 12 and 3 bodies
            // gathered, the index is 3 and the slot is 15. The solver receives pointers already
            // moved to bodyStart.
            body->m_islandIndex = cursor.bodies;
            arrays.bodies[cursor.bodyStart + cursor.bodies++] = body;
            batched[body->m_arrayIndex] = 1;
            // Sets only the flag, which wakes a body reached from an awake neighbour.
            body->m_flags |= r2Body::kAwakeFlag;

            for (r2ContactEdge* edge = body->m_contactList; edge != nullptr; edge = edge->next)
            {
                r2Contact* contact = edge->contact;
                if (!Solvable(contact))
                    continue;
                arrays.contacts[cursor.contactStart + cursor.contacts++] = contact;
                contact->m_flags |= r2Contact::kIslandFlag;
                r2Body* other = edge->other;
                if ((other->m_flags & r2Body::kIslandFlag) != 0)
                    continue;
                // Marked at the push rather than at the pop, or a body with several contacts in
                // this island could be pushed more than once.
                other->m_flags |= r2Body::kIslandFlag;
                stack[stackCount++] = other;
            }
            for (r2JointEdge* edge = body->m_jointList; edge != nullptr; edge = edge->next)
            {
                r2Joint* joint = edge->joint;
                r2Body* other = edge->other;
                // A joint to an inactive body is left out entirely, so it is neither solved nor
                // used to extend the island.
                if (joint->m_islandFlag || !other->IsActive())
                    continue;
                arrays.joints[cursor.jointStart + cursor.joints++] = joint;
                joint->m_islandFlag = true;
                if ((other->m_flags & r2Body::kIslandFlag) != 0)
                    continue;
                other->m_flags |= r2Body::kIslandFlag;
                stack[stackCount++] = other;
            }
        }

        // Later islands may reach the batch's static bodies again.
        for (int32_t i = 0; i < cursor.bodies; ++i)
        {
            r2Body* body = arrays.bodies[cursor.bodyStart + i];
            if (body->GetType() == r2_staticBody)
                body->m_flags &= static_cast<uint16_t>(~r2Body::kIslandFlag);
        }
        // Computed in 64 bits so that large counts times their scales do not overflow. With scales
        // of 1, 10 and 10, 20 bodies, 30 contacts and 2 joints cost 20 + 300 + 20 = 340.
        const int64_t cost = static_cast<int64_t>(cursor.bodies) * options.m_IslandSolverBodyCostScale +
                             static_cast<int64_t>(cursor.contacts) * options.m_IslandSolverContactCostScale +
                             static_cast<int64_t>(cursor.joints) * options.m_IslandSolverJointCostScale;
        // Checked only between islands, so an island is never split over two batches, however
        // large it is.
        if (cost >= options.m_IslandSolverCostThreshold)
            CloseBatch(world, step, arrays, cursor, solvers);
    }
    // The last islands may not have reached the threshold and still need a solver.
    if (cursor.bodies >= 1)
        CloseBatch(world, step, arrays, cursor, solvers);

    // Both served only the gathering, so they can go before the wait, and they were the last
    // blocks taken.
    allocator.Free(batched);
    allocator.Free(stack);
    // The jobs read and write the shared arrays, so every solver has to finish before the frees
    // below.
    for (r2IslandDiscreteSolver* solver : solvers)
        solver->Wait();
    allocator.Free(arrays.positions);
    allocator.Free(arrays.velocities);
    allocator.Free(arrays.joints);
    allocator.Free(arrays.contacts);
    allocator.Free(arrays.bodies);

    r2ContactListener* listener = manager.m_contactListener;
    for (r2IslandDiscreteSolver* solver : solvers)
    {
        if (listener != nullptr)
        {
            // The records hold their own contact pointers and copied impulses, so they remain
            // usable although the shared arrays have been freed.
            for (int32_t i = 0; i < solver->contactCount; ++i)
                listener->PostSolve(solver->impulseRecords[i].contact, &solver->impulseRecords[i].impulse);
        }
        // Must follow the callbacks, because the impulse records live in the solver's own
        // allocator.
        solver->~r2IslandDiscreteSolver();
        r2Free(solver, kMemTempJobAlloc);
    }

    r2SynchronizeFixturesOnJobs(world);
    r2FindNewContactsOnJobs(world);
}
