/*
 * Checks a planner that places a struct and its arrays in one heap block. Entries are declared
 * first, each starting at the running size rounded up to its alignment; Commit then makes one
 * allocation and stores the final addresses in the pointers. The number returned for an entry
 * serves as the parent of later ones, whose destination is then an offset inside that parent;
 * without a parent it is the address of the pointer itself. The caller frees the block once, as a
 * whole.
 */
#include <gtest/gtest.h>
#include <cstddef>
#include <cstring>
#include "Runtime/Allocator/BatchAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "tests/Runtime/Allocator/LogCapture.h"

namespace
{
// The 16 byte alignment forces a gap after the float array, so offsets without rounding would be
// caught.
struct alignas(16) Vector4
{
    float values[4];
};

struct Parent
{
    float* weights;    // offset 0
    Vector4* vectors;  // offset 8
    int32_t count;
};

uintptr_t Address(const void* ptr) { return reinterpret_cast<uintptr_t>(ptr); }
}

TEST(BatchAllocator, ParentAndTwoArraysShareOneBlock)
{
    Parent* parent = nullptr;
    BatchAllocator batch;
    const int32_t root = batch.AllocateRoot(parent);
    ASSERT_EQ(root, 0);
    EXPECT_EQ(batch.AllocateChild<float>(root, offsetof(Parent, weights), 5), 1);
    EXPECT_EQ(batch.AllocateChild<Vector4>(root, offsetof(Parent, vectors), 3), 2);
    EXPECT_EQ(batch.GetOffset(1), sizeof(Parent));
    EXPECT_EQ(batch.GetOffset(2), 48u); // 24 + 20 rounded up to 16
    EXPECT_EQ(batch.GetTotalSize(), 48u + 3 * sizeof(Vector4));
    EXPECT_EQ(batch.GetAlignment(), 16u);

    // The pointers inside the parent live in the new block, so they can be filled in only once it
    // exists.
    void* block = batch.Commit(kMemDefault);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<void*>(parent), block);
    EXPECT_EQ(Address(parent->weights), Address(block) + batch.GetOffset(1));
    EXPECT_EQ(Address(parent->vectors), Address(block) + batch.GetOffset(2));
    EXPECT_EQ(Address(parent->vectors) % alignof(Vector4), 0u);
    // Every array is usable to its end.
    memset(parent->weights, 0, 5 * sizeof(float));
    memset(parent->vectors, 0, 3 * sizeof(Vector4));
    FreeMemory(block, kMemDefault);
}

TEST(BatchAllocator, PlanAlignmentIsTheLargestAsked)
{
    BatchAllocator batch;
    EXPECT_EQ(batch.GetAlignment(), 4u);
    uint8_t* bytes = nullptr;
    // Three bytes at offset 0, then doubles aligned to 8: the second entry moves from 3 to 8. An
    // alignment of 1 does not lower the plan's starting value of 4.
    batch.AllocateField(reinterpret_cast<uintptr_t>(&bytes), BatchAllocator::kNoParent, 1, 3, 1);
    EXPECT_EQ(batch.GetAlignment(), 4u);
    double* values = nullptr;
    batch.AllocateField(reinterpret_cast<uintptr_t>(&values), BatchAllocator::kNoParent, 8, 2, 8);
    EXPECT_EQ(batch.GetAlignment(), 8u);
    EXPECT_EQ(batch.GetOffset(1), 8u);
    void* block = batch.Commit(kMemDefault);
    EXPECT_EQ(bytes, block);
    EXPECT_EQ(Address(values), Address(block) + 8);
    FreeMemory(block, kMemDefault);
}

TEST(BatchAllocator, RefusedEntriesFailTheCommit)
{
    struct Case
    {
        const char* name;
        int32_t parent;
        uintptr_t fieldOffset;
        size_t elementSize;
        size_t count;
        size_t alignment;
    };
    // Entry 0 is the only valid parent here. An 8 byte pointer at offset 24 - 4 = 20 would end at
    // 28, past the 24 byte struct.
    const Case cases[] = {
        {"unknown parent", 5, 0, 4, 1, 4},
        {"negative parent", -2, 0, 4, 1, 4},
        {"field outside the parent", 0, sizeof(Parent) - 4, 4, 1, 4},
        {"alignment not a power of two", BatchAllocator::kNoParent, 0, 4, 1, 12},
        {"zero alignment", BatchAllocator::kNoParent, 0, 4, 1, 0},
        {"size overflow", BatchAllocator::kNoParent, 0, SIZE_MAX / 2, 3, 4},
    };
    for (const Case& c : cases)
    {
        // Starts as a non-null value that is not dereferenced, so the last check can tell that the
        // failed Commit wrote null.
        Parent* parent = reinterpret_cast<Parent*>(uintptr_t(1));
        void* extra = nullptr;
        BatchAllocator batch;
        batch.AllocateRoot(parent);
        LogCapture capture;
        const uintptr_t destination = c.parent == BatchAllocator::kNoParent ? reinterpret_cast<uintptr_t>(&extra) : c.fieldOffset;
        EXPECT_EQ(batch.AllocateField(destination, c.parent, c.elementSize, c.count, c.alignment), -1) << c.name;
        EXPECT_EQ(capture.Entries().size(), 1u) << c.name;
        EXPECT_EQ(batch.Commit(kMemDefault), nullptr) << c.name;
        EXPECT_EQ(parent, nullptr) << c.name;
    }
}

TEST(BatchAllocator, PlanHoldsSixteenEntries)
{
    int32_t* pointers[BatchAllocator::kMaxEntries + 1] = {};
    BatchAllocator batch;
    for (int32_t i = 0; i < BatchAllocator::kMaxEntries; ++i)
        EXPECT_EQ(batch.AllocateRoot(pointers[i]), i);
    LogCapture capture;
    // One refused entry fails the whole plan, even though the sixteen before it were accepted.
    EXPECT_EQ(batch.AllocateRoot(pointers[BatchAllocator::kMaxEntries]), -1);
    EXPECT_EQ(capture.CountMessage("Batch allocation plan is full."), 1);
    EXPECT_EQ(batch.Commit(kMemDefault), nullptr);
}
