/*
 * Offers a fatal stop to the installed callback and aborts the process when there is none or it
 * returns 0.
 */
#include "Runtime/Threads/FatalStop.h"
#include <atomic>
#include "Runtime/Threads/Posix/OsCalls.h"

namespace
{
std::atomic<FatalStopCallback> gFatalStopCallback{nullptr};
std::atomic<void*> gFatalStopUserData{nullptr};
}

void SetFatalStopCallback(FatalStopCallback callback, void* userData)
{
    // The data is stored before the callback, so a thread that sees the new callback does not read
    // the data from before this call.
    gFatalStopUserData.store(userData);
    gFatalStopCallback.store(callback);
}

void ResetFatalStopCallback()
{
    gFatalStopCallback.store(nullptr);
    gFatalStopUserData.store(nullptr);
}

int FatalStop(int code)
{
    if (const FatalStopCallback callback = gFatalStopCallback.load())
    {
        const int result = callback(code, gFatalStopUserData.load());
        if (result != 0)
            return result;
    }
    GetOsCalls().abortProcess();
    return 0;
}
