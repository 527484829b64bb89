/*
 * Runs the parts of continuous collision that spread over jobs: clearing old impact state, finding
 * the earliest impact, synchronising fixtures and integrating an island's positions. The free
 * functions at the end build a ranged task on the stack, execute it and then reduce or merge what
 * its blocks left behind. Each block writes its results to its own slot or list, so the combining
 * step happens after the jobs. Impact fractions are cached on the contacts: the search stores them
 * under kToiFlag, and both the clearing and the fixture synchronisation drop that flag so that a
 * later search computes them again.
 */
#include <atomic>
#include <cstdint>
#include <utility>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2Shape.h"
#include "External/Rigid2D/Rigid2D/Collision/r2Distance.h"
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Island.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#include "External/Rigid2D/Rigid2D/Jobs/r2ProxyMoves.h"
#include "External/Rigid2D/Rigid2D/Jobs/r2Task.h"
#include "External/Rigid2D/Rigid2D/Jobs/r2WorldJobs.h"
#include "Runtime/Jobs/Physics2DResultMerge.h"

namespace r2ContinuousTasksDetail
{
// Compared with a strict greater-than in the search, so a contact whose count is 8 is still
// considered and one whose count is 9 is skipped.
constexpr int32_t kMaxImpactEventsPerContact = 8;

// Sweep advances of the search take the locks of both bodies. Bodies map
// onto a fixed table of spin locks; two bodies are always locked in table
// order, so two jobs never wait on each other crosswise.
constexpr size_t kSweepLockCount = 256;
// The bodies themselves carry no lock. Two bodies that fall on the same entry merely wait for each
// other now and then, which costs time but not correctness.
std::atomic_flag gSweepLocks[kSweepLockCount];

size_t SweepLockOf(const r2Body* body)
{
    // Dropping the low six address bits keeps nearby addresses from being spread by bits that
    // hardly vary. Address 74560 gives 74560 / 64 = 1165, and 1165 % 256 = 141.
    return (reinterpret_cast<uintptr_t>(body) >> 6) % kSweepLockCount;
}

void LockSweep(size_t index)
{
    // test_and_set returns the old value, so the loop ends only for the thread that found the flag
    // clear. The relaxed wait merely sleeps while the flag is set; the acquire on the next
    // test_and_set is what makes the previous holder's sweep writes visible.
    while (gSweepLocks[index].test_and_set(std::memory_order_acquire))
        gSweepLocks[index].wait(true, std::memory_order_relaxed);
}

void UnlockSweep(size_t index)
{
    // The release pairs with the acquire in LockSweep. Clearing has to come before notifying, or a
    // woken thread could find the flag still set and go back to sleep.
    gSweepLocks[index].clear(std::memory_order_release);
    gSweepLocks[index].notify_one();
}

// Brings both sweeps to the same start fraction (moving only the one behind,
// never back) and copies them, holding both bodies' locks.
float SyncAndCopySweeps(r2Body* bodyA, r2Body* bodyB, r2Sweep& sweepA, r2Sweep& sweepB)
{
    // Different bodies can map to one lock. It is then taken and released once, because the lock
    // is not recursive and a second LockSweep on it would wait forever.
    size_t first = SweepLockOf(bodyA);
    size_t second = SweepLockOf(bodyB);
    if (second < first)
        std::swap(first, second);
    LockSweep(first);
    if (second != first)
        LockSweep(second);
    // The sweeps change here, in the bodies themselves, and another job may be handling a contact
    // of the same body. The copies let the costly impact search run after the locks are released.
    const float alpha0 = r2BringSweepsToOneStart(bodyA->m_sweep, bodyB->m_sweep);
    sweepA = bodyA->m_sweep;
    sweepB = bodyB->m_sweep;
    if (second != first)
        UnlockSweep(second);
    UnlockSweep(first);
    return alpha0;
}

bool IsMovingBody(const r2Body* body)
{
    // Kinematic bodies count as moving while awake; static ones do not, whatever their awake
    // state.
    return body->IsAwake() && body->GetType() != r2_staticBody;
}

// Holds a type-erased item array so that one class serves both bodies and contacts. The job set in
// m_job must cast the items back to the type the array was built from, and it must be set before
// Execute.
class r2ContinuousArrayTask : public r2RangedTask
{
public:
    template <class Item>
    r2ContinuousArrayTask(r2World* world, int32_t itemsPerJob, Item** items, int32_t count)
        : r2RangedTask(world, itemsPerJob), m_items(reinterpret_cast<void**>(items)), m_count(count)
    {
    }
    int32_t GetItemCount() const override { return m_count; }
    // The clear tasks pass false and their caller syncs them, so several can be in flight
    // together. The other tasks here pass true, and their callers use the results straight after
    // Execute.
    void Execute() override { Run(m_job, false); }

    void** m_items;
    int32_t m_count;
    JobForEachFunc m_job = nullptr;
};

void ClearBodyJob(void* self, uint32_t block)
{
    auto* task = static_cast<r2ContinuousArrayTask*>(self);
    const r2BlockItems items = task->Block(block);
    // The complement is computed as int, so the cast brings it back to the 16-bit width of the
    // body flags.
    constexpr auto kKeep = static_cast<uint16_t>(~(r2Body::kIslandFlag | r2Body::kHoldAsleepFlag));
    for (int32_t i = items.begin; i < items.end; ++i)
    {
        auto* body = static_cast<r2Body*>(task->m_items[i]);
        body->m_flags &= kKeep;
        // Sweeps start again from fraction 0, the same start for every body, so impact fractions
        // of different contacts can be compared.
        body->m_sweep.alpha0 = 0.0f;
        body->m_islandIndex = -1;
    }
}

void ClearContactJob(void* self, uint32_t block)
{
    auto* task = static_cast<r2ContinuousArrayTask*>(self);
    const r2BlockItems items = task->Block(block);
    for (int32_t i = items.begin; i < items.end; ++i)
    {
        auto* contact = static_cast<r2Contact*>(task->m_items[i]);
        contact->m_islandIndexA = contact->m_islandIndexB = -1;
        contact->m_flags &= ~(r2Contact::kToiFlag | r2Contact::kIslandFlag);
        // Resets the event budget that the search checks against kMaxImpactEventsPerContact.
        contact->m_toiCount = 0;
        contact->m_toi = 1.0f;
    }
}

// Finds the contact with the smallest impact fraction in each block. A block writes only its own
// entry of m_best, so no lock guards the minimum; r2ReduceImpactCandidates then picks among the
// entries.
class r2FindMinimumContactTask final : public r2RangedTask
{
public:
    r2FindMinimumContactTask(r2World* world, int32_t itemsPerJob, dynamic_array<r2Contact*>& contacts)
        : r2RangedTask(world, itemsPerJob), m_contacts(contacts.data()), m_count(static_cast<int32_t>(contacts.size()))
    {
        // The number of blocks is not known yet, so every possible slot is set. A block that finds
        // nothing leaves a null contact at fraction 1, which the reduction passes over.
        for (int i = 0; i < kMaxBlockRanges; ++i)
            m_best[i] = {nullptr, 1.0f};
    }
    int32_t GetItemCount() const override { return m_count; }
    void Execute() override { Run(Job, true); }

    static void Job(void* self, uint32_t block)
    {
        auto* task = static_cast<r2FindMinimumContactTask*>(self);
        const r2BlockItems items = task->Block(block);
        r2ImpactCandidate& best = task->m_best[block];
        for (int32_t i = items.begin; i < items.end; ++i)
        {
            r2Contact* contact = task->m_contacts[i];
            contact->m_islandIndexA = contact->m_islandIndexB = -1;
            if (!contact->IsEnabled() || contact->m_toiCount > kMaxImpactEventsPerContact)
                continue;
            float alpha;
            // A cached fraction stays valid until one of the contact's bodies is synchronised or
            // the flags are cleared, so repeated searches pay only for contacts whose motion
            // changed.
            if ((contact->m_flags & r2Contact::kToiFlag) != 0)
            {
                alpha = contact->m_toi;
            }
            else
            {
                // Contacts rejected here and below do not get kToiFlag, so the tests run again on
                // the next search, when a body may have woken up.
                if (contact->GetFixtureA()->m_isSensor || contact->GetFixtureB()->m_isSensor)
                    continue;
                r2Body* bodyA = contact->GetFixtureA()->GetBody();
                r2Body* bodyB = contact->GetFixtureB()->GetBody();
                if (!IsMovingBody(bodyA) && !IsMovingBody(bodyB))
                    continue;
                // At least one of the two bodies must be a bullet; the OR of the flags tests both
                // at once.
                if (((bodyA->m_flags | bodyB->m_flags) & r2Body::kBulletFlag) == 0)
                    continue;
                r2Sweep sweepA, sweepB;
                const float alpha0 = SyncAndCopySweeps(bodyA, bodyB, sweepA, sweepB);
                alpha = r2ContactImpactAlpha(contact, sweepA, sweepB, alpha0);
                contact->m_toi = alpha;
                contact->m_flags |= r2Contact::kToiFlag;
            }
            // Strictly less, starting from 1: a contact with no impact before the end of the step
            // never becomes a candidate, and on a tie the earlier contact in the block stays.
            if (alpha < best.alpha)
                best = {contact, alpha};
        }
    }

    r2Contact** m_contacts;
    int32_t m_count;
    r2ImpactCandidate m_best[kMaxBlockRanges];
};

// Clears bits of a contact that two jobs may clear at once.
void ClearContactBits(r2Contact* contact, uint32_t bits)
{
    // A contact sits in the lists of both its bodies, which may belong to different blocks. A
    // plain read and write could lose the other job's change. Relaxed order is enough because no
    // other data is published through these bits.
    std::atomic_ref<uint32_t>(contact->m_flags).fetch_and(~bits, std::memory_order_relaxed);
}

// Ends an impact for a set of bodies: clears their island flags, gathers the proxy moves of the
// dynamic ones and invalidates the cached impacts of their contacts. The jobs only list moves; the
// broad phase is changed afterwards by the merge.
class r2SynchronizeContinuousFixturesTask final : public r2RangedTask
{
public:
    r2SynchronizeContinuousFixturesTask(r2World* world, int32_t itemsPerJob, r2Body** bodies, int32_t count)
        : r2RangedTask(world, itemsPerJob), m_bodies(bodies), m_count(count),
          m_broadPhase(&world->m_contactManager.m_broadPhase)
    {
    }
    int32_t GetItemCount() const override { return m_count; }
    void Execute() override { Run(Job, true); }

    static void Job(void* self, uint32_t block)
    {
        auto* task = static_cast<r2SynchronizeContinuousFixturesTask*>(self);
        const r2BlockItems items = task->Block(block);
        dynamic_array<r2MovedProxy>& moves = task->m_moves.Prepare(block, items.end - items.begin);
        for (int32_t i = items.begin; i < items.end; ++i)
        {
            r2Body* body = task->m_bodies[i];
            // Done before the type test, so static and kinematic bodies also leave the island;
            // only the proxy and contact work is limited to dynamic bodies.
            body->m_flags &= static_cast<uint16_t>(~r2Body::kIslandFlag);
            if (body->GetType() != r2_dynamicBody)
                continue;
            r2CollectProxyMoves(*body, *task->m_broadPhase, moves);
            for (r2ContactEdge* edge = body->m_contactList; edge != nullptr; edge = edge->next)
                ClearContactBits(edge->contact, r2Contact::kToiFlag | r2Contact::kIslandFlag);
        }
    }

    r2Body** m_bodies;
    int32_t m_count;
    r2BroadPhase* m_broadPhase;
    r2BlockLists<r2MovedProxy> m_moves;
};
class r2SolveContinuousIslandIntegrationPositionsTask final : public r2RangedTask
{
public:
    r2SolveContinuousIslandIntegrationPositionsTask(r2Island& island, float dt, int32_t itemsPerJob)
        : r2RangedTask(island.m_world, itemsPerJob), m_island(island), m_dt(dt)
    {
    }
    int32_t GetItemCount() const override { return m_island.m_bodyCount; }
    void Execute() override { Run(Job, true); }

    static void Job(void* self, uint32_t block)
    {
        auto* task = static_cast<r2SolveContinuousIslandIntegrationPositionsTask*>(self);
        const r2BlockItems items = task->Block(block);
        r2Island& island = task->m_island;
        // The kernel receives pointers already shifted to the block together with a count, while
        // r2StoreIslandBodies takes the whole arrays with absolute bounds. Shifting both would
        // touch the wrong bodies.
        r2IntegratePositions(island.m_positions + items.begin, island.m_velocities + items.begin,
                             items.end - items.begin, task->m_dt);
        r2StoreIslandBodies(island.m_bodies, island.m_positions, island.m_velocities, items.begin, items.end, true);
    }

    r2Island& m_island;
    float m_dt;
};
} // namespace r2ContinuousTasksDetail

using namespace r2ContinuousTasksDetail;

float r2BringSweepsToOneStart(r2Sweep& sweepA, r2Sweep& sweepB)
{
    // With starts of 0.2 and 0.5 the first sweep advances to 0.5 and 0.5 is returned; with equal
    // starts neither sweep moves.
    if (sweepA.alpha0 < sweepB.alpha0)
    {
        sweepA.Advance(sweepB.alpha0);
        return sweepB.alpha0;
    }
    if (sweepB.alpha0 < sweepA.alpha0)
        sweepB.Advance(sweepA.alpha0);
    return sweepA.alpha0;
}

float r2ContactImpactAlpha(const r2Contact* contact, const r2Sweep& sweepA, const r2Sweep& sweepB, float alpha0)
{
    r2TOIInput input;
    input.proxyA.Set(contact->GetFixtureA()->GetShape(), contact->GetChildIndexA());
    // Assigned after Set so that the contact's own radii are the ones the search uses.
    input.proxyA.m_radius = contact->m_radiusA;
    input.proxyB.Set(contact->GetFixtureB()->GetShape(), contact->GetChildIndexB());
    input.proxyB.m_radius = contact->m_radiusB;
    input.sweepA = sweepA;
    input.sweepB = sweepB;
    input.tMax = 1.0f;
    r2TOIOutput output;
    r2TimeOfImpact(&output, &input);
    // Separated, overlapping or failed searches all count as no impact in this step, which the
    // callers know as fraction 1.
    if (output.state != r2TOIOutput::e_touching)
        return 1.0f;
    // output.t is a fraction of the motion left after alpha0, so it is scaled back to the whole
    // step: alpha0 0.5 and t 0.4 give 0.5 + 0.5 * 0.4 = 0.7. The clamp keeps rounding from going
    // past 1.
    const float alpha = alpha0 + (1.0f - alpha0) * output.t;
    return alpha < 1.0f ? alpha : 1.0f;
}

void r2ClearContinuousFlagsOnJobs(r2World& world)
{
    const int32_t perJob = r2GetSettings().jobOptions.m_ClearFlagsPerJob;
    dynamic_array<r2Contact*>& contacts = world.m_contactManager.m_continuousContacts;
    r2ContinuousArrayTask bodies(&world, perJob, world.m_bodies.data(), static_cast<int32_t>(world.m_bodies.size()));
    r2ContinuousArrayTask statics(&world, perJob, world.m_staticBodies.data(),
                                  static_cast<int32_t>(world.m_staticBodies.size()));
    r2ContinuousArrayTask continuous(&world, perJob, contacts.data(), static_cast<int32_t>(contacts.size()));
    bodies.m_job = statics.m_job = ClearBodyJob;
    continuous.m_job = ClearContactJob;
    bodies.Execute();
    statics.Execute();
    continuous.Execute();
    // The jobs hold pointers to these stack objects, so all three must be finished before the
    // function returns.
    bodies.Sync();
    statics.Sync();
    continuous.Sync();
}

r2ImpactCandidate r2FindMinimumContactOnJobs(r2World& world)
{
    r2ImpactCandidate best{nullptr, 1.0f};
    dynamic_array<r2Contact*>& contacts = world.m_contactManager.m_continuousContacts;
    if (contacts.empty())
        return best;
    r2FindMinimumContactTask task(&world, r2GetSettings().jobOptions.m_FindNearestContactsPerJob, contacts);
    task.Execute();
    return r2ReduceImpactCandidates(task.m_best, task.m_blockCount);
}

r2ImpactCandidate r2ReduceImpactCandidates(const r2ImpactCandidate* blocks, int blockCount)
{
    r2ImpactCandidate best{nullptr, 1.0f};
    for (int block = 0; block < blockCount; ++block)
    {
        // On equal fractions the lower block wins, whichever job finished first: 0.6, 0.25, 0.25
        // yields block 1. This keeps the choice independent of thread timing.
        if (blocks[block].contact != nullptr && blocks[block].alpha < best.alpha)
            best = blocks[block];
    }
    return best;
}

void r2SynchronizeContinuousFixturesOnJobs(r2World& world, r2Body** bodies, int32_t bodyCount)
{
    if (bodyCount <= 0)
        return;
    r2SynchronizeContinuousFixturesTask task(&world, r2GetSettings().jobOptions.m_SyncContinuousFixturesPerJob, bodies,
                                             bodyCount);
    task.Execute();
    // The jobs see the broad phase through a const reference only, so moving proxies has to wait
    // until they have all finished.
    r2BroadPhaseMoverForMerge mover(world.m_contactManager.m_broadPhase);
    FinishMovedProxyResults({task.m_moves.Pointers(), task.m_blockCount}, mover);
}

void r2IntegrateIslandPositionsOnJobs(r2Island& island, float dt)
{
    r2SolveContinuousIslandIntegrationPositionsTask task(island, dt,
                                                         r2GetSettings().jobOptions.m_IslandSolverBodiesPerJob);
    task.Execute();
}
