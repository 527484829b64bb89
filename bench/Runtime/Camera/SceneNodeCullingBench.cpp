// CullNodeRange against a plain loop over the same arrays that tests one
// plane at a time with early exit (same layer, LOD and distance rules):
// 10,000 renderers, a six-plane frustum, a little under half of them inside.
// CullSceneNodeLists culls the same list as a culling pass does: on a queue
// of two workers, and with jobs off (on the calling thread).
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <random>
#include <vector>
#include "Runtime/Camera/Culling/SceneCullingJobs.h"
#include "Runtime/Graphics/SceneCullingTypes.h"
#include "Runtime/Camera/Culling/SceneNodeCulling.h"
#include "Runtime/Graphics/RendererSceneNode.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Math/AABB.h"

namespace
{
constexpr uint32_t kCullingBenchNodes = 10000;

// The scene that the three benchmarks cull. The fixed seed makes the instances in one build
// identical apart from the mode, so their times and visible counts can be compared. Do not copy
// it: parameters points at lod, and lod at activeLODMask, inside the same object, so a copy would
// still read the source's members.
struct CullingBenchScene
{
    std::vector<SceneNode> nodes;
    std::vector<AABB> boxes;
    std::vector<int32_t> indices;
    uint8_t activeLODMask[4] = {0, 1, 2, 4};
    LODDataArray lod;
    SceneCullingParameters parameters;

    explicit CullingBenchScene(int mode) : nodes(kCullingBenchNodes), boxes(kCullingBenchNodes), indices(kCullingBenchNodes)
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> spread(-80.0f, 80.0f);
        std::uniform_real_distribution<float> size(0.5f, 2.0f);
        lod.activeLODMask = activeLODMask;
        lod.count = 4;
        parameters.lodDataPointer = &lod;
        const float tilt = 0.1f;
        const Vector3f normals[6] = {{1, tilt, 0}, {-1, 0, tilt}, {tilt, 1, 0}, {0, -1, tilt}, {0, tilt, 1}, {tilt, 0, -1}};
        for (int i = 0; i < 6; ++i)
        {
            // Unit normals make 60 a true distance from the origin; the raw ones are about 1.005
            // long. Centres spread over -80 to 80, so an opposing pair of planes keeps about
            // 120/160 of them, and three pairs about 0.75 cubed, or 0.42, before the layer and LOD
            // rules.
            const Vector3f n = normals[i] / std::sqrt(Dot(normals[i], normals[i]));
            parameters.cullingPlanes[i] = Plane(n, 60.0f);
        }
        parameters.cullingPlaneCount = 6;
        parameters.layerCullMode = mode;
        // Even layers get a distance of 150 and odd ones 0. Nodes use layers 0 to 7, so both cases
        // occur.
        for (int layer = 0; layer < kLayerCount; ++layer)
            parameters.layerCullDistances[layer] = layer % 2 ? 0.0f : 150.0f;
        // Gives the nodes a non-null renderer. It is really the address of an int, so code run on
        // this scene must not read through the pointer.
        static int gRendererStandIn;
        for (uint32_t i = 0; i < kCullingBenchNodes; ++i)
        {
            nodes[i].renderer = reinterpret_cast<BaseRenderer*>(&gRendererStandIn);
            nodes[i].layer = static_cast<int32_t>(random() % 8);
            // About one node in eight gets LOD data: flags runs from 1 to 3 and lodMask has one
            // bit set, 1, 2 or 4, like the non-zero entries of activeLODMask.
            if (random() % 8 == 0)
            {
                nodes[i].flags = 1 + random() % 3;
                nodes[i].lodMask = static_cast<uint8_t>(1u << (random() % 3));
            }
            boxes[i] = AABB(Vector3f(spread(random), spread(random), spread(random)), Vector3f(size(random), size(random), size(random)));
        }
    }
};

// True when the whole box lies behind the plane. reach is the box's half-size measured along the
// normal, so a box that crosses the plane is kept. With normal (1, 0, 0), distance 60 and extent
// 1, a centre at x = -62 gives -2 < -1, outside; x = -60.5 gives -0.5, which is not below -1, so
// the box stays.
bool PlainOutside(const AABB& box, const Plane& plane)
{
    const Vector3f& n = plane.m_Normal;
    const float reach = std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y + std::fabs(n.z) * box.m_Extent.z;
    return Dot(n, box.m_Center) + plane.m_Distance < -reach;
}

// Writes the indices of the visible nodes to out in ascending order and returns their number. out
// needs room for kCullingBenchNodes entries, since every node may pass. The layer, LOD and
// distance rules come first, so nodes they reject cost no plane test.
uint32_t PlainCullLoop(const CullingBenchScene& scene, int32_t* out)
{
    const SceneCullingParameters& p = scene.parameters;
    uint32_t count = 0;
    for (uint32_t i = 0; i < kCullingBenchNodes; ++i)
    {
        const SceneNode& node = scene.nodes[i];
        const AABB& box = scene.boxes[i];
        if (!IsNodeVisibleByLayerAndLOD(node, p, &scene.lod))
            continue;
        if (p.layerCullMode == kLayerCullSpherical && IsBeyondSphericalLayerDistance(node.layer, box, p))
            continue;
        bool inside = true;
        for (int plane = 0; plane < p.cullingPlaneCount && inside; ++plane)
            inside = !PlainOutside(box, p.cullingPlanes[plane]);
        if (inside)
            out[count++] = static_cast<int32_t>(i);
    }
    return count;
}

void BM_CullNodeRange(benchmark::State& state)
{
    CullingBenchScene scene(static_cast<int>(state.range(0)));
    IndexList list{scene.indices.data(), 0, kCullingBenchNodes};
    for (auto _ : state)
    {
        CullNodeRange(list, scene.parameters, &scene.lod, scene.nodes.data(), scene.boxes.data(), 0, kCullingBenchNodes);
        benchmark::DoNotOptimize(list.size);
        benchmark::ClobberMemory();
    }
    // Read after the last iteration. The plain loop reports the same counter for the same scene,
    // so a difference at equal arguments shows that the two do not select the same nodes.
    state.counters["visible"] = list.size;
    state.SetItemsProcessed(int64_t(state.iterations()) * kCullingBenchNodes);
}
BENCHMARK(BM_CullNodeRange)->Arg(0)->Arg(2);

void BM_PlainPlaneAtATimeCulling(benchmark::State& state)
{
    CullingBenchScene scene(static_cast<int>(state.range(0)));
    uint32_t count = 0;
    for (auto _ : state)
    {
        count = PlainCullLoop(scene, scene.indices.data());
        benchmark::DoNotOptimize(count);
        benchmark::ClobberMemory();
    }
    state.counters["visible"] = count;
    state.SetItemsProcessed(int64_t(state.iterations()) * kCullingBenchNodes);
}
BENCHMARK(BM_PlainPlaneAtATimeCulling)->Arg(0)->Arg(2);

// Argument: the queue's workers; 0 runs with jobs off.
void BM_CullSceneNodeLists(benchmark::State& state)
{
    const int workers = static_cast<int>(state.range(0));
    CullingBenchScene scene(kLayerCullNone);
    std::unique_ptr<JobQueue> queue;
    // Created before the timed loop, so starting the threads is not measured. With 0 workers the
    // pointer stays null.
    if (workers > 0)
        queue = std::make_unique<JobQueue>(workers, 65536, -1, 0, "CullBench", "Worker");
    RendererCullingList list{scene.boxes.data(), scene.nodes.data(), kCullingBenchNodes};
    scene.parameters.rendererLists = &list;
    scene.parameters.rendererListCount = 1;
    IndexList visible{scene.indices.data(), 0, kCullingBenchNodes};
    CullingOutput output;
    output.visible = &visible;
    output.listCount = 1;
    for (auto _ : state)
    {
        JobFence fence;
        CullSceneNodeListsOnQueue(queue.get(), fence, JobFence(), scene.parameters, output);
        // The culling must have finished before visible is read or the next iteration reuses it.
        // The fence is tested before any use of queue, which is null with jobs off.
        if (fence.NamesGroup())
            queue->WaitForGroup(fence.group, fence.tag, kJobWaitRunJobs);
        benchmark::DoNotOptimize(visible.size);
        benchmark::ClobberMemory();
    }
    state.counters["visible"] = visible.size;
    state.counters["blocks"] = GetSceneCullingBlockCount(kCullingBenchNodes, false, workers);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCullingBenchNodes);
}
// Wall-clock time, because work done on the queue's threads would not show in the calling thread's
// CPU time.
BENCHMARK(BM_CullSceneNodeLists)->Arg(0)->Arg(2)->UseRealTime();
} // namespace
