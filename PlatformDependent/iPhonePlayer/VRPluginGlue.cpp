/*
 * Turns VR requests into class-method calls that all pass through Perform, which looks up the
 * class, checks that it responds to the selector and hands over up to two pointers.
 */
#include "PlatformDependent/iPhonePlayer/VRPluginGlue.h"
#include "Platform/Absent/VRIntegrations.h"
#include "Runtime/Input/PlatformLayer.h"

namespace
{
bool Perform(const char* className, const char* selector, void* first, void* second)
{
    const VRIntegrationClass* integration = FindVRIntegrationClass(className);
    // The selector check comes first because an integration may exist without offering this
    // method.
    if (!integration || !VRIntegrationRespondsTo(integration, selector))
        return false;
    return PerformVRIntegration(integration, selector, first, second);
}
} // namespace

bool LoadPluginClassByName(const char* className)
{
    // A null name is answered with false before it can reach the lookup.
    return className && Perform(className, "loadPlugin", nullptr, nullptr);
}

bool PlatformLoadXRPlugin(const char* libraryName)
{
    return LoadPluginClassByName(libraryName);
}

bool LoadCardboardPlugin(void* entryPoints, const char* pluginName)
{
    return Perform(kCardboardIntegrationClassName, "loadPlugin:withName:", entryPoints, const_cast<char*>(pluginName));
}

bool LoadVuforiaPlugin(void* entryPoints, const char* pluginName)
{
    return Perform(kVuforiaIntegrationClassName, "loadPlugin:withName:", entryPoints, const_cast<char*>(pluginName));
}

void NotifyCardboardVREnabled(bool enabled)
{
    // The flag is passed by address, so the pointer is good only until Perform returns.
    bool value = enabled;
    Perform(kCardboardIntegrationClassName, "onVRChangedEnableStatus:", &value, nullptr);
}

void SetCardboardTransitionView(bool enabled)
{
    bool value = enabled;
    Perform(kCardboardIntegrationClassName, "setEnableTransitionView:", &value, nullptr);
}
