#pragma once
// Solves one batch of islands as a chain of jobs in its own job batch, so
// batches solve on the workers while the stepping thread builds the next.
// Static bodies may sit in several batches at once: the chain only reads
// them. Post-solve impulses are kept for the stepping thread to report.
#include <cstdint>
#include "External/Rigid2D/Rigid2D/Common/r2StackAllocator.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2Joint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2WorldCallbacks.h"
#include "Runtime/Jobs/JobTypes.h"

class JobBatch;
class r2Body;
class r2BatchTask;
class r2Contact;
class r2ContactSolver;
class r2Joint;
class r2World;

struct r2ContactImpulseRecord
{
    r2Contact* contact;
    r2ContactImpulse impulse;
};

class r2IslandDiscreteSolver
{
public:
    // The chain in order; the sleep task is scheduled only when the world allows sleeping.
    enum TaskIndex
    {
        kVelocities,
        kInitializeContactSolver,
        kInitializeVelocityConstraints,
        kWarmStart,
        kInitializeJointVelocityConstraints,
        kSolveVelocityConstraints,
        kStoreImpulses,
        kIntegratePoses,
        kSolvePositionConstraints,
        kWritePoses,
        kReportPostSolve,
        kBodySleep,
        kTaskCount
    };

    r2IslandDiscreteSolver(int32_t bodyCount, int32_t contactCount, int32_t jointCount, r2Body** bodies,
                           r2Contact** contacts, r2Joint** joints, r2Velocity* velocities, r2Position* positions,
                           const r2TimeStep& step, r2World* world);
    ~r2IslandDiscreteSolver();
    r2IslandDiscreteSolver(const r2IslandDiscreteSolver&) = delete;
    r2IslandDiscreteSolver& operator=(const r2IslandDiscreteSolver&) = delete;

    // Hands the batch's island indices to its contacts and joints, frees the
    // bodies' indices for the next batch, then schedules and kicks the chain.
    // A chain whose tasks are one job each is scheduled as a single job that
    // runs them in order.
    void Solve();
    // Waits for the chain.
    void Wait();

    const r2Vec2* gravity;
    uint8_t positionSolved = 0;
    r2Body** bodies;
    r2Contact** contacts;
    r2Joint** joints;
    r2SolverData solverData;
    r2ContactImpulseRecord* impulseRecords;
    int32_t bodyCount;
    int32_t jointCount;
    int32_t contactCount;
    r2StackAllocator stackAllocator;
    r2World* world;
    JobBatch* batch;
    // The one block that holds the batch and the tasks.
    void* chainMemory;
    JobFence doneFence;
    r2BatchTask* tasks[kTaskCount] = {};
    // Built by the contact-solver task, torn down with the solver.
    r2ContactSolver* contactSolver = nullptr;
    // Fences the tasks returned, in chain order (tests read the chain's shape);
    // empty when the chain ran as one job.
    JobFence scheduled[kTaskCount];

private:
    bool EveryTaskIsOneJob() const;
    // Schedules the tasks in chain order; with no batch they run here.
    JobFence ScheduleChain();
    static void RunChainJob(void* self);
};
