#pragma once
// The engine's store of the shell's motion readings: the gyroscope's and
// device motion's latest values, and the acceleration samples of the current
// touch frame (at most the sensors' per-frame cap; a new touch frame starts a
// new list). The samples are guarded by one recursive mutex; the rest is
// main-thread only.
#include <cstdint>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

struct AccelerationSample
{
    float x, y, z;
    float deltaTime; // seconds since the sample before, 0 for the first
};

void SetGyroRotationRate(float x, float y, float z);
void SetDeviceMotionRotationRate(float x, float y, float z);
void SetGravity(float x, float y, float z);
void SetUserAcceleration(float x, float y, float z);
void SetAttitude(float x, float y, float z, float w);

Vector3f GetGyroRotationRate();
Vector3f GetDeviceMotionRotationRate();
Vector3f GetGravity();
Vector3f GetUserAcceleration();
Quaternionf GetAttitude();

// Timestamp in seconds.
void AddAccelerationSample(float x, float y, float z, double timestamp);
void ClearAccelerationSamples();
Vector3f GetCurrentAcceleration();
uint32_t GetAccelerationSampleCount();
// False for an index at or past the count.
bool GetAccelerationSample(uint32_t index, AccelerationSample& out);
// The store as at load: zeros, the identity attitude, no samples (tests).
void ResetMotionInputForTests();
