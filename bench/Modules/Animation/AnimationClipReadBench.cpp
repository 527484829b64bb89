// The binary read of a clip of 100 float curves of 100 keys each (about 280
// KB stored), into a clip that read it before, against a memcpy of the same
// stored bytes. The goal: the read at most 3 times the memcpy.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"

namespace
{
// Builds a legacy clip once, writes it into a byte array and keeps a second clip to read those
// bytes into. GetClipReadBenchData does this on its first call, and its started flag tells the
// read benchmark whether the bytes can be used. Both benchmarks report the stored size as bytes
// processed, so their rates compare directly.
constexpr int kCurveCount = 100;
constexpr int kKeyCount = 100;

struct ClipReadBenchData
{
    // Stays false if the object model does not start or the writer does not complete.
    bool started = false;
    dynamic_array<uint8_t> stored{kMemTempAlloc};
    AnimationClip* target = nullptr;
};

ClipReadBenchData& GetClipReadBenchData()
{
    static ClipReadBenchData* data = [] {
        // Never deleted, so the data lasts until the process ends.
        auto* made = new ClipReadBenchData();
        InitializeBaseObjectModule();
        AnimationClip* clip = StartObjectModelClasses() ? NewRegisteredObject<AnimationClip>() : nullptr;
        if (!clip)
            return made;
        clip->SetLegacy(true);
        for (int c = 0; c < kCurveCount; ++c)
        {
            AnimationCurve curve;
            for (int k = 0; k < kKeyCount; ++k)
            {
                // The values run through 0 to 12 and differ by curve: key 3 of curve 2 gets (21 +
                // 2) % 13 = 10.
                Keyframe key(float(k) / 30.0f, float((k * 7 + c) % 13));
                key.inSlope = key.outSlope = float(k % 5) - 2.0f;
                curve.GetKeysForEditing().push_back(key);
            }
            // Path and class are the same for all curves, so the attribute name is what tells them
            // apart.
            const std::string attribute = "m_Value" + std::to_string(c);
            clip->AddFloatCurve(curve, core::string("Body/Arm"), Renderer::GetClassType(), core::string(attribute.c_str()), PPtr<KavexScript>());
        }
        BinaryWriteTransfer writer(0, made->stored);
        clip->VirtualTransfer(writer);
        made->started = writer.CompleteWriting();
        made->target = NewRegisteredObject<AnimationClip>();
        return made;
    }();
    return *data;
}

void BM_AnimationClipBinaryRead(benchmark::State& state)
{
    ClipReadBenchData& data = GetClipReadBenchData();
    if (!data.started)
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    for (auto _ : state)
    {
        // A new reader for each iteration starts again at the first stored byte.
        BinaryReadTransfer reader(0, data.stored.data(), data.stored.size());
        data.target->VirtualTransfer(reader);
        benchmark::DoNotOptimize(data.target->GetFloatCurves().data());
        // Each read makes the empty compiled clip anew in the clip's chain.
        data.target->ReleaseMuscleClip();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.stored.size()));
}
BENCHMARK(BM_AnimationClipBinaryRead);

void BM_AnimationClipBaselineMemcpy(benchmark::State& state)
{
    ClipReadBenchData& data = GetClipReadBenchData();
    // Allocated before the loop, so only the copying is timed.
    std::vector<uint8_t> copy(data.stored.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), data.stored.data(), data.stored.size());
        benchmark::DoNotOptimize(copy.data());
        // Makes the compiler treat the copied bytes as used, so it cannot drop the repeated
        // copies.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.stored.size()));
}
BENCHMARK(BM_AnimationClipBaselineMemcpy);
} // namespace
