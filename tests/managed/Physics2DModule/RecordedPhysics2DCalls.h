#pragma once
// What reaches the native side of the 2D queries and forces: recording
// bodies stand in their internal calls' place for this program, note each
// call's scene, distance, filter (or mask) and mode, and hand the call on to
// the real body.
#include <cstdint>
#include <string>
#include <vector>
#include "Modules/Physics2D/PhysicsQuery2D.h"

struct RecordedPhysics2DCall
{
    std::string call;
    int32_t scene = -1;
    float distance = 0.0f;
    ContactFilter2D filter;
    int32_t layerMask = 0;
    int32_t mode = -1;
};

std::vector<RecordedPhysics2DCall>& RecordedPhysics2DCalls();
