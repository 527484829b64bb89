#pragma once
// What one solve step needs: its time, iteration counts and warm-start
// switch, and the island arrays of body positions and velocities.
#include <cstdint>
#include "External/Rigid2D/Rigid2D/Common/r2Math.h"

struct r2TimeStep
{
    float dt = 0.0f;
    float inv_dt = 0.0f;
    float dtRatio = 1.0f; // this step's dt over the previous step's
    int32_t velocityIterations = 8;
    int32_t positionIterations = 3;
    bool warmStarting = true;
};

// A body's centre of mass and angle in an island solve.
struct r2Position
{
    r2Vec2 c;
    float a = 0.0f;
};

struct r2Velocity
{
    r2Vec2 v;
    float w = 0.0f;
};
