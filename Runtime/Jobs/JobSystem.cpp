#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Bootstrap/BootConfigOptions.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Scripting/ManagedJobs.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
bool gJobSystemRunning = false;
// The main queue's worker count; -1 (the default) chooses it from the
// processor count. A run that must repeat on any machine gives it.
constinit BootConfigIntOption gJobWorkerCount("job-worker-count", -1);

void StartJobSystemCallback(void*)
{
    StartJobSystem();
}

void StopJobSystemCallback(void*)
{
    ShutdownJobSystem();
    DestroyJobSystem();
}
}

void StartJobSystem()
{
    if (gJobSystemRunning)
        return;
    gJobSystemRunning = true;
    InitializeJobRecovery();
    CreateJobQueue("Job", "Worker", gJobWorkerCount.Get());
    CreateBackgroundJobQueue(kMemThread);
    CreateGlobalJobBatch();
}

void ShutdownJobSystem()
{
    if (JobBatch* batch = GetGlobalJobBatch())
        batch->KickJobs();
    if (JobQueue* queue = GetJobQueue())
        queue->Shutdown(JobQueue::kQuitNow);
    if (BackgroundJobQueue* background = GetBackgroundJobQueue())
        background->GetQueue().Shutdown(JobQueue::kQuitWhenNoJob);
}

void DestroyJobSystem()
{
    if (!gJobSystemRunning)
        return;
    DestroyGlobalJobBatch();
    DestroyBackgroundJobQueue();
    DestroyJobQueue();
    CleanupJobRecovery();
    gJobSystemRunning = false;
}

bool IsJobSystemRunning()
{
    return gJobSystemRunning;
}

// Early in start-up and late in shut-down: engine services may schedule jobs
// from their own initialisers and clean-ups.
StaticInitCleanupEntry gJobSystemStaticInit(&StartJobSystemCallback, &StopJobSystemCallback, -100);
