// One million reads of animated particle properties through the binding
// (a binary search of the 340 sorted keys, then the module's read) against a
// std::unordered_map<uint32_t, entry> lookup of the same keys followed by
// the same read, in the same run. The goal is at most 1.5 times the baseline.
#include <benchmark/benchmark.h>
#include <iterator>
#include <random>
#include <unordered_map>
#include <vector>
#include "bench/Modules/ParticleSystem/ParticleBenchObjectModel.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Length of the key list and of the write list alike, so one benchmark iteration is one pass of a
// million accesses.
constexpr size_t kBindingBenchReads = 1000000;

// The pointers stay null and the keys empty when the object model does not start. A caller that
// finds binding set can rely on system and keys too, because the builder hands out the world with
// all three filled.
struct BindingBenchWorld
{
    ParticleSystem* system = nullptr;
    ParticleSystemPropertyBinding* binding = nullptr;
    std::vector<uint32_t> keys; // kBindingBenchReads keys drawn from the table
};

// Built on the first call and kept for the whole run, so the benchmarks work on the same system
// and the same keys. A failed start is kept as well: later calls return the empty world without
// another attempt, and each caller must test for it.
BindingBenchWorld& GetBindingBenchWorld()
{
    static BindingBenchWorld world = [] {
        BindingBenchWorld made;
        if (!StartParticleBenchObjectModel())
            return made;
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        made.system = NewRegisteredObject<ParticleSystem>();
        // Cleared before the component joins the game object, so the system is not set to play
        // when it is added.
        made.system->GetReadOnlyState().playOnAwake = false;
        gameObject->AddComponentInternal(made.system);
        made.binding = new ParticleSystemPropertyBinding();
        const dynamic_array<ParticleSystemPropertyEntry>& table = made.binding->GetTable();
        std::mt19937 engine(142u);
        // The distribution includes both its ends, hence the - 1. The table must hold at least one
        // entry, since 0 - 1 would wrap to a huge index.
        std::uniform_int_distribution<size_t> pick(0, table.size() - 1);
        made.keys.resize(kBindingBenchReads);
        // Keys are drawn with repeats and in random order, so a lookup can't profit from walking
        // the table in sequence. The fixed seed gives the same keys on each run of a build.
        for (uint32_t& key : made.keys)
            key = uint32_t(table[pick(engine)].key);
        return made;
    }();
    return world;
}

// Times a key lookup and a module read per key. The baseline walks the same key list in the same
// order and adds up the same properties, so the two differ in how an entry is found and in the
// cost of going through the binding.
void BM_ParticlePropertyBindingReads(benchmark::State& state)
{
    BindingBenchWorld& world = GetBindingBenchWorld();
    if (!world.binding)
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    // One target serves the whole run: the object stays the same and the loop changes just the
    // index, which carries the property's key.
    BoundCurveTarget curve;
    curve.m_TargetObject = world.system;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (uint32_t key : world.keys)
        {
            curve.SetTargetIndex(key);
            sum += world.binding->GetFloatValue(curve);
        }
        // Handing over the sum keeps the compiler from dropping the reads as unused.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kBindingBenchReads));
}

// The same reads with the entries found by hashing the keys.
void BM_UnorderedMapBaselineReads(benchmark::State& state)
{
    BindingBenchWorld& world = GetBindingBenchWorld();
    if (!world.binding)
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    // Filled before the timed loop, so the cost of building the map is not measured. The keys get
    // the same uint32_t cast as the drawn ones, so each drawn key is found.
    std::unordered_map<uint32_t, ParticleSystemPropertyEntry> entries;
    for (const ParticleSystemPropertyEntry& entry : world.binding->GetTable())
        entries.emplace(uint32_t(entry.key), entry);
    ParticleSystem& system = *world.system;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (uint32_t key : world.keys)
        {
            const auto found = entries.find(key);
            if (found != entries.end())
                sum += found->second.owner->GetValue(system, found->second.index);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kBindingBenchReads));
}
} // namespace

BENCHMARK(BM_ParticlePropertyBindingReads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapBaselineReads)->Unit(benchmark::kMillisecond);

// One million writes to curve scalars of eight modules' curves (in curve
// state, so each write rebuilds an optimized form) through the binding,
// against direct writes of the same values followed by BuildCurves, in the
// same run. The goal is at most 1.5 times the baseline.
namespace
{
// Parallel lists: index i of all three describes one write. The binding uses keys with values, the
// direct baseline curves with values, so both write the same numbers to the same curves in the
// same order.
struct CurveWriteBenchList
{
    std::vector<uint32_t> keys;
    std::vector<MinMaxCurve*> curves;
    std::vector<float> values;
};

// Also built once, and left empty if the world did not start. Building it changes the shared
// system: the eight curves are reset to curve state and stay so for whatever runs afterwards.
CurveWriteBenchList& GetCurveWriteBenchList()
{
    static CurveWriteBenchList list = [] {
        CurveWriteBenchList made;
        BindingBenchWorld& world = GetBindingBenchWorld();
        if (!world.binding)
            return made;
        ParticleSystemModules& m = world.system->GetModules();
        // Each path must name the very curve its pointer leads to, or the two benchmarks would
        // write to different curves. The pointers remain usable because they point into the system
        // that the static world keeps.
        const std::pair<const char*, MinMaxCurve*> targets[] = {
            {"SizeModule.curve.scalar", &m.size.m_Curve},          {"VelocityModule.x.scalar", &m.velocity.x},
            {"NoiseModule.strength.scalar", &m.noise.m_Strength},  {"TrailModule.lifetime.scalar", &m.trails.lifetime},
            {"ForceModule.x.scalar", &m.force.m_X},                {"CustomDataModule.vector0_0.scalar", &m.customData.m_Vectors[0][0]},
            {"RotationModule.curve.scalar", &m.rotation.m_Curve}, {"SizeBySpeedModule.curve.scalar", &m.sizeBySpeed.m_Curve},
        };
        for (const auto& target : targets)
            target.second->Reset(kMinMaxCurveCurve, 0.5f);
        std::mt19937 engine(172u);
        std::uniform_int_distribution<size_t> pick(0, std::size(targets) - 1);
        std::uniform_real_distribution<float> value(0.0f, 1.0f);
        for (size_t i = 0; i < kBindingBenchReads; ++i)
        {
            // One draw supplies both the key and the pointer, which keeps the lists in step.
            const auto& target = targets[pick(engine)];
            made.keys.push_back(ComputeAnimationPathHash(target.first));
            made.curves.push_back(target.second);
            made.values.push_back(value(engine));
        }
        return made;
    }();
    return list;
}

void BM_ParticlePropertyBindingCurveScalarWrites(benchmark::State& state)
{
    BindingBenchWorld& world = GetBindingBenchWorld();
    CurveWriteBenchList& list = GetCurveWriteBenchList();
    // An empty list means the world failed to start. Stopping here also protects the read of
    // curves[0] below.
    if (!world.binding || list.keys.empty())
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    BoundCurveTarget curve;
    curve.m_TargetObject = world.system;
    for (auto _ : state)
    {
        for (size_t i = 0; i < list.keys.size(); ++i)
        {
            curve.SetTargetIndex(list.keys[i]);
            world.binding->SetFloatValue(curve, list.values[i]);
        }
        benchmark::DoNotOptimize(list.curves[0]->GetScalar());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(list.keys.size()));
}

void BM_DirectCurveScalarWritesBaseline(benchmark::State& state)
{
    CurveWriteBenchList& list = GetCurveWriteBenchList();
    if (list.keys.empty())
    {
        state.SkipWithError("the object model did not start");
        return;
    }
    for (auto _ : state)
    {
        for (size_t i = 0; i < list.curves.size(); ++i)
        {
            list.curves[i]->SetScalar(list.values[i]);
            // The binding's write includes the rebuild, so the direct write has to do it
            // explicitly, once per write and not once per pass, to be a like-for-like baseline.
            benchmark::DoNotOptimize(list.curves[i]->BuildCurves());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(list.keys.size()));
}
} // namespace

BENCHMARK(BM_ParticlePropertyBindingCurveScalarWrites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectCurveScalarWritesBaseline)->Unit(benchmark::kMillisecond);
