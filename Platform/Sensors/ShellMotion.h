#pragma once
// The kit's motion manager: accelerometer, gyroscope and device-motion
// updates, pulled by the caller. Which sensors the machine has is the
// layer's own state: a desktop machine has none; a headless run has the
// scripted accelerometer, whose samples the event script gives. Main thread.
#include <cstdint>

struct ShellMotionVector
{
    double x = 0.0, y = 0.0, z = 0.0;
};

struct ShellMotionQuaternion
{
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

struct ShellAccelerometerData
{
    ShellMotionVector acceleration; // in g
    double timestamp = 0.0;         // the kit's clock, seconds
};

struct ShellGyroData
{
    ShellMotionVector rotationRate; // radians a second
    double timestamp = 0.0;
};

struct ShellDeviceMotion
{
    ShellMotionVector rotationRate;
    ShellMotionVector userAcceleration;
    ShellMotionVector gravity;
    ShellMotionQuaternion attitude;
    double timestamp = 0.0;
};

// The sensors the machine has.
struct ShellMotionHardware
{
    bool accelerometer = false;
    bool gyroscope = false;
    bool deviceMotion = false;
};

class ShellMotionManager
{
public:
    static ShellMotionManager* Create();
    static void Destroy(ShellMotionManager* manager);

    bool IsAccelerometerAvailable() const;
    bool IsGyroAvailable() const;
    bool IsDeviceMotionAvailable() const;

    // Seconds between updates.
    void SetAccelerometerUpdateInterval(double seconds) { m_AccelerometerInterval = seconds; }
    double GetAccelerometerUpdateInterval() const { return m_AccelerometerInterval; }
    void SetGyroUpdateInterval(double seconds) { m_GyroInterval = seconds; }
    double GetGyroUpdateInterval() const { return m_GyroInterval; }
    void SetDeviceMotionUpdateInterval(double seconds) { m_DeviceMotionInterval = seconds; }
    double GetDeviceMotionUpdateInterval() const { return m_DeviceMotionInterval; }

    // Starting a sensor the machine lacks does nothing.
    void StartAccelerometerUpdates();
    void StopAccelerometerUpdates() { m_AccelerometerActive = false; }
    bool IsAccelerometerActive() const { return m_AccelerometerActive; }
    void StartGyroUpdates();
    void StopGyroUpdates() { m_GyroActive = false; }
    bool IsGyroActive() const { return m_GyroActive; }
    void StartDeviceMotionUpdates();
    void StopDeviceMotionUpdates() { m_DeviceMotionActive = false; }
    bool IsDeviceMotionActive() const { return m_DeviceMotionActive; }

    // The latest sample of a running sensor; null while it is stopped or
    // before its first sample.
    const ShellAccelerometerData* GetAccelerometerData() const;
    const ShellGyroData* GetGyroData() const;
    const ShellDeviceMotion* GetDeviceMotion() const;

private:
    ShellMotionManager() = default;

    double m_AccelerometerInterval = 0.0;
    double m_GyroInterval = 0.0;
    double m_DeviceMotionInterval = 0.0;
    bool m_AccelerometerActive = false;
    bool m_GyroActive = false;
    bool m_DeviceMotionActive = false;
};

void ShellSetMotionHardware(const ShellMotionHardware& hardware);
ShellMotionHardware ShellGetMotionHardware();
// The headless run's sensors: the scripted accelerometer alone.
void ShellUseScriptedMotion();

// A sensor's new sample (the event script, tests); ignored when the machine
// lacks the sensor.
void ShellPushAccelerometerSample(const ShellAccelerometerData& data);
void ShellPushGyroSample(const ShellGyroData& data);
void ShellPushDeviceMotion(const ShellDeviceMotion& motion);
// No sensors and no samples (the end of a run, tests).
void ResetShellMotion();
