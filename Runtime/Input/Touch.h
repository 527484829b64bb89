#pragma once
// One finger as the engine publishes it: the record scripts read through
// Input.GetTouch (68 bytes, copied whole).
#include <cstdint>
#include "Runtime/Math/Vector2.h"

enum TouchPhase : int32_t
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCancelled = 4,
};

enum TouchType : int32_t
{
    kTouchDirect = 0,
    kTouchIndirect = 1,
    kTouchStylus = 2,
};

inline bool IsTouchPhaseFinished(int32_t phase)
{
    return phase == kTouchEnded || phase == kTouchCancelled;
}

// A new record is all zero.
struct Touch
{
    // The touch slot, 0 to 127.
    int32_t fingerId = 0;
    // Screen pixels, origin at the bottom left.
    Vector2f position{0.0f, 0.0f};
    // The kit's location in its view: points, origin at the top left.
    Vector2f rawPosition{0.0f, 0.0f};
    // Pixels moved since the finger was last published.
    Vector2f deltaPosition{0.0f, 0.0f};
    float deltaTime = 0.0f;
    int32_t tapCount = 0;
    int32_t phase = kTouchBegan;
    int32_t type = kTouchDirect;
    float pressure = 0.0f;
    float maximumPossiblePressure = 0.0f;
    float radius = 0.0f;
    float radiusVariance = 0.0f;
    float altitudeAngle = 0.0f;
    float azimuthAngle = 0.0f;
};
static_assert(sizeof(Touch) == 68, "scripts copy the record whole");
