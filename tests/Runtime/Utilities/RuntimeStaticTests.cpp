/*
 * Tests the lifetime of lazily or eagerly created static objects that register with a clean-up
 * list. Each test builds its instance on the fixture's list and then drives it with the
 * initialiser pass, direct access and the clean-up pass. Global counters in the payload type show
 * how often it was really constructed and destroyed. The last test lets two threads race for the
 * first access.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// Atomic because the payload may be constructed on either of the racing threads.
std::atomic<int> gConstructed{0};
std::atomic<int> gDestroyed{0};

// The value 42 is set only by the constructor, so reading it back shows that the constructor ran
// on the storage.
struct StaticCounted
{
    StaticCounted() : value(42) { gConstructed.fetch_add(1); }
    ~StaticCounted() { gDestroyed.fetch_add(1); }
    int value;
};

struct alignas(64) Wide
{
    char bytes[64];
};

class RuntimeStaticTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counters are globals and would otherwise carry over from the previous test.
        gConstructed = 0;
        gDestroyed = 0;
    }
    // As a fixture member it outlives the instances, which are locals of the test bodies and
    // registered here.
    StaticInitCleanupList m_List;
};

TEST_F(RuntimeStaticTest, NamesAreBoundedTo31Characters)
{
    const std::string forty(40, 'n');
    struct Case
    {
        const char* given;
        std::string stored;
    };
    // The limit is tested from both sides: 31 characters are kept whole, while the 32-character
    // text loses its final 1.
    const Case cases[] = {
        {nullptr, ""},
        {"", ""},
        {"Log System", "Log System"},
        {"LogMessages", "LogMessages"},
        {forty.c_str(), forty.substr(0, 31)},
        {"0123456789012345678901234567890", "0123456789012345678901234567890"},
        {"01234567890123456789012345678901", "0123456789012345678901234567890"},
    };
    RuntimeStatic<StaticCounted> instance(kMemUtility, nullptr, nullptr, RuntimeStaticCreation::kAtStartup, m_List);
    for (const Case& c : cases)
    {
        instance.SetNames(c.given, c.given);
        EXPECT_EQ(instance.GetAreaName(), c.stored) << (c.given ? c.given : "(null)");
        EXPECT_EQ(instance.GetObjectName(), c.stored) << (c.given ? c.given : "(null)");
    }
}

TEST_F(RuntimeStaticTest, InitialiserPassCreatesAndCleanupPassDestroys)
{
    RuntimeStatic<StaticCounted> instance(kMemUtility, "Log System", "LogMessages", RuntimeStaticCreation::kAtStartup, m_List);
    EXPECT_FALSE(instance.IsCreated());
    EXPECT_EQ(gConstructed, 0) << "construction only registers";

    RunStaticInitializers(m_List);
    ASSERT_TRUE(instance.IsCreated());
    EXPECT_EQ(gConstructed, 1);
    EXPECT_EQ(instance->value, 42);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(instance.Get()) % 16, 0u);

    RunStaticCleanups(m_List);
    EXPECT_FALSE(instance.IsCreated());
    EXPECT_EQ(gDestroyed, 1);
}

TEST_F(RuntimeStaticTest, FirstUseBeforeStartupIsNotCreatedTwice)
{
    RuntimeStatic<StaticCounted> instance(kMemDefault, nullptr, nullptr, RuntimeStaticCreation::kAtStartup, m_List);
    // Access ahead of the pass creates the object, so the pass has to find it and leave it in
    // place.
    StaticCounted* early = instance.Get();
    RunStaticInitializers(m_List);
    EXPECT_EQ(instance.Get(), early);
    EXPECT_EQ(gConstructed, 1);
    RunStaticCleanups(m_List);
    EXPECT_EQ(gDestroyed, 1);
}

TEST_F(RuntimeStaticTest, OnFirstUseInstanceIsCreatedLazilyAndStillDestroyed)
{
    RuntimeStatic<Wide> lazy(kMemManager, nullptr, nullptr, RuntimeStaticCreation::kOnFirstUse, m_List);
    RunStaticInitializers(m_List);
    EXPECT_FALSE(lazy.IsCreated());

    Wide* wide = lazy.Get();
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u) << "the type's own alignment wins over 16";

    RunStaticCleanups(m_List);
    EXPECT_FALSE(lazy.IsCreated());
}

TEST_F(RuntimeStaticTest, RacingThreadsCreateOneInstance)
{
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round)
    {
        // Reset per round, whereas the destruction count runs on and must reach 200 at the end.
        gConstructed = 0;
        RuntimeStatic<StaticCounted> instance(kMemDefault, nullptr, nullptr, RuntimeStaticCreation::kOnFirstUse, m_List);
        std::atomic<bool> go{false};
        StaticCounted* seen[2] = {nullptr, nullptr};
        auto ask = [&](int index) {
            // Both threads spin here until the flag is set, which brings their calls to Get close
            // together.
            while (!go.load(std::memory_order_acquire))
                std::this_thread::yield();
            // Each thread writes its own slot, and the main thread reads them only after both
            // joins.
            seen[index] = instance.Get();
        };
        std::thread first(ask, 0);
        std::thread second(ask, 1);
        go.store(true, std::memory_order_release);
        first.join();
        second.join();

        ASSERT_EQ(gConstructed, 1) << "round " << round;
        ASSERT_EQ(seen[0], seen[1]);
        ASSERT_EQ(seen[0]->value, 42) << "published fully constructed";
        // The clean-up pass skips entries that no initialiser pass has marked, so this call has to
        // come first even though the object already exists.
        RunStaticInitializers(m_List);
        RunStaticCleanups(m_List);
    }
    EXPECT_EQ(gDestroyed, kRounds);
}
}
