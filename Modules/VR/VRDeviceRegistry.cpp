/*
 * Holds the VR device definitions that plug-ins register and works out which device names to try.
 * A registration arrives through the published function table, is copied and cleaned up, and is
 * kept only if the build enables its name, so the build's device list must be available before
 * plug-ins register. Lookup and registration both compare names without regard to case, which
 * keeps at most one entry per name. The same device list, or its test replacement, also feeds the
 * requested names.
 */
#include "Modules/VR/VRDeviceRegistry.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Built on the first call, so a registration does not depend on the order in which files
// initialize their globals.
dynamic_array<VRDeviceDefinition>& Registry()
{
    static dynamic_array<VRDeviceDefinition> registry(kMemVR);
    return registry;
}

// Borrowed, not copied: the array must outlive its use here, until null is set again.
const dynamic_array<core::string>* gBuildDevicesForTests = nullptr;

const dynamic_array<core::string>& EnabledBuildDevices()
{
    static const dynamic_array<core::string> none;
    if (gBuildDevicesForTests)
        return *gBuildDevicesForTests;
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings ? settings->GetEnabledVRDevices() : none;
}

bool IsEnabledInBuild(const core::string& name)
{
    for (const core::string& enabled : EnabledBuildDevices())
        if (StrICmp(enabled.c_str(), name.c_str()) == 0)
            return true;
    return false;
}

void RequestEyeTextureRebuild()
{
    if (IVRDevice* device = GetIVRDevice())
        device->RequestEyeTextureRebuild();
}

bool HasXRKinds(uint32_t mask)
{
    IVRDevice* device = GetIVRDevice();
    return device && device->HasXRKinds(mask);
}

VRPluginInterface gPluginInterface{&RegisterVRDeviceDefinition, &RequestEyeTextureRebuild, &HasXRKinds};

// A plug-in's name may fill its 64 bytes; the registry's copy always ends in a NUL.
void TerminateName(char (&field)[kVRNameLength])
{
    field[kVRNameLength - 1] = '\0';
}
} // namespace

core::string ReadVRName(const char (&field)[kVRNameLength])
{
    const void* end = std::memchr(field, '\0', kVRNameLength);
    const size_t length = end ? size_t(static_cast<const char*>(end) - field) : kVRNameLength - 1;
    return core::string(TextSpan(field, length));
}

void RegisterVRDeviceDefinition(const VRDeviceDefinition* definition)
{
    if (!definition)
        return;
    // The caller's record is const, so names are terminated in a copy. This must come before the
    // first comparison, which reads up to a NUL.
    VRDeviceDefinition copy;
    std::memcpy(&copy, definition, sizeof(copy));
    TerminateName(copy.name);
    TerminateName(copy.secondName);
    for (char (&library)[kVRNameLength] : copy.libraries)
        TerminateName(library);
    if (!IsEnabledInBuild(core::string(copy.name)))
        return;

    dynamic_array<VRDeviceDefinition>& registry = Registry();
    // Each registration removes its earlier namesake, so there is at most one match and the loop
    // can stop. With A and B registered, registering "a" leaves B, a.
    for (size_t i = 0; i < registry.size(); ++i)
    {
        if (StrICmp(registry[i].name, copy.name) == 0)
        {
            registry.erase(registry.begin() + i);
            break;
        }
    }
    registry.push_back(copy);
}

// The pointer leads into the array, so a later registration or clear can invalidate it.
const VRDeviceDefinition* FindVRDeviceDefinition(const char* name)
{
    if (!name)
        return nullptr;
    for (const VRDeviceDefinition& definition : Registry())
        if (StrICmp(definition.name, name) == 0)
            return &definition;
    return nullptr;
}

const dynamic_array<VRDeviceDefinition>& GetVRDeviceDefinitions()
{
    return Registry();
}

void ClearVRDeviceDefinitions()
{
    Registry().clear();
}

void RegisterVRPluginInterface()
{
    PluginInterfaceRegistry* registry = GetPluginInterfaces();
    if (registry->AddInterface)
        registry->AddInterface(&kVRDeviceRegistrationGUID, &gPluginInterface);
}

VRPluginInterface* GetVRPluginInterface()
{
    return &gPluginInterface;
}

void SetVRBuildDevicesForTests(const dynamic_array<core::string>* devices)
{
    gBuildDevicesForTests = devices;
}

dynamic_array<core::string> GetRequestedVRDeviceNames()
{
    const dynamic_array<core::string>& build = EnabledBuildDevices();
    dynamic_array<core::string> names(kMemVR);
    // Returns before the command line is read, so "vrmode" has no effect in a build without VR
    // devices.
    if (build.empty())
    {
        names.push_back(core::string("None"));
        return names;
    }
    if (HasCommandLineArgument("vrmode"))
    {
        const char* value = GetFirstValueForCommandLineArgument("vrmode");
        if (value && *value)
            Split(TextSpan(value), ',', names);
    }
    // Duplicates are kept: "vrmode" A,B with a build list of B gives A, B, B.
    for (const core::string& name : build)
        names.push_back(name);
    return names;
}
