#include <gtest/gtest.h>
#include <thread>
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Threads/CurrentThread.h"

TEST(RuntimeInitialize, RecordsTheStartingThreadAsMainAndRunsOnce)
{
    EXPECT_TRUE(IsMainThread());
    bool otherIsMain = true;
    std::thread other([&] {
        RuntimeInitialize();  // already done: must not re-record the main thread
        otherIsMain = IsMainThread();
    });
    other.join();
    EXPECT_FALSE(otherIsMain);
    EXPECT_TRUE(IsMainThread());
}
