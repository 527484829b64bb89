/*
 * Drives an allocator that many threads share and that carves requests out of a small set of
 * blocks, putting a packed 64-bit word in front of each allocation. Deallocation, size queries and
 * age checks work from that word, so the tests often read it directly. Requests the blocks cannot
 * serve go to label 2 and are counted apart from the blocks. Time advances only through calls to
 * FrameMaintenance, which also reports allocations that outlived their frames. The blocks come
 * from a counting heap, and each test must free its allocations and delete its allocator before
 * the fixture checks that the count is back at zero.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/SystemHeap.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Platform/Device/DeviceInfo.h"
#include "tests/Runtime/Allocator/LogCapture.h"

namespace
{
using TLA = ThreadsafeLinearAllocator;
constexpr int32_t kBlock = 4096;
constexpr const char* kSourceFile = "Runtime/Allocator/ThreadsafeLinearAllocator";

// The blocks' heap: counts what it hands out and can refuse.
struct CountingHeap
{
    // Static because the allocator receives plain function pointers, which carry no object. Atomic
    // because blocks can be requested from several threads at once.
    static inline std::atomic<int> s_Live{0};
    static inline std::atomic<bool> s_Refuse{false};
    static void* Allocate(size_t size)
    {
        if (s_Refuse.load())
            return nullptr;
        s_Live.fetch_add(1);
        return malloc(size);
    }
    static void Free(void* ptr)
    {
        // Counts down for whatever pointer it gets, so the total only returns to zero when each
        // free matches one allocation that succeeded.
        s_Live.fetch_sub(1);
        free(ptr);
    }
    static inline const SystemHeapFunctions kFunctions = {&CountingHeap::Allocate, &CountingHeap::Free};
};

class ThreadsafeLinearAllocatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counters outlive a single test, so a test that failed halfway must not pass its
        // count or its refusal on to the next one.
        CountingHeap::s_Live = 0;
        CountingHeap::s_Refuse = false;
    }
    void TearDown() override { EXPECT_EQ(CountingHeap::s_Live.load(), 0) << "the allocator left heap blocks behind"; }

    // The caller owns the result and has to delete it before the test ends, or TearDown finds its
    // heap blocks still live. `maxBlocks` limits the block records; tests pass 2 to run out of
    // them quickly.
    static TLA* Make(int32_t frames, bool ageChecks, int32_t maxBlocks = 8)
    {
        return new TLA(kBlock, maxBlocks, frames, ageChecks, "ALLOC_TEST_TLA", &CountingHeap::kFunctions);
    }
    // The header word occupies the eight bytes directly in front of the pointer handed out,
    // whatever the alignment.
    static uint64_t Word(const void* ptr) { return reinterpret_cast<const uint64_t*>(ptr)[-1]; }
    // Sums over the blocks only. Allocations that went to label 2 belong to no block and are
    // checked with GetOverflowCount instead.
    static int LiveInBlocks(const TLA& tla)
    {
        int live = 0;
        for (int64_t i = 0; i < tla.GetBlockCount(); ++i)
            live += tla.GetBlockLiveCount(i);
        return live;
    }
};
}

TEST_F(ThreadsafeLinearAllocatorTest, HeaderPacking)
{
    // The fields from the top bit down: 4 bits of frames, 4 of frame, 24 of marker, 23 of distance
    // and 9 of block index. 15 and 0x7FFFFF fill their fields completely, so a shift that is off
    // by one would spill into a neighbour and change the word.
    const TLA::HeaderFields fields{15, 9, TLA::kLiveMarker, 0x7FFFFF, TLA::kOverflowBlockIndex};
    const uint64_t word = TLA::PackHeader(fields);
    EXPECT_EQ(word, (uint64_t(15) << 60) | (uint64_t(9) << 56) | (uint64_t(0xD06F0D) << 32) | (uint64_t(0x7FFFFF) << 9) | 0x100);
    const TLA::HeaderFields back = TLA::UnpackHeader(word);
    EXPECT_EQ(back.frames, 15u);
    EXPECT_EQ(back.frame, 9u);
    EXPECT_EQ(back.marker, TLA::kLiveMarker);
    EXPECT_EQ(back.distance, 0x7FFFFFu);
    EXPECT_EQ(back.blockIndex, 0x100u);

    TLA* tla = Make(4, true);
    // 17 does not fit the four-bit frame field, so the headers below must carry 17 & 15 = 1.
    for (int i = 0; i < 17; ++i)
        tla->FrameMaintenance(false);
    struct Case
    {
        size_t size, alignment;
    };
    for (const Case& c : {Case{100, 16}, Case{1, 64}, Case{40, 256}})
    {
        void* ptr = tla->Allocate(c.size, c.alignment);
        ASSERT_NE(ptr, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(ptr) % c.alignment, 0u);
        EXPECT_EQ(tla->GetPtrSize(ptr), c.size);
        const TLA::HeaderFields header = TLA::UnpackHeader(Word(ptr));
        EXPECT_EQ(header.frames, 4u);
        EXPECT_EQ(header.frame, 17u & 15);
        EXPECT_EQ(header.marker, TLA::kLiveMarker);
        EXPECT_GE(header.distance, 16u);
        // At least 16 bytes lie between the start of the space taken and the pointer, plus up to
        // alignment - 1 to reach the boundary: 16 to 31 for alignment 16, 16 to 79 for alignment
        // 64. This is why a 16-aligned request is budgeted at its size plus 31 in the tests below.
        EXPECT_LE(header.distance, c.alignment + 15);
        EXPECT_EQ(header.blockIndex, 0u);
        tla->Deallocate(ptr);
        // The block memory stays readable: the word now carries the freed marker.
        EXPECT_EQ(TLA::UnpackHeader(Word(ptr)).marker, TLA::kFreedMarker);
    }
    delete tla;
}

TEST_F(ThreadsafeLinearAllocatorTest, OversizeGoesToLabelTwoAndBack)
{
    TLA* tla = Make(4, true);
    BaseAllocator* overflow = GetMemoryManager()->GetAllocator(kMemTempOverflow);
    const int32_t before = overflow->GetNumberOfAllocations();
    char* ptr = static_cast<char*>(tla->Allocate(9 * size_t(kBlock), 16));
    ASSERT_NE(ptr, nullptr);
    // The fill also settles what Contains(ptr + 16) sees: the word in front of that address is all
    // 0x01 bytes, which is not the live marker.
    memset(ptr, 1, 9 * size_t(kBlock));
    EXPECT_EQ(TLA::UnpackHeader(Word(ptr)).blockIndex, TLA::kOverflowBlockIndex);
    EXPECT_EQ(overflow->GetNumberOfAllocations(), before + 1);
    EXPECT_EQ(tla->GetOverflowCount(), 1);
    EXPECT_TRUE(tla->Contains(ptr));
    EXPECT_FALSE(tla->Contains(ptr + 16));
    EXPECT_EQ(tla->GetBlockCount(), 1);
    tla->Deallocate(ptr);
    EXPECT_EQ(overflow->GetNumberOfAllocations(), before);
    EXPECT_EQ(tla->GetOverflowCount(), 0);
    EXPECT_FALSE(tla->Contains(ptr));
    delete tla;
}

TEST_F(ThreadsafeLinearAllocatorTest, TwoThreadsRaceForTheLastBytes)
{
    // Which thread wins is up to the scheduler, so the race is repeated on a fresh allocator each
    // round.
    for (int round = 0; round < 200; ++round)
    {
        TLA* tla = Make(4, true);
        // 1000 bytes remain in block 0; each racer needs 631 of them.
        void* filler = tla->Allocate(kBlock - 1000 - 31, 16);
        void* got[2] = {};
        // Holds both threads until the other is ready, so that their requests hit the nearly full
        // block together.
        std::latch start(2);
        auto race = [&](int i) {
            start.arrive_and_wait();
            got[i] = tla->Allocate(600, 16);
            if (got[i])
                memset(got[i], i + 1, 600);
        };
        std::thread a(race, 0), b(race, 1);
        a.join();
        b.join();
        ASSERT_NE(got[0], nullptr);
        ASSERT_NE(got[1], nullptr);
        const auto lo = reinterpret_cast<uintptr_t>(got[0]), hi = reinterpret_cast<uintptr_t>(got[1]);
        EXPECT_TRUE(lo + 600 <= hi || hi + 600 <= lo) << "overlapping blocks";
        EXPECT_EQ(static_cast<char*>(got[0])[599], 1);
        EXPECT_EQ(static_cast<char*>(got[1])[599], 2);
        // Two requests of 631 bytes need 1262 and only 1000 are left, so exactly one of them fits
        // block 0 and the other must open block 1. A count of 2 also shows that the threads did
        // not each add a block.
        EXPECT_EQ(tla->GetBlockCount(), 2);
        tla->Deallocate(got[0]);
        tla->Deallocate(got[1]);
        tla->Deallocate(filler);
        EXPECT_EQ(LiveInBlocks(*tla), 0);
        delete tla;
    }
}

TEST_F(ThreadsafeLinearAllocatorTest, EmptiedBlockBecomesCurrentAgain)
{
    TLA* tla = Make(4, true, 2);
    std::vector<void*> first, second;
    // At 500 + 31 bytes a request, a 4096-byte block holds seven. The eighth opens block 1 and
    // ends the loop, so the last pointer in `first` lies in block 1 and is moved to `second`;
    // otherwise freeing `first` would touch both blocks.
    while (tla->GetBlockCount() < 2 || tla->GetCurrentBlockIndex() == 0)
        first.push_back(tla->Allocate(500, 16));
    second.push_back(first.back());
    first.pop_back();
    // An index of -1 means that no block is current: both records are in use and neither has room.
    while (tla->GetCurrentBlockIndex() != -1)
        second.push_back(tla->Allocate(500, 16));
    // The last request found no block: it came from label 2.
    EXPECT_EQ(tla->GetOverflowCount(), 1);
    // Block 0 becomes current again once its last allocation is gone, although block 1 is still
    // full and the allocator had already fallen back to label 2.
    for (void* ptr : first)
        tla->Deallocate(ptr);
    EXPECT_EQ(tla->GetCurrentBlockIndex(), 0);
    void* again = tla->Allocate(500, 16);
    EXPECT_EQ(TLA::UnpackHeader(Word(again)).blockIndex, 0u);
    EXPECT_EQ(tla->GetBlockLiveCount(0), 1);
    tla->Deallocate(again);
    for (void* ptr : second)
        tla->Deallocate(ptr);
    EXPECT_EQ(tla->GetOverflowCount(), 0);
    delete tla;
}

TEST_F(ThreadsafeLinearAllocatorTest, OneFrameLifetimeAndLeakWarnings)
{
    TLA* tla = Make(1, true);
    // Starts at frame 5 instead of 0, so ages have to come from a difference of frames and not
    // from the frame number itself.
    for (int i = 0; i < 5; ++i)
        tla->FrameMaintenance(false);
    LogCapture log;
    void* onTime = tla->Allocate(32, 16);
    void* late = tla->Allocate(32, 16);
    tla->FrameMaintenance(false); // ends frame n
    EXPECT_TRUE(log.Entries().empty());
    tla->Deallocate(onTime); // frame n + 1: within its lifetime
    EXPECT_TRUE(log.Entries().empty());
    tla->FrameMaintenance(false); // ends frame n + 1 with `late` alive
    ASSERT_EQ(log.Entries().size(), 2u);
    // The text speaks of 4 frames although this allocator allows 1; the wording is fixed and does
    // not follow the configured lifetime.
    EXPECT_EQ(log.Entries()[0].message, "Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak");
    EXPECT_EQ(log.Entries()[0].line, 539);
    EXPECT_EQ(log.Entries()[1].line, 541);
    EXPECT_EQ(log.Entries()[1].message.rfind("To Debug, enable the define: TLA_DEBUG_STACK_LEAK", 0), 0u);
    for (const CapturedLogEntry& entry : log.Entries())
    {
        EXPECT_EQ(entry.mode, 0x40200);
        EXPECT_EQ(entry.file, kSourceFile);
    }
    // Allocated in frame 5 and freed in frame 7, so its age of 2 exceeds the permitted 1. The
    // warning does not stop the free: the live count still drops to zero.
    tla->Deallocate(late); // frame n + 2
    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(log.Entries()[2].message, "Internal: deleting an allocation that is older than its permitted lifetime of 1 frames (age = 2)");
    EXPECT_EQ(log.Entries()[2].line, 313);
    EXPECT_EQ(LiveInBlocks(*tla), 0);
    delete tla;
}

TEST_F(ThreadsafeLinearAllocatorTest, AgeWrapsWithTheFourBitFrame)
{
    TLA* tla = Make(2, true);
    for (int i = 0; i < 14; ++i)
        tla->FrameMaintenance(false);
    void* ptr = tla->Allocate(8, 16); // frame 14
    LogCapture log;
    for (int i = 0; i < 5; ++i)
        tla->FrameMaintenance(false);
    // The age is taken modulo 16: 3 - 14 = -11, which wraps to 5. A plain subtraction would come
    // out negative and miss the overdue block.
    tla->Deallocate(ptr); // frame 19, stored as 3: age 5
    // Counts this one message rather than all entries, because frame maintenance logs warnings of
    // its own while an overdue block is alive.
    EXPECT_EQ(log.CountMessage("Internal: deleting an allocation that is older than its permitted lifetime of 2 frames (age = 5)"), 1);
    delete tla;
}

TEST_F(ThreadsafeLinearAllocatorTest, InvalidPointersChangeNothing)
{
    TLA* tla = Make(4, true);
    char* live = static_cast<char*>(tla->Allocate(64, 16));
    // Zeroed so that the word in front of `live + 32` is known to hold no live marker. Leftover
    // heap bytes could hold anything.
    memset(live, 0, 64);
    void* freed = tla->Allocate(64, 16);
    tla->Deallocate(freed);
    alignas(16) char onStack[64] = {};
    const int liveBefore = LiveInBlocks(*tla);
    const uint64_t usedBefore = tla->GetUsedBytes();

    LogCapture log;
    // Three ways to lack a live marker: foreign memory, a block already freed, and an address
    // inside a live block. The offset of 32 into `onStack` keeps the header read within the array.
    for (void* bad : {static_cast<void*>(onStack + 32), freed, static_cast<void*>(live + 32)})
        tla->Deallocate(bad);
    ASSERT_EQ(log.Entries().size(), 3u);
    for (const CapturedLogEntry& entry : log.Entries())
    {
        EXPECT_EQ(entry.message, "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!");
        EXPECT_EQ(entry.line, 293);
        EXPECT_EQ(entry.mode & kLogModeError, kLogModeError);
    }
    EXPECT_EQ(LiveInBlocks(*tla), liveBefore);
    EXPECT_EQ(tla->GetUsedBytes(), usedBefore);
    EXPECT_FALSE(tla->Contains(onStack + 32));
    EXPECT_EQ(tla->GetPtrSize(onStack + 32), 0u);
    tla->Deallocate(live);
    delete tla;
}

TEST_F(ThreadsafeLinearAllocatorTest, AsyncNeverWarnsOnAgeButReportsLeftoversOnce)
{
    TLA* tla = Make(15, false);
    LogCapture log;
    void* a = tla->Allocate(100, 16);
    void* b = tla->Allocate(2 * kBlock, 16);
    // Forty frames exceed the 15 in the header, yet with age checks off neither these calls nor
    // the late free of `a` may log anything.
    for (int i = 0; i < 40; ++i)
        tla->FrameMaintenance(false);
    tla->Deallocate(a);
    EXPECT_TRUE(log.Entries().empty());
    // Passing true asks for a report of whatever is still allocated, regardless of age. Only `b`
    // is left, and it yields the message and its follow-up line.
    tla->FrameMaintenance(true);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance");
    EXPECT_EQ(log.Entries()[0].line, 555);
    EXPECT_EQ(log.Entries()[1].line, 557);
    EXPECT_EQ(log.Entries()[1].mode, 0x40200);
    tla->Deallocate(b);
    delete tla;
}

TEST_F(ThreadsafeLinearAllocatorTest, ReallocateKeepsOrCopies)
{
    TLA* tla = Make(4, true);
    char* ptr = static_cast<char*>(tla->Allocate(100, 16));
    memset(ptr, 4, 100);
    // A smaller request keeps the block in place, and the recorded size stays at 100 rather than
    // dropping to 50.
    EXPECT_EQ(tla->Reallocate(ptr, 50, 16), ptr);
    EXPECT_EQ(tla->GetPtrSize(ptr), 100u);
    // Growing moves the contents to a new block and releases the old one, so `ptr` must not be
    // freed again; the live count of zero at the end confirms it.
    char* grown = static_cast<char*>(tla->Reallocate(ptr, 300, 16));
    ASSERT_NE(grown, ptr);
    EXPECT_EQ(grown[99], 4);
    EXPECT_EQ(tla->GetPtrSize(grown), 300u);
    tla->Deallocate(grown);
    EXPECT_EQ(LiveInBlocks(*tla), 0);
    delete tla;
}

TEST_F(ThreadsafeLinearAllocatorTest, RefusingHeapSendsEverythingToTheOverflow)
{
    // Must be set before the allocator is built, because the constructor already asks the heap for
    // the first block; that is why the block count below is 0 and not 1.
    CountingHeap::s_Refuse = true;
    TLA* tla = Make(4, true);
    EXPECT_EQ(tla->GetBlockCount(), 0);
    void* ptr = tla->Allocate(10, 16);
    ASSERT_NE(ptr, nullptr);
    EXPECT_EQ(TLA::UnpackHeader(Word(ptr)).blockIndex, TLA::kOverflowBlockIndex);
    tla->Deallocate(ptr);
    CountingHeap::s_Refuse = false;
    delete tla;
}

// With every record in use, an empty block that is too small is replaced by a
// larger one; its old memory stays reserved until the allocator is destroyed.
TEST_F(ThreadsafeLinearAllocatorTest, ReplacedBlockMemoryIsKept)
{
    TLA* tla = Make(4, true, 2);
    // 3000 + 31 bytes leave 1065 in block 0, too few for the second request, so that one opens
    // block 1 and uses up the last record.
    void* a = tla->Allocate(3000, 16);
    void* b = tla->Allocate(3000, 16); // block 1
    ASSERT_EQ(tla->GetBlockCount(), 2);
    tla->Deallocate(a);
    // Needs 3 blocks and 31 bytes: the replacement is four blocks large.
    void* c = tla->Allocate(3 * kBlock, 16);
    EXPECT_EQ(TLA::UnpackHeader(Word(c)).blockIndex, 0u);
    // 3 * 4096 + 31 = 12319 bytes exceed three blocks, so the new one takes 16384. Together with
    // the old block 0 and block 1 that makes 24576 reserved.
    EXPECT_EQ(tla->GetReservedBytes(), uint64_t(kBlock + kBlock + 4 * kBlock));
    EXPECT_EQ(CountingHeap::s_Live.load(), 4); // records, block 1, block 0 old and new
    tla->Deallocate(b);
    tla->Deallocate(c);
    delete tla;
}

// Many threads allocate and free sizes up to the largest served size while
// only two records exist, so blocks are reused and replaced under contention.
TEST_F(ThreadsafeLinearAllocatorTest, ReplacementUnderContention)
{
    TLA* tla = Make(4, true, 2);
    constexpr int kThreads = 6;
    std::latch start(kThreads);
    std::atomic<int> corrupted{0};
    auto work = [&](uint32_t seed) {
        start.arrive_and_wait();
        std::vector<std::pair<unsigned char*, size_t>> live;
        for (int step = 0; step < 3000; ++step)
        {
            seed = seed * 1664525u + 1013904223u;
            // The top three bits decide: values 0 to 4 allocate, 5 to 7 free. A thread holding six
            // blocks always frees, which keeps blocks emptying so that they can be reused.
            if (live.size() < 6 && (seed >> 29) < 5)
            {
                // About one step in 32, when the top five bits are zero, asks for up to 7 * 4096 =
                // 28672 bytes and may force a replacement. The others stay at 900 bytes or less.
                const size_t size = 1 + (seed >> 8) % ((seed >> 27) == 0 ? 7 * size_t(kBlock) : 900);
                auto* ptr = static_cast<unsigned char*>(tla->Allocate(size, 16));
                if (!ptr)
                    continue;
                memset(ptr, static_cast<int>(seed & 0xFF), size);
                live.push_back({ptr, size});
            }
            else if (!live.empty())
            {
                auto [ptr, size] = live.front();
                live.erase(live.begin());
                // Every byte was filled with the same value, so differing ends mean that another
                // allocation was laid over this one.
                if (ptr[0] != ptr[size - 1])
                    corrupted.fetch_add(1);
                tla->Deallocate(ptr);
            }
        }
        for (auto [ptr, size] : live)
        {
            if (ptr[0] != ptr[size - 1])
                corrupted.fetch_add(1);
            tla->Deallocate(ptr);
        }
    };
    std::vector<std::thread> threads;
    // Each thread gets a fixed seed of its own, so its sequence of random steps repeats from run
    // to run even though the interleaving does not.
    for (uint32_t t = 0; t < kThreads; ++t)
        threads.emplace_back(work, 31 + t * 7717);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(corrupted.load(), 0);
    EXPECT_EQ(LiveInBlocks(*tla), 0);
    EXPECT_EQ(tla->GetOverflowCount(), 0);
    EXPECT_LE(tla->GetBlockCount(), 2);
    delete tla;
}

TEST(ThreadsafeLinearAllocatorInstall, JobAllocatorsOfTheMemoryManager)
{
    struct Threshold
    {
        uint32_t megabytes;
        int32_t blockSize;
    };
    // The step lies exactly at 2048 MB: 2047 still gives 256 KiB blocks, 2048 already 1 MiB.
    for (const Threshold& t : {Threshold{0, 262144}, Threshold{2047, 262144}, Threshold{2048, 1048576}, Threshold{65536, 1048576}})
        EXPECT_EQ(MemoryManager::GetJobTempBlockSize(t.megabytes), t.blockSize) << t.megabytes;

    struct Case
    {
        MemLabelId label;
        const char* name;
        int32_t frames;
        bool ageChecks;
    };
    // Several labels share an allocator configuration, such as the 4-frame label and the general
    // job label. Only the async pair goes without age checks, with 15 as its frame count.
    const Case cases[] = {
        {kMemTempJob1Frame, "ALLOC_TEMP_JOB_1_FRAME", 1, true},     {kMemTempJob2Frame, "ALLOC_TEMP_JOB_2_FRAMES", 2, true},
        {kMemTempJob4Frame, "ALLOC_TEMP_JOB_4_FRAMES", 4, true},    {kMemTempJobAlloc, "ALLOC_TEMP_JOB_4_FRAMES", 4, true},
        {kMemTempJobAsync, "ALLOC_TEMP_JOB_ASYNC", 15, false},      {kMemTempBackgroundJobAlloc, "ALLOC_TEMP_JOB_ASYNC", 15, false},
    };
    for (const Case& c : cases)
    {
        // The cast is unchecked, so each label in the table must really be served by this
        // allocator type.
        const auto* tla = static_cast<const TLA*>(GetMemoryManager()->GetAllocator(c.label));
        EXPECT_STREQ(tla->GetName(), c.name);
        EXPECT_EQ(tla->GetFrames(), c.frames);
        EXPECT_EQ(tla->HasAgeChecks(), c.ageChecks);
        EXPECT_EQ(tla->GetBlockSize(), MemoryManager::GetJobTempBlockSize(GetPhysicalMemoryMB()));
        EXPECT_EQ(tla->GetMaxBlockCount(), MemoryManager::kJobTempMaxBlockCount);
    }
    void* ptr = AllocateMemory(100, 16, kMemTempJob1Frame, 0, "tests/Runtime/Allocator/ThreadsafeLinearAllocatorTests", __LINE__);
    EXPECT_TRUE(GetMemoryManager()->GetAllocator(kMemTempJob1Frame)->Contains(ptr));
    FreeMemory(ptr, kMemTempJob1Frame);
}
