// How a user's message is cut for its channel: fragments of a fragmented
// channel, the size limit of the others, and the refusals with their texts.
#include <gtest/gtest.h>
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNSendPlan.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Checks PYLNPlanSend, which turns a channel, a message length and the number of free queue places
// into a plan: an error and, for a fragmented channel, the count and sizes of the pieces. Channel
// builds the input with the fixed ids 2 and 1, which the expected log texts repeat. Fields it
// leaves alone keep their defaults, and the expected figures rely on those; two tests override one
// of them. Refusals are checked together with what they log.
PYLNSendChannel Channel(QosType qos, bool inGroup = false)
{
    PYLNSendChannel channel;
    channel.channelId = 2;
    channel.connectionId = 1;
    channel.qosFlags = GetQosTypeInfo(uint8_t(qos)).flags;
    channel.inSharedOrderGroup = inGroup;
    return channel;
}

TEST(PYLNSendPlan, FragmentedMessagesSplitIntoFragmentSizePieces)
{
    // With the default fragment size of 500, 1200 bytes make 500 + 500 + 200.
    const PYLNSendPlan plan = PYLNPlanSend(Channel(QosType::ReliableFragmented), 1200, 100);
    EXPECT_EQ(plan.error, NetworkError::Ok);
    EXPECT_EQ(plan.fragmentCount, 3u);
    EXPECT_EQ(plan.fragmentSize, 500u);
    EXPECT_EQ(plan.lastFragmentSize, 200u);
    // An even division must end in a full piece: 1000 bytes are two of 500, with no empty third.
    const PYLNSendPlan exact = PYLNPlanSend(Channel(QosType::UnreliableFragmented), 1000, 100);
    EXPECT_EQ(exact.fragmentCount, 2u);
    EXPECT_EQ(exact.lastFragmentSize, 500u);
}

TEST(PYLNSendPlan, RefusalsCarryTheirErrorAndText)
{
    struct Case
    {
        const char* name;
        PYLNSendChannel channel;
        uint32_t length;
        uint32_t freePlaces;
        NetworkError error;
        const char* text; // empty: nothing logged
    };
    // 1200 bytes need three fragments, one more than this queue may ever hold, so the ten free
    // places in its case make no difference.
    PYLNSendChannel smallQueue = Channel(QosType::ReliableFragmented);
    smallQueue.maxSentMessageQueueSize = 2;
    const Case cases[] = {
        {"PacketSize - 38", Channel(QosType::Reliable), 1462, 10, NetworkError::Ok, ""},
        {"one byte more", Channel(QosType::Reliable), 1463, 10, NetworkError::MessageTooLong,
         "Channel {2} for connection {1} does not support fragmented messages; MTU: {1500}, message length: {1463}, max length {1462} "},
        {"order header of a reliable group channel", Channel(QosType::Reliable, true), 1463, 10, NetworkError::Ok, ""},
        {"order header of an unreliable group channel", Channel(QosType::Unreliable, true), 1465, 10, NetworkError::Ok, ""},
        {"queue full", Channel(QosType::Unreliable), 10, 0, NetworkError::NoResources, ""},
        {"more fragments than the queue holds", smallQueue, 1200, 10, NetworkError::MessageTooLong,
         "Number of fragments {3} is greater than maximum allowed {2}"},
        {"fewer free places than fragments", Channel(QosType::ReliableFragmented), 1200, 2, NetworkError::NoResources,
         "no free events for long message in the pool"},
        {"more than 128 fragments", Channel(QosType::ReliableFragmented), 129 * 500, 1000, NetworkError::NoResources,
         "no free events for long message in the pool"},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture log;
        const PYLNSendPlan plan = PYLNPlanSend(c.channel, c.length, c.freePlaces);
        EXPECT_EQ(plan.error, c.error) << c.name;
        if (*c.text)
        {
            ASSERT_EQ(log.Count(), 1u) << c.name;
            EXPECT_EQ(log.Entry(0).message, c.text) << c.name;
            EXPECT_EQ(log.Entry(0).mode, 0x200) << c.name;
        }
        else
        {
            // Covers the accepted lengths and also the full queue, which is refused without a word
            // in the log.
            EXPECT_EQ(log.Count(), 0u) << c.name;
        }
    }
}

TEST(PYLNSendPlan, AFragmentCountPast255IsRefusedNotWrapped)
{
    // 300 fragments would be 44 modulo 256: the message would be cut short.
    PYLNSendChannel channel = Channel(QosType::ReliableFragmented);
    // 30000 / 100 = 300 pieces. The 1000 free places are plenty, so the refusal has to come from
    // the count and not from a lack of room.
    channel.fragmentSize = 100;
    ScopedLogCapture log;
    const PYLNSendPlan plan = PYLNPlanSend(channel, 30000, 1000);
    EXPECT_NE(plan.error, NetworkError::Ok);
    // A refused plan must not carry a count that a caller could send by.
    EXPECT_EQ(plan.fragmentCount, 0u);
}
} // namespace
