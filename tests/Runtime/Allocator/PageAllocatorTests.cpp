/*
 * Drives PageAllocator to its page limit, from one thread and from four, and checks that refusals
 * return null and are logged one by one. Pages are charged to the allocator behind a label, which
 * lets the tests see that ReleaseAll returns them. PageAllocatorArray is checked as a user of such
 * pages: each Init takes a new page, and none goes back before the allocator releases them
 * together.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/PageAllocator.h"
#include "tests/Runtime/Allocator/LogCapture.h"

namespace
{
constexpr const char* kLimitMessage = "RenderNodeQueue Page Allocator out of memory. Maximum allowed memory: 256.0 MB";

uint64_t UsedBytesOf(MemLabelId label) { return GetMemoryManager()->GetAllocator(label)->GetUsedBytes(); }
}

TEST(PageAllocator, LimitIsLoggedAndReleaseAllStartsOver)
{
    // On the heap, so a release that indexed past the page table would be caught.
    auto pages = std::make_unique<PageAllocator>("RenderNodeQueue", kMemTempJobAlloc);
    // The label is shared with other code, so usage is compared with this starting value and not
    // with zero.
    const uint64_t usedBefore = UsedBytesOf(kMemTempJobAlloc);
    // The argument is no byte count: every call takes one page whatever it says, and further down
    // the address from Allocate(64) is tested as a multiple of 64.
    for (int i = 0; i < PageAllocator::kMaxPages; ++i)
        ASSERT_NE(pages->Allocate(16), nullptr) << i;
    EXPECT_EQ(pages->GetPageCount(), PageAllocator::kMaxPages);

    LogCapture capture;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pages->Allocate(16), nullptr);
    // Five refusals give five entries; the message is not limited to the first one.
    EXPECT_EQ(capture.CountMessage(kLimitMessage), 5);
    const std::vector<CapturedLogEntry> entries = capture.Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].file, "Runtime/Allocator/PageAllocator");
    EXPECT_EQ(entries[0].line, 30);
    // Refused calls must leave the count at the limit, since the release relies on it to walk the
    // page table.
    EXPECT_EQ(pages->GetPageCount(), PageAllocator::kMaxPages);

    pages->ReleaseAll();
    EXPECT_EQ(pages->GetPageCount(), 0);
    EXPECT_EQ(UsedBytesOf(kMemTempJobAlloc), usedBefore);
    void* again = pages->Allocate(64);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(again) % 64, 0u);
    EXPECT_EQ(pages->GetPageCount(), 1);
}

TEST(PageAllocator, ThreadsShareTheLimit)
{
    auto pages = std::make_unique<PageAllocator>("ScriptableRenderContext", kMemTempJobAlloc);
    LogCapture capture;
    // One list per thread, so push_back needs no lock. The vector is sized before the threads
    // start and does not move while they run.
    std::vector<std::vector<void*>> taken(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Four threads make 8400 attempts together, more than the limit, so the threads
            // compete for the last pages.
            for (int i = 0; i < 2100; ++i)
                if (void* page = pages->Allocate(8))
                    taken[t].push_back(page);
        });
    for (std::thread& thread : threads)
        thread.join();
    // A page handed to two threads would collapse into one set entry and leave the set smaller
    // than kMaxPages.
    std::set<void*> distinct;
    for (const std::vector<void*>& list : taken)
        distinct.insert(list.begin(), list.end());
    EXPECT_EQ(distinct.size(), size_t(PageAllocator::kMaxPages));
    EXPECT_EQ(capture.CountMessage("ScriptableRenderContext Page Allocator out of memory. Maximum allowed memory: 256.0 MB"),
              4 * 2100 - PageAllocator::kMaxPages);
}

TEST(PageAllocatorArray, PagesComeFromTheAllocator)
{
    const PageAllocatorArray empty;
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_EQ(empty.used, 0);
    EXPECT_EQ(empty.capacity, 0);
    EXPECT_EQ(empty.allocator, nullptr);

    PageAllocator pages("RenderNodeQueue", kMemTempJobAlloc);
    PageAllocatorArray array(pages);
    ASSERT_NE(array.data, nullptr);
    EXPECT_EQ(array.capacity, 32768);
    EXPECT_EQ(array.used, 0);
    // A value other than zero, so that the reset by Init below can be seen.
    array.used = 12;
    void* first = array.data;
    // Init does not reuse the current page even for a smaller capacity: data changes and the page
    // count goes to 2.
    array.Init(100);
    EXPECT_NE(array.data, first);
    EXPECT_EQ(array.capacity, 100);
    EXPECT_EQ(array.used, 0);
    EXPECT_EQ(pages.GetPageCount(), 2); // the old page stays until the release
}
