// 100,000 sphere and cone samples in Random mode through the shape module's
// entry against a scalar sampler over std::mt19937 with std::sin, std::cos
// and std::cbrt in the same run. The goal is at least twice the baseline.
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <vector>
#include "Modules/ParticleSystem/Modules/ShapeModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Math/Matrix3x3.h"

namespace
{
// Runs ShapeModule::SampleShape and a hand-written scalar sampler over the same number of
// particles, each registered once for the sphere and once for the cone. Buffers are set up before
// the timed loops and overwritten on each pass, so allocation is not measured. Items are samples,
// which makes the rates of the two samplers comparable.
constexpr size_t kShapeBenchSamples = 100000;

struct ShapeBenchBuffers
{
    ShapeBenchBuffers() : particles(kMemTempAlloc), state(kMemTempAlloc), shape(kMemTempAlloc)
    {
        particles.Resize(kShapeBenchSamples);
        emitter.SetIdentity();
        shape.radiusThickness = 1.0f;
    }
    ParticleSystemParticles particles;
    ParticleSystemState state;
    ShapeModule shape;
    EmissionTiming timing;
    Matrix3x3f emitter;
};

void BM_ShapeModuleSample(benchmark::State& run, int32_t type)
{
    ShapeBenchBuffers buffers;
    buffers.shape.type = type;
    for (auto _ : run)
    {
        buffers.shape.SampleShape(buffers.state, buffers.particles, buffers.timing, buffers.emitter, 0, false, kShapeBenchSamples);
        benchmark::DoNotOptimize(buffers.particles.position[0].data());
        benchmark::ClobberMemory();
    }
    run.SetItemsProcessed(int64_t(run.iterations()) * int64_t(kShapeBenchSamples));
}

// The same sphere or cone, one particle at a time.
void BM_ScalarBaselineSample(benchmark::State& run, bool sphere)
{
    // Interleaved x, y, z: particle i owns elements 3 * i to 3 * i + 2.
    std::vector<float> position(3 * kShapeBenchSamples), direction(3 * kShapeBenchSamples);
    std::mt19937 engine(5u);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    // 25 degrees in radians, about 0.436. The sine (0.423) and cosine (0.906) are taken once,
    // outside the timed loop.
    const float angle = 25.0f * 0.017453292f;
    const float sinAngle = std::sin(angle), cosAngle = std::cos(angle);
    for (auto _ : run)
    {
        for (size_t i = 0; i < kShapeBenchSamples; ++i)
        {
            const float phi = 6.2831855f * uniform(engine);
            float d[3], p[3];
            if (sphere)
            {
                // A uniform height gives points spread evenly over the sphere's surface. w is the
                // circle's radius at that height: z = 0.6 gives w = 0.8, so d has unit length.
                const float z = 2.0f * uniform(engine) - 1.0f;
                const float w = std::sqrt(1.0f - z * z);
                // The cube root spreads points evenly by volume: a draw of 0.125 gives distance
                // 0.5, and the ball of half the radius holds an eighth of the volume.
                const float distance = std::cbrt(uniform(engine));
                d[0] = w * std::cos(phi);
                d[1] = w * std::sin(phi);
                d[2] = z;
                for (int a = 0; a < 3; ++a)
                    p[a] = d[a] * distance;
            }
            else
            {
                // The square root does the same by area on the unit disc: a draw of 0.25 gives r =
                // 0.5.
                const float r = std::sqrt(uniform(engine));
                const float bx = r * std::cos(phi), by = r * std::sin(phi);
                p[0] = bx;
                p[1] = by;
                p[2] = 0.0f;
                // The direction leans outward with distance from the axis: straight along z at the
                // centre, 25 degrees off it at the rim.
                d[0] = sinAngle * bx;
                d[1] = sinAngle * by;
                d[2] = cosAngle;
            }
            // About 1 for the sphere, but between 0.906 and 1 for the cone, whose directions are
            // shorter near the axis. It cannot be zero, since cosAngle is positive.
            const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (int a = 0; a < 3; ++a)
            {
                position[3 * i + a] = p[a];
                direction[3 * i + a] = d[a] / length;
            }
        }
        benchmark::DoNotOptimize(position.data());
        benchmark::DoNotOptimize(direction.data());
        benchmark::ClobberMemory();
    }
    run.SetItemsProcessed(int64_t(run.iterations()) * int64_t(kShapeBenchSamples));
}
} // namespace

BENCHMARK_CAPTURE(BM_ShapeModuleSample, Sphere, int32_t(kShapeSphere))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ScalarBaselineSample, Sphere, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ShapeModuleSample, Cone, int32_t(kShapeCone))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ScalarBaselineSample, Cone, false)->Unit(benchmark::kMicrosecond);
