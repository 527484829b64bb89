// The pieces of a connection record on a fake clock: the generator against
// reference outputs and the session ids made from it, the received-packet
// window's duplicates, losses and jumps, and the send-rate bucket's refill,
// waits and adaptation.
#include <gtest/gtest.h>
#include <set>
#include "Modules/PYLN/PYLNConnectionParts.h"
#include "tests/Support/LogCapture.h"

namespace
{
TEST(PYLNConnectionParts, XorshiftMatchesReferenceOutputsAndSessionIdsAreNeverZero)
{
    PYLNRandom reference(123456789u, 362436069u, 521288629u, 88675123u);
    const uint32_t expected[] = {3701687786u, 458299110u, 2500872618u, 3633119408u, 516391518u};
    for (uint32_t value : expected)
        EXPECT_EQ(reference.Next(), value);

    EXPECT_EQ(PYLNSessionIdFromRandom(0), 0x0100);
    EXPECT_EQ(PYLNSessionIdFromRandom(0xFFFF0000u), 0x0100);
    EXPECT_EQ(PYLNSessionIdFromRandom(0x00001234u), 0x3512);

    // Two seeded generators start apart: ids differ between runs.
    PYLNRandom first, second;
    std::set<uint32_t> a, b;
    for (int i = 0; i < 4; ++i)
    {
        a.insert(first.Next());
        b.insert(second.Next());
    }
    EXPECT_NE(a, b);
    for (int i = 0; i < 1000; ++i)
        ASSERT_NE(PYLNMakeSessionId(first), 0);
}

TEST(PYLNConnectionParts, PacketWindowCountsLossesDuplicatesAndJumps)
{
    using Result = PYLNReceivedPacketWindow::Result;
    PYLNReceivedPacketWindow window;
    EXPECT_EQ(window.Receive(65530), Result::kAccepted); // not valid yet: starts here
    EXPECT_EQ(window.GetExpected(), 0u);
    EXPECT_EQ(window.Receive(65530), Result::kDuplicate);
    EXPECT_EQ(window.Receive(65533), Result::kAccepted); // 65531 and 65532 skipped
    // Skipped ids count as lost only once they leave the window unreceived.
    EXPECT_EQ(window.GetExpected(), 1u);
    EXPECT_EQ(window.GetLost(), 0u);
    EXPECT_EQ(window.Receive(65531), Result::kAccepted);
    EXPECT_EQ(window.Receive(65531), Result::kDuplicate);
    // 512 ahead, across the wrap: 65532 leaves the window unreceived.
    const uint16_t far = uint16_t(65533 + 512);
    EXPECT_EQ(window.Receive(far), Result::kAccepted);
    EXPECT_EQ(window.GetNewest(), far);
    EXPECT_EQ(window.GetExpected(), 3u);
    EXPECT_EQ(window.GetLost(), 1u);
    EXPECT_EQ(window.Receive(65534), Result::kAccepted); // the oldest bit, not received before
    EXPECT_EQ(window.Receive(65534), Result::kDuplicate);
    EXPECT_EQ(window.Receive(65533), Result::kAccepted); // older than the window: not recorded
    EXPECT_EQ(window.TakeLossRate(), 33);
    EXPECT_EQ(window.TakeLossRate(), 0);
    EXPECT_EQ(window.Receive(uint16_t(far + 513)), Result::kEnormousLoss);
    EXPECT_EQ(window.GetNewest(), far);

    window.Start(100);
    EXPECT_EQ(window.Receive(99), Result::kDuplicate); // every bit set when started
    EXPECT_EQ(window.Receive(102), Result::kAccepted);
    EXPECT_EQ(window.GetLost(), 1u);
    window.Clear();
    EXPECT_FALSE(window.IsValid());
    EXPECT_EQ(window.GetExpected(), 0u);
}

TEST(PYLNConnectionParts, BucketRefillsWaitsAndAdapts)
{
    PYLNSendRateBucket bucket;
    {
        ScopedLogCapture log;
        bucket.SetUpFromConfig(1000, 2.0f, 0);
        EXPECT_EQ(log.Count(), 0u);
    }
    EXPECT_EQ(bucket.GetSize(), 2000u);
    EXPECT_EQ(bucket.GetTokens(), 2000u);
    EXPECT_EQ(bucket.Check(1500, 0), 0u);
    EXPECT_EQ(bucket.Check(1000, 0), 500u); // 500 bytes short at 1000 bytes/s
    EXPECT_EQ(bucket.Check(1000, 500), 0u);
    bucket.Charge(48);
    EXPECT_EQ(bucket.GetTokens(), 0u);
    EXPECT_EQ(bucket.Check(100, 100000), 0u); // refill stops at the size
    EXPECT_EQ(bucket.GetTokens(), 1900u);

    // Cut to 7 bytes per second it doubles; it never passes the maximum.
    bucket.SetCurrentRateForTest(7);
    EXPECT_TRUE(bucket.Adapt(0, 5));
    EXPECT_EQ(bucket.GetRate(), 14u);
    EXPECT_TRUE(bucket.Adapt(0, 5));
    EXPECT_EQ(bucket.GetRate(), 15u);
    bucket.SetCurrentRateForTest(990);
    EXPECT_TRUE(bucket.Adapt(4, 5));
    EXPECT_EQ(bucket.GetRate(), 1000u);
    EXPECT_TRUE(bucket.Adapt(5, 5));
    EXPECT_EQ(bucket.GetRate(), 875u);
    bucket.SetCurrentRateForTest(1);
    EXPECT_FALSE(bucket.Adapt(50, 5));
    EXPECT_EQ(bucket.GetRate(), 0u);

    ScopedLogCapture log;
    bucket.SetUpFromConfig(1u << 28, 1.0f, 0);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "initial bandwidth is to high {268435456} and will be set to 0xFFFFFFF bytes per sec");
    EXPECT_EQ(bucket.GetMaxRate(), 0xFFFFFFFu);
    bucket.SetRate((1u << 28) - 1, 1.0f, 0);
    EXPECT_EQ(bucket.GetMaxRate(), (1u << 28) - 1);
    EXPECT_EQ(log.Count(), 1u);
}
} // namespace
