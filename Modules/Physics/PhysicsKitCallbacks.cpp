/*
 * Connects the physics kit to the engine's job queue, log and allocator. The kit reaches these
 * hooks through the one globals object, whose kit pointers stay null until the physics class start
 * fills them in. A completion task is armed with Prepare, run by the kit, and waited on through
 * its done flag.
 */
#include "Modules/Physics/PhysicsKitCallbacks.h"
#include <cstdio>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/YieldProcessor.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kPhysicsKitCallbacksFile[] = "Modules/Physics/PhysicsManager";
constexpr size_t kPhysicsKitAlignment = 16;

// Release comes last because it gives the task up; nothing here may touch the task after it.
void RunKitTaskJob(void* userData)
{
    auto* task = static_cast<PhysicsKit::Task*>(userData);
    task->Run();
    task->Release();
}
} // namespace

void PhysicsKitJobDispatcher::SubmitTask(PhysicsKit::Task& task)
{
    // Without a job system (tools, some tests) the task runs at once.
    if (!GetJobQueue())
    {
        RunKitTaskJob(&task);
        return;
    }
    ScheduleJob(&RunKitTaskJob, &task);
}

uint32_t PhysicsKitJobDispatcher::GetWorkerCount() const
{
    return static_cast<uint32_t>(GetJobQueueThreadCount()) + 1;
}

void PhysicsKitErrorStream::ReportError(int32_t code, const char* message, const char* file, int32_t line)
{
    if (code == PhysicsKit::kErrorDebugWarning || code == PhysicsKit::kErrorPerfWarning)
        return;
    char text[kMessageBufferSize];
    std::snprintf(text, sizeof(text), "[Physics.Kit] %s", message ? message : "");
    if (code == PhysicsKit::kErrorDebugInfo)
        SubmitLogEntry(MakeLogEntry(text, kLogModeLog, kPhysicsKitCallbacksFile, __LINE__));
    SubmitLogEntry(MakeLogEntry(text, kLogModeError, file ? file : "", line));
}

void* PhysicsKitAllocator::Allocate(size_t size, const char*, const char*, int32_t)
{
    return AllocateMemory(size, kPhysicsKitAlignment, kMemPhysics, 0, kPhysicsKitCallbacksFile, __LINE__);
}

void PhysicsKitAllocator::Deallocate(void* pointer)
{
    FreeMemory(pointer, kMemPhysics);
}

PhysicsKitGlobals& GetPhysicsKitGlobals()
{
    static PhysicsKitGlobals globals;
    return globals;
}

PhysicsKit::Physics* GetPhysicsKitPhysics()
{
    return GetPhysicsKitGlobals().physics;
}

// Call this before the step that will signal the task: a reset arriving after Run would wipe out
// the signal, and Wait would not end.
void PhysicsKitCompletionTask::Prepare(PhysicsKit::World* world)
{
    m_World = world;
    m_Done.store(false, std::memory_order_release);
}

void PhysicsKitCompletionTask::Wait()
{
    while (!IsDone())
    {
        // Helping with queued jobs lets the wait end even when no worker is free for the kit's
        // tasks.
        if (!ExecuteOneJobQueueJob())
            YieldProcessor();
    }
}
