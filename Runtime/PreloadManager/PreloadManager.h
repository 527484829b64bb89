#pragma once
// Runs load operations: the loading thread "Loading.PreloadManager" performs
// one queued operation at a time (highest priority first, first in first out
// at equal priority), the main thread integrates the performed ones in time
// slices within a per-frame budget and then one by one in the order taken,
// each operation's last integration also spread over frames within the budget.
// The queue mutex guards both lists; operations are called outside it.
// In lockstep (a run on a virtual clock) each main-thread step first waits
// until the loading thread has performed what it can, and integrates without
// a time budget, so a load completes at the same frame in every run.
#include <cstddef>
#include <cstdint>
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/dynamic_array.h"

class PreloadManagerOperation;
class TimeSlice;

// Flags of UpdatePreloadingSingleStep.
enum PreloadStepFlags : uint32_t
{
    // Activation is forced and the loading thread is not started.
    kPreloadStepStopping = 1u << 0,
    // Activation is forced.
    kPreloadStepForceActivation = 1u << 1,
};

class PreloadManager
{
public:
    static constexpr int kLoadingThreadPriority = 1;
    static constexpr int kWaitingThreadPriority = 4;
    static constexpr int32_t kWaitStepBudgetMs = 16;

    PreloadManager();
    // Stops the thread (see Stop) when it still runs.
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Takes a reference and signals the loading thread.
    void AddToQueue(PreloadManagerOperation* operation);
    // Once per frame: waits for everything when an operation must complete
    // next frame, else integrates within the budget.
    void UpdatePreloading();
    // True when an operation completed.
    bool UpdatePreloadingSingleStep(uint32_t flags, int32_t budgetMs);
    // False when the loading thread could not be started: the operations it
    // would have performed are then cancelled (their continuations dropped)
    // and the error logged, while those already performed are integrated.
    bool WaitForAllAsyncOperationsToComplete();
    bool IsLoadingOrQueued();
    // Integrates what the thread performed, joins it, cancels what it never started.
    void Stop();
    // Starts the loading thread when something is queued, unless forced not to
    // (every step begins with it).
    void StartThreadIfNeeded(bool force);

    int GetThreadPriority() const { return m_Thread.GetPriority(); }
    bool IsThreadRunning() const { return m_Thread.IsRunning(); }
    // The stack the thread was last started with (0: the platform's default).
    size_t GetThreadStackSize() const { return m_StackSize; }

    // Process-wide, for managers made before and after; off by default.
    static void SetLockstep(bool lockstep);
    static bool IsLockstep();

    // The main thread's integration budget for a loading-thread priority.
    static int32_t GetIntegrationBudgetMs(int priority);
    // A requested stack size as the thread gets it: 0 stays 0, else at least the
    // system's minimum and a whole number of pages.
    static size_t GetEffectiveStackSize(uint64_t requested);

private:
    static void* ThreadEntry(void* self);
    void Run();
    void ProcessSingleOperation();
    // Lockstep: until the running thread performs nothing and takes nothing
    // more (its queue is empty or it waits for an integration).
    void WaitForLoadingThreadIdle();
    bool IsLoadingThreadIdle();
    // Drops the operations the thread never took; answers their number.
    size_t CancelQueuedOperations();
    // Runs the main-thread integration of an operation taken off the
    // integration list, in the slice; true once it is complete (then the
    // operation is done and its list reference dropped).
    bool IntegrateOnMainThread(PreloadManagerOperation* operation, TimeSlice& slice);
    void SetInsideIntegration(bool inside);

    Thread m_Thread;
    Semaphore m_WorkSemaphore;
    Semaphore m_IntegrationSemaphore;
    Mutex m_QueueMutex;
    dynamic_array<PreloadManagerOperation*> m_QueuedOperations;
    dynamic_array<PreloadManagerOperation*> m_IntegrationList;
    // An operation whose main-thread integration a step began and a later step
    // goes on with (main thread; guarded by the queue mutex for the readers of
    // the lists). Steps taken from inside its integration leave it alone.
    PreloadManagerOperation* m_PartlyIntegrated = nullptr;
    uint64_t m_PartlyIntegratedTicks = 0;
    bool m_InsideIntegration = false;
    void* m_ScriptingDomain;
    bool m_ThreadStarted;
    // Set when a start of the loading thread failed and cancelled the queued
    // loads; a synchronous wait takes it to answer that not all were performed.
    bool m_LoadsCancelledWithoutThread = false;
    size_t m_StackSize;
};

// Created on first use.
PreloadManager& GetPreloadManager();
PreloadManager* GetPreloadManagerPtr();
// Stops and deletes the manager (player clean-up).
void DestroyPreloadManager();
