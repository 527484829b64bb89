#pragma once
// An engine thread: runs one entry function on its own system thread with its own
// temporary allocator, under a priority level and a name.
#include <atomic>
#include <cstddef>
#include "Runtime/Allocator/HeapThreadCache.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Threads/Posix/PlatformThread.h"

// The one message of a feature that cannot run because the system refused
// its thread: "<feature>: the system refused a thread (error N)", logged
// as an error from the caller's file and line.
void LogThreadStartFailure(const char* feature, int error, const char* file, int line);
// Under an address-space limit a thread refused with EAGAIN or ENOMEM had no
// room for its stack: the message gets that cause and the room left.
void AppendThreadRefusalCause(char* message, size_t capacity, int error);
// A thread the start needs and cannot have: start-up has nothing to fall back
// on, so it ends as when its memory runs out (the out-of-memory message, then
// that line, exit code 1).
[[noreturn]] void EndStartUpWithoutThread(const char* feature, int error, const char* file, int line);

class Thread
{
public:
    using EntryFunction = void* (*)(void* userData);

    static constexpr int kDefaultPriority = 2;
    static constexpr size_t kDefaultTempAllocatorSize = 65536;
    // Stacks of the engine's own threads, in place of the system's 8 MiB
    // each: the deepest stack of a playthrough's threads stays under 64 KiB,
    // and these leave room for sanitizer builds' larger frames and the
    // loaders' nested transfers.
    static constexpr size_t kWorkerStackSize = 512 * 1024;
    static constexpr size_t kLoadingStackSize = 1024 * 1024;

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Who tells of a start the system refuses: the thread layer, with its own
    // "Failed to create thread" line, or the caller alone, whose one message
    // names the feature that cannot run (GetStartError gives the cause).
    enum class StartFailure
    {
        kLogged,
        kCallerReports,
    };

    // Starts the entry function on a new thread. A stack size of 0 means the
    // system default. Returns false (the thread stays idle) when the system
    // cannot create the thread, or the thread's heap records cannot be made
    // (ENOMEM).
    bool Run(EntryFunction entry, void* userData, size_t stackSize = 0, int processor = -1, StartFailure failure = StartFailure::kLogged);
    // The system's error of the last start that failed; 0 after one that started.
    int GetStartError() const { return m_StartError; }
    // Optionally asks the entry to finish, then joins the thread.
    void WaitForExit(bool signalQuit = true);
    void SignalQuit();

    bool IsRunning() const { return m_Running.load(); }
    bool IsQuitSignaled() const { return m_QuitRequested.load(); }

    // Priority level 0..5; re-applied at once while the thread runs.
    void SetPriority(int level);
    int GetPriority() const { return m_Priority; }

    // Set before Run: the thread names itself when it starts.
    void SetName(const char* name);
    const char* GetName() const { return m_Name.c_str(); }

    void SetTempAllocatorSize(size_t size) { m_TempAllocatorSize = size; }
    size_t GetTempAllocatorSize() const { return m_TempAllocatorSize; }

    ThreadHandle GetHandle() const { return m_Thread.m_Handle; }
    int GetDefaultPriority() const { return m_Thread.m_DefaultPriority; }
    int GetProcessor() const { return m_Thread.m_Processor; }

private:
    friend struct PlatformThread;
    static void* RunThreadWrapper(void* argument);

    PlatformThread m_Thread;
    void* m_UserData = nullptr;
    EntryFunction m_EntryPoint = nullptr;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_QuitRequested{false};
    int m_Priority = kDefaultPriority;
    size_t m_TempAllocatorSize = kDefaultTempAllocatorSize;
    int m_StartError = 0;
    // Made before the thread starts, adopted by it (PlatformThread::Create).
    HeapThreadCaches::ThreadRecords m_HeapRecords{};
    core::string m_Name{kMemThread};
};
