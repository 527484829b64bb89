#pragma once
// The engine's internal calls, registered before a test domain starts as the
// runtime's start-up does, for the tests that call managed methods reaching
// native code. Including it in several units of a program gives one entry.
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

inline void RegisterInternalCallsBeforeTheTestDomain(void*)
{
    RegisterAllInternalCalls();
}
inline StaticInitCleanupEntry gInternalCallsBeforeTheTestDomain(&RegisterInternalCallsBeforeTheTestDomain, nullptr, 10);
