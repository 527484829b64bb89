// One system of about 10,000 particles under gravity, emitting 5,000 a second
// that live 2 s, over 60 frames of 1/60 s on one thread, against its baseline
// in the same run: a hand-written scalar loop doing the same ageing, gravity,
// movement, kills and emission over plain arrays. The goal is at most 1.5
// times the baseline.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>
#include "bench/Modules/ParticleSystem/ParticleBenchObjectModel.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr float kSimulationBenchLifetime = 2.0f;
constexpr float kSimulationBenchRate = 5000.0f;
constexpr float kSimulationBenchSpeed = 5.0f;
constexpr float kSimulationBenchGravity = -9.81f;
constexpr float kSimulationBenchFrame = 1.0f / 60.0f;
constexpr int kSimulationBenchFrames = 60;

class SimulationBenchClock : public ParticleSystemTimeSource
{
public:
    bool IsWorldPlaying() const override { return true; }
    float MaximumParticleDeltaTime() const override { return 0.03f; }
};

void RunSimulationBenchFrame(ParticleSystem& system, const SimulationBenchClock& clock)
{
    ParticleSystemUpdateData data(system, system.GetReadOnlyState(), system.GetState(), 0, kSimulationBenchFrame);
    UpdateParticleSystem(data, 0, clock);
}

// Played, out of the live list so that only this benchmark steps it, and run
// until its count is steady.
ParticleSystem* GetSimulationBenchSystem(const SimulationBenchClock& clock)
{
    static ParticleSystem* system = [&clock]() -> ParticleSystem* {
        if (!StartParticleBenchObjectModel())
            return nullptr;
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        ParticleSystem* made = NewRegisteredObject<ParticleSystem>();
        made->GetReadOnlyState().playOnAwake = false;
        made->GetReadOnlyState().moveWithTransform = kParticleSimulationWorld;
        ParticleSystemModules& modules = made->GetModules();
        modules.initial.startLifetime.Reset(kMinMaxCurveScalar, kSimulationBenchLifetime);
        modules.initial.startSpeed.Reset(kMinMaxCurveScalar, kSimulationBenchSpeed);
        modules.initial.gravityModifier.Reset(kMinMaxCurveScalar, 1.0f);
        modules.initial.maxNumParticles = 20000;
        modules.emission.GetEmissionData().rateOverTime.Reset(kMinMaxCurveScalar, kSimulationBenchRate);
        gameObject->AddComponentInternal(made);
        gameObject->Activate();
        made->Play(true);
        GetParticleSystemManager().RemoveFromLive(*made);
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
            particles += system->GetParticleCount();
        }
    }
    state.counters["particles"] = benchmark::Counter(double(system->GetParticleCount()));
    state.SetItemsProcessed(particles);
}
BENCHMARK(BM_ParticleSystemOfTenThousandForSixtyFrames)->Unit(benchmark::kMillisecond);

// The baseline's particles: plain arrays, the same start values.
struct ScalarBenchParticles
{
    std::vector<float> px, py, pz, vx, vy, vz, age, inverseLifetime;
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
            vz.push_back(kSimulationBenchSpeed);
            age.push_back(0.0f);
            inverseLifetime.push_back(1.0f / kSimulationBenchLifetime);
        }
    }
    void Kill(size_t i)
    {
        for (std::vector<float>* channel : {&px, &py, &pz, &vx, &vy, &vz, &age, &inverseLifetime})
        {
            (*channel)[i] = channel->back();
            channel->pop_back();
        }
    }
    void Step(float dt)
    {
        const size_t count = Count();
        for (size_t i = 0; i < count; ++i)
        {
            age[i] += 100.0f * dt * inverseLifetime[i];
            vy[i] += kSimulationBenchGravity * dt;
            px[i] += vx[i] * dt;
            py[i] += vy[i] * dt;
            pz[i] += vz[i] * dt;
        }
        for (size_t i = Count(); i-- > 0;)
            while (i < Count() && age[i] > 100.0f)
                Kill(i);
        accumulator += kSimulationBenchRate * dt;
        const float whole = static_cast<float>(static_cast<int>(accumulator));
        accumulator -= whole;
        Emit(static_cast<size_t>(whole));
    }
};

void BM_ScalarLoopBaselineOfTenThousandForSixtyFrames(benchmark::State& state)
{
    ScalarBenchParticles particles;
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
} // namespace
