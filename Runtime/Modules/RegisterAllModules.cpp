// The module list expanded: one registration function per module, and the
// list that calls them in order.
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
// A row's further names fall into the variadic part and are dropped: MODULE(XR, JSONSerialize)
// yields just XRModuleReserved.
#define QUARN_MODULE_RESERVED(Name, ...) \
    void Name##ModuleReserved() {}
QUARN_MODULE_LIST(QUARN_MODULE_RESERVED)
#undef QUARN_MODULE_RESERVED

// The list's first step: nothing to register.
void EmptyModuleStep()
{
}

#define QUARN_MODULE_COUNT(Name, ...) +1
// Each row adds +1 to the leading 0, so 25 rows give 25; a row added without raising
// kModuleListCount stops the build.
static_assert(0 QUARN_MODULE_LIST(QUARN_MODULE_COUNT) == kModuleListCount);
#undef QUARN_MODULE_COUNT
} // namespace

#define QUARN_DEFINE_MODULE_REGISTRATION(Name, ...)                                                            \
    void RegisterModule_##Name()                                                                            \
    {                                                                                                       \
        GetModuleRegistry().RegisterModule(GetModuleDescriptor_##Name(), &Name##ModuleReserved, &Name##ModuleStartup, \
                                           &Name##ModuleShutdown);                                          \
    }
QUARN_MODULE_LIST(QUARN_DEFINE_MODULE_REGISTRATION)
#undef QUARN_DEFINE_MODULE_REGISTRATION

void RegisterAllModules()
{
    EmptyModuleStep();
#define QUARN_CALL_MODULE_REGISTRATION(Name, ...) RegisterModule_##Name();
    // Rows run from top to bottom and the names after a module do not reorder them: QuarnAnalytics
    // registers before the JSONSerialize it names.
    QUARN_MODULE_LIST(QUARN_CALL_MODULE_REGISTRATION)
#undef QUARN_CALL_MODULE_REGISTRATION
}
