// QuarnEngineInternal.Input.NativeInputSystem: where the engine's input
// backend reaches the managed input system. Until that system installs its
// handlers, no update runs and handed-over events are dropped.
#include "managed/InputModule/InputModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Modules/Input/InputEventRecords.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngineInternal::Input
{
// Each of these is null until a handler is assigned. The methods below copy the field into a local
// first, so the pointer they test is the same one they call, even if the handler replaces the
// field while it runs.
InputUpdateDelegate* NativeInputSystem::updateHandler = nullptr;
InputBeforeUpdateDelegate* NativeInputSystem::beforeUpdateHandler = nullptr;
InputShouldRunUpdateDelegate* NativeInputSystem::shouldRunUpdateHandler = nullptr;
InputDeviceDiscoveredDelegate* NativeInputSystem::deviceDiscoveredHandler = nullptr;

namespace
{
bool gNativeInputSystemTypeInitialized = false;
} // namespace

void NativeInputSystem::EnsureTypeInitialized()
{
    if (gNativeInputSystemTypeInitialized)
        return;
    // The flag goes up before the call below because set_hasDeviceDiscoveredCallback starts with
    // EnsureTypeInitialized itself. Raised afterwards, the two would call each other without end.
    gNativeInputSystemTypeInitialized = true;
    set_hasDeviceDiscoveredCallback(false);
}

void NativeInputSystem::set_hasDeviceDiscoveredCallback(bool value)
{
    EnsureTypeInitialized();
    // The site is a local static, so it is built at the first call and reused. The 1 is the
    // parameter count and has to agree with the void(bool) signature here and in the registration
    // at the end.
    static const KavexInternalCallSite<void(bool)> site(&gKavexClassSlot<NativeInputSystem>,
                                                        "set_hasDeviceDiscoveredCallback", 1);
    site(value);
}

void NativeInputSystem::NotifyBeforeUpdate(int32_t updateType)
{
    EnsureTypeInitialized();
    if (InputBeforeUpdateDelegate* handler = beforeUpdateHandler)
        handler->Invoke(updateType);
}

// Passes the buffer to the handler or empties it. Without a handler the buffer is written to, so
// it must then be a real InputEventBuffer and not null.
void NativeInputSystem::NotifyUpdate(int32_t updateType, void* eventBuffer)
{
    EnsureTypeInitialized();
    if (InputUpdateDelegate* handler = updateHandler)
    {
        handler->Invoke(updateType, eventBuffer);
        // With a handler installed the buffer's counters are left as the handler leaves them; the
        // reset below is only for the case without one.
        return;
    }
    auto* buffer = static_cast<InputEventBuffer*>(eventBuffer);
    // Both counters go to zero together, so the buffer reads as empty and the events in it are
    // dropped instead of being kept for a later update.
    buffer->eventCount = 0;
    buffer->sizeInBytes = 0;
}

void NativeInputSystem::NotifyDeviceDiscovered(int32_t deviceId, KavexString* descriptor)
{
    EnsureTypeInitialized();
    if (InputDeviceDiscoveredDelegate* handler = deviceDiscoveredHandler)
        handler->Invoke(deviceId, descriptor);
}

void NativeInputSystem::ShouldRunUpdate(int32_t updateType, bool& result)
{
    EnsureTypeInitialized();
    InputShouldRunUpdateDelegate* handler = shouldRunUpdateHandler;
    // The answer goes out through the reference and is written on both paths: without a handler
    // the test stops at the null pointer and the result is false.
    result = handler && handler->Invoke(updateType);
}

void InputUpdateDelegate::Invoke(int32_t updateType, void* eventBuffer)
{
    // Invoke arguments are passed as an array of pointers: a plain value by its address, and the
    // raw buffer pointer likewise by the address of the parameter that holds it.
    void* arguments[] = {&updateType, &eventBuffer};
    CorlibDelegateInvoke(this, arguments);
}

void InputBeforeUpdateDelegate::Invoke(int32_t updateType)
{
    void* arguments[] = {&updateType};
    CorlibDelegateInvoke(this, arguments);
}

bool InputShouldRunUpdateDelegate::Invoke(int32_t updateType)
{
    void* arguments[] = {&updateType};
    // The bool comes back boxed in an object. A null result counts as false, so the unboxing runs
    // only when there is an object to read.
    KavexObject* boxed = CorlibDelegateInvoke(this, arguments);
    return boxed && *static_cast<bool*>(KavexObjectUnbox(boxed));
}

void InputDeviceDiscoveredDelegate::Invoke(int32_t deviceId, KavexString* description)
{
    // The string is an object reference and goes into the array as it is, while the integer beside
    // it goes in by address. Taking the string's address as well would hand over a pointer to a
    // pointer.
    void* arguments[] = {&deviceId, description};
    CorlibDelegateInvoke(this, arguments);
}
} // namespace QuarnEngineInternal::Input

using namespace QuarnEngineInternal::Input;

KX_CLASS(kInputModuleImage, "QuarnEngineInternal.Input", "InputUpdateDelegate", InputUpdateDelegate, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Method<&Self::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kInputModuleImage, "QuarnEngineInternal.Input", "InputBeforeUpdateDelegate", InputBeforeUpdateDelegate,
         System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Method<&Self::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kInputModuleImage, "QuarnEngineInternal.Input", "InputShouldRunUpdateDelegate", InputShouldRunUpdateDelegate,
         System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Method<&Self::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kInputModuleImage, "QuarnEngineInternal.Input", "InputDeviceDiscoveredDelegate", InputDeviceDiscoveredDelegate,
         System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Method<&Self::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kInputModuleImage, "QuarnEngineInternal.Input", "NativeInputSystem", NativeInputSystem, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // The static fields are registered with the addresses of the C++ statics, so a handler stored
    // through the managed field is the one the Notify methods read.
    kx.StaticField("updateHandler", &Self::updateHandler);
    kx.StaticField("beforeUpdateHandler", &Self::beforeUpdateHandler);
    kx.StaticField("shouldRunUpdateHandler", &Self::shouldRunUpdateHandler);
    kx.StaticField("deviceDiscoveredHandler", &Self::deviceDiscoveredHandler);
    kx.StaticInternalCall<void(bool)>("set_hasDeviceDiscoveredCallback");
    kx.StaticMethod<&Self::NotifyBeforeUpdate>("NotifyBeforeUpdate");
    kx.StaticMethod<&Self::NotifyUpdate>("NotifyUpdate");
    kx.StaticMethod<&Self::NotifyDeviceDiscovered>("NotifyDeviceDiscovered");
    kx.StaticMethod<&Self::ShouldRunUpdate>("ShouldRunUpdate");
KX_END()
