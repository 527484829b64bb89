#include "Platform/Absent/VRIntegrations.h"

const VRIntegrationClass* FindVRIntegrationClass(const char*)
{
    return nullptr;
}

bool VRIntegrationRespondsTo(const VRIntegrationClass* integration, const char*)
{
    return integration != nullptr;
}

bool PerformVRIntegration(const VRIntegrationClass*, const char*, void*, void*)
{
    return false;
}
