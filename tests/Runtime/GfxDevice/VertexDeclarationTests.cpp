// Vertex declarations: the stream mask, the device cache that makes each
// layout once in every threading mode, and the recent-layout blocks.
#include <gtest/gtest.h>
#include <atomic>
#include <new>
#include <thread>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxThreadingMode.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace
{
// Fills two channels, leaving the others at their defaults. Changing firstOffset is enough to make
// a distinct layout, and secondStream moves channel 3 to another stream for the mask test.
VertexChannelsInfo MakeLayout(uint8_t firstOffset, uint8_t secondStream = 0)
{
    VertexChannelsInfo layout;
    layout.channels[0] = {0, firstOffset, 0, 3};
    layout.channels[3] = {secondStream, 12, 0, 2};
    return layout;
}

// Counts how often the cache really creates a declaration, as opposed to finding one. The made
// list holds the pointers until the destructor frees them.
class CountingVertexDeclarationCache : public VertexDeclarationCache
{
public:
    ~CountingVertexDeclarationCache() override
    {
        // Done in this destructor because the override can still be reached: once the base
        // destructor runs, a virtual call no longer arrives in this class.
        for (VertexDeclaration* declaration : made)
            DestroyVertexDeclaration(declaration);
    }
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        ++creations;
        // Raw memory and placement new go together with the explicit destructor call and
        // FreeMemory below, and the label has to be the same in both places.
        void* memory = AllocateMemory(sizeof(VertexDeclaration), alignof(VertexDeclaration), kMemGfxDevice, 0, __FILE__, __LINE__);
        VertexDeclaration* declaration = new (memory) VertexDeclaration(channels);
        // The vector has no lock of its own. In the threaded part of the test this relies on the
        // cache letting one thread at a time create a declaration.
        made.push_back(declaration);
        return declaration;
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override
    {
        if (!declaration)
            return;
        declaration->~VertexDeclaration();
        FreeMemory(declaration, kMemGfxDevice);
    }
    std::atomic<int> creations{0};
    std::vector<VertexDeclaration*> made;
};

// Hands out a distinct fake pointer per call and records the layouts asked for.
class VertexDeclarationCountingDevice : public GfxDeviceNull
{
public:
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        asked.push_back(channels.channels[0].offset);
        // The size is read after the push, so the first call returns 0x1010 and the second 0x1020.
        // These pointers serve for comparison and must not be dereferenced.
        return reinterpret_cast<VertexDeclaration*>(uintptr_t(0x1000 + 16 * asked.size()));
    }
    std::vector<int> asked;
};

TEST(VertexDeclaration, StreamMaskHasABitPerStreamRead)
{
    // Channels on streams 0 and 2 set bits 1 and 4, giving 5. Two channels sharing stream 0 set
    // one bit, and a layout with no channels filled in gives 0.
    EXPECT_EQ(VertexDeclaration(MakeLayout(0, 2)).GetStreamMask(), 5u);
    EXPECT_EQ(VertexDeclaration(MakeLayout(0, 0)).GetStreamMask(), 1u);
    EXPECT_EQ(VertexDeclaration(VertexChannelsInfo()).GetStreamMask(), 0u);
    VertexChannelsInfo high;
    high.channels[5] = {33, 0, 0, 1};
    // 33 modulo 32 is 1, and bit 1 has the value 2.
    EXPECT_EQ(ComputeVertexStreamMask(high), 2u) << "the stream byte is taken modulo 32";
}

TEST(VertexDeclaration, TheDeviceCacheCreatesOncePerLayoutInEveryMode)
{
    // The threading mode is global, so it is saved here and put back after the loop. Inside the
    // loop the mode is set before the cache is constructed.
    const GfxThreadingMode saved = GetGfxThreadingMode();
    for (int32_t mode = 0; mode <= 5; ++mode)
    {
        SetGfxThreadingMode(GfxThreadingMode(mode));
        CountingVertexDeclarationCache cache;
        EXPECT_EQ(cache.IsShared(), mode >= 2) << mode;
        VertexDeclaration* first = cache.GetVertexDecl(MakeLayout(0));
        EXPECT_EQ(cache.GetVertexDecl(MakeLayout(0)), first);
        EXPECT_NE(cache.GetVertexDecl(MakeLayout(4)), first);
        // Three requests but two layouts, with first offsets 0 and 4.
        EXPECT_EQ(cache.creations, 2) << mode;
        if (mode >= 2)
        {
            std::vector<std::thread> threads;
            for (int t = 0; t < 2; ++t)
                threads.emplace_back([&cache] {
                    // Offsets 8 to 36 in steps of 4 make eight new layouts. Added to the two from
                    // before they give the 10 expected below, however the two threads interleave.
                    for (uint8_t offset = 8; offset < 40; offset += 4)
                        cache.GetVertexDecl(MakeLayout(offset));
                });
            // Both threads must be done before the count is read and the cache is cleared.
            for (std::thread& thread : threads)
                thread.join();
            EXPECT_EQ(cache.creations, 10) << "two threads asking the same layouts create each once";
        }
        cache.Clear();
        cache.GetVertexDecl(MakeLayout(0));
        // One creation on top of 10 in the shared modes, or on top of 2 in modes 0 and 1, where
        // the threads didn't run.
        EXPECT_EQ(cache.creations, mode >= 2 ? 11 : 3) << "after Clear a layout is made again";
    }
    SetGfxThreadingMode(saved);
}

TEST(VertexDeclaration, ARecentBlockKeepsFourLayoutsAndReplacesTheLeastRecent)
{
    VertexDeclarationCountingDevice device;
    std::vector<VertexDeclaration*> results;
    // Five layouts go into a block of four, so the last one pushes out the first. results[i]
    // belongs to offset 4 * i, which is how the later lines pick their expected pointer.
    for (uint8_t offset : {0, 4, 8, 12, 16})
        results.push_back(device.GetVertexDeclarationCacheEntry(MakeLayout(offset), 1));
    EXPECT_EQ(device.asked, (std::vector<int>{0, 4, 8, 12, 16}));
    // 16 replaced 0 (the least recent); 4, 8, 12 and 16 are kept.
    EXPECT_EQ(device.GetVertexDeclarationCacheEntry(MakeLayout(12), 1), results[3]);
    EXPECT_EQ(device.GetVertexDeclarationCacheEntry(MakeLayout(16), 1), results[4]);
    // Both requests were answered from the block, without a call to the device.
    EXPECT_EQ(device.asked.size(), 5u);
    // The first again asks the device and replaces the second (now least recent).
    device.GetVertexDeclarationCacheEntry(MakeLayout(0), 1);
    EXPECT_EQ(device.asked.size(), 6u);
    // Still a hit: the block now holds 8, 12, 16 and 0.
    EXPECT_EQ(device.GetVertexDeclarationCacheEntry(MakeLayout(8), 1), results[2]);
    EXPECT_EQ(device.asked.size(), 6u);
    device.GetVertexDeclarationCacheEntry(MakeLayout(4), 1);
    EXPECT_EQ(device.asked.size(), 7u) << "4 was the one replaced";
    // Blocks are separate.
    device.GetVertexDeclarationCacheEntry(MakeLayout(8), 0);
    // Block 1 still holds the layout with offset 8, yet the same request to block 0 goes to the
    // device.
    EXPECT_EQ(device.asked.size(), 8u);
}
} // namespace
