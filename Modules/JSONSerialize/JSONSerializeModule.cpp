// The JSONSerialize module's entry. Its start-up registers its global callback and serialization hook once the
// module's own code is in the build; until then only the flag moves.
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gJSONSerializeModuleFlag;
ModuleDescriptor gJSONSerializeDescriptor;
} // namespace

const ModuleDescriptor* GetModuleDescriptor_JSONSerialize()
{
    gJSONSerializeDescriptor = {nullptr, 0};
    return &gJSONSerializeDescriptor;
}

void JSONSerializeModuleStartup()
{
    gJSONSerializeModuleFlag.BeginStartup();
}

void JSONSerializeModuleShutdown()
{
    gJSONSerializeModuleFlag.BeginShutdown();
}
