// The caching manager's shut-down release: nothing to free, the order in which
// the two lists drop their references, the worker joined before the locked
// files are unlocked and deleted, entries without a file skipped.
#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

namespace CachingManagerTests
{
// Guards gStoppedCaches while workers append to it. The tests read the list without the lock,
// which works only because they do so after ReleaseCachingManager has joined the workers.
std::mutex gStoppedCachesMutex;
std::vector<std::string> gStoppedCaches;

struct CacheWorkerProbe
{
    Cache* cache;
    std::string name;
};

// Spins until its cache is asked to quit, then logs the name. The log shows the release order only
// as long as one worker is joined before the next cache is told to quit.
void* RunCacheWorkerProbe(void* userData)
{
    CacheWorkerProbe* probe = static_cast<CacheWorkerProbe*>(userData);
    while (!probe->cache->IsQuitRequested())
        std::this_thread::yield();
    std::lock_guard<std::mutex> lock(gStoppedCachesMutex);
    gStoppedCaches.push_back(probe->name);
    return nullptr;
}

class CachingManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Release comes before the clear: a worker stopped here still appends its name.
        ReleaseCachingManager();
        gStoppedCaches.clear();
        m_Folder = std::filesystem::temp_directory_path() / ("quarn-caching-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Folder);
    }
    void TearDown() override
    {
        // Has to run while the folder still exists, and before the destructor frees the probes
        // that the workers read.
        ReleaseCachingManager();
        std::filesystem::remove_all(m_Folder);
    }

    // The new cache carries one reference, which the caller must hand to one of the two lists;
    // otherwise nothing ends the worker's loop.
    Cache* MakeCache(const char* name)
    {
        Cache* cache = Cache::Create(kMemCachingManager);
        m_Probes.push_back(new CacheWorkerProbe{cache, name});
        EXPECT_TRUE(cache->GetWorker().Run(&RunCacheWorkerProbe, m_Probes.back()));
        return cache;
    }
    ~CachingManagerTest() override
    {
        for (CacheWorkerProbe* probe : m_Probes)
            delete probe;
    }

    std::filesystem::path m_Folder;
    std::vector<CacheWorkerProbe*> m_Probes;
};

TEST_F(CachingManagerTest, ReleaseWithoutManagerOrHolderFreesNothing)
{
    ReleaseCachingManager();
    EXPECT_EQ(GetCachingManagerPtr(), nullptr);
    EXPECT_FALSE(HasDetachedCacheListHolder());
}

TEST_F(CachingManagerTest, TheDetachedListReleasesFirstAndASharedCacheDiesWithItsLastReference)
{
    Cache* detachedOnly = MakeCache("detached");
    Cache* shared = MakeCache("shared");
    Cache* managed = MakeCache("managed");
    // The lists take over a reference and add none, so a cache that sits in both needs this second
    // one.
    shared->Retain();
    GetDetachedCacheList().push_back(shared);
    GetDetachedCacheList().push_back(detachedOnly);
    CachingManager& manager = CreateCachingManager();
    manager.GetCaches().push_back(managed);
    manager.GetCaches().push_back(shared);
    EXPECT_EQ(shared->GetRefCount(), 2);

    ReleaseCachingManager();
    // Detached list first: shared drops from 2 to 1 and lives on, detached goes from 1 to 0. Then
    // the manager's list: managed ends, and shared drops from 1 to 0. With the lists swapped the
    // log would read managed, shared, detached.
    const std::vector<std::string> order = {"detached", "managed", "shared"};
    EXPECT_EQ(gStoppedCaches, order);
    EXPECT_EQ(GetCachingManagerPtr(), nullptr);
    EXPECT_FALSE(HasDetachedCacheListHolder());
}

TEST_F(CachingManagerTest, DestroyingACacheUnlocksAndDeletesItsLockedFilesOnly)
{
    const std::string lockedPath = (m_Folder / "locked.bin").string();
    const std::string keptPath = (m_Folder / "kept.bin").string();
    std::ofstream(lockedPath) << "cached";
    std::ofstream(keptPath) << "not the cache's";

    Cache* cache = MakeCache("files");
    void* memory = AllocateMemory(sizeof(FileEntryData), alignof(FileEntryData), kMemFile, 0, __FILE__, __LINE__);
    FileEntryData* entry = new (memory) FileEntryData(lockedPath.c_str());
    ASSERT_TRUE(entry->Lock(kFileLockExclusive, nullptr));
    cache->AddCachedFile(core::string("locked"), entry);
    // An entry may be null; the release has to step over it.
    cache->AddCachedFile(core::string("name only"), nullptr);

    CreateCachingManager().GetCaches().push_back(cache);
    ReleaseCachingManager();
    EXPECT_EQ(gStoppedCaches, std::vector<std::string>{"files"});
    EXPECT_FALSE(std::filesystem::exists(lockedPath));
    // kept.bin lies in the same folder but was never added to the cache, so it must survive.
    EXPECT_TRUE(std::filesystem::exists(keptPath));
}
} // namespace CachingManagerTests
