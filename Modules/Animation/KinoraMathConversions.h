#pragma once
// The engine's vectors and quaternions as kinora's float3 and float4, shared
// by the Animator's bindings and the avatar builder. Internal to the
// animation module.
#include "Modules/Animation/kinora/KinoraMath.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

inline kinora::float3 ToFloat3(const Vector3f& v)
{
    return kinora::float3{v.x, v.y, v.z, 0.0f};
}

inline kinora::float4 ToFloat4(const Quaternionf& q)
{
    return kinora::float4{q.x, q.y, q.z, q.w};
}
