// One player-loop frame. Empty frame: every player system registered, the null
// device installed, no content (goal: at most 50 us). Walk cost: all 110
// slots hold an empty function; the baseline makes 110 non-inlined virtual
// calls (goal: the frame costs at most 3 times the baseline).
#include <benchmark/benchmark.h>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSystems.h"

// Outside an anonymous namespace and not final, so that the compiler cannot
// know every override of Update; the objects' types are hidden from it as
// well. The baseline's calls stay virtual calls.
namespace PlayerLoopBenchBaseline
{
struct VirtualSystem
{
    virtual ~VirtualSystem() = default;
    virtual void Update() = 0;
};
struct EmptyVirtualSystem : VirtualSystem
{
    void Update() override;
};
__attribute__((noinline)) void EmptyVirtualSystem::Update()
{
    benchmark::ClobberMemory();
}
} // namespace PlayerLoopBenchBaseline

namespace
{
__attribute__((noinline)) void EmptySystem()
{
    benchmark::ClobberMemory();
}


void BM_PlayerLoopEmptyFrame(benchmark::State& state)
{
    FreePlayerLoop();
    ResetPlayerLoopSystemsForTests();
    RegisterPlayerLoopSystems();
    // The null device keeps no log lines unless asked to.
    InitializeGfxDevice();
    for (auto _ : state)
        PlayerLoop();
    DestroyGfxDevice();
    FreePlayerLoop();
    ResetPlayerLoopSystemsForTests();
}
BENCHMARK(BM_PlayerLoopEmptyFrame)->Unit(benchmark::kMicrosecond);

void BM_PlayerLoop110EmptySlots(benchmark::State& state)
{
    FreePlayerLoop();
    ResetPlayerLoopSystemsForTests();
    for (PlayerLoopSystemCallback& slot : GetPlayerLoopSystemTable().updates)
        slot = &EmptySystem;
    for (auto _ : state)
        PlayerLoop();
    FreePlayerLoop();
    ResetPlayerLoopSystemsForTests();
}
BENCHMARK(BM_PlayerLoop110EmptySlots);

void BM_Baseline110VirtualCalls(benchmark::State& state)
{
    using PlayerLoopBenchBaseline::VirtualSystem;
    PlayerLoopBenchBaseline::EmptyVirtualSystem systems[kPlayerLoopSystemCount];
    VirtualSystem* pointers[kPlayerLoopSystemCount];
    for (uint32_t i = 0; i < kPlayerLoopSystemCount; ++i)
        pointers[i] = &systems[i];
    for (auto _ : state)
    {
        // The pointers may have changed: each call loads its object and its vtable.
        benchmark::DoNotOptimize(pointers);
        benchmark::ClobberMemory();
        for (VirtualSystem* system : pointers)
            system->Update();
    }
}
BENCHMARK(BM_Baseline110VirtualCalls);
} // namespace
