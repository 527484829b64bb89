#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include <algorithm>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Transform/Transform.h"

AwakeFromLoadQueue::AwakeFromLoadQueue()
{
}

int32_t AwakeFromLoadQueue::GetBucketForObject(const Object& object)
{
    if (object.Is<GameManager>())
        return kManagerBucket;
    if (object.Is<GameObject>())
        return kGameObjectBucket;
    if (object.Is<Transform>())
        return kTransformBucket;
    if (object.Is<Component>())
        return kComponentBucket;
    return kOtherBucket;
}

void AwakeFromLoadQueue::Add(Object& object)
{
    AddToBucket(object, GetBucketForObject(object));
}

void AwakeFromLoadQueue::AddToBucket(Object& object, int32_t bucket)
{
    if (bucket < 0 || bucket >= kBucketCount)
        bucket = kOtherBucket;
    m_Buckets[bucket].push_back(object.GetInstanceID());
}

uint64_t AwakeFromLoadQueue::GetCount() const
{
    uint64_t count = 0;
    for (const dynamic_array<int32_t>& bucket : m_Buckets)
        count += bucket.size();
    return count;
}

void AwakeFromLoadQueue::AwakeAllAfterActivation(int32_t mode)
{
    std::sort(m_Buckets[kSortedBucket].begin(), m_Buckets[kSortedBucket].end(), [](int32_t a, int32_t b) { return a > b; });
    for (dynamic_array<int32_t>& bucket : m_Buckets)
    {
        // An awake call may queue nothing here, but may destroy later entries.
        for (uint64_t i = 0; i < bucket.size(); ++i)
        {
            if (Object* object = Object::IDToPointer(bucket[i]))
                object->AwakeFromLoad(mode);
        }
    }
}

void AwakeFromLoadQueue::Clear()
{
    for (dynamic_array<int32_t>& bucket : m_Buckets)
        bucket.clear();
}
