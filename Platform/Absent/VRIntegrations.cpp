/*
 * Looks up and calls optional integration classes through one registered pointer, which stays null
 * until a test sets it; null arguments and a missing perform callback answer null or false.
 */
#include "Platform/Absent/VRIntegrations.h"
#include <cstring>

namespace
{
const VRIntegrationClass* gTestClass = nullptr;
}

const VRIntegrationClass* FindVRIntegrationClass(const char* name)
{
    if (!name || !gTestClass || !gTestClass->name || std::strcmp(gTestClass->name, name) != 0)
        return nullptr;
    return gTestClass;
}

bool VRIntegrationRespondsTo(const VRIntegrationClass* integration, const char* selector)
{
    if (!integration)
        return false;
    // A class without a respondsTo callback counts as answering every selector.
    return !integration->respondsTo || integration->respondsTo(selector);
}

bool PerformVRIntegration(const VRIntegrationClass* integration, const char* selector, void* first, void* second)
{
    return integration && integration->perform && integration->perform(selector, first, second);
}

void RegisterVRIntegrationClassForTests(const VRIntegrationClass* integration)
{
    gTestClass = integration;
}
