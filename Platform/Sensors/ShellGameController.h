#pragma once
// The kit's game controllers: the connected controllers in connection order,
// each with its gamepad profile (extended: two sticks and two triggers;
// standard: the direction pad, shoulders and face buttons), an optional
// motion profile and a pause handler that the pause (Start) button calls.
// Stick and pad y are positive up. The window's SDL controllers and the
// event script's pads connect here. Main thread.
#include <cstdint>
#include "Platform/Sensors/ShellMotion.h"

struct ShellControllerButton
{
    float value = 0.0f; // analog, 0 to 1
    bool pressed = false;
};

// A stick or the direction pad: x right, y up, each -1 to 1; the pad's four
// directions as buttons.
struct ShellControllerPad
{
    float x = 0.0f;
    float y = 0.0f;
    ShellControllerButton up, right, down, left;
};

struct ShellGamepad
{
    ShellControllerPad dpad;
    ShellControllerPad leftThumbstick;  // extended only
    ShellControllerPad rightThumbstick; // extended only
    ShellControllerButton buttonA, buttonB, buttonX, buttonY;
    ShellControllerButton leftShoulder, rightShoulder;
    ShellControllerButton leftTrigger, rightTrigger; // extended only
};

struct ShellControllerMotion
{
    ShellMotionVector gravity;
    ShellMotionVector userAcceleration;
    // Older profiles report neither of these two.
    bool hasAttitudeAndRotationRate = false;
    ShellMotionVector rotationRate;
    ShellMotionQuaternion attitude;
};

// The elements a button or axis report can name.
enum ShellControllerElement : int32_t
{
    kShellControllerA,
    kShellControllerB,
    kShellControllerX,
    kShellControllerY,
    kShellControllerLeftShoulder,
    kShellControllerRightShoulder,
    kShellControllerLeftTrigger,
    kShellControllerRightTrigger,
    kShellControllerDpadUp,
    kShellControllerDpadRight,
    kShellControllerDpadDown,
    kShellControllerDpadLeft,
    kShellControllerPause,
    kShellControllerElementCount
};

enum ShellControllerAxis : int32_t
{
    kShellControllerLeftX,
    kShellControllerLeftY,
    kShellControllerRightX,
    kShellControllerRightY,
    kShellControllerLeftTriggerAxis,
    kShellControllerRightTriggerAxis,
    kShellControllerAxisCount
};

class ShellGameController
{
public:
    using PauseHandler = void (*)(ShellGameController* controller);

    bool HasExtendedGamepad() const { return m_Extended; }
    const ShellGamepad& GetGamepad() const { return m_Gamepad; }
    ShellGamepad& GetGamepadForEditing() { return m_Gamepad; }
    // Null without a motion profile.
    const ShellControllerMotion* GetMotion() const { return m_HasMotion ? &m_Motion : nullptr; }
    void SetMotion(const ShellControllerMotion* motion);

    const char* GetVendorName() const { return m_VendorName; }
    // Plugged into the machine (else wireless).
    bool IsAttachedToDevice() const { return m_Attached; }

    PauseHandler GetPauseHandler() const { return m_PauseHandler; }
    void SetPauseHandler(PauseHandler handler) { m_PauseHandler = handler; }

    // A button goes down or up with its analog value (1 or 0 for digital
    // buttons); the pause button calls the pause handler when it goes down.
    // The direction pad's buttons also move its x and y.
    void SetButton(ShellControllerElement element, bool pressed, float value);
    // Sticks -1 to 1 (y up), triggers 0 to 1; a trigger's button follows it.
    void SetAxis(ShellControllerAxis axis, float value);

private:
    friend ShellGameController* ShellConnectGameController(const char*, bool, bool);
    static constexpr int32_t kVendorNameSize = 128;

    char m_VendorName[kVendorNameSize] = {};
    bool m_Extended = true;
    bool m_Attached = true;
    bool m_HasMotion = false;
    bool m_PauseDown = false;
    ShellGamepad m_Gamepad;
    ShellControllerMotion m_Motion;
    PauseHandler m_PauseHandler = nullptr;
};

inline constexpr uint32_t kShellMaxGameControllers = 16;

// The connected controllers, in connection order.
uint32_t ShellGameControllerCount();
ShellGameController* ShellGameControllerAt(uint32_t index);
// -1 for one that is not connected.
int32_t ShellGameControllerIndex(const ShellGameController* controller);
// Null when kShellMaxGameControllers are connected already.
ShellGameController* ShellConnectGameController(const char* vendorName, bool extended, bool attached);
void ShellDisconnectGameController(ShellGameController* controller);
void ShellDisconnectAllGameControllers();
