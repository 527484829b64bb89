/*
 * Splits two broad-phase steps into blocks of work: finding pairs whose boxes newly overlap, and
 * finding proxies whose motion has carried them out of their fat boxes. The job for a block
 * appends results to that block's own list, and a finishing call on the calling thread then
 * applies the lists to the contact manager or the broad phase. Pair finding takes its input from
 * the move buffer and empties it once the merge is done. Both tasks pass true to Run, and their
 * lists are read straight after Execute with no Sync call between.
 */
#include <algorithm>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2Shape.h"
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2WorldCallbacks.h"
#include "External/Rigid2D/Rigid2D/Jobs/r2ProxyMoves.h"
#include "External/Rigid2D/Rigid2D/Jobs/r2Task.h"
#include "External/Rigid2D/Rigid2D/Jobs/r2WorldJobs.h"
#include "Runtime/Jobs/Physics2DResultMerge.h"

namespace r2BroadPhaseTasksDetail
{
// Walks only the contact list of fixtureB's body, which is enough because a contact between the
// two bodies has an edge there whose other is bodyA. The child indices must match too, since two
// fixtures with several children can hold one contact per child pair.
bool JoinedByContact(const r2Fixture* fixtureA, int32_t indexA, const r2Fixture* fixtureB, int32_t indexB)
{
    const r2Body* bodyA = fixtureA->GetBody();
    for (const r2ContactEdge* edge = fixtureB->GetBody()->m_contactList; edge != nullptr; edge = edge->next)
    {
        if (edge->other != bodyA)
            continue;
        const r2Contact* contact = edge->contact;
        const r2Fixture* fA = contact->GetFixtureA();
        const r2Fixture* fB = contact->GetFixtureB();
        const int32_t iA = contact->GetChildIndexA();
        const int32_t iB = contact->GetChildIndexB();
        // A contact may store the two fixtures in either order, so both are tried, each fixture
        // with its own child index. A contact holding (B, 2, A, 0) therefore matches a query for
        // (A, 0, B, 2).
        if ((fA == fixtureA && fB == fixtureB && iA == indexA && iB == indexB) ||
            (fA == fixtureB && fB == fixtureA && iA == indexB && iB == indexA))
            return true;
    }
    return false;
}

// Collects the pairs one moved proxy's fat box overlaps.
struct r2PairCollector
{
    bool QueryCallback(int32_t proxyId)
    {
        // The moved proxy overlaps its own fat box, so the query reports it as well. Both paths
        // return true, so neither a self hit nor a stored pair asks the query to stop.
        if (proxyId == queryId)
            return true;
        // Lower id first gives a pair one form whichever side found it: proxy 7 finding 3 and
        // proxy 3 finding 7 both store {3, 7}. The duplicate check after the sort depends on this.
        pairs->push_back({std::min(proxyId, queryId), std::max(proxyId, queryId)});
        return true;
    }

    // Borrowed from the block's list; queryId has to be set before each query.
    dynamic_array<r2Pair>* pairs;
    int32_t queryId;
};

// Job gathers raw pairs, sorts them, then filters them into candidates. It creates no contacts,
// because that changes lists which other blocks are reading in JoinedByContact.
class r2FindNewContactsTask final : public r2RangedTask
{
public:
    r2FindNewContactsTask(r2World* world, int32_t itemsPerJob)
        : r2RangedTask(world, itemsPerJob), m_manager(&world->m_contactManager)
    {
    }
    int32_t GetItemCount() const override
    {
        // Counts entries of the move buffer, null ones included, so the buffer must keep its size
        // and order until the jobs are done.
        return static_cast<int32_t>(m_manager->m_broadPhase.GetMoveBuffer().size());
    }
    void Execute() override { Run(Job, true); }

    static void Job(void* self, uint32_t block)
    {
        auto* task = static_cast<r2FindNewContactsTask*>(self);
        const r2BlockItems items = task->Block(block);
        const r2BroadPhase& broadPhase = task->m_manager->m_broadPhase;
        const dynamic_array<int32_t>& moved = broadPhase.GetMoveBuffer();
        // The item count is no upper limit here, as one moved proxy can overlap many others.
        dynamic_array<r2Pair>& pairs = task->m_pairs.Prepare(block, items.end - items.begin);
        r2PairCollector collector{&pairs, 0};
        for (int32_t i = items.begin; i < items.end; ++i)
        {
            collector.queryId = moved[i];
            // An entry can be the null proxy, which has no fat box to look up.
            if (collector.queryId == r2BroadPhase::e_nullProxy)
                continue;
            broadPhase.Query(&collector, broadPhase.GetFatAABB(collector.queryId));
        }
        // Sorting puts equal pairs next to each other and makes the order independent of how the
        // tree was walked.
        std::sort(pairs.begin(), pairs.end(), r2PairLessThan);

        dynamic_array<r2ProxyPair>& candidates =
            task->m_candidates.Prepare(block, static_cast<int32_t>(pairs.size()));
        r2ContactFilter* filter = task->m_manager->m_contactFilter;
        for (size_t i = 0; i < pairs.size(); ++i)
        {
            // Drops repeats within this block only. When proxies 3 and 7 both moved but lie in
            // different blocks, {3, 7} survives in both lists and r2NewContactTarget rejects the
            // second.
            if (i > 0 && pairs[i].proxyIdA == pairs[i - 1].proxyIdA && pairs[i].proxyIdB == pairs[i - 1].proxyIdB)
                continue;
            auto* proxyA = static_cast<r2FixtureProxy*>(broadPhase.GetUserData(pairs[i].proxyIdA));
            auto* proxyB = static_cast<r2FixtureProxy*>(broadPhase.GetUserData(pairs[i].proxyIdB));
            r2Fixture* fixtureA = proxyA->fixture;
            r2Fixture* fixtureB = proxyB->fixture;
            r2Body* bodyA = fixtureA->GetBody();
            r2Body* bodyB = fixtureB->GetBody();
            if (bodyA == bodyB || JoinedByContact(fixtureA, proxyA->childIndex, fixtureB, proxyB->childIndex))
                continue;
            // A null filter vetoes nothing; the body check applies either way. The filter is asked
            // through its worker entry point because this runs inside a job.
            if (!bodyB->ShouldCollide(bodyA) || (filter != nullptr && !filter->ShouldCollideOnWorker(fixtureA, fixtureB)))
                continue;
            candidates.push_back({proxyA, proxyB});
        }
    }

    r2ContactManager* m_manager;
    r2BlockLists<r2Pair> m_pairs;
    r2BlockLists<r2ProxyPair> m_candidates;
};

// Contact creation for the merge; a pair another block already joined is skipped.
class r2NewContactTarget final : public INewContactTarget
{
public:
    explicit r2NewContactTarget(r2ContactManager& manager) : m_manager(manager) {}
    r2Contact* CreateContactForPair(r2Fixture* fixtureA, int32_t childIndexA, r2Fixture* fixtureB,
                                    int32_t childIndexB) override
    {
        // The check in the job saw the contact lists as they were before the merge, so it is
        // repeated here against contacts added since. Null tells the caller that no contact was
        // made.
        if (JoinedByContact(fixtureA, childIndexA, fixtureB, childIndexB))
            return nullptr;
        return r2Contact::Create(fixtureA, childIndexA, fixtureB, childIndexB, m_manager.m_allocator);
    }
    void ContactManagerAddContact(r2Contact* contact) override { m_manager.AddContact(contact); }

private:
    r2ContactManager& m_manager;
};

// Covers world->m_bodies only; static bodies sit in a separate array and are not visited. The
// broad phase is only read by the jobs, and the moves they find are applied later by the merge.
class r2SynchronizeFixturesTask final : public r2RangedTask
{
public:
    r2SynchronizeFixturesTask(r2World* world, int32_t itemsPerJob)
        : r2RangedTask(world, itemsPerJob), m_bodies(world->m_bodies.data()),
          m_count(static_cast<int32_t>(world->m_bodies.size())), m_broadPhase(&world->m_contactManager.m_broadPhase)
    {
    }
    int32_t GetItemCount() const override { return m_count; }
    void Execute() override { Run(Job, true); }

    static void Job(void* self, uint32_t block)
    {
        auto* task = static_cast<r2SynchronizeFixturesTask*>(self);
        const r2BlockItems items = task->Block(block);
        dynamic_array<r2MovedProxy>& moves = task->m_moves.Prepare(block, items.end - items.begin);
        for (int32_t i = items.begin; i < items.end; ++i)
        {
            const r2Body* body = task->m_bodies[i];
            // Only bodies that carry the island flag are examined, so the flag has to stay set
            // until this task has run.
            if ((body->m_flags & r2Body::kIslandFlag) != 0)
                r2CollectProxyMoves(*body, *task->m_broadPhase, moves);
        }
    }

    // Points into the world's array, so no body may be added or removed while the jobs run.
    r2Body** m_bodies;
    int32_t m_count;
    r2BroadPhase* m_broadPhase;
    r2BlockLists<r2MovedProxy> m_moves;
};
} // namespace r2BroadPhaseTasksDetail

using namespace r2BroadPhaseTasksDetail;

// Refreshes the box of each proxy of the body and records those that need a new place in the tree.
// It writes proxy->aabb even when no move is recorded.
void r2CollectProxyMoves(const r2Body& body, const r2BroadPhase& broadPhase, dynamic_array<r2MovedProxy>& moves)
{
    r2Transform start;
    start.q.Set(body.m_sweep.a0);
    // The sweep stores the centre of mass, while a transform needs the body origin, so the rotated
    // local centre is taken off. With a0 a quarter turn, c0 (5, 2) and localCenter (1, 0), the
    // rotated centre is (0, 1) and the origin is (5, 1).
    start.p = body.m_sweep.c0 - r2Mul(start.q, body.m_sweep.localCenter);
    const r2Transform& current = body.GetTransform();
    const r2Vec2 displacement = current.p - start.p;
    for (r2Fixture* fixture = body.GetFixtureList(); fixture != nullptr; fixture = fixture->m_next)
    {
        for (int32_t p = 0; p < fixture->m_proxyCount; ++p)
        {
            r2FixtureProxy* proxy = fixture->m_proxies + p;
            r2AABB before, after;
            fixture->GetShape()->ComputeAABB(&before, start, proxy->childIndex, true);
            fixture->GetShape()->ComputeAABB(&after, current, proxy->childIndex, true);
            // The box covers both the start and the end pose, so a fast body does not skip what
            // lies between. A box going from x 0..1 to x 3..4 becomes 0..4.
            proxy->aabb = r2Combine(before, after);
            // While the fat box still holds the swept box, the tree entry remains valid and no
            // move is needed.
            if (!r2Contains(broadPhase.GetFatAABB(proxy->proxyId), proxy->aabb))
                moves.push_back({proxy, Vector2f(displacement.x, displacement.y)});
        }
    }
}

void r2FindNewContactsOnJobs(r2World& world)
{
    r2ContactManager& manager = world.m_contactManager;
    if (manager.m_broadPhase.GetMoveBuffer().empty())
        return;
    r2FindNewContactsTask task(&world, r2GetSettings().jobOptions.m_NewContactsPerJob);
    task.Execute();
    r2NewContactTarget target(manager);
    // The lists belong to the task, which therefore has to outlive this call.
    FinishNewContactResults({task.m_candidates.Pointers(), task.m_blockCount}, target);
    // Cleared last, since the jobs read the buffer in place; left uncleared, the same proxies
    // would be queried again on the next call.
    manager.m_broadPhase.ClearMoveBuffer();
}

void r2SynchronizeFixturesOnJobs(r2World& world)
{
    if (world.m_bodies.empty())
        return;
    r2SynchronizeFixturesTask task(&world, r2GetSettings().jobOptions.m_SyncDiscreteFixturesPerJob);
    task.Execute();
    // Moves are applied here on the calling thread, after the jobs have finished reading the fat
    // boxes.
    r2BroadPhaseMoverForMerge mover(world.m_contactManager.m_broadPhase);
    FinishMovedProxyResults({task.m_moves.Pointers(), task.m_blockCount}, mover);
}
