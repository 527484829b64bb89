#pragma once
// A shape module sampling into a small buffer of particles with the emitter
// and shape transforms at identity, and what the tests read back from it.
#include <cmath>
#include <cstring>
#include "Modules/ParticleSystem/Modules/ShapeModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Math/Matrix3x3.h"

namespace ShapeSamplingSupport
{
struct ShapeSampling
{
    explicit ShapeSampling(size_t slots) : particles(kMemTempAlloc), state(kMemTempAlloc), shape(kMemTempAlloc)
    {
        particles.Resize(slots);
        for (size_t i = 0; i < slots; ++i)
            for (int a = 0; a < 3; ++a)
                particles.position[a][i] = particles.velocity[a][i] = 0.0f;
        state.shapeScale = Vector3f(1.0f, 1.0f, 1.0f);
        emitter.SetIdentity();
    }

    void Sample(size_t first = 0, size_t count = 0)
    {
        shape.SampleShape(state, particles, timing, emitter, first, false, count ? count : size_t(particles.count) - first);
    }

    Vector3f Position(size_t i) const
    {
        return Vector3f(particles.position[0][i], particles.position[1][i], particles.position[2][i]);
    }
    Vector3f Velocity(size_t i) const
    {
        return Vector3f(particles.velocity[0][i], particles.velocity[1][i], particles.velocity[2][i]);
    }
    // The direction's angle about Z in degrees, in (-180, 180].
    float AngleDegrees(size_t i) const
    {
        return std::atan2(particles.velocity[1][i], particles.velocity[0][i]) * 57.29578f;
    }

    ParticleSystemParticles particles;
    ParticleSystemState state;
    ShapeModule shape;
    EmissionTiming timing;
    Matrix3x3f emitter;
};

inline bool SameLanes(const RandomLanes& a, const RandomLanes& b)
{
    return std::memcmp(&a, &b, sizeof(RandomLanes)) == 0;
}

// `lanes` after n draws.
inline RandomLanes Stepped(RandomLanes lanes, int n)
{
    uint32_t words[4];
    for (int i = 0; i < n; ++i)
        StepRandomLanes(lanes, words);
    return lanes;
}
} // namespace ShapeSamplingSupport
