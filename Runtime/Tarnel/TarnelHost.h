#pragma once
// What the job-compiler registry needs of its neighbours: the scripting bridge's
// internal-call registration, which tells listeners of every (name, function)
// pair, and the job system's abort hook for compiled code.
using TarnelRegistrationListener = void (*)(const char* name, const void* function);

// Adds the listener to the internal-call registration.
void TarnelAddInternalCallListener(TarnelRegistrationListener listener);
// The abort hook compiled code calls with (message, detail).
const void* TarnelGetAbortHook();

// Until the scripting bridge's registration is linked in: notifies every
// listener of one internal call, as that registration does.
void TarnelRegisterInternalCallStandIn(const char* name, const void* function);
