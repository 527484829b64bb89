#pragma once
// Shared helpers of the math tests: reference products and a small deterministic generator.
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"

// The textbook triple loop, summing k = 0..3.
inline Matrix4x4f ReferenceProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.Get(row, k) * b.Get(k, c);
            r.Get(row, c) = sum;
        }
    return r;
}

class TestRandom
{
public:
    explicit TestRandom(uint32_t seed) : m_State(seed) {}
    // Uniform in [lo, hi).
    float Range(float lo, float hi)
    {
        m_State = m_State * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(m_State >> 8) / 16777216.0f;
    }
    Matrix4x4f Matrix(float lo = -2.0f, float hi = 2.0f)
    {
        Matrix4x4f m;
        for (float& e : m.m_Data)
            e = Range(lo, hi);
        return m;
    }

private:
    uint32_t m_State;
};
