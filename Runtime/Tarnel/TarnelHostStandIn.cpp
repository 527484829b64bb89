// Stand-ins for the scripting bridge's internal-call registration and the job
// system's abort hook, until those are linked in.
#include "Runtime/Tarnel/TarnelHost.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr int kMaxListeners = 8;
TarnelRegistrationListener gListeners[kMaxListeners] = {};
int gListenerCount = 0;

// Logs like the job system's hook; there is no compiled job to leave here.
void AbortFromCompiledCode(const char* message, const char* detail)
{
    const core::string text = Format("%s: %s\nThis Exception was thrown from a job compiled with Tarnel, which has limited exception support. "
                                     "Turn off tarnel (Jobs -> Enable Tarnel Compiler) to inspect full exceptions & stacktraces.",
                                     message ? message : "", detail ? detail : "");
    SubmitLogEntry(MakeLogEntry(text.c_str(), kLogModeException, "", -1));
}
}

void TarnelAddInternalCallListener(TarnelRegistrationListener listener)
{
    for (int i = 0; i < gListenerCount; ++i)
        if (gListeners[i] == listener)
            return;
    if (!listener || gListenerCount == kMaxListeners)
        return;
    gListeners[gListenerCount++] = listener;
}

const void* TarnelGetAbortHook() { return reinterpret_cast<const void*>(&AbortFromCompiledCode); }

void TarnelRegisterInternalCallStandIn(const char* name, const void* function)
{
    for (int i = 0; i < gListenerCount; ++i)
        gListeners[i](name, function);
}
