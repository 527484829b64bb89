/*
 * Queues objects by class, registers them under their instance ids and then calls AwakeFromLoad on
 * them bucket by bucket. Registration goes through an item's raw pointer, while waking and
 * PrepareTransforms look the object up by id, so an object has to be registered before either of
 * these can reach it. The sliced passes keep their progress in the caller's cursor, so registering
 * and waking each need their own. Waking leaves the items in place until Clear drops them.
 */
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include <algorithm>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/BaseClasses/ExecutionOrderManager.h"
#include "Runtime/Scripting/SerializableManagedRef.h"
#include "Runtime/Serialize/TimeSlice.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr uint32_t kGameObjectRestrictionFlags = 4;

// The classes of the buckets that are known by name only, looked up again
// when the registered types change (per thread: loading runs on several).
struct NamedBucketTypes
{
    uint32_t generation = 0;
    const Type* collider2D = nullptr;
    const Type* collider = nullptr;
    const Type* texture = nullptr;
};

const NamedBucketTypes& GetNamedBucketTypes()
{
    // Constant initialization spares each access a first-use check, and the initial-exec model
    // reaches the variable at a fixed offset from the thread pointer, without a call.
    static constinit thread_local NamedBucketTypes tTypes __attribute__((tls_model("initial-exec")));
    const uint32_t generation = GetTypeGeneration();
    if (tTypes.generation != generation)
    {
        tTypes.collider2D = FindTypeByNameGlobal("Collider2D", 0);
        tTypes.collider = FindTypeByNameGlobal("Collider", 0);
        tTypes.texture = FindTypeByNameGlobal("Texture", 0);
        // Stores the value read before the lookups: if types are registered meanwhile, the next
        // call sees a newer generation and looks again.
        tTypes.generation = generation;
    }
    return tTypes;
}

bool IsDerivedFromType(const Object& object, const Type* type)
{
    return type && object.IsDerivedFrom(type);
}
} // namespace

// Each of the 21 arrays is given the label by hand; a larger kBucketCount needs as many more
// entries here.
AwakeFromLoadQueue::AwakeFromLoadQueue(MemLabelId label)
    : m_Buckets{dynamic_array<AwakeFromLoadItem>(label), dynamic_array<AwakeFromLoadItem>(label), dynamic_array<AwakeFromLoadItem>(label),
                dynamic_array<AwakeFromLoadItem>(label), dynamic_array<AwakeFromLoadItem>(label), dynamic_array<AwakeFromLoadItem>(label),
                dynamic_array<AwakeFromLoadItem>(label), dynamic_array<AwakeFromLoadItem>(label), dynamic_array<AwakeFromLoadItem>(label),
                dynamic_array<AwakeFromLoadItem>(label), dynamic_array<AwakeFromLoadItem>(label), dynamic_array<AwakeFromLoadItem>(label),
                dynamic_array<AwakeFromLoadItem>(label), dynamic_array<AwakeFromLoadItem>(label), dynamic_array<AwakeFromLoadItem>(label),
                dynamic_array<AwakeFromLoadItem>(label), dynamic_array<AwakeFromLoadItem>(label), dynamic_array<AwakeFromLoadItem>(label),
                dynamic_array<AwakeFromLoadItem>(label), dynamic_array<AwakeFromLoadItem>(label), dynamic_array<AwakeFromLoadItem>(label)}
{
}

// The first match wins, so the tests for special kinds stand before the broad Component test.
// Moving that one up would send script hosts or colliders that are components to bucket 16 instead
// of 20 or 13.
int32_t AwakeFromLoadQueue::GetBucketForObject(const Object& object)
{
    if (const ExecutionOrderManager* orders = GetExecutionOrderManager())
    {
        const uint32_t bucket = orders->GetAwakeBucket(object.GetType());
        if (bucket < static_cast<uint32_t>(kBucketCount))
            return static_cast<int32_t>(bucket);
    }
    if (object.Is<Transform>())
        return kTransformBucket;
    if (IManagedObjectHost::GetManagedObjectHost(const_cast<Object&>(object)))
        return kSortedBucket;
    const NamedBucketTypes& named = GetNamedBucketTypes();
    if (IsDerivedFromType(object, named.collider2D) || IsDerivedFromType(object, named.collider))
        return kColliderBucket;
    if (object.Is<Component>())
        return kComponentBucket;
    if (object.Is<GameManager>())
        return kManagerBucket;
    if (IsDerivedFromType(object, named.texture))
        return kTextureBucket;
    return kOtherBucket;
}

void AwakeFromLoadQueue::Reserve(uint64_t count)
{
    // Bucket 0 is left to grow by itself. The count applies to each bucket, so Reserve(100) asks
    // for 2000 items in all.
    for (int32_t i = 1; i < kBucketCount; ++i)
        m_Buckets[i].reserve(count);
}

void AwakeFromLoadQueue::ReserveBucket(int32_t bucket, uint64_t count)
{
    if (bucket >= 0 && bucket < kBucketCount && count != 0)
        m_Buckets[bucket].reserve(count);
}

void AwakeFromLoadQueue::Add(Object& object)
{
    AddToBucket(object, GetBucketForObject(object));
}

void AwakeFromLoadQueue::AddToBucket(Object& object, int32_t bucket)
{
    // Unlike ReserveBucket, which ignores a bad index, this still queues the object: index 21 or
    // -1 ends up in bucket 7.
    if (bucket < 0 || bucket >= kBucketCount)
        bucket = kOtherBucket;
    // Id and type are copied so that later passes can order and look up the item even when the
    // object is gone.
    m_Buckets[bucket].push_back(AwakeFromLoadItem{&object, object.GetInstanceID(), object.GetType()});
}

uint64_t AwakeFromLoadQueue::GetCount() const
{
    uint64_t count = 0;
    for (const dynamic_array<AwakeFromLoadItem>& bucket : m_Buckets)
        count += bucket.size();
    return count;
}

void AwakeFromLoadQueue::RegisterAll()
{
    AwakeFromLoadCursor cursor;
    TimeSlice slice = TimeSlice::Unlimited();
    RegisterAllInSlice(cursor, slice);
}

void AwakeFromLoadQueue::AwakeAll()
{
    AwakeFromLoadCursor cursor;
    TimeSlice slice = TimeSlice::Unlimited();
    AwakeAllInSlice(cursor, slice);
}

namespace
{
// Visits the buckets from the cursor's on; visit(bucket, next item) answers
// false when the slice ended inside the bucket.
template <class VisitBucket>
bool VisitBucketsFrom(AwakeFromLoadCursor& cursor, VisitBucket visit)
{
    // The item is reset only on moving to the next bucket. When visit stops early, both fields
    // keep their values and the next call resumes there; after a full pass the bucket is 21 and a
    // further call returns true at once.
    for (; cursor.bucket < AwakeFromLoadQueue::kBucketCount; ++cursor.bucket, cursor.item = 0)
    {
        if (!visit(cursor.bucket, cursor.item))
            return false;
    }
    return true;
}
} // namespace

bool AwakeFromLoadQueue::RegisterAllInSlice(AwakeFromLoadCursor& cursor, TimeSlice& slice)
{
    // The registry lock is taken once per run of this many items, so a slice
    // neither holds it long nor pays for it per item.
    constexpr uint64_t kItemsPerLock = 256;
    return VisitBucketsFrom(cursor, [this, &slice](int32_t index, uint64_t& next) {
        const dynamic_array<AwakeFromLoadItem>& bucket = m_Buckets[index];
        while (next < bucket.size())
        {
            // Checked between runs only, while the lock is free. A bucket of 600 items goes in
            // runs of 256, 256 and 88.
            if (slice.IsOver())
                return false;
            const uint64_t end = std::min<uint64_t>(bucket.size(), next + kItemsPerLock);
            LockObjectCreation();
            for (; next < end; ++next)
            {
                const AwakeFromLoadItem& item = bucket[next];
                // An object already registered under this id is skipped, so a duplicate item or a
                // repeated pass does no harm. The raw pointer is used here, so queued objects have
                // to live until they are registered.
                if (Object::IDToPointer(item.instanceID) != item.object)
                    item.object->RegisterInstanceIDWithType(item.instanceID);
            }
            UnlockObjectCreation();
        }
        return true;
    });
}

// The sort happens only while next is 0, because next is an index into the sorted order and
// sorting again midway could skip or repeat items. A slice that ends before the first wake just
// causes another sort.
bool AwakeFromLoadQueue::AwakeAllInSlice(AwakeFromLoadCursor& cursor, TimeSlice& slice)
{
    return VisitBucketsFrom(cursor, [this, &slice](int32_t index, uint64_t& next) {
        dynamic_array<AwakeFromLoadItem>& bucket = m_Buckets[index];
        // Sorted as the whole call sorts it: when its turn comes.
        if (next == 0)
            std::sort(bucket.begin(), bucket.end(),
                      [](const AwakeFromLoadItem& a, const AwakeFromLoadItem& b) { return a.instanceID < b.instanceID; });
        return AwakeBucketInSlice(index, next, slice);
    });
}

bool AwakeFromLoadQueue::AwakeBucketInSlice(int32_t index, uint64_t& item, TimeSlice& slice)
{
    dynamic_array<AwakeFromLoadItem>& bucket = m_Buckets[index];
    const bool restrict = index == kGameObjectBucket;
    // Set for bucket 1 only. The old value is put back after the loop even when the slice ends, so
    // the loop breaks rather than returns.
    const uint32_t previous = restrict ? SetMessageRestrictionFlags(kGameObjectRestrictionFlags) : 0;
    bool finished = true;
    // An awake call may destroy later entries: each is looked up again.
    for (; item < bucket.size(); ++item)
    {
        if (slice.IsOver())
        {
            finished = false;
            break;
        }
        if (Object* object = Object::IDToPointer(bucket[item].instanceID))
            object->AwakeFromLoad(kAwakeFromLoadReload);
    }
    if (restrict)
        SetMessageRestrictionFlags(previous);
    return finished;
}

// With orders 0, 0 and -100 for ids 10, 12 and 5, the scripts wake as 5, 12, 10. Without a manager
// every order is 0, which leaves descending ids.
void AwakeFromLoadQueue::AwakeAllAfterActivation(int32_t mode)
{
    const ExecutionOrderManager* orders = GetExecutionOrderManager();
    auto order = [orders](const AwakeFromLoadItem& item) { return orders ? orders->GetExecutionOrder(item.instanceID, item.type) : 0; };
    dynamic_array<AwakeFromLoadItem>& scripts = m_Buckets[kSortedBucket];
    std::stable_sort(scripts.begin(), scripts.end(), [&order](const AwakeFromLoadItem& a, const AwakeFromLoadItem& b) {
        const int32_t left = order(a);
        const int32_t right = order(b);
        return left != right ? left < right : a.instanceID > b.instanceID;
    });
    for (int32_t i = 0; i < kBucketCount; ++i)
    {
        dynamic_array<AwakeFromLoadItem>& bucket = m_Buckets[i];
        for (uint64_t j = 0; j < bucket.size(); ++j)
        {
            if (Object* object = Object::IDToPointer(bucket[j].instanceID))
                object->AwakeFromLoad(mode);
        }
    }
}

void AwakeFromLoadQueue::PrepareTransforms()
{
    for (const AwakeFromLoadItem& item : m_Buckets[kTransformBucket])
    {
        Object* object = Object::IDToPointer(item.instanceID);
        // The load-order table or AddToBucket may have put another class into this bucket, so the
        // cast below needs this check.
        if (!object || !object->Is<Transform>())
            continue;
        Transform* transform = static_cast<Transform*>(object);
        // Rebuilding starts from the root, so the rest of its tree is done too.
        if (!transform->GetHierarchyUnchecked())
            transform->RebuildHierarchy();
    }
}

void AwakeFromLoadQueue::Clear()
{
    for (dynamic_array<AwakeFromLoadItem>& bucket : m_Buckets)
        bucket.clear_dealloc();
}

void AwakeSingleObject(Object& object, int32_t mode)
{
    object.AwakeFromLoad(mode);
}
