/*
 * Tests deleting objects in batches, either on a background deletion thread or on the caller when
 * that thread isn't running. Shard destructors count which side ran them by means of a
 * thread-local flag, and a hook records the size of each ended batch. Tests that want the thread
 * create it first and shut it down before reading the destructor counts, because only the join
 * makes those final. Others cover the thread's name, the stream size and a refused thread.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include "Platform/Device/DeviceInfo.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/BatchDelete.h"
#include "Runtime/Threads/ThreadCreationRefusal.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// Counts this process's threads by name through Linux's /proc/self/task, which has one directory
// per thread with the name in its comm file. If a thread ends during the scan, comm can't be read,
// the line stays empty and doesn't match.
int CountThreadsNamed(const std::string& name)
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        std::getline(comm, line);
        if (line == name)
            ++count;
    }
    return count;
}

TEST(BatchDeleteObjects, StartsAndStopsUnderItsFullNameWhileTheSystemKeepsFifteenCharacters)
{
    ASSERT_FALSE(IsBatchDeleteThreadRunning());
    EXPECT_EQ(GetBatchDeleteStreamSize(), 0u);
    CreateBatchDeleteObjects();
    // A second call must not start another thread; the count of exactly one below would show it.
    CreateBatchDeleteObjects();
    ASSERT_TRUE(IsBatchDeleteThreadRunning());
    EXPECT_STREQ(GetBatchDeleteThreadName(), "BatchDeleteObjects");
    EXPECT_EQ(GetBatchDeleteStreamSize(), BatchDeleteObjects::GetStreamSizeForMemory(GetPhysicalMemoryMB()));
    // The thread names itself once it runs.
    int named = 0;
    for (int attempt = 0; attempt < 1000000 && named == 0; ++attempt)
    {
        // Linux keeps 15 characters of a thread name plus the terminator, so the 18 of
        // "BatchDeleteObjects" are cut to these.
        named = CountThreadsNamed("BatchDeleteObje");
        if (named == 0)
            std::this_thread::yield();
    }
    EXPECT_EQ(named, 1);

    ShutdownBatchDeleteObjects();
    EXPECT_FALSE(IsBatchDeleteThreadRunning());
    // The join returns as the thread ends; the kernel drops its task entry a
    // moment later.
    int remaining = 1;
    for (int attempt = 0; attempt < 1000000 && remaining != 0; ++attempt)
    {
        remaining = CountThreadsNamed("BatchDeleteObje");
        if (remaining != 0)
            std::this_thread::yield();
    }
    EXPECT_EQ(remaining, 0);
    // Shutting down with no thread running must do nothing.
    ShutdownBatchDeleteObjects();
}

TEST(BatchDeleteObjects, TheStreamIsAQuarterMegabyteBelowTwoGigabytesOfMemoryAndOneMegabyteFromThere)
{
    struct Case { uint32_t memoryMB; uint32_t streamSize; };
    // 2047 and 2048 sit on either side of the switch from 256 * 1024 = 262144 bytes to 1024 * 1024
    // = 1048576. A memory size of 0 gets the small stream.
    const Case cases[] = {{0, 262144}, {1024, 262144}, {2047, 262144}, {2048, 1048576}, {16384, 1048576}};
    for (const Case& c : cases)
        EXPECT_EQ(BatchDeleteObjects::GetStreamSizeForMemory(c.memoryMB), c.streamSize) << c.memoryMB;
}

// Marks the threads that delete objects themselves (the test's own).
thread_local bool tDeletesItself = false;
// Atomic because destructors run on several threads at once.
std::atomic<int> gDestroyedByCaller{0};
std::atomic<int> gDestroyedByDeletionThread{0};
// A plain vector, read right after DeleteObjects while the deletion thread still runs. This relies
// on the hook being called by the thread that ends the batch.
std::vector<uint32_t> gBatches;
void RecordBatch(uint32_t count) { gBatches.push_back(count); }

Type gShardType;

class Shard final : public Object
{
public:
    Shard(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    // The flag is false in any thread that hasn't set it, so the deletion thread falls into the
    // second counter without knowing about the test.
    ~Shard() override { (tDeletesItself ? gDestroyedByCaller : gDestroyedByDeletionThread).fetch_add(1); }
    static const Type* GetClassType() { return &gShardType; }
    const Type* GetType() const override { return &gShardType; }
};

class BatchDeleteTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // The test body runs on the same thread as SetUp, so its own deletions count as the
        // caller's.
        tDeletesItself = true;
        gDestroyedByCaller = 0;
        gDestroyedByDeletionThread = 0;
        gBatches.clear();
    }
    void TearDown() override
    {
        SetBatchEndedHookForTests(nullptr);
        // Objects still waiting are destroyed here, before the base TearDown takes the object
        // model down.
        ShutdownBatchDeleteObjects();
        ObjectModelTest::TearDown();
    }
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&gShardType, Object::GetClassType(), "Shard", "", 5210, sizeof(Shard), false);
        desc.init.factory = &ProduceObjectOfClass<Shard>;
        RegisterRuntimeType(desc);
    }

    static std::vector<int32_t> MakeShards(int count)
    {
        std::vector<int32_t> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(NewRegisteredObject<Shard>()->GetInstanceID());
        return ids;
    }
};

TEST_F(BatchDeleteTest, ObjectsLeaveTheRegistryAtOnceAndAreDestroyedOnTheThreadInBatchesOf256)
{
    CreateBatchDeleteObjects();
    SetBatchEndedHookForTests(&RecordBatch);
    std::vector<int32_t> ids = MakeShards(600);
    // Makes 602 ids for 600 objects: a 0 in the middle and an id nothing uses at the end. The
    // batches below add up to 256 + 256 + 90 = 602, so both were counted.
    ids.insert(ids.begin() + 300, 0);
    ids.push_back(12345678);
    const uint64_t before = Object::GetLoadedObjectCount();
    BatchDeleteObjects::DeleteObjects(ids.data(), ids.size());
    // The count has already dropped although the thread may still be destroying: objects are
    // unregistered by the caller, and only the destruction is handed over.
    EXPECT_EQ(Object::GetLoadedObjectCount(), before - 600);
    for (int32_t id : ids)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
    // Ids without an object keep their slots.
    EXPECT_EQ(gBatches, (std::vector<uint32_t>{256, 256, 90}));

    ShutdownBatchDeleteObjects();
    EXPECT_EQ(gDestroyedByDeletionThread.load(), 600) << "shut-down deletes what was handed over, then joins";
    EXPECT_EQ(gDestroyedByCaller.load(), 0);
}

TEST_F(BatchDeleteTest, WithoutTheThreadTheCallerDeletesTheBatch)
{
    Object* objects[] = {NewRegisteredObject<Shard>(), nullptr, NewRegisteredObject<Shard>()};
    const int32_t first = objects[0]->GetInstanceID();
    // Asks for 1000 slots and gets the maximum instead, so a caller has to go by the capacity it
    // receives.
    BatchDeleteObjects::Batch batch = BatchDeleteObjects::BeginBatch(1000);
    EXPECT_EQ(batch.capacity, BatchDeleteObjects::kMaxBatchCount);
    // The null in the middle is accepted and takes a slot, but only two destructors run.
    for (Object* object : objects)
        EXPECT_TRUE(batch.Add(object));
    BatchDeleteObjects::EndBatch(batch);
    EXPECT_EQ(Object::IDToPointer(first), nullptr);
    EXPECT_EQ(gDestroyedByCaller.load(), 2);

    BatchDeleteObjects::Batch small = BatchDeleteObjects::BeginBatch(1);
    // The null uses up the single slot, so the next Add is turned down.
    EXPECT_TRUE(small.Add(nullptr));
    EXPECT_FALSE(small.Add(nullptr)) << "full";
}

// A deletion thread the system refuses is said once, and deleting stays with
// the callers.
TEST_F(BatchDeleteTest, ADeletionThreadTheSystemRefusesLeavesTheDeletingToTheCaller)
{
    ScopedLogCapture log;
    {
        // Thread creation is refused only inside this block, so the failure belongs to
        // CreateBatchDeleteObjects alone.
        ScopedThreadCreationRefusal refusal;
        CreateBatchDeleteObjects();
    }
    EXPECT_FALSE(IsBatchDeleteThreadRunning());
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Failed to create thread 'BatchDeleteObjects': error " + std::to_string(EAGAIN));
    std::vector<int32_t> ids = MakeShards(3);
    BatchDeleteObjects::DeleteObjects(ids.data(), ids.size());
    EXPECT_EQ(gDestroyedByCaller.load(), 3);
    EXPECT_EQ(gDestroyedByDeletionThread.load(), 0);
}

TEST_F(BatchDeleteTest, FourThreadsCreatingAndDestroyingMeetOnlyOnTheDeletionThread)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 400;
    constexpr int kPerRound = 12;
    CreateBatchDeleteObjects();
    const uint64_t before = Object::GetLoadedObjectCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // Captures t by value, since the loop changes it while the thread runs.
        threads.emplace_back([t] {
            // The flag is per thread, so each worker sets its own; otherwise its deletions would
            // pass for the deletion thread's.
            tDeletesItself = true;
            for (int round = 0; round < kRounds; ++round)
            {
                // Mixes deletion by id and by pointer. In round 0 workers 0 and 2 use ids while 1
                // and 3 use pointers, and they swap every round, so both paths are always in use
                // together.
                if ((round + t) % 2 == 0)
                {
                    const std::vector<int32_t> ids = MakeShards(kPerRound);
                    BatchDeleteObjects::DeleteObjects(ids.data(), ids.size());
                    continue;
                }
                std::vector<Object*> objects;
                for (int i = 0; i < kPerRound; ++i)
                    objects.push_back(NewRegisteredObject<Shard>());
                BatchDeleteObjects::DeleteObjects(objects.data(), objects.size());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Holds before the shut-down, because each worker unregisters its own objects.
    EXPECT_EQ(Object::GetLoadedObjectCount(), before);
    ShutdownBatchDeleteObjects();
    // 4 * 400 * 12 = 19200 objects, none lost and none destroyed twice.
    EXPECT_EQ(gDestroyedByDeletionThread.load(), kThreads * kRounds * kPerRound);
    EXPECT_EQ(gDestroyedByCaller.load(), 0);
}
} // namespace
