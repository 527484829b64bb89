// The temporary pool against a plain hash map, and render-target activation's
// allocations, in one run. Goals: 10,000 get/release pairs of a parked
// temporary cost at most 2x 10,000 lookups and inserts in a std::unordered_map
// keyed by the same 48 bytes; SetActive between two created textures
// allocates nothing.
#include <benchmark/benchmark.h>
#include <cstring>
#include <unordered_map>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/ObjectModelStart.h"

namespace
{
constexpr int32_t kPairs = 10000;

// The null device formats a log line for every call it is given; a back end
// takes sampler states without one. The pool's own work is what is measured.
class QuietDevice : public GfxDeviceNull
{
public:
    void SetTextureParams(TextureID, const GfxTextureSamplerParams&) override {}
};

bool Start()
{
    static const bool sStarted = [] {
        InitializeBaseObjectModule();
        if (!StartObjectModelClasses())
            return false;
        FillNullDeviceCaps();
        GfxDeviceNull* device = new QuietDevice();
        // The null device's log is for tests; a real device formats no lines.
        device->SetLogging(false);
        SetRealGfxDevice(device);
        SetGfxDevice(device);
        RenderBufferManager::InitializeClass();
        return true;
    }();
    return sStarted;
}

struct DescHash
{
    size_t operator()(const RenderTextureDesc& desc) const { return RenderTextureDescHash()(desc); }
};

int64_t LiveAllocations()
{
    MemoryManager& manager = *GetMemoryManager();
    int64_t count = 0;
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
        count += manager.GetAllocatorByIndex(i)->GetNumberOfAllocations();
    return count;
}

void BM_TempBufferGetRelease(benchmark::State& state)
{
    if (!Start())
        return state.SkipWithError("the engine did not start");
    RenderBufferManager& pool = *RenderBufferManager::Get();
    // Other descriptors parked beside it, as in a frame.
    for (int32_t i = 1; i <= 16; ++i)
        pool.ReleaseTempBuffer(pool.GetTempBuffer(64 * i, 64, 1, 0, 8, 0, 1, 0));
    RenderTextureDesc desc = MakeTempBufferDesc(256, 256, 1, 2, 8, 0, 1, 0);
    pool.ReleaseTempBuffer(pool.GetTempBufferFromDesc(desc));
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kPairs; ++i)
        {
            RenderTextureDesc request = desc;
            RenderTexture* texture = pool.GetTempBufferFromDesc(request);
            pool.ReleaseTempBuffer(texture);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_TempBufferGetRelease)->Unit(benchmark::kMicrosecond);

// The baseline: one lookup and one insert of the same 48-byte key per pair.
void BM_UnorderedMapLookupInsert(benchmark::State& state)
{
    std::unordered_map<RenderTextureDesc, int32_t, DescHash> map;
    for (int32_t i = 1; i <= 16; ++i)
        map.emplace(MakeTempBufferDesc(64 * i, 64, 1, 0, 8, 0, 1, 0), i);
    const RenderTextureDesc desc = MakeTempBufferDesc(256, 256, 1, 2, 8, 0, 1, 0);
    for (auto _ : state)
    {
        for (int32_t i = 0; i < kPairs; ++i)
        {
            RenderTextureDesc request = desc;
            auto found = map.find(request);
            benchmark::DoNotOptimize(found);
            if (found != map.end())
                map.erase(found);
            map.emplace(request, i);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_UnorderedMapLookupInsert)->Unit(benchmark::kMicrosecond);

void BM_SetActiveBetweenTwoTextures(benchmark::State& state)
{
    if (!Start())
        return state.SkipWithError("the engine did not start");
    RenderTexture* a = NewRegisteredObject<RenderTexture>();
    RenderTexture* b = NewRegisteredObject<RenderTexture>();
    a->Create();
    b->Create();
    RenderTexture::SetActive(a, 0, -1, 0, 0);
    int64_t allocations = 0;
    for (auto _ : state)
    {
        const int64_t before = LiveAllocations();
        const uint64_t bytesBefore = GetMemoryManager()->GetTotalAllocatedMemory();
        for (int32_t i = 0; i < 1000; ++i)
        {
            RenderTexture::SetActive(b, 0, -1, 0, 0);
            RenderTexture::SetActive(a, 0, -1, 0, 0);
        }
        allocations += LiveAllocations() - before;
        allocations += GetMemoryManager()->GetTotalAllocatedMemory() != bytesBefore ? 1 : 0;
    }
    state.counters["allocations"] = double(allocations);
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    DestroySingleObject(a);
    DestroySingleObject(b);
}
BENCHMARK(BM_SetActiveBetweenTwoTextures)->Unit(benchmark::kMicrosecond);
} // namespace
