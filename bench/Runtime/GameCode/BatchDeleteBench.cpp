// The calling thread's share of destroying a burst of 1,024 game objects (as
// a scene unload does): handed to the BatchDeleteObjects thread in batches of
// 256 (unregistered here, destructors and memory release there), against
// destroying each one on the calling thread (unregister, destructor, free).
// Each burst starts with an idle deletion thread and an empty stream.
#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Misc/BatchDelete.h"
#include "bench/Runtime/GameCode/BenchObjectModel.h"

namespace
{
constexpr int kObjects = 1024;

void MakeObjects(std::vector<Object*>& objects)
{
    objects.clear();
    for (int i = 0; i < kObjects; ++i)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->SetName("Debris fragment with a name on the heap");
        objects.push_back(gameObject);
    }
}

void BM_BatchDeleteHandOver(benchmark::State& state)
{
    if (!BenchObjectModelStarted())
    {
        state.SkipWithError("object model did not start");
        return;
    }
    std::vector<Object*> objects;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The restart waits for the last burst's destructors.
        ShutdownBatchDeleteObjects();
        CreateBatchDeleteObjects();
        MakeObjects(objects);
        state.ResumeTiming();
        BatchDeleteObjects::DeleteObjects(objects.data(), objects.size());
    }
    ShutdownBatchDeleteObjects();
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_DestroyOnTheCallingThread(benchmark::State& state)
{
    if (!BenchObjectModelStarted())
    {
        state.SkipWithError("object model did not start");
        return;
    }
    std::vector<Object*> objects;
    for (auto _ : state)
    {
        state.PauseTiming();
        MakeObjects(objects);
        state.ResumeTiming();
        for (Object* object : objects)
            DestroySingleObject(object);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
} // namespace

BENCHMARK(BM_BatchDeleteHandOver);
BENCHMARK(BM_DestroyOnTheCallingThread);
