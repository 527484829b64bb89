#pragma once
// The platform's input-system back end: one object, created by the touch
// input's start-up when the project asks for native input-system backends,
// that registers the platform's devices with the input backend and turns the
// kit's touches, keys and keyboard text into their event records. Main thread.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/hash_map.h"

class ShellMotionManager;
class ShellTouch;
class ShellTouchSet;
struct NewInputControllers;
namespace iphone::NewInput
{
class AccelerometerDevice;
class GyroscopeDevice;
class MotionDevice;
} // namespace iphone::NewInput

inline constexpr int32_t kNewInputLegacyKeyCodeCount = 311;

#pragma pack(push, 4)
// "STAT" with format "KEYS": 128 key bits, key k at bit k % 8 of byte k / 8.
struct NewInputKeyboardStateEvent
{
    uint32_t type;
    uint16_t sizeInBytes;
    uint16_t deviceId;
    double time;
    uint32_t eventId;
    uint32_t stateFormat;
    uint8_t keys[16];
};
// "STAT" with format "PEN ": the pen's whole state, kept between its events.
struct NewInputPenStateEvent
{
    uint32_t type;
    uint16_t sizeInBytes;
    uint16_t deviceId;
    double time;
    uint32_t eventId;
    uint32_t stateFormat;
    float x; // screen pixels, origin bottom left
    float y;
    uint8_t unused[8];
    float tiltX;
    float tiltY;
    float pressure;
    uint8_t unused2[4];
    uint16_t buttons; // bit 0: the tip touches the surface
    uint8_t reserved[2];
};
#pragma pack(pop)
static_assert(sizeof(NewInputKeyboardStateEvent) == 40);
static_assert(sizeof(NewInputPenStateEvent) == 60 && offsetof(NewInputPenStateEvent, tiltX) == 40 &&
              offsetof(NewInputPenStateEvent, buttons) == 56);

struct NewInputBackend
{
    int32_t lastTouchId = 0;
    int32_t touchscreenDeviceId = 0;
    core::hash_map<uintptr_t, int32_t> touchIds{kMemInput};
    int32_t penDeviceId = 0;
    // All zero (size 0, which the queue refuses) until a pen registers.
    NewInputPenStateEvent penState = {};
    int32_t onScreenKeyboardDeviceId = 0;
    core::string onScreenKeyboardText{kMemInput};
    int32_t keyTranslation[kNewInputLegacyKeyCodeCount] = {};
    NewInputKeyboardStateEvent keyboardState = {};
    NewInputControllers* controllers = nullptr;
    ShellMotionManager* motionManager = nullptr;
    iphone::NewInput::AccelerometerDevice* accelerometer = nullptr;
    iphone::NewInput::GyroscopeDevice* gyroscope = nullptr;
    iphone::NewInput::MotionDevice* motion = nullptr;
};

// True; registers the devices in the order controllers, sensors, keyboard,
// touchscreen, pen (when the machine has a stylus), on-screen keyboard.
bool InitializeNewInput(NewInputBackend& backend);
void ShutdownNewInput(NewInputBackend& backend);
void HandleNewInputTouches(NewInputBackend& backend, const ShellTouchSet& touches);
// Registers the pen of a machine with a stylus and prepares its state record.
void RegisterNewInputPen(NewInputBackend& backend);
// A stylus touch as the pen's state (NewInputStylus.cpp).
void HandleNewInputStylusTouch(NewInputBackend& backend, const ShellTouch& touch);
// A kit timestamp (seconds of uptime) on the input clock.
double UptimeToInputTime(double uptime);

// The frame's read of the devices without change notifications (controllers, sensors).
void UpdateNewInputDevices(NewInputBackend& backend);

// The object while it exists (between InputInit and InputShutdown), else null.
NewInputBackend* GetNewInputBackend();
// Creates and starts it, or stops and destroys it.
bool CreateNewInputBackend();
void DestroyNewInputBackend();

// The keyboards' devices (NewInputKeyboard.cpp).
void SetUpHardwareKeyboard(NewInputBackend& backend);
void SetNewInputHardwareKeyState(NewInputBackend& backend, int32_t keyCode, bool pressed);
void SendNewInputKeyCommandText(NewInputBackend& backend, const char* input);
void SetNewInputOnScreenKeyboardText(NewInputBackend& backend, const core::string& text);
void SetNewInputOnScreenKeyboardStatus(NewInputBackend& backend, int32_t status);
