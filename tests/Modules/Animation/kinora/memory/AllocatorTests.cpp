// The animation runtime's allocators: the heap one over labelled allocation,
// the chained one bumping through blocks freed all at once.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <type_traits>
#include "Modules/Animation/kinora/memory/Allocator.h"
#include "Modules/Audio/Public/mixer/AudioAllocator.h"

namespace
{
using kinora::memory::ChainedAllocator;

uint64_t CountBlocks(const ChainedAllocator& allocator)
{
    uint64_t count = 0;
    for (const ChainedAllocator::Block* block = allocator.GetFirstBlock(); block; block = block->next)
        ++count;
    return count;
}

bool InCurrentBlock(const ChainedAllocator& allocator, const void* pointer, uint64_t size)
{
    const ChainedAllocator::Block* block = allocator.GetCurrentBlock();
    const uint8_t* at = static_cast<const uint8_t*>(pointer);
    return block && at >= block->payload && at + size <= block->payload + block->payloadSize;
}
} // namespace

TEST(KinoraHeapAllocator, AllocatesAlignedUnderItsLabelAndIgnoresNull)
{
    kinora::memory::HeapAllocator heap(kMemAnimation);
    RuntimeBaseAllocator& allocator = heap;
    void* block = allocator.Allocate(100, 64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    std::memset(block, 1, 100);
    allocator.Deallocate(block);
    allocator.Deallocate(nullptr);
    static_assert(std::is_same_v<audio::memory::HeapAllocator, kinora::memory::HeapAllocator>, "the mixer's heap allocator is the same");
}

TEST(KinoraChainedAllocator, BlocksCursorAndResetFollowTheChainRules)
{
    struct Case
    {
        const char* name;
        std::function<void(ChainedAllocator&)> check;
    };
    const Case cases[] = {
        {"a piece larger than a block gets a block of its own size, the next piece a new block",
         [](ChainedAllocator& a) {
             void* large = a.Allocate(10000, 16);
             ASSERT_NE(large, nullptr);
             EXPECT_EQ(CountBlocks(a), 1u);
             EXPECT_EQ(a.GetFirstBlock()->payloadSize, 10000u);
             EXPECT_EQ(a.GetCursor(), static_cast<uint8_t*>(large) + 10000);
             void* small = a.Allocate(8, 16);
             ASSERT_NE(small, nullptr);
             EXPECT_EQ(CountBlocks(a), 2u);
             EXPECT_EQ(a.GetCurrentBlock()->payloadSize, 4096u);
             EXPECT_EQ(small, a.GetCurrentBlock()->payload);
             void* next = a.Allocate(8, 8);
             EXPECT_EQ(next, static_cast<uint8_t*>(small) + 8) << "pieces follow each other without headers";
         }},
        {"a 64-aligned first piece starts its block and the whole payload is usable",
         [](ChainedAllocator& a) {
             uint8_t* piece = static_cast<uint8_t*>(a.Allocate(100, 64));
             ASSERT_NE(piece, nullptr);
             EXPECT_EQ(reinterpret_cast<uintptr_t>(piece) % 64, 0u);
             EXPECT_EQ(piece, a.GetFirstBlock()->payload);
             // Under the address sanitizer a payload reaching past the block fails here.
             std::memset(piece, 0xAB, a.GetFirstBlock()->payloadSize);
         }},
        {"deallocating leaves the cursor where it is",
         [](ChainedAllocator& a) {
             void* piece = a.Allocate(32, 16);
             const uint8_t* cursor = a.GetCursor();
             a.Deallocate(piece);
             EXPECT_EQ(a.GetCursor(), cursor);
             EXPECT_EQ(a.Allocate(4, 4), cursor);
         }},
        {"reserving nothing changes nothing",
         [](ChainedAllocator& a) {
             EXPECT_EQ(a.ReserveBlock(0), nullptr);
             EXPECT_EQ(a.GetFirstBlock(), nullptr);
             a.Allocate(16, 16);
             const uint8_t* cursor = a.GetCursor();
             EXPECT_EQ(a.ReserveBlock(0), nullptr);
             EXPECT_EQ(CountBlocks(a), 1u);
             EXPECT_EQ(a.GetCursor(), cursor);
         }},
        {"a reserved block takes the next pieces of its size",
         [](ChainedAllocator& a) {
             a.Allocate(16, 16);
             const ChainedAllocator::Block* reserved = a.ReserveBlock(2500);
             ASSERT_NE(reserved, nullptr);
             EXPECT_EQ(a.GetCurrentBlock(), reserved);
             EXPECT_EQ(a.GetFirstBlock()->next, reserved);
             EXPECT_EQ(reserved->payloadSize, 2500u);
             void* first = a.Allocate(2400, 16);
             void* second = a.Allocate(100, 4);
             EXPECT_TRUE(InCurrentBlock(a, first, 2400));
             EXPECT_TRUE(InCurrentBlock(a, second, 100));
             EXPECT_EQ(CountBlocks(a), 2u);
         }},
        {"after a reset the next piece starts a new chain",
         [](ChainedAllocator& a) {
             a.Allocate(5000, 16);
             a.Allocate(5000, 16);
             a.Reset();
             EXPECT_EQ(a.GetFirstBlock(), nullptr);
             EXPECT_EQ(a.GetCurrentBlock(), nullptr);
             EXPECT_EQ(a.GetCursor(), nullptr);
             EXPECT_EQ(a.GetBlockSize(), 4096u);
             EXPECT_NE(a.Allocate(8, 8), nullptr);
             EXPECT_EQ(CountBlocks(a), 1u);
             EXPECT_EQ(a.GetFirstBlock()->payloadSize, 4096u);
         }},
        {"a block that cannot be had gives null and leaves the chain as it was",
         [](ChainedAllocator& a) {
             void* piece = a.Allocate(8, 8);
             const uint8_t* cursor = a.GetCursor();
             EXPECT_EQ(a.Allocate(SIZE_MAX / 2, 16), nullptr);
             EXPECT_EQ(a.ReserveBlock(UINT64_MAX / 2), nullptr);
             EXPECT_EQ(CountBlocks(a), 1u);
             EXPECT_EQ(a.GetCursor(), cursor);
             EXPECT_NE(piece, nullptr);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ChainedAllocator allocator(4096, kMemAnimation);
        c.check(allocator);
    }
}

TEST(KinoraInPlaceAllocator, AnExactFillSucceedsAndOneByteMoreLeavesTheCursor)
{
    alignas(16) uint8_t block[64];
    kinora::memory::InPlaceAllocator allocator(block, sizeof(block));
    EXPECT_EQ(allocator.Allocate(3, 1), block);
    EXPECT_EQ(allocator.Allocate(8, 16), block + 16) << "rounded up to the alignment";
    const uint8_t* cursor = allocator.GetCursor();
    EXPECT_EQ(allocator.Allocate(41, 1), nullptr);
    EXPECT_EQ(allocator.GetCursor(), cursor);
    EXPECT_EQ(allocator.Allocate(40, 1), block + 24);
    EXPECT_EQ(allocator.GetCursor(), block + 64);
    EXPECT_EQ(allocator.Allocate(0, 1), block + 64) << "an empty piece still fits at the end";
    EXPECT_EQ(allocator.Allocate(1, 1), nullptr);
}
