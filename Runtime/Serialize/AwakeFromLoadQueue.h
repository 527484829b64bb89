#pragma once
// Objects waiting for their AwakeFromLoad, in 21 buckets by class so that game
// managers wake before textures, shaders before materials, game objects
// before transforms and components, and script components last. The bucket
// of a class comes from the load-order table, else from its base classes.
// No lock of its own: one thread uses a queue at a time.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
class TimeSlice;
struct Type;

struct AwakeFromLoadItem
{
    Object* object;
    int32_t instanceID;
    const Type* type;
};

// Where a pass over the queue spread over time slices stands.
struct AwakeFromLoadCursor
{
    int32_t bucket = 0;
    uint64_t item = 0;
};

class AwakeFromLoadQueue
{
public:
    static constexpr int32_t kBucketCount = 21;
    static constexpr int32_t kManagerBucket = 0;
    static constexpr int32_t kGameObjectBucket = 1;
    static constexpr int32_t kTransformBucket = 2;
    static constexpr int32_t kTextureBucket = 3;
    static constexpr int32_t kOtherBucket = 7;
    static constexpr int32_t kColliderBucket = 13;
    static constexpr int32_t kComponentBucket = 16;
    // Script components; after an activation woken in execution order.
    static constexpr int32_t kSortedBucket = 20;

    explicit AwakeFromLoadQueue(MemLabelId label = kMemTempAlloc);
    AwakeFromLoadQueue(const AwakeFromLoadQueue&) = delete;
    AwakeFromLoadQueue& operator=(const AwakeFromLoadQueue&) = delete;

    static int32_t GetBucketForObject(const Object& object);
    // Room for count items in each of buckets 1 to 20.
    void Reserve(uint64_t count);
    // Room for count items in one bucket.
    void ReserveBucket(int32_t bucket, uint64_t count);
    void Add(Object& object);
    void AddToBucket(Object& object, int32_t bucket);
    uint64_t GetCount() const;
    const dynamic_array<AwakeFromLoadItem>& GetBucket(int32_t bucket) const { return m_Buckets[bucket]; }

    // Registers every queued object under its instance id (one registry lock).
    void RegisterAll();
    // Every bucket in order, each sorted by ascending instance id, with mode 3.
    void AwakeAll();
    // The same two spread over time slices: each goes on from the cursor while
    // the slice lasts and answers true once it has passed every bucket. Items
    // are registered and woken in the order the whole calls take.
    bool RegisterAllInSlice(AwakeFromLoadCursor& cursor, TimeSlice& slice);
    bool AwakeAllInSlice(AwakeFromLoadCursor& cursor, TimeSlice& slice);
    // Every bucket in queue order; the script bucket by execution order (ties:
    // the higher instance id first).
    void AwakeAllAfterActivation(int32_t mode);
    // Builds the hierarchy of every queued transform whose tree has none yet.
    void PrepareTransforms();
    // Frees all buckets.
    void Clear();

private:
    // Wakes the bucket's items from the cursor's on until the slice is over; true at its end.
    bool AwakeBucketInSlice(int32_t index, uint64_t& item, TimeSlice& slice);

    dynamic_array<AwakeFromLoadItem> m_Buckets[kBucketCount];
};

// One object's AwakeFromLoad inside the same guard as the queue's.
void AwakeSingleObject(Object& object, int32_t mode);
