#include "Runtime/Math/PerlinNoise.h"
#include <cmath>
#include <cstdint>

namespace
{
// The reference permutation of 0-255, stored twice so that p[X + 1] + Y and
// one past it stay inside.
constexpr uint8_t kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180,
};

int P(int index)
{
    return kPermutation[index & 255];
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
    for (uint8_t value : kPermutation)
    {
        if (seen[value])
            return false;
        seen[value] = true;
    }
    return true;
}());
