/*
 * Keeps the connected controllers in a fixed pool of slots beside a list of pointers in connection
 * order, and turns button and axis reports into gamepad state. Connecting resets a free slot and
 * appends its address to the list; disconnecting closes the gap in the list and frees the slot. A
 * controller's index can therefore change while its address stays the same. Reports write straight
 * into the controller's own gamepad, where readers find the latest values.
 */
#include "Platform/Sensors/ShellGameController.h"
#include <algorithm>
#include <cstdio>

namespace
{
struct ControllerSlots
{
    ShellGameController slots[kShellMaxGameControllers];
    bool used[kShellMaxGameControllers] = {};
    // The first count entries point into slots, and the rest are null.
    ShellGameController* connected[kShellMaxGameControllers] = {};
    uint32_t count = 0;
};

ControllerSlots gControllers;

void Press(ShellControllerButton& button, bool pressed, float value)
{
    button.pressed = pressed;
    // The value is clamped but pressed is taken as given: a value of 1.2 is stored as 1.
    button.value = std::clamp(value, 0.0f, 1.0f);
}

float PadAxis(const ShellControllerButton& positive, const ShellControllerButton& negative)
{
    return positive.value - negative.value;
}
} // namespace

void ShellGameController::SetMotion(const ShellControllerMotion* motion)
{
    m_HasMotion = motion != nullptr;
    m_Motion = motion ? *motion : ShellControllerMotion();
}

void ShellGameController::SetButton(ShellControllerElement element, bool pressed, float value)
{
    ShellGamepad& pad = m_Gamepad;
    switch (element)
    {
        case kShellControllerA: Press(pad.buttonA, pressed, value); break;
        case kShellControllerB: Press(pad.buttonB, pressed, value); break;
        case kShellControllerX: Press(pad.buttonX, pressed, value); break;
        case kShellControllerY: Press(pad.buttonY, pressed, value); break;
        case kShellControllerLeftShoulder: Press(pad.leftShoulder, pressed, value); break;
        case kShellControllerRightShoulder: Press(pad.rightShoulder, pressed, value); break;
        case kShellControllerLeftTrigger: Press(pad.leftTrigger, pressed, value); break;
        case kShellControllerRightTrigger: Press(pad.rightTrigger, pressed, value); break;
        case kShellControllerDpadUp: Press(pad.dpad.up, pressed, value); break;
        case kShellControllerDpadRight: Press(pad.dpad.right, pressed, value); break;
        case kShellControllerDpadDown: Press(pad.dpad.down, pressed, value); break;
        case kShellControllerDpadLeft: Press(pad.dpad.left, pressed, value); break;
        case kShellControllerPause:
        {
            // Only the change from up to down calls the handler, so repeated reports of a held
            // button call it once. The new state is stored before the call, so the handler already
            // finds the button down.
            const bool wentDown = pressed && !m_PauseDown;
            m_PauseDown = pressed;
            if (wentDown && m_PauseHandler)
                m_PauseHandler(this);
            break;
        }
        case kShellControllerElementCount: break;
    }
    // Opposite directions cancel: right 1 with left 1 gives x 0, and down 0.5 alone gives y -0.5.
    pad.dpad.x = PadAxis(pad.dpad.right, pad.dpad.left);
    pad.dpad.y = PadAxis(pad.dpad.up, pad.dpad.down);
}

void ShellGameController::SetAxis(ShellControllerAxis axis, float value)
{
    const float stick = std::clamp(value, -1.0f, 1.0f);
    switch (axis)
    {
        case kShellControllerLeftX: m_Gamepad.leftThumbstick.x = stick; break;
        case kShellControllerLeftY: m_Gamepad.leftThumbstick.y = stick; break;
        case kShellControllerRightX: m_Gamepad.rightThumbstick.x = stick; break;
        case kShellControllerRightY: m_Gamepad.rightThumbstick.y = stick; break;
        // Anything above zero counts as pressed: 0.2 is stored as pressed with 0.2, while -0.3 is
        // stored as released with 0, since Press clamps it.
        case kShellControllerLeftTriggerAxis: Press(m_Gamepad.leftTrigger, value > 0.0f, value); break;
        case kShellControllerRightTriggerAxis: Press(m_Gamepad.rightTrigger, value > 0.0f, value); break;
        case kShellControllerAxisCount: break;
    }
}

uint32_t ShellGameControllerCount()
{
    return gControllers.count;
}

ShellGameController* ShellGameControllerAt(uint32_t index)
{
    return index < gControllers.count ? gControllers.connected[index] : nullptr;
}

int32_t ShellGameControllerIndex(const ShellGameController* controller)
{
    for (uint32_t i = 0; i < gControllers.count; ++i)
        if (gControllers.connected[i] == controller)
            return static_cast<int32_t>(i);
    return -1;
}

ShellGameController* ShellConnectGameController(const char* vendorName, bool extended, bool attached)
{
    for (uint32_t slot = 0; slot < kShellMaxGameControllers; ++slot)
    {
        if (gControllers.used[slot])
            continue;
        ShellGameController& controller = gControllers.slots[slot];
        // A reused slot still holds its last controller's buttons, motion and pause handler until
        // this reset.
        controller = ShellGameController();
        std::snprintf(controller.m_VendorName, sizeof(controller.m_VendorName), "%s", vendorName ? vendorName : "");
        controller.m_Extended = extended;
        controller.m_Attached = attached;
        gControllers.used[slot] = true;
        // The slot number says nothing about the order: with slots 0 to 2 in use, freeing slot 0
        // and connecting again reuses slot 0, but at index 2.
        gControllers.connected[gControllers.count++] = &controller;
        return &controller;
    }
    return nullptr;
}

void ShellDisconnectGameController(ShellGameController* controller)
{
    const int32_t index = ShellGameControllerIndex(controller);
    if (index < 0)
        return;
    // Later controllers move down one place: removing index 1 of 3 moves index 2 to 1, then clears
    // entry 2.
    std::copy(gControllers.connected + index + 1, gControllers.connected + gControllers.count, gControllers.connected + index);
    gControllers.connected[--gControllers.count] = nullptr;
    gControllers.used[controller - gControllers.slots] = false;
}

void ShellDisconnectAllGameControllers()
{
    gControllers = ControllerSlots();
}
