#include "Runtime/Serialize/StoredClassTypes.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// The unknown ids given a placeholder, sorted.
struct PlaceholderIDs
{
    PlaceholderIDs() : ids(kMemSerialization) {}

    uint64_t LowerBound(int32_t id) const
    {
        uint64_t first = 0;
        uint64_t count = ids.size();
        while (count > 0)
        {
            const uint64_t half = count / 2;
            if (ids[first + half] < id)
            {
                first += half + 1;
                count -= half + 1;
            }
            else
            {
                count = half;
            }
        }
        return first;
    }
    bool Contains(int32_t id) const
    {
        const uint64_t at = LowerBound(id);
        return at < ids.size() && ids[at] == id;
    }

    dynamic_array<int32_t> ids;
    ReadWriteSpinLock lock;
};

RuntimeStatic<PlaceholderIDs> gPlaceholderIDs(kMemSerialization, "Serialize", "StoredClassTypes", RuntimeStaticCreation::kOnFirstUse);
} // namespace

const Type* FindOrCreateStoredClassType(int32_t persistentTypeID)
{
    if (const Type* type = FindTypeByClassIDGlobal(persistentTypeID))
        return type;
    PlaceholderIDs* placeholders = gPlaceholderIDs.Get();
    if (!placeholders)
        return nullptr;
    {
        ReadWriteSpinLock::AutoReadLock lock(placeholders->lock);
        if (placeholders->Contains(persistentTypeID))
            return FindOrCreateTypeByClassIDGlobal(persistentTypeID);
    }
    ReadWriteSpinLock::AutoWriteLock lock(placeholders->lock);
    const uint64_t at = placeholders->LowerBound(persistentTypeID);
    if (at == placeholders->ids.size() || placeholders->ids[at] != persistentTypeID)
    {
        if (placeholders->ids.size() >= kMaxStoredPlaceholderTypes)
            return nullptr;
        placeholders->ids.insert(placeholders->ids.begin() + at, persistentTypeID);
    }
    return FindOrCreateTypeByClassIDGlobal(persistentTypeID);
}

uint32_t GetStoredPlaceholderTypeCount()
{
    PlaceholderIDs* placeholders = gPlaceholderIDs.Get();
    if (!placeholders)
        return 0;
    ReadWriteSpinLock::AutoReadLock lock(placeholders->lock);
    return static_cast<uint32_t>(placeholders->ids.size());
}

void ResetStoredClassTypesForTests()
{
    PlaceholderIDs* placeholders = gPlaceholderIDs.Get();
    if (!placeholders)
        return;
    ReadWriteSpinLock::AutoWriteLock lock(placeholders->lock);
    placeholders->ids.clear_dealloc();
}
