/*
 * Serves file reads on one worker thread, with a synchronous path beside it. Request queues a
 * command under the queue mutex and signals the semaphore; WorkerLoop wakes, takes commands
 * through TakeNext, reads them in Perform and reports through Complete. SyncRequest skips the
 * queue and reads on the calling thread. The two paths have separate file caches, each with its
 * own mutex, so a synchronous read need not wait for the worker's. The global manager is made by
 * CreateAsyncReadManager and removed by DestroyAsyncReadManager.
 */
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/File/AsyncReadCommand.h"
#include "Runtime/VirtualFileSystem/FileSystemMemory.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/File/AsyncReadManagerThreaded";
constexpr uint64_t kInitialQueueRoom = 16;

AsyncReadManagerThreaded* gAsyncReadManager = nullptr;

// Moves the commands of one list forward over its first element.
void PopFront(dynamic_array<AsyncReadCommand*>& list) { list.erase(list.begin()); }

// Reads until size bytes came; false on a short read.
bool ReadFully(File& file, uint64_t offset, void* buffer, uint64_t size) { return file.Read(offset, buffer, size) == size; }

// The requester may release the command once this has reported, so callers must not touch it
// afterwards.
void Complete(AsyncReadCommand* command, int32_t result)
{
    if (command->callback)
        command->callback(command, result);
    else
        command->status.store(result);
}
}

AsyncReadManagerThreaded::AsyncReadManagerThreaded()
    : m_Queue(kMemFile), m_ThreadRunning(false), m_WorkerFiles(kMemFile), m_SyncFiles(kMemFile)
{
    m_Queue.reserve(kInitialQueueRoom);
    m_Thread.SetName(kThreadName);
}

AsyncReadManagerThreaded::~AsyncReadManagerThreaded()
{
    // The worker must have ended before its file cache is closed, since queued reads still use it.
    Stop();
    {
        Mutex::AutoLock lock(m_WorkerFilesMutex);
        m_WorkerFiles.CloseAll();
    }
    Mutex::AutoLock lock(m_SyncFilesMutex);
    m_SyncFiles.CloseAll();
}

bool AsyncReadManagerThreaded::Start()
{
    if (m_ThreadRunning)
        return true;
    m_ThreadRunning = m_Thread.Run(WorkerEntry, this, Thread::kLoadingStackSize, -1, Thread::StartFailure::kCallerReports);
    m_StartFailed = !m_ThreadRunning;
    return m_ThreadRunning;
}

void AsyncReadManagerThreaded::Stop()
{
    if (!m_ThreadRunning)
        return;
    // The quit flag is set before the signal; the other way round, the worker could wake, see no
    // quit and go back to waiting for good.
    m_Thread.SignalQuit();
    m_WorkSemaphore.Signal();
    m_Thread.WaitForExit(false);
    m_ThreadRunning = false;
}

void AsyncReadManagerThreaded::Request(AsyncReadCommand* command)
{
    // No worker will ever serve it.
    if (m_StartFailed)
    {
        Complete(command, kReadStatusFailed);
        return;
    }
    {
        Mutex::AutoLock lock(m_QueueMutex);
        // Set before the command becomes visible to the worker, so it cannot overwrite a finished
        // result.
        command->status.store(kReadStatusInProgress);
        m_Queue.push_back(command);
    }
    m_WorkSemaphore.Signal();
}

void AsyncReadManagerThreaded::SyncRequest(AsyncReadCommand* command)
{
    Mutex::AutoLock lock(m_SyncFilesMutex);
    File* file = m_SyncFiles.OpenFile(command->fileName);
    const int32_t result = file && ReadFully(*file, command->offset, command->buffer, command->size) ? kReadStatusCompleted : kReadStatusFailed;
    Complete(command, result);
}

void AsyncReadManagerThreaded::ForceCloseFile(const core::string& path)
{
    {
        // Perform holds this mutex for a whole command, so closing waits for the read in hand. The
        // two mutexes are taken in turn, never together.
        Mutex::AutoLock lock(m_WorkerFilesMutex);
        m_WorkerFiles.ForceCloseFile(path);
    }
    Mutex::AutoLock lock(m_SyncFilesMutex);
    m_SyncFiles.ForceCloseFile(path);
}

void* AsyncReadManagerThreaded::WorkerEntry(void* userData)
{
    static_cast<AsyncReadManagerThreaded*>(userData)->WorkerLoop();
    return nullptr;
}

// Empties the shared queue on every call, so an urgent command can overtake ones already taken:
// with A and B waiting, a C of priority 1 that arrives during A is served before B. Priorities 1
// and 5 rank alike, in order of arrival.
bool AsyncReadManagerThreaded::TakeNext(dynamic_array<AsyncReadCommand*>& normal, dynamic_array<AsyncReadCommand*>& high, AsyncReadCommand** next)
{
    {
        Mutex::AutoLock lock(m_QueueMutex);
        for (AsyncReadCommand* command : m_Queue)
            (command->priority != 0 ? high : normal).push_back(command);
        m_Queue.clear();
    }
    if (!high.empty())
    {
        *next = high.front();
        PopFront(high);
        return true;
    }
    if (!normal.empty())
    {
        *next = normal.front();
        PopFront(normal);
        return true;
    }
    return false;
}

int32_t AsyncReadManagerThreaded::Perform(AsyncReadCommand* command)
{
    // Looked at once, before the file is opened; a cancelled command ends as failed, and a later
    // cancel does not stop the read.
    if (command->cancelRequested.load() != 0)
        return kReadStatusFailed;
    Mutex::AutoLock lock(m_WorkerFilesMutex);
    File* file = m_WorkerFiles.OpenFile(command->fileName);
    if (!file)
        return kReadStatusFailed;
    if (command->rangeCount == 0)
        return ReadFully(*file, command->offset, command->buffer, command->size) ? kReadStatusCompleted : kReadStatusFailed;
    for (uint32_t i = 0; i < command->rangeCount; ++i)
    {
        const ReadRange& range = command->ranges[i];
        // The first short range fails the whole command, though buffers of earlier ranges are
        // already filled.
        if (!ReadFully(*file, range.offset, range.buffer, range.size))
            return kReadStatusFailed;
    }
    return kReadStatusCompleted;
}

void AsyncReadManagerThreaded::WorkerLoop()
{
    // Only the worker touches these two lists, so they need no lock.
    dynamic_array<AsyncReadCommand*> normal(kMemFile);
    dynamic_array<AsyncReadCommand*> high(kMemFile);
    normal.reserve(kInitialQueueRoom);
    high.reserve(kInitialQueueRoom);
    // Shutdown signals the semaphore too, so what was queued before it is
    // always served before the worker leaves.
    for (;;)
    {
        m_WorkSemaphore.WaitForSignal();
        AsyncReadCommand* command = nullptr;
        // One wake serves everything waiting, so a later wake may find nothing to do and simply
        // falls through to the quit check.
        while (TakeNext(normal, high, &command))
        {
            // The callback runs after the worker's file mutex is released.
            const int32_t result = Perform(command);
            Complete(command, result);
        }
        if (m_Thread.IsQuitSignaled())
            break;
    }
}

void CreateAsyncReadManager()
{
    if (gAsyncReadManager)
        return;
    gAsyncReadManager = NewFileSystemObject<AsyncReadManagerThreaded>(kMemFile, kSourceFile, __LINE__);
    if (gAsyncReadManager->Start())
        return;
    // The start loads through it; later, its reads fail at once.
    constexpr const char* kFeature = "Asynchronous file reads cannot be served";
    if (IsStartingUp())
        EndStartUpWithoutThread(kFeature, gAsyncReadManager->GetThread().GetStartError(), kSourceFile, __LINE__);
    LogThreadStartFailure(kFeature, gAsyncReadManager->GetThread().GetStartError(), kSourceFile, __LINE__);
}

void DestroyAsyncReadManager()
{
    AsyncReadManagerThreaded* manager = gAsyncReadManager;
    // Cleared before deletion, so GetAsyncReadManager already gives null while the destructor
    // waits for the worker to finish.
    gAsyncReadManager = nullptr;
    DeleteFileSystemObject(manager, kMemFile);
}

AsyncReadManagerThreaded* GetAsyncReadManager() { return gAsyncReadManager; }
