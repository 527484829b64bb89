#include <gtest/gtest.h>
#include <cstring>
#include <ctime>
#include "Runtime/Utilities/DateTime.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/RandomBytes.h"

namespace
{
TEST(Ticks, SecondsRoundTrip)
{
    const int64_t cases[] = {0, 1, -1, 1700000000, -62135596800 /* 0001-01-01 */, 253402300799 /* 9999-12-31 */};
    for (int64_t seconds : cases)
        EXPECT_EQ(TicksToTime(TimeToTicks(seconds)), seconds) << seconds;
    EXPECT_EQ(TimeToTicks(0), 621355968000000000u);
    EXPECT_EQ(TimeToTicks(-62135596800), 0u);
}

// time() reads a coarse clock that can lag the precise one by a tick, so the
// bounds come from the precise wall clock the ticks are taken from.
int64_t WallClockSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec);
}

TEST(Ticks, CurrentTicksFollowTheWallClock)
{
    const int64_t before = WallClockSeconds();
    const uint64_t ticks = GetCurrentTicks();
    const int64_t after = WallClockSeconds();
    EXPECT_GE(TicksToTime(ticks), before);
    EXPECT_LE(TicksToTime(ticks), after);
    EXPECT_EQ(DateTime().ticks, 0u);
}

TEST(RandomBytes, FillsTheBuffer)
{
    unsigned char a[64] = {};
    unsigned char b[64] = {};
    EXPECT_TRUE(ReadRandomBytes(a, sizeof(a)));
    EXPECT_TRUE(ReadRandomBytes(b, sizeof(b)));
    EXPECT_NE(memcmp(a, b, sizeof(a)), 0);
    EXPECT_TRUE(ReadRandomBytes(a, 0));
    EXPECT_FALSE(ReadRandomBytes(nullptr, 4));
}

TEST(CreateGUID, IsARandomVersion4Uuid)
{
    const GUID first = CreateGUID();
    const GUID second = CreateGUID();
    EXPECT_FALSE(first == second);
    unsigned char bytes[16];
    memcpy(bytes, first.data, sizeof(bytes));
    EXPECT_EQ(bytes[6] >> 4, 4);
    EXPECT_EQ(bytes[8] & 0xC0, 0x80);
    static_assert(sizeof(GUID) == 16);
}
}
