/*
 * Main-thread calls put operations on a queue, the loading thread moves each to an integration
 * list and performs it, and per-frame steps on the main thread integrate from that list's front.
 * An operation's state carries the handover: once it reads performed, the main thread may finish
 * and release it. An operation that forbids further loading blocks the loading thread on a second
 * semaphore until its integration signals back. The reference taken on queueing is dropped by
 * completion or by cancelling. Shutdown has to keep integrating while the thread winds down, since
 * the thread may be blocked on that semaphore.
 */
#include "Runtime/PreloadManager/PreloadManager.h"
#include <atomic>
#include <climits>
#include <cstdio>
#include <new>
#include <pthread.h>
#include <unistd.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Bootstrap/BootConfigOptions.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/PreloadManager/PreloadManagerOperation.h"
#include "Runtime/Allocator/ManagedTempMemScope.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Serialize/TimeSlice.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/PreloadManager/PreloadManager";
const char* const kThreadName = "Loading.PreloadManager";
constexpr double kWaitSleepSeconds = 0.010;
constexpr double kWaitYieldSeconds = 0.001;
constexpr double kStopSleepSeconds = 0.010;
constexpr double kIdlePollSeconds = 0.0005;

// 0 leaves the system's default (8 MiB); the engine's loading stack is the default.
constinit BootConfigUIntOption gThreadStackSize("preload-manager-thread-stack-size", Thread::kLoadingStackSize);

PreloadManager* gPreloadManager = nullptr;
// Relaxed access is enough: the flag stands alone and publishes no other data.
std::atomic<bool> gLockstep{false};

void FireLoadingInProgress(bool loading)
{
    GlobalCallbacks::Get().loadingInProgress.Invoke(loading);
}
} // namespace

PreloadManager::PreloadManager()
    : m_QueuedOperations(kMemDynamicArray), m_IntegrationList(kMemDynamicArray), m_ScriptingDomain(nullptr), m_ThreadStarted(false), m_StackSize(0)
{
    m_Thread.SetName(kThreadName);
    m_Thread.SetPriority(kLoadingThreadPriority);
}

PreloadManager::~PreloadManager()
{
    Stop();
}

void PreloadManager::SetLockstep(bool lockstep)
{
    gLockstep.store(lockstep, std::memory_order_relaxed);
}

bool PreloadManager::IsLockstep()
{
    return gLockstep.load(std::memory_order_relaxed);
}

int32_t PreloadManager::GetIntegrationBudgetMs(int priority)
{
    // Indexed by thread priority: the loading priority 1 gives 4 ms a frame, priority 4 gives 50
    // ms, and a priority outside 0 to 4 falls back to 4 ms.
    static const int32_t kBudgets[] = {2, 4, 10, 4, 50};
    return priority >= 0 && priority < 5 ? kBudgets[priority] : 4;
}

size_t PreloadManager::GetEffectiveStackSize(uint64_t requested)
{
    if (requested == 0)
        return 0;
    const long pageSize = sysconf(_SC_PAGESIZE);
    const uint64_t page = pageSize > 0 ? static_cast<uint64_t>(pageSize) : 4096;
    uint64_t size = requested < static_cast<uint64_t>(PTHREAD_STACK_MIN) ? static_cast<uint64_t>(PTHREAD_STACK_MIN) : requested;
    // Rounds up to whole pages: with 4096-byte pages a request of 1000000 becomes (1000000 + 4095)
    // / 4096 = 245 pages, or 1003520 bytes.
    size = (size + page - 1) / page * page;
    return static_cast<size_t>(size);
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    if (!operation)
        return;
    // The queue's own reference, taken before the loading thread can see the operation.
    // IntegrateOnMainThread or CancelQueuedOperations drops it.
    operation->Retain();
    {
        Mutex::AutoLock lock(m_QueueMutex);
        m_QueuedOperations.push_back(operation);
    }
    // One signal per operation, because the thread takes one operation per wake.
    m_WorkSemaphore.Signal();
}

bool PreloadManager::IsLoadingOrQueued()
{
    Mutex::AutoLock lock(m_QueueMutex);
    // A partly integrated operation is on neither list, so it is counted separately. From inside
    // an integration it is left out: nested steps do not advance it, and a wait there would never
    // end.
    return !m_QueuedOperations.empty() || !m_IntegrationList.empty() || (m_PartlyIntegrated && !m_InsideIntegration);
}

void PreloadManager::StartThreadIfNeeded(bool force)
{
    if (force || m_Thread.IsRunning())
        return;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        if (m_QueuedOperations.empty())
            return;
    }
    // A thread that ended (only Stop ends it) is joined before it runs again.
    if (m_ThreadStarted)
        m_Thread.WaitForExit(false);
    // Stored before the thread runs, because Run reads it to attach the new thread to scripting.
    m_ScriptingDomain = Scripting::GetDomain();
    m_StackSize = GetEffectiveStackSize(gThreadStackSize.Get());
    m_ThreadStarted = m_Thread.Run(&PreloadManager::ThreadEntry, this, m_StackSize, -1, Thread::StartFailure::kCallerReports);
    if (m_ThreadStarted)
        return;
    // Nothing loads without the loading thread, and the start waits for its
    // first scene: a start that cannot create the thread ends, saying why,
    // instead of asking for the thread again for ever.
    // Both messages name the refusal, and a want of memory where that was it.
    char message[256];
    if (IsStartingUp())
    {
        snprintf(message, sizeof(message), "The loading thread could not be started: nothing can be loaded (error %d)",
                 m_Thread.GetStartError());
        AppendThreadRefusalCause(message, sizeof(message), m_Thread.GetStartError());
        SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, __LINE__));
        EndFailedStartUp();
    }
    // Later, what is queued would never be performed, and asking for the
    // thread each frame would only say so each frame: the loads queued now
    // are cancelled, said once; a load queued afterwards asks again.
    if (CancelQueuedOperations() > 0)
    {
        snprintf(message, sizeof(message), "The loading thread could not be started: the queued loads are cancelled (error %d)",
                 m_Thread.GetStartError());
        AppendThreadRefusalCause(message, sizeof(message), m_Thread.GetStartError());
        SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, __LINE__));
        // Tells a WaitForAllAsyncOperationsToComplete in progress that its queue emptied by
        // cancelling, not by loading.
        m_LoadsCancelledWithoutThread = true;
    }
}

void* PreloadManager::ThreadEntry(void* self)
{
    static_cast<PreloadManager*>(self)->Run();
    return nullptr;
}

void PreloadManager::Run()
{
    if (m_ScriptingDomain)
        Scripting::ThreadAttach(static_cast<ScriptingDomainPtr>(m_ScriptingDomain));
    for (;;)
    {
        m_WorkSemaphore.WaitForSignal();
        ManagedTempMemScope scratch;
        // Checked after the wake and before any work, so a quit leaves queued operations untouched
        // for Stop to cancel.
        if (m_Thread.IsQuitSignaled())
            break;
        ProcessSingleOperation();
        // This thread's temporary allocator only.
        if (BaseAllocator* temp = GetMemoryManager()->GetAllocator(kMemTempAlloc))
            temp->FrameMaintenance(false);
    }
}

void PreloadManager::ProcessSingleOperation()
{
    PreloadManagerOperation* operation = nullptr;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        uint64_t best = 0;
        for (uint64_t i = 0; i < m_QueuedOperations.size(); ++i)
        {
            // Strictly greater: at equal priority the earliest queued goes first.
            if (!operation || m_QueuedOperations[i]->GetPriority() > operation->GetPriority())
            {
                // With queued priorities 0, 2, 2 the operation at index 1 is taken.
                operation = m_QueuedOperations[i];
                best = i;
            }
        }
        // A wake can find nothing: cancelled operations leave their signals behind in the
        // semaphore.
        if (!operation)
            return;
        m_QueuedOperations.erase(m_QueuedOperations.begin() + best);
        // Both lists change under one lock, so IsLoadingOrQueued cannot see the operation missing
        // from both. From here the main thread may already run its time slices while Perform is
        // still going.
        m_IntegrationList.push_back(operation);
    }
    const uint64_t start = GetTimeTicks();
    operation->SetPerformStart(start);
    operation->Perform();
    operation->SetPerformTime(GetTimeTicks() - start);
    // Asked before the state changes: once it reads performed, the main thread may integrate and
    // release the operation, so it must not be touched after SetState.
    const bool mayGoOn = operation->CanPerformWhileObjectsLoading();
    operation->SetState(PreloadManagerOperation::kOperationPerformed);
    // Paired with the signal in IntegrateOnMainThread, which tests the same condition; the two
    // must agree or the semaphore's count drifts.
    if (!mayGoOn)
        m_IntegrationSemaphore.WaitForSignal();
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        for (PreloadManagerOperation* operation : m_QueuedOperations)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
        for (PreloadManagerOperation* operation : m_IntegrationList)
            mustComplete = mustComplete || operation->MustCompleteNextFrame();
    }
    if (mustComplete)
    {
        // The wait reports loading progress itself, so the call at the end of this method is
        // skipped.
        WaitForAllAsyncOperationsToComplete();
        return;
    }
    const bool lockstep = IsLockstep();
    const int32_t budget = lockstep ? INT_MAX : GetIntegrationBudgetMs(m_Thread.GetPriority());
    const uint64_t start = GetTimeTicks();
    int32_t remaining = budget;
    for (;;)
    {
        if (lockstep)
        {
            StartThreadIfNeeded(false);
            WaitForLoadingThreadIdle();
        }
        // False means nothing more can complete now, so the loop ends even with budget left.
        if (!UpdatePreloadingSingleStep(0, remaining))
            break;
        if (lockstep)
            continue;
        // Measured from the start of the frame's work, not of the step: with a budget of 4 ms, 3
        // ms spent leave 1 ms for the next operation.
        remaining = budget - ElapsedMillisecondsRounded(start, GetTimeTicks());
        if (remaining <= 0)
            break;
    }
    FireLoadingInProgress(false);
}

bool PreloadManager::UpdatePreloadingSingleStep(uint32_t flags, int32_t budgetMs)
{
    StartThreadIfNeeded((flags & kPreloadStepStopping) != 0);
    GetAsyncUploadManager().ScheduleAsyncUploads();

    const bool forced = (flags & (kPreloadStepStopping | kPreloadStepForceActivation)) != 0;
    const uint64_t sliceStart = GetTimeTicks();
    // Forced steps, steps without a budget and steps taken from inside an
    // integration integrate whole, as a synchronous load expects.
    const bool whole = forced || budgetMs == INT_MAX || m_InsideIntegration;
    TimeSlice mainThreadSlice = whole ? TimeSlice::Unlimited() : TimeSlice::FromBudget(sliceStart, budgetMs);
    // An integration already begun goes on before the list is looked at, so operations complete in
    // the order they were taken.
    if (m_PartlyIntegrated && !m_InsideIntegration)
        return IntegrateOnMainThread(m_PartlyIntegrated, mainThreadSlice);

    PreloadManagerOperation* operation = nullptr;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        // The pointer stays valid outside the lock: the loading thread only appends to this list,
        // and the list's reference keeps the operation alive.
        if (!m_IntegrationList.empty())
            operation = m_IntegrationList[0];
    }
    if (!operation)
        return false;

    // Read before the time slices. If Perform ends during them, objects it queued late may still
    // be waiting, so the final integration is left to a later step.
    const PreloadManagerOperation::State state = operation->GetState();
    const bool finished = operation->IntegrateTimeSliced(budgetMs);
    operation->AddTimeSlicedTime(GetTimeTicks() - sliceStart);
    if (!finished || state != PreloadManagerOperation::kOperationPerformed)
        return false;
    // An operation held back from activation stays at the front and so also holds back those
    // behind it, until activation is allowed or a step forces it.
    if (!forced && !operation->GetAllowSceneActivation())
        return false;

    {
        Mutex::AutoLock lock(m_QueueMutex);
        // Removed before integrating, so that a step taken from inside the integration does not
        // pick the same operation again.
        m_IntegrationList.erase(m_IntegrationList.begin());
    }
    return IntegrateOnMainThread(operation, mainThreadSlice);
}

bool PreloadManager::IntegrateOnMainThread(PreloadManagerOperation* operation, TimeSlice& slice)
{
    // Kept so that a nested integration restores the outer one's flag instead of clearing it.
    const bool wasInside = m_InsideIntegration;
    SetInsideIntegration(true);
    const uint64_t integrationStart = GetTimeTicks();
    const bool complete = operation->IntegrateMainThreadInSlice(slice);
    const uint64_t spent = GetTimeTicks() - integrationStart;
    SetInsideIntegration(wasInside);
    // Its integration time is that of all its slices. A step from inside an
    // integration integrates whole and leaves the outer operation's record.
    const uint64_t integrationTicks = spent + (operation == m_PartlyIntegrated ? m_PartlyIntegratedTicks : 0);
    if (!wasInside)
    {
        Mutex::AutoLock lock(m_QueueMutex);
        m_PartlyIntegrated = complete ? nullptr : operation;
        m_PartlyIntegratedTicks = complete ? 0 : integrationTicks;
    }
    if (!complete)
        return false;

    // Lets the loading thread go on from its wait in ProcessSingleOperation to the next operation.
    if (!operation->CanPerformWhileObjectsLoading())
        m_IntegrationSemaphore.Signal();
    const uint64_t now = GetTimeTicks();
    operation->ReportTimings(TicksToMilliseconds(operation->GetPerformTime()), TicksToMilliseconds(integrationTicks),
                             TicksToMilliseconds(operation->GetTimeSlicedTime()), TicksToMilliseconds(now - operation->GetPerformStart()));
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // Set after the timings are reported and before the completion event, so listeners already
    // find the operation done.
    operation->SetState(PreloadManagerOperation::kOperationDone);
    operation->InvokeCompletionEvent();
    // This may be the last reference; the operation must not be used afterwards.
    operation->Release();
    return true;
}

void PreloadManager::SetInsideIntegration(bool inside)
{
    Mutex::AutoLock lock(m_QueueMutex);
    m_InsideIntegration = inside;
}

bool PreloadManager::IsLoadingThreadIdle()
{
    Mutex::AutoLock lock(m_QueueMutex);
    // The thread moves an operation to the integration list before it performs it.
    for (PreloadManagerOperation* operation : m_IntegrationList)
        if (operation->GetState() == PreloadManagerOperation::kOperationQueued)
            return false;
    if (m_QueuedOperations.empty())
        return true;
    // An operation that keeps the thread from the next one until integrated.
    if (m_IntegrationList.empty())
        return false;
    // The thread appends what it takes and performs one at a time, so only the last entry can be
    // the one it is blocked on. Here that entry has been performed, as the loop above found none
    // still queued.
    PreloadManagerOperation* last = m_IntegrationList[m_IntegrationList.size() - 1];
    return !last->CanPerformWhileObjectsLoading();
}

void PreloadManager::WaitForLoadingThreadIdle()
{
    // Without a running thread nothing would ever change the answer, so the wait ends at once.
    while (m_Thread.IsRunning() && !m_Thread.IsQuitSignaled() && !IsLoadingThreadIdle())
        ThreadSleep(kIdlePollSeconds);
}

bool PreloadManager::WaitForAllAsyncOperationsToComplete()
{
    const int previous = m_Thread.GetPriority();
    // Raises the loading thread's priority while the caller is blocked on it; the previous value
    // is put back at the end.
    m_Thread.SetPriority(kWaitingThreadPriority);
    bool performedAll = true;
    while (IsLoadingOrQueued())
    {
        // Each step starts the thread when something is queued; one that
        // cannot be created cancels what is queued.
        UpdatePreloadingSingleStep(kPreloadStepForceActivation, kWaitStepBudgetMs);
        if (m_LoadsCancelledWithoutThread)
        {
            m_LoadsCancelledWithoutThread = false;
            performedAll = false;
        }
        ThreadSleep(kWaitSleepSeconds);
        ThreadSleep(kWaitYieldSeconds);
        FireLoadingInProgress(IsLoadingOrQueued());
    }
    m_Thread.SetPriority(previous);
    return performedAll;
}

void PreloadManager::Stop()
{
    if (m_ThreadStarted)
    {
        // The quit flag goes first, then the signal: a thread asleep on the work semaphore wakes
        // and finds the flag set.
        m_Thread.SignalQuit();
        std::atomic_thread_fence(std::memory_order_seq_cst);
        m_WorkSemaphore.Signal();
    }
    for (;;)
    {
        bool integrating = false;
        {
            Mutex::AutoLock lock(m_QueueMutex);
            integrating = !m_IntegrationList.empty() || (m_PartlyIntegrated && !m_InsideIntegration);
        }
        if (!m_Thread.IsRunning() && !integrating)
            break;
        // Stepping while the thread still runs is required: it may be waiting for an integration,
        // and joining it without one would hang.
        UpdatePreloadingSingleStep(kPreloadStepStopping, INT_MAX);
        ThreadSleep(kStopSleepSeconds);
    }
    if (m_ThreadStarted)
    {
        m_Thread.WaitForExit(false);
        m_ThreadStarted = false;
    }
    // Only after the join, when no thread can take operations from the queue any more.
    CancelQueuedOperations();
    // Drops leftover signals, such as those of cancelled operations, before a possible restart.
    m_WorkSemaphore.Reset();
    m_ScriptingDomain = nullptr;
}

size_t PreloadManager::CancelQueuedOperations()
{
    dynamic_array<PreloadManagerOperation*> cancelled(kMemTempAlloc);
    {
        Mutex::AutoLock lock(m_QueueMutex);
        // Swapped out under the lock so that the releases below, which may destroy operations, run
        // without holding it.
        cancelled.swap(m_QueuedOperations);
    }
    for (PreloadManagerOperation* operation : cancelled)
    {
        AbandonCompletionCallback(*operation);
        operation->Release();
    }
    return cancelled.size();
}

PreloadManager& GetPreloadManager()
{
    if (!gPreloadManager)
    {
        void* memory = AllocateMemory(sizeof(PreloadManager), alignof(PreloadManager), kMemManager, 0, kSourceFile, __LINE__);
        // Built in place in memory from the engine's allocator, so DestroyPreloadManager pairs it
        // with an explicit destructor call and FreeMemory under the same label.
        gPreloadManager = new (memory) PreloadManager();
    }
    return *gPreloadManager;
}

PreloadManager* GetPreloadManagerPtr()
{
    return gPreloadManager;
}

void DestroyPreloadManager()
{
    if (!gPreloadManager)
        return;
    PreloadManager* manager = gPreloadManager;
    // The global pointer is cleared only afterwards: the destructor still integrates operations,
    // and a GetPreloadManager call from them must find this manager, not create a second.
    manager->~PreloadManager();
    FreeMemory(manager, kMemManager);
    gPreloadManager = nullptr;
}
