#pragma once
// What an explicit instanced draw carries besides its mesh: the draw's
// property block (one reference held), optional light-probe and occlusion
// values that replace the per-instance ones, the instance count and the
// matrix list.
#include <cstdint>
#include "Runtime/Math/Vector4.h"

class ShaderPropertySheet;
struct Matrix4x4f;

constexpr uint32_t kInstancedDrawDefaultFlags = 0x1004;
constexpr uint32_t kInstancedDrawSHADefaulted = 0x10;
constexpr uint32_t kInstancedDrawSHBDefaulted = 0x80;

enum InstancedDrawGiven : uint8_t
{
    kInstancedDrawGivenSHA = 1,
    kInstancedDrawGivenSHB = 2,
    kInstancedDrawGivenOcclusion = 4,
};

struct InstancedDrawArgs
{
    InstancedDrawArgs() = default;
    // Takes a reference on the block (may be null); each missing block is zero.
    // matrixCount is the length of the matrix list (instances past it get
    // zero matrices).
    InstancedDrawArgs(ShaderPropertySheet* properties, const Vector4f* sha, const Vector4f* shb, const Vector4f* occlusion,
                      int32_t occlusionChannel, int32_t instanceCount, const Matrix4x4f* matrices, uint32_t matrixCount = 0);
    InstancedDrawArgs(const InstancedDrawArgs& other);
    InstancedDrawArgs& operator=(const InstancedDrawArgs& other);
    ~InstancedDrawArgs();
    // Drops the block's reference; the last one destroys the block.
    void Release();

    uint32_t m_Flags = kInstancedDrawDefaultFlags;
    ShaderPropertySheet* m_Properties = nullptr;
    Vector4f m_SHA[3] = {};
    Vector4f m_SHB[4] = {};
    Vector4f m_Occlusion = {};
    int32_t m_OcclusionChannel = 0;
    uint8_t m_Given = 0;
    int32_t m_InstanceCount = -1;
    const Matrix4x4f* m_Matrices = nullptr;
    uint32_t m_MatrixCount = 0;
};
