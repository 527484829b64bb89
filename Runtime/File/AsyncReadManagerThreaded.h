#pragma once
// Reads byte ranges of files on the "Loading.AsyncRead" thread, or at once on
// the caller's thread. Files stay open between requests in two caches, one
// for the worker and one for synchronous requests, so that a synchronous
// request never waits for the worker's file I/O.
#include <atomic>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/File/OpenFileCache.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/dynamic_array.h"

struct AsyncReadCommand;

class AsyncReadManagerThreaded
{
public:
    static constexpr const char* kThreadName = "Loading.AsyncRead";

    AsyncReadManagerThreaded();
    // Stops the worker (it finishes what is queued) and closes every cached file.
    ~AsyncReadManagerThreaded();
    AsyncReadManagerThreaded(const AsyncReadManagerThreaded&) = delete;
    AsyncReadManagerThreaded& operator=(const AsyncReadManagerThreaded&) = delete;

    // False when the system refuses the worker: every later Request fails at once.
    bool Start();
    void Stop();
    bool IsRunning() const { return m_ThreadRunning; }
    const Thread& GetThread() const { return m_Thread; }

    // Queues the command (status 1); the worker reports 0 or 2 (2 at once
    // after a start that failed).
    void Request(AsyncReadCommand* command);
    // Reads buffer/size/offset now, under the synchronous cache.
    void SyncRequest(AsyncReadCommand* command);
    // Closes the cached files of path, the worker's first.
    void ForceCloseFile(const core::string& path);

private:
    static void* WorkerEntry(void* userData);
    void WorkerLoop();
    // Moves the queue into the two lists; false when there is nothing to do.
    bool TakeNext(dynamic_array<AsyncReadCommand*>& normal, dynamic_array<AsyncReadCommand*>& high, AsyncReadCommand** next);
    int32_t Perform(AsyncReadCommand* command);

    dynamic_array<AsyncReadCommand*> m_Queue;
    Mutex m_QueueMutex;
    Thread m_Thread;
    bool m_ThreadRunning;
    bool m_StartFailed = false;
    Semaphore m_WorkSemaphore;
    OpenFileCache m_WorkerFiles;
    Mutex m_WorkerFilesMutex;
    OpenFileCache m_SyncFiles;
    Mutex m_SyncFilesMutex;
};

// The one manager of the process: created by the engine start before any
// asynchronous read, destroyed at shutdown.
void CreateAsyncReadManager();
void DestroyAsyncReadManager();
// Null before CreateAsyncReadManager and after DestroyAsyncReadManager.
AsyncReadManagerThreaded* GetAsyncReadManager();
