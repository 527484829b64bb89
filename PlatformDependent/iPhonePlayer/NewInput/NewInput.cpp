// The input-system back end's life: start-up registers every device in a
// fixed order, shutdown takes them down and stops the backend.
#include "PlatformDependent/iPhonePlayer/NewInput/NewInput.h"
#include <new>
#include "Modules/Input/InputBackend.h"
#include "Modules/Input/InputDeviceDescription.h"
#include "Platform/Shell/ShellClock.h"
#include "PlatformDependent/iPhonePlayer/NewInput/NewInputDevices.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
NewInputBackend* gNewInputBackend = nullptr;

DeviceDescriptionFields IOSDevice(const char* type, const char* product = "")
{
    DeviceDescriptionFields fields;
    fields.interface = core::string("iOS");
    fields.type = core::string(type);
    fields.product = core::string(product);
    return fields;
}
} // namespace

double UptimeToInputTime(double uptime)
{
    // The age of the timestamp is taken off the current input time: with the shell clock at 100.0,
    // an uptime of 99.5 and an input time of 20.0, the result is 19.5.
    return GetInputTime() - (ShellClockNow() - uptime);
}

void RegisterNewInputPen(NewInputBackend& backend)
{
    backend.penDeviceId = RegisterDeviceFromFields(IOSDevice("Pen"), nullptr);
    backend.penState = {};
    // These header fields stay valid for later pen events; the time and event id are still zero
    // here.
    backend.penState.type = kInputEventState;
    backend.penState.sizeInBytes = uint16_t(sizeof(NewInputPenStateEvent));
    backend.penState.deviceId = uint16_t(backend.penDeviceId);
    backend.penState.stateFormat = MakeInputFourCC("PEN ");
}

bool InitializeNewInput(NewInputBackend& backend)
{
    // The input backend has to run before the first device is registered with it.
    InitializeInputBackend();
    SetUpGameControllers(backend);
    CreateMotionSensors(backend);
    SetUpHardwareKeyboard(backend);
    backend.touchscreenDeviceId = RegisterDeviceFromFields(IOSDevice("Touchscreen"), nullptr);
    backend.lastTouchId = 0;
    if (IsStylusSupported())
        RegisterNewInputPen(backend);
    backend.onScreenKeyboardDeviceId = RegisterDeviceFromFields(IOSDevice("Keyboard", "On-Screen Keyboard"), nullptr);
    return true;
}

void ShutdownNewInput(NewInputBackend& backend)
{
    // The reverse of start-up: the sensors and controllers are let go while the input backend is
    // still running.
    DestroyMotionSensors(backend);
    RemoveControllerObservers(backend);
    ShutdownInputBackend();
}

void UpdateNewInputDevices(NewInputBackend& backend)
{
    DeliverNewInputControllerChanges(backend);
    DeliverNewInputMotionSamples(backend);
}

NewInputBackend* GetNewInputBackend()
{
    return gNewInputBackend;
}

bool CreateNewInputBackend()
{
    // A repeated call keeps the existing object and registers no device twice.
    if (gNewInputBackend)
        return true;
    void* memory = AllocateMemory(sizeof(NewInputBackend), alignof(NewInputBackend), kMemInput, 0, __FILE__, __LINE__);
    // The pointer is set before the devices are registered, so GetNewInputBackend already returns
    // the object during start-up.
    gNewInputBackend = new (memory) NewInputBackend();
    if (InitializeNewInput(*gNewInputBackend))
        return true;
    DestroyNewInputBackend();
    return false;
}

void DestroyNewInputBackend()
{
    if (!gNewInputBackend)
        return;
    // Shutdown must come before the destructor: the controllers hang on a raw pointer that the
    // destructor would not free, and their pause handlers have to be given back.
    ShutdownNewInput(*gNewInputBackend);
    // The object was built with placement new in memory from AllocateMemory, so it is destroyed by
    // hand and freed under the same label.
    gNewInputBackend->~NewInputBackend();
    FreeMemory(gNewInputBackend, kMemInput);
    gNewInputBackend = nullptr;
}
