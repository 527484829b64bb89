/*
 * Gives each registered system one bit and reports the transforms whose slots carry that bit in
 * systemChanged. A hierarchy with changes enters the queue through QueueHierarchy;
 * GatherChangedTransforms waits for its fence and splits the queue into ranges, and GatherRange
 * clears the requested bits and passes the hits to a callback in batches. Hierarchies still needed
 * by other systems are then packed to the front. dispatchIndex ties both sides together: -1 means
 * not queued, 0 and up is the queue position, and -2 marks a kept entry until packing gives it a
 * new position.
 */
#include "Runtime/Transform/TransformChangeDispatch.h"
#include <atomic>
#include <cstdio>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
const char* const kSourceFile = "Runtime/Transform/TransformChangeDispatch";
TransformChangeDispatch* gDispatch = nullptr;
// Below this many transforms in the queued hierarchies the gather runs on the
// calling thread: waking a worker costs more than the walk itself.
constexpr uint64_t kGatherInlineTransformLimit = 4096;

void NameUnknown(core::string& name, int32_t index)
{
    char text[32];
    snprintf(text, sizeof(text), "(unknown %d)", index);
    name.assign(text);
}

// Shared by the ranges of one gather. They do not overlap, and each writes only its own part of
// queue and its own element of kept, which is why there is no lock.
struct GatherRecord
{
    uint64_t systemMask;
    uint64_t hasChangedMask;
    TransformHierarchy** queue;
    TransformChangeDispatch::BatchCallback callback;
    void* userData;
    void* extra;
    int32_t rangeCount;
    BlockRange ranges[kMaxBlockRanges];
    uint64_t kept[kMaxBlockRanges];
};

// Walks one range of the queue, possibly on a worker thread. The requested bits are cleared as
// they are collected, so a change is reported once.
void GatherRange(void* userData, uint32_t rangeIndex)
{
    GatherRecord& record = *static_cast<GatherRecord*>(userData);
    const BlockRange& range = record.ranges[rangeIndex];
    TransformAccess accesses[TransformChangeDispatch::kBatchSize];
    uint64_t masks[TransformChangeDispatch::kBatchSize];
    uint32_t batchCount = 0;
    uint64_t kept = 0;
    for (uint64_t i = 0; i < range.rangeSize; ++i)
    {
        TransformHierarchy* h = record.queue[range.startIndex + i];
        // Bits of has-changed systems alone neither start the walk nor keep a hierarchy queued.
        // With combined bits 0111, has-changed mask 0100 and systemMask 0001, remaining is 0011;
        // after the walk it is 0010, the combined bits become 0110 and the hierarchy stays queued.
        uint64_t remaining = h->combinedSystemChanged & ~record.hasChangedMask;
        if (remaining & record.systemMask)
        {
            const uint32_t count = h->deepChildCount[0];
            int32_t slot = 0;
            // nextIndices threads the used slots from the root at slot 0, and deepChildCount[0]
            // counts the root too, so it bounds the walk.
            for (uint32_t n = 0; n < count; ++n, slot = h->nextIndices[slot])
            {
                const uint64_t hit = h->systemChanged[slot] & record.systemMask;
                if (!hit)
                    continue;
                h->systemChanged[slot] &= ~hit;
                accesses[batchCount] = TransformAccess{h, static_cast<uint32_t>(slot)};
                masks[batchCount] = hit;
                if (++batchCount == TransformChangeDispatch::kBatchSize)
                {
                    record.callback(record.userData, rangeIndex, accesses, masks, batchCount);
                    batchCount = 0;
                }
            }
            remaining &= ~record.systemMask;
            h->combinedSystemChanged = remaining | (h->combinedSystemChanged & record.hasChangedMask);
        }
        if (remaining)
        {
            // Any value but -1 makes QueueHierarchy skip the push, so the hierarchy cannot enter
            // the queue twice before packing assigns its position.
            h->dispatchIndex = -2;
            // kept never exceeds i, so this write lands on an entry already read.
            record.queue[range.startIndex + kept++] = h;
        }
        else
        {
            h->dispatchIndex = -1;
        }
    }
    // Sends the last, partly filled batch: 70 hits go out as 32, 32 and 6.
    if (batchCount)
        record.callback(record.userData, rangeIndex, accesses, masks, batchCount);
    record.kept[rangeIndex] = kept;
}

struct OutputGather
{
    dynamic_array<TransformAccess>* accesses;
    dynamic_array<uint64_t>* masks;
    std::atomic<uint64_t> count;
};

// May run on several threads at once. fetch_add reserves consecutive places: with the counter at
// 64, a batch of 32 owns 64 to 95. Batches of different ranges can land in any order, and the
// arrays must already be large enough.
void CopyBatch(void* userData, uint32_t, const TransformAccess* accesses, const uint64_t* masks, uint32_t count)
{
    OutputGather& out = *static_cast<OutputGather*>(userData);
    const uint64_t start = out.count.fetch_add(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        (*out.accesses)[start + i] = accesses[i];
        if (out.masks)
            (*out.masks)[start + i] = masks[i];
    }
}

void CountBatch(void* userData, uint32_t, const TransformAccess*, const uint64_t*, uint32_t)
{
    static_cast<std::atomic<uint64_t>*>(userData)->fetch_add(1);
}
}

TransformChangeDispatch::TransformChangeDispatch()
    : m_PendingSystems(0)
    , m_QueuedHierarchies(kMemTransform)
    , m_RegisteredSystems(0)
    , m_TypeInterestSystems(0)
    , m_TypeInterestMap(kMemTransform)
    , m_HasChangedSystemMask(0)
    , m_ForcedRangeCount(0)
{
    for (uint64_t& kind : m_KindSystems)
        kind = 0;
    for (int32_t i = 0; i < kMaxSystems; ++i)
        NameUnknown(m_SystemNames[i], i);
}

TransformChangeDispatch::~TransformChangeDispatch()
{
    for (TransformHierarchy* h : m_QueuedHierarchies)
        h->dispatchIndex = -1;
}

// Takes the lowest free index, which is also the system's bit in the masks: with bits 0, 1 and 3
// in use, the next system gets index 2. When all 64 are taken it logs an error and returns -1.
int32_t TransformChangeDispatch::RegisterSystem(const char* name, uint32_t kindsMask)
{
    int32_t index = 0;
    while (index < kMaxSystems && (m_RegisteredSystems & (1ull << index)))
        ++index;
    if (index == kMaxSystems)
    {
        char message[128];
        snprintf(message, sizeof(message), "Only up to %d systems are supported in TransformChangeDispatch", kMaxSystems);
        SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, __LINE__));
        return -1;
    }
    const uint64_t bit = 1ull << index;
    m_SystemNames[index].assign(name ? name : "");
    m_RegisteredSystems |= bit;
    for (uint32_t kind = 0; kind < kTransformChangeKindCount; ++kind)
    {
        if (kindsMask & (1u << kind))
            m_KindSystems[kind] |= bit;
    }
    return index;
}

void TransformChangeDispatch::EnsureTypeEntries(uint32_t runtimeTypeIndex)
{
    if (m_TypeInterestMap.size() > runtimeTypeIndex)
        return;
    const uint64_t old = m_TypeInterestMap.size();
    m_TypeInterestMap.resize(runtimeTypeIndex + 1);
    for (uint64_t i = old; i < m_TypeInterestMap.size(); ++i)
        m_TypeInterestMap[i] = TypeInterestEntry{false, 0};
}

// Treats the type and its derived types as consecutive runtime indices: first 10 and count 3 touch
// entries 10 to 12. Only the table changes; a slot picks the new mask up in OnComponentAdded or
// RecomputeTypeInterest. A null type leaves a plain registration.
int32_t TransformChangeDispatch::RegisterSystemForType(const char* name, const Type* type, uint32_t kindsMask)
{
    const int32_t index = RegisterSystem(name, kindsMask);
    if (index < 0 || !type)
        return index;
    const uint64_t bit = 1ull << index;
    m_TypeInterestSystems |= bit;
    const uint32_t first = type->GetRuntimeTypeIndex();
    const uint32_t count = type->GetDescendantCount() == 0 ? 1 : type->GetDescendantCount();
    EnsureTypeEntries(first + count - 1);
    for (uint32_t i = first; i < first + count; ++i)
    {
        m_TypeInterestMap[i].present = true;
        m_TypeInterestMap[i].mask |= bit;
    }
    return index;
}

// Frees the index for reuse and sets the caller's variable to -1, so a second call with it does
// nothing. The name reads "(old name)" until the index is registered again.
void TransformChangeDispatch::UnregisterSystem(int32_t& system)
{
    if (system < 0 || system >= kMaxSystems)
    {
        system = -1;
        return;
    }
    const uint64_t bit = 1ull << system;
    core::string old(kMemTransform);
    old.assign("(old ");
    old.append(m_SystemNames[system].c_str());
    old.append(")");
    m_SystemNames[system] = old;
    m_RegisteredSystems &= ~bit;
    m_PendingSystems &= ~bit;
    for (uint64_t& kind : m_KindSystems)
        kind &= ~bit;
    if (m_TypeInterestSystems & bit)
    {
        for (TypeInterestEntry& entry : m_TypeInterestMap)
            entry.mask &= ~bit;
        m_TypeInterestSystems &= ~bit;
    }
    if (m_HasChangedSystemMask & bit)
        m_HasChangedSystemMask &= ~bit;
    system = -1;
}

const char* TransformChangeDispatch::GetSystemName(int32_t system) const
{
    if (system < 0 || system >= kMaxSystems)
        return "";
    return m_SystemNames[system].c_str();
}

uint64_t TransformChangeDispatch::GetSystemsForChangeKinds(uint32_t kindsMask) const
{
    uint64_t systems = 0;
    for (uint32_t kind = 0; kind < kTransformChangeKindCount; ++kind)
    {
        if (kindsMask & (1u << kind))
            systems |= m_KindSystems[kind];
    }
    return systems;
}

// Call it after combinedSystemChanged is updated, since the pending mask and the decision to queue
// both come from there. Pending bits are added even for a hierarchy already queued, because a
// gather returns early for systems that are not pending.
void TransformChangeDispatch::QueueHierarchy(TransformHierarchy& hierarchy)
{
    m_PendingSystems |= hierarchy.combinedSystemChanged;
    if (hierarchy.dispatchIndex != -1 || (hierarchy.combinedSystemChanged & ~m_HasChangedSystemMask) == 0)
        return;
    hierarchy.dispatchIndex = static_cast<int32_t>(m_QueuedHierarchies.size());
    m_QueuedHierarchies.push_back(&hierarchy);
}

// Fills the gap with the last entry, so removal does not shift the queue but does change its
// order. An index that does not lead back to this hierarchy is only reset.
void TransformChangeDispatch::RemoveHierarchy(TransformHierarchy& hierarchy)
{
    const int32_t index = hierarchy.dispatchIndex;
    if (index < 0 || static_cast<uint64_t>(index) >= m_QueuedHierarchies.size() || m_QueuedHierarchies[index] != &hierarchy)
    {
        hierarchy.dispatchIndex = -1;
        return;
    }
    TransformHierarchy* last = m_QueuedHierarchies.back();
    m_QueuedHierarchies[index] = last;
    last->dispatchIndex = index;
    m_QueuedHierarchies.resize(m_QueuedHierarchies.size() - 1);
    // Must follow the update of last: when the hierarchy is itself the last entry, both are the
    // same object and -1 has to win.
    hierarchy.dispatchIndex = -1;
}

void TransformChangeDispatch::CacheSystemMasks(TransformHierarchy& hierarchy) const
{
    hierarchy.selfChangeSystems = m_KindSystems[kTransformChangeSelf];
    hierarchy.translationSystems = m_KindSystems[kTransformChangeTranslation];
    hierarchy.rotationSystems = m_KindSystems[kTransformChangeRotation];
    hierarchy.scaleSystems = m_KindSystems[kTransformChangeScale];
}

void TransformChangeDispatch::SetSystemInterested(TransformHierarchy& hierarchy, uint32_t slot, int32_t system, bool interested) const
{
    CacheSystemMasks(hierarchy);
    if (system < 0 || system >= kMaxSystems)
        return;
    const uint64_t bit = 1ull << system;
    if (interested)
    {
        hierarchy.systemInterested[slot] |= bit;
        hierarchy.combinedSystemInterest |= bit;
        return;
    }
    // The slot's waiting change goes with the interest, so it is not reported later.
    // combinedSystemInterest keeps the bit, as other slots may still want it.
    hierarchy.systemChanged[slot] &= ~bit;
    hierarchy.systemInterested[slot] &= ~bit;
}

bool TransformChangeDispatch::IsSystemInterested(const TransformHierarchy& hierarchy, uint32_t slot, int32_t system) const
{
    if (system < 0 || system >= kMaxSystems)
        return false;
    return (hierarchy.systemInterested[slot] & (1ull << system)) != 0;
}

uint64_t TransformChangeDispatch::GetTypeInterest(uint32_t runtimeTypeIndex) const
{
    if (runtimeTypeIndex >= m_TypeInterestMap.size())
        return 0;
    return m_TypeInterestMap[runtimeTypeIndex].mask;
}

void TransformChangeDispatch::OnComponentAdded(TransformHierarchy& hierarchy, uint32_t slot, const Type* type) const
{
    const uint32_t index = type->GetRuntimeTypeIndex();
    if (index >= m_TypeInterestMap.size() || !m_TypeInterestMap[index].present)
        return;
    hierarchy.systemInterested[slot] |= m_TypeInterestMap[index].mask;
    hierarchy.combinedSystemInterest |= m_TypeInterestMap[index].mask;
}

// The type's mask cannot simply be cleared, since another component may want the same systems, so
// the set is rebuilt. The component must be off the object by then, or its mask is added again.
void TransformChangeDispatch::OnComponentRemoved(TransformHierarchy& hierarchy, uint32_t slot, const Type* type) const
{
    const uint32_t index = type->GetRuntimeTypeIndex();
    if (index >= m_TypeInterestMap.size() || !m_TypeInterestMap[index].present)
        return;
    RecomputeTypeInterest(hierarchy, slot);
}

// Keeps interest set by hand and rebuilds the part owned by type registrations: with interest 1101
// and type systems 0101, 1000 stays, and a component mask of 0001 gives 1001.
void TransformChangeDispatch::RecomputeTypeInterest(TransformHierarchy& hierarchy, uint32_t slot) const
{
    const Transform* transform = hierarchy.transforms[slot];
    uint64_t interest = hierarchy.systemInterested[slot] & ~m_TypeInterestSystems;
    if (transform)
    {
        interest |= GetTypeInterest(transform->GetRuntimeTypeIndex());
        if (const GameObject* go = transform->GetGameObjectPtr())
        {
            for (int32_t i = 0; i < go->GetComponentCount(); ++i)
            {
                const ComponentPair& pair = go->GetComponentPairAtIndex(i);
                // The transform's own mask was added above from its runtime type, so its component
                // pair is skipped.
                if (!pair.component || Type::IsDerivedFromRuntimeIndex(pair.typeIndex, Transform::GetClassType()))
                    continue;
                interest |= GetTypeInterest(pair.typeIndex);
            }
        }
    }
    hierarchy.systemInterested[slot] = interest;
    hierarchy.systemChanged[slot] &= interest;
    hierarchy.combinedSystemInterest |= interest;
}

// Gives the room a gather needs, not an exact number: one changed slot in a hierarchy of 100
// transforms adds 100.
uint64_t TransformChangeDispatch::CountChangedTransforms(uint64_t systemMask)
{
    if ((systemMask & m_PendingSystems) == 0 || m_QueuedHierarchies.empty())
        return 0;
    uint64_t total = 0;
    for (TransformHierarchy* h : m_QueuedHierarchies)
    {
        SyncFence(h->fence);
        if ((h->combinedSystemInterest & systemMask) && (h->combinedSystemChanged & systemMask))
            total += h->deepChildCount[0];
    }
    return total;
}

// Returns only when the callbacks are done, because they use the record and the queue. The bits it
// gathers are consumed, so a second call reports only later changes.
void TransformChangeDispatch::GatherChangedTransforms(uint64_t systemMask, BatchCallback callback, void* userData, void* extra)
{
    if ((systemMask & m_PendingSystems) == 0 || m_QueuedHierarchies.empty())
        return;

    void* memory = AllocateMemory(sizeof(GatherRecord), alignof(GatherRecord), kMemTempJobAlloc, 0, kSourceFile, __LINE__);
    // The pending bits are still set here, so a later call can gather the same changes.
    if (!memory)
        return;
    GatherRecord& record = *new (memory) GatherRecord();
    record.systemMask = systemMask;
    record.hasChangedMask = m_HasChangedSystemMask;
    record.queue = m_QueuedHierarchies.data();
    record.callback = callback;
    record.userData = userData;
    record.extra = extra;
    const uint64_t queued = m_QueuedHierarchies.size();
    // The jobs that last touched a hierarchy finish before its slots are read.
    uint64_t transformCount = 0;
    for (TransformHierarchy* h : m_QueuedHierarchies)
    {
        SyncFence(h->fence);
        transformCount += h->deepChildCount[0];
    }

    // The clamp keeps a forced count within the fixed ranges and kept arrays.
    if (m_ForcedRangeCount > 0)
        record.rangeCount = SplitIntoBlockRanges(record.ranges, queued, m_ForcedRangeCount > kMaxBlockRanges ? kMaxBlockRanges : m_ForcedRangeCount);
    else if (transformCount < kGatherInlineTransformLimit)
        record.rangeCount = SplitIntoBlockRanges(record.ranges, queued, 1);
    else
        record.rangeCount = SplitIntoBlockRangesForWorkers(record.ranges, queued, 1);

    // Cleared before the walk, so a bit that QueueHierarchy adds during a callback is not wiped
    // afterwards.
    m_PendingSystems &= ~systemMask;
    if (record.rangeCount == 1)
        GatherRange(&record, 0);
    else
    {
        JobFence fence;
        ScheduleJobForEach(fence, &GatherRange, &record, static_cast<uint32_t>(record.rangeCount), nullptr, kJobScheduleReleaseNow);
        SyncFence(fence);
    }

    // Kept hierarchies close up, range by range; each one learns its new place.
    uint64_t write = 0;
    // Ranges are taken in ascending order, so write never overtakes the entry being read. With
    // ranges starting at 0 and 4 that kept 2 and 1, entries 0, 1 and 4 move to 0, 1 and 2.
    for (int32_t r = 0; r < record.rangeCount; ++r)
    {
        for (uint64_t i = 0; i < record.kept[r]; ++i)
        {
            TransformHierarchy* h = m_QueuedHierarchies[record.ranges[r].startIndex + i];
            m_QueuedHierarchies[write] = h;
            h->dispatchIndex = static_cast<int32_t>(write);
            ++write;
        }
    }
    m_QueuedHierarchies.resize(write);
    record.~GatherRecord();
    FreeMemory(memory, kMemTempJobAlloc);
}

uint64_t TransformChangeDispatch::GetChangedTransforms(int32_t system, dynamic_array<TransformAccess>& out, void* extra)
{
    out.resize(0);
    if (system < 0 || system >= kMaxSystems)
        return 0;
    dynamic_array<uint64_t>* noMasks = nullptr;
    const uint64_t mask = 1ull << system;
    // Sized to the upper bound first, because CopyBatch writes by index from several threads and
    // does not grow the array; the surplus is cut once the count is final.
    out.resize(CountChangedTransforms(mask));
    OutputGather gather{&out, noMasks, {0}};
    GatherChangedTransforms(mask, &CopyBatch, &gather, extra);
    out.resize(gather.count.load());
    return out.size();
}

uint64_t TransformChangeDispatch::GetChangedTransformsAndMasks(uint64_t systemMask, dynamic_array<TransformAccess>& out,
                                                               dynamic_array<uint64_t>& masks, void* extra)
{
    const uint64_t bound = CountChangedTransforms(systemMask);
    out.resize(bound);
    masks.resize(bound);
    OutputGather gather{&out, &masks, {0}};
    GatherChangedTransforms(systemMask, &CopyBatch, &gather, extra);
    out.resize(gather.count.load());
    masks.resize(gather.count.load());
    return out.size();
}

// This is not a peek: the gather clears the bits it finds, so those changes do not show up in a
// later GetChangedTransforms. The counter holds batches, not transforms, which is enough for the
// test against zero.
bool TransformChangeDispatch::AnyTransformChanged(uint64_t systemMask, void* extra)
{
    std::atomic<uint64_t> calls{0};
    GatherChangedTransforms(systemMask, &CountBatch, &calls, extra);
    return calls.load() != 0;
}

TransformChangeDispatch* GetTransformChangeDispatchPtr()
{
    return gDispatch;
}

// Creates the instance on demand, even after a shut-down; code that must not bring it back uses
// GetTransformChangeDispatchPtr.
TransformChangeDispatch& GetTransformChangeDispatch()
{
    if (!gDispatch)
        CreateTransformChangeDispatch();
    return *gDispatch;
}

void CreateTransformChangeDispatch()
{
    if (gDispatch)
        return;
    void* memory = AllocateMemory(sizeof(TransformChangeDispatch), alignof(TransformChangeDispatch), kMemTransform, 0, kSourceFile, __LINE__);
    gDispatch = new (memory) TransformChangeDispatch();
}

void DestroyTransformChangeDispatch()
{
    if (!gDispatch)
        return;
    gDispatch->~TransformChangeDispatch();
    FreeMemory(gDispatch, kMemTransform);
    gDispatch = nullptr;
}

void ResetTransformChangeDispatchForTests()
{
    DestroyTransformChangeDispatch();
    CreateTransformChangeDispatch();
}

namespace
{
void InitDispatch(void*) { CreateTransformChangeDispatch(); }
void CleanupDispatch(void*) { DestroyTransformChangeDispatch(); }
}

static StaticInitCleanupEntry gTransformChangeDispatchStaticInit(&InitDispatch, &CleanupDispatch, -2);
