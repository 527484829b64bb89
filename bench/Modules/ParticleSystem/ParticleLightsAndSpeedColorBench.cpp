// Colour by speed over 100,000 colours with two blend gradients, against a
// loop calling ColorBySpeedModule::EvaluateSingleParticle for each particle
// in the same run: the goal is at least three times the loop's speed.
//
// The lights module's update of 1,000 flagged particles in its steady state
// (records recycled, none allocated after the first update: counted under
// the "Particles" label and reported), against a plain loop writing the same
// matrices, colours, intensities and ranges into plain records: the goal is
// at most twice the loop's time.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <vector>
#include "Modules/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Modules/ParticleSystem/Modules/LightsModule.h"
#include "Modules/ParticleSystem/ParticleScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"
#include "bench/Modules/ParticleSystem/ParticleBenchObjectModel.h"

namespace
{
constexpr size_t kSpeedColorParticles = 100000;
constexpr size_t kLitParticles = 1000;

// Particles with speeds from 0 to 4 in every direction, seeds and colours.
void FillMovingParticles(ParticleSystemParticles& p, size_t n)
{
    p.Resize(n);
    // A fixed start value makes the particles the same in each run; the generator relies on
    // unsigned wrap-around.
    uint32_t state = 175u;
    for (size_t i = 0; i < n; ++i)
    {
        for (int a = 0; a < 3; ++a)
        {
            state = state * 1664525u + 1013904223u;
            // The shift leaves 24 bits, which a float holds exactly, scaled to [-10, 10). The
            // velocity uses 23 bits of the same state, scaled to [-2, 2). A state of 0x80000000
            // gives 0 for both.
            p.position[a][i] = float(state >> 8) * (20.0f / 16777216.0f) - 10.0f;
            p.velocity[a][i] = float(state >> 9) * (4.0f / 8388608.0f) - 2.0f;
            p.animatedVelocity[a][i] = 0.0f;
        }
        p.startSize[0][i] = 1.0f;
        p.randomSeed[i] = state;
        // The xor is one-to-one, so colours vary as much as the states do, alpha included.
        p.color[i] = state ^ 0x5A5A5A5Au;
        p.agePercent[i] = float(i % 100);
        p.invStartLifetime[i] = 0.5f;
    }
}

// The shift makes two gradients differ while their key times stay equal. With shift 0.2, a linear
// blend at time 0.2 is halfway between the first two colour keys, (0.5, 0.6, 0.1), with alpha
// 0.85.
void SetBlendKeys(Gradient& g, float shift)
{
    const GradientColorKey colors[] = {{ColorRGBAf(1.0f, shift, 0.0f, 1.0f), 0.0f},
                                       {ColorRGBAf(0.0f, 1.0f, shift, 1.0f), 0.4f},
                                       {ColorRGBAf(shift, 0.0f, 1.0f, 1.0f), 1.0f}};
    const GradientAlphaKey alphas[] = {{1.0f, 0.0f}, {0.25f, 1.0f}};
    g.SetColorKeys(colors, 3);
    g.SetAlphaKeys(alphas, 2);
}

struct SpeedColorSetup
{
    SpeedColorSetup() : p(kMemParticles), module(kMemParticles), colors(kSpeedColorParticles)
    {
        FillMovingParticles(p, kSpeedColorParticles);
        module.SetEnabled(true);
        // The components reach 2 in size, so speeds go up to about 3.46. Some particles therefore
        // fall below this range and some above it, not just inside.
        module.range = Vector2f(0.5f, 3.0f);
        module.gradient.SetMode(kMinMaxGradientTwoGradients);
        // Different shifts keep the two gradients apart; with equal ones, evaluating between them
        // would give the colour of either.
        SetBlendKeys(module.gradient.GetMaxGradient(), 0.2f);
        SetBlendKeys(module.gradient.GetMinGradient(), 0.7f);
    }
    ParticleSystemParticles p;
    ColorBySpeedModule module;
    std::vector<uint32_t> colors;
};

void BM_ColorBySpeedTwoBlendGradientsOfAHundredThousand(benchmark::State& state)
{
    SpeedColorSetup s;
    for (auto _ : state)
    {
        // Update changes the colours in place, so each iteration must start from the particles'
        // own colours, or the tint would pile up. The copy is timed, as the baseline also reads
        // each source colour inside its loop.
        std::copy(s.p.color.begin(), s.p.color.end(), s.colors.begin());
        s.module.Update(s.p, s.colors.data());
        benchmark::DoNotOptimize(s.colors.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kSpeedColorParticles));
}
BENCHMARK(BM_ColorBySpeedTwoBlendGradientsOfAHundredThousand)->Unit(benchmark::kMicrosecond);

void BM_ColorBySpeedSingleParticleLoopBaseline(benchmark::State& state)
{
    SpeedColorSetup s;
    std::vector<ParticleScriptRecord> records(kSpeedColorParticles);
    // Records are read before the timing starts, so the baseline pays for the evaluation and not
    // for building them.
    ReadParticleRecords(s.p, records.data(), kSpeedColorParticles, 0);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kSpeedColorParticles; ++i)
        {
            // A fresh local copy for each particle, because the call changes the colour through
            // its argument.
            uint32_t color = s.p.color[i];
            s.module.EvaluateSingleParticle(records[i], color);
            s.colors[i] = color;
        }
        benchmark::DoNotOptimize(s.colors.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kSpeedColorParticles));
}
BENCHMARK(BM_ColorBySpeedSingleParticleLoopBaseline)->Unit(benchmark::kMicrosecond);

// A spot light on its own game object, made once for the program.
Light* GetBenchSpotLight()
{
    // Null when the object model did not start; that result is kept, and the lights benchmark
    // tests for it.
    static Light* light = []() -> Light* {
        if (!StartParticleBenchObjectModel())
            return nullptr;
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        Light* made = NewRegisteredObject<Light>();
        gameObject->AddComponentInternal(made);
        gameObject->Activate();
        made->SetLightType(kLightSpot);
        return made;
    }();
    return light;
}

void BM_LightsUpdateOfAThousandFlaggedSteadyState(benchmark::State& state)
{
    Light* light = GetBenchSpotLight();
    if (!light)
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    ParticleSystemParticles p(kMemParticles);
    FillMovingParticles(p, kLitParticles);
    ParticleSystemReadOnlyState settings(kMemParticles);
    ParticleSystemState systemState(kMemParticles);
    // With an identity matrix and unit scale, particle positions are world positions, which is how
    // the baseline uses them.
    systemState.localToWorld = Matrix4x4f::identity;
    systemState.emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
    ParticleSystemModules modules(kMemParticles);
    LightsModule& lights = modules.lights;
    lights.SetEnabled(true);
    // A ratio of 1 is meant to flag all of the particles, so the item count below matches the
    // work.
    lights.ratio = 1.0f;
    lights.light.instanceID = light->GetInstanceID();
    // The order matters: particles are flagged and the template light is read before the first
    // Update, which creates the records. Counting begins only after it, so the timed loop should
    // find records to reuse.
    lights.SelectParticles(p, 0, kLitParticles);
    lights.UpdateTemplateLight();
    lights.Update(settings, systemState, modules, p, 0, kLitParticles, false);
    GetMemoryManager()->CountAllocationsOfLabel(kMemParticles);
    for (auto _ : state)
    {
        lights.Update(settings, systemState, modules, p, 0, kLitParticles, false);
        benchmark::DoNotOptimize(lights.GetActiveLights().first);
    }
    // Read before counting stops and before ReleaseLights, so the number covers the timed loop
    // alone.
    const uint64_t allocations = GetMemoryManager()->GetCountedAllocations();
    GetMemoryManager()->StopCountingAllocations();
    state.counters["allocations"] = double(allocations);
    // One allocation is enough to mark the run as failed, since its time would no longer be that
    // of the steady state.
    if (allocations != 0)
        state.SkipWithError("the steady state allocated records");
    // Gives the records back while the module and its particles still exist.
    lights.ReleaseLights();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kLitParticles));
}
BENCHMARK(BM_LightsUpdateOfAThousandFlaggedSteadyState)->Unit(benchmark::kMicrosecond);

// What a record carries that the update writes, in a plain array.
struct PlainLightRecord
{
    Matrix4x4f world;
    Matrix4x4f inverse;
    ColorRGBAf color;
    float intensity;
    float range;
};

// Does by hand what the update writes, over particles filled the same way: a transform looking
// along the velocity, its inverse, and colour, intensity and range. No flags, template light or
// record reuse are involved.
void BM_LightsPlainRecordLoopBaseline(benchmark::State& state)
{
    ParticleSystemParticles p(kMemParticles);
    FillMovingParticles(p, kLitParticles);
    std::vector<PlainLightRecord> records(kLitParticles);
    for (auto _ : state)
    {
        for (size_t i = 0; i < kLitParticles; ++i)
        {
            PlainLightRecord& r = records[i];
            const Vector3f position(p.position[0][i], p.position[1][i], p.position[2][i]);
            const Vector3f v(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]);
            const float length = Magnitude(v);
            // Starts as identity, so q has a defined value even if the look rotation leaves it
            // unset.
            Quaternionf q = Quaternionf::identity;
            // Below a length of 1e-5 the direction falls back to the x axis, which avoids dividing
            // by zero for a particle at rest.
            LookRotationToQuaternion(length > 1e-5f ? v / length : Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), q);
            r.world.SetTR(position, q);
            InvertAffineMatrix(r.world, r.inverse);
            // Red is the lowest byte and alpha the highest. For 0x80402010 red is 16 / 255 and
            // alpha 128 / 255, so the intensity comes to about 0.5.
            const uint32_t c = p.color[i];
            r.color = ColorRGBAf(float(c & 0xFFu) / 255.0f, float((c >> 8) & 0xFFu) / 255.0f, float((c >> 16) & 0xFFu) / 255.0f,
                                 float(c >> 24) / 255.0f);
            r.intensity = 1.0f * float(c >> 24) / 255.0f;
            r.range = 10.0f * p.startSize[0][i];
        }
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kLitParticles));
}
BENCHMARK(BM_LightsPlainRecordLoopBaseline)->Unit(benchmark::kMicrosecond);
} // namespace
