// Batched node preparation of 10,000 visible mesh renderers (one material
// slot each, one shared uploaded mesh): the main-thread builder over the whole
// run, and the preparation with the blocks of one and of two workers, against
// a plain loop writing as many render nodes from precomputed matrices and
// pointers (goals: main thread at most 4x the loop; two workers at most 0.6x
// one worker).
#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/RenderNodeQueuePrepareContext.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderNode.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/MeshRendererNodes.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "bench/Runtime/Graphics/GraphicsBenchObjectModel.h"

namespace
{
// Prepares render nodes for one shared set of renderers and compares that with writing the same
// number of nodes by hand. GetMeshNodeBenchWorld builds the scene on first use, and both
// preparation benchmarks then read it without changing it. Each of them owns a queue that it fills
// inside the timing and clears outside it, so every iteration starts from an empty queue. The
// plain loop needs neither the scene nor a device.
constexpr uint32_t kNodeBenchRenderers = 10000;

struct MeshNodeBenchWorld
{
    GfxDeviceNull device;
    Mesh* mesh = nullptr;
    std::vector<MeshRenderer*> renderers;
    std::vector<SceneNode> nodes;
    std::vector<int32_t> visible;
    // Six list slots are passed to the preparation, but Start fills only the dynamic renderers'
    // one; the others stay as constructed.
    IndexList lists[6];
    RendererCullingList rendererLists[6];

    bool Start()
    {
        if (!StartGraphicsBenchObjectModel())
            return false;
        device.SetLogging(false);
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        mesh = NewRegisteredObject<Mesh>();
        const Vector3f corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        mesh->SetVertices(corners, 4);
        const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetIndices(triangles, 6, 0, kMeshTopologyTriangles, true, 0);
        // Uploading here keeps the creation of the mesh's buffers out of the timed loops.
        mesh->CreateGpuBuffers();
        nodes.resize(kNodeBenchRenderers);
        visible.resize(kNodeBenchRenderers);
        for (uint32_t i = 0; i < kNodeBenchRenderers; ++i)
        {
            GameObject* object = NewRegisteredObject<GameObject>();
            MeshRenderer* renderer = NewRegisteredObject<MeshRenderer>();
            object->AddComponentInternal(renderer);
            renderer->SetMaterialCount(1);
            renderer->SetSharedMesh(mesh->GetInstanceID());
            renderers.push_back(renderer);
            nodes[i].renderer = renderer;
            // Each renderer is visible and sits at its own index, so the visible list is simply 0
            // to 9,999.
            visible[i] = int32_t(i);
        }
        // The lists hold raw pointers into visible and nodes. Neither vector may be resized after
        // this, or the lists would point at freed memory.
        lists[kDynamicRendererList] = {visible.data(), kNodeBenchRenderers, kNodeBenchRenderers};
        rendererLists[kDynamicRendererList] = {nullptr, nodes.data(), kNodeBenchRenderers};
        return true;
    }
};

// The world is kept for the rest of the program, since the global device pointers refer to the
// device inside it. The static also remembers a failed start, so later calls return null again
// without a retry.
MeshNodeBenchWorld* GetMeshNodeBenchWorld()
{
    static MeshNodeBenchWorld* sWorld = [] {
        auto* world = new MeshNodeBenchWorld();
        return world->Start() ? world : nullptr;
    }();
    return sWorld;
}

void BM_MeshNodesPlainLoop(benchmark::State& state)
{
    std::vector<RenderNode> nodes(kNodeBenchRenderers);
    // The matrices are ready before timing, so the loop pays for copying two of them per node but
    // not for computing any.
    std::vector<Matrix4x4f> matrices(kNodeBenchRenderers, Matrix4x4f::identity);
    std::vector<MeshRenderNodeData> data(kNodeBenchRenderers);
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kNodeBenchRenderers; ++i)
        {
            RenderNode& node = nodes[i];
            node.worldMatrix = matrices[i];
            node.previousWorldMatrix = matrices[i];
            node.worldAABB = box;
            node.localAABB = box;
            node.customData = &data[i];
            node.drawCallback = &DrawMeshNode;
            node.cleanupCallback = &CleanupMeshNode;
            node.materialCount = 1;
            node.nodeFlags = 3;
        }
        benchmark::DoNotOptimize(nodes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodeBenchRenderers);
}
BENCHMARK(BM_MeshNodesPlainLoop)->UseRealTime();

void BM_MeshNodesMainThread(benchmark::State& state)
{
    MeshNodeBenchWorld* world = GetMeshNodeBenchWorld();
    if (!world)
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    RenderNodeQueue queue(kMemTempJobAlloc);
    RenderNodeQueuePrepareContext context;
    context.queue = &queue;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The queue was cleared at the end of the previous iteration, so its nodes are sized again
        // before the block takes their address.
        queue.GetNodes().resize(kNodeBenchRenderers);
        PrepareBlock block;
        block.nodes = queue.GetNodes().data();
        // The block allocates from the queue's own page allocator, so node data made through it
        // belongs to the queue and goes with the Clear below.
        block.allocator.SetPageAllocator(queue.GetAllocator());
        block.visibleIndices = world->visible.data();
        // One block spans all 10,000 visible indices, so the builder handles the run in a single
        // call.
        block.end = kNodeBenchRenderers;
        block.list = world->rendererLists[kDynamicRendererList];
        block.context = &context;
        state.ResumeTiming();
        AddMeshRendererNodesMainThread(block);
        benchmark::DoNotOptimize(queue.GetNodeData());
        state.PauseTiming();
        queue.Clear(true);
        // The timer has to be running again when the loop goes round, so the pause around Clear is
        // closed here.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodeBenchRenderers);
}
BENCHMARK(BM_MeshNodesMainThread)->UseRealTime();

void BM_MeshNodesWorkers(benchmark::State& state)
{
    MeshNodeBenchWorld* world = GetMeshNodeBenchWorld();
    if (!world)
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    // This setting is global to the program, so it is put back to -1 after the loop; otherwise
    // later preparations would run with this benchmark's count.
    SetRenderNodePrepareWorkerCount(int(state.range(0)));
    RenderNodeQueue queue(kMemTempJobAlloc);
    for (auto _ : state)
    {
        JobBatch batch(0, JobBatch::kUnlimited);
        RenderNodeQueuePrepareContext* const context =
            BeginPrepareRenderNodeQueue(queue, world->lists, world->rendererLists, 6, nullptr, 0, 0, batch);
        // Begin and end are both timed, so scheduling and waiting count towards the result. The
        // end call takes the context and batch of the begin call, and the queue is read and
        // cleared only after it.
        EndPrepareRenderNodeQueue(context, nullptr, 0, batch);
        benchmark::DoNotOptimize(queue.GetNodeData());
        state.PauseTiming();
        queue.Clear(true);
        state.ResumeTiming();
    }
    // Reports the threads available beside the timing, counting the calling thread as well: 3 job
    // threads give 4.
    state.counters["jobThreads"] = GetJobQueueThreadCount() + 1;
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodeBenchRenderers);
    SetRenderNodePrepareWorkerCount(-1);
}
// Wall time is measured because work done on job threads would not appear in the CPU time of the
// benchmark's own thread.
BENCHMARK(BM_MeshNodesWorkers)->Arg(1)->Arg(2)->UseRealTime();
} // namespace
