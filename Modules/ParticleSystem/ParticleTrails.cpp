/*
 * Keeps the trail rings consistent when the particle capacity or the points per particle change,
 * and when one particle is copied over another. Resize rebuilds the point block and unrolls each
 * kept ring to begin at slot 0; CopyParticle leaves the ring's rotation as it is.
 */
#include "Modules/ParticleSystem/ParticleTrails.h"
#include <algorithm>

ParticleTrails::ParticleTrails(MemLabelId label) : m_Points(label), m_Head(label), m_Start(label), m_Count(label)
{
}

void ParticleTrails::Resize(uint64_t capacity, int64_t k)
{
    const uint64_t points = k < 0 ? std::max<uint64_t>(m_PointsPerParticle, 4) : static_cast<uint64_t>(k);
    if (m_Head.size() < capacity)
    {
        // An empty ring's head is its last slot, so one step forward lands on slot 0.
        m_Head.resize_filled(capacity, points > 0 ? points - 1 : 0);
        m_Start.resize_filled(capacity, 0);
        m_Count.resize_filled(capacity, 0);
    }
    if (m_Capacity == capacity && m_PointsPerParticle == points)
        return;
    dynamic_array<ParticleTrailPoint> fresh(m_Points.get_memory_label());
    fresh.resize_zeroed(capacity * points);
    const uint64_t kept = std::min(m_Capacity, capacity);
    for (uint64_t i = 0; i < kept; ++i)
    {
        const uint64_t count = std::min(m_Count[i], points);
        // A smaller k keeps the newest points: the oldest would not fit.
        const uint64_t skipped = m_Count[i] - count;
        // Logical reads through the old block, start and k, so a particle's points move before its
        // start is reset.
        for (uint64_t j = 0; j < count; ++j)
            fresh[i * points + j] = Logical(i, skipped + j);
        m_Count[i] = count;
        m_Start[i] = 0;
        // With 3 points and k = 4 the head is slot 2, the newest point.
        m_Head[i] = points > 0 ? (count + points - 1) % points : 0;
    }
    m_Points.swap(fresh);
    m_Capacity = capacity;
    m_PointsPerParticle = points;
}

void ParticleTrails::CopyParticle(uint64_t destination, uint64_t source)
{
    m_Head[destination] = m_Head[source];
    m_Start[destination] = m_Start[source];
    m_Count[destination] = m_Count[source];
    const uint64_t k = m_PointsPerParticle;
    for (uint64_t j = 0; j < m_Count[source]; ++j)
    {
        const uint64_t slot = (m_Start[source] + j) % k;
        m_Points[destination * k + slot] = m_Points[source * k + slot];
    }
}
