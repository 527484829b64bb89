#pragma once
// Counted references engine code holds on assets (the director's animation
// playables), kept so that unused-asset collection spares those assets.
// Main thread.
#include <cstdint>

namespace AssetReferenceStorage
{
// Creates the entry with count 1, or counts one more.
void Add(int32_t instanceID);
// Counts one less; the entry goes at 0. An id without entry does nothing.
void Release(int32_t instanceID);
// 0 without entry.
uint32_t GetCount(int32_t instanceID);
uint64_t GetEntryCount();
// Forgets every count and registers with the unused-asset collection again
// (for tests that reset the global callbacks).
void ResetForTests();
} // namespace AssetReferenceStorage

// A counted reference held by value: 0 is empty, and destroying a non-empty
// handle releases its reference.
class AssetReferenceHandle
{
public:
    AssetReferenceHandle() = default;
    // Takes a reference on the id (0 stays empty).
    explicit AssetReferenceHandle(int32_t instanceID);
    ~AssetReferenceHandle();
    AssetReferenceHandle(const AssetReferenceHandle&) = delete;
    AssetReferenceHandle& operator=(const AssetReferenceHandle&) = delete;

    int32_t GetInstanceID() const { return m_InstanceID; }

private:
    int32_t m_InstanceID = 0;
};
