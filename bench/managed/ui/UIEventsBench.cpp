// The UI event package's two speed goals, each against its baseline in the
// same run:
// - IndexedSet: adding then removing 10,000 objects, against an
//   std::unordered_map from object to index plus a vector with swap removal.
//   Goal: at least half the baseline's speed.
// - The sort inside RaycastAll: 64 results from four raycasters, against
//   std::sort of plain records holding the same keys inline. Goal: at most
//   twice the baseline's time.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>
#include "managed/ui/events/UIPools.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace UIEventsBench
{
namespace UI = QuarnEngine::UI;

constexpr int kSetItemCount = 10000;
constexpr int kRaycasterCount = 4;
// Dealt out in turn to the four raycasters, 16 results each.
constexpr int kResultCount = 64;

// A raycaster the sort can ask: it declares no camera and keeps the base's priorities.
struct BenchRaycaster : UI::BaseRaycaster
{
    // Empty because the rows hand finished results to the sort, so no raycast is needed.
    void Raycast(UI::PointerEventData*, UI::RaycastResultList*) {}
};

namespace
{
void RegisterInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
StaticInitCleanupEntry gUIEventsBenchStaticInit(&RegisterInternalCalls, nullptr, 10);

struct BenchWorld
{
    // One array roots two groups: slots 0 to 9999 hold the set's items, and slots 10000 to 10003
    // hold the raycasters.
    KavexArrayOf<KavexObject*>* items = nullptr;
    UI::IndexedSet* set = nullptr;
    UI::RaycastResultList* results = nullptr;
    // Native memory holding managed module pointers. The raycasters stay alive through the items
    // array, not through this vector.
    std::vector<UI::RaycastResult> unsorted;
};

BenchWorld* MakeWorld()
{
    if (!EnsureKavexTestDomain())
        return nullptr;
    InitializeBaseObjectModule();
    if (!StartObjectModelClasses())
        return nullptr;
    StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {UI::kUIImage, 0}});
    static BenchWorld world;
    world.items = static_cast<KavexArrayOf<KavexObject*>*>(
        KavexArrayNew(System::Collections::Generic::ElementClassOf<KavexObject*>(), kSetItemCount + kRaycasterCount));
    // The set needs only distinct objects, so their class does not matter. The write barrier
    // stores each reference into the managed array and lets the collector know of it.
    for (int i = 0; i < kSetItemCount; ++i)
        KavexGCWriteBarrier(&(*world.items)[i], KavexObjectNew(gKavexClassSlot<UI::ObjectList>));
    world.set = static_cast<UI::IndexedSet*>(KavexObjectNew(gKavexClassSlot<UI::IndexedSet>));
    world.set->ctor();
    world.results = static_cast<UI::RaycastResultList*>(KavexObjectNew(gKavexClassSlot<UI::RaycastResultList>));
    // Four raycasters that count as present, each its own root.
    static char fakeNative[kRaycasterCount];
    UI::BaseRaycaster* raycasters[kRaycasterCount];
    for (int i = 0; i < kRaycasterCount; ++i)
    {
        auto* raycaster = static_cast<UI::BaseRaycaster*>(KavexObjectNew(gKavexClassSlot<BenchRaycaster>));
        // Each raycaster gets its own non-null address. The bytes are static, so these addresses
        // stay valid after MakeWorld returns.
        raycaster->m_CachedPtr = &fakeNative[i];
        // With itself as root, a raycaster shares a root only with its own results, which decides
        // when depth is compared.
        raycaster->m_RootRaycaster = raycaster;
        raycasters[i] = raycaster;
        KavexGCWriteBarrier(&(*world.items)[kSetItemCount + i], raycaster);
    }
    // The fixed seed gives the same keys in each run, so timings stay comparable. Distances run
    // from 0 to 9.99, depths from 0 to 7 and sorting orders from 0 to 2, so ties in the early keys
    // are common.
    std::mt19937 random(7);
    for (int i = 0; i < kResultCount; ++i)
    {
        UI::RaycastResult result{};
        result.module = raycasters[i % kRaycasterCount];
        result.distance = float(random() % 1000) * 0.01f;
        // Unique per result, so the last key still separates two results that tie on all the
        // others.
        result.index = float(i);
        result.depth = int32_t(random() % 8);
        result.sortingOrder = int32_t(random() % 3);
        world.unsorted.push_back(result);
    }
    static void* roots[3] = {world.items, world.set, world.results};
    benchmark::DoNotOptimize(roots);
    return &world;
}

BenchWorld* GetWorld()
{
    static BenchWorld* world = MakeWorld();
    return world;
}

void BM_UnorderedMapAndVectorAddThenRemove(benchmark::State& state)
{
    BenchWorld* world = GetWorld();
    std::unordered_map<KavexObject*, int32_t> indices;
    std::vector<KavexObject*> list;
    for (auto _ : state)
    {
        for (int i = 0; i < kSetItemCount; ++i)
        {
            KavexObject* item = (*world->items)[i];
            // emplace reports false for an item already present, so the list grows only for new
            // items and both containers stay the same size.
            if (indices.emplace(item, int32_t(list.size())).second)
                list.push_back(item);
        }
        // Items leave in the order they came. Removing item 0 moves item 9999 into slot 0, item 1
        // brings 9998 into slot 1, and so on. From item 5000 on, the item sought is already last,
        // so the second half only pops. Both containers end empty, ready for the next pass.
        for (int i = 0; i < kSetItemCount; ++i)
        {
            auto found = indices.find((*world->items)[i]);
            const int32_t index = found->second;
            indices.erase(found);
            // The last item must skip this step: assigning through indices[] would put the entry
            // just erased back into the map.
            if (index != int32_t(list.size()) - 1)
            {
                list[index] = list.back();
                indices[list[index]] = index;
            }
            list.pop_back();
        }
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * kSetItemCount);
}
BENCHMARK(BM_UnorderedMapAndVectorAddThenRemove);

void BM_IndexedSetAddThenRemove(benchmark::State& state)
{
    BenchWorld* world = GetWorld();
    UI::IndexedSet* set = world->set;
    for (auto _ : state)
    {
        // The same items in the same order as the baseline, and the set is meant to be empty again
        // after each pass.
        for (int i = 0; i < kSetItemCount; ++i)
            set->AddUnique((*world->items)[i]);
        for (int i = 0; i < kSetItemCount; ++i)
            set->Remove((*world->items)[i]);
        benchmark::DoNotOptimize(set->get_Count());
    }
    state.SetItemsProcessed(state.iterations() * kSetItemCount);
}
BENCHMARK(BM_IndexedSetAddThenRemove);

// The same keys inline, compared in the same order.
struct PlainResult
{
    const void* module;
    const void* root;
    float cameraDepth;
    int32_t sortOrderPriority;
    int32_t renderOrderPriority;
    int32_t layerValue;
    int32_t sortingOrder;
    int32_t depth;
    float distance;
    float index;
};

bool PlainBefore(const PlainResult& a, const PlainResult& b)
{
    // These three keys belong to the raycaster, so they are compared only between different ones.
    // Larger values come first.
    if (a.module != b.module)
    {
        if (a.cameraDepth != b.cameraDepth)
            return a.cameraDepth > b.cameraDepth;
        if (a.sortOrderPriority != b.sortOrderPriority)
            return a.sortOrderPriority > b.sortOrderPriority;
        if (a.renderOrderPriority != b.renderOrderPriority)
            return a.renderOrderPriority > b.renderOrderPriority;
    }
    if (a.layerValue != b.layerValue)
        return a.layerValue > b.layerValue;
    if (a.sortingOrder != b.sortingOrder)
        return a.sortingOrder > b.sortingOrder;
    // Depth counts only under a shared root. With one root, depth 5 goes before depth 2 whatever
    // the distances; with different roots, the nearer result goes first.
    if (a.depth != b.depth && a.root == b.root)
        return a.depth > b.depth;
    if (a.distance != b.distance)
        return a.distance < b.distance;
    return a.index < b.index;
}

void BM_StdSortOfPlainResults(benchmark::State& state)
{
    BenchWorld* world = GetWorld();
    std::vector<PlainResult> unsorted;
    // The module is passed twice because each raycaster is its own root. Camera depth, both
    // priorities and the layer are the same in all records, so the order is decided by
    // sortingOrder, depth, distance and index.
    for (const UI::RaycastResult& result : world->unsorted)
        unsorted.push_back(PlainResult{result.module, result.module, 0.0f, INT32_MIN, INT32_MIN, 0, result.sortingOrder,
                                       result.depth, result.distance, result.index});
    std::vector<PlainResult> sorted;
    for (auto _ : state)
    {
        // std::sort works in place, so each pass needs a fresh unsorted copy. The copy is part of
        // the measured time, as the refill is in the other row.
        sorted = unsorted;
        std::sort(sorted.begin(), sorted.end(), PlainBefore);
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_StdSortOfPlainResults);

void BM_RaycastAllSortOfFourRaycasters(benchmark::State& state)
{
    BenchWorld* world = GetWorld();
    UI::RaycastResultList* results = world->results;
    for (auto _ : state)
    {
        // The list is refilled because the last pass left it sorted.
        results->Clear();
        for (const UI::RaycastResult& result : world->unsorted)
            results->Add(result);
        // Calls the sort directly, so no raycaster is asked to cast and only the refill and the
        // ordering are timed.
        UI::EventSystem::SortRaycastResults(results);
        benchmark::DoNotOptimize(results->m_Items);
    }
}
BENCHMARK(BM_RaycastAllSortOfFourRaycasters);
} // namespace
} // namespace UIEventsBench

// Describes the class behind the slot from which MakeWorld allocates its raycasters, with
// BaseRaycaster as parent.
KX_CLASS("UIEventsBench.dll", "UIEventsBench", "BenchRaycaster", UIEventsBench::BenchRaycaster, QuarnEngine::UI::BaseRaycaster)
    kx.Method<&Self::Raycast>("Raycast", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
