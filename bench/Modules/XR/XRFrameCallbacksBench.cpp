// One XR frame with no plug-in (frame lists 0 to 7 and 9 fired with no
// entries, through the player-loop slots and hooks the XR module fills)
// against the same number of empty CallbackArray::Invoke calls.
#include <benchmark/benchmark.h>
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/Misc/PlayerLoopSystems.h"

namespace
{
// Both benchmarks run batches of 1000 frames and count a frame as one item, so their per-item
// times compare directly. The baseline invokes nine local callback arrays. The other benchmark
// installs the XR frame functions, resolves the slots and hooks once before timing, and then calls
// them in the order of the frame, so the lookups by name stay out of the measured loop.
constexpr int kXRBenchFramesPerBatch = 1000;
constexpr int kXRBenchListsPerFrame = 9;

void BM_XRBaselineEmptyInvokes(benchmark::State& state)
{
    // 9 - 1 = 8 lists without arguments, and the bool list below makes the ninth.
    CallbackArray<> lists[kXRBenchListsPerFrame - 1];
    CallbackArray<bool> pause;
    for (auto _ : state)
    {
        for (int frame = 0; frame < kXRBenchFramesPerBatch; ++frame)
        {
            for (CallbackArray<>& list : lists)
            {
                // Passing the address out on each round keeps the compiler from proving the list
                // is still empty and removing the Invoke.
                benchmark::DoNotOptimize(&list);
                list.Invoke();
            }
            benchmark::DoNotOptimize(&pause);
            pause.Invoke(false);
        }
    }
    state.SetItemsProcessed(state.iterations() * kXRBenchFramesPerBatch);
}
BENCHMARK(BM_XRBaselineEmptyInvokes);

void BM_XRFrameWithoutPlugins(benchmark::State& state)
{
    XRFrameCallbacks::InstallFrameFunctions();
    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    const PlayerLoopSystemCallback early = FindPlayerLoopSystem("Initialization/XREarlyUpdate");
    const PlayerLoopSystemCallback update = FindPlayerLoopSystem("EarlyUpdate/XRUpdate");
    const PlayerLoopSystemCallback fixed = FindPlayerLoopSystem("FixedUpdate/XRFixedUpdate");
    const PlayerLoopFrameHooks& hooks = GetPlayerLoopSystemTable().hooks;
    // All six are tested once here because the timed loop calls them unchecked. SkipWithError only
    // marks the run as failed, so the return is needed to stay out of that loop.
    if (!early || !update || !fixed || !hooks.xrFrameStarted || !hooks.xrFrameComplete || !hooks.xrPostPresent)
    {
        state.SkipWithError("the XR frame functions are not installed");
        return;
    }
    for (auto _ : state)
    {
        for (int frame = 0; frame < kXRBenchFramesPerBatch; ++frame)
        {
            // Eight calls stand for nine lists, because this first one covers two of them.
            early();  // 0, 1
            update(); // 2
            fixed();  // 3
            hooks.xrFrameStarted();  // 4 (list 9 empty: no fence wait)
            hooks.xrFrameComplete(); // 5
            hooks.xrPostPresent();   // 6
            lists.pauseChanged.Invoke(false); // 7
            lists.WaitForGraphicsFence();     // 9, without a device
        }
    }
    state.SetItemsProcessed(state.iterations() * kXRBenchFramesPerBatch);
}
BENCHMARK(BM_XRFrameWithoutPlugins);
} // namespace
