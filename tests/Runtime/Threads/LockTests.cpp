/*
 * Tests four kinds of lock in two ways: contended loops, in which a plain counter or an overlap
 * flag shows broken exclusion, and step-by-step runs that read the lock's state word. RunOnThreads
 * starts and joins the threads for the loops. Where timing must be controlled, a fixture replaces
 * entries of the system call table in m_Calls and then calls Install. The replacements are plain
 * functions, so they talk to the tests through globals, and the fixtures set the counters among
 * these to zero before each test.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Threads/SemaphoreReadWriteLock.h"
#include "Runtime/Threads/SimpleLock.h"
#include "tests/Runtime/Threads/ThreadTestSupport.h"

namespace
{
constexpr int kContendingThreads = 4;
constexpr int kIterations = 20000;

// Runs body on kContendingThreads threads and waits for all of them.
template <typename Body>
void RunOnThreads(Body body)
{
    std::vector<std::thread> threads;
    // Each thread gets its own copy of body. The lambdas passed in capture by reference, so all
    // copies work on the same lock and counters.
    for (int t = 0; t < kContendingThreads; ++t)
        threads.emplace_back(body);
    for (std::thread& thread : threads)
        thread.join();
}
}

TEST(Mutex, IsRecursiveAndExcludesOtherThreads)
{
    Mutex mutex;
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock()); // recursive
    // Starts as true, so the first EXPECT_FALSE can pass only if the other thread really ran and
    // was refused.
    bool otherGotIt = true;
    // The attempt needs another thread, because the owner would succeed again. Joining in the same
    // statement completes the write to otherGotIt before it is checked.
    std::thread([&] { otherGotIt = mutex.TryLock(); }).join();
    EXPECT_FALSE(otherGotIt);
    mutex.Unlock();
    std::thread([&] { otherGotIt = mutex.TryLock(); }).join();
    EXPECT_FALSE(otherGotIt); // one lock still held
    mutex.Unlock();
    // Two locks were matched by two unlocks, so the other thread now succeeds. It has to unlock
    // the mutex itself, since ownership belongs to the thread that locked it.
    std::thread([&] {
        otherGotIt = mutex.TryLock();
        if (otherGotIt)
            mutex.Unlock();
    }).join();
    EXPECT_TRUE(otherGotIt);
    // The mutex is free here, so this must return; if a lock were left over the test would hang.
    mutex.BlockUntilUnlocked();
}

TEST(Mutex, SerialisesIncrements)
{
    Mutex mutex;
    // A plain long on purpose: only the mutex keeps the increments apart. An update lost between
    // two threads leaves the sum below 4 * 20000 = 80000.
    long counter = 0;
    RunOnThreads([&] {
        for (int i = 0; i < kIterations; ++i)
        {
            Mutex::AutoLock lock(mutex);
            ++counter;
        }
    });
    EXPECT_EQ(counter, long(kContendingThreads) * kIterations);
}

// A wrong sum shows broken exclusion, while a waiter that is never woken shows as a hang in the
// join.
TEST(SimpleLock, SerialisesIncrementsWithWaitersWokenOneByOne)
{
    SimpleLock lock;
    long counter = 0;
    RunOnThreads([&] {
        for (int i = 0; i < kIterations; ++i)
        {
            SimpleLock::AutoLock hold(lock);
            ++counter;
        }
    });
    EXPECT_EQ(counter, long(kContendingThreads) * kIterations);
}

TEST(ReadWriteSpinLock, WordCountsReadersAndMarksTheWriter)
{
    ReadWriteSpinLock lock;
    EXPECT_EQ(lock.GetWord(), 0u);
    lock.ReadLock();
    lock.ReadLock();
    // With readers inside, the word is simply their number.
    EXPECT_EQ(lock.GetWord(), 2u);
    lock.ReadUnlock();
    lock.ReadUnlock();
    EXPECT_EQ(lock.GetWord(), 0u);
    lock.WriteLock();
    // A writer puts a marker in the word instead of a count. It is far above any number of readers
    // a test could reach, so the two states cannot be confused.
    EXPECT_EQ(lock.GetWord(), 0xFFFFFFF1u);
    lock.WriteUnlock();
    EXPECT_EQ(lock.GetWord(), 0u);
}

TEST(ReadWriteSpinLock, WriterWaitsUntilBothReadersLeave)
{
    ReadWriteSpinLock lock;
    // One flag per reader, so that they can leave one at a time and the state in between can be
    // checked.
    std::atomic<bool> release[2] = {false, false};
    std::atomic<int> readersHolding{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back([&, r] {
            lock.ReadLock();
            readersHolding.fetch_add(1);
            while (!release[r].load())
                std::this_thread::yield();
            lock.ReadUnlock();
        });
    // Both readers must be inside before the writer starts. Otherwise the writer could find the
    // word at 0 and get in first.
    ASSERT_TRUE(WaitUntil([&] { return readersHolding.load() == 2; }));
    EXPECT_EQ(lock.GetWord(), 2u);

    std::atomic<bool> writerIn{false};
    std::thread writer([&] {
        lock.WriteLock();
        writerIn.store(true);
        lock.WriteUnlock();
    });
    release[0].store(true);
    // The join proves that this reader's unlock is complete, so the word must be exactly 1 whether
    // or not the writer has begun to spin.
    readers[0].join();
    EXPECT_EQ(lock.GetWord(), 1u); // the writer cannot take a word that is not 0
    EXPECT_FALSE(writerIn.load());
    release[1].store(true);
    readers[1].join();
    writer.join();
    EXPECT_TRUE(writerIn.load());
    EXPECT_EQ(lock.GetWord(), 0u);
}

namespace
{
ReadWriteSpinLock* gLockToRelease = nullptr;
int gYields = 0;

// A thread yield that lets the blocking reader go: the spinning writer then succeeds.
int ReleasingYield()
{
    // The call is counted even when there is nothing to release, so extra yields would show up in
    // gYields.
    ++gYields;
    if (gLockToRelease)
        gLockToRelease->ReadUnlock();
    // Cleared after the first release, because a second ReadUnlock would take away a reader that
    // is not there.
    gLockToRelease = nullptr;
    return 0;
}

// The base SetUp runs first, then the entry is changed, and Install comes last to put the changed
// table in force.
class SpinYieldTest : public OsCallsTest
{
protected:
    void SetUp() override
    {
        OsCallsTest::SetUp();
        gYields = 0;
        m_Calls.yieldThread = ReleasingYield;
        Install();
    }
};
}

// Reader and writer are the same thread, so without the replaced yield WriteLock would spin for
// ever. One yield is enough: it brings the word to 0 and the writer's next attempts can succeed.
TEST_F(SpinYieldTest, WriterYieldsTheThreadAfterNinetyNineHints)
{
    ReadWriteSpinLock lock;
    lock.ReadLock();
    gLockToRelease = &lock;
    lock.WriteLock(); // spins on this thread until the fake yield releases the reader
    EXPECT_EQ(gYields, 1);
    EXPECT_EQ(lock.GetWord(), ReadWriteSpinLock::kWriter);
    lock.WriteUnlock();
}

TEST(ReadWriteSpinLock, WritersExcludeEachOtherAndReaders)
{
    ReadWriteSpinLock lock;
    long counter = 0;
    std::atomic<int> writersInside{0};
    std::atomic<bool> overlap{false};
    RunOnThreads([&] {
        for (int i = 0; i < kIterations; ++i)
        {
            // A quarter of the rounds read: 5000 of 20000 per thread. The other 15000 write, which
            // makes 60000 increments over four threads.
            if (i % 4 == 0)
            {
                ReadWriteSpinLock::AutoReadLock read(lock);
                // Readers may share the lock with each other but must never find a writer inside.
                if (writersInside.load() != 0)
                    overlap.store(true);
                continue;
            }
            ReadWriteSpinLock::AutoWriteLock write(lock);
            // fetch_add returns the value before the addition, so anything but 0 means another
            // writer is already inside.
            if (writersInside.fetch_add(1) != 0)
                overlap.store(true);
            ++counter;
            // Lowered while the lock is still held. After the release the next holder could still
            // see 1 and report an overlap that did not happen.
            writersInside.fetch_sub(1);
        }
    });
    EXPECT_FALSE(overlap.load());
    EXPECT_EQ(counter, long(kContendingThreads) * (kIterations - kIterations / 4));
    EXPECT_EQ(lock.GetWord(), 0u);
}

namespace
{
// Semaphores that never block and count their posts: the lock's state word can
// then be followed step by step on one thread.
std::atomic<int> gPosts{0};
// Reports success without touching the semaphore, so the count shows how many wake-ups the lock
// asked for.
int CountPostWithoutPosting(sem_t*)
{
    gPosts.fetch_add(1);
    return 0;
}
// Returning at once lets a caller that would block carry on, so one thread can play all readers
// and writers in turn.
int NonBlockingWait(sem_t*) { return 0; }

class SemaphoreLockStateTest : public OsCallsTest
{
protected:
    void SetUp() override
    {
        OsCallsTest::SetUp();
        gPosts.store(0);
        m_Calls.semaphorePost = CountPostWithoutPosting;
        m_Calls.semaphoreWait = NonBlockingWait;
        Install();
    }
};

struct Counts
{
    uint32_t active;
    uint32_t waiting;
    uint32_t writers;
};

// The state is read once and then split, so the three counts belong to the same moment.
Counts CountsOf(const SemaphoreReadWriteLock& lock)
{
    const uint64_t state = lock.GetState();
    return {SemaphoreReadWriteLock::ActiveReaders(state), SemaphoreReadWriteLock::WaitingReaders(state), SemaphoreReadWriteLock::Writers(state)};
}

// posts is the running total since SetUp and not the number made by this step.
void ExpectCounts(const SemaphoreReadWriteLock& lock, Counts expected, int posts, const char* step)
{
    const Counts counts = CountsOf(lock);
    EXPECT_EQ(counts.active, expected.active) << step;
    EXPECT_EQ(counts.waiting, expected.waiting) << step;
    EXPECT_EQ(counts.writers, expected.writers) << step;
    EXPECT_EQ(gPosts.load(), posts) << step;
}
}

TEST_F(SemaphoreLockStateTest, StateWordFollowsReadersAndWriters)
{
    SemaphoreReadWriteLock lock;
    // Each step: the operation, then active readers, waiting readers, writers, posts so far.
    struct Step
    {
        void (SemaphoreReadWriteLock::*operation)();
        Counts counts;
        int posts;
        const char* name;
    };
    // Each row starts from the state the row before left, so rows cannot be moved or removed
    // alone. Readers that arrive while a writer is counted must queue. On WriteUnlock queued
    // readers go before the next writer: from {0, 2, 2} both become active, giving {2, 0, 1}, and
    // the posts rise from 1 to 3. With no reader queued, one post goes to the next writer.
    const Step steps[] = {
        {&SemaphoreReadWriteLock::ReadLock, {1, 0, 0}, 0, "first reader"},
        {&SemaphoreReadWriteLock::ReadLock, {2, 0, 0}, 0, "second reader"},
        {&SemaphoreReadWriteLock::WriteLock, {2, 0, 1}, 0, "writer queues behind readers"},
        {&SemaphoreReadWriteLock::ReadLock, {2, 1, 1}, 0, "reader queues behind the writer"},
        {&SemaphoreReadWriteLock::ReadUnlock, {1, 1, 1}, 0, "one reader leaves"},
        {&SemaphoreReadWriteLock::ReadUnlock, {0, 1, 1}, 1, "last reader wakes the writer"},
        {&SemaphoreReadWriteLock::ReadLock, {0, 2, 1}, 1, "second queued reader"},
        {&SemaphoreReadWriteLock::WriteLock, {0, 2, 2}, 1, "second writer waits"},
        {&SemaphoreReadWriteLock::WriteUnlock, {2, 0, 1}, 3, "unlock moves both readers and signals twice"},
        {&SemaphoreReadWriteLock::ReadUnlock, {1, 0, 1}, 3, "reader leaves"},
        {&SemaphoreReadWriteLock::ReadUnlock, {0, 0, 1}, 4, "last reader wakes the second writer"},
        {&SemaphoreReadWriteLock::WriteUnlock, {0, 0, 0}, 4, "free"},
        {&SemaphoreReadWriteLock::WriteLock, {0, 0, 1}, 4, "uncontended writer"},
        {&SemaphoreReadWriteLock::WriteLock, {0, 0, 2}, 4, "contended writer"},
        {&SemaphoreReadWriteLock::WriteUnlock, {0, 0, 1}, 5, "hand over to the next writer"},
        {&SemaphoreReadWriteLock::WriteUnlock, {0, 0, 0}, 5, "free again"},
    };
    for (const Step& step : steps)
    {
        (lock.*step.operation)();
        ExpectCounts(lock, step.counts, step.posts, step.name);
    }
}

TEST_F(OsCallsTest, SemaphoreLockReadersQueuedBehindAWriterBothGetIn)
{
    SemaphoreReadWriteLock lock;
    lock.WriteLock();
    std::atomic<int> readersIn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back([&] {
            SemaphoreReadWriteLock::AutoReadLock read(lock);
            readersIn.fetch_add(1);
        });
    // Waits until both readers are counted as queued. An earlier unlock could let one of them in
    // without waiting, and the wake-up of two would go untested.
    ASSERT_TRUE(WaitUntil([&] { return SemaphoreReadWriteLock::WaitingReaders(lock.GetState()) == 2; }));
    EXPECT_EQ(readersIn.load(), 0);
    lock.WriteUnlock();
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(readersIn.load(), 2);
    // Zero for the whole word means no active reader, no queued reader and no writer.
    EXPECT_EQ(lock.GetState(), 0u);
}

TEST(SemaphoreReadWriteLock, WritersExcludeEachOtherAndReaders)
{
    SemaphoreReadWriteLock lock;
    long counter = 0;
    std::atomic<int> writersInside{0};
    std::atomic<bool> overlap{false};
    RunOnThreads([&] {
        for (int i = 0; i < kIterations / 4; ++i)
        {
            if (i % 3 == 0)
            {
                SemaphoreReadWriteLock::AutoReadLock read(lock);
                if (writersInside.load() != 0)
                    overlap.store(true);
                continue;
            }
            SemaphoreReadWriteLock::AutoWriteLock write(lock);
            if (writersInside.fetch_add(1) != 0)
                overlap.store(true);
            ++counter;
            writersInside.fetch_sub(1);
        }
    });
    // Rounds 0, 3, 6 and so on up to 4998 read, which is 5000 / 3 rounded up: (5000 + 2) / 3 =
    // 1667. That leaves 3333 writes per thread and 13332 in total.
    const int perThread = kIterations / 4 - (kIterations / 4 + 2) / 3;
    EXPECT_FALSE(overlap.load());
    EXPECT_EQ(counter, long(kContendingThreads) * perThread);
    EXPECT_EQ(lock.GetState(), 0u);
}
