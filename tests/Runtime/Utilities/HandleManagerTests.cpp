/*
 * Tests an allocator of small integer handles that recycles freed ones and keeps client arrays in
 * step with them. The constructor argument is the reuse delay, the number of newer frees that must
 * follow a free before that handle may return. Bit sets and data columns are registered through
 * the address of a client pointer, which the manager points at its storage and sets to null when
 * it is destroyed.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Utilities/HandleManager.h"
#include "tests/Runtime/Containers/LabelAllocationWatch.h"
#include "tests/Support/LogCapture.h"

TEST(HandleManager, DelayZeroReusesTheLastFreedHandleAtOnce)
{
    HandleManager handles(0);
    EXPECT_EQ(handles.Allocate(), 0u);
    EXPECT_EQ(handles.Allocate(), 1u);
    EXPECT_EQ(handles.Allocate(), 2u);
    handles.Free(0);
    handles.Free(2);
    // With no delay the freed handles behave like a stack: 2 went in last and comes out first,
    // then 0, and only then a new 3.
    EXPECT_EQ(handles.Allocate(), 2u);
    EXPECT_EQ(handles.Allocate(), 0u);
    EXPECT_EQ(handles.Allocate(), 3u);
}

TEST(HandleManager, DelayTwoReusesAHandleOnlyAfterTwoMoreFrees)
{
    HandleManager handles(2);
    std::vector<uint32_t> live;
    for (int i = 0; i < 5; ++i)
        live.push_back(handles.Allocate());
    handles.Free(live[0]);
    // One handle is queued, which does not exceed the delay of two, so a new number is issued.
    EXPECT_EQ(handles.Allocate(), 5u);
    handles.Free(live[1]);
    EXPECT_EQ(handles.Allocate(), 6u);
    handles.Free(live[2]);
    // Three queued, delay two: the first freed comes back, queue order.
    EXPECT_EQ(handles.Allocate(), live[0]);
    // Taking live[0] left two in the queue, so nothing may be reused until the next free.
    EXPECT_EQ(handles.Allocate(), 7u);
    handles.Free(live[3]);
    EXPECT_EQ(handles.Allocate(), live[1]);
    handles.Free(live[4]);
    EXPECT_EQ(handles.Allocate(), live[2]);
    EXPECT_EQ(handles.GetQueuedFreeCount(), 2u);
}

TEST(HandleManager, BitSetsAndColumnsFollowAllocation)
{
    // The client's storage pointers outlive the manager, which frees them.
    uint32_t* liveBits = nullptr;
    uint32_t* dirtyBits = nullptr;
    int32_t liveCount = -1;
    int32_t* values = nullptr;
    const int32_t onAllocate = 7;
    const int32_t onFree = -1;
    HandleManager handles(0);
    // With true the manager sets the bit on allocate and clears it on free. With false the client
    // sets it, and allocating the handle clears it.
    handles.AddBitSet(&liveBits, &liveCount, true);
    handles.AddBitSet(&dirtyBits, nullptr, false);
    handles.AddDataColumn(sizeof(int32_t), reinterpret_cast<void**>(&values), &onAllocate, &onFree);
    EXPECT_EQ(liveCount, 0);

    const uint32_t a = handles.Allocate();
    const uint32_t b = handles.Allocate();
    dirtyBits[0] |= 1u << b;
    EXPECT_EQ(liveCount, 2);
    EXPECT_EQ(liveBits[0], 0x3u);
    EXPECT_EQ(values[a], 7);
    values[b] = 42;

    handles.Free(b);
    EXPECT_EQ(liveCount, 1);
    EXPECT_EQ(liveBits[0], 0x1u);
    EXPECT_EQ(values[b], -1);
    EXPECT_EQ(handles.Allocate(), b);
    EXPECT_EQ(dirtyBits[0] & (1u << b), 0u); // cleared on allocate
    EXPECT_EQ(values[b], 7);

    handles.Reset();
    EXPECT_EQ(liveCount, 0);
    EXPECT_EQ(handles.Allocate(), 0u);
    EXPECT_EQ(liveCount, 1);
}

TEST(HandleManager, GrowingFrom32To64GivesBitSetsTwoWords)
{
    uint32_t* bits = nullptr;
    int32_t live = 0;
    HandleManager handles(0);
    handles.AddBitSet(&bits, &live, true);
    for (int i = 0; i < 32; ++i)
        handles.Allocate();
    EXPECT_EQ(handles.GetCapacity(), 32);
    EXPECT_EQ(bits[0], 0xFFFFFFFFu);

    // The watch starts after the first 32 handles, so it sees only the growth step, from one
    // 4-byte word to two.
    const LabelAllocationWatch watch(kMemDefault);
    EXPECT_EQ(handles.Allocate(), 32u);
    EXPECT_EQ(handles.GetCapacity(), 64);
    // One word grew into two; the new word is cleared except the new handle.
    EXPECT_EQ(watch.Bytes(), 4);
    EXPECT_EQ(bits[0], 0xFFFFFFFFu);
    EXPECT_EQ(bits[1], 0x1u);
    EXPECT_EQ(live, 33);
}

TEST(HandleManager, StorageIsReleasedWithTheManager)
{
    const LabelAllocationWatch watch(kMemDefault);
    uint32_t* bits = nullptr;
    void* column = nullptr;
    {
        HandleManager handles(1);
        handles.AddBitSet(&bits, nullptr, true);
        handles.AddDataColumn(24, &column, nullptr, nullptr);
        // 100 handles force growth past 64, so the destructor has to release storage that was
        // reallocated, with one freed handle still queued.
        for (int i = 0; i < 100; ++i)
            handles.Allocate();
        handles.Free(5);
    }
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(column, nullptr);
    EXPECT_EQ(watch.Blocks(), 0);
}

TEST(HandleManager, FreeingAnUnknownHandleIsLogged)
{
    HandleManager handles(0);
    handles.Allocate();
    ScopedLogCapture capture;
    // Only handle 0 was issued. Handle 3 must not enter the queue, since a later Allocate could
    // then hand it out.
    handles.Free(3);
    EXPECT_EQ(capture.Count(), 1u);
    EXPECT_EQ(handles.GetQueuedFreeCount(), 0u);
}
