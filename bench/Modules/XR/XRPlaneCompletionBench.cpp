// The plane kind's completion of a report of 1000 known planes, each updated
// and with a reported boundary of four points (the reported-id set, the
// known-plane and boundary updates, no event handler), against std::unordered_map
// and std::unordered_set with the same ids and XXH32 hash doing the same
// inserts, look-ups and copies.
#include <benchmark/benchmark.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "Modules/XR/Subsystems/Plane/XRPlaneSubsystem.h"

namespace
{
// MakeBenchReport builds one report that both benchmarks apply again and again, with every plane
// already known before timing starts. The baseline works in two steps: it first filters the ids
// and collects the indices of updated planes, then copies those planes and their boundaries into
// its maps. The other benchmark hands the whole report to ApplyReport. Both count planes as items,
// so the times compare per plane.
constexpr uint32_t kBenchPlaneCount = 1000;

struct StdIdHash
{
    // Delegates to the subsystem's hash, so a difference in time comes from the containers and not
    // from the hashing.
    size_t operator()(const XRTrackableId& id) const { return XRTrackableIdHash()(id); }
};

XRPlaneReport MakeBenchReport()
{
    XRPlaneReport report;
    report.planes.resize_zeroed(kBenchPlaneCount);
    for (uint32_t i = 0; i < kBenchPlaneCount; ++i)
    {
        XRPlaneData& plane = report.planes[i];
        // The index in the second half alone makes each id unique. The product spreads the first
        // half over 64 bits by wrapping, and i + 1 keeps it from being zero for the first plane.
        plane.id = XRTrackableId{0x9E3779B97F4A7C15ull * (i + 1), i};
        plane.poseRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        plane.size = Vector2f(1.0f, 2.0f);
        // The baseline collects only planes with this flag set; at zero its copy step would have
        // nothing to do.
        plane.updated = 1;
        dynamic_array<Vector3f> boundary(kMemTempJobAlloc);
        boundary.resize_zeroed(4);
        report.boundaries.insert(plane.id, boundary);
    }
    return report;
}

void BM_XRPlaneCompletionBaselineStdMaps(benchmark::State& state)
{
    const XRPlaneReport report = MakeBenchReport();
    // The boundaries are converted to standard containers before timing, so the loop pays only for
    // looking them up and copying them.
    std::unordered_map<XRTrackableId, std::vector<Vector3f>, StdIdHash> reportedBoundaries;
    for (const auto& entry : report.boundaries)
        reportedBoundaries.emplace(entry.first, std::vector<Vector3f>(entry.second.begin(), entry.second.end()));
    std::unordered_map<XRTrackableId, BoundedPlane, StdIdHash> known;
    std::unordered_map<XRTrackableId, std::vector<Vector3f>, StdIdHash> boundaries;
    for (const XRPlaneData& plane : report.planes)
        known.emplace(plane.id, BoundedPlane{});
    for (auto _ : state)
    {
        std::unordered_set<XRTrackableId, StdIdHash> reported;
        // Room for 2000 ids is reserved up front, so inserting 1000 never triggers a rehash.
        reported.reserve(2 * kBenchPlaneCount);
        std::vector<uint32_t> updated;
        for (uint32_t i = 0; i < kBenchPlaneCount; ++i)
        {
            // The insert reports false for an id already seen in this report, and such a repeat is
            // skipped.
            if (!reported.insert(report.planes[i].id).second)
                continue;
            if (known.find(report.planes[i].id) != known.end() && report.planes[i].updated)
                updated.push_back(i);
        }
        for (uint32_t index : updated)
        {
            const XRPlaneData& data = report.planes[index];
            // The result needs no end check, because an index enters the updated list only after
            // its id was found in the known map.
            BoundedPlane& plane = known.find(data.id)->second;
            plane.id = data.id;
            plane.posePosition = data.posePosition;
            plane.poseRotation = data.poseRotation;
            plane.center = data.center;
            plane.size = data.size;
            // The look-up always succeeds, as each plane in the report was given a boundary. The
            // first iteration creates the map entries; later ones assign into vectors that already
            // have the capacity.
            boundaries[data.id] = reportedBoundaries.find(data.id)->second;
        }
        benchmark::DoNotOptimize(known.size() == reported.size());
    }
    state.SetItemsProcessed(state.iterations() * kBenchPlaneCount);
}
BENCHMARK(BM_XRPlaneCompletionBaselineStdMaps);

void BM_XRPlaneCompletion(benchmark::State& state)
{
    const XRPlaneReport report = MakeBenchReport();
    XRPlaneSubsystem planes;
    // Applied once outside the timing, so that the loop measures updates and not the adding of new
    // planes.
    planes.ApplyReport(report); // every plane known
    for (auto _ : state)
    {
        planes.ApplyReport(report);
        benchmark::DoNotOptimize(planes.GetPlaneCount());
    }
    state.SetItemsProcessed(state.iterations() * kBenchPlaneCount);
}
BENCHMARK(BM_XRPlaneCompletion);
} // namespace
