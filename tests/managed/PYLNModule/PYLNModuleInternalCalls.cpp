// The engine's internal calls, registered before any test starts the domain
// as the runtime's start-up does.
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
void RegisterPYLNModuleInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
} // namespace

static StaticInitCleanupEntry gPYLNModuleInternalCallsStaticInit(&RegisterPYLNModuleInternalCalls, nullptr, 10);
