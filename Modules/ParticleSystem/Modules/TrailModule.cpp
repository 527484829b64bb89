/*
 * Records the recent positions of particles as rings of points, one ring per particle. Update
 * drops points that outlived the trail lifetime, then appends the current position if the particle
 * moved far enough. A ring is described by its head (newest slot), start (oldest slot) and count,
 * which must stay consistent with each other. Points carry the value of trailTime at recording, so
 * this module's clock and the rings in the particle buffers belong together.
 */
#include "Modules/ParticleSystem/Modules/TrailModule.h"
#include <algorithm>
#include "Modules/ParticleSystem/Modules/ModuleCurveLoops.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"

namespace
{
constexpr uint32_t kTrailLifetimeRandomSeed = 884714267u;
constexpr uint32_t kTrailRatioRandomSeed = 2327835488u;

// Ring i's oldest point dropped.
void DropOldestTrailPoint(ParticleTrails& trails, size_t i)
{
    // Wraps at the ring's size: in a ring of 4, start 3 goes to 0. Both callers make sure the ring
    // holds a point before the count is lowered.
    trails.Starts()[i] = (trails.Starts()[i] + 1) % trails.GetPointsPerParticle();
    --trails.Counts()[i];
}
} // namespace

TrailModule::TrailModule(MemLabelId label)
    : ParticleSystemModule(false), lifetime(label), colorOverLifetime(label), widthOverTrail(label), colorOverTrail(label)
{
    Reset();
}

void TrailModule::Reset()
{
    SetEnabled(false);
    mode = 0;
    ratio = 1.0f;
    lifetime.Reset(kMinMaxCurveScalar, 1.0f);
    m_MinVertexDistance = 0.2f;
    textureMode = 0;
    ribbonCount = 1;
    shadowBias = 0.5f;
    worldSpace = false;
    dieWithParticles = true;
    sizeAffectsWidth = true;
    sizeAffectsLifetime = false;
    inheritParticleColor = true;
    generateLightingData = false;
    splitSubEmitterRibbons = false;
    attachRibbonsToTransform = false;
    colorOverLifetime.Reset(kMinMaxGradientColor);
    widthOverTrail.Reset(kMinMaxCurveScalar, 1.0f);
    colorOverTrail.Reset(kMinMaxGradientColor);
    m_NeedsReset = false;
    trailTime = 0.0f;
}

float TrailModule::GetTrailLifetime(const ParticleSystemParticles& p, size_t i, const ParticleSystemParticles::Channel* sizes) const
{
    const float t = p.agePercent[i] * 0.01f;
    float f = EvaluateModuleCurve(lifetime, t, RandomFromSeed(p.randomSeed[i], kTrailLifetimeRandomSeed));
    if (sizeAffectsLifetime)
    {
        float size = sizes[0][i];
        if (p.uses3DSize && sizes[1].size() > i && sizes[2].size() > i)
            size = std::max({size, sizes[1][i], sizes[2][i]});
        f *= size;
    }
    // Dividing by the inverse start lifetime gives seconds: a curve value of 0.5 and a start
    // lifetime of 4 s (inverse 0.25) make 2 s, or 6 s with a size of 3.
    return f / p.invStartLifetime[i];
}

void TrailModule::EmptyRings(ParticleSystemParticles& p, size_t begin, size_t end)
{
    ParticleTrails& trails = p.trails;
    end = std::min<size_t>(end, trails.GetCapacity());
    const uint64_t k = trails.GetPointsPerParticle();
    for (size_t i = begin; i < end; ++i)
    {
        // With the head on the last slot, the next append wraps to slot 0, where start already
        // points.
        trails.Heads()[i] = k > 0 ? k - 1 : 0;
        trails.Starts()[i] = 0;
        trails.Counts()[i] = 0;
    }
}

void TrailModule::Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& p,
                         size_t begin, size_t end, float step)
{
    ParticleTrails& trails = p.trails;
    // The flag concerns all recorded points, so every ring is emptied, not just those of [begin,
    // end).
    if (m_NeedsReset)
    {
        EmptyRings(p, 0, trails.GetCapacity());
        m_NeedsReset = false;
    }
    trailTime += step;
    end = std::min({end, static_cast<size_t>(std::max(p.count, 0)), static_cast<size_t>(trails.GetCapacity())});
    if (trails.GetPointsPerParticle() == 0)
        return;
    const ParticleSystemParticles::Channel* sizes = p.usesSize ? p.size : p.startSize;
    const bool toWorld = worldSpace && settings.moveWithTransform != kParticleSimulationWorld;
    const float minDistance2 = m_MinVertexDistance * m_MinVertexDistance;
    for (size_t i = begin; i < end; ++i)
    {
        if (trails.Counts()[i] > 0)
        {
            const float lifetime = GetTrailLifetime(p, i, sizes);
            // A point lives until the one after it is older than the trail: the
            // ribbon then still reaches back exactly one lifetime.
            while (trails.Counts()[i] > 0)
            {
                // Index 1 is the second oldest point, and a lone point is judged by its own time.
                // With lifetime 1 and points from 0 and 0.4, both stay at clock 1.2 and both go at
                // 1.5.
                const uint64_t next = trails.Counts()[i] == 1 ? 0 : 1;
                if (!(trailTime > lifetime + trails.Logical(i, next).w))
                    break;
                DropOldestTrailPoint(trails, i);
            }
        }
        // The draw is fixed by the seed, so a particle keeps its choice while ratio stays the
        // same. A ratio of 0 is tested apart because a draw of exactly 0 would not exceed it.
        if (ratio == 0.0f || RandomFromSeed(p.randomSeed[i], kTrailRatioRandomSeed) > ratio || p.agePercent[i] >= 100.0f)
            continue;
        Vector3f position(p.position[0][i], p.position[1][i], p.position[2][i]);
        if (toWorld)
            position = state.localToWorld.MultiplyPoint3(position);
        // An emptied ring skips the distance test, so a particle at rest gets a new point once its
        // old ones expire.
        if (trails.Counts()[i] > 0)
        {
            const ParticleTrailPoint& newest = trails.At(i, trails.Heads()[i]);
            const float dx = position.x - newest.x;
            const float dy = position.y - newest.y;
            const float dz = position.z - newest.z;
            if (!(dx * dx + dy * dy + dz * dz > minDistance2))
                continue;
        }
        if (trails.Counts()[i] == trails.GetPointsPerParticle())
        {
            // Rings grow for every particle at once, up to the limit; a full
            // ring at the limit gives up its oldest point.
            if (trails.GetPointsPerParticle() < kMaxPointsPerParticle)
                trails.Resize(trails.GetCapacity(), static_cast<int64_t>(std::min(trails.GetPointsPerParticle() * 2, kMaxPointsPerParticle)));
            else
                DropOldestTrailPoint(trails, i);
        }
        // Read only now, because a Resize above changes the ring size at which the head wraps.
        const uint64_t k = trails.GetPointsPerParticle();
        const uint64_t head = (trails.Heads()[i] + 1) % k;
        trails.Heads()[i] = head;
        trails.At(i, head) = ParticleTrailPoint{position.x, position.y, position.z, trailTime};
        ++trails.Counts()[i];
    }
}
