/*
 * Resets per-step state on bodies, contacts and joints: accumulated forces in one function, island
 * flags in the other. Each starts one task per array without waiting, so the arrays are worked on
 * side by side, and then calls Sync on every task before returning. The tasks live on the caller's
 * stack and hold raw pointers into the world's arrays, so both must stay put until those Sync
 * calls return.
 */
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2Joint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#include "External/Rigid2D/Rigid2D/Jobs/r2Task.h"
#include "External/Rigid2D/Rigid2D/Jobs/r2WorldJobs.h"

namespace r2ClearTasksDetail
{
// A task over the items of one array of bodies or contacts.
template <class Item>
class r2ArrayTask : public r2RangedTask
{
public:
    // Takes the data pointer and the count once. If the array grew or shrank before Sync, the jobs
    // would use a stale pointer or range.
    r2ArrayTask(r2World* world, int32_t itemsPerJob, dynamic_array<Item*>& items)
        : r2RangedTask(world, itemsPerJob), m_items(items.data()), m_count(static_cast<int32_t>(items.size()))
    {
    }
    int32_t GetItemCount() const override { return m_count; }

    Item** m_items;
    int32_t m_count;
};

// Forces and torques add up over a step, so without this reset they would act again in the next
// one.
class r2ClearBodyForcesTask final : public r2ArrayTask<r2Body>
{
public:
    using r2ArrayTask::r2ArrayTask;
    // With false passed to Run, the work may still be going on when Execute returns, so the caller
    // has to Sync.
    void Execute() override { Run(Job, false); }

    static void Job(void* self, uint32_t block)
    {
        auto* task = static_cast<r2ClearBodyForcesTask*>(self);
        const r2BlockItems items = task->Block(block);
        for (int32_t i = items.begin; i < items.end; ++i)
        {
            r2Body* body = task->m_items[i];
            body->m_force.SetZero();
            body->m_torque = 0.0f;
        }
    }
};

// r2SynchronizeFixturesTask chooses its bodies by the island flag, so clearing it ahead of that
// task would leave nothing to collect.
class r2ClearBodyIslandFlagsTask final : public r2ArrayTask<r2Body>
{
public:
    using r2ArrayTask::r2ArrayTask;
    void Execute() override { Run(Job, false); }

    static void Job(void* self, uint32_t block)
    {
        auto* task = static_cast<r2ClearBodyIslandFlagsTask*>(self);
        const r2BlockItems items = task->Block(block);
        // The complement is formed at a wider type than the flags, so the cast cuts it back to 16
        // bits. All bits but the two named ones survive the mask.
        constexpr auto kKeep = static_cast<uint16_t>(~(r2Body::kIslandFlag | r2Body::kHoldAsleepFlag));
        for (int32_t i = items.begin; i < items.end; ++i)
            task->m_items[i]->m_flags &= kKeep;
    }
};

// The update rewrites the whole flags word, so nothing else may change any flag of these contacts
// before Sync.
class r2ClearContactIslandFlagsTask final : public r2ArrayTask<r2Contact>
{
public:
    using r2ArrayTask::r2ArrayTask;
    void Execute() override { Run(Job, false); }

    static void Job(void* self, uint32_t block)
    {
        auto* task = static_cast<r2ClearContactIslandFlagsTask*>(self);
        const r2BlockItems items = task->Block(block);
        for (int32_t i = items.begin; i < items.end; ++i)
            task->m_items[i]->m_flags &= ~r2Contact::kIslandFlag;
    }
};
} // namespace r2ClearTasksDetail

using namespace r2ClearTasksDetail;

// The functions that run phases on jobs do not test this setting themselves; the choice is left to
// their callers.
bool r2UseJobsForPhase()
{
    return r2GetSettings().jobOptions.useMultithreading != 0;
}

void r2ClearForcesOnJobs(r2World& world)
{
    const int32_t perJob = r2GetSettings().jobOptions.m_ClearBodyForcesPerJob;
    r2ClearBodyForcesTask bodies(&world, perJob, world.m_bodies);
    r2ClearBodyForcesTask statics(&world, perJob, world.m_staticBodies);
    bodies.Execute();
    statics.Execute();
    // Both tasks are started before either is waited for, so the static bodies do not wait for the
    // others.
    bodies.Sync();
    statics.Sync();
}

void r2ClearIslandFlagsOnJobs(r2World& world)
{
    const int32_t perJob = r2GetSettings().jobOptions.m_ClearFlagsPerJob;
    r2ContactManager& manager = world.m_contactManager;
    r2ClearBodyIslandFlagsTask bodies(&world, perJob, world.m_bodies);
    r2ClearBodyIslandFlagsTask statics(&world, perJob, world.m_staticBodies);
    r2ClearContactIslandFlagsTask discrete(&world, perJob, manager.m_discreteContacts);
    r2ClearContactIslandFlagsTask continuous(&world, perJob, manager.m_continuousContacts);
    bodies.Execute();
    statics.Execute();
    discrete.Execute();
    continuous.Execute();

    // The jobs write bodies and contacts only; joints are this thread's.
    for (r2Joint* joint = world.GetJointList(); joint != nullptr; joint = joint->m_next)
        joint->m_islandFlag = false;

    // All four waits come after the joint loop, which lets this thread do useful work while the
    // jobs run.
    bodies.Sync();
    statics.Sync();
    discrete.Sync();
    continuous.Sync();
}
