#include "Runtime/Math/PerlinNoise.h"
#include <cmath>
#include <cstdint>
#include "Runtime/Math/PerlinPermutation.h"

namespace
{
int P(int index)
{
    return kPerlinPermutation[index & 255];
}

float Fade(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float Lerp(float t, float a, float b)
{
    return a + t * (b - a);
}

float Grad(int hash, float x, float y)
{
    const float u = (hash & 8) ? y : x;
    const float v = (hash & 15) < 4 ? y : ((hash & 13) == 12 ? x : 0.0f);
    return ((hash & 1) ? -u : u) + ((hash & 2) ? -v : v);
}

// trunc(value) modulo 256, reduced in floating point: a direct conversion of
// a value of 2^31 or more to an integer is undefined.
int LatticeCell(float truncated)
{
    return static_cast<int>(std::fmod(truncated, 256.0f));
}
} // namespace

float PerlinNoise2D(float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return 0.0f;
    x = std::fabs(x);
    y = std::fabs(y);
    const float tx = std::trunc(x);
    const float ty = std::trunc(y);
    const int cellX = LatticeCell(tx);
    const int cellY = LatticeCell(ty);
    const float fx = x - tx;
    const float fy = y - ty;
    const float u = Fade(std::fmin(fx, 1.0f));
    const float v = Fade(std::fmin(fy, 1.0f));

    const int a = P(cellX) + cellY;
    const int b = P(cellX + 1) + cellY;
    return Lerp(v, Lerp(u, Grad(P(a), fx, fy), Grad(P(b), fx - 1.0f, fy)),
                Lerp(u, Grad(P(a + 1), fx, fy - 1.0f), Grad(P(b + 1), fx - 1.0f, fy - 1.0f)));
}

// The table must be a permutation for the noise to be unbiased.
static_assert([] {
    bool seen[256] = {};
    for (uint8_t value : kPerlinPermutation)
    {
        if (seen[value])
            return false;
        seen[value] = true;
    }
    return true;
}());
