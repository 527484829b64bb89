#include "Runtime/Utilities/ScriptStackTrace.h"
#include <atomic>

namespace
{
// Installed on the main thread at start-up, read by whichever thread logs.
constinit std::atomic<ScriptStackTraceCallback> gScriptStackTraceCallback{nullptr};
}

void SetScriptStackTraceCallback(ScriptStackTraceCallback callback)
{
    gScriptStackTraceCallback.store(callback, std::memory_order_release);
}

ScriptStackTraceCallback GetScriptStackTraceCallback()
{
    return gScriptStackTraceCallback.load(std::memory_order_acquire);
}
