#pragma once
// Per-particle ring buffers of trail positions in one block: particle i owns
// entries i*k to i*k + k - 1; its logical entry j is (start + j) mod k.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ParticleTrailPoint
{
    float x, y, z, w;
};

class ParticleTrails
{
public:
    explicit ParticleTrails(MemLabelId label);

    // Lays the storage out for capacity particles of k points (k < 0 keeps
    // the current k, at least 4), keeping each history in logical order.
    void Resize(uint64_t capacity, int64_t k);
    // The destination takes the source's ring and its points, slot for slot.
    void CopyParticle(uint64_t destination, uint64_t source);

    uint64_t GetCapacity() const { return m_Capacity; }
    uint64_t GetPointsPerParticle() const { return m_PointsPerParticle; }
    ParticleTrailPoint& At(uint64_t particle, uint64_t slot) { return m_Points[particle * m_PointsPerParticle + slot]; }
    const ParticleTrailPoint& At(uint64_t particle, uint64_t slot) const { return m_Points[particle * m_PointsPerParticle + slot]; }
    const ParticleTrailPoint& Logical(uint64_t particle, uint64_t j) const
    {
        return m_Points[particle * m_PointsPerParticle + (m_Start[particle] + j) % m_PointsPerParticle];
    }

    dynamic_array<uint64_t>& Heads() { return m_Head; }
    dynamic_array<uint64_t>& Starts() { return m_Start; }
    dynamic_array<uint64_t>& Counts() { return m_Count; }
    const dynamic_array<uint64_t>& Heads() const { return m_Head; }
    const dynamic_array<uint64_t>& Counts() const { return m_Count; }

private:
    dynamic_array<ParticleTrailPoint> m_Points;
    dynamic_array<uint64_t> m_Head;
    dynamic_array<uint64_t> m_Start;
    dynamic_array<uint64_t> m_Count;
    uint64_t m_Capacity = 0;
    uint64_t m_PointsPerParticle = 0;
};
