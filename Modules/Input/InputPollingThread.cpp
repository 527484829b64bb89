// The thread that polls, 60 times a second, the devices that ask for it.
#include "Modules/Input/InputBackendState.h"
#include "Runtime/Modules/InputDeviceCallbacks.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/TimeTicks.h"

namespace
{
constexpr double kInputPollsPerSecond = 60.0;

void* InputPollingThread(void* userData)
{
    InputBackendState& state = *static_cast<InputBackendState*>(userData);
    while (!state.pollingThread.IsQuitSignaled())
    {
        const uint64_t start = GetTimeTicks();
        {
            SemaphoreReadWriteLock::AutoReadLock lock(state.registryLock);
            for (const InputDeviceCallbacksEntry& entry : state.deviceCallbacks)
                if (entry.polled)
                    entry.callbacks->Poll();
        }
        const double remaining = 1.0 / kInputPollsPerSecond - TicksToSeconds(GetTimeTicks() - start);
        if (remaining > 0)
            ThreadSleep(remaining);
    }
    state.pollingThreadStarted.store(0);
    return nullptr;
}
} // namespace

void StartInputPollingThread(InputBackendState& state)
{
    int32_t expected = 0;
    if (state.pollingThreadStarted.compare_exchange_strong(expected, 1))
        if (!state.pollingThread.Run(&InputPollingThread, &state))
            state.pollingThreadStarted.store(0);
}

void StopInputPollingThread(InputBackendState& state)
{
    if (state.pollingThread.GetHandle() != 0)
        state.pollingThread.WaitForExit(true);
}

bool IsInputPollingThreadRunning()
{
    return GetInputBackendState().pollingThreadStarted.load() != 0;
}
