/*
 * Exercises QueueAllocator, a ring buffer in which each chunk is a header followed by its payload.
 * Space is reclaimed only from the oldest chunk on, so the order of Free calls decides when a
 * later Allocate succeeds and where it lands. The tests fill small buffers to the byte and compare
 * payload offsets, then turn to sizes that overflow, pointers that were not handed out and chunks
 * still live at destruction.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/QueueAllocator.h"
#include "tests/Runtime/Allocator/LogCapture.h"

namespace
{
// Three chunks of 32 payload bytes (40 with their headers) fill the buffer.
constexpr size_t kPayload = 32;
constexpr size_t kCapacity = 3 * (kPayload + QueueAllocator::kHeaderSize);

// Measured to the payload, so a chunk at the very start of the buffer gives 8, the size of its
// header.
ptrdiff_t OffsetIn(const QueueAllocator& queue, const void* payload)
{
    return static_cast<const char*>(payload) - queue.GetBuffer();
}
}

TEST(QueueAllocator, CapacityIsRoundedAndAllocatedInFull)
{
    // 10 is rounded up to 12, and a chunk with 4 payload bytes takes 8 + 4 = 12, the whole buffer.
    QueueAllocator queue(10, kMemDefault);
    EXPECT_EQ(queue.GetCapacity(), 12u);
    // The buffer really holds the rounded capacity: a chunk may end there.
    const void* buffer = queue.GetBuffer();
    BaseAllocator* owner = GetMemoryManager()->GetAllocatorContainingPtr(buffer);
    ASSERT_NE(owner, nullptr);
    EXPECT_GE(owner->GetPtrSize(buffer), 12u);
    char* payload = static_cast<char*>(queue.Allocate(4));
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(OffsetIn(queue, payload), 8);
    memset(payload, 0x5A, 4);
}

TEST(QueueAllocator, ChunksAreReclaimedInOrder)
{
    QueueAllocator queue(kCapacity, kMemDefault);
    // The chunks start at 0, 40 and 80 and end at 120, which leaves no byte over.
    void* a = queue.Allocate(kPayload);
    void* b = queue.Allocate(kPayload);
    void* c = queue.Allocate(kPayload);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(OffsetIn(queue, b), 48);
    EXPECT_EQ(queue.Allocate(1), nullptr); // full

    queue.Free(b);
    EXPECT_FALSE(queue.IsEmpty());
    EXPECT_EQ(queue.Allocate(kPayload), nullptr); // B waits behind A

    queue.Free(a); // A and B go together
    void* d = queue.Allocate(kPayload);
    EXPECT_EQ(d, a); // wrapped to the start
    void* e = queue.Allocate(kPayload);
    EXPECT_EQ(e, b); // the gap up to C
    // D and E fill bytes 0 to 80 and C holds the rest, so the write position has met the oldest
    // live chunk. Full and empty must not be mistaken for each other here.
    EXPECT_EQ(queue.Allocate(1), nullptr);

    queue.Free(c);
    void* f = queue.Allocate(kPayload);
    EXPECT_EQ(f, c); // C's place, after E
    queue.Free(d);
    queue.Free(e);
    queue.Free(f);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(QueueAllocator, ChunkWrapsOnlyWhenTheEndIsTooShort)
{
    QueueAllocator queue(100, kMemDefault);
    void* a = queue.Allocate(40); // 48 bytes
    void* b = queue.Allocate(30); // 40 bytes, ends at 88
    ASSERT_TRUE(a && b);
    // A covered bytes 0 to 48 and B still holds 48 to 88, so there are now two free pieces: 12
    // bytes at the end and 48 at the start.
    queue.Free(a);
    void* c = queue.Allocate(4); // 12 bytes still fit at the end
    EXPECT_EQ(OffsetIn(queue, c), 96);
    void* d = queue.Allocate(20); // 28 bytes: only at the start
    EXPECT_EQ(OffsetIn(queue, d), 8);
    // D took 28 of the 48 bytes before B, which leaves 20.
    EXPECT_EQ(queue.Allocate(16), nullptr); // 24 bytes: the gap before B holds 20
    // 12 + 8 = 20 fills the gap exactly: the chunk starts at 28 and its payload at 36.
    void* e = queue.Allocate(12);
    EXPECT_EQ(OffsetIn(queue, e), 36);
}

TEST(QueueAllocator, RequestsAboveTheCapacityAlwaysFail)
{
    QueueAllocator queue(kCapacity, kMemDefault);
    // kCapacity - 7 is 113, and with the header 121 bytes for a buffer of 120. SIZE_MAX plus 8
    // would wrap round to 7 and look tiny; SIZE_MAX - 8 becomes SIZE_MAX and would wrap only when
    // rounded up.
    const size_t tooLarge[] = {kCapacity + 1, kCapacity, kCapacity - 7, SIZE_MAX, SIZE_MAX - 8};
    for (size_t size : tooLarge)
        EXPECT_EQ(queue.Allocate(size), nullptr) << size;
    EXPECT_TRUE(queue.IsEmpty());
    // The largest request that can succeed: 112 + 8 = 120.
    void* whole = queue.Allocate(kCapacity - QueueAllocator::kHeaderSize);
    ASSERT_NE(whole, nullptr);
    queue.Free(whole);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(QueueAllocator, ForeignPointersAreRefused)
{
    QueueAllocator queue(kCapacity, kMemDefault);
    void* a = queue.Allocate(8);
    int local[4] = {};
    LogCapture capture;
    // One pointer lies outside the buffer, the next lies inside it but not at the start of a
    // payload. Both must be refused and logged without touching the live chunk.
    queue.Free(&local[2]);
    queue.Free(static_cast<char*>(a) + 4);
    EXPECT_EQ(capture.CountMessage("Queue allocator asked to free a pointer it did not hand out."), 2);
    queue.Free(nullptr);
    EXPECT_FALSE(queue.IsEmpty());
}

TEST(QueueAllocator, DestructorReclaimsLiveChunks)
{
    const uint64_t before = GetMemoryManager()->GetAllocator(kMemDefault)->GetUsedBytes();
    {
        QueueAllocator queue(kCapacity, kMemDefault);
        // The results are dropped on purpose: leaving the scope has to return the buffer although
        // both chunks are live.
        queue.Allocate(8);
        queue.Allocate(8);
    }
    EXPECT_EQ(GetMemoryManager()->GetAllocator(kMemDefault)->GetUsedBytes(), before);
}
