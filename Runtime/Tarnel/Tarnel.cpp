#include "Runtime/Tarnel/Tarnel.h"
#include <atomic>
#include "Runtime/Tarnel/TarnelCompilerService.h"
#include "Runtime/Scripting/ManagedJobs.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
std::atomic<bool> gCompiledCodeEnabled{true};

void EnterInternalCall(const char* name, const void* function);

// The instance the static initialiser creates: it starts listening to the
// internal-call registration and enters the abort hook.
class RegisteredTarnelCompilerService : public TarnelCompilerService
{
public:
    RegisteredTarnelCompilerService()
    {
        AddInternalCallRegistrationListener(&EnterInternalCall);
        AddFunction(kTarnelAbortFunctionName, reinterpret_cast<const void*>(&TarnelAbortHook));
    }
};

RuntimeStatic<RegisteredTarnelCompilerService> gTarnelCompilerService(kMemManager, "Managers", "TarnelCompilerService");

// Registrations after the service's clean-up are not recorded.
void EnterInternalCall(const char* name, const void* function)
{
    if (gTarnelCompilerService.IsCreated())
        gTarnelCompilerService->AddFunction(name, function);
}
}

TarnelCompilerService* GetTarnelCompilerService() { return gTarnelCompilerService.Get(); }

bool IsTarnelCompiledCodeEnabled() { return gCompiledCodeEnabled.load(std::memory_order_relaxed); }
void SetTarnelCompiledCodeEnabled(bool enabled) { gCompiledCodeEnabled.store(enabled, std::memory_order_relaxed); }
