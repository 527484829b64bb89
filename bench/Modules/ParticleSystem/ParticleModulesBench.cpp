// The colour over lifetime's pass over 10,000 particles with a 4-key blend
// gradient, against a loop calling MinMaxGradient::EvaluateColor32 and the
// single-particle multiply for each particle in the same run: the goal is at
// least twice the loop's speed.
//
// The size over lifetime's update of 10,000 particles with 3D sizes and an
// optimized curve per axis, against a loop calling AnimationCurve::Evaluate
// for each particle and axis: the goal is at least four times the loop's
// speed.
//
// The noise module's kernel over 10,000 particles, 3D noise with 4 octaves
// and separate axes:
// - the kernel's chunks run one after another on the calling thread, against
//   the scalar reference kernel of the test tree in the same run: the goal is
//   at least three times the reference's speed;
// - the same chunks on two workers (the caller helps while it waits), against
//   the inline run: the goal is at least 1.6 times its speed.
//
// A box force field with all five forces over 100,000 particles, against the
// scalar reference of the test tree: the goal is at least 2.5 times its
// speed. The external forces module's step with that field culled by the
// system's bounds: the goal is at most a tenth of the step that applies it.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <random>
#include <vector>
#include "Modules/ParticleSystem/Modules/ColorModule.h"
#include "Modules/ParticleSystem/Modules/SizeModule.h"
#include "Modules/ParticleSystem/Modules/ExternalForcesKernels.h"
#include "Modules/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Modules/ParticleSystem/Modules/NoiseModuleKernels.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/AABB.h"
#include "tests/Modules/ParticleSystem/Modules/ForceFieldReferenceKernels.h"
#include "tests/Modules/ParticleSystem/Modules/NoiseReferenceKernels.h"

namespace
{
constexpr size_t kModuleBenchParticles = 10000;
constexpr uint32_t kModuleBenchColorRandom = 1494990940u;

// Particles spread over their lives, each with its seed and a colour.
struct ModuleBenchParticles
{
    ModuleBenchParticles() : p(kMemParticles)
    {
        p.Resize(kModuleBenchParticles);
        p.SetUsesSize();
        p.SetUses3DSize();
        uint32_t state = 12345u;
        for (size_t i = 0; i < kModuleBenchParticles; ++i)
        {
            state = state * 1664525u + 1013904223u;
            p.agePercent[i] = float(state >> 8) * (100.0f / 16777216.0f);
            p.randomSeed[i] = state;
            p.color[i] = state ^ 0x5A5A5A5Au;
            for (int a = 0; a < 3; ++a)
                p.startSize[a][i] = 1.0f + float(a);
        }
    }
    ParticleSystemParticles p;
};

// Four keys: red at 0, green at 0.3, blue at 0.7, white at 1, alpha 1 to 0.5.
void SetFourKeys(Gradient& g)
{
    const GradientColorKey colors[] = {{ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 0.0f},
                                       {ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 0.3f},
                                       {ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 0.7f},
                                       {ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f}};
    const GradientAlphaKey alphas[] = {{1.0f, 0.0f}, {0.5f, 1.0f}};
    g.SetColorKeys(colors, 4);
    g.SetAlphaKeys(alphas, 2);
}

void BM_ColorOverLifetimeOfTenThousand(benchmark::State& state)
{
    ModuleBenchParticles particles;
    ColorModule module(kMemParticles);
    SetFourKeys(module.gradient.GetMaxGradient());
    std::vector<uint32_t> colors(kModuleBenchParticles);
    for (auto _ : state)
    {
        std::copy(particles.p.color.begin(), particles.p.color.end(), colors.begin());
        module.ApplyToColors(particles.p, colors.data());
        benchmark::DoNotOptimize(colors.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kModuleBenchParticles));
}
BENCHMARK(BM_ColorOverLifetimeOfTenThousand);

void BM_EvaluateColor32LoopBaselineOfTenThousand(benchmark::State& state)
{
    ModuleBenchParticles particles;
    MinMaxGradient gradient(kMemParticles);
    gradient.SetMode(kMinMaxGradientGradient);
    SetFourKeys(gradient.GetMaxGradient());
    std::vector<uint32_t> colors(kModuleBenchParticles);
    const ParticleSystemParticles& p = particles.p;
    for (auto _ : state)
    {
        for (size_t i = 0; i < kModuleBenchParticles; ++i)
        {
            const uint32_t tint = gradient.EvaluateColor32(p.agePercent[i] * 0.01f, RandomFromSeed(p.randomSeed[i], kModuleBenchColorRandom));
            colors[i] = MultiplySingleParticleColor(p.color[i], tint);
        }
        benchmark::DoNotOptimize(colors.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kModuleBenchParticles));
}
BENCHMARK(BM_EvaluateColor32LoopBaselineOfTenThousand);

// A three-key curve per axis (each has an optimized form).
void SetSizeCurve(MinMaxCurve& curve, float peak)
{
    curve.Reset(kMinMaxCurveCurve, 1.0f);
    Keyframe keys[3] = {Keyframe(0.0f, 0.2f), Keyframe(0.4f, peak), Keyframe(1.0f, 0.5f)};
    curve.GetMaxCurve().curve.Assign(keys, keys + 3);
    curve.Rebuild();
}

void BM_SizeOverLifetimeOf3DSizesOfTenThousand(benchmark::State& state)
{
    ModuleBenchParticles particles;
    SizeModule module(kMemParticles);
    module.m_SeparateAxes = true;
    SetSizeCurve(module.m_Curve, 1.0f);
    SetSizeCurve(module.m_Y, 2.0f);
    SetSizeCurve(module.m_Z, 3.0f);
    if (!module.m_Curve.IsOptimized() || !module.m_Y.IsOptimized() || !module.m_Z.IsOptimized())
    {
        state.SkipWithError("the curves have no optimized form");
        return;
    }
    for (auto _ : state)
    {
        module.Update(particles.p, 0, kModuleBenchParticles);
        benchmark::DoNotOptimize(particles.p.size[2].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kModuleBenchParticles));
}
BENCHMARK(BM_SizeOverLifetimeOf3DSizesOfTenThousand);

void BM_AnimationCurveLoopBaselineOf3DSizes(benchmark::State& state)
{
    ModuleBenchParticles particles;
    MinMaxCurve curves[3];
    SetSizeCurve(curves[0], 1.0f);
    SetSizeCurve(curves[1], 2.0f);
    SetSizeCurve(curves[2], 3.0f);
    ParticleSystemParticles& p = particles.p;
    for (auto _ : state)
    {
        for (size_t i = 0; i < kModuleBenchParticles; ++i)
        {
            const float t = p.agePercent[i] * 0.01f;
            for (int a = 0; a < 3; ++a)
            {
                const float f = curves[a].GetMaxCurve().curve.Evaluate(t) * curves[a].GetScalar();
                p.size[a][i] = p.startSize[a][i] * (f > 0.0f ? f : 0.0f);
            }
        }
        benchmark::DoNotOptimize(p.size[2].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kModuleBenchParticles));
}
BENCHMARK(BM_AnimationCurveLoopBaselineOf3DSizes);
} // namespace

namespace
{
constexpr size_t kNoiseBenchParticles = 10000;
constexpr int kNoiseBenchWorkers = 2;
const float kNoiseBenchSteps[4] = {0.02f, 0.02f, 0.02f, 0.02f};

struct NoiseBenchSetup
{
    NoiseBenchSetup() : noise(kMemParticles), settings(kMemParticles), particles(kMemParticles)
    {
        noise.m_Quality = 2;
        noise.m_Octaves = 4;
        noise.m_SeparateAxes = true;
        noise.m_ScrollOffset = 1.5f;
        settings.randomSeed = 4711u;
        particles.Resize(kNoiseBenchParticles);
        particles.SetUsesAccumulatedNoise();
        particles.SetUsesCurrentNoise();
        std::mt19937 random(1710u);
        std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f), age(0.0f, 100.0f);
        for (size_t i = 0; i < particles.GetCapacity(); ++i)
        {
            for (int k = 0; k < 3; ++k)
            {
                particles.position[k][i] = coordinate(random);
                particles.animatedVelocity[k][i] = 0.0f;
                particles.accumulatedNoise[k][i] = 0.0f;
                particles.currentNoise[k][i] = 0.0f;
            }
            particles.rotation[2][i] = 0.0f;
            particles.agePercent[i] = age(random);
            particles.randomSeed[i] = uint32_t(random());
        }
    }
    NoiseModule noise;
    ParticleSystemReadOnlyState settings;
    ParticleSystemParticles particles;
};

void RunChunksInline(const JobListEntry* jobs, uint32_t count)
{
    for (uint32_t k = 0; k < count; ++k)
        jobs[k].function(jobs[k].userData);
}

void BM_Noise3DFourOctavesOfTenThousandInline(benchmark::State& state)
{
    NoiseBenchSetup setup;
    SetNoiseJobListRunner(RunChunksInline);
    for (auto _ : state)
    {
        UpdateNoiseAxes<3, true>(setup.noise, setup.particles, setup.settings, 0, kNoiseBenchParticles, kNoiseBenchSteps);
        benchmark::DoNotOptimize(setup.particles.animatedVelocity[0][0]);
    }
    SetNoiseJobListRunner(nullptr);
}
BENCHMARK(BM_Noise3DFourOctavesOfTenThousandInline)->Unit(benchmark::kMicrosecond);

void BM_Noise3DFourOctavesReferenceBaseline(benchmark::State& state)
{
    NoiseBenchSetup setup;
    for (auto _ : state)
    {
        NoiseReference::Kernel(setup.noise, setup.particles, setup.settings.randomSeed, 0, kNoiseBenchParticles, kNoiseBenchSteps);
        benchmark::DoNotOptimize(setup.particles.animatedVelocity[0][0]);
    }
}
BENCHMARK(BM_Noise3DFourOctavesReferenceBaseline)->Unit(benchmark::kMicrosecond);

void BM_Noise3DFourOctavesOfTenThousandOnTwoWorkers(benchmark::State& state)
{
    if (GetJobQueueThreadCount() != kNoiseBenchWorkers)
    {
        DestroyJobQueue();
        CreateJobQueue("Job", "Worker", kNoiseBenchWorkers);
    }
    NoiseBenchSetup setup;
    for (auto _ : state)
    {
        UpdateNoiseAxes<3, true>(setup.noise, setup.particles, setup.settings, 0, kNoiseBenchParticles, kNoiseBenchSteps);
        benchmark::DoNotOptimize(setup.particles.animatedVelocity[0][0]);
    }
}
BENCHMARK(BM_Noise3DFourOctavesOfTenThousandOnTwoWorkers)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace

namespace
{
constexpr size_t kFieldBenchParticles = 100000;
const float kFieldBenchSteps[4] = {0.02f, 0.02f, 0.02f, 0.02f};

// A box of range 5 with all five forces (curves for direction and gravity),
// an 8 x 8 x 8 vector field, and particles spread over twice its range.
struct FieldBenchSetup
{
    FieldBenchSetup() : field(kMemParticles), multiplier(kMemParticles), particles(kMemParticles)
    {
        field.shape = kForceFieldBox;
        field.startRange = 0.5f;
        field.endRange = 5.0f;
        field.gravityFocus = 0.3f;
        for (int c = 0; c < ForceFieldParameters::kCurveCount; ++c)
            field.curves[c].Reset(kMinMaxCurveScalar, 0.5f + 0.1f * float(c));
        for (int c : {int(ForceFieldParameters::kDirectionX), int(ForceFieldParameters::kGravity)})
        {
            MinMaxCurve& curve = field.curves[c];
            curve.Reset(kMinMaxCurveCurve, 1.0f);
            Keyframe keys[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.25f)};
            keys[0].outSlope = keys[1].inSlope = -0.75f;
            curve.GetMaxCurve().curve.Assign(keys, keys + 2);
            curve.Rebuild();
        }
        field.cacheWidth = field.cacheHeight = field.cacheDepth = 8;
        field.texels.resize_uninitialized(512);
        for (size_t i = 0; i < 512; ++i)
            field.texels[i] = Vector4f(float(i % 7) - 3.0f, float(i % 5) - 2.0f, float(i % 3) - 1.0f, 1.0f);
        multiplier.Reset(kMinMaxCurveScalar, 1.0f);
        toField.SetIdentity();
        toSimulation.SetIdentity();
        particles.Resize(kFieldBenchParticles);
        std::mt19937 random(1211u);
        std::uniform_real_distribution<float> coordinate(-6.0f, 6.0f), speed(-2.0f, 2.0f), age(0.0f, 100.0f);
        for (size_t i = 0; i < particles.GetCapacity(); ++i)
        {
            for (int k = 0; k < 3; ++k)
            {
                particles.position[k][i] = coordinate(random);
                particles.velocity[k][i] = speed(random);
                particles.animatedVelocity[k][i] = 0.0f;
            }
            particles.startSize[0][i] = 1.0f;
            particles.agePercent[i] = age(random);
            particles.randomSeed[i] = uint32_t(random());
        }
    }
    ForceFieldParameters field;
    MinMaxCurve multiplier;
    Matrix4x4f toField;
    Matrix3x3f toSimulation;
    ParticleSystemParticles particles;
};

void BM_BoxForceFieldOfAHundredThousand(benchmark::State& state)
{
    FieldBenchSetup setup;
    for (auto _ : state)
    {
        ApplyForceFieldBox(setup.particles, 0, kFieldBenchParticles, setup.toField, setup.toSimulation, setup.field, kFieldBenchSteps,
                           setup.multiplier);
        benchmark::DoNotOptimize(setup.particles.velocity[0][0]);
    }
}
BENCHMARK(BM_BoxForceFieldOfAHundredThousand)->Unit(benchmark::kMicrosecond);

void BM_BoxForceFieldReferenceBaseline(benchmark::State& state)
{
    FieldBenchSetup setup;
    for (auto _ : state)
    {
        ForceFieldReference::Kernel(kForceFieldBox, setup.particles, 0, kFieldBenchParticles, setup.toField, setup.toSimulation, setup.field,
                                    kFieldBenchSteps, setup.multiplier);
        benchmark::DoNotOptimize(setup.particles.velocity[0][0]);
    }
}
BENCHMARK(BM_BoxForceFieldReferenceBaseline)->Unit(benchmark::kMicrosecond);

// The module's step over one gathered box field, near the bounds or far off them.
void RunExternalForcesStep(benchmark::State& state, float fieldX)
{
    FieldBenchSetup setup;
    ExternalForcesModule module(kMemParticles);
    ParticleSystemReadOnlyState settings(kMemParticles);
    settings.moveWithTransform = kParticleSimulationWorld;
    ParticleSystemState systemState(kMemParticles);
    ParticleForceFieldEntry entry;
    entry.localToWorld.SetIdentity();
    entry.localToWorld.Get(0, 3) = fieldX;
    entry.kind = kForceFieldBox;
    entry.parameters = &setup.field;
    dynamic_array<ParticleForceFieldEntry> entries(kMemParticles);
    entries.push_back(entry);
    const AABB bounds(Vector3f(0, 0, 0), Vector3f(6, 6, 6));
    for (auto _ : state)
    {
        module.UpdateEntries(entries, settings, systemState, bounds, setup.particles, 0, kFieldBenchParticles, kFieldBenchSteps);
        benchmark::DoNotOptimize(setup.particles.velocity[0][0]);
    }
}

void BM_ExternalForcesStepWithTheFieldInsideTheBounds(benchmark::State& state)
{
    RunExternalForcesStep(state, 0.0f);
}
BENCHMARK(BM_ExternalForcesStepWithTheFieldInsideTheBounds)->Unit(benchmark::kMicrosecond);

void BM_ExternalForcesStepWithTheFieldCulled(benchmark::State& state)
{
    RunExternalForcesStep(state, 100.0f);
}
BENCHMARK(BM_ExternalForcesStepWithTheFieldCulled)->Unit(benchmark::kMicrosecond);
} // namespace
