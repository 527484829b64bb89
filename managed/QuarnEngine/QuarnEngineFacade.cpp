// "QuarnEngine.dll": the engine's façade assembly. It holds no class of its
// own; lookups in it fall back to the engine's module assemblies (the
// scripting manager's search at assembly index 0).
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
void RegisterFacadeImage(void*)
{
    KavexRegisterImage("QuarnEngine.dll");
}
} // namespace

// With the classes of the registration pass (order 0), so the metadata file lists it.
static StaticInitCleanupEntry gQuarnEngineFacadeStaticInit(&RegisterFacadeImage, nullptr, 0);
