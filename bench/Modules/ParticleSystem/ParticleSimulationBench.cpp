// One system of about 10,000 particles under gravity, emitting 5,000 a second
// that live 2 s, over 60 frames of 1/60 s on one thread, against its baseline
// in the same run: a hand-written scalar loop doing the same ageing, gravity,
// movement, kills and emission over plain arrays. The goal is at most 1.5
// times the baseline.
//
// The initial module's step over 10,000 particles with a constant gravity
// modifier, against a plain loop over arrays adding gravity times the step
// and zeroing the three per-step velocities: the goal is at least 0.8 times
// the loop's speed. A million emission counts over time with eight pulses of
// 100 cycles each, against a loop that tests every repeat time of every
// pulse: the goal is at least twice the loop's speed.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <vector>
#include "bench/Modules/ParticleSystem/ParticleBenchObjectModel.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemStep.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr float kSimulationBenchLifetime = 2.0f;
// With the lifetime above this fixes the steady count: 5,000 a second times 2 s is 10,000
// particles.
constexpr float kSimulationBenchRate = 5000.0f;
constexpr float kSimulationBenchSpeed = 5.0f;
constexpr float kSimulationBenchGravity = -9.81f;
// About 0.0167 s, below the 0.03 s maximum that the clock reports.
constexpr float kSimulationBenchFrame = 1.0f / 60.0f;
constexpr int kSimulationBenchFrames = 60;

// Fixed answers in place of the engine's time, so the simulation does not depend on a running
// player loop.
class SimulationBenchClock : public ParticleSystemTimeSource
{
public:
    bool IsWorldPlaying() const override { return true; }
    float MaximumParticleDeltaTime() const override { return 0.03f; }
};

// Advances the system by one frame of fixed length. The update data is made anew each time, while
// the particles and the playback state live on in the system between calls.
void RunSimulationBenchFrame(ParticleSystem& system, const SimulationBenchClock& clock)
{
    ParticleSystemUpdateData data(system, system.GetReadOnlyState(), system.GetState(), 0, kSimulationBenchFrame);
    UpdateParticleSystem(data, 0, clock);
}

// Played, out of the live list so that only this benchmark steps it, and run
// until its count is steady.
ParticleSystem* GetSimulationBenchSystem(const SimulationBenchClock& clock)
{
    // Made on the first call and reused afterwards, already warmed up. The lambda runs during that
    // call alone, so capturing the clock by reference is enough. A failed start leaves a null
    // pointer for good, which the caller has to check.
    static ParticleSystem* system = [&clock]() -> ParticleSystem* {
        if (!StartParticleBenchObjectModel())
            return nullptr;
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        ParticleSystem* made = NewRegisteredObject<ParticleSystem>();
        made->GetReadOnlyState().playOnAwake = false;
        made->GetReadOnlyState().moveWithTransform = kParticleSimulationWorld;
        ParticleSystemModules& modules = made->GetModules();
        // Lifetime, speed, rate and gravity must agree with the constants used by the scalar
        // baseline, or the two would simulate different loads.
        modules.initial.startLifetime.Reset(kMinMaxCurveScalar, kSimulationBenchLifetime);
        modules.initial.startSpeed.Reset(kMinMaxCurveScalar, kSimulationBenchSpeed);
        modules.initial.gravityModifier.Reset(kMinMaxCurveScalar, 1.0f);
        // Twice the steady 10,000, so the limit does not hold back emission.
        modules.initial.maxNumParticles = 20000;
        modules.emission.GetEmissionData().rateOverTime.Reset(kMinMaxCurveScalar, kSimulationBenchRate);
        gameObject->AddComponentInternal(made);
        gameObject->Activate();
        made->Play(true);
        // Comes after Play, so that a listing made while starting is undone as well. Left in the
        // list, the system could also be stepped by the manager.
        GetParticleSystemManager().RemoveFromLive(*made);
        // 180 frames are 3 s, longer than the 2 s lifetime. By then the first particles have died,
        // and births and deaths balance at about 83 a frame.
        for (int frame = 0; frame < 3 * 60; ++frame)
            RunSimulationBenchFrame(*made, clock);
        return made;
    }();
    return system;
}

void BM_ParticleSystemOfTenThousandForSixtyFrames(benchmark::State& state)
{
    static const SimulationBenchClock clock;
    ParticleSystem* system = GetSimulationBenchSystem(clock);
    if (!system)
    {
        state.SkipWithError("the particle world did not start");
        return;
    }
    int64_t particles = 0;
    for (auto _ : state)
    {
        for (int frame = 0; frame < kSimulationBenchFrames; ++frame)
        {
            RunSimulationBenchFrame(*system, clock);
            // Counted after each step, so an item is one particle in one frame: about 60 x 10,000
            // = 600,000 per iteration.
            particles += system->GetParticleCount();
        }
    }
    // Reported by the baseline too, so a reader can check that both ran with a similar number of
    // particles.
    state.counters["particles"] = benchmark::Counter(double(system->GetParticleCount()));
    state.SetItemsProcessed(particles);
}
BENCHMARK(BM_ParticleSystemOfTenThousandForSixtyFrames)->Unit(benchmark::kMillisecond);

// The baseline's particles: plain arrays, the same start values.
struct ScalarBenchParticles
{
    // Index i in all eight arrays is one particle, so they must keep equal lengths. Count looks at
    // age alone, which is why Emit and Kill have to touch each array.
    std::vector<float> px, py, pz, vx, vy, vz, age, inverseLifetime;
    // The fraction of a particle still owed from earlier steps.
    float accumulator = 0.0f;

    size_t Count() const { return age.size(); }
    void Emit(size_t n)
    {
        for (size_t i = 0; i < n; ++i)
        {
            px.push_back(0.0f);
            py.push_back(0.0f);
            pz.push_back(0.0f);
            vx.push_back(0.0f);
            vy.push_back(0.0f);
            // The start speed points along z and gravity acts along y, so x stays at 0 though it
            // is still computed.
            vz.push_back(kSimulationBenchSpeed);
            age.push_back(0.0f);
            // Stored inverted so that the step multiplies instead of dividing.
            inverseLifetime.push_back(1.0f / kSimulationBenchLifetime);
        }
    }
    // Removes a particle in constant time by moving the last one into its place, so the order is
    // not kept. The index must be below Count. For the last particle the copy changes nothing and
    // the pop removes it.
    void Kill(size_t i)
    {
        for (std::vector<float>* channel : {&px, &py, &pz, &vx, &vy, &vz, &age, &inverseLifetime})
        {
            (*channel)[i] = channel->back();
            channel->pop_back();
        }
    }
    // Moves and ages the living, then kills, then emits. Newborn particles therefore stay at age 0
    // and at the origin until the next step.
    void Step(float dt)
    {
        const size_t count = Count();
        for (size_t i = 0; i < count; ++i)
        {
            // Age is a percentage of the lifetime: 100 / 60 x 0.5 is about 0.83 a frame, so 100 is
            // reached after some 120 frames, or 2 s.
            age[i] += 100.0f * dt * inverseLifetime[i];
            // Velocity changes before position, so the movement below already uses this step's
            // gravity.
            vy[i] += kSimulationBenchGravity * dt;
            px[i] += vx[i] * dt;
            py[i] += vy[i] * dt;
            pz[i] += vz[i] * dt;
        }
        // Going backwards means that the particle Kill moves into slot i comes from the part
        // already checked. The inner test of Count covers the case where i was the last slot and
        // no longer exists. With no particles the loop does not start, as i is compared before it
        // is decremented.
        for (size_t i = Count(); i-- > 0;)
            while (i < Count() && age[i] > 100.0f)
                Kill(i);
        // A frame adds 83.33: the first emits 83 and keeps 0.33, the next emits 83 and keeps 0.67,
        // and about every third emits 84. Without the carry the rate would fall to 83 x 60 = 4,980
        // a second. The cast acts as a floor because the value is not negative.
        accumulator += kSimulationBenchRate * dt;
        const float whole = static_cast<float>(static_cast<int>(accumulator));
        accumulator -= whole;
        Emit(static_cast<size_t>(whole));
    }
};

void BM_ScalarLoopBaselineOfTenThousandForSixtyFrames(benchmark::State& state)
{
    ScalarBenchParticles particles;
    // The same 180 frames of warm-up as the particle system gets, outside the timed loop.
    for (int frame = 0; frame < 3 * 60; ++frame)
        particles.Step(kSimulationBenchFrame);
    int64_t processed = 0;
    for (auto _ : state)
    {
        for (int frame = 0; frame < kSimulationBenchFrames; ++frame)
        {
            particles.Step(kSimulationBenchFrame);
            processed += static_cast<int64_t>(particles.Count());
        }
        benchmark::DoNotOptimize(particles.px.data());
    }
    state.counters["particles"] = benchmark::Counter(double(particles.Count()));
    state.SetItemsProcessed(processed);
}
BENCHMARK(BM_ScalarLoopBaselineOfTenThousandForSixtyFrames)->Unit(benchmark::kMillisecond);

constexpr size_t kInitialStepBenchParticles = 10000;

// Gravity from a physics module, as in the player.
class InitialStepBenchPhysics : public IPhysics
{
public:
    int32_t CreatePhysicsScene() override { return 0; }
    void DestroyPhysicsScene(int32_t) override {}
    int32_t GetDefaultPhysicsSceneHandle() override { return 0; }
    // The same constant as in the plain loop, so both add equal gravity. The scene methods just
    // return fixed values.
    Vector3f GetGravity() override { return Vector3f(0.0f, kSimulationBenchGravity, 0.0f); }
};

// Owns the four records a step works on, without a game object or a live system. It must outlive
// the context made from it.
struct InitialStepBenchRecords
{
    InitialStepBenchRecords() : settings(kMemParticles), state(kMemParticles), modules(kMemParticles), particles(kMemParticles)
    {
        settings.moveWithTransform = kParticleSimulationWorld;
        modules.initial.gravityModifier.Reset(kMinMaxCurveScalar, 1.0f);
        particles.Resize(kInitialStepBenchParticles);
        // The per-step velocities start at 1 so that the first step really has something to clear.
        // Later steps write zeros over zeros, in the plain loop as well.
        for (size_t i = 0; i < kInitialStepBenchParticles; ++i)
            for (int axis = 0; axis < 3; ++axis)
                particles.velocity[axis][i] = particles.animatedVelocity[axis][i] = 1.0f;
    }
    ParticleSystemReadOnlyState settings;
    ParticleSystemState state;
    ParticleSystemModules modules;
    ParticleSystemParticles particles;
};

void BM_InitialParticleStepOfTenThousand(benchmark::State& state)
{
    static InitialStepBenchPhysics physics;
    // The physics module is global, so the current one is kept and put back after the loop.
    // Nothing between the two returns early, so the restore is reached.
    IPhysics* saved = GetIPhysics();
    SetIPhysics(&physics);
    InitialStepBenchRecords records;
    ParticleStepContext context{records.settings, records.state, records.modules, records.particles};
    ParticleModuleKernels& kernels = GetParticleModuleKernels();
    for (auto _ : state)
    {
        // Runs the initial stage alone over the full range. Velocities are not reset between
        // iterations: they keep growing, but the work per particle does not change.
        kernels.Run(ParticleModuleStage::Initial, context, 0, kInitialStepBenchParticles, kSimulationBenchFrame, false);
        benchmark::DoNotOptimize(records.particles.velocity[1].data());
        benchmark::DoNotOptimize(records.particles.animatedVelocity[0].data());
    }
    SetIPhysics(saved);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kInitialStepBenchParticles));
}
BENCHMARK(BM_InitialParticleStepOfTenThousand);

void BM_PlainLoopBaselineOfTheInitialStep(benchmark::State& state)
{
    std::vector<float> v[3], a[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        v[axis].assign(kInitialStepBenchParticles, 1.0f);
        a[axis].assign(kInitialStepBenchParticles, 1.0f);
    }
    // Gravity times the step, worked out once: -9.81 / 60 is about -0.1635 on y.
    const float g[3] = {0.0f, kSimulationBenchGravity * kSimulationBenchFrame, 0.0f};
    benchmark::DoNotOptimize(g);
    // Each pointer leads to its own vector, so the promise of no overlap holds. It lets the
    // compiler vectorize the loop without checking for aliasing.
    float* __restrict vx = v[0].data();
    float* __restrict vy = v[1].data();
    float* __restrict vz = v[2].data();
    float* __restrict ax = a[0].data();
    float* __restrict ay = a[1].data();
    float* __restrict az = a[2].data();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kInitialStepBenchParticles; ++i)
        {
            vx[i] += g[0];
            vy[i] += g[1];
            vz[i] += g[2];
            ax[i] = 0.0f;
            ay[i] = 0.0f;
            az[i] = 0.0f;
        }
        benchmark::DoNotOptimize(v[1].data());
        benchmark::DoNotOptimize(a[0].data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kInitialStepBenchParticles));
}
BENCHMARK(BM_PlainLoopBaselineOfTheInitialStep);

constexpr int kCountBenchCalls = 1000000;
constexpr int kCountBenchBursts = 8;
// 100 repeats 0.01 s apart make each pulse a train whose last repeat comes 0.99 s after its first.
constexpr int32_t kCountBenchCycles = 100;
constexpr float kCountBenchDuration = 5.0f;
constexpr float kCountBenchInterval = 0.01f;

// The pulse times: spread over the cycle's first seconds.
float CountBenchBurstTime(int burst)
{
    // Starts run from 0 to 0.3 x 7 = 2.1 s. The last train ends at about 3.09 s, inside the 5 s
    // cycle, so no repeat time has to wrap.
    return 0.3f * float(burst);
}

// Steps of 1/60 s through the cycle, wrapping.
float CountBenchStepFrom(int call)
{
    // 300 steps of 1/60 s fill the 5 s cycle. Call 299 starts at about 4.983 and call 300 is back
    // at 0.
    return std::fmod(float(call % 300) * kSimulationBenchFrame, kCountBenchDuration);
}

void BM_OneMillionEmissionCountsWithEightPulses(benchmark::State& state)
{
    EmissionModule emission(kMemParticles);
    ParticleSystemEmissionData& data = emission.GetEmissionData();
    data.rateOverTime.Reset(kMinMaxCurveScalar, 10.0f);
    data.burstCount = kCountBenchBursts;
    for (int b = 0; b < kCountBenchBursts; ++b)
    {
        data.bursts[b].time = CountBenchBurstTime(b);
        data.bursts[b].countCurve.Reset(kMinMaxCurveScalar, 3.0f);
        data.bursts[b].cycleCount = kCountBenchCycles;
        data.bursts[b].repeatInterval = kCountBenchInterval;
    }
    // Kept across calls and iterations, so what one count leaves in it carries over to the next.
    // The fixed seed makes runs repeatable.
    ParticleEmissionState emissionState;
    SeedParticleRandom(emissionState.random, 1u);
    uint64_t total = 0;
    for (auto _ : state)
    {
        for (int call = 0; call < kCountBenchCalls; ++call)
        {
            const float from = CountBenchStepFrom(call);
            // Wraps at the cycle's end, so to can be smaller than from: the step from 4.983 ends
            // near 0.
            const float to = std::fmod(from + kSimulationBenchFrame, kCountBenchDuration);
            uint64_t continuous = 0;
            total += emission.CountOverTime(emissionState, continuous, from, to, kCountBenchDuration);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCountBenchCalls);
}
BENCHMARK(BM_OneMillionEmissionCountsWithEightPulses)->Unit(benchmark::kMillisecond);

// Uses the same steps, rate, pulse times and count per pulse as the module's benchmark, but finds
// the pulses by trying their repeat times one by one.
void BM_RepeatLoopBaselineOfOneMillionCounts(benchmark::State& state)
{
    float times[kCountBenchBursts];
    for (int b = 0; b < kCountBenchBursts; ++b)
        times[b] = CountBenchBurstTime(b);
    benchmark::DoNotOptimize(times);
    float carry = 0.0f;
    uint64_t total = 0;
    for (auto _ : state)
    {
        for (int call = 0; call < kCountBenchCalls; ++call)
        {
            const float from = CountBenchStepFrom(call);
            const float to = std::fmod(from + kSimulationBenchFrame, kCountBenchDuration);
            // A wrapped step is the rest of the cycle plus the part after its start: 5 - 4.983 + 0
            // is about 0.017 s.
            const float length = to >= from ? to - from : kCountBenchDuration - from + to;
            // 10 a second gives about 0.167 per call, so a whole particle comes due at about every
            // sixth call and the rest is carried on.
            carry += 10.0f * length;
            const float whole = std::floor(carry);
            carry -= whole;
            total += uint64_t(whole);
            for (int b = 0; b < kCountBenchBursts; ++b)
                for (int32_t k = 0; k < kCountBenchCycles; ++k)
                {
                    const float t = times[b] + float(k) * kCountBenchInterval;
                    // The start is included and the end is not, so a repeat on the border of two
                    // steps belongs to the later one. In a wrapped step a time counts if it lies
                    // in either piece, hence the or.
                    const bool inside = to >= from ? (from <= t && t < to) : (from <= t || t < to);
                    if (inside)
                    {
                        // The 3 matches the constant count given to each pulse in the module's
                        // benchmark. The break lets a pulse count once per step, though a step of
                        // 0.0167 s can hold two repeats 0.01 s apart. A pulse without a match
                        // costs all 100 tests.
                        total += 3;
                        break;
                    }
                }
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCountBenchCalls);
}
BENCHMARK(BM_RepeatLoopBaselineOfOneMillionCounts)->Unit(benchmark::kMillisecond);
} // namespace
