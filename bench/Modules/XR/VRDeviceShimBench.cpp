// A VR device operation through the shim's forwarding entry against the same
// virtual call made directly on the device.
#include <benchmark/benchmark.h>
#include "Modules/XR/Shim/VRDeviceShim.h"

namespace
{
constexpr int kShimBenchCallsPerBatch = 1000;

struct ShimBenchDevice : IVRDevice
{
    void BeforeSceneLoad() override {}
    float GetRenderViewportScale() const override { return scale; }
    float scale = 0.75f;
};

void RunShimBenchCalls(benchmark::State& state, IVRDevice* device)
{
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kShimBenchCallsPerBatch; ++i)
        {
            benchmark::DoNotOptimize(device);
            sum += device->GetRenderViewportScale();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kShimBenchCallsPerBatch);
}

void BM_VRDeviceDirectVirtualCall(benchmark::State& state)
{
    ShimBenchDevice device;
    RunShimBenchCalls(state, &device);
}
BENCHMARK(BM_VRDeviceDirectVirtualCall);

void BM_VRDeviceShimForwardedCall(benchmark::State& state)
{
    ShimBenchDevice device;
    SetIVRDevice(&device);
    // Any replaced entry installs the shim; the benchmarked one keeps its default.
    GetIVRDeviceShim().SetCallback(0, VRDeviceCallback{reinterpret_cast<void (*)()>(+[](void*) {}), nullptr});
    RunShimBenchCalls(state, GetIVRDevice());
    GetIVRDeviceShim().ResetCallback(0);
    SetIVRDevice(nullptr);
}
BENCHMARK(BM_VRDeviceShimForwardedCall);
} // namespace
