#include <gtest/gtest.h>
#include <cstring>
#include <ctime>
#include "Runtime/Utilities/DateTime.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/RandomBytes.h"
#include "Runtime/Utilities/StringConversion.h"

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

TEST(Ticks, SystemTimeTicksAreTheWallClockSinceTheYearOne)
{
    const int64_t before = WallClockSeconds();
    const int64_t ticks = GetSystemTimeTicks();
    const int64_t after = WallClockSeconds();
    EXPECT_GE(ticks, before * 10000000LL + 621355968000000000LL);
    EXPECT_LT(ticks, (after + 1) * 10000000LL + 621355968000000000LL);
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

TEST(GenerateUuid, IsARandomVersion4UuidInByteOrder)
{
    uint8_t first[16];
    uint8_t second[16];
    GenerateUuid(first);
    GenerateUuid(second);
    EXPECT_NE(memcmp(first, second, 16), 0);
    EXPECT_EQ(first[6] >> 4, 4);
    EXPECT_EQ(first[8] & 0xC0, 0x80);
}

// Three hex forms of sixteen bytes, each with its own order.
TEST(UuidToHexString, WritesEachByteLowNibbleFirstUnlikeTheOtherHexForms)
{
    const uint8_t bytes[16] = {0x12, 0xAB, 0x00, 0xFF, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xF0, 0x0F, 0x5A, 0xA5};
    EXPECT_STREQ(UuidToHexString(bytes).c_str(), "21ba00ff1032547698badcfe0ff0a55a");
    Hash128 hash;
    memcpy(hash.u64, bytes, 16);
    EXPECT_STREQ(Hash128ToString(hash).c_str(), "12ab00ff0123456789abcdeff00f5aa5");
    // The GUID form writes each word low nibble first: over words built
    // from these bytes in big-endian order it differs from both.
    const GUID guid(0x12AB00FFu, 0x01234567u, 0x89ABCDEFu, 0xF00F5AA5u);
    EXPECT_STREQ(GUIDToString(guid).c_str(), "ff00ba2176543210fedcba985aa5f00f");
}
}
