/*
 * Holds the process-wide pointers through which engine code reaches optional modules, and hands
 * them out through plain getters and setters. Most slots come from ModuleInterfaceSlots.def, which
 * is expanded three times: for the variables, the accessors and the test reset. The slots only
 * borrow: replacing or clearing one deletes nothing. The default bodies of the VR device
 * operations are generated here too, from a list whose numbering is checked at compile time.
 */
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/GlobalIlluminationInterface.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

// The alignment is part of the dynamic_array type, so a mismatch would make VRDeviceNameList a
// different type from a default-aligned array of strings.
static_assert(alignof(core::string) == alignof(void*), "VRDeviceNameList is the default list of strings");

namespace
{
// Each entry's Type must accept nullptr, both here and in the reset.
#define QUARN_MODULE_INTERFACE_SLOT(Type, Slot, Getter, Setter) Type g##Slot = nullptr;
#include "Runtime/Modules/ModuleInterfaceSlots.def"
#undef QUARN_MODULE_INTERFACE_SLOT
IAnalytics* gAnalytics = nullptr;
GIFrameStep gGIFrameStep = nullptr;
void* gLowLevelNetworkingManager = nullptr;
void* gUISystem = nullptr;
IWind* gWindManager = nullptr;
int32_t gSplashScreenState = 0;
} // namespace

void SetIAnalytics(IAnalytics* analytics)
{
    gAnalytics = analytics;
}

void SendAnalyticsEvent(const char* eventName, const char* parameters)
{
    // The temporary name string lives only until the call returns, while parameters is passed on
    // unchanged, null included.
    if (gAnalytics)
        gAnalytics->SendEventWithParamsV1(core::string(eventName), parameters);
}

void* GetUnregisteredModuleInterface()
{
    return nullptr;
}

void SetGIFrameStep(GIFrameStep step)
{
    gGIFrameStep = step;
}

GIFrameStep GetGIFrameStep()
{
    return gGIFrameStep;
}

void SetLowLevelNetworkingManager(void* manager)
{
    gLowLevelNetworkingManager = manager;
}

namespace
{
// Takes an operation's parenthesised argument list as its call, marking parameters used that a
// default body may ignore; the empty pack serves operations without parameters.
template <class... Arguments>
void IgnoreVRDeviceArguments(const Arguments&...)
{
}

// The list's slot numbers run on without a gap from 2 to 133.
constexpr int32_t kVRDeviceSlots[] = {
#define QUARN_VR_DEVICE_SLOT(slot, Result, Name, Parameters, Arguments, Qualifier, Default) slot,
    QUARN_VR_DEVICE_OPERATIONS(QUARN_VR_DEVICE_SLOT)
#undef QUARN_VR_DEVICE_SLOT
};

// Index 0 must hold slot 2 and index 131 slot 133, so a skipped, repeated or swapped entry stops
// the build.
constexpr bool VRDeviceSlotsRunOn()
{
    for (size_t i = 0; i < sizeof(kVRDeviceSlots) / sizeof(kVRDeviceSlots[0]); ++i)
        if (kVRDeviceSlots[i] != static_cast<int32_t>(i) + 2)
            return false;
    return true;
}
static_assert(sizeof(kVRDeviceSlots) / sizeof(kVRDeviceSlots[0]) == 132, "two destructor slots and 132 operations");
static_assert(VRDeviceSlotsRunOn(), "the VR device operations are listed in slot order");
} // namespace

// Default is pasted in as whole statements, so an entry with a non-void Result must supply its own
// return.
#define QUARN_VR_DEVICE_DEFINE(slot, Result, Name, Parameters, Arguments, Qualifier, Default) \
    Result IVRDevice::Name Parameters Qualifier                                               \
    {                                                                                          \
        IgnoreVRDeviceArguments Arguments;                                                     \
        Default                                                                                \
    }
QUARN_VR_DEVICE_OPERATIONS(QUARN_VR_DEVICE_DEFINE)
#undef QUARN_VR_DEVICE_DEFINE

#define QUARN_MODULE_INTERFACE_SLOT(Type, Slot, Getter, Setter) \
    Type Getter()                                               \
    {                                                           \
        return g##Slot;                                         \
    }                                                           \
    void Setter(Type value)                                     \
    {                                                           \
        g##Slot = value;                                        \
    }
#include "Runtime/Modules/ModuleInterfaceSlots.def"
#undef QUARN_MODULE_INTERFACE_SLOT

void ResetModuleInterfacesForTests()
{
#define QUARN_MODULE_INTERFACE_SLOT(Type, Slot, Getter, Setter) g##Slot = nullptr;
#include "Runtime/Modules/ModuleInterfaceSlots.def"
#undef QUARN_MODULE_INTERFACE_SLOT
    gAnalytics = nullptr;
    gLowLevelNetworkingManager = nullptr;
    gUISystem = nullptr;
    gWindManager = nullptr;
    // Assigned directly, since SetSplashScreenState would invoke the callbacks.
    gSplashScreenState = 0;
}

void SetUISystem(void* system) { gUISystem = system; }
IWind* GetWindManager() { return gWindManager; }
IWind* SetWindManager(IWind* manager) { return gWindManager = manager; }
void* GetPhysicsExtensionInterface() { return nullptr; }
void* GetFocusChangeInterface() { return nullptr; }
ITerrainManager* GetITerrainManager() { return nullptr; }
void* GetPlayerLoopHookInterface() { return nullptr; }
void SetSplashScreenState(int32_t state)
{
    if (gSplashScreenState == state)
        return;
    // Stored before the callbacks run, so one that sets the same state again returns at the check
    // above instead of recursing. Going 0, 1, 1, 2 invokes the list twice, with 1 and 2.
    gSplashScreenState = state;
    GlobalCallbacks::Get().splashScreenStateChanged.Invoke(state);
}

void ResetSplashScreenStateForTests() { gSplashScreenState = 0; }
