#pragma once
// Objects waiting for their AwakeFromLoad, in buckets by class so that game
// managers wake before game objects, game objects before transforms, and
// transforms before the other components.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class Object;

class AwakeFromLoadQueue
{
public:
    static constexpr int32_t kBucketCount = 21;
    static constexpr int32_t kManagerBucket = 0;
    static constexpr int32_t kGameObjectBucket = 1;
    static constexpr int32_t kTransformBucket = 2;
    static constexpr int32_t kOtherBucket = 7;
    static constexpr int32_t kComponentBucket = 16;
    // Woken in descending instance-id order.
    static constexpr int32_t kSortedBucket = 20;

    AwakeFromLoadQueue();
    AwakeFromLoadQueue(const AwakeFromLoadQueue&) = delete;
    AwakeFromLoadQueue& operator=(const AwakeFromLoadQueue&) = delete;

    static int32_t GetBucketForObject(const Object& object);
    void Add(Object& object);
    void AddToBucket(Object& object, int32_t bucket);
    uint64_t GetCount() const;
    // Each entry is looked up again by instance id: an object destroyed by an
    // earlier awake call is skipped.
    void AwakeAllAfterActivation(int32_t mode);
    void Clear();

private:
    dynamic_array<int32_t> m_Buckets[kBucketCount];
};
