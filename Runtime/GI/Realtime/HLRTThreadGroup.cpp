/*
 * Runs one batch of solver tasks at a time on a fixed set of threads. Each thread shares a context
 * with the caller: the caller stores a task there and signals start, the thread runs it and
 * signals done. Threads and contexts are parallel arrays, so index i names the same worker in
 * both. Tasks whose worker is not running are done by the caller, so a batch completes even before
 * Start or after Stop.
 */
#include "Runtime/GI/Realtime/HLRTThreadGroup.h"
#include "Platform/GI/GIAllocation.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kGIWorkerThreadTag = "GIWorker Thread";
const char* const kGIWorkerContextTag = "HLRTWorkerContext";
// Below normal.
constexpr int kGIWorkerPriority = 1;
}

HLRTThreadGroup* CreateHLRTThreadGroup(int32_t threadCount)
{
    return GINew<HLRTThreadGroup>("HLRTThreadGroup", threadCount);
}

HLRTThreadGroup::HLRTThreadGroup(int32_t threadCount) : m_ThreadCount(threadCount) {}

HLRTThreadGroup::~HLRTThreadGroup()
{
    DestroyWorkers();
}

void HLRTThreadGroup::Start()
{
    DestroyWorkers();
    // A negative count gives empty arrays. The null fill matters because the clean-up and Execute
    // test entries for null.
    m_Threads.resize_filled(size_t(m_ThreadCount > 0 ? m_ThreadCount : 0), nullptr);
    m_Contexts.resize_filled(m_Threads.size(), nullptr);
    CreateWorkers();
    StartWorkers();
}

void HLRTThreadGroup::Stop()
{
    DestroyWorkers();
}

// Counts started workers rather than array entries, since the arrays keep their size after Stop
// while their entries are null.
int32_t HLRTThreadGroup::GetLiveThreadCount() const
{
    int32_t count = 0;
    for (const HLRTWorkerContext* context : m_Contexts)
        count += context && context->running;
    return count;
}

void HLRTThreadGroup::CreateWorkers()
{
    for (Thread*& thread : m_Threads)
        thread = GINew<Thread>(kGIWorkerThreadTag);
    for (HLRTWorkerContext*& context : m_Contexts)
    {
        context = GINew<HLRTWorkerContext>(kGIWorkerContextTag);
        if (!context)
            continue;
        context->start.Create();
        context->done.Create();
    }
}

void HLRTThreadGroup::StartWorkers()
{
    ConsolePrintf("Setting up %d worker threads for GI.\n", GetNumThreads());
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        Thread* thread = m_Threads[i];
        HLRTWorkerContext* context = m_Contexts[i];
        if (!thread || !context)
            continue;
        context->task.store(nullptr, std::memory_order_relaxed);
        // Has to be set before Run, because the new thread reads it at once to test for the quit
        // signal.
        context->thread = thread;
        context->start.Reset();
        thread->SetName("GIWorker");
        // Set and reported here, before and after the thread starts, so that
        // the thread record is never written by two threads at once.
        thread->SetPriority(kGIWorkerPriority);
        context->running = thread->Run(&HLRTThreadGroup::WorkerThreadMain, context, 0, -1);
        if (context->running)
            ConsolePrintf("  Thread -> id: %llx -> priority: %d \n", static_cast<unsigned long long>(thread->GetHandle()), thread->GetPriority());
    }
}

void* HLRTThreadGroup::WorkerThreadMain(void* userData)
{
    HLRTWorkerContext& context = *static_cast<HLRTWorkerContext*>(userData);
    while (!context.thread->IsQuitSignaled())
    {
        context.start.WaitForSignal();
        // Tested again after waking, since StopWorkers signals start with no task, only to get the
        // thread out of its wait.
        if (context.thread->IsQuitSignaled())
            break;
        if (GITaskRecord* task = context.task.load(std::memory_order_acquire))
            RunGITask(*task);
        context.task.store(nullptr, std::memory_order_release);
        // Start is reset before done is signalled. Once done is out, the caller may hand over the
        // next task and signal start again, and a later reset could wipe that signal, leaving both
        // sides waiting.
        context.start.Reset();
        context.done.Signal();
    }
    return nullptr;
}

// Needs at least m_ThreadCount records in tasks, and they must stay alive until it returns. Calls
// must not overlap, as each context holds a single task.
void HLRTThreadGroup::Execute(GITaskRecord* tasks, const char* /*label*/)
{
    for (int32_t i = 0; i < m_ThreadCount; ++i)
    {
        HLRTWorkerContext* context = size_t(i) < m_Contexts.size() ? m_Contexts[size_t(i)] : nullptr;
        // A thread that does not run (not started, or its start failed) leaves its task to the caller.
        if (!context || !context->running)
        {
            RunGITask(tasks[i]);
            continue;
        }
        context->task.store(&tasks[i], std::memory_order_release);
        // Reset before start is signalled: a quick worker could otherwise finish first and have
        // its done signal erased, and the wait below would not end.
        context->done.Reset();
        context->start.Signal();
    }
    for (HLRTWorkerContext* context : m_Contexts)
        if (context && context->running)
            context->done.WaitForSignal();
}

void HLRTThreadGroup::StopWorkers()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        Thread* thread = m_Threads[i];
        HLRTWorkerContext* context = m_Contexts[i];
        if (!thread || !context || !context->running)
            continue;
        // Quit is signalled before start, so that the woken thread sees it and leaves its loop
        // instead of going back to sleep.
        thread->SignalQuit();
        context->start.Signal();
        thread->WaitForExit(true);
        context->running = false;
    }
}

// Threads are joined before anything is freed, because a running worker uses both its thread and
// its context. Entries end up null, so a second call does nothing more.
void HLRTThreadGroup::DestroyWorkers()
{
    StopWorkers();
    for (Thread*& thread : m_Threads)
    {
        GIDelete(thread, kGIWorkerThreadTag);
        thread = nullptr;
    }
    for (HLRTWorkerContext*& context : m_Contexts)
    {
        if (!context)
            continue;
        context->done.Destroy();
        context->start.Destroy();
        GIDelete(context, kGIWorkerContextTag);
        context = nullptr;
    }
}
