// Bytes in use per memory label: nothing is counted before the start; a
// block counts to its label while it lives, by its size in the allocator;
// a reallocation changes the figure by the difference; a block freed under
// another label than it was made with moves its bytes between the two.
#include <gtest/gtest.h>
#include "Runtime/Allocator/MemoryLabelUsage.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
class MemoryLabelUsageTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetMemoryLabelUsageForTests(); }
    void TearDown() override { ResetMemoryLabelUsageForTests(); }
    static size_t SizeOf(void* ptr, MemLabelId label) { return GetMemoryManager()->GetAllocator(label)->GetPtrSize(ptr); }
};

TEST_F(MemoryLabelUsageTest, BlocksCountToTheirLabelWhileTheyLiveOnceCountingStarted)
{
    void* before = AllocateMemory(100, 16, kMemVFX, 0, __FILE__, __LINE__);
    EXPECT_EQ(GetMemoryLabelUsage(kMemVFX), 0) << "not counted before the start";
    StartCountingMemoryLabelUsage();
    void* block = AllocateMemory(1000, 16, kMemVFX, 0, __FILE__, __LINE__);
    const int64_t made = static_cast<int64_t>(SizeOf(block, kMemVFX));
    EXPECT_GE(made, 1000);
    EXPECT_EQ(GetMemoryLabelUsage(kMemVFX), made);

    block = ReallocateMemory(block, 5000, 16, kMemVFX, 0, __FILE__, __LINE__);
    const int64_t grown = static_cast<int64_t>(SizeOf(block, kMemVFX));
    EXPECT_EQ(GetMemoryLabelUsage(kMemVFX), grown);

    // Freed under another label: the bytes leave that one.
    FreeMemory(block, kMemParticles);
    EXPECT_EQ(GetMemoryLabelUsage(kMemVFX), grown);
    EXPECT_EQ(GetMemoryLabelUsage(kMemParticles), -grown);
    // A block made before the start takes its bytes off when it goes.
    const int64_t earlier = static_cast<int64_t>(SizeOf(before, kMemVFX));
    FreeMemory(before, kMemVFX);
    EXPECT_EQ(GetMemoryLabelUsage(kMemVFX), grown - earlier);
    EXPECT_EQ(GetMemoryLabelUsage(MemLabelId{-1}), 0);
}
} // namespace
