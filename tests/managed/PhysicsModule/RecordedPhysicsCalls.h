#pragma once
// What reaches the native side of the 3D physics queries and force calls:
// recording bodies stand in their internal calls' place for this program,
// note each call's arguments and hand the call on to the real body.
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Math/Vector3.h"

struct RecordedPhysicsCall
{
    std::string call;
    int32_t scene = -1;
    Ray ray;
    float distance = 0.0f;
    int32_t layerMask = 0;
    int32_t triggerInteraction = -1;
    // AddExplosionForce's upwards modifier and its mode.
    float upwardsModifier = 0.0f;
    int32_t mode = -1;
};

std::vector<RecordedPhysicsCall>& RecordedPhysicsCalls();
