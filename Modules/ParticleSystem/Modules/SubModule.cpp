#include "Modules/ParticleSystem/Modules/SubModule.h"
#include <utility>
#include "Modules/ParticleSystem/ParticleSystem.h"

namespace
{
// Gathered references this many or fewer stay on the stack.
constexpr size_t kStackSubEmitterReferences = 249;
// Ranges at least this long are partitioned (while the budget lasts).
constexpr ptrdiff_t kSubEmitterSortPartitionMinimum = 32;

ParticleSystem* SubEmitterSystem(const SubEmitterData& entry)
{
    Object* object = Object::IDToPointer(entry.emitter.GetInstanceID());
    return object && object->GetType() == ParticleSystem::GetClassType() ? static_cast<ParticleSystem*>(object) : nullptr;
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
void ChoosePivot(Reference* first, ptrdiff_t n, SubEmitterReferenceLess less)
{
    const ptrdiff_t c = n - 1;
    Reference* middle = first + c / 2;
    if (c <= 64)
    {
        OrderThree(first, middle, first + c, less);
    }
    else
    {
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

void HeapSort(Reference* first, ptrdiff_t n, SubEmitterReferenceLess less)
{
    for (ptrdiff_t parent = (n - 2) / 2; parent >= 0; --parent)
        SiftDown(first, parent, n, less);
    for (ptrdiff_t size = n; size > 1; --size)
    {
        std::swap(first[0], first[size - 1]);
        SiftDown(first, 0, size - 1, less);
    }
}

void InsertionSort(Reference* first, ptrdiff_t n, SubEmitterReferenceLess less)
{
    for (ptrdiff_t k = 1; k < n; ++k)
        for (ptrdiff_t j = k; j > 0 && less(first[j], first[j - 1]); --j)
            std::swap(first[j], first[j - 1]);
}
} // namespace

void SubEmitterData::ClampValues()
{
    type = type <= kSubEmitterBirth ? kSubEmitterBirth : (type >= kSubEmitterManual ? kSubEmitterManual : type);
    emitProbability = ClampParticleSetting(emitProbability, 0.0f, 1.0f);
}

bool CompareSubEmitterReferences(const SubEmitterData* a, const SubEmitterData* b)
{
    if (a->type != b->type)
        return a->type < b->type;
    return a->emitter.GetInstanceID() < b->emitter.GetInstanceID();
}

void SortSubEmitterReferences(const SubEmitterData** first, const SubEmitterData** last, ptrdiff_t budget, SubEmitterReferenceLess less)
{
    ptrdiff_t n = last - first;
    while (n >= kSubEmitterSortPartitionMinimum && budget >= 1)
    {
        ChoosePivot(first, n, less);
        const ptrdiff_t i = Partition(first, n, less);
        budget = budget / 2 + budget / 4;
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
        HeapSort(first, n, less);
    else if (n >= 2)
        InsertionSort(first, n, less);
}

SubModule::SubModule(MemLabelId label) : ParticleSystemModule(false), subEmitters(label)
{
}

void SubModule::Reset()
{
    SetEnabled(false);
    subEmitters.clear();
}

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

int32_t SubModule::GetSubEmitterSystems(dynamic_array<ParticleSystem*>& out) const
{
    int32_t count = 0;
    for (const SubEmitterData& entry : subEmitters)
    {
        if (ParticleSystem* system = SubEmitterSystem(entry))
        {
            out.push_back(system);
            ++count;
        }
    }
    return count;
}

void SubModule::GatherSubEmitters(ParticleSystemUpdateData& data) const
{
    Reference onStack[kStackSubEmitterReferences];
    dynamic_array<Reference> onHeap(kMemTempAlloc);
    Reference* references = onStack;
    if (subEmitters.size() > kStackSubEmitterReferences)
    {
        onHeap.resize_uninitialized(subEmitters.size());
        references = onHeap.data();
    }
    size_t count = 0;
    for (const SubEmitterData& entry : subEmitters)
        if (entry.type >= kSubEmitterBirth && entry.type <= kSubEmitterManual && SubEmitterSystem(entry))
            references[count++] = &entry;
    SortSubEmitterReferences(references, references + count, ptrdiff_t(count), &CompareSubEmitterReferences);
    for (size_t k = 0; k < count; ++k)
    {
        const SubEmitterData& entry = *references[k];
        if (k > 0 && references[k - 1]->type == entry.type && references[k - 1]->emitter == entry.emitter)
            continue;
        data.subEmitters.push_back(
            ParticleSubEmitterJobEntry{entry.type, SubEmitterSystem(entry), nullptr, entry.properties, entry.emitProbability});
        ++data.triggerEntryCounts[entry.type];
    }
}
