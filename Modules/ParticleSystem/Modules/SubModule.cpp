/*
 * Keeps the list of sub-emitters a particle system feeds, and drives the ones triggered by birth.
 * On the main thread GatherSubEmitters resolves the list to live systems, sorted by type with
 * duplicates dropped, prepares each system and writes a run of job entries per type into the
 * update record. Update reads the birth run and emits from eligible parent particles into each
 * child. The gathering must come first, because Update relies on its entries, its counts and the
 * number of accumulators it set.
 */
#include "Modules/ParticleSystem/Modules/SubModule.h"
#include <cmath>
#include <limits>
#include <utility>
#include "Modules/ParticleSystem/Modules/CurveEvaluator.h"
#include "Modules/ParticleSystem/Modules/ParticleScratchArray.h"
#include "Modules/ParticleSystem/ParticleSubEmitters.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemChannels.h"
#include "Modules/ParticleSystem/ParticleSystemClassHooks.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Modules/ParticleSystem/ParticleSystemStep.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace
{
// Gathered references this many or fewer stay on the stack.
constexpr size_t kStackSubEmitterReferences = 249;
// Ranges at least this long are partitioned (while the budget lasts).
constexpr ptrdiff_t kSubEmitterSortPartitionMinimum = 32;
// Added to the parent particle's seed for its draw of the child's start delay.
constexpr uint32_t kSubEmitterDelaySeed = 884974490u;

// The live system of the entry, looked up in the object map (nothing is loaded).
ParticleSystem* SubEmitterSystem(const SubEmitterData& entry)
{
    Object* object = Object::IDToPointer(entry.emitter.GetInstanceID());
    return object && object->GetType() == ParticleSystem::GetClassType() ? static_cast<ParticleSystem*>(object) : nullptr;
}

// A live system whose own game object is active; its parents are not asked.
ParticleSystem* ActiveSubEmitterSystem(const SubEmitterData& entry)
{
    ParticleSystem* system = SubEmitterSystem(entry);
    const GameObject* gameObject = system ? system->GetGameObjectPtr() : nullptr;
    return gameObject && gameObject->IsSelfActive() ? system : nullptr;
}

using Reference = const SubEmitterData*;

void OrderThree(Reference* a, Reference* b, Reference* c, SubEmitterReferenceLess less)
{
    if (less(*b, *a))
        std::swap(*a, *b);
    if (less(*c, *b))
    {
        std::swap(*b, *c);
        if (less(*b, *a))
            std::swap(*a, *b);
    }
}

// Moves the median of three (of nine for long ranges) to the last slot.
void ChooseReferencePivot(Reference* first, ptrdiff_t n, SubEmitterReferenceLess less)
{
    const ptrdiff_t c = n - 1;
    Reference* middle = first + c / 2;
    if (c <= 64)
    {
        OrderThree(first, middle, first + c, less);
    }
    else
    {
        // Three triples yield three medians, and the median of those lands in the middle slot. For
        // n = 101, c is 100 and e is 12: the triples 0/12/24, 38/50/62 and 76/88/100 leave medians
        // at 12, 50 and 88, which the last call orders.
        const ptrdiff_t e = c / 8;
        OrderThree(first, first + e, first + 2 * e, less);
        OrderThree(middle - e, middle, middle + e, less);
        OrderThree(first + c - 2 * e, first + c - e, first + c, less);
        OrderThree(first + e, middle, first + c - e, less);
    }
    std::swap(*middle, first[c]);
}

// The pivot (in the last slot) ends at the returned index: nothing before it
// is greater, nothing after it is less.
ptrdiff_t Partition(Reference* first, ptrdiff_t n, SubEmitterReferenceLess less)
{
    const ptrdiff_t c = n - 1;
    const Reference pivot = first[c];
    ptrdiff_t i = 0;
    ptrdiff_t j = c;
    for (;;)
    {
        // Both scans stop at references equal to the pivot, so a run of equal ones is shared
        // between the two sides instead of all falling to one.
        while (i < c && less(first[i], pivot))
            ++i;
        while (j > 0 && less(pivot, first[j - 1]))
            --j;
        if (i >= j - 1)
            break;
        std::swap(first[i], first[j - 1]);
        ++i;
        --j;
    }
    std::swap(first[i], first[c]);
    return i;
}

// Lets the value at root sink in a max-heap while larger children move up into the hole. Both
// subtrees must already be heaps.
void SiftDown(Reference* heap, ptrdiff_t root, ptrdiff_t size, SubEmitterReferenceLess less)
{
    const Reference value = heap[root];
    for (;;)
    {
        ptrdiff_t child = 2 * root + 1;
        if (child >= size)
            break;
        if (child + 1 < size && less(heap[child], heap[child + 1]))
            ++child;
        if (less(heap[child], value))
            break;
        heap[root] = heap[child];
        root = child;
    }
    heap[root] = value;
}

void HeapSortReferences(Reference* first, ptrdiff_t n, SubEmitterReferenceLess less)
{
    // Builds the heap from the last parent back to the root; for n = 32 that parent is index 15,
    // whose only child is 31.
    for (ptrdiff_t parent = (n - 2) / 2; parent >= 0; --parent)
        SiftDown(first, parent, n, less);
    for (ptrdiff_t size = n; size > 1; --size)
    {
        std::swap(first[0], first[size - 1]);
        SiftDown(first, 0, size - 1, less);
    }
}

void InsertionSortReferences(Reference* first, ptrdiff_t n, SubEmitterReferenceLess less)
{
    for (ptrdiff_t k = 1; k < n; ++k)
        for (ptrdiff_t j = k; j > 0 && less(first[j], first[j - 1]); --j)
            std::swap(first[j], first[j - 1]);
}
} // namespace

void SubEmitterData::ClampValues()
{
    // Values outside the five types go to the nearest end: 7 becomes 4 and -2 becomes 0.
    type = type <= kSubEmitterBirth ? kSubEmitterBirth : (type >= kSubEmitterManual ? kSubEmitterManual : type);
    emitProbability = ClampParticleSetting(emitProbability, 0.0f, 1.0f);
}

bool CompareSubEmitterReferences(const SubEmitterData* a, const SubEmitterData* b)
{
    // Neither entry compares less when type and id both match, and flags and probability play no
    // part; duplicates therefore end up adjacent after the sort.
    if (a->type != b->type)
        return a->type < b->type;
    return a->emitter.GetInstanceID() < b->emitter.GetInstanceID();
}

void SortSubEmitterReferences(const SubEmitterData** first, const SubEmitterData** last, ptrdiff_t budget, SubEmitterReferenceLess less)
{
    ptrdiff_t n = last - first;
    // The budget bounds badly balanced partitions: from 100 it goes to 75, 55, 40 and so on down
    // to 0, where the heap sort takes over whatever is still long.
    while (n >= kSubEmitterSortPartitionMinimum && budget >= 1)
    {
        ChooseReferencePivot(first, n, less);
        const ptrdiff_t i = Partition(first, n, less);
        budget = budget / 2 + budget / 4;
        // The pivot at index i is final and belongs to neither part. Recursing only into the
        // smaller part keeps the recursion shallow even for bad pivots.
        const ptrdiff_t lower = i;
        const ptrdiff_t upper = n - i - 1;
        // The smaller part by recursion (the upper one of two equal), the other by the loop.
        if (upper <= lower)
        {
            SortSubEmitterReferences(first + i + 1, last, budget, less);
            last = first + i;
        }
        else
        {
            SortSubEmitterReferences(first, first + i, budget, less);
            first += i + 1;
        }
        n = last - first;
    }
    if (n >= kSubEmitterSortPartitionMinimum)
        HeapSortReferences(first, n, less);
    else if (n >= 2)
        InsertionSortReferences(first, n, less);
}

SubModule::SubModule(MemLabelId label) : ParticleSystemModule(false), subEmitters(label)
{
}

void SubModule::Reset()
{
    SetEnabled(false);
    subEmitters.clear();
}

// Stores the system's instance id, not a pointer, so the system is looked up anew on each use.
// Duplicates are accepted here and dropped when gathering.
void SubModule::AddSubEmitter(const ParticleSystem& system, int32_t trigger, int32_t inheritFlags, float probability)
{
    SubEmitterData entry;
    entry.emitter.SetInstanceID(system.GetInstanceID());
    entry.type = trigger;
    entry.properties = inheritFlags;
    entry.emitProbability = probability;
    entry.ClampValues();
    subEmitters.push_back(entry);
}

int32_t SubModule::GetSubEmitterCount() const
{
    // The single empty entry that old data may load as thus counts as none. Longer lists count
    // dead entries too, so the result is an upper bound on what GetSubEmitterSystems writes.
    if (subEmitters.size() == 1 && !SubEmitterSystem(subEmitters[0]))
        return 0;
    return static_cast<int32_t>(subEmitters.size());
}

int32_t SubModule::GetSubEmitterSystems(ParticleSystem** systems, int32_t* properties, float* probabilities, int32_t (&counts)[kTypeCount]) const
{
    std::fill(counts, counts + kTypeCount, 0);
    if (!GetEnabled() || subEmitters.empty())
        return 0;
    // The references point into subEmitters itself, so the list must not change until the last one
    // is used.
    Reference onStack[kStackSubEmitterReferences];
    dynamic_array<Reference> onHeap(kMemTempAlloc);
    Reference* references = onStack;
    if (subEmitters.size() > kStackSubEmitterReferences)
    {
        onHeap.resize_uninitialized(subEmitters.size());
        references = onHeap.data();
    }
    size_t count = 0;
    // The list is public: an entry whose type lies outside the five is skipped.
    for (const SubEmitterData& entry : subEmitters)
        if (entry.type >= kSubEmitterBirth && entry.type <= kSubEmitterManual && ActiveSubEmitterSystem(entry))
            references[count++] = &entry;
    SortSubEmitterReferences(references, references + count, ptrdiff_t(count), &CompareSubEmitterReferences);
    int32_t written = 0;
    for (size_t k = 0; k < count; ++k)
    {
        const SubEmitterData& entry = *references[k];
        // Comparing with the sorted neighbour is enough: of three equal entries, the second and
        // third each match the one before and are skipped.
        if (k > 0 && references[k - 1]->type == entry.type && references[k - 1]->emitter == entry.emitter)
            continue;
        systems[written] = SubEmitterSystem(entry);
        if (properties)
            properties[written] = entry.properties;
        if (probabilities)
            probabilities[written] = entry.emitProbability;
        ++counts[entry.type];
        ++written;
    }
    return written;
}

int32_t SubModule::GetSubEmitterSystems(dynamic_array<ParticleSystem*>& out) const
{
    const size_t first = out.size();
    // Grows by the upper bound, lets the other overload write straight into the tail, then cuts
    // the slots left unused.
    out.resize_uninitialized(first + size_t(std::max(GetSubEmitterCount(), 0)));
    int32_t counts[kTypeCount];
    const int32_t written = GetSubEmitterSystems(out.data() + first, nullptr, nullptr, counts);
    out.resize_uninitialized(first + size_t(written));
    return written;
}

void SubModule::GatherSubEmitters(ParticleSystemUpdateData& data) const
{
    // A return with no sub-emitters must leave zero counts behind, because Update decides by them
    // whether there is work.
    data.subEmitters.clear();
    std::fill(data.triggerEntryCounts, data.triggerEntryCounts + kTypeCount, 0);
    const size_t n = size_t(std::max(GetSubEmitterCount(), 0));
    if (n == 0)
        return;
    ParticleScratchArray<ParticleSystem*> systems(n);
    ParticleScratchArray<int32_t> properties(n);
    ParticleScratchArray<float> probabilities(n);
    int32_t counts[kTypeCount];
    const size_t written = size_t(GetSubEmitterSystems(systems.data(), properties.data(), probabilities.data(), counts));
    // One block holding a run per type, in type order.
    data.subEmitters.resize_uninitialized(written, true);
    // j runs on across the types, as the gathered arrays are already in type order: with counts 2,
    // 0, 1, 0, 0, entries 0 and 1 are births and entry 2 a death.
    size_t j = 0;
    for (int32_t type = 0; type < kTypeCount; ++type)
    {
        data.triggerEntryCounts[type] = counts[type];
        for (int32_t k = 0; k < counts[type]; ++k, ++j)
        {
            PrepareSubEmitter(data.subEmitters[j], *systems[j], properties[j], probabilities[j]);
            // Must follow PrepareSubEmitter, which sets the trigger to birth.
            data.subEmitters[j].trigger = type;
        }
    }
    // At most two accumulators are kept per particle, matching the b < 2 test in Update; further
    // birth entries do without.
    if (counts[kSubEmitterBirth] > 0)
        data.system->GetParticles().SetNumEmitAccumulators(std::min(counts[kSubEmitterBirth], 2));
}

void SubModule::PrepareSubEmitter(ParticleSubEmitterJobEntry& entry, ParticleSystem& emitter, int32_t properties, float probability)
{
    ParticleSystemState& state = emitter.GetState();
    const ParticleSystemRenderer* renderer = ParticleRendererOf(emitter);
    // The channels depend on the child's modules and render mode, with mode 0 used when it has no
    // renderer. They are settled ahead of the parent's job, which emits into these arrays.
    EnsureParticleChannels(emitter.GetParticles(), state, GatherParticleChannelNeeds(emitter.GetModules(), renderer ? renderer->GetRenderMode() : 0));
    state.stopEmitting = 1;
    state.invalidateProcedural = 1;
    state.isSubEmitter = 1;
    ShapeModule& shape = emitter.GetModules().shape;
    if (shape.GetEnabled())
        shape.PrepareEmission(emitter, state.worldToLocal);
    entry.trigger = kSubEmitterBirth;
    entry.system = &emitter;
    entry.data = nullptr;
    entry.inheritFlags = properties;
    entry.probability = probability;
}

void SubModule::Update(ParticleStepContext& context, size_t from, size_t to, const float (&stepTimes)[4]) const
{
    using namespace math4;
    const ParticleSystemUpdateData* data = context.update;
    ParticleSystemParticles& p = context.particles;
    to = std::min(to, size_t(std::max(p.count, 0)));
    if (from >= to || !data || !context.time || data->triggerEntryCounts[kSubEmitterBirth] <= 0)
        return;
    ReserveParticleGroups(p, from, to);
    const ParticleSubEmitterJobEntry* births = data->SubEmittersOfType(kSubEmitterBirth);
    const uint32_t parentWord = context.state.emissionState.random.x;
    const float4 steps = Load(stepTimes);
    for (int32_t b = 0; b < data->triggerEntryCounts[kSubEmitterBirth]; ++b)
    {
        const ParticleSubEmitterJobEntry& entry = births[b];
        if (!entry.system)
            continue;
        const ParticleSystemReadOnlyState& child = entry.system->GetReadOnlyState();
        const float duration = child.looping ? std::numeric_limits<float>::max() : child.lengthInSec;
        const MinMaxCurve& delay = child.startDelay;
        const CurveEvaluator delayEvaluator = SelectCurveEvaluator(delay);
        // The child's curves may be read by other parents' jobs: a cache of its own.
        MinMaxCurveCache delayCache;
        const ParticleSystemEmissionData& emission = entry.system->GetModules().emission.GetEmissionData();
        const float rateOverTime = emission.rateOverTime.GetScalar();
        const float rateOverDistance = emission.rateOverDistance.GetScalar();
        // The first two keep their fraction per particle; later ones rebuild it from the rates.
        const bool keepsCarry = b < 2 && b < p.numEmitAccumulators;
        // Groups of four are loaded whole, so the last can reach past to: with from 0 and to 6 the
        // second covers 4..7, and the lane loop leaves out 6 and 7.
        for (size_t g = from; g < to; g += 4)
        {
            const float4 age = Load(p.agePercent.data() + g);
            const float4 inverse = Load(p.invStartLifetime.data() + g);
            // The draw depends on the particle's seed and a constant, so a particle gets the same
            // start delay at each step instead of a new one.
            const float4 r = ParticleRandomStream::First(ParticleSeeds4(p, g), kSubEmitterDelaySeed);
            // Turns the delay from seconds into a share of the parent's lifetime. With a lifetime
            // of 4 s (inverse 0.25), a delay of 1 s, age 50 and a step of 0.1 s, d is 0.25, now is
            // 0.25 or 1 s, and prev is 0.225 or 0.9 s.
            const float4 d = inverse * EvaluateCurve4(delay, delayEvaluator, Zero(), r, &delayCache);
            const float4 now = age * Splat(0.01f) - d;
            const float4 nowSeconds = now / inverse;
            const float4 prev = (age - inverse * steps * Splat(100.0f)) * Splat(0.01f) - d;
            const float4 prevSeconds = prev / inverse;
            float lanes[4][4];
            Store(lanes[0], now);
            Store(lanes[1], nowSeconds);
            Store(lanes[2], prev);
            Store(lanes[3], prevSeconds);
            for (size_t k = 0; k < 4 && g + k < to; ++k)
            {
                // Emits only once the delay is over, the delayed age is below 1 and the child's
                // duration has not passed. Negating the whole test makes a NaN lane skip too.
                if (!(lanes[0][k] >= 0.0f && lanes[0][k] < 1.0f && lanes[1][k] < duration))
                    continue;
                const size_t i = g + k;
                ParticleEmissionState state;
                if (keepsCarry)
                {
                    state.timing.fractionOffset = p.emitAccumulator[b][i];
                }
                else
                {
                    const Vector3f v(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i],
                                     p.velocity[2][i] + p.animatedVelocity[2][i]);
                    // Estimates the particles due so far as if the present speed had held since
                    // the delay ended, and keeps the fraction: 1.3 s at rate 5 plus speed 2 times
                    // distance rate 1 gives 9.1, so 0.1.
                    const float amount = lanes[1][k] * (rateOverTime + Magnitude(v) * rateOverDistance);
                    state.timing.fractionOffset = amount - std::floor(amount);
                }
                SeedParticleRandom(state.random, p.randomSeed[i] + parentWord);
                TriggerSubEmitter(state, *data, p, kSubEmitterBirth, size_t(b), i, lanes[3][k], lanes[1][k], lanes[2][k], lanes[0][k], duration,
                                  *context.time);
                // The fraction left after emitting is stored for the next step; without it, rates
                // below one particle per step would lose what they had built up.
                if (keepsCarry)
                    p.emitAccumulator[b][i] = state.timing.fractionOffset;
            }
        }
    }
}
