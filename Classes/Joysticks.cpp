/*
 * Passes the state of the connected game controllers to the engine, as joystick axes and keys, on
 * each call of PollJoysticks. A controller is reported under its own joystick number, counted from
 * 1, and its pressed buttons are also gathered in gJoysticks, which feeds a second set of keys
 * that stand for a button on any joystick. Pause takes another path: a callback flips a flag,
 * which the next poll hands on and clears. Controllers with motion data add further axes, partly
 * computed here if the profile lacks them. The two query functions read the controller list
 * directly and need no earlier poll.
 */
#include "PlatformDependent/iPhonePlayer/Joysticks.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include "Classes/SensorEngineCalls.h"
#include "Platform/Sensors/ShellGameController.h"
#include "Platform/Shell/ShellAssert.h"

namespace
{
// Controllers after the fourth have no flag; their pause button is reported as up in every poll.
constexpr int32_t kPauseFlagCount = 4;
constexpr float kRotationEpsilon = 1.1920929e-7f;
// Directions whose cosine reaches this value count as parallel, which means an angle below about
// 0.08 degrees.
constexpr float kParallelCosine = 0.999999f;

// Joystick axes: the gamepad's, then the motion profile's.
constexpr int32_t kAxisLeftX = 0;
constexpr int32_t kAxisLeftY = 1;
constexpr int32_t kAxisRightX = 2;
constexpr int32_t kAxisRightY = 3;
// Vectors take three axes in a row: gravity 15 to 17, acceleration 18 to 20, rotation rate 21 to
// 23. The attitude takes 24 to 27. ReportButton also writes button X's value to axis 15;
// ReportMotion runs after ReportGamepad, so gravity's x is written last.
constexpr int32_t kAxisGravity = 15;
constexpr int32_t kAxisUserAcceleration = 18;
constexpr int32_t kAxisRotationRate = 21;
constexpr int32_t kAxisAttitude = 24;

// Joystick buttons.
constexpr int32_t kButtonPause = 0;
constexpr int32_t kButtonDpadUp = 4;
constexpr int32_t kButtonDpadRight = 5;
constexpr int32_t kButtonDpadDown = 6;
constexpr int32_t kButtonDpadLeft = 7;
constexpr int32_t kButtonLeftShoulder = 8;
constexpr int32_t kButtonRightShoulder = 9;
constexpr int32_t kButtonLeftTrigger = 10;
constexpr int32_t kButtonRightTrigger = 11;
constexpr int32_t kButtonY = 12;
constexpr int32_t kButtonB = 13;
constexpr int32_t kButtonA = 14;
constexpr int32_t kButtonX = 15;

struct AggregatedButton
{
    int32_t keyCode = 0;
    // True once some controller has reported the button down during the current poll.
    bool pressed = false;
};

struct JoystickState
{
    bool initialized = false;
    AggregatedButton buttons[kAggregatedJoystickButtonCount];
    bool pauseFlags[kPauseFlagCount] = {};
    // The fallback motion of controllers whose profile has no attitude.
    SensorQuaternion previousAttitude{0.0f, 0.0f, 0.0f, 1.0f};
    double previousTime = 0.0;
};

JoystickState gJoysticks;

void InitializeJoysticks()
{
    const SensorEngineCalls& engine = GetSensorEngineCalls();
    for (int32_t b = 0; b < kAggregatedJoystickButtonCount; ++b)
    {
        char name[32];
        // The longest result, 16 characters of text, 11 of number and the terminator, needs 28 of
        // the 32 bytes.
        std::snprintf(name, sizeof(name), "joystick button %d", b);
        gJoysticks.buttons[b] = {engine.keyCodeFromName(name), false};
    }
    gJoysticks.initialized = true;
}

// Sends the button twice, as a key and as an axis of the same number that carries its value: the
// left trigger reaches button 10 and axis 10.
void ReportButton(int32_t joystick, int32_t buttonNum, const ShellControllerButton& button)
{
    ReportAggregatedJoystickButton(joystick, buttonNum, button.pressed);
    GetSensorEngineCalls().setJoystickAxis(joystick, buttonNum, button.value);
}

void ReportGamepad(int32_t joystick, const ShellGameController& controller)
{
    const SensorEngineCalls& engine = GetSensorEngineCalls();
    const ShellGamepad& pad = controller.GetGamepad();
    if (controller.HasExtendedGamepad())
    {
        engine.setJoystickAxis(joystick, kAxisLeftX, pad.leftThumbstick.x);
        // Vertical axes change sign on the way, so a stick at y = 1 arrives as -1. The directional
        // pad's y below is treated alike.
        engine.setJoystickAxis(joystick, kAxisLeftY, -pad.leftThumbstick.y);
        engine.setJoystickAxis(joystick, kAxisRightX, pad.rightThumbstick.x);
        engine.setJoystickAxis(joystick, kAxisRightY, -pad.rightThumbstick.y);
    }
    else
    {
        // Without an extended profile the directional pad drives the left stick's axes, and the
        // right stick's axes are not written.
        engine.setJoystickAxis(joystick, kAxisLeftX, pad.dpad.x);
        engine.setJoystickAxis(joystick, kAxisLeftY, -pad.dpad.y);
    }
    ReportButton(joystick, kButtonDpadUp, pad.dpad.up);
    ReportButton(joystick, kButtonDpadRight, pad.dpad.right);
    ReportButton(joystick, kButtonDpadDown, pad.dpad.down);
    ReportButton(joystick, kButtonDpadLeft, pad.dpad.left);
    ReportButton(joystick, kButtonLeftShoulder, pad.leftShoulder);
    ReportButton(joystick, kButtonRightShoulder, pad.rightShoulder);
    if (controller.HasExtendedGamepad())
    {
        ReportButton(joystick, kButtonLeftTrigger, pad.leftTrigger);
        ReportButton(joystick, kButtonRightTrigger, pad.rightTrigger);
    }
    ReportButton(joystick, kButtonY, pad.buttonY);
    ReportButton(joystick, kButtonB, pad.buttonB);
    ReportButton(joystick, kButtonA, pad.buttonA);
    ReportButton(joystick, kButtonX, pad.buttonX);
}

void ReportVector(int32_t joystick, int32_t firstAxis, const SensorVector& v)
{
    const SensorEngineCalls& engine = GetSensorEngineCalls();
    engine.setJoystickAxis(joystick, firstAxis, v.x);
    engine.setJoystickAxis(joystick, firstAxis + 1, v.y);
    engine.setJoystickAxis(joystick, firstAxis + 2, v.z);
}

// Attitude from gravity alone, and the rotation rate from its change since
// the previous poll.
void FallbackMotion(const SensorVector& gravity, SensorVector& rotationRate, SensorQuaternion& attitude)
{
    // Gravity gives the tilt only: turning the controller about the gravity direction leaves this
    // result unchanged.
    const SensorQuaternion q = FromToRotation(gravity, {0.0f, 0.0f, -1.0f});
    const double now = GetSensorEngineCalls().now();
    // Two polls at one instant have no rate (instead of an infinite one).
    const float k = now == gJoysticks.previousTime ? 0.0f : static_cast<float>(1.0 / (gJoysticks.previousTime - now));
    SensorQuaternion p = gJoysticks.previousAttitude;
    const float lengthSquared = p.x * p.x + p.y * p.y + p.z * p.z + p.w * p.w;
    // Dividing by the squared length is half of inverting p; the other half, negating x, y and z,
    // is folded into the signs of the product below. So d is the inverse of p times q, the turn
    // since the previous attitude. An unchanged attitude gives d = (0, 0, 0, 1) and three zero
    // angles.
    p = {p.x / lengthSquared, p.y / lengthSquared, p.z / lengthSquared, p.w / lengthSquared};
    const SensorQuaternion d{q.x * p.w - q.w * p.x - q.z * p.y + q.y * p.z, q.y * p.w - q.w * p.y - q.x * p.z + q.z * p.x,
                             q.z * p.w - q.w * p.z - q.y * p.x + q.x * p.y, q.w * p.w + q.x * p.x + q.y * p.y + q.z * p.z};
    const float a1 = std::atan2(2.0f * (d.w * d.y + d.x * d.z), 1.0f - 2.0f * (d.x * d.x + d.y * d.y));
    const float a2 = std::asin(2.0f * (d.w * d.x - d.y * d.z));
    const float a3 = std::atan2(2.0f * (d.y * d.x + d.w * d.z), 1.0f - 2.0f * (d.x * d.x + d.z * d.z));
    rotationRate = {a1 * k, a2 * k, a3 * k};
    attitude = q;
    // Saved last, because d and k above need the values of the previous call.
    gJoysticks.previousAttitude = q;
    gJoysticks.previousTime = now;
}

void ReportMotion(int32_t joystick, const ShellControllerMotion& motion)
{
    const SensorVector gravity = ToSensorVector(motion.gravity);
    ReportVector(joystick, kAxisGravity, gravity);
    ReportVector(joystick, kAxisUserAcceleration, ToSensorVector(motion.userAcceleration));
    SensorVector rotationRate;
    SensorQuaternion attitude;
    if (motion.hasAttitudeAndRotationRate)
    {
        rotationRate = ToSensorVector(motion.rotationRate);
        attitude = ToSensorQuaternion(motion.attitude);
    }
    else
        FallbackMotion(gravity, rotationRate, attitude);
    ReportVector(joystick, kAxisRotationRate, rotationRate);
    const SensorEngineCalls& engine = GetSensorEngineCalls();
    engine.setJoystickAxis(joystick, kAxisAttitude, attitude.x);
    engine.setJoystickAxis(joystick, kAxisAttitude + 1, attitude.y);
    engine.setJoystickAxis(joystick, kAxisAttitude + 2, attitude.z);
    engine.setJoystickAxis(joystick, kAxisAttitude + 3, attitude.w);
}
} // namespace

// Builds a unit quaternion from the dot and cross products of the normalized inputs, so their
// lengths do not affect the result.
SensorQuaternion FromToRotation(SensorVector a, SensorVector b)
{
    constexpr SensorQuaternion kIdentity{0.0f, 0.0f, 0.0f, 1.0f};
    const float lengthA = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    const float lengthB = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
    // A vector of no length has no direction, and dividing by it would give NaN. A gravity of (0,
    // 0, 0) therefore yields the identity.
    if (lengthA < kRotationEpsilon || lengthB < kRotationEpsilon)
        return kIdentity;
    a = {a.x / lengthA, a.y / lengthA, a.z / lengthA};
    b = {b.x / lengthB, b.y / lengthB, b.z / lengthB};
    const float c = a.x * b.x + a.y * b.y + a.z * b.z;
    if (c >= kParallelCosine)
        return kIdentity;
    // For opposite directions both the cross product and s approach zero, so the formula below
    // cannot be used and a fixed value is returned.
    if (c < -kParallelCosine)
        return {0.0f, 0.0f, 1.0f, 0.0f};
    // s is twice the cosine of half the angle. At 90 degrees c is 0 and s is 1.414; the cross
    // product has length 1, so the vector part and w both come to 0.707.
    const float s = std::sqrt(2.0f * (1.0f + c));
    const SensorVector v{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    SensorQuaternion q{v.x / s, v.y / s, v.z / s, s / 2.0f};
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

void ReportAggregatedJoystickButton(int32_t joystick, int32_t buttonNum, bool pressed)
{
    const SensorEngineCalls& engine = GetSensorEngineCalls();
    char name[48];
    std::snprintf(name, sizeof(name), "joystick %d button %d", joystick, buttonNum);
    engine.setJoystickButton(engine.keyCodeFromName(name), pressed);
    // The number indexes the array below, so it must be in range.
    ShellAssert(buttonNum >= 0 && buttonNum < kAggregatedJoystickButtonCount,
                "Assertion failed: (buttonNum < BTN_COUNT), function ReportAggregatedJoystickButton");
    // Only presses are recorded: storing a release would wipe out a press by a controller handled
    // earlier in the same poll.
    if (pressed)
        gJoysticks.buttons[buttonNum].pressed = true;
}

void OnControllerPaused(ShellGameController* controller)
{
    // The flag is flipped, not set, so a second call before the next poll takes the first one
    // back.
    const int32_t index = ShellGameControllerIndex(controller);
    if (index >= 0 && index < kPauseFlagCount)
        gJoysticks.pauseFlags[index] = !gJoysticks.pauseFlags[index];
}

void PollJoysticks()
{
    if (!gJoysticks.initialized)
        InitializeJoysticks();
    // Starts the shared set afresh; without this a button pressed once would stay down for good.
    for (AggregatedButton& button : gJoysticks.buttons)
        button.pressed = false;
    const uint32_t count = ShellGameControllerCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        ShellGameController& controller = *ShellGameControllerAt(i);
        const int32_t joystick = static_cast<int32_t>(i) + 1;
        // A handler that is already present stays in place.
        if (!controller.GetPauseHandler())
            controller.SetPauseHandler(&OnControllerPaused);
        ReportGamepad(joystick, controller);
        if (const ShellControllerMotion* motion = controller.GetMotion())
            ReportMotion(joystick, *motion);
        bool paused = false;
        if (i < kPauseFlagCount)
        {
            paused = gJoysticks.pauseFlags[i];
            // Clearing the flag makes a pause last a single poll; the next one reports button 0 as
            // up.
            gJoysticks.pauseFlags[i] = false;
        }
        ReportAggregatedJoystickButton(joystick, kButtonPause, paused);
    }
    const SensorEngineCalls& engine = GetSensorEngineCalls();
    // Has to follow the loop above, which completes the set. If only the second of two controllers
    // holds button 14, joystick 1's key is sent as up, joystick 2's as down and the shared key as
    // down.
    for (const AggregatedButton& button : gJoysticks.buttons)
        engine.setJoystickButton(button.keyCode, button.pressed);
}

int QueryJoystickCount()
{
    return static_cast<int>(ShellGameControllerCount());
}

void QueryJoystickName(int index, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    // The sign is tested before the cast, which would turn -1 into 4294967295.
    const ShellGameController* controller = index >= 0 ? ShellGameControllerAt(static_cast<uint32_t>(index)) : nullptr;
    if (!controller)
    {
        std::snprintf(buffer, size, "%s", "unknown");
        return;
    }
    const char* vendor = controller->GetVendorName();
    // A vendor name containing "Forwarded" decides first; whether the controller is attached is
    // then not asked.
    const char* connection = std::strstr(vendor, "Forwarded") ? "unknown" : controller->IsAttachedToDevice() ? "wired" : "wireless";
    // The index counts from 0 but the text from 1: index 0 with an extended, attached controller
    // gives "[extended,wired] joystick 1 by" and the vendor. Text that does not fit is cut off and
    // still terminated.
    std::snprintf(buffer, size, "[%s,%s] joystick %d by %s", controller->HasExtendedGamepad() ? "extended" : "basic", connection,
                  index + 1, vendor);
}

void ResetJoysticksForTests()
{
    // Also clears the initialized mark, so the next poll looks the key codes up again.
    gJoysticks = JoystickState();
}
