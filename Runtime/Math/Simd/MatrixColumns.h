#pragma once
// Internal to the kernels: a Matrix4x4f held as four column registers.
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Simd/Float4.h"

namespace math4
{
struct Columns
{
    float4 c[4];
};

inline Columns LoadColumns(const Matrix4x4f& m)
{
    const float* p = m.m_Data;
    return {{Load(p), Load(p + 4), Load(p + 8), Load(p + 12)}};
}

inline void StoreColumns(const Columns& m, Matrix4x4f& out)
{
    float* p = out.m_Data;
    Store(p, m.c[0]);
    Store(p + 4, m.c[1]);
    Store(p + 8, m.c[2]);
    Store(p + 12, m.c[3]);
}

// A point: the chain of three multiply-adds onto column 3.
inline float4 TransformPoint(const Columns& m, float4 p)
{
    return m.c[3] + m.c[0] * SplatLane<0>(p) + m.c[1] * SplatLane<1>(p) + m.c[2] * SplatLane<2>(p);
}

// A direction: three products summed, no translation.
inline float4 TransformDirection(const Columns& m, float4 d)
{
    return m.c[0] * SplatLane<0>(d) + m.c[1] * SplatLane<1>(d) + m.c[2] * SplatLane<2>(d);
}

// Stores a three-float value. The wide form writes a fourth lane of garbage that the next
// store must overwrite; the exact form writes 12 bytes and is used for the last vertex.
template <bool kExact>
inline void StoreVector3(unsigned char* p, float4 v)
{
    if constexpr (kExact)
        Store3(p, v);
    else
        Store(reinterpret_cast<float*>(p), v);
}

// Mask selecting lane 3.
inline float4 LaneWMask()
{
    return Less(Set(0.0f, 0.0f, 0.0f, 0.0f), Set(0.0f, 0.0f, 0.0f, 1.0f));
}
} // namespace math4
