// Cloning a 100-object prefab (20 game objects four levels deep, each with a
// transform and three components holding values and references into and out
// of the prefab), against the same 100 objects written to bytes and read back
// into existing objects of their classes. The registry also holds the
// long-lived objects of a loaded scene, as it does when a game clones.
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/GameCode/TempRemapTable.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/Transform.h"
#include "bench/Runtime/GameCode/BenchObjectModel.h"

namespace CloneObjectBench
{
Type gPartType;

class BenchPart : public Behaviour
{
public:
    BenchPart(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static const Type* GetClassType() { return &gPartType; }
    const Type* GetType() const override { return &gPartType; }
    DECLARE_OBJECT_TRANSFER();
    void AddToManager() override {}
    void RemoveFromManager() override {}

    int32_t count = 0;
    float speed = 0.0f;
    Vector3f offset = Vector3f::zero;
    PPtr<Object> inside;
    PPtr<Object> outside;
};

template <class TransferFunction>
void BenchPart::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(count, "count");
    transfer.Transfer(speed, "speed");
    transfer.Transfer(offset.x, "x");
    transfer.Transfer(offset.y, "y");
    transfer.Transfer(offset.z, "z");
    transfer.Transfer(inside, "inside");
    transfer.Transfer(outside, "outside");
}
IMPLEMENT_OBJECT_TRANSFER(BenchPart)
} // namespace CloneObjectBench

using namespace CloneObjectBench;

namespace
{
constexpr int kGameObjects = 20;
constexpr int kPartsPerObject = 3;
constexpr int kObjects = kGameObjects * (2 + kPartsPerObject);
// Registered before the prefab, with neighbouring ids, and never destroyed.
constexpr int kSceneObjects = 10000;
// Children per game object by depth: 1 root, 3, 6, 10 game objects.
constexpr int kLevelSizes[] = {1, 3, 6, 10};

void RegisterBenchPart()
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&gPartType, Behaviour::GetClassType(), "BenchClonePart", "", 5660, sizeof(BenchPart), false);
    desc.init.factory = &ProduceObjectOfClass<BenchPart>;
    RegisterRuntimeType(desc);
}

const bool gBenchPartAdded = AddBenchClassRegistration(&RegisterBenchPart);

struct Prefab
{
    GameObject* root = nullptr;
    std::vector<Object*> objects;
    // One existing object of each original's class, for the baseline.
    std::vector<Object*> targets;
};

GameObject* MakeGameObject(Transform* parent)
{
    GameObject* go = NewRegisteredObject<GameObject>();
    go->SetName("Part");
    Transform* transform = NewRegisteredObject<Transform>();
    go->AddComponentInternal(transform);
    go->SetSelfActive(true);
    if (parent)
        transform->SetParent(parent, Transform::kLocalPositionStays);
    transform->SetLocalPosition(Vector3f(1.0f, 0.5f, 0.0f));
    return go;
}

const Prefab& GetPrefab()
{
    static Prefab prefab;
    if (prefab.root)
        return prefab;
    for (int i = 0; i < kSceneObjects; ++i)
        NewRegisteredObject<GameObject>()->SetName("Scene");
    GameObject* outside = MakeGameObject(nullptr);
    std::vector<GameObject*> gameObjects;
    std::vector<GameObject*> previousLevel;
    for (int level = 0; level < 4; ++level)
    {
        std::vector<GameObject*> thisLevel;
        for (int i = 0; i < kLevelSizes[level]; ++i)
        {
            Transform* parent = previousLevel.empty() ? nullptr : previousLevel[i % previousLevel.size()]->GetTransformPtr();
            thisLevel.push_back(MakeGameObject(parent));
        }
        gameObjects.insert(gameObjects.end(), thisLevel.begin(), thisLevel.end());
        previousLevel = thisLevel;
    }
    prefab.root = gameObjects[0];
    for (int g = 0; g < kGameObjects; ++g)
    {
        for (int p = 0; p < kPartsPerObject; ++p)
        {
            BenchPart* part = NewRegisteredObject<BenchPart>();
            part->count = g * 10 + p;
            part->speed = 0.25f * p;
            part->offset = Vector3f(1.0f, 2.0f, 3.0f);
            part->inside = gameObjects[(g + p + 1) % kGameObjects]->GetTransformPtr();
            part->outside = outside;
            gameObjects[g]->AddComponentInternal(part);
        }
    }
    for (GameObject* go : gameObjects)
    {
        for (int i = 0; i < go->GetComponentCount(); ++i)
            prefab.objects.push_back(&go->GetComponentAtIndex(i));
        prefab.objects.push_back(go);
    }
    for (Object* original : prefab.objects)
    {
        const Type* type = original->GetType();
        prefab.targets.push_back(Object::Produce(type, type, 0, kMemBaseObject, kCreateRegistered));
    }
    return prefab;
}

bool Started(benchmark::State& state)
{
    if (gBenchPartAdded && BenchObjectModelStarted() && GetPrefab().objects.size() == static_cast<size_t>(kObjects))
        return true;
    state.SkipWithError("object model or prefab did not start");
    return false;
}

void BM_ClonePrefab(benchmark::State& state)
{
    if (!Started(state))
        return;
    const Prefab& prefab = GetPrefab();
    for (auto _ : state)
    {
        Object* copy = CloneObject(*prefab.root);
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        DestroyObjectUnchecked(copy, 0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

// The first phase alone: empty copies made and registered, no round trip,
// no awakening. Shows how much of a clone is object creation.
void BM_ProducePrefabCopies(benchmark::State& state)
{
    if (!Started(state))
        return;
    const Prefab& prefab = GetPrefab();
    for (auto _ : state)
    {
        TempRemapTable table;
        ProduceClones(*prefab.root, table);
        state.PauseTiming();
        int32_t copyID = 0;
        if (table.Find(prefab.root->GetInstanceID(), copyID))
            DestroyObjectUnchecked(Object::IDToPointer(copyID), 0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

// The baseline: every original written to bytes and read back into the
// existing object of its class.
void WriteAndReadPrefabObjects(const Prefab& prefab, dynamic_array<uint8_t>& bytes)
{
    for (size_t i = 0; i < prefab.objects.size(); ++i)
    {
        WriteObjectToBytes(*prefab.objects[i], bytes, kDuplicatingObject);
        ReadObjectFromBytes(*prefab.targets[i], bytes, kDuplicatingObject);
    }
    benchmark::ClobberMemory();
}

void BM_WriteAndReadPrefabObjects(benchmark::State& state)
{
    if (!Started(state))
        return;
    const Prefab& prefab = GetPrefab();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    for (auto _ : state)
    {
        WriteAndReadPrefabObjects(prefab, bytes);
        // The same pause as the clone's, so both carry its cost.
        state.PauseTiming();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

BENCHMARK(BM_ClonePrefab);
BENCHMARK(BM_ProducePrefabCopies);
BENCHMARK(BM_WriteAndReadPrefabObjects);

// The clone and its baseline timed in turn within each iteration, so that a
// change of the machine's load between two benchmarks cannot skew their
// ratio: clone_over_baseline is the goal's figure.
void BM_CloneAgainstWriteAndReadInTurn(benchmark::State& state)
{
    if (!Started(state))
        return;
    using Clock = std::chrono::steady_clock;
    const Prefab& prefab = GetPrefab();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    Clock::duration cloning{};
    Clock::duration baseline{};
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        Object* copy = CloneObject(*prefab.root);
        benchmark::DoNotOptimize(copy);
        const Clock::time_point cloned = Clock::now();
        DestroyObjectUnchecked(copy, 0);
        const Clock::time_point destroyed = Clock::now();
        WriteAndReadPrefabObjects(prefab, bytes);
        baseline += Clock::now() - destroyed;
        cloning += cloned - start;
    }
    if (baseline.count() > 0)
        state.counters["clone_over_baseline"] = static_cast<double>(cloning.count()) / static_cast<double>(baseline.count());
}
BENCHMARK(BM_CloneAgainstWriteAndReadInTurn);
} // namespace
