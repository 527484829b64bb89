/*
 * Owns the one motion manager and passes its readings to the engine, turned to match the content's
 * orientation. StartMotionSensors creates the manager and StopMotionSensors destroys it; between
 * the two, the read functions fetch the latest data on each call. Without a manager they remain
 * callable: the accelerometer then adds nothing, while the gyroscope function sends resting
 * values.
 */
#include "PlatformDependent/iPhonePlayer/MotionSensors.h"
#include "Classes/SensorEngineCalls.h"
#include "Platform/Sensors/ShellMotion.h"

namespace
{
constexpr int kOrientationUpsideDown = 2;
constexpr int kOrientationLandscapeLeft = 3;
constexpr int kOrientationLandscapeRight = 4;
constexpr float kHalfSqrt2 = 0.70710677f;
constexpr int kMaxAccelerationSamplesPerFrame = 120;

bool gGyroscopeFeatureEnabled = false;
// Gyroscope and device-motion updates run at the kit's default rate.
constexpr float kGyroUpdateInterval = 0.0f;
ShellMotionManager* gMotionManager = nullptr;

// Order matters: the product applies b first and then a.
SensorQuaternion Multiply(const SensorQuaternion& a, const SensorQuaternion& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

SensorVector Turned(const ShellMotionVector* v, int orientation)
{
    // Missing data becomes a zero vector, so the engine does not keep an old reading.
    return v ? TurnByOrientation(ToSensorVector(*v), orientation) : SensorVector{0.0f, 0.0f, 0.0f};
}
} // namespace

// Turns x and y about the z axis and leaves z alone. For orientation 3, (1, 2, 3) becomes (-2, 1,
// 3), a turn of +90 degrees.
SensorVector TurnByOrientation(SensorVector v, int orientation)
{
    switch (orientation)
    {
        case kOrientationUpsideDown: return {-v.x, -v.y, v.z};
        case kOrientationLandscapeLeft: return {-v.y, v.x, v.z};
        case kOrientationLandscapeRight: return {v.y, -v.x, v.z};
        default: return v;
    }
}

// Multiplies on the right by the inverse of the vector turn above, so that attitude and vectors
// stay in agreement. For orientation 3 the factor is a turn of -90 degrees about z; its negative w
// does not matter, since q and -q are the same rotation.
SensorQuaternion TurnByOrientation(SensorQuaternion q, int orientation)
{
    switch (orientation)
    {
        case kOrientationUpsideDown: return Multiply(q, {0.0f, 0.0f, 1.0f, 0.0f});
        case kOrientationLandscapeLeft: return Multiply(q, {0.0f, 0.0f, kHalfSqrt2, -kHalfSqrt2});
        case kOrientationLandscapeRight: return Multiply(q, {0.0f, 0.0f, -kHalfSqrt2, -kHalfSqrt2});
        default: return q;
    }
}

SensorVector ToSensorVector(const ShellMotionVector& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

SensorQuaternion ToSensorQuaternion(const ShellMotionQuaternion& q)
{
    return {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z), static_cast<float>(q.w)};
}

bool IsGyroscopeFeatureEnabled() { return gGyroscopeFeatureEnabled; }
void SetGyroscopeFeatureEnabled(bool enabled) { gGyroscopeFeatureEnabled = enabled; }

void StartMotionSensors()
{
    // Remembers whether this is a repeated call, which may start the gyroscope after its feature
    // was switched on but leaves the accelerometer as it is.
    const bool existed = gMotionManager != nullptr;
    if (!existed)
        gMotionManager = ShellMotionManager::Create();
    ShellMotionManager& manager = *gMotionManager;
    if (gGyroscopeFeatureEnabled)
    {
        if (manager.IsGyroAvailable())
        {
            manager.StartGyroUpdates();
            manager.SetGyroUpdateInterval(kGyroUpdateInterval);
        }
        if (manager.IsDeviceMotionAvailable())
        {
            manager.StartDeviceMotionUpdates();
            manager.SetDeviceMotionUpdateInterval(kGyroUpdateInterval);
        }
    }
    // The accelerometer is set up only along with a new manager, so a changed frequency takes
    // effect after StopMotionSensors and another start.
    if (existed || !manager.IsAccelerometerAvailable())
        return;
    const int32_t frequency = GetSensorEngineCalls().getAccelerometerFrequency();
    // Keeps zero and negative frequencies out of the division below; the accelerometer then stays
    // off. A frequency of 60 gives an interval of about 0.0167 seconds.
    if (frequency < 1)
        return;
    manager.SetAccelerometerUpdateInterval(1.0f / static_cast<float>(frequency));
    manager.StartAccelerometerUpdates();
}

void StopMotionSensors()
{
    if (!gMotionManager)
        return;
    gMotionManager->StopGyroUpdates();
    gMotionManager->StopDeviceMotionUpdates();
    gMotionManager->StopAccelerometerUpdates();
    ShellMotionManager::Destroy(gMotionManager);
    // With the pointer cleared, the read functions find no manager and the next start creates a
    // new one.
    gMotionManager = nullptr;
}

void ReadAccelerometer()
{
    const ShellAccelerometerData* data = gMotionManager ? gMotionManager->GetAccelerometerData() : nullptr;
    // No sample is added when there is no data, since a zero one would look like a real
    // measurement.
    if (!data)
        return;
    const SensorEngineCalls& engine = GetSensorEngineCalls();
    const SensorVector a = TurnByOrientation(ToSensorVector(data->acceleration), engine.contentOrientation());
    engine.addAcceleration(a.x, a.y, a.z, data->timestamp);
}

void ReadGyroscope()
{
    const SensorEngineCalls& engine = GetSensorEngineCalls();
    const int orientation = engine.contentOrientation();
    const ShellGyroData* gyro = gMotionManager ? gMotionManager->GetGyroData() : nullptr;
    const ShellDeviceMotion* motion = gMotionManager ? gMotionManager->GetDeviceMotion() : nullptr;

    const SensorVector gyroRate = Turned(gyro ? &gyro->rotationRate : nullptr, orientation);
    engine.setGyroRotationRate(gyroRate.x, gyroRate.y, gyroRate.z);
    const SensorVector motionRate = Turned(motion ? &motion->rotationRate : nullptr, orientation);
    engine.setDeviceMotionRotationRate(motionRate.x, motionRate.y, motionRate.z);
    const SensorVector user = Turned(motion ? &motion->userAcceleration : nullptr, orientation);
    engine.setUserAcceleration(user.x, user.y, user.z);
    const SensorVector gravity = Turned(motion ? &motion->gravity : nullptr, orientation);
    engine.setGravity(gravity.x, gravity.y, gravity.z);
    // Without motion data the identity is used, but it is turned as well: orientation 2 then sends
    // (0, 0, 1, 0).
    const SensorQuaternion attitude =
        TurnByOrientation(motion ? ToSensorQuaternion(motion->attitude) : SensorQuaternion{0.0f, 0.0f, 0.0f, 1.0f}, orientation);
    engine.setAttitude(attitude.x, attitude.y, attitude.z, attitude.w);
}

bool IsGyroscopeAvailable()
{
    // Answers false until StartMotionSensors has created the manager, whatever the device has.
    return gMotionManager && gMotionManager->IsGyroAvailable();
}

const ShellMotionManager* CurrentMotionManager()
{
    // The pointer is borrowed: null before the start, and not to be kept beyond StopMotionSensors,
    // which destroys the object.
    return gMotionManager;
}

int MaxAccelerationSamplesPerFrame()
{
    return kMaxAccelerationSamplesPerFrame;
}

bool QuerySensorFlag3()
{
    return false;
}
