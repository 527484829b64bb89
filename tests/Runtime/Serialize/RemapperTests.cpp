#include <gtest/gtest.h>
#include <csignal>
#include <limits>
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"

namespace
{
TEST(Remapper, HandsOutStableEvenIDsPerIdentifier)
{
    Remapper remapper;
    EXPECT_EQ(remapper.FileRefToInstanceID({1, 100}), 2);
    EXPECT_EQ(remapper.FileRefToInstanceID({1, 101}), 4);
    EXPECT_EQ(remapper.FileRefToInstanceID({1, 100}), 2);
    EXPECT_EQ(remapper.FileRefToInstanceID({-1, 7}), 0);

    FileObjectRef ref;
    ASSERT_TRUE(remapper.InstanceIDToFileRef(4, ref));
    EXPECT_EQ(ref, (FileObjectRef{1, 101}));

    remapper.RemoveInstanceID(4);
    remapper.RemoveInstanceID(1234);
    EXPECT_FALSE(remapper.InstanceIDToFileRef(4, ref));
    EXPECT_EQ(remapper.GetMappedCount(), 1u);
    // A removed identifier gets a new id.
    EXPECT_EQ(remapper.FileRefToInstanceID({1, 101}), 6);
}

TEST(Remapper, UnknownIDGivesFalseAndNoFile)
{
    Remapper remapper;
    FileObjectRef ref{3, 9};
    EXPECT_FALSE(remapper.InstanceIDToFileRef(42, ref));
    EXPECT_EQ(ref, (FileObjectRef{-1, 0}));
}

TEST(Remapper, ReservedBlockMapsByArithmetic)
{
    Remapper remapper;
    for (int64_t local = 0; local < 5; ++local)
        remapper.FileRefToInstanceID({1, local});
    ASSERT_EQ(remapper.GetHighestID(), 10);

    int32_t first = 0;
    int32_t last = 0;
    ASSERT_TRUE(remapper.ReserveIDBlock(3, 5, first, last));
    EXPECT_EQ(first, 12);
    EXPECT_EQ(last, 18);
    EXPECT_EQ(remapper.FileRefToInstanceID({5, 2}), 16);

    FileObjectRef ref;
    ASSERT_TRUE(remapper.InstanceIDToFileRef(18, ref));
    EXPECT_EQ(ref, (FileObjectRef{5, 3}));
    // Ids mapped before the block still go through the maps.
    ASSERT_TRUE(remapper.InstanceIDToFileRef(10, ref));
    EXPECT_EQ(ref, (FileObjectRef{1, 4}));

    // An identifier of the block's file outside the block is mapped, past the block.
    const int32_t outside = remapper.FileRefToInstanceID({5, 4});
    EXPECT_EQ(outside, 20);
    EXPECT_EQ(remapper.FileRefToInstanceID({5, -1}), 22);
    ASSERT_TRUE(remapper.InstanceIDToFileRef(outside, ref));
    EXPECT_EQ(ref, (FileObjectRef{5, 4}));

    remapper.ClearIDBlock();
    EXPECT_FALSE(remapper.InstanceIDToFileRef(16, ref));
    EXPECT_EQ(remapper.FileRefToInstanceID({5, 2}), 24);
}

TEST(Remapper, BlockPastTheLargestIDIsRefused)
{
    Remapper remapper;
    remapper.FileRefToInstanceID({1, 1});
    int32_t first = -5;
    int32_t last = -5;
    ScopedLogCapture capture;
    const int32_t cases[] = {std::numeric_limits<int32_t>::max() / 2, std::numeric_limits<int32_t>::max(), -1};
    for (const int32_t count : cases)
    {
        EXPECT_FALSE(remapper.ReserveIDBlock(count, 5, first, last)) << count;
        EXPECT_EQ(first, -5);
        EXPECT_EQ(last, -5);
        EXPECT_EQ(remapper.GetHighestID(), 2);
    }
    EXPECT_EQ(capture.Count(), 0u);
    FileObjectRef ref;
    EXPECT_FALSE(remapper.InstanceIDToFileRef(4, ref));
    EXPECT_EQ(remapper.FileRefToInstanceID({5, 0}), 4);
}

TEST(RemapperDeathTest, ExhaustionLogsAndEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Remapper remapper;
    int32_t first = 0;
    int32_t last = 0;
    // The largest block that fits leaves the highest id one below the maximum.
    ASSERT_TRUE(remapper.ReserveIDBlock(1073741822, 5, first, last));
    EXPECT_EQ(last, 2147483646);
    EXPECT_EXIT(
        {
            SetConsoleStream(stderr);
            remapper.FileRefToInstanceID({1, 1});
        },
        ::testing::KilledBySignal(SIGABRT), "has overflown. The application will now exit.");
    EXPECT_EQ(remapper.GetHighestID(), 2147483646);
}
}
