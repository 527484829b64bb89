/*
 * Decides how large the bucket arrays of the hash containers get, and allocates and frees them.
 * The sizing functions share one limit, ComputeFreeSlots, which keeps about a third of the buckets
 * never used so that probes find an empty bucket to stop at. A count of 0 or a null array tells
 * the caller to give up the growth.
 */
#include "Runtime/Containers/HashSetSupport.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace core
{
namespace hash_set_support
{
namespace
{
constexpr size_t kEmptyBucketSize = 256;

struct alignas(64) EmptyBucketStorage
{
    unsigned char bytes[kEmptyBucketSize];
};

constexpr EmptyBucketStorage MakeEmptyBucket()
{
    EmptyBucketStorage storage{};
    for (unsigned char& byte : storage.bytes)
        byte = 0xFF;
    return storage;
}

// Filled with 0xFF so that a hash word read from it equals kEmptyHash. The initialiser is a
// constant expression, so the bytes are in place before any static constructor can build a table.
const EmptyBucketStorage kEmptyBucket = MakeEmptyBucket();
}

unsigned char* GetEmptyBucket()
{
    // The containers hold a mutable pointer for their own arrays; this one is
    // only ever read, because an insert rehashes before it writes.
    return const_cast<unsigned char*>(kEmptyBucket.bytes);
}

uint32_t ComputeGrowBucketCount(uint32_t bucketCount, uint32_t count, bool isEmptyBucket)
{
    if (isEmptyBucket || bucketCount <= 1)
        return kMinimumBucketCount;
    // A 64-bucket table has a limit of 42. With 20 live elements, 40 < 42 keeps 64 buckets and
    // just sheds tombstones; with 21 the table doubles to 128.
    if (2ull * count < ComputeFreeSlots(bucketCount, 0))
        return bucketCount;
    if (bucketCount > 0x80000000u / 2)
        return 0;
    return bucketCount * 2;
}

uint32_t ComputeRehashBucketCount(uint32_t wanted, uint32_t count, size_t unit)
{
    uint64_t n = kMinimumBucketCount;
    // Having exactly the limit is already too many: 41 elements fit 64 buckets, 42 need 128.
    while (n < wanted || ComputeFreeSlots(static_cast<uint32_t>(n), 0) <= count)
    {
        n *= 2;
        if (n * unit > 0x100000000ull)
            return 0;
    }
    // The loop tests only doubled counts; this covers the minimum count taken as it is.
    if (n * unit > 0x100000000ull)
        return 0;
    return static_cast<uint32_t>(n);
}

uint32_t ComputeFreeSlots(uint32_t bucketCount, uint32_t count)
{
    // floor(2n / 3) without a division.
    const uint32_t twoThirds = static_cast<uint32_t>((static_cast<uint64_t>(bucketCount) * 5726623062ull) >> 33);
    return twoThirds > count ? twoThirds - count : 0;
}

unsigned char* AllocateBuckets(uint32_t bucketCount, size_t bucketSize, MemLabelId label)
{
    const size_t bytes = static_cast<size_t>(bucketCount) * bucketSize;
    void* memory = AllocateMemory(bytes, 8, label, kAllocateOptionReturnNullIfOutOfMemory, "Runtime/Containers/HashSet", __LINE__);
    if (memory == nullptr)
    {
        SubmitLogEntry(MakeLogEntry("hash_set: out of memory while growing the bucket array", kLogModeError, "Runtime/Containers/HashSet", __LINE__));
        return nullptr;
    }
    unsigned char* buckets = static_cast<unsigned char*>(memory);
    // Only the hash words are set; element storage stays raw until a table constructs into it.
    for (size_t offset = 0; offset < bytes; offset += bucketSize)
        std::memcpy(buckets + offset, &kEmptyHash, sizeof(kEmptyHash));
    return buckets;
}

void FreeBuckets(unsigned char* buckets, MemLabelId label)
{
    // The shared bucket is static storage and must not reach FreeMemory.
    if (buckets == nullptr || buckets == GetEmptyBucket())
        return;
    FreeMemory(buckets, label);
}
}
}
