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

// Each burst is made untimed, after the preparation; then destroyed.
template <class Prepare, class Destroy>
void RunBursts(benchmark::State& state, Prepare prepare, Destroy destroy)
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
        prepare();
        MakeObjects(objects);
        state.ResumeTiming();
        destroy(objects);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_BatchDeleteHandOver(benchmark::State& state)
{
    RunBursts(
        state,
        [] {
            // The restart waits for the last burst's destructors.
            ShutdownBatchDeleteObjects();
            CreateBatchDeleteObjects();
        },
        [](const std::vector<Object*>& objects) { BatchDeleteObjects::DeleteObjects(objects.data(), objects.size()); });
    ShutdownBatchDeleteObjects();
}

void BM_DestroyOnTheCallingThread(benchmark::State& state)
{
    RunBursts(
        state, [] {},
        [](const std::vector<Object*>& objects) {
            for (Object* object : objects)
                DestroySingleObject(object);
        });
}
} // namespace

BENCHMARK(BM_BatchDeleteHandOver);
BENCHMARK(BM_DestroyOnTheCallingThread);
