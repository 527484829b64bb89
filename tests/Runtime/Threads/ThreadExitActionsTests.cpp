// Work a thread leaves for its end: run as the thread ends, last added
// first, and refused once the thread's table is full.
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "Runtime/Threads/ThreadExitActions.h"

namespace
{
// Written by the ending thread, read after its join.
std::vector<int> gRan;
void First() { gRan.push_back(1); }
void Second() { gRan.push_back(2); }

TEST(ThreadExitActions, RunAtTheThreadsEndLastAddedFirstAndAreRefusedPastTheTable)
{
    gRan.clear();
    int added = 0;
    bool refusedOnce = false;
    std::thread thread([&] {
        EXPECT_TRUE(AddThreadExitAction(&First));
        EXPECT_TRUE(AddThreadExitAction(&Second));
        added = 2;
        while (AddThreadExitAction(&First))
            ++added;
        refusedOnce = !AddThreadExitAction(&Second);
        EXPECT_FALSE(AddThreadExitAction(nullptr));
        EXPECT_TRUE(gRan.empty()) << "nothing runs before the end";
    });
    thread.join();
    EXPECT_TRUE(refusedOnce);
    ASSERT_EQ(gRan.size(), size_t(added));
    EXPECT_EQ(gRan.back(), 1);
    EXPECT_EQ(gRan[gRan.size() - 2], 2) << "the second action runs just before the first";
    EXPECT_GE(added, 8) << "room for the engine's own per-thread state";
}
} // namespace
