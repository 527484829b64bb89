#include <gtest/gtest.h>
#include <thread>
#include "Runtime/GfxDevice/threaded/GfxCpuFence.h"

namespace
{
TEST(GfxCpuFence, CountsSkipZeroAndCompareAcrossTheWrap)
{
    EXPECT_EQ(NextGfxCpuFence(0), 1u);
    EXPECT_EQ(NextGfxCpuFence(0xFFFFFFFEu), 0xFFFFFFFFu);
    EXPECT_EQ(NextGfxCpuFence(0xFFFFFFFFu), 1u);

    struct Case
    {
        uint32_t reached;
        uint32_t fence;
        bool passed;
    };
    const Case cases[] = {
        {5, 5, true}, {5, 6, false}, {6, 5, true},
        {0xFFFFFFFFu, 1, false}, // the fence after the wrap is still ahead
        {1, 0xFFFFFFFFu, true},  // and the last one before it already passed
        {0x7FFFFFF0u, 0x80000010u, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasGfxCpuFenceReached(c.reached, c.fence), c.passed) << c.reached << " " << c.fence;

    EXPECT_TRUE(IsGfxCpuFenceIssued(7, 7));
    EXPECT_TRUE(IsGfxCpuFenceIssued(0xFFFFFFFFu, 2));
    EXPECT_FALSE(IsGfxCpuFenceIssued(8, 7));
    EXPECT_FALSE(IsGfxCpuFenceIssued(2, 0xFFFFFFFFu));
}

// What the worker wrote before advancing the counter is visible once the main
// thread sees the fence reached.
TEST(GfxCpuFence, ACounterPublishesTheWorkBeforeIt)
{
    constexpr uint32_t kFences = 20000;
    GfxCpuFenceCounter counter;
    static uint32_t workDone[kFences + 1];
    std::thread worker([&] {
        for (uint32_t i = 1; i <= kFences; ++i)
        {
            workDone[i] = i * 3;
            EXPECT_EQ(counter.Advance(), i);
        }
    });
    uint32_t wrong = 0;
    for (uint32_t fence = 1; fence <= kFences; fence += 97)
    {
        while (!counter.HasReached(fence))
            std::this_thread::yield();
        wrong += workDone[fence] != fence * 3;
    }
    worker.join();
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(counter.Get(), kFences);
}
} // namespace
