// One player-loop frame. Empty frame: every player system registered, the null
// device installed, no content (goal: at most 50 us). Walk cost: all 110
// slots hold an empty function; the baseline makes 110 non-inlined virtual
// calls (goal: the frame costs at most 3 times the baseline).
#include <benchmark/benchmark.h>
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSystems.h"

namespace
{
__attribute__((noinline)) void EmptySystem()
{
    benchmark::ClobberMemory();
}

struct VirtualSystem
{
    virtual ~VirtualSystem() = default;
    virtual void Update() = 0;
};
struct EmptyVirtualSystem final : VirtualSystem
{
    __attribute__((noinline)) void Update() override { benchmark::ClobberMemory(); }
};

void BM_PlayerLoopEmptyFrame(benchmark::State& state)
{
    FreePlayerLoop();
    ResetPlayerLoopSystemsForTests();
    RegisterPlayerLoopSystems();
    GfxDevice* device = InitializeGfxDevice();
    if (device)
        static_cast<GfxDeviceNull*>(device)->SetRecording(false);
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
    EmptyVirtualSystem systems[kPlayerLoopSystemCount];
    VirtualSystem* pointers[kPlayerLoopSystemCount];
    for (uint32_t i = 0; i < kPlayerLoopSystemCount; ++i)
        pointers[i] = &systems[i];
    for (auto _ : state)
    {
        for (VirtualSystem* system : pointers)
        {
            benchmark::DoNotOptimize(system);
            system->Update();
        }
    }
}
BENCHMARK(BM_Baseline110VirtualCalls);
} // namespace
