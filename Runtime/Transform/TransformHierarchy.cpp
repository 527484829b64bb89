/*
 * Stores transforms in blocks, each one allocation with a header and parallel arrays indexed by
 * slot. The next and prev arrays hold two lists at once: the used slots in depth-first order, and
 * the free ones from firstFree. CopySubtreeToFreeSlots yields a run that LinkRunAfter threads in,
 * and RelinkSubtree then points the Transform objects and parent indices at the new slots; a run
 * leaves through UnlinkRun, then ReleaseRun.
 */
#include "Runtime/Transform/TransformHierarchy.h"
#include <cmath>
#include <cstddef>
#include "Runtime/Allocator/BatchAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
uint64_t gLiveHierarchyCount = 0;
constexpr float kScaleEpsilon = 0.0001f;

// Parent indices are left out, since slot numbers differ between blocks; RelinkSubtree sets them.
// Change bits are cut to the interest, and they are gathered only once the destination is queued.
void CopySlot(const TransformHierarchy& source, int32_t from, TransformHierarchy& destination, int32_t to)
{
    destination.localTransforms[to] = source.localTransforms[from];
    destination.scaleKinds[to] = source.scaleKinds[from];
    destination.deepChildCount[to] = source.deepChildCount[from];
    destination.transforms[to] = source.transforms[from];
    const uint64_t interest = source.systemInterested[from];
    destination.systemInterested[to] = interest;
    destination.systemChanged[to] = source.systemChanged[from] & interest;
    destination.hierarchySystemInterested[to] = source.hierarchySystemInterested[from];
    destination.combinedSystemInterest |= interest;
    destination.combinedSystemChanged |= destination.systemChanged[to];
}
}

// Returns null if the allocation fails. All slots start on the free list: capacity 3 gives next 1,
// 2, -1 and prev -1, 0, 1, with firstFree 0.
TransformHierarchy* TransformHierarchy::Create(uint32_t capacity, MemLabelId label)
{
    TransformHierarchy* block = nullptr;
    BatchAllocator batch;
    const int32_t root = batch.AllocateRoot(block);
    batch.AllocateChild<TransformTRS>(root, offsetof(TransformHierarchy, localTransforms), capacity);
    batch.AllocateChild<int32_t>(root, offsetof(TransformHierarchy, parentIndices), capacity);
    batch.AllocateChild<uint32_t>(root, offsetof(TransformHierarchy, deepChildCount), capacity);
    batch.AllocateChild<Transform*>(root, offsetof(TransformHierarchy, transforms), capacity);
    batch.AllocateChild<ScaleKind>(root, offsetof(TransformHierarchy, scaleKinds), capacity);
    batch.AllocateChild<uint64_t>(root, offsetof(TransformHierarchy, systemChanged), capacity);
    batch.AllocateChild<uint64_t>(root, offsetof(TransformHierarchy, systemInterested), capacity);
    batch.AllocateChild<uint32_t>(root, offsetof(TransformHierarchy, hierarchySystemInterested), capacity);
    batch.AllocateChild<int32_t>(root, offsetof(TransformHierarchy, nextIndices), capacity);
    batch.AllocateChild<int32_t>(root, offsetof(TransformHierarchy, prevIndices), capacity);
    if (!batch.Commit(label))
        return nullptr;

    block->fence = JobFence();
    block->capacity = capacity;
    block->firstFree = capacity == 0 ? -1 : 0;
    block->dispatchIndex = -1;
    block->combinedSystemChanged = 0;
    block->combinedSystemInterest = 0;
    block->memLabel = label;
    for (uint32_t i = 0; i < capacity; ++i)
    {
        const int32_t slot = static_cast<int32_t>(i);
        block->localTransforms[i] = TransformTRS{Vector3f::zero, 0.0f, Quaternionf::identity, Vector3f::one, 0.0f};
        block->parentIndices[i] = -1;
        block->deepChildCount[i] = 0;
        block->transforms[i] = nullptr;
        block->scaleKinds[i] = kNoScale;
        block->systemChanged[i] = 0;
        block->systemInterested[i] = 0;
        block->hierarchySystemInterested[i] = 0;
        block->prevIndices[i] = slot - 1;
        block->nextIndices[i] = i + 1 < capacity ? slot + 1 : -1;
    }
    block->selfChangeSystems = block->translationSystems = block->rotationSystems = block->scaleSystems = 0;
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        dispatch->CacheSystemMasks(*block);
    ++gLiveHierarchyCount;
    return block;
}

void TransformHierarchy::Destroy(TransformHierarchy* block)
{
    if (!block)
        return;
    // Jobs must be done with the block and the dispatch must forget it before the memory goes, or
    // the queue would keep a dangling pointer.
    SyncFence(block->fence);
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        dispatch->RemoveHierarchy(*block);
    const MemLabelId label = block->memLabel;
    FreeMemory(block, label);
    --gLiveHierarchyCount;
}

uint64_t GetLiveTransformHierarchyCount()
{
    return gLiveHierarchyCount;
}

// The run must start at firstFree. With 0, 1, 2, 3 free and lastSlot 1, firstFree becomes 2, and 0
// and 1 stay linked as a separate run.
void TakeFreeSlots(TransformHierarchy& block, int32_t lastSlot)
{
    const int32_t next = block.nextIndices[lastSlot];
    block.firstFree = next;
    if (next != -1)
        block.prevIndices[next] = -1;
    block.nextIndices[lastSlot] = -1;
}

// The caller must provide at least deepChildCount[sourceSlot] free slots. The free list's own
// links already chain the copies, so the run keeps the source order.
SlotRun CopySubtreeToFreeSlots(const TransformHierarchy& source, int32_t sourceSlot, TransformHierarchy& destination)
{
    const uint32_t count = source.deepChildCount[sourceSlot];
    const int32_t first = destination.firstFree;
    int32_t from = sourceSlot;
    int32_t to = first;
    int32_t last = first;
    for (uint32_t i = 0; i < count; ++i)
    {
        CopySlot(source, from, destination, to);
        last = to;
        from = source.nextIndices[from];
        to = destination.nextIndices[to];
    }
    TakeFreeSlots(destination, last);
    return SlotRun{first, last};
}

void CopySubtreeToNewBlock(const TransformHierarchy& source, int32_t sourceSlot, TransformHierarchy& destination)
{
    CopySubtreeToFreeSlots(source, sourceSlot, destination);
}

// Putting the run 5, 6 after 0 in the list 0, 1, 2 gives 0, 5, 6, 1, 2. Counts and parent indices
// are separate steps.
void LinkRunAfter(TransformHierarchy& block, int32_t afterSlot, int32_t first, int32_t last)
{
    const int32_t next = block.nextIndices[afterSlot];
    block.nextIndices[afterSlot] = first;
    block.prevIndices[first] = afterSlot;
    block.nextIndices[last] = next;
    if (next != -1)
        block.prevIndices[next] = last;
}

void UnlinkRun(TransformHierarchy& block, int32_t first, int32_t last)
{
    const int32_t previous = block.prevIndices[first];
    const int32_t next = block.nextIndices[last];
    if (previous != -1)
        block.nextIndices[previous] = next;
    if (next != -1)
        block.prevIndices[next] = previous;
    block.prevIndices[first] = -1;
    block.nextIndices[last] = -1;
}

// Unlink the run first, since its outer links are overwritten without mending the neighbours. It
// goes to the front of the free list: releasing 2, 3 with 7, 8 free gives 2, 3, 7, 8.
void ReleaseRun(TransformHierarchy& block, int32_t first, int32_t last)
{
    for (int32_t slot = first;; slot = block.nextIndices[slot])
    {
        block.transforms[slot] = nullptr;
        block.systemChanged[slot] = 0;
        block.systemInterested[slot] = 0;
        block.hierarchySystemInterested[slot] = 0;
        block.deepChildCount[slot] = 0;
        block.parentIndices[slot] = -1;
        if (slot == last)
            break;
    }
    block.nextIndices[last] = block.firstFree;
    if (block.firstFree != -1)
        block.prevIndices[block.firstFree] = last;
    block.prevIndices[first] = -1;
    block.firstFree = first;
}

// Starts with the given slot itself, so an added subtree passes its new parent: 3 slots under a
// child counting 2, in a root counting 5, give 5 and 8.
void AddToDeepChildCount(TransformHierarchy& block, int32_t slot, int32_t delta)
{
    for (int32_t s = slot; s != -1; s = block.parentIndices[s])
        block.deepChildCount[s] = static_cast<uint32_t>(static_cast<int32_t>(block.deepChildCount[s]) + delta);
}

// The count includes the slot itself, so a leaf is its own last descendant and a count of 4 takes
// three steps.
int32_t LastDescendantSlot(const TransformHierarchy& block, int32_t slot)
{
    int32_t last = slot;
    for (uint32_t i = 1; i < block.deepChildCount[slot]; ++i)
        last = block.nextIndices[last];
    return last;
}

// Depth-first order puts a father before his children, so his slot is up to date when a child
// reads it. The father of the first slot must already be placed in this block.
void RelinkSubtree(TransformHierarchy& block, int32_t first)
{
    const uint32_t count = block.deepChildCount[first];
    int32_t slot = first;
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = block.transforms[slot];
        transform->SetHierarchyAccess(&block, static_cast<uint32_t>(slot));
        const Transform* father = transform->GetParent();
        block.parentIndices[slot] = (slot == 0 || !father) ? -1 : static_cast<int32_t>(father->GetSlotUnchecked());
        slot = block.nextIndices[slot];
    }
}

// A negative product means an odd number of mirrored axes, and non-uniform is then set too, even
// for (-1, -1, -1). Two mirrored axes, as in (-1, -1, 1), give plain non-uniform; (2, 2, 2) is
// uniform, and 1.00005 on all axes is still no scale.
ScaleKind ComputeScaleKind(const Vector3f& s)
{
    if (s.x * s.y * s.z < 0.0f)
        return static_cast<ScaleKind>(kNonUniformScale | kOddNegativeScale);
    const bool nonUniform = std::fabs(s.x - s.y) > kScaleEpsilon || std::fabs(s.x - s.z) > kScaleEpsilon ||
                            std::fabs(s.y - s.z) > kScaleEpsilon;
    if (nonUniform)
        return kNonUniformScale;
    const bool allDiffer = std::fabs(s.x - 1.0f) > kScaleEpsilon && std::fabs(s.y - 1.0f) > kScaleEpsilon &&
                           std::fabs(s.z - 1.0f) > kScaleEpsilon;
    return allDiffer ? kUniformScale : kNoScale;
}

void UpdateScaleKind(TransformHierarchy& block, int32_t slot)
{
    block.scaleKinds[slot] = ComputeScaleKind(block.localTransforms[slot].s);
}

// Sets no change bits and queues nothing. The scale kind is refreshed because GetCombinedScaleKind
// reads the cached value, not the scale.
void SetLocalTRS(TransformHierarchy& block, int32_t slot, const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    TransformTRS& trs = block.localTransforms[slot];
    trs.t = position;
    trs.tW = 0.0f;
    trs.q = rotation;
    trs.s = scale;
    trs.sW = 0.0f;
    UpdateScaleKind(block, slot);
}

// Mirroring toggles on the way to the root, so two (-1, 1, 1) scales cancel and leave just
// non-uniform, which also overrides any uniform scale on the path.
ScaleKind GetCombinedScaleKind(const TransformAccess& access)
{
    const TransformHierarchy& block = *access.hierarchy;
    uint32_t odd = 0;
    uint32_t other = 0;
    for (int32_t s = static_cast<int32_t>(access.index); s != -1; s = block.parentIndices[s])
    {
        odd ^= block.scaleKinds[s] & kOddNegativeScale;
        other |= block.scaleKinds[s] & (kUniformScale | kNonUniformScale);
    }
    if (other & kNonUniformScale)
        other &= ~static_cast<uint32_t>(kUniformScale);
    return static_cast<ScaleKind>(odd | other);
}
