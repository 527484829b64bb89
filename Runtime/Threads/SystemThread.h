#pragma once
// A system thread that runs one callable, for code that needs none of an
// engine Thread's state (temporary allocator, name, priority level). It
// starts through the thread layer, so a start the system refuses (its thread
// or memory limit, or the test hook) is an error number the caller reports,
// never an exception.
#include <cstddef>
#include <functional>
#include "Runtime/Threads/Posix/OsCalls.h"

class SystemThread
{
public:
    SystemThread() = default;
    // A thread still joinable is joined.
    ~SystemThread();
    SystemThread(const SystemThread&) = delete;
    SystemThread& operator=(const SystemThread&) = delete;

    // Starts the body on a new thread (a stack size of 0: the system's
    // default). 0, or the system's error: nothing started, nothing logged.
    // A thread still joinable is joined first.
    int Start(std::function<void()> body, size_t stackSize = 0);
    bool Joinable() const { return m_Handle != 0; }
    void Join();
    // The thread runs on alone; its end frees what it holds.
    void Detach();
    // Whether the caller is this thread.
    bool IsCallingThread() const;

private:
    ThreadHandle m_Handle = 0;
};
