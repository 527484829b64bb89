#pragma once
// Non-template part of the hash containers: growth sizing, bucket arrays and
// the shared, read-only empty bucket every never-filled table points at.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

namespace core
{
namespace hash_set_support
{
// Hash words: empty (never used since the last rehash), deleted (tombstone);
// stored hashes have their two low bits cleared so they never equal a marker.
constexpr uint32_t kEmptyHash = 0xFFFFFFFFu;
constexpr uint32_t kDeletedHash = 0xFFFFFFFEu;
constexpr uint32_t kHashMask = ~3u;
constexpr uint32_t kMinimumBucketCount = 64;

// Read-only bucket with the empty marker; large enough for any end position
// computed from it. Never written.
unsigned char* GetEmptyBucket();

// Bucket count for the rehash an insert makes when no free slots are left:
// 64 for an empty or one-bucket table, the same count when the table is only
// clogged with tombstones, else twice as many. 0 when that would overflow.
uint32_t ComputeGrowBucketCount(uint32_t bucketCount, uint32_t count, bool isEmptyBucket);

// Smallest valid bucket count of at least wanted buckets that keeps count
// elements below two thirds (power of two, at least 64). 0 on overflow.
uint32_t ComputeRehashBucketCount(uint32_t wanted, uint32_t count, size_t unit);

// Never-used buckets an n-bucket table may consume before its next rehash.
uint32_t ComputeFreeSlots(uint32_t bucketCount, uint32_t count);

// Allocates bucketCount buckets (alignment 8) and marks every one empty.
// Reports and returns null when the memory is not available.
unsigned char* AllocateBuckets(uint32_t bucketCount, size_t bucketSize, MemLabelId label);
void FreeBuckets(unsigned char* buckets, MemLabelId label);
}
}
