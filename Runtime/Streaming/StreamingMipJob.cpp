/*
 * Decides which mip of each texture to keep, from the renderers' distances to the cameras and a
 * memory budget, and lists the textures to load or drop. Mip 0 is full detail and higher numbers
 * are smaller. One run evaluates a single slice of the renderers, merges the slices into desired
 * mips, adjusts those to the budget and compares the outcome with what is loaded. The order
 * matters: later steps read the mips and the sort order that earlier ones leave in the shared
 * results. The job gives up its references to data and results when it ends.
 */
#include "Runtime/Streaming/StreamingMipJob.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Streaming/TextureStreamingData.h"
#include "Runtime/Streaming/TextureStreamingResults.h"

namespace
{
constexpr float kStreamingNearDistance = 1e-6f;
constexpr float kStreamingMinDensity = 1e-6f;
// 2^24 - 1, the largest metric that fits below the priority byte of the sort key.
constexpr double kStreamingMaxSortMetric = 16777215.0;
// Mips stop being reduced past this level: levels above 8 hold no tracked memory.
constexpr uint8_t kStreamingMaxBudgetMip = 7;
constexpr uint8_t kStreamingUnforcedMip = 127;

// The mip a texture starts every evaluation from: its clamped forced mip, the
// maximum reduction while some renderer uses it, else full detail.
uint8_t InitialStreamingMip(const TextureStreamingData& data, int32_t index, uint8_t minMip, uint8_t maxMip)
{
    const TextureStreamingRecord& record = data.GetTexture(index);
    const int32_t forced = data.IsTextureValid(index) && record.HasForcedMip() ? record.forcedMip : kStreamingUnforcedMip;
    // Evaluation only ever lowers the mip, so a texture in use must start at the top: 127 is cut
    // to maxMip below. With a range of 0 to 6, an unforced texture starts at 6 when referenced and
    // at 0 when not, and one forced to 2 starts at 2.
    const int32_t start = (record.IsReferenced() || forced != kStreamingUnforcedMip) ? forced : minMip;
    return uint8_t(std::max<int32_t>(minMip, std::min<int32_t>(start, maxMip)));
}

// Data and results can hold different numbers of textures; the smaller count keeps an index valid
// in both.
int32_t StreamingTextureCount(const StreamingMipJobData& job)
{
    return std::min(job.data->GetTextureCount(), job.results->GetTextureCount());
}

// The mip range of the job; a maximum below the minimum is raised to it.
void StreamingMipRange(const StreamingMipJobData& job, uint8_t& minMip, uint8_t& maxMip)
{
    minMip = std::min<uint8_t>(job.minMip, kStreamingMipMask);
    maxMip = std::max<uint8_t>(minMip, std::min<uint8_t>(job.maxMip, kStreamingMipMask));
}

uint64_t StreamingBytes(int64_t value)
{
    // A negative sum would turn into a huge unsigned figure, so it is reported as 0.
    return value > 0 ? uint64_t(value) : 0;
}
} // namespace

StreamingCameraParams MakeStreamingCameraParams(const Camera& camera)
{
    StreamingCameraParams params{};
    params.position = camera.GetPosition();
    params.fieldOfView = camera.GetFov();
    const float height = camera.GetScreenViewportRect().height;
    // Converting a NaN or an oversized float to an integer is undefined, so a non-finite height
    // becomes 0 and the rest is clamped first.
    params.pixelHeight = std::isfinite(height) ? int32_t(std::clamp(height, 0.0f, 1048576.0f)) : 0;
    params.mipBias = 0.0f;
    params.aspect = camera.GetAspect();
    return params;
}

// Precomputes the camera's part of the mip formula. The scale is squared to match squared
// distances, which spares a square root per renderer. A height of 1080 with a 90 degree view gives
// 540 / tan(45°) = 540, squared 291600; an aspect of 16:9 raises that to 518400.
StreamingCameraValues MakeStreamingCameraValues(const StreamingCameraParams& camera)
{
    StreamingCameraValues values;
    values.position = camera.position;
    const float halfHeight = float(camera.pixelHeight) * 0.5f;
    const float scale = halfHeight / std::tan(camera.fieldOfView * kDegreesToRadians * 0.5f);
    values.pixelScale = scale * scale;
    if (camera.aspect > 1.0f)
        values.pixelScale *= camera.aspect;
    values.mipBias = camera.mipBias;
    return values;
}

// Measures, per axis, how far the point lies outside the box, and 0 when it is within. For a box
// at the origin with extent 1, the point (4, 0, 5) gives 3, 0 and 4, so 25.
float SquaredDistanceToBounds(const Vector3f& point, const AABB& bounds)
{
    const float dx = std::max(std::fabs(point.x - bounds.m_Center.x) - bounds.m_Extent.x, 0.0f);
    const float dy = std::max(std::fabs(point.y - bounds.m_Center.y) - bounds.m_Extent.y, 0.0f);
    const float dz = std::max(std::fabs(point.z - bounds.m_Center.z) - bounds.m_Extent.z, 0.0f);
    return dx * dx + dy * dy + dz * dz;
}

// Halving the logarithm undoes the squaring of the distance, so doubling the distance adds one
// mip. At squared distance 100 with 1048576 texels, density 1 and pixel scale 291600, the ratio is
// about 360, half its log2 about 4.2, and the mip 4; at distance 20 it is 5.
uint8_t ComputeDesiredMip(float squaredDistance, float texelCount, float areaDensity, const StreamingCameraValues& camera, uint8_t minMip,
                          uint8_t maxMip)
{
    float mip = 0.0f;
    // A camera inside the bounds has distance 0, whose logarithm is minus infinity; the finite
    // test below would turn that into the most reduced mip instead of the sharpest. The negated
    // comparison sends a NaN distance on to that test.
    if (!(squaredDistance < kStreamingNearDistance))
    {
        // A missing or tiny density counts as 1, which keeps the divisor away from zero.
        const float density = areaDensity < kStreamingMinDensity ? 1.0f : areaDensity;
        mip = std::floor(0.5f * std::log2(squaredDistance * texelCount / (density * camera.pixelScale)) + camera.mipBias);
        // A camera without pixels or with a 180° view divides by zero: the most reduced mip, never an undefined conversion.
        if (!std::isfinite(mip))
            return maxMip;
    }
    return uint8_t(std::clamp(mip, float(minMip), float(maxMip)));
}

// Smaller keys matter more: higher priority first, then the nearer texture. Priority 127 gives a
// top byte of 0 and -128 gives 255. Priority 0 with metric 25 gives 0x7F000019. Fractions of the
// metric are cut off, and FLT_MAX or NaN takes the largest metric.
uint32_t ComputeStreamingSortKey(int8_t priority, float metric)
{
    const double clamped = metric < kStreamingMaxSortMetric ? std::max(double(metric), 0.0) : kStreamingMaxSortMetric;
    return (uint32_t(127 - int32_t(priority)) << 24) | uint32_t(clamped);
}

// Resets the job's own slice before it is evaluated, since evaluation takes minimums and old
// values would otherwise persist. The other slices keep their earlier results for the merge.
void InitializeStreamingSlice(StreamingMipJobData& job)
{
    uint8_t minMip, maxMip;
    StreamingMipRange(job, minMip, maxMip);
    dynamic_array<StreamingSliceEntry>& slice = job.results->GetSlice(job.slice);
    const int32_t count = std::min<int32_t>(StreamingTextureCount(job), int32_t(slice.size()));
    for (int32_t i = 0; i < count; ++i)
        slice[i] = StreamingSliceEntry{FLT_MAX, InitialStreamingMip(*job.data, i, minMip, maxMip)};
}

void EvaluateStreamingSlice(StreamingMipJobData& job)
{
    uint8_t minMip, maxMip;
    StreamingMipRange(job, minMip, maxMip);
    const TextureStreamingData& data = *job.data;
    dynamic_array<StreamingSliceEntry>& slice = job.results->GetSlice(job.slice);
    const int32_t textureCount = std::min<int32_t>(StreamingTextureCount(job), int32_t(slice.size()));
    const int32_t perFrame = job.results->GetRenderersPerFrame();
    const int32_t rendererCount = data.GetRendererCount();
    int64_t first = 0;
    int64_t last = rendererCount;
    // With 100 renderers per frame and 250 in total, slice 2 covers 200 to 249. A slice past the
    // end has an empty range, and without a per-frame limit the slice covers all renderers. The
    // 64-bit product cannot overflow.
    if (perFrame > 0)
    {
        first = int64_t(job.slice) * perFrame;
        last = std::min<int64_t>(rendererCount, first + perFrame);
    }

    dynamic_array<StreamingCameraValues> cameras(kMemTempJobAlloc);
    cameras.reserve(job.cameras.size());
    for (const StreamingCameraParams& camera : job.cameras)
        cameras.push_back(MakeStreamingCameraValues(camera));

    for (int64_t j = first; j < last; ++j)
    {
        const RendererStreamingRecord& renderer = data.GetRenderer(int32_t(j));
        const RendererTextureEntry* entries = data.GetEntries(renderer);
        const uint32_t entryCount = entries ? renderer.GetEntryCount() : 0;
        for (const StreamingCameraValues& camera : cameras)
        {
            const float distance = SquaredDistanceToBounds(camera.position, renderer.worldBounds);
            for (uint32_t e = 0; e < entryCount; ++e)
            {
                const int32_t t = entries[e].textureIndex;
                // A renderer's entry may name a texture that is no longer valid or has no slot in
                // this slice.
                if (t < 0 || t >= textureCount || !data.IsTextureValid(t))
                    continue;
                const TextureStreamingRecord& texture = data.GetTexture(t);
                StreamingSliceEntry& out = slice[t];
                if (texture.HasForcedMip())
                {
                    // A forced mip ignores distance. Its metric stays FLT_MAX, so this slice does
                    // not move the texture forward within its priority.
                    out = StreamingSliceEntry{FLT_MAX, uint8_t(std::clamp<int32_t>(texture.forcedMip, minMip, maxMip))};
                    continue;
                }
                const uint8_t mip =
                    ComputeDesiredMip(distance, texture.texelCount, entries[e].uvDensity * renderer.areaScale, camera, minMip, maxMip);
                // The sharpest mip that any renderer and camera ask for wins. Mip and metric are
                // reduced separately and may come from different renderers.
                out.mip = std::min(out.mip, mip);
                out.metric = std::min(out.metric, distance);
            }
        }
    }
}

// Combines the slices by minimum, so renderers evaluated in earlier runs still count although this
// run renewed just one slice. A start mip of 6 with slice values 6, 2 and 4 gives 2. The budget
// mip starts out equal to the desired one.
void MergeSliceResults(StreamingMipJobData& job)
{
    uint8_t minMip, maxMip;
    StreamingMipRange(job, minMip, maxMip);
    TextureStreamingResults& results = *job.results;
    dynamic_array<TextureMipResult>& out = results.GetResults();
    const int32_t count = StreamingTextureCount(job);
    for (int32_t i = 0; i < count; ++i)
    {
        const uint8_t initial = InitialStreamingMip(*job.data, i, minMip, maxMip);
        out[i] = TextureMipResult{FLT_MAX, initial, initial, 0};
    }
    for (int32_t s = 0; s < results.GetSliceCount(); ++s)
    {
        const dynamic_array<StreamingSliceEntry>& slice = results.GetSlice(s);
        const int32_t sliceCount = std::min<int32_t>(count, int32_t(slice.size()));
        for (int32_t i = 0; i < sliceCount; ++i)
        {
            TextureMipResult& result = out[i];
            result.metric = std::min(result.metric, slice[i].metric);
            const uint8_t mip = std::min(result.desiredMip, slice[i].mip);
            result.desiredMip = mip;
            result.budgetMip = mip;
        }
    }
}

// Sums the memory figures, sorts the textures by importance, then either reduces mips to meet the
// budget or uses spare room to keep sharper ones. The sort order must be written before either
// step, as both walk it.
void ApplyMemoryBudget(StreamingMipJobData& job)
{
    const TextureStreamingData& data = *job.data;
    TextureStreamingResults& results = *job.results;
    dynamic_array<TextureMipResult>& out = results.GetResults();
    const int32_t count = StreamingTextureCount(job);
    int64_t full = 0, desired = 0, loaded = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (!data.IsTextureValid(i))
            continue;
        const TextureStreamingRecord& texture = data.GetTexture(i);
        full += texture.MipMemory(0);
        desired += texture.MipMemory(out[i].desiredMip);
        loaded += texture.MipMemory(texture.GetLoadedMip());
    }
    // The cap leaves headroom so that adding texture memory does not overflow the signed sums.
    const int64_t nonStreaming = int64_t(std::min<uint64_t>(job.nonStreamingMemory, INT64_MAX / 4));
    job.figures.nonStreaming = uint64_t(nonStreaming);
    job.figures.budget = job.memoryBudget;
    job.figures.full = StreamingBytes(full + nonStreaming);
    job.figures.desired = StreamingBytes(desired + nonStreaming);
    job.figures.loaded = StreamingBytes(loaded + nonStreaming);

    // Sorting keys with their index in the low half sorts as fast as the keys
    // alone; equal keys then keep record order.
    dynamic_array<uint64_t> keyed(kMemTempJobAlloc);
    keyed.resize_uninitialized(uint64_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        out[i].sortKey = ComputeStreamingSortKey(data.GetTexture(i).priority, out[i].metric);
        keyed[i] = (uint64_t(out[i].sortKey) << 32) | uint32_t(i);
    }
    std::sort(keyed.begin(), keyed.end());
    dynamic_array<int32_t>& order = results.GetSortOrder();
    // The cast drops the key and leaves the index: 0x7F00001900000003 becomes 3.
    for (int32_t i = 0; i < count; ++i)
        order[i] = int32_t(uint32_t(keyed[i]));

    int64_t total = desired + nonStreaming;
    // A budget of INT64_MAX or more counts as unlimited; testing that first keeps the signed cast
    // valid.
    if (job.memoryBudget < uint64_t(INT64_MAX) && total > int64_t(job.memoryBudget))
        total = ReduceToBudget(job, total);
    else
        total = KeepLoadedMipsWithinBudget(job, total);
    job.figures.afterBudget = StreamingBytes(total);
}

// Sweeps from the least important texture, reducing each eligible one by one mip per sweep until
// the total fits. The priority threshold starts at the lowest priority and rises by one per sweep,
// so with priorities 0 and 2 the first two sweeps touch just priority 0 and the third touches
// both. The returned total can still exceed the budget when nothing more can be reduced.
int64_t ReduceToBudget(StreamingMipJobData& job, int64_t total)
{
    uint8_t minMip, maxMip;
    StreamingMipRange(job, minMip, maxMip);
    const TextureStreamingData& data = *job.data;
    dynamic_array<TextureMipResult>& out = job.results->GetResults();
    const dynamic_array<int32_t>& order = job.results->GetSortOrder();
    const int32_t count = StreamingTextureCount(job);
    const int64_t budget = int64_t(job.memoryBudget);

    // 256 lies above any 8-bit priority, so the first texture replaces it.
    int32_t threshold = 256;
    for (int32_t i = 0; i < data.GetTextureCount(); ++i)
        threshold = std::min<int32_t>(threshold, data.GetTexture(i).priority);

    while (total > budget)
    {
        bool noted = false;
        const int64_t before = total;
        for (int32_t k = count - 1; k >= 0 && total > budget; --k)
        {
            const int32_t i = order[k];
            TextureMipResult& result = out[i];
            if (result.budgetMip > kStreamingMaxBudgetMip || !data.IsTextureValid(i))
                continue;
            const TextureStreamingRecord& texture = data.GetTexture(i);
            if (texture.priority > threshold)
            {
                // Remembers that a texture was held back by its priority, so another sweep with a
                // higher threshold may still free memory.
                noted = true;
                continue;
            }
            if (result.budgetMip >= maxMip)
                continue;
            const uint8_t previous = result.budgetMip++;
            total += texture.MipMemory(result.budgetMip) - texture.MipMemory(previous);
        }
        // Nothing was held back and nothing was freed, so further sweeps could not help.
        if (!noted && total == before)
            break;
        ++threshold;
    }
    return total;
}

// Lets textures keep a sharper mip that was already requested, most important first, which avoids
// dropping data that still fits. With a budget of 100 and a total of 90, a mip costing 8 more is
// kept; one costing another 4 would reach 102 and ends the walk.
int64_t KeepLoadedMipsWithinBudget(StreamingMipJobData& job, int64_t total)
{
    const TextureStreamingData& data = *job.data;
    dynamic_array<TextureMipResult>& out = job.results->GetResults();
    const dynamic_array<int32_t>& order = job.results->GetSortOrder();
    const int32_t count = StreamingTextureCount(job);
    const int64_t budget = job.memoryBudget < uint64_t(INT64_MAX) ? int64_t(job.memoryBudget) : INT64_MAX;
    for (int32_t k = 0; k < count; ++k)
    {
        const int32_t i = order[k];
        if (!data.IsTextureValid(i))
            continue;
        const TextureStreamingRecord& texture = data.GetTexture(i);
        const uint8_t requested = texture.GetRequestedMip();
        if (requested == kStreamingUnforcedMip || requested >= out[i].budgetMip)
            continue;
        const int64_t next = total + texture.MipMemory(requested) - texture.MipMemory(out[i].budgetMip);
        // Stops instead of trying cheaper textures further on, so a less important one does not
        // take the room ahead of this one.
        if (next > budget)
            break;
        out[i].budgetMip = requested;
        total = next;
    }
    return total;
}

// Walks the sort order from both ends: loads come from the important end, drops from the other. A
// drop is listed when the next load does not fit, and leftover drops follow once the loads run
// out. The list array is not resized, so its size limits the entries.
void BuildLoadList(StreamingMipJobData& job)
{
    const TextureStreamingData& data = *job.data;
    TextureStreamingResults& results = *job.results;
    const dynamic_array<TextureMipResult>& out = results.GetResults();
    const dynamic_array<int32_t>& order = results.GetSortOrder();
    dynamic_array<int32_t>& list = results.GetLoadList();
    const int32_t count = StreamingTextureCount(job);

    // Textures with a load in flight are left out here and in isDrop, so no second change is
    // queued on top of the first.
    auto isLoad = [&](int32_t i) {
        const TextureStreamingRecord& texture = data.GetTexture(i);
        return data.IsTextureValid(i) && !texture.HasLoadInFlight() && out[i].budgetMip < texture.GetLoadedMip();
    };
    auto isDrop = [&](int32_t i) {
        const TextureStreamingRecord& texture = data.GetTexture(i);
        return data.IsTextureValid(i) && !texture.HasLoadInFlight() && texture.GetLoadedMip() < out[i].budgetMip;
    };

    int64_t loaded = 0, inFlight = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (!data.IsTextureValid(i))
            continue;
        const TextureStreamingRecord& texture = data.GetTexture(i);
        loaded += texture.MipMemory(texture.GetLoadedMip());
        // The change that a pending load will bring is reserved now, so the same room is not given
        // out twice.
        if (texture.HasLoadInFlight())
            inFlight += texture.MipMemory(texture.GetRequestedMip()) - texture.MipMemory(texture.GetLoadedMip());
    }
    const int64_t budget = job.memoryBudget < uint64_t(INT64_MAX / 4) ? int64_t(job.memoryBudget) : INT64_MAX / 4;
    const int64_t nonStreaming = int64_t(std::min<uint64_t>(job.nonStreamingMemory, INT64_MAX / 4));
    // Can be negative when more is loaded than the budget allows; drops then come before any load
    // that costs memory.
    int64_t free = budget - (loaded + nonStreaming) - inFlight;

    int32_t loadAt = 0;
    while (loadAt < count && !isLoad(order[loadAt]))
        ++loadAt;
    int32_t dropAt = count - 1;
    while (dropAt >= 0 && !isDrop(order[dropAt]))
        --dropAt;

    const int32_t capacity = std::min<int32_t>(count, int32_t(list.size()));
    int32_t appended = 0;
    while (appended < capacity)
    {
        if (loadAt < count)
        {
            const int32_t i = order[loadAt];
            const TextureStreamingRecord& texture = data.GetTexture(i);
            const int64_t cost = texture.MipMemory(out[i].budgetMip) - texture.MipMemory(texture.GetLoadedMip());
            // With 10 free, a load costing 30 and drops worth 15 each, two drops raise the room to
            // 40, then the load is listed and leaves 10. Once no drops remain, loads are listed
            // even without room.
            if (cost <= free || dropAt < 0)
            {
                list[appended++] = i;
                free -= cost;
                do
                    ++loadAt;
                while (loadAt < count && !isLoad(order[loadAt]));
                continue;
            }
        }
        // A remaining load would have been taken above when no drops were left, so both ends are
        // exhausted here.
        if (dropAt < 0)
            break;
        const int32_t i = order[dropAt];
        const TextureStreamingRecord& texture = data.GetTexture(i);
        list[appended++] = i;
        free += texture.MipMemory(texture.GetLoadedMip()) - texture.MipMemory(out[i].budgetMip);
        do
            --dropAt;
        while (dropAt >= 0 && !isDrop(order[dropAt]));
    }
    results.SetLoadListCount(appended);
}

// Runs the steps in their required order, then releases data and results whether or not the steps
// ran. Clearing the pointers makes a second run on the same job do nothing. The job structure
// itself is not freed.
void StreamingMipJob(StreamingMipJobData* job)
{
    if (job->data && job->results && job->results->GetSliceCount() > 0)
    {
        // A slice index outside the current slice count restarts at 0, which exists because the
        // count was checked above.
        if (job->slice < 0 || job->slice >= job->results->GetSliceCount())
            job->slice = 0;
        InitializeStreamingSlice(*job);
        EvaluateStreamingSlice(*job);
        MergeSliceResults(*job);
        ApplyMemoryBudget(*job);
        BuildLoadList(*job);
    }
    if (job->data)
        job->data->Release();
    job->data = nullptr;
    if (job->results)
        job->results->Release();
    job->results = nullptr;
}

void StreamingMipJobFunc(void* userData)
{
    StreamingMipJob(static_cast<StreamingMipJobData*>(userData));
}
