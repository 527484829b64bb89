// Moving 1,000 rect transforms under one canvas-like root through the plain
// transform interface and reading their anchored positions back (each read
// folds the pending move), against plain transforms whose local positions
// are written and read back.
#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Transform/RectTransform.h"

namespace
{
constexpr int kRectTransformCount = 1000;

bool StartObjectModelOnce()
{
    InitializeBaseObjectModule();
    return StartObjectModelClasses();
}

// The static keeps the result of the single start attempt, so both benchmarks share one started
// object model, and a failure is reported by both instead of being retried.
bool StartRectTransformObjectModel()
{
    static const bool started = StartObjectModelOnce();
    return started;
}

// Builds one root and 1000 direct children of it, each T on a GameObject of its own. A component
// is attached to its GameObject before it is parented. Only the children are returned, so the
// benchmarks move them while the root stays still.
template <class T>
std::vector<T*> MakeChildren()
{
    std::vector<T*> children;
    GameObject* rootObject = NewRegisteredObject<GameObject>();
    T* root = NewRegisteredObject<T>();
    rootObject->AddComponentInternal(root);
    for (int i = 0; i < kRectTransformCount; ++i)
    {
        GameObject* go = NewRegisteredObject<GameObject>();
        T* t = NewRegisteredObject<T>();
        go->AddComponentInternal(t);
        t->SetParent(root, Transform::kLocalPositionStays);
        children.push_back(t);
    }
    return children;
}

void BM_RectTransformMoveAndReadAnchored(benchmark::State& state)
{
    if (!StartRectTransformObjectModel())
    {
        state.SkipWithError("object model did not start");
        return;
    }
    // The library may call this function several times while it settles on an iteration count; the
    // static keeps later calls from building another thousand objects. It stands after the start
    // check because creating the objects needs the object model.
    static const std::vector<RectTransform*> rects = MakeChildren<RectTransform>();
    float x = 0;
    float sink = 0;
    for (auto _ : state)
    {
        // A new x per iteration makes each write a real change, so no write repeats the value
        // already stored.
        x += 1.0f;
        for (RectTransform* t : rects)
        {
            // The read follows its own write directly, so each move is folded separately instead
            // of once for a batch.
            t->SetLocalPosition(Vector3f(x, 2, 0));
            sink += t->GetAnchoredPosition().x;
        }
    }
    // Consuming the sum keeps the compiler from discarding the reads.
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kRectTransformCount);
}
BENCHMARK(BM_RectTransformMoveAndReadAnchored);

void BM_TransformMoveAndReadLocal(benchmark::State& state)
{
    if (!StartRectTransformObjectModel())
    {
        state.SkipWithError("object model did not start");
        return;
    }
    // A separate instantiation of MakeChildren with the same shape and count, so the two
    // benchmarks differ only in the component type and the position they read back.
    static const std::vector<Transform*> transforms = MakeChildren<Transform>();
    float x = 0;
    float sink = 0;
    for (auto _ : state)
    {
        x += 1.0f;
        for (Transform* t : transforms)
        {
            t->SetLocalPosition(Vector3f(x, 2, 0));
            sink += t->GetLocalPosition().x;
        }
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kRectTransformCount);
}
BENCHMARK(BM_TransformMoveAndReadLocal);
}
