// One streaming job over 4,096 textures and 2,048 renderers (two entries
// each, one camera, every renderer in the slice) against a plain loop that
// computes the same per-entry mips and sorts the 4,096 keys with std::sort,
// in one run. Goal: the job costs at most 3x the loop.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Streaming/StreamingMipJob.h"
#include "Runtime/Streaming/TextureStreamingData.h"
#include "Runtime/Streaming/TextureStreamingResults.h"

namespace
{
// Equals kRenderers * kEntriesPerRenderer, so every texture is named by exactly one renderer
// entry: renderer r uses textures 2r and 2r + 1, up to 4095 for r = 2047. Changing one of the
// three constants alone leaves textures unused or shared.
constexpr int32_t kTextures = 4096;
constexpr int32_t kRenderers = 2048;
constexpr int32_t kEntriesPerRenderer = 2;
// Upper mip limit for both sides: the job takes it as its range, and the loop clamps to it and
// uses it as its starting value.
constexpr uint8_t kMaxMip = 6;

struct StreamingBenchRenderer
{
    AABB bounds;
    RendererTextureEntry entries[kEntriesPerRenderer];
};

// The same scene for both sides.
struct StreamingBenchScene
{
    std::vector<StreamingBenchRenderer> renderers;
    std::vector<float> texelCounts;
    std::vector<int8_t> priorities;
    StreamingCameraParams camera{};

    StreamingBenchScene()
    {
        for (int32_t t = 0; t < kTextures; ++t)
        {
            // Edge lengths cycle through 64, 128, 256, 512 and 1024; t = 7 gives 64 << 2 = 256, so
            // 65,536 texels. BM_StreamingJob repeats this expression when it adds textures, so the
            // two must change together.
            const int32_t size = 64 << (t % 5);
            texelCounts.push_back(float(size) * float(size));
            priorities.push_back(int8_t(t % 3));
        }
        for (int32_t r = 0; r < kRenderers; ++r)
        {
            StreamingBenchRenderer renderer;
            // Lays the renderers out in rows of 64, 4 units apart in x and 6 in z: r = 130 is
            // column 2 of row 2, at (8, 0, 12).
            renderer.bounds = AABB(Vector3f(float(r % 64) * 4.0f, 0.0f, float(r / 64) * 6.0f), Vector3f(1, 1, 1));
            renderer.entries[0] = RendererTextureEntry{(r * 2) % kTextures, 1.0f};
            renderer.entries[1] = RendererTextureEntry{(r * 2 + 1) % kTextures, 0.5f};
            renderers.push_back(renderer);
        }
        camera.position = Vector3f(100.0f, 2.0f, -10.0f);
        camera.fieldOfView = 60.0f;
        camera.pixelHeight = 1080;
        camera.aspect = 16.0f / 9.0f;
    }
};

// Built on the first call and read-only afterwards, so both benchmarks measure identical input and
// neither pays for building it inside its timed loop.
const StreamingBenchScene& SharedStreamingScene()
{
    static const StreamingBenchScene sScene;
    return sScene;
}

void BM_StreamingJob(benchmark::State& state)
{
    const StreamingBenchScene& scene = SharedStreamingScene();
    TextureStreamingData* data = TextureStreamingData::Create(kMemTextureStreaming);
    TextureStreamingResults* results = TextureStreamingResults::Create(kMemTextureStreaming);
    // Textures are added in scene order and before the renderers, because the renderer entries
    // refer to them by index.
    for (int32_t t = 0; t < kTextures; ++t)
        data->AddTexture(64 << (t % 5), 64 << (t % 5), kTexFormatRGBA32, kStreamingNoForcedMip, scene.priorities[t], uint8_t(t % 4));
    for (const StreamingBenchRenderer& renderer : scene.renderers)
    {
        const int32_t index = data->AddRenderer();
        data->GetRenderer(index).worldBounds = renderer.bounds;
        data->AllocateRendererEntries(index, kEntriesPerRenderer, renderer.entries);
        for (const RendererTextureEntry& entry : renderer.entries)
            data->GetTexture(entry.textureIndex).SetReferenced(true);
    }
    data->UpdateValidFlags();
    // The slice is as large as the renderer count, which is why every iteration can run slice 0
    // and still cover the whole scene.
    results->SetRenderersPerFrame(kRenderers);
    results->SetMipRange(0, kMaxMip);
    results->Resize(kTextures, kRenderers);
    results->SetLoadListCapacity(1024);
    StreamingMipJobData job;
    job.cameras.push_back(scene.camera);
    job.minMip = 0;
    job.maxMip = kMaxMip;
    job.memoryBudget = 256ull << 20;
    for (auto _ : state)
    {
        // The releases after the loop happen once and balance only the two Create calls, so the
        // references taken here on each iteration are the job's to give up.
        data->Retain();
        results->Retain();
        job.data = data;
        job.results = results;
        job.slice = 0;
        StreamingMipJob(&job);
        benchmark::DoNotOptimize(results->GetLoadListCount());
    }
    data->Release();
    results->Release();
}
BENCHMARK(BM_StreamingJob)->Unit(benchmark::kMicrosecond);

// The baseline: the per-entry mips straight from the formula, then the keys sorted.
void BM_PlainMipLoopAndSort(benchmark::State& state)
{
    const StreamingBenchScene& scene = SharedStreamingScene();
    const float halfHeight = float(scene.camera.pixelHeight) * 0.5f;
    // Multiplying degrees by pi / 360 gives half the field of view in radians. For 60 degrees and
    // 1080 pixels this is 540 / tan(30°), about 935.3, and pixelScale becomes about 1,555,200.
    const float scale = halfHeight / std::tan(scene.camera.fieldOfView * 3.14159265358979323846f / 360.0f);
    const float pixelScale = scale * scale * scene.camera.aspect;
    std::vector<uint8_t> mips(kTextures);
    std::vector<float> metrics(kTextures);
    std::vector<uint32_t> keys(kTextures);
    for (auto _ : state)
    {
        // Both arrays are folded with std::min below, so they must restart from their upper limits
        // on each iteration, or results of the previous one would carry over.
        std::fill(mips.begin(), mips.end(), kMaxMip);
        std::fill(metrics.begin(), metrics.end(), FLT_MAX);
        for (const StreamingBenchRenderer& renderer : scene.renderers)
        {
            const Vector3f& p = scene.camera.position;
            // Distance along one axis from the camera to the box surface, or 0 when the camera
            // lies within the box's span. With the camera at x = 100, a center of 8 and an extent
            // of 1, dx is 91.
            const float dx = std::max(std::fabs(p.x - renderer.bounds.m_Center.x) - renderer.bounds.m_Extent.x, 0.0f);
            const float dy = std::max(std::fabs(p.y - renderer.bounds.m_Center.y) - renderer.bounds.m_Extent.y, 0.0f);
            const float dz = std::max(std::fabs(p.z - renderer.bounds.m_Center.z) - renderer.bounds.m_Extent.z, 0.0f);
            const float distance = dx * dx + dy * dy + dz * dz;
            for (const RendererTextureEntry& entry : renderer.entries)
            {
                const int32_t t = entry.textureIndex;
                float mip = 0.0f;
                // The distance is squared, and the factor 0.5 before log2 takes the root. For
                // 1600, a 1024x1024 texture and density 1, 1600 * 1048576 / 1555200 is about 1079,
                // half its log2 is about 5.04, and the mip is 5. Near-zero distances keep mip 0
                // and avoid log2(0).
                if (distance >= 1e-6f)
                    mip = std::floor(0.5f * std::log2(distance * scene.texelCounts[t] / (entry.uvDensity * pixelScale)));
                // Infinity or NaN, as a zero uvDensity would give, falls back to the smallest mip;
                // converting such a value to uint8_t would be undefined.
                const uint8_t clamped = std::isfinite(mip) ? uint8_t(std::clamp(mip, 0.0f, float(kMaxMip))) : kMaxMip;
                mips[t] = std::min(mips[t], clamped);
                metrics[t] = std::min(metrics[t], distance);
            }
        }
        // The top byte holds 127 - priority, so a higher priority gives a smaller key, and the low
        // 24 bits hold the squared distance. The cap of 16777215 (2^24 - 1) keeps distance out of
        // the priority byte: priority 2 at distance 82 gives (125 << 24) | 82.
        for (int32_t t = 0; t < kTextures; ++t)
            keys[t] = (uint32_t(127 - scene.priorities[t]) << 24) | uint32_t(std::min(double(metrics[t]), 16777215.0));
        // Ascending order puts the highest priority first and, within one priority, the nearest
        // texture first.
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
        benchmark::DoNotOptimize(mips.data());
    }
}
BENCHMARK(BM_PlainMipLoopAndSort)->Unit(benchmark::kMicrosecond);
} // namespace
