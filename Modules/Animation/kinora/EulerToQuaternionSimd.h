#pragma once
// Quaternions of Euler angles on four lanes, with polynomial sines in place
// of library calls.
#include <cstdint>
#include "Modules/Animation/kinora/KinoraMath.h"

namespace kinora
{
// radians about x, y, z (lane w unused), turned in rotation order 0-5: xyz,
// xzy, yzx, yxz, zxy, zyx, the first axis first. Another order gives the
// identity. Agrees with the library sine and cosine to about 1e-6.
float4 EulerToQuaternionSIMD(const float3& radians, int32_t order);
} // namespace kinora
