// The internal calls the transport module's tests reach, registered before
// any test starts the domain.
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Support/InternalCallRows.h"

namespace
{
void RegisterPYLNModuleInternalCalls(void*)
{
    static const char* const kClasses[] = {"QuarnEngine.Networking.", "QuarnEngine.Application::", "QuarnEngine.Debug", "QuarnEngine.SystemInfo::",
                                           "QuarnEngine.JsonUtility::"};
    RegisterInternalCallRowsWithPrefixes(kClasses);
}
void KeepPYLNModuleInternalCalls(void*) {}
} // namespace

static StaticInitCleanupEntry gPYLNModuleInternalCallsStaticInit(&RegisterPYLNModuleInternalCalls, &KeepPYLNModuleInternalCalls, 10);
