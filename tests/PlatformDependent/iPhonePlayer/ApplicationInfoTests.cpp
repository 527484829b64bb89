/*
 * Checks that the application's bundle fields are read on first use, kept in a shared cache and
 * replaced by fallbacks when missing. A counting source plays the bundle, so the number of its
 * calls tells a fresh read from a cached answer. The fixture clears the cache and installs the
 * source before each test and undoes both afterwards. A test that changes a value after its field
 * was read has to clear the cache to see the change.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"
#include "Runtime/Misc/ApplicationInfoCache.h"

namespace
{
// Atomic because the source can be called from several threads at once.
std::atomic<int> gBundleReads{0};
ApplicationBundleValues gValues{};

ApplicationBundleValues CountingSource()
{
    gBundleReads.fetch_add(1);
    // Widens the window in which a second first reader could slip in.
    std::this_thread::yield();
    return gValues;
}

class ApplicationInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetApplicationInfoCache().Clear();
        gBundleReads = 0;
        gValues = ApplicationBundleValues{"com.example.game", "42", "1.2", "Store App", kInstallModeStore};
        SetApplicationBundleSource(&CountingSource);
    }
    void TearDown() override
    {
        ResetApplicationBundleSource();
        GetApplicationInfoCache().Clear();
    }
};

TEST_F(ApplicationInfoTest, ConcurrentFirstReadsFillEachFieldOnce)
{
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::vector<std::string> seen[kThreads];
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            // Holds every thread until all eight have started, so that their first reads collide
            // as closely as possible.
            while (ready.load() < kThreads)
                std::this_thread::yield();
            seen[t].emplace_back(GetApplicationBundleIdentifier().c_str());
            seen[t].emplace_back(GetApplicationBuildVersion().c_str());
            seen[t].emplace_back(GetApplicationShortVersion().c_str());
            seen[t].emplace_back(GetApplicationInstallerName().c_str());
            seen[t].push_back(std::to_string(GetApplicationInstallMode()));
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    // Five fields, each read from the bundle exactly once.
    EXPECT_EQ(gBundleReads.load(), 5);
    const std::vector<std::string> expected{"com.example.game", "42", "1.2", "Store App", "1"};
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(seen[t], expected) << "thread " << t;
}

TEST_F(ApplicationInfoTest, AnEmptyFieldIsNotReadAgain)
{
    // A developer build has no installer name, even though the source still supplies one. The
    // cache must treat that empty answer as filled, so the second read adds no call.
    gValues.installMode = kInstallModeDeveloperBuild;
    EXPECT_EQ(GetApplicationInstallerName(), "");
    const int reads = gBundleReads.load();
    EXPECT_EQ(GetApplicationInstallerName(), "");
    EXPECT_EQ(gBundleReads.load(), reads);
}

TEST_F(ApplicationInfoTest, ShortVersionFallsBackToBuildVersionThenPlayerVersion)
{
    gValues.shortVersion = "";
    EXPECT_EQ(GetApplicationShortVersion(), "42");

    // The cache still holds "42" as the short version, which would hide the next change.
    GetApplicationInfoCache().Clear();
    // A null build version counts as missing, just as the empty short version does.
    gValues.buildVersion = nullptr;
    EXPECT_EQ(GetApplicationShortVersion(), GetPlayerVersionText());
}

TEST_F(ApplicationInfoTest, BuildConstantsAnswerWithoutASource)
{
    ResetApplicationBundleSource();
    EXPECT_FALSE(GetApplicationBundleIdentifier().empty());
    // With no source there is no separate short version, so it falls back to the build version.
    EXPECT_EQ(GetApplicationShortVersion(), GetApplicationBuildVersion());
    EXPECT_EQ(GetApplicationInstallerName(), "");
    EXPECT_EQ(GetApplicationInstallMode(), kInstallModeStore);
}
} // namespace
