/*
 * Checks the byte buffer's size, its growth in whole steps, and how copies and moves treat its
 * memory block. The tests that allocate put their buffers in an inner scope under a
 * LabelAllocationWatch, so the buffers are destroyed before the last block count is read and a
 * leaked block shows as a nonzero difference.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <utility>
#include "Runtime/Containers/GrowableBuffer.h"
#include "tests/Runtime/Containers/LabelAllocationWatch.h"

namespace
{
bool IsAligned(const void* p) { return reinterpret_cast<uintptr_t>(p) % GrowableBuffer::kAlignment == 0; }

TEST(GrowableBuffer, FieldsInOrder)
{
    EXPECT_EQ(40u, sizeof(GrowableBuffer));
}

TEST(GrowableBuffer, GrowsInWholeStepsAndKeepsBytes)
{
    const LabelAllocationWatch watch(kMemTest);
    {
        GrowableBuffer buffer(kMemTest, 100);
        EXPECT_EQ(nullptr, buffer.GetData());
        // Construction only records the label and step; the first block comes with the first
        // append.
        EXPECT_EQ(0, watch.Blocks());
        const char text[] = "0123456789";
        for (int i = 0; i < 25; ++i)
            ASSERT_TRUE(buffer.Append(text, 10));
        EXPECT_EQ(250u, buffer.GetSize());
        // Capacity is a whole multiple of the step: 250 bytes at step 100 need 300, and the resize
        // to 301 below needs 400.
        EXPECT_EQ(300u, buffer.GetCapacity());
        EXPECT_TRUE(IsAligned(buffer.GetData()));
        EXPECT_EQ(0, memcmp(buffer.GetData() + 240, text, 10));
        EXPECT_EQ(1, watch.Blocks());
        EXPECT_TRUE(buffer.Append(nullptr, 0));
        // A null source is accepted only together with a length of 0. Adding UINT64_MAX to a size
        // of 250 would overflow, so that append is refused too, and neither refusal changes the
        // size.
        EXPECT_FALSE(buffer.Append(nullptr, 3));
        EXPECT_FALSE(buffer.Append(text, UINT64_MAX));
        EXPECT_EQ(250u, buffer.GetSize());
        ASSERT_TRUE(buffer.Resize(301));
        EXPECT_EQ(400u, buffer.GetCapacity());
        buffer.Clear();
        EXPECT_EQ(0u, buffer.GetSize());
        EXPECT_EQ(400u, buffer.GetCapacity());
    }
    EXPECT_EQ(0, watch.Blocks());
}

TEST(GrowableBuffer, ZeroStepMeansTheDefault)
{
    const GrowableBuffer buffer(kMemTest, 0);
    EXPECT_EQ(GrowableBuffer::kDefaultGrowthStep, buffer.GetGrowthStep());
}

TEST(GrowableBuffer, CopyHasSameShapeOwnAlignedData)
{
    const LabelAllocationWatch watch(kMemTest);
    {
        GrowableBuffer original(kMemTest, 64);
        const char bytes[] = "serialized bytes";
        ASSERT_TRUE(original.Append(bytes, sizeof(bytes)));
        // The 17 bytes need far less than this, so the copy is shown to take over the capacity and
        // not just the size.
        ASSERT_TRUE(original.Reserve(1000));
        const GrowableBuffer copy(original);
        EXPECT_EQ(original.GetLabel(), copy.GetLabel());
        EXPECT_EQ(original.GetCapacity(), copy.GetCapacity());
        EXPECT_EQ(original.GetGrowthStep(), copy.GetGrowthStep());
        EXPECT_EQ(original.GetSize(), copy.GetSize());
        EXPECT_NE(original.GetData(), copy.GetData());
        EXPECT_TRUE(IsAligned(copy.GetData()));
        EXPECT_EQ(0, memcmp(bytes, copy.GetData(), sizeof(bytes)));
        EXPECT_EQ(2, watch.Blocks());

        GrowableBuffer assigned(kMemTest);
        assigned = copy;
        EXPECT_EQ(3, watch.Blocks());
        EXPECT_EQ(0, memcmp(bytes, assigned.GetData(), sizeof(bytes)));
        GrowableBuffer moved(std::move(assigned));
        // The move hands the block over: the source is left without data and the count stays at 3.
        EXPECT_EQ(nullptr, assigned.GetData());
        EXPECT_EQ(3, watch.Blocks());

        // An empty buffer copies without allocating.
        const GrowableBuffer empty(kMemTest);
        const GrowableBuffer emptyCopy(empty);
        EXPECT_EQ(nullptr, emptyCopy.GetData());
        EXPECT_EQ(3, watch.Blocks());
    }
    EXPECT_EQ(0, watch.Blocks());
}
} // namespace
