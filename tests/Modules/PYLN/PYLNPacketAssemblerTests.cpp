// Packets filled by the assembler and read back by the parser and the
// channels, as two ends would: reliable messages of one channel travel
// combined in one block with one id, a newer state replaces the pending one,
// individually acknowledged messages carry their own ids, and nothing is
// placed beyond the packet's space.
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Modules/PYLN/PYLNChannelReceiver.h"
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNPacketAssembler.h"
#include "Modules/PYLN/PYLNPacketFormat.h"
#include "Modules/PYLN/PYLNReliability.h"

namespace
{
constexpr uint32_t kHeader = PYLNPacketFormat::UserHeaderSize(1);

struct ReadBack : IPYLNChannelSink, IPYLNStateNoticeSink
{
    // The messages of the packet each event came in.
    std::map<const PYLNEvent*, const uint8_t*> messagesOf;
    std::string Text(const PYLNEvent* event) const
    {
        const uint8_t* at = messagesOf.at(event) + event->m_DataPosition;
        if (!event->m_Combined)
            return std::string(at, at + event->m_DataLength);
        std::string joined;
        uint32_t position = 0, payload = 0, length = 0;
        while (PYLNPacketFormat::ReadSubMessage(at, event->m_DataLength, &position, &payload, &length))
            joined += (joined.empty() ? "" : "+") + std::string(at + payload, at + payload + length);
        return joined;
    }
    void Deliver(PYLNEvent* message) override { delivered.push_back(std::to_string(message->m_ChannelId) + ":" + Text(message)); }
    void DeliverFragments(PYLNEvent* const* fragments, uint32_t count) override
    {
        std::string whole;
        for (uint32_t i = 0; i < count; ++i)
            whole += Text(fragments[i]);
        delivered.push_back(std::to_string(fragments[0]->m_ChannelId) + ":" + whole);
    }
    void Drop(PYLNEvent*) override { ++dropped; }
    void PostStateNotice(PYLNEvent*) override { ++notices; }
    std::vector<std::string> delivered;
    int dropped = 0;
    int notices = 0;
};

// The channels of the connection: one of each QoS type, channel id = type.
struct Connection
{
    Connection()
    {
        for (uint8_t qos = 0; qos < kQosTypeCount; ++qos)
            receivers.emplace_back(new PYLNChannelReceiver(qos, GetQosTypeInfo(qos).flags, PYLNChannelWindowSize(1)));
    }
    std::vector<std::string> Read(const uint8_t* packet, uint32_t length, ReadBack& sink)
    {
        const uint8_t* messages = packet + kHeader;
        PYLNMessageParser parser(messages, length - kHeader, kQosTypeCount, &received);
        PYLNMessageItem item;
        while (parser.Next(item))
        {
            events.push_back(std::make_unique<PYLNEvent>());
            PYLNEvent* event = events.back().get();
            event->m_DataPosition = uint16_t(item.position);
            sink.messagesOf[event] = messages;
            receivers[item.channelId]->Receive(messages, item, event, received, sink, sink);
        }
        EXPECT_FALSE(parser.Failed());
        return sink.delivered;
    }
    // Held fragments and states refer to these: they live as long as the connection.
    PYLNReceivedReliableWindow received{1};
    std::vector<std::unique_ptr<PYLNChannelReceiver>> receivers;
    std::vector<std::unique_ptr<PYLNEvent>> events;
};

PYLNOutgoingMessage Message(QosType qos, const char* text)
{
    PYLNOutgoingMessage message;
    message.channelId = uint8_t(qos);
    message.qos = uint8_t(qos);
    message.payload = reinterpret_cast<const uint8_t*>(text);
    message.length = uint32_t(strlen(text));
    return message;
}

TEST(PYLNPacketAssembler, ReliableMessagesOfOneChannelShareOneBlockAndOneId)
{
    uint8_t packet[200] = {};
    uint8_t counters[kQosTypeCount] = {};
    uint16_t reliableIds = 0;
    PYLNPacketAssembler assembler(packet, sizeof(packet), kHeader, counters, kQosTypeCount, &reliableIds);
    ASSERT_TRUE(assembler.Place(Message(QosType::Reliable, "one")));
    ASSERT_TRUE(assembler.Place(Message(QosType::Unreliable, "u1")));
    ASSERT_TRUE(assembler.Place(Message(QosType::Reliable, "two")));
    ASSERT_TRUE(assembler.Place(Message(QosType::ReliableAllCost, "all")));
    ASSERT_TRUE(assembler.Place(Message(QosType::StateUpdate, "old state")));
    ASSERT_TRUE(assembler.Place(Message(QosType::StateUpdate, "new")));
    ASSERT_TRUE(assembler.Place(Message(QosType::Unreliable, "u2")));
    ASSERT_TRUE(assembler.Place(Message(QosType::ReliableSequenced, "seq")));
    const uint32_t length = assembler.Finish();

    // The all-cost message took id 1 when placed; the block, id 2.
    ASSERT_EQ(assembler.GetReliableRanges().size(), 2u);
    EXPECT_EQ(assembler.GetReliableRanges()[0].reliableId, 1);
    EXPECT_EQ(assembler.GetReliableRanges()[1].reliableId, 2);
    EXPECT_EQ(reliableIds, 2);
    const PYLNReliableRange& block = assembler.GetReliableRanges()[1];
    EXPECT_EQ(packet[block.offset], PYLNPacketFormat::kReliableBlockMarker);
    EXPECT_EQ(block.offset + block.size, length);

    Connection peer;
    ReadBack sink;
    EXPECT_EQ(peer.Read(packet, length, sink), (std::vector<std::string>{"8:all", "0:u1+u2", "3:one+two", "5:seq"}));
    EXPECT_EQ(sink.notices, 1);
    PYLNEvent* state = peer.receivers[uint8_t(QosType::StateUpdate)]->TakeLatestState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(sink.Text(state), "new");

    // The same packet again: its block and its all-cost message are known.
    ReadBack again;
    EXPECT_EQ(peer.Read(packet, length, again), (std::vector<std::string>{"0:u1+u2"}));
}

TEST(PYLNPacketAssembler, FragmentsTravelApartAndMessagesWaitForRoom)
{
    // Room for two of the fragments; received messages refer into their
    // packet, so each packet keeps its own bytes.
    constexpr uint32_t kPacketSize = 48;
    std::vector<std::vector<uint8_t>> sentPackets;
    uint8_t counters[kQosTypeCount] = {};
    uint16_t reliableIds = 0;
    Connection peer;
    std::vector<std::string> delivered;
    const char* parts[] = {"first-", "second-", "third"};
    ReadBack sink;
    int packets = 0;
    for (uint8_t index = 0; index < 3;)
    {
        sentPackets.emplace_back(kPacketSize);
        uint8_t* packet = sentPackets.back().data();
        PYLNPacketAssembler assembler(packet, kPacketSize, kHeader, counters, kQosTypeCount, &reliableIds);
        for (; index < 3; ++index)
        {
            PYLNOutgoingMessage fragment = Message(QosType::ReliableFragmented, parts[index]);
            fragment.fragmentId = 1;
            fragment.fragmentIndex = index;
            fragment.fragmentCount = 3;
            if (!assembler.Place(fragment))
                break;
        }
        PYLNOutgoingMessage big = Message(QosType::Unreliable, "0123456789012345678901234567890123456789");
        EXPECT_FALSE(assembler.Place(big)) << "no room left for it";
        const uint32_t length = assembler.Finish();
        ASSERT_LE(length, kPacketSize);
        ++packets;
        peer.Read(packet, length, sink);
        ASSERT_LT(packets, 4);
    }
    EXPECT_GT(packets, 1);
    EXPECT_EQ(sink.delivered, (std::vector<std::string>{"4:first-second-third"}));
}
} // namespace
