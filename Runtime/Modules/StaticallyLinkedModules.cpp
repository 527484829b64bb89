#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
using ModuleRegistrationFunction = void (*)(ModuleRegistry&);

// Each module adds its registration function here as it joins the build.
constexpr ModuleRegistrationFunction kStaticallyLinkedModules[] = {nullptr};
} // namespace

void RegisterStaticallyLinkedModules(ModuleRegistry& registry)
{
    for (ModuleRegistrationFunction function : kStaticallyLinkedModules)
    {
        if (function)
            function(registry);
    }
}
