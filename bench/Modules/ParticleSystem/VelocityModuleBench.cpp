// The velocity module's step over 100,000 particles with optimized linear and
// orbital curves against the plain reference of the tests in the same run
// (goal: at least twice as fast), and the orbital pass's kernel family
// against an evaluate-then-step form of the same pass (one evaluator switch
// per group of four and curve group, then one shared out-of-line step; goal:
// the family at least 1.2 times as fast).
#include <benchmark/benchmark.h>
#include <random>
#include "Modules/ParticleSystem/Modules/CurveEvaluator.h"
#include "Modules/ParticleSystem/Modules/VelocityOrbitalKernels.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemUtilities.h"
#include "tests/Modules/ParticleSystem/Modules/VelocityReferenceKernels.h"

namespace VelocityModuleBench
{
// Times four ways of stepping one shared set of particles: the whole module update, its plain
// reference, the orbital pass alone, and that pass split into curve evaluation followed by a step.
// All four take their module and particles from GetRecords, so curves, ages and seeds are the
// same. The two orbital benchmarks bypass the module's Update and supply the space and time step
// themselves. Each reports particles as items.
constexpr size_t kParticles = 100000;
constexpr float kStep = 0.02f;

// Fills a curve with three keys at times 0, 0.5 and 1, of values 0.2, middle and -0.4, with the
// slopes of the end keys set by hand. Reset comes first to choose the curve state and scale;
// Rebuild must come last, after the keys it works from are in place.
void Ramp(MinMaxCurve& curve, float scale, float middle)
{
    curve.Reset(kMinMaxCurveCurve, scale);
    Keyframe keys[3] = {Keyframe(0.0f, 0.2f), Keyframe(0.5f, middle), Keyframe(1.0f, -0.4f)};
    keys[0].outSlope = keys[0].inSlope = 1.0f;
    keys[2].outSlope = keys[2].inSlope = -1.0f;
    curve.GetMaxCurve().curve.Assign(keys, keys + 3);
    curve.Rebuild();
}

struct Records
{
    Records() : settings(kMemParticles), state(kMemParticles), module(kMemParticles), particles(kMemParticles)
    {
        module.SetEnabled(true);
        Ramp(module.x, 2.0f, 1.0f);
        Ramp(module.y, -1.0f, 0.5f);
        Ramp(module.z, 0.5f, 2.0f);
        Ramp(module.orbitalX, 0.7f, 1.0f);
        Ramp(module.orbitalY, 1.3f, 0.3f);
        Ramp(module.orbitalZ, -0.9f, 0.8f);
        // A plain scalar, with the y and z offsets left as constructed, so the offset group is set
        // up differently from the three orbital curves.
        module.orbitalOffsetX.Reset(kMinMaxCurveScalar, 0.5f);
        Ramp(module.radial, 0.4f, 1.0f);
        particles.Reserve(kParticles);
        particles.Resize(kParticles);
        std::mt19937 random(165);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (size_t i = 0; i < kParticles; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                particles.position[axis][i] = 3.0f * unit(random);
                particles.velocity[axis][i] = particles.animatedVelocity[axis][i] = 0.0f;
            }
            // Maps a draw from [-1, 1) to an age from 0 up to 100 percent: -0.5 gives 25.
            particles.agePercent[i] = 50.0f + 50.0f * unit(random);
            particles.invStartLifetime[i] = 0.5f;
            particles.randomSeed[i] = uint32_t(random());
        }
    }
    ParticleSystemReadOnlyState settings;
    ParticleSystemState state;
    VelocityModule module;
    ParticleSystemParticles particles;
};

// Builds the records on the first call and hands the same object to every later caller. The
// particles are not refilled between benchmarks, so what one benchmark writes is what the next one
// starts with.
Records& GetRecords()
{
    static Records records;
    return records;
}

void BM_VelocityModuleUpdateOfOneHundredThousand(benchmark::State& state)
{
    Records& r = GetRecords();
    // The module takes four step lengths; all are equal here, matching the single kStep given to
    // the plain reference.
    const float dt[4] = {kStep, kStep, kStep, kStep};
    for (auto _ : state)
    {
        r.module.Update(r.settings, r.state, r.particles, 0, kParticles, dt);
        benchmark::DoNotOptimize(r.particles.animatedVelocity[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_VelocityModuleUpdateOfOneHundredThousand)->Unit(benchmark::kMillisecond);

void BM_PlainReferenceVelocityUpdateOfOneHundredThousand(benchmark::State& state)
{
    Records& r = GetRecords();
    for (auto _ : state)
    {
        VelocityReference::Update(r.module, r.settings, r.state, r.particles, 0, kParticles, kStep);
        benchmark::DoNotOptimize(r.particles.animatedVelocity[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_PlainReferenceVelocityUpdateOfOneHundredThousand)->Unit(benchmark::kMillisecond);

// Passes the identity for both matrices, and both orbital benchmarks use the result, so they work
// in the same space.
OrbitalSpaceLanes IdentitySpace()
{
    Matrix4x4f identity;
    identity.SetIdentity();
    return OrbitalSpaceLanes(identity, identity);
}

void BM_OrbitalKernelFamilyOfOneHundredThousand(benchmark::State& state)
{
    Records& r = GetRecords();
    const OrbitalSpaceLanes space = IdentitySpace();
    const float dt[4] = {kStep, kStep, kStep, kStep};
    for (auto _ : state)
    {
        ApplyOrbitalVelocityPass(r.module, r.particles, 0, kParticles, space, dt);
        benchmark::DoNotOptimize(r.particles.animatedVelocity[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_OrbitalKernelFamilyOfOneHundredThousand)->Unit(benchmark::kMillisecond);

// The noinline attribute keeps this a real call. Inlined, the step could be merged with the curve
// evaluation in the caller, and the baseline would no longer show the cost of keeping the two
// apart.
__attribute__((noinline)) void SharedOrbitalStep(ParticleSystemParticles& p, size_t i, const OrbitalSpaceLanes& space, math4::float4 dt,
                                                 math4::float4 invDt, const OrbitalTerms& terms)
{
    OrbitalVelocityStep(p, i, space, dt, invDt, terms);
}

// Turns the runtime evaluator into a template argument, then prepares the three curves and
// evaluates them for four particles. Both the dispatch and the preparation are repeated on each
// call, so the baseline pays for them once per group of four. The three results land in out, one
// four-lane value per curve.
void EvaluateGroupOnce(CurveEvaluator evaluator, const MinMaxCurve& a, const MinMaxCurve& b, const MinMaxCurve& c, uint32_t offset,
                       math4::float4 t, math4::uint4 seeds, math4::float4 out[3])
{
    WithCurveEvaluator(evaluator, [&]<CurveEvaluator E>() { PreparedCurveGroup<E>(a, b, c, offset, nullptr).Evaluate(t, seeds, out); });
}

void BM_EvaluateThenStepBaselineOfOneHundredThousand(benchmark::State& state)
{
    Records& r = GetRecords();
    const VelocityModule& m = r.module;
    const OrbitalSpaceLanes space = IdentitySpace();
    // The evaluators are chosen once, before timing starts; the loop repeats just the dispatch on
    // them.
    const OrbitalKernelChoice choice = SelectOrbitalKernel(m);
    const math4::float4 dt = math4::Splat(kStep);
    const math4::float4 invDt = OrbitalInverseStep(dt);
    for (auto _ : state)
    {
        // Four particles per turn. 100,000 divides by four, so there are 25,000 groups and the
        // last covers 99,996 to 99,999, with no remainder to handle.
        for (size_t i = 0; i < kParticles; i += 4)
        {
            const math4::float4 t = NormalizedAge4(r.particles, i);
            const math4::uint4 seeds = ParticleSeeds4(r.particles, i);
            // omega, offset and radial must all be filled before the step below reads them.
            OrbitalTerms terms;
            EvaluateGroupOnce(choice.orbital, m.orbitalX, m.orbitalY, m.orbitalZ, kVelocityOrbitalRandomOffset, t, seeds, terms.omega);
            EvaluateGroupOnce(choice.offset, m.orbitalOffsetX, m.orbitalOffsetY, m.orbitalOffsetZ, kVelocityOrbitalOffsetRandomOffset, t, seeds,
                              terms.offset);
            // Radial is a single curve, so it is evaluated directly instead of as a group of
            // three, with random values drawn at its own offset from the same seeds.
            terms.radial = EvaluateCurve4(m.radial, choice.radial, t, ParticleRandomStream::First(seeds, kVelocityRadialRandomOffset), nullptr);
            SharedOrbitalStep(r.particles, i, space, dt, invDt, terms);
        }
        benchmark::DoNotOptimize(r.particles.animatedVelocity[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}
BENCHMARK(BM_EvaluateThenStepBaselineOfOneHundredThousand)->Unit(benchmark::kMillisecond);
} // namespace VelocityModuleBench
