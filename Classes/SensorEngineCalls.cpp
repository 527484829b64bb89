/*
 * Serves the table of functions through which sensor code reaches the engine, and swaps it as a
 * whole.
 */
#include "Classes/SensorEngineCalls.h"
#include "Classes/QuarnAppController.h"
#include "Platform/Shell/ShellClock.h"
#include "Runtime/GfxDevice/EngineServices.h"

namespace
{
constexpr SensorEngineCalls kEngineSensorCalls{
    &EngineAddAcceleration,
    &EngineSetGyroRotationRate,
    &EngineSetDeviceMotionRotationRate,
    &EngineSetUserAcceleration,
    &EngineSetGravity,
    &EngineSetAttitude,
    &EngineGetAccelerometerFrequency,
    &EngineKeyCodeFromName,
    &EngineSetJoystickButton,
    &EngineSetJoystickAxis,
    &CurrentContentOrientation,
    &ShellClockNow,
};

SensorEngineCalls gSensorCalls = kEngineSensorCalls;
} // namespace

const SensorEngineCalls& GetSensorEngineCalls()
{
    return gSensorCalls;
}

void SetSensorEngineCalls(const SensorEngineCalls* calls)
{
    // The table is copied, so the caller's may go afterwards. References handed out earlier show
    // the new entries, because gSensorCalls itself stays in place.
    gSensorCalls = calls ? *calls : kEngineSensorCalls;
}
