#pragma once
// What the sensor and game-controller module calls: the engine's input
// services, the content orientation of the main view and the kit's clock.
// Tests put a recorder in their place.
#include <cstdint>

struct SensorEngineCalls
{
    void (*addAcceleration)(float x, float y, float z, double timestamp);
    void (*setGyroRotationRate)(float x, float y, float z);
    void (*setDeviceMotionRotationRate)(float x, float y, float z);
    void (*setUserAcceleration)(float x, float y, float z);
    void (*setGravity)(float x, float y, float z);
    void (*setAttitude)(float x, float y, float z, float w);
    int32_t (*getAccelerometerFrequency)();
    int32_t (*keyCodeFromName)(const char* name);
    void (*setJoystickButton)(int32_t keyCode, bool pressed);
    void (*setJoystickAxis)(int32_t joystick, int32_t axis, float value);
    int (*contentOrientation)();
    double (*now)();
};

const SensorEngineCalls& GetSensorEngineCalls();
// Null restores the engine's.
void SetSensorEngineCalls(const SensorEngineCalls* calls);
