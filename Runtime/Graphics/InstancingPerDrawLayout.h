#pragma once
// Which per-instance matrices a program's "QuarnInstancing_PerDraw0"
// constant buffer carries, from its one structure of per-instance members.
#include <cstdint>

struct GpuConstantBuffer;

enum InstancingPerDrawBits : uint32_t
{
    kInstancingPerDrawObjectToWorld = 1u << 0,
    kInstancingPerDrawWorldToObject = 1u << 1,
    kInstancingPerDrawPreviousMatrix = 1u << 2,
    kInstancingPerDrawPreviousMatrixInverse = 1u << 3,
    // The buffer holds something the instancing code cannot fill.
    kInstancingPerDrawUnknownLayout = 0x80000000u,
};

// 0 for any other buffer. `arraySize` receives the structure's array size
// (0 when there is none).
uint32_t GetInstancingPerDrawLayout(const GpuConstantBuffer& buffer, int32_t& arraySize);
