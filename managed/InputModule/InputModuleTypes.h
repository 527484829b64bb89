#pragma once
// The managed classes of the input-system module ("QuarnEngine.InputModule.dll").
#include <cstdint>
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexObject.h"

namespace QuarnEngineInternal::Input
{
inline constexpr const char kInputModuleImage[] = "QuarnEngine.InputModule.dll";

// The handlers that the managed input system installs.
struct InputUpdateDelegate : System::MulticastDelegate
{
    void Invoke(int32_t updateType, void* eventBuffer);
};
struct InputBeforeUpdateDelegate : System::MulticastDelegate
{
    void Invoke(int32_t updateType);
};
struct InputShouldRunUpdateDelegate : System::MulticastDelegate
{
    bool Invoke(int32_t updateType);
};
struct InputDeviceDiscoveredDelegate : System::MulticastDelegate
{
    void Invoke(int32_t deviceId, KavexString* description);
};

// The engine's entry points into the managed input system.
struct NativeInputSystem : KavexObject
{
    static InputUpdateDelegate* updateHandler;
    static InputBeforeUpdateDelegate* beforeUpdateHandler;
    static InputShouldRunUpdateDelegate* shouldRunUpdateHandler;
    static InputDeviceDiscoveredDelegate* deviceDiscoveredHandler;

    static void NotifyBeforeUpdate(int32_t updateType);
    static void NotifyUpdate(int32_t updateType, void* eventBuffer);
    static void NotifyDeviceDiscovered(int32_t deviceId, KavexString* descriptor);
    static void ShouldRunUpdate(int32_t updateType, bool& result);
    static void set_hasDeviceDiscoveredCallback(bool value);
    // The type's static set-up, run before the first use of any member above.
    static void EnsureTypeInitialized();
};
} // namespace QuarnEngineInternal::Input
