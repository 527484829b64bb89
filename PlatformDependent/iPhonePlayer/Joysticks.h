#pragma once
// The game controllers as the engine's joysticks: controller i of the kit's
// list is joystick i + 1. Once a frame their sticks, pads, buttons and motion
// become joystick axes and joystick-button keys, and the 17 buttons of "any
// joystick" are pressed when any controller presses them. Controllers are
// read afresh every frame, so connecting one needs no notification. Main
// thread.
#include <cstddef>
#include <cstdint>
#include "PlatformDependent/iPhonePlayer/MotionSensors.h"

class ShellGameController;

// The buttons of "any joystick" ("joystick button 0" to "joystick button 16").
inline constexpr int32_t kAggregatedJoystickButtonCount = 17;

void PollJoysticks();
// The key of "joystick J button N" goes down or up; the aggregated button N
// is pressed until the next poll. N of 17 or more is a programming error.
void ReportAggregatedJoystickButton(int32_t joystick, int32_t buttonNum, bool pressed);
// A controller's pause button: toggles the pause flag of the first four.
void OnControllerPaused(ShellGameController* controller);

int QueryJoystickCount();
// "[extended|basic,wired|wireless|unknown] joystick N by VENDOR", cut to size
// - 1 bytes; "unknown" for an index without a controller.
void QueryJoystickName(int index, char* buffer, size_t size);

// The rotation that turns direction a into direction b; the identity for
// (near) zero vectors or equal directions, (0, 0, 1, 0) for opposite ones.
SensorQuaternion FromToRotation(SensorVector a, SensorVector b);

// Forgets the key codes, flags and fallback motion (tests).
void ResetJoysticksForTests();
