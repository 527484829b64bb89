/*
 * Bundles the inputs of an instanced draw so that they can be copied and read later by the packing
 * code. Probe and occlusion samples are copied in, while the matrix list is only pointed to and
 * must outlive every copy that uses it. Each object holds its own reference on the property block.
 */
#include "Runtime/GfxDevice/InstancedDrawArgs.h"
#include <algorithm>
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

InstancedDrawArgs::InstancedDrawArgs(ShaderPropertySheet* properties, const Vector4f* sha, const Vector4f* shb, const Vector4f* occlusion,
                                     int32_t occlusionChannel, int32_t instanceCount, const Matrix4x4f* matrices, uint32_t matrixCount)
    : m_Properties(properties), m_OcclusionChannel(occlusionChannel), m_InstanceCount(instanceCount), m_Matrices(matrices),
      m_MatrixCount(matrices ? matrixCount : 0)
{
    if (m_Properties)
        m_Properties->AddRef();
    if (sha)
    {
        std::copy(sha, sha + 3, m_SHA);
        m_Given |= kInstancedDrawGivenSHA;
    }
    else
        m_Flags |= kInstancedDrawSHADefaulted;
    if (shb)
    {
        std::copy(shb, shb + 4, m_SHB);
        m_Given |= kInstancedDrawGivenSHB;
    }
    else
        m_Flags |= kInstancedDrawSHBDefaulted;
    if (occlusion)
    {
        m_Occlusion = *occlusion;
        m_Given |= kInstancedDrawGivenOcclusion;
        // With -1 the array packer no longer looks for a per-instance occlusion channel to put
        // into the last SH value.
        m_OcclusionChannel = -1;
    }
}

InstancedDrawArgs::InstancedDrawArgs(const InstancedDrawArgs& other)
{
    *this = other;
}

InstancedDrawArgs& InstancedDrawArgs::operator=(const InstancedDrawArgs& other)
{
    if (this == &other)
        return *this;
    // The old block is released before its pointer is overwritten. On self-assignment this could
    // destroy the very block being copied, hence the check above.
    Release();
    m_Flags = other.m_Flags;
    m_Properties = other.m_Properties;
    std::copy(other.m_SHA, other.m_SHA + 3, m_SHA);
    std::copy(other.m_SHB, other.m_SHB + 4, m_SHB);
    m_Occlusion = other.m_Occlusion;
    m_OcclusionChannel = other.m_OcclusionChannel;
    m_Given = other.m_Given;
    m_InstanceCount = other.m_InstanceCount;
    m_Matrices = other.m_Matrices;
    m_MatrixCount = other.m_MatrixCount;
    if (m_Properties)
        m_Properties->AddRef();
    return *this;
}

InstancedDrawArgs::~InstancedDrawArgs()
{
    Release();
}

void InstancedDrawArgs::Release()
{
    if (m_Properties)
        m_Properties->Release();
    // Cleared so that a later call or the destructor cannot drop the same reference twice.
    m_Properties = nullptr;
}
