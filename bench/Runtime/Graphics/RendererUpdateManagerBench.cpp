// A full renderer update pass over 10,000 tracked renderers (each on a root
// game object of its own) of which 100 moved, against the same update run
// directly on those 100 transforms (goal: the pass at most 1.5x the direct
// update). The update computes each renderer's world matrix and bounds, as
// the standard renderer update does. The pass runs with the change dispatch's
// ranges for the job workers (argument 0) and with one range (argument 1),
// which shows what the gather's jobs cost on their own.
#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Graphics/DefaultRendererJobData.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Math/AABBTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformMath.h"
#include "bench/Runtime/Graphics/GraphicsBenchObjectModel.h"

namespace
{
constexpr uint32_t kUpdateBenchRenderers = 10000;
constexpr uint32_t kUpdateBenchMoved = 100;
constexpr uint32_t kUpdateBenchStride = kUpdateBenchRenderers / kUpdateBenchMoved;

struct ChangedBenchTransform
{
    const TransformAccess& access;
};

void UpdateBenchRenderer(Renderer& renderer, void* userData)
{
    const TransformAccess& access = static_cast<ChangedBenchTransform*>(userData)->access;
    RendererTransformInfo& info = renderer.GetTransformInfo();
    info.worldMatrix = CalculateLocalToWorldMatrix(access);
    TransformAABB(info.localAABB, info.worldMatrix, info.worldAABB);
}

void UpdateBenchRenderers(RendererUpdateJobData&, const TransformAccess* accesses, const uint64_t*, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const Transform* const transform = accesses[i].hierarchy->transforms[accesses[i].index];
        ChangedBenchTransform changed{accesses[i]};
        if (const GameObject* const gameObject = transform ? transform->GetGameObjectPtr() : nullptr)
            ForEachRendererOf(*gameObject, &UpdateBenchRenderer, &changed);
    }
}

struct RendererUpdateBenchWorld
{
    // A manager of the benchmark's own: the kind's system sees only these renderers.
    RendererUpdateManager manager;
    std::vector<Transform*> transforms;
    std::vector<MeshRenderer*> renderers;

    bool Start()
    {
        if (!StartGraphicsBenchObjectModel())
            return false;
        manager.RegisterRendererKind(kRendererMesh, 0, &UpdateBenchRenderers, &PrepareDefaultRendererJobData,
                                     &PrepareDefaultRendererSingleJobData, &FinalizeDefaultRendererJobData);
        for (uint32_t i = 0; i < kUpdateBenchRenderers; ++i)
        {
            // Inactive: tracked by this manager, outside the renderer scene.
            GameObject* object = NewRegisteredObject<GameObject>();
            Transform* transform = NewRegisteredObject<Transform>();
            object->AddComponentInternal(transform);
            MeshRenderer* renderer = NewRegisteredObject<MeshRenderer>();
            object->AddComponentInternal(renderer);
            renderer->GetTransformInfo().localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
            transform->SetPosition(Vector3f(float(i), 0, 0));
            manager.SetRendererTracked(*renderer);
            transforms.push_back(transform);
            renderers.push_back(renderer);
        }
        manager.UpdateRendererBoundingVolumes(GetRendererScene());
        return true;
    }
    void MoveSome(float offset)
    {
        for (uint32_t i = 0; i < kUpdateBenchRenderers; i += kUpdateBenchStride)
            transforms[i]->SetPosition(Vector3f(float(i), offset, 0));
    }
};

RendererUpdateBenchWorld* GetRendererUpdateBenchWorld()
{
    static RendererUpdateBenchWorld* sWorld = [] {
        auto* world = new RendererUpdateBenchWorld();
        return world->Start() ? world : nullptr;
    }();
    return sWorld;
}

void BM_RendererUpdateMovedDirectly(benchmark::State& state)
{
    RendererUpdateBenchWorld* world = GetRendererUpdateBenchWorld();
    if (!world)
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    std::vector<TransformAccess> moved;
    for (uint32_t i = 0; i < kUpdateBenchRenderers; i += kUpdateBenchStride)
        moved.push_back(world->transforms[i]->GetTransformAccess());
    std::vector<uint64_t> bits(moved.size(), 1);
    DefaultRendererJobData data;
    FillDefaultRendererJobData(data, GetRendererScene());
    float offset = 0.0f;
    for (auto _ : state)
    {
        // The same moves as the pass's, outside the timing.
        state.PauseTiming();
        offset += 1.0f;
        world->MoveSome(offset);
        state.ResumeTiming();
        UpdateBenchRenderers(data, moved.data(), bits.data(), static_cast<uint32_t>(moved.size()));
        benchmark::ClobberMemory();
    }
    // The moves' change bits go with one pass.
    world->manager.UpdateRendererBoundingVolumes(GetRendererScene());
    state.SetItemsProcessed(int64_t(state.iterations()) * kUpdateBenchMoved);
}
BENCHMARK(BM_RendererUpdateMovedDirectly)->UseRealTime();

void BM_RendererUpdateFullPass(benchmark::State& state)
{
    RendererUpdateBenchWorld* world = GetRendererUpdateBenchWorld();
    if (!world)
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    GetTransformChangeDispatch().SetGatherRangeCountForTests(static_cast<int32_t>(state.range(0)));
    float offset = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        offset += 1.0f;
        world->MoveSome(offset);
        state.ResumeTiming();
        world->manager.UpdateRendererBoundingVolumes(GetRendererScene());
        benchmark::ClobberMemory();
    }
    GetTransformChangeDispatch().SetGatherRangeCountForTests(0);
    state.SetItemsProcessed(int64_t(state.iterations()) * kUpdateBenchMoved);
    if (!world->manager.IsRendererUpToDate(*world->renderers[0]))
        state.SkipWithError("the pass left a moved renderer stale");
}
BENCHMARK(BM_RendererUpdateFullPass)->Arg(0)->Arg(1)->UseRealTime();
} // namespace
