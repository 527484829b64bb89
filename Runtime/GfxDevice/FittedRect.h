#pragma once
// The largest rectangle of the source's shape centred in the destination.
#include <cstdint>

struct FittedRect
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// All zero when the source has no width or no height.
FittedRect FitRectKeepingAspect(int32_t sourceWidth, int32_t sourceHeight, int32_t destWidth, int32_t destHeight);
