#pragma once
// The motion sensors: the kit's motion manager, polled once a frame, its
// readings turned by the main view's content orientation so that x and y
// follow the screen as the player holds it, and handed to the engine's
// legacy input. Main thread.

class ShellMotionManager;
struct ShellMotionQuaternion;
struct ShellMotionVector;

// Whether gyroscope and device-motion updates may start (else only the
// accelerometer's); the shell clears it before the application starts.
bool IsGyroscopeFeatureEnabled();
void SetGyroscopeFeatureEnabled(bool enabled);

// Creates the motion manager; a second call only (re)starts the gyroscope
// parts. The accelerometer runs at the player settings' frequency, not at
// all below 1 a second.
void StartMotionSensors();
void StopMotionSensors();
// The latest accelerometer sample, turned, to the engine; nothing without one.
void ReadAccelerometer();
// The gyroscope's and device motion's values, turned, to the engine in five
// calls; zeros and the identity attitude without data.
void ReadGyroscope();
bool IsGyroscopeAvailable();
// Null before the start and after the stop.
const ShellMotionManager* CurrentMotionManager();
int MaxAccelerationSamplesPerFrame();
bool QuerySensorFlag3();

struct SensorVector
{
    float x, y, z;
};

struct SensorQuaternion
{
    float x, y, z, w;
};

// The turns by content orientation o (1 portrait, 2 upside down, 3 landscape
// left, 4 landscape right; others as portrait).
SensorVector TurnByOrientation(SensorVector v, int orientation);
// The kit's readings as 32-bit floats.
SensorVector ToSensorVector(const ShellMotionVector& v);
SensorQuaternion ToSensorQuaternion(const ShellMotionQuaternion& q);
SensorQuaternion TurnByOrientation(SensorQuaternion q, int orientation);
