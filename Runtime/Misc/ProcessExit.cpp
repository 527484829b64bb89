#include "Runtime/Misc/ProcessExit.h"
#include <atomic>
#include <cstdlib>

namespace
{
std::atomic<ProcessExitHook> gProcessExitHook{nullptr};
}

void ExitProcess(int32_t status)
{
    const ProcessExitHook hook = gProcessExitHook.load(std::memory_order_acquire);
    if (hook)
    {
        hook(status);
        return;
    }
    std::exit(status);
}

ProcessExitHook SetProcessExitHook(ProcessExitHook hook)
{
    return gProcessExitHook.exchange(hook, std::memory_order_acq_rel);
}

void ResetProcessExitHookForTests()
{
    gProcessExitHook.store(nullptr, std::memory_order_release);
}
