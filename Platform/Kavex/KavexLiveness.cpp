// The liveness walk: an exact mark from the roots the caller adds, along the
// declared reference fields and the elements of reference arrays. GC handles
// are no roots (the collector's own reachability would count every handle).
// The collector is disabled for the walk; other threads keep running, since
// the caller's report callback allocates and a suspended thread could hold
// the allocator's lock. The caller runs the walk on the main thread.
#include <cstdint>
#include <new>
#include <utility>
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexGCInclude.h"
#include "Platform/Kavex/KavexMetadata.h"
#include "Runtime/Allocator/MemoryManager.h"

// Walks the object graph from the given roots and hands the objects that match a filter class to a
// callback in batches. The calls of one walk share a heap-allocated state: a root passes the
// visited set onto a pending stack, and draining that stack batches the matches and pushes what
// each object refers to. The visited set lasts for the whole walk, so an object reached from two
// roots is reported once. A successful begin needs its end call, which delivers the last partial
// batch and enables the collector again.
struct KavexLivenessState
{
    KavexClass* m_Filter = nullptr;
    int32_t m_MaxCount = 1;
    KavexLivenessReport m_Report = nullptr;
    void* m_UserData = nullptr;
    KavexLivenessWorldCallback m_WorldStarted = nullptr;
    dynamic_array<KavexObject*> m_Visited{kMemKavex}; // open addressing; null marks a free bucket
    size_t m_VisitedCount = 0;
    dynamic_array<KavexObject*> m_Pending{kMemKavex};
    dynamic_array<KavexObject*> m_Batch{kMemKavex};
};

namespace
{
const char kSourceFile[] = "Platform/Kavex/KavexLiveness";
constexpr size_t kInitialBuckets = 1024;

size_t Bucket(const KavexObject* object, size_t mask)
{
    // Object addresses share their low bits through alignment, so the key is mixed until the high
    // bits reach the masked ones; unmixed, addresses 16 bytes apart would use one bucket in 16.
    uint64_t key = reinterpret_cast<uintptr_t>(object);
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    return size_t(key) & mask;
}

bool InsertVisited(dynamic_array<KavexObject*>& buckets, KavexObject* object)
{
    // The mask needs a power-of-two size, and the probe ends only because the callers keep at
    // least one bucket free.
    const size_t mask = buckets.size() - 1;
    for (size_t i = Bucket(object, mask);; i = (i + 1) & mask)
    {
        if (buckets[i] == object)
            return false;
        if (!buckets[i])
        {
            buckets[i] = object;
            return true;
        }
    }
}

// True the first time the object is seen.
bool MarkVisited(KavexLivenessState& state, KavexObject* object)
{
    // Keeps the table at most half full. With 1024 buckets, 512 objects fit; the next call
    // computes 513 * 2 = 1026 and doubles the table first, even if its object is already in it.
    if ((state.m_VisitedCount + 1) * 2 > state.m_Visited.size())
    {
        dynamic_array<KavexObject*> grown(state.m_Visited.size() * 2, nullptr, kMemKavex);
        for (KavexObject* old : state.m_Visited)
        {
            if (old)
                InsertVisited(grown, old);
        }
        state.m_Visited = std::move(grown);
    }
    if (!InsertVisited(state.m_Visited, object))
        return false;
    ++state.m_VisitedCount;
    return true;
}

// A class kind is resolved through the type's slot, so a generic value type reports as a value
// type and is not followed as a pointer.
bool IsReferenceField(const KavexField* field)
{
    if (field->m_Type->m_ByRef)
        return false;
    switch (KavexTypeGetKind(field->m_Type))
    {
        case kKavexTypeString:
        case kKavexTypeClass:
        case kKavexTypeObject:
        case kKavexTypeSZArray:
        case kKavexTypeGenericInstance:
            return true;
        default:
            return false;
    }
}

void Flush(KavexLivenessState& state)
{
    if (state.m_Batch.empty())
        return;
    // The callback may use the array only during the call, since the batch is cleared and refilled
    // afterwards.
    if (state.m_Report)
        state.m_Report(state.m_Batch.data(), static_cast<int32_t>(state.m_Batch.size()), state.m_UserData);
    state.m_Batch.clear();
}

void Push(KavexLivenessState& state, KavexObject* object)
{
    if (object && MarkVisited(state, object))
        state.m_Pending.push_back(object);
}

void Trace(KavexLivenessState& state, KavexObject* object)
{
    KavexClass* klass = object->m_Class;
    if (klass->m_Kinds & kKavexClassArray)
    {
        KavexClass* element = klass->m_ElementClass;
        // Value elements are stored in place, so their bytes must not be read as object pointers.
        if (!element || KavexClassIsValueType(element))
            return;
        KavexArray* array = static_cast<KavexArray*>(object);
        KavexObject** elements = static_cast<KavexObject**>(array->GetData());
        const uintptr_t length = KavexArrayGetLength(array);
        for (uintptr_t i = 0; i < length; ++i)
            Push(state, elements[i]);
        return;
    }
    // Each class lists just the fields it declares, so inherited ones are found by going up the
    // parents.
    for (const KavexClass* current = klass; current; current = KavexParentOf(current))
    {
        for (const KavexField* field : current->m_Fields)
        {
            if ((field->m_Flags & kKavexFieldStatic) || !IsReferenceField(field))
                continue;
            Push(state, *reinterpret_cast<KavexObject**>(reinterpret_cast<char*>(object) + field->m_Offset));
        }
    }
}

void Drain(KavexLivenessState& state)
{
    // An explicit stack replaces recursion, so a long linked list cannot exhaust the thread's call
    // stack.
    while (!state.m_Pending.empty())
    {
        KavexObject* object = state.m_Pending.back();
        state.m_Pending.pop_back();
        // The filter decides what is reported, not what is followed: an object that fails it is
        // still traced. Interfaces do not count as a match.
        if (!state.m_Filter || KavexClassIsSubclassOf(object->m_Class, state.m_Filter, false))
        {
            state.m_Batch.push_back(object);
            // With a maximum of 3, seven matches arrive as 3, 3 and, from the final flush, 1.
            if (state.m_Batch.size() >= size_t(state.m_MaxCount))
                Flush(state);
        }
        Trace(state, object);
    }
}
} // namespace

KavexLivenessState* KavexLivenessBegin(KavexClass* filter, int32_t maxCount, KavexLivenessReport report, void* userData,
                                       KavexLivenessWorldCallback worldStopped, KavexLivenessWorldCallback worldStarted)
{
    void* memory = AllocateMemory(sizeof(KavexLivenessState), alignof(KavexLivenessState), kMemKavex, 0, kSourceFile, __LINE__);
    // Failure returns before the collector is disabled, so nothing has to be undone; the other
    // calls accept the null state.
    if (!memory)
        return nullptr;
    KavexLivenessState* state = new (memory) KavexLivenessState();
    state->m_Filter = filter;
    state->m_MaxCount = maxCount > 0 ? maxCount : 1;
    state->m_Report = report;
    state->m_UserData = userData;
    state->m_WorldStarted = worldStarted;
    state->m_Visited.resize_filled(kInitialBuckets, nullptr);
    state->m_Batch.reserve(size_t(state->m_MaxCount));
    // From here no object can be freed and its address reused, which would make the visited set
    // take a new object for an old one.
    GC_disable();
    if (worldStopped)
        worldStopped();
    return state;
}

void KavexLivenessFromStatics(KavexLivenessState* state)
{
    if (!state)
        return;
    const int32_t imageCount = KavexDomainGetImageCount(KavexDomainGet());
    for (int32_t i = 0; i < imageCount; ++i)
    {
        const KavexImage* image = KavexDomainGetImage(KavexDomainGet(), i);
        for (const KavexClass* klass : image->m_Classes)
        {
            for (const KavexField* field : klass->m_Fields)
            {
                // The static address is where the reference is stored, so it is read through once
                // to get the object.
                if ((field->m_Flags & kKavexFieldStatic) && field->m_StaticAddress && IsReferenceField(field))
                    Push(*state, *static_cast<KavexObject**>(field->m_StaticAddress));
            }
        }
    }
    Drain(*state);
}

void KavexLivenessFromRoot(KavexObject* root, KavexLivenessState* state)
{
    if (!state)
        return;
    Push(*state, root);
    Drain(*state);
}

void KavexLivenessEnd(KavexLivenessState* state)
{
    if (!state)
        return;
    // The last batch goes out while the collector is still disabled, so the reported objects
    // cannot be collected before the callback has seen them.
    Flush(*state);
    if (state->m_WorldStarted)
        state->m_WorldStarted();
    GC_enable();
    state->~KavexLivenessState();
    FreeMemory(state, kMemKavex);
}
