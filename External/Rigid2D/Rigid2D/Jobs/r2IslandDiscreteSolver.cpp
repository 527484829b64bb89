/*
 * Carries one batch of islands through the discrete solve, from integrating velocities to putting
 * bodies to sleep. The solver object is the shared state: its constructor lays out a job batch and
 * twelve tasks in one memory block, and each task works on the solver's body, contact and joint
 * arrays. Solve first caches batch indices in contacts and joints, then links the tasks so that
 * each one waits for the fence of the one before. Without a batch the same tasks run on the
 * calling thread. Wait must return before results are read, and the destructor waits too.
 */
#include "External/Rigid2D/Rigid2D/Jobs/r2IslandDiscreteSolver.h"
#include <new>
#include "External/Rigid2D/Rigid2D/Common/r2Settings.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2ContactSolver.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Island.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#include "External/Rigid2D/Rigid2D/Jobs/r2Task.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/Jobs.h"

namespace r2IslandSolverDetail
{
// The solver's batch and its twelve tasks live in one block, taken from the
// front as they are built: a step makes one solver per batch of islands.
class r2ChainBlock
{
public:
    explicit r2ChainBlock(void* memory) : m_next(static_cast<unsigned char*>(memory)) {}
    template <class T, class... Args>
    T* New(Args&&... args)
    {
        // Each piece starts on a multiple of 16, so a type that needs stricter alignment could be
        // misplaced.
        static_assert(alignof(T) <= 16, "the block is 16-byte aligned");
        void* memory = m_next;
        // Advances by the size rounded up to 16, so a 40-byte object takes 48 bytes. The
        // constructor's kChainBytes has to count every object built here.
        m_next += (sizeof(T) + 15) & ~size_t(15);
        return new (memory) T(static_cast<Args&&>(args)...);
    }

private:
    unsigned char* m_next;
};

// Must round the same way as r2ChainBlock::New, since it sizes the block that New consumes: 32
// stays 32 and 33 becomes 48.
constexpr size_t Rounded(size_t size)
{
    return (size + 15) & ~size_t(15);
}

// Before the chain: an immediate task over the solver's contacts, joints or
// bodies that visits each item of its blocks.
template <class Item, void (*Visit)(Item*)>
class r2PrepareIndexTask final : public r2RangedTask
{
public:
    r2PrepareIndexTask(r2World* world, Item** items, int32_t count)
        : r2RangedTask(world, r2GetSettings().jobOptions.m_ClearFlagsPerJob), m_items(items), m_count(count)
    {
    }
    int32_t GetItemCount() const override { return m_count; }
    // The solver syncs these at once, before its chain can start.
    void Execute() override { RunSingleBlockHere(Job); }

    static void Job(void* self, uint32_t block)
    {
        auto* task = static_cast<r2PrepareIndexTask*>(self);
        const r2BlockItems items = task->Block(block);
        for (int32_t i = items.begin; i < items.end; ++i)
            Visit(task->m_items[i]);
    }

private:
    Item** m_items;
    int32_t m_count;
};

void CacheContactIndices(r2Contact* contact)
{
    // The index is the body's slot in this batch, and so also its slot in the solver's position
    // and velocity arrays. It is copied because a static body may get another index from the next
    // batch while this chain is still running.
    contact->m_islandIndexA = contact->GetFixtureA()->GetBody()->m_islandIndex;
    contact->m_islandIndexB = contact->GetFixtureB()->GetBody()->m_islandIndex;
}

void CacheJointIndices(r2Joint* joint)
{
    joint->m_indexA = joint->m_bodyA->m_islandIndex;
    joint->m_indexB = joint->m_bodyB->m_islandIndex;
}

void ReleaseBodyIndex(r2Body* body)
{
    // -1 means "in no batch". The gathering code tests for it to decide whether a static body
    // still has to be added to the current batch.
    body->m_islandIndex = -1;
}

using r2PrepareDiscreteIslandContactIndexTask = r2PrepareIndexTask<r2Contact, &CacheContactIndices>;
using r2PrepareDiscreteIslandJointIndexTask = r2PrepareIndexTask<r2Joint, &CacheJointIndices>;
using r2PrepareDiscreteIslandBodyIndexTask = r2PrepareIndexTask<r2Body, &ReleaseBodyIndex>;

// A chain task over the solver's bodies or contacts.
class r2SolverRangedTask : public r2BatchRangedTask
{
public:
    // Reads the solver's batch and world, so both must be set before any task is built.
    r2SolverRangedTask(r2IslandDiscreteSolver* solver, int32_t itemsPerJob, bool overBodies)
        : r2BatchRangedTask(solver->batch, solver->world, itemsPerJob), m_solver(solver), m_overBodies(overBodies)
    {
    }
    // Chooses which count the blocks divide; the kernel's begin and end index the matching array.
    int32_t GetItemCount() const override { return m_overBodies ? m_solver->bodyCount : m_solver->contactCount; }

    r2IslandDiscreteSolver* m_solver;
    bool m_overBodies;
};

// One job over the whole batch; skipped when `needed` says there is nothing to do.
class r2SolverSingleTask final : public r2BatchTask
{
public:
    using Work = void (*)(r2IslandDiscreteSolver& solver);
    using Needed = bool (*)(const r2IslandDiscreteSolver& solver);
    r2SolverSingleTask(r2IslandDiscreteSolver* solver, Work work, Needed needed = nullptr)
        : r2BatchTask(solver->batch, solver->world), m_solver(solver), m_work(work), m_needed(needed)
    {
    }
    JobFence Schedule(const JobFence& dependsOn) override
    {
        // Asked while scheduling, not when the job would run, so the answer may depend only on
        // values fixed before the chain starts, such as counts and step settings. Returning the
        // incoming fence keeps the chain linked: the next task then waits for the one before this.
        if (m_needed != nullptr && !m_needed(*m_solver))
            return dependsOn;
        return ScheduleSingle(Job, dependsOn);
    }

private:
    static void Job(void* self)
    {
        auto* task = static_cast<r2SolverSingleTask*>(self);
        task->m_work(*task->m_solver);
    }

    r2IslandDiscreteSolver* m_solver;
    Work m_work;
    Needed m_needed;
};

// Turns a kernel over an index range into a chain task. The blocks of one task can run at the same
// time, so a kernel may write only to slots in its own range or to data no other block touches.
template <void (*Kernel)(r2IslandDiscreteSolver&, int32_t begin, int32_t end)>
class r2SolverKernelTask final : public r2SolverRangedTask
{
public:
    using r2SolverRangedTask::r2SolverRangedTask;
    JobFence Schedule(const JobFence& dependsOn) override { return ScheduleRanged(Job, dependsOn); }

private:
    static void Job(void* self, uint32_t block)
    {
        auto* task = static_cast<r2SolverKernelTask*>(self);
        const r2BlockItems items = task->Block(block);
        Kernel(*task->m_solver, items.begin, items.end);
    }
};

void IntegrateVelocities(r2IslandDiscreteSolver& s, int32_t begin, int32_t end)
{
    for (int32_t i = begin; i < end; ++i)
    {
        r2Body* body = s.bodies[i];
        // Velocities live in the solver's arrays from here until WritePoses, so static bodies
        // shared between batches need no writes while the constraints are solved.
        s.solverData.velocities[i] = r2BeginBodySolve(body, *s.gravity, s.solverData.step.dt);
        s.solverData.positions[i] = {body->m_sweep.c, body->m_sweep.a};
    }
}

// Static bodies stay unwritten: other batches may be reading them.
void WritePoses(r2IslandDiscreteSolver& s, int32_t begin, int32_t end)
{
    r2StoreIslandBodies(s.bodies, s.solverData.positions, s.solverData.velocities, begin, end, false);
}

void ReportPostSolve(r2IslandDiscreteSolver& s, int32_t begin, int32_t end)
{
    for (int32_t i = begin; i < end; ++i)
    {
        // Velocity constraint i, contact i and record i belong together; the contact solver was
        // built from the same contacts array.
        const r2ContactVelocityConstraint& vc = s.contactSolver->m_velocityConstraints[i];
        r2ContactImpulseRecord& record = s.impulseRecords[i];
        record.contact = s.contacts[i];
        // The record memory comes raw from the stack allocator, so the impulse needs a starting
        // value. With one contact point, only entry 0 is overwritten below.
        record.impulse = r2ContactImpulse();
        record.impulse.count = vc.pointCount;
        for (int32_t j = 0; j < vc.pointCount; ++j)
        {
            record.impulse.normalImpulses[j] = vc.points[j].normalImpulse;
            record.impulse.tangentImpulses[j] = vc.points[j].tangentImpulse;
        }
    }
}

// Sleep is decided per block of bodies: a block can hold parts of several
// islands, and a body put to sleep while its island moves on is woken by the
// next solve's island search.
void SleepBodies(r2IslandDiscreteSolver& s, int32_t begin, int32_t end)
{
    // Called before either test, so it runs for each block even when no body may sleep. With a
    // threshold of 0.5, a least time of 0.2 keeps the whole range awake, including bodies that
    // rested longer.
    const float minSleepTime = r2LeastSleepTime(s.bodies, begin, end, s.solverData.step.dt);
    if (minSleepTime < r2GetSettings().timeToSleep || s.positionSolved != 1)
        return;
    for (int32_t i = begin; i < end; ++i)
    {
        // Static bodies are skipped because another batch may be reading them at this moment.
        if (s.bodies[i]->GetType() != r2_staticBody)
            s.bodies[i]->SetAwake(false);
    }
}

// Builds the contact solver on a worker as part of the chain. It shares the solver's arrays
// instead of owning copies, and draws on the stack allocator after the impulse records were taken
// from it, which fixes the order of teardown in the destructor.
void InitializeContactSolver(r2IslandDiscreteSolver& s)
{
    r2ContactSolverDef def;
    def.world = s.world;
    def.step = s.solverData.step;
    def.contacts = s.contacts;
    def.count = s.contactCount;
    def.positions = s.solverData.positions;
    def.velocities = s.solverData.velocities;
    def.allocator = &s.stackAllocator;
    void* memory = r2Alloc(static_cast<int32_t>(sizeof(r2ContactSolver)), kMemTempJobAlloc);
    s.contactSolver = new (memory) r2ContactSolver(&def);
}

void InitializeVelocityConstraints(r2IslandDiscreteSolver& s)
{
    s.contactSolver->InitializeVelocityConstraints();
}

void WarmStart(r2IslandDiscreteSolver& s)
{
    s.contactSolver->WarmStart();
}

bool WarmStartNeeded(const r2IslandDiscreteSolver& s)
{
    // Both values are set when the solver is constructed, so they can be read at scheduling time.
    // Without contacts there are no stored impulses to apply.
    return s.solverData.step.warmStarting && s.contactCount > 0;
}

void InitializeJoints(r2IslandDiscreteSolver& s)
{
    // One job handles all joints in order, since two joints may share a body and therefore the
    // same velocity slot.
    for (int32_t i = 0; i < s.jointCount; ++i)
        s.joints[i]->InitVelocityConstraints(s.solverData);
}

void SolveVelocities(r2IslandDiscreteSolver& s)
{
    for (int32_t i = 0; i < s.solverData.step.velocityIterations; ++i)
    {
        // Joints go first and contacts last in each iteration, so contacts have the final say over
        // the velocities and a joint is less able to push bodies into each other.
        for (int32_t j = 0; j < s.jointCount; ++j)
            s.joints[j]->SolveVelocityConstraints(s.solverData);
        s.contactSolver->SolveVelocityConstraints();
    }
}

void StoreImpulses(r2IslandDiscreteSolver& s)
{
    s.contactSolver->StoreImpulses();
}

void IntegratePoses(r2IslandDiscreteSolver& s)
{
    r2IntegratePositions(s.solverData.positions, s.solverData.velocities, s.bodyCount, s.solverData.step.dt);
}

bool HasBodies(const r2IslandDiscreteSolver& s)
{
    return s.bodyCount > 0;
}

void SolvePositions(r2IslandDiscreteSolver& s)
{
    // Stays 0 when no pass satisfies both contacts and joints, including when there are no
    // position iterations; SleepBodies then leaves the batch awake.
    s.positionSolved = 0;
    for (int32_t i = 0; i < s.solverData.step.positionIterations; ++i)
    {
        const bool contactsOkay = s.contactSolver->SolvePositionConstraints();
        bool jointsOkay = true;
        // The call stands to the left of the && so that every joint is corrected even after
        // another one reported an error. With the operands swapped, the first failure would skip
        // the remaining joints in that pass.
        for (int32_t j = 0; j < s.jointCount; ++j)
            jointsOkay = s.joints[j]->SolvePositionConstraints(s.solverData) && jointsOkay;
        // Stops at the first pass that is good enough: if passes 0 and 1 fail and pass 2 succeeds,
        // later iterations are not run.
        if (contactsOkay && jointsOkay)
        {
            s.positionSolved = 1;
            return;
        }
    }
}
} // namespace r2IslandSolverDetail

using namespace r2IslandSolverDetail;

// Prepares everything Solve needs but schedules nothing. The arrays are borrowed from the caller
// and must outlive the chain; only the impulse records, the chain block and the contact solver
// belong to this object.
r2IslandDiscreteSolver::r2IslandDiscreteSolver(int32_t bodyCountIn, int32_t contactCountIn, int32_t jointCountIn,
                                               r2Body** bodiesIn, r2Contact** contactsIn, r2Joint** jointsIn,
                                               r2Velocity* velocities, r2Position* positions, const r2TimeStep& step,
                                               r2World* worldIn)
    : gravity(&worldIn->m_gravity), bodies(bodiesIn), contacts(contactsIn), joints(jointsIn),
      solverData{step, positions, velocities}, bodyCount(bodyCountIn), jointCount(jointCountIn),
      contactCount(contactCountIn), world(worldIn)
{
    // Taken before the contact solver draws on the same allocator and kept until the destructor,
    // so the caller can still report impulses after the chain is done.
    impulseRecords = static_cast<r2ContactImpulseRecord*>(
        stackAllocator.Allocate(contactCount * static_cast<int32_t>(sizeof(r2ContactImpulseRecord))));
    // The block size below counts the size of one kernel task four times, which holds only while
    // all four have the same size.
    static_assert(sizeof(r2SolverKernelTask<WritePoses>) == sizeof(r2SolverKernelTask<IntegrateVelocities>) &&
                      sizeof(r2SolverKernelTask<ReportPostSolve>) == sizeof(r2SolverKernelTask<IntegrateVelocities>) &&
                      sizeof(r2SolverKernelTask<SleepBodies>) == sizeof(r2SolverKernelTask<IntegrateVelocities>),
                  "the kernel tasks share one size");
    // One batch, four kernel tasks and eight single tasks. Adding a task means changing this sum
    // as well as the enum and the list below.
    constexpr size_t kChainBytes = Rounded(sizeof(JobBatch)) + 4 * Rounded(sizeof(r2SolverKernelTask<IntegrateVelocities>)) +
                                   8 * Rounded(sizeof(r2SolverSingleTask));
    chainMemory = r2Alloc(static_cast<int32_t>(kChainBytes), kMemTempJobAlloc);
    r2ChainBlock chain(chainMemory);
    // Must come before the tasks, whose constructors copy this pointer. Null makes them run at
    // once on the thread that schedules them.
    batch = r2TasksRunInline() ? nullptr : chain.New<JobBatch>(0u, JobBatch::kUnlimited);

    const PhysicsJobOptions2D& options = r2GetSettings().jobOptions;
    const int32_t perBodies = options.m_IslandSolverBodiesPerJob;
    const int32_t perContacts = options.m_IslandSolverContactsPerJob;
    tasks[kVelocities] = chain.New<r2SolverKernelTask<IntegrateVelocities>>(this, perBodies, true);
    tasks[kInitializeContactSolver] = chain.New<r2SolverSingleTask>(this, InitializeContactSolver);
    tasks[kInitializeVelocityConstraints] = chain.New<r2SolverSingleTask>(this, InitializeVelocityConstraints);
    tasks[kWarmStart] = chain.New<r2SolverSingleTask>(this, WarmStart, WarmStartNeeded);
    tasks[kInitializeJointVelocityConstraints] = chain.New<r2SolverSingleTask>(this, InitializeJoints);
    tasks[kSolveVelocityConstraints] = chain.New<r2SolverSingleTask>(this, SolveVelocities);
    tasks[kStoreImpulses] = chain.New<r2SolverSingleTask>(this, StoreImpulses);
    tasks[kIntegratePoses] = chain.New<r2SolverSingleTask>(this, IntegratePoses, HasBodies);
    tasks[kSolvePositionConstraints] = chain.New<r2SolverSingleTask>(this, SolvePositions);
    tasks[kWritePoses] = chain.New<r2SolverKernelTask<WritePoses>>(this, perBodies, true);
    // The only chain task that ranges over contacts, hence the false and the contact-based job
    // size.
    tasks[kReportPostSolve] = chain.New<r2SolverKernelTask<ReportPostSolve>>(this, perContacts, false);
    tasks[kBodySleep] = chain.New<r2SolverKernelTask<SleepBodies>>(this, perBodies, true);
}

r2IslandDiscreteSolver::~r2IslandDiscreteSolver()
{
    // Jobs hold pointers to this object and to its tasks, so nothing may be torn down while they
    // run.
    Wait();
    for (r2BatchTask*& task : tasks)
    {
        task->~r2BatchTask();
        task = nullptr;
    }
    // Null when the chain never ran, because the contact solver is built by one of its tasks.
    if (contactSolver != nullptr)
    {
        contactSolver->~r2ContactSolver();
        r2Free(contactSolver, kMemTempJobAlloc);
    }
    // Freed after the contact solver, which took its memory from this allocator later; a stack
    // allocator is released in reverse order.
    stackAllocator.Free(impulseRecords);
    if (batch != nullptr)
        batch->~JobBatch();
    // Last, since the batch and all tasks live inside this block and were built with placement
    // new, so they need explicit destructor calls first.
    r2Free(chainMemory, kMemTempJobAlloc);
}

void r2IslandDiscreteSolver::Solve()
{
    // The contacts and joints cache their bodies' batch indices on the
    // workers; only then are the bodies' indices freed, since the next batch
    // may give the same static bodies other indices as soon as this returns.
    r2PrepareDiscreteIslandContactIndexTask contactIndices(world, contacts, contactCount);
    r2PrepareDiscreteIslandJointIndexTask jointIndices(world, joints, jointCount);
    contactIndices.Execute();
    jointIndices.Execute();
    contactIndices.Sync();
    jointIndices.Sync();
    r2PrepareDiscreteIslandBodyIndexTask bodyIndices(world, bodies, bodyCount);
    bodyIndices.Execute();
    bodyIndices.Sync();

    if (batch != nullptr && EveryTaskIsOneJob())
    {
        // Each task would be one job waiting for the one before, so the chain
        // runs as one job that calls them in the same order: one group to
        // create and hand out instead of a dozen, and nothing runs in parallel
        // any less.
        for (r2BatchTask* task : tasks)
            task->m_batch = nullptr;
        // With their batch pointers cleared, the tasks run directly inside RunChainJob when it
        // schedules them, so doneFence stands for the whole chain.
        batch->ScheduleJob(doneFence, RunChainJob, this);
    }
    else
    {
        doneFence = ScheduleChain();
    }
    if (batch != nullptr)
        batch->KickJobs();
}

bool r2IslandDiscreteSolver::EveryTaskIsOneJob() const
{
    // Asks all twelve tasks, including the sleep task, even when the world does not allow
    // sleeping.
    for (const r2BatchTask* task : tasks)
    {
        if (!task->IsOneJob())
            return false;
    }
    return true;
}

JobFence r2IslandDiscreteSolver::ScheduleChain()
{
    JobFence dependency;
    for (int task = 0; task < kTaskCount; ++task)
    {
        // The sleep task is the last one, so leaving the loop skips it alone. A task placed after
        // it would be dropped too.
        if (task == kBodySleep && !world->m_allowSleep)
            break;
        // Each task gets the fence of the one before, which is the only thing that orders the
        // steps. A skipped task hands back the same fence, so two neighbouring entries of
        // scheduled can be equal.
        dependency = tasks[task]->Schedule(dependency);
        scheduled[task] = dependency;
    }
    return dependency;
}

void r2IslandDiscreteSolver::RunChainJob(void* self)
{
    // The returned fence is not needed, because the tasks have already run by the time the call
    // returns.
    static_cast<r2IslandDiscreteSolver*>(self)->ScheduleChain();
}

void r2IslandDiscreteSolver::Wait()
{
    // The fence names no group when Solve was not called or the chain ran on the calling thread.
    // Waiting again is harmless, and the destructor relies on that after a caller has already
    // waited.
    if (doneFence.NamesGroup())
        SyncFence(doneFence);
}
