/*
 * Keeps the latest motion readings and a list of acceleration samples for one touch frame. The
 * gyroscope and device-motion setters overwrite plain globals that the getters read back without a
 * lock. The acceleration functions hold the mutex while they work on the shared list. Adding a
 * sample compares the current touch frame with the stored one and empties the list when they
 * differ, so old samples stay readable until an add in another frame or an explicit clear.
 */
#include "PlatformDependent/iPhonePlayer/MotionInput.h"
#include "PlatformDependent/iPhonePlayer/MotionSensors.h"
#include "PlatformDependent/iPhonePlayer/TouchInput.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
struct MotionValues
{
    Vector3f gyroRotationRate{0.0f, 0.0f, 0.0f};
    Vector3f deviceMotionRotationRate{0.0f, 0.0f, 0.0f};
    Vector3f gravity{0.0f, 0.0f, 0.0f};
    Vector3f userAcceleration{0.0f, 0.0f, 0.0f};
    Quaternionf attitude = Quaternionf::identity;
};

struct AccelerationSamples
{
    Mutex mutex;
    Vector3f current{0.0f, 0.0f, 0.0f};
    dynamic_array<AccelerationSample> samples{kMemInput};
    double lastTimestamp = 0.0;
    uint32_t touchFrame = 0;
};

MotionValues gMotionValues;

// Built at the first call rather than during static initialization.
AccelerationSamples& Samples()
{
    static AccelerationSamples samples;
    return samples;
}
} // namespace

void SetGyroRotationRate(float x, float y, float z) { gMotionValues.gyroRotationRate = Vector3f(x, y, z); }
void SetDeviceMotionRotationRate(float x, float y, float z) { gMotionValues.deviceMotionRotationRate = Vector3f(x, y, z); }
void SetGravity(float x, float y, float z) { gMotionValues.gravity = Vector3f(x, y, z); }
void SetUserAcceleration(float x, float y, float z) { gMotionValues.userAcceleration = Vector3f(x, y, z); }
void SetAttitude(float x, float y, float z, float w) { gMotionValues.attitude = Quaternionf(x, y, z, w); }

Vector3f GetGyroRotationRate() { return gMotionValues.gyroRotationRate; }
Vector3f GetDeviceMotionRotationRate() { return gMotionValues.deviceMotionRotationRate; }
Vector3f GetGravity() { return gMotionValues.gravity; }
Vector3f GetUserAcceleration() { return gMotionValues.userAcceleration; }
Quaternionf GetAttitude() { return gMotionValues.attitude; }

void AddAccelerationSample(float x, float y, float z, double timestamp)
{
    AccelerationSamples& state = Samples();
    Mutex::AutoLock lock(state.mutex);
    const uint32_t frame = GetTouchFrame();
    // Clearing locks the same mutex again on this thread, which works only because it is
    // recursive.
    if (frame != state.touchFrame)
        ClearAccelerationSamples();
    if (state.samples.size() < static_cast<size_t>(MaxAccelerationSamplesPerFrame()))
    {
        // A last timestamp of 0 means there is no sample before. From 10.00 to 10.02 the delta is
        // about 0.02; the subtraction is done in double and only the small difference is narrowed
        // to float.
        const double delta = state.lastTimestamp > 0.0 ? timestamp - state.lastTimestamp : 0.0;
        state.samples.push_back(AccelerationSample{x, y, z, static_cast<float>(delta)});
    }
    // A sample over the cap is not listed, but it still becomes the current value and the base of
    // the next delta.
    state.current = Vector3f(x, y, z);
    state.lastTimestamp = timestamp;
    state.touchFrame = frame;
}

void ClearAccelerationSamples()
{
    AccelerationSamples& state = Samples();
    Mutex::AutoLock lock(state.mutex);
    // The last timestamp stays, so the first sample of a new frame still measures its delta from
    // the last one of the frame before.
    state.samples.clear();
    state.current = Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f GetCurrentAcceleration()
{
    AccelerationSamples& state = Samples();
    Mutex::AutoLock lock(state.mutex);
    return state.current;
}

uint32_t GetAccelerationSampleCount()
{
    AccelerationSamples& state = Samples();
    Mutex::AutoLock lock(state.mutex);
    return static_cast<uint32_t>(state.samples.size());
}

bool GetAccelerationSample(uint32_t index, AccelerationSample& out)
{
    AccelerationSamples& state = Samples();
    Mutex::AutoLock lock(state.mutex);
    if (index >= state.samples.size())
        return false;
    out = state.samples[index];
    return true;
}

void ResetMotionInputForTests()
{
    gMotionValues = MotionValues();
    AccelerationSamples& state = Samples();
    Mutex::AutoLock lock(state.mutex);
    state.samples.clear_dealloc();
    state.current = Vector3f(0.0f, 0.0f, 0.0f);
    state.lastTimestamp = 0.0;
    state.touchFrame = 0;
}
