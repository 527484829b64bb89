// Each QoS type's receive contract in one table: messages with their channel
// headers arrive reordered and repeated, and what reaches the user (whole
// messages, in which order, the newest state) is checked.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/PYLN/PYLNChannelReceiver.h"
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNEvent.h"
#include "Modules/PYLN/PYLNPacketFormat.h"
#include "Modules/PYLN/PYLNReliability.h"

namespace
{
struct Wire
{
    std::vector<uint8_t> header;
    char payload;
    bool combined = false;
};

struct Harness : IPYLNChannelSink, IPYLNStateNoticeSink
{
    std::string Text(PYLNEvent* event) const
    {
        const size_t index = size_t(event - events.data());
        return std::string(1, char(wires[index][event->m_DataPosition]));
    }
    void Deliver(PYLNEvent* message) override { delivered.push_back(Text(message)); }
    void DeliverFragments(PYLNEvent* const* fragments, uint32_t count) override
    {
        std::string whole;
        for (uint32_t i = 0; i < count; ++i)
            whole += Text(fragments[i]);
        delivered.push_back(whole);
    }
    void Drop(PYLNEvent*) override { ++dropped; }
    void PostStateNotice(PYLNEvent* displaced) override
    {
        ++notices;
        if (displaced)
            ++dropped;
    }

    std::vector<std::vector<uint8_t>> wires;
    std::vector<PYLNEvent> events;
    std::vector<std::string> delivered;
    int dropped = 0;
    int notices = 0;
};

TEST(PYLNChannelReceiver, EveryQosTypeKeepsItsContract)
{
    using Q = QosType;
    struct Case
    {
        QosType qos;
        std::vector<Wire> wires;
        std::vector<std::string> delivered;
        int dropped;
        char latestState; // 0: none
    };
    const std::vector<Wire> fragments = {{{1, 1, 2}, 'B'}, {{1, 0, 2}, 'A'}, {{1, 0, 2}, 'A'}, {{2}, 'C', true}, {{3, 0, 0}, 'X'}};
    const std::vector<Wire> orderedFragments = {{{2}, 'C', true}, {{1, 1, 2}, 'B'}, {{1, 1, 2}, 'B'}, {{1, 0, 2}, 'A'}};
    const std::vector<Wire> states = {{{1}, 'a'}, {{2}, 'b'}, {{1}, 'x'}, {{2}, 'y'}};
    const Case cases[] = {
        {Q::Unreliable, {{{}, 'a'}, {{}, 'b'}, {{}, 'a'}}, {"a", "b", "a"}, 0, 0},
        {Q::UnreliableFragmented, fragments, {"AB", "C"}, 2, 0},
        {Q::UnreliableSequenced, {{{1}, 'a'}, {{3}, 'c'}, {{2}, 'b'}, {{3}, 'c'}, {{4}, 'd'}}, {"a", "c", "d"}, 2, 0},
        {Q::Reliable, {{{}, 'a'}, {{}, 'b'}}, {"a", "b"}, 0, 0},
        {Q::ReliableFragmented, fragments, {"AB", "C"}, 2, 0},
        {Q::ReliableSequenced, {{{2}, 'b'}, {{1}, 'a'}, {{3}, 'c'}, {{2}, 'b'}}, {"a", "b", "c"}, 1, 0},
        {Q::StateUpdate, states, {}, 3, 'b'},
        {Q::ReliableStateUpdate, states, {}, 3, 'b'},
        {Q::ReliableAllCost, {{{0, 1}, 'a'}, {{0, 2}, 'b'}, {{0, 1}, 'a'}, {{0}, '?'}}, {"a", "b"}, 2, 0},
        {Q::UnreliableFragmentedSequenced, orderedFragments, {"AB", "C"}, 1, 0},
        {Q::ReliableFragmentedSequenced, orderedFragments, {"AB", "C"}, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.qos));
        const uint8_t flags = GetQosTypeInfo(uint8_t(c.qos)).flags;
        PYLNChannelReceiver channel(3, flags, PYLNChannelWindowSize(1));
        PYLNReceivedReliableWindow reliable(1);
        Harness harness;
        harness.events = std::vector<PYLNEvent>(c.wires.size());
        for (const Wire& wire : c.wires)
        {
            std::vector<uint8_t> bytes = wire.header;
            if (wire.payload != '?')
                bytes.push_back(uint8_t(wire.payload));
            harness.wires.push_back(bytes);
        }
        int newIds = 0;
        for (size_t i = 0; i < c.wires.size(); ++i)
        {
            const PYLNMessageItem item = {0, uint32_t(harness.wires[i].size()), 3, c.wires[i].combined};
            const auto result = channel.Receive(harness.wires[i].data(), item, &harness.events[i], reliable, harness, harness);
            newIds += result == PYLNChannelReceiver::Result::kNewReliableId;
        }
        EXPECT_EQ(harness.delivered, c.delivered);
        EXPECT_EQ(harness.dropped, c.dropped);
        EXPECT_EQ(newIds, c.qos == Q::ReliableAllCost ? 2 : 0);
        PYLNEvent* latest = channel.TakeLatestState();
        if (c.latestState)
        {
            ASSERT_NE(latest, nullptr);
            EXPECT_EQ(harness.Text(latest), std::string(1, c.latestState));
            EXPECT_EQ(harness.notices, 2);
        }
        else
        {
            EXPECT_EQ(latest, nullptr);
        }
        channel.Reset(harness);
    }
}

TEST(PYLNChannelReceiver, MessagesShorterThanTheirChannelHeaderAreDropped)
{
    for (QosType qos : {QosType::UnreliableSequenced, QosType::StateUpdate, QosType::ReliableAllCost, QosType::ReliableFragmented})
    {
        PYLNChannelReceiver channel(0, GetQosTypeInfo(uint8_t(qos)).flags, 128);
        PYLNReceivedReliableWindow reliable(1);
        Harness harness;
        harness.events = std::vector<PYLNEvent>(1);
        harness.wires = {{1}};
        const PYLNMessageItem item = {0, qos == QosType::ReliableFragmented ? 2u : 0u, 0, false};
        EXPECT_EQ(channel.Receive(harness.wires[0].data(), item, &harness.events[0], reliable, harness, harness),
                  PYLNChannelReceiver::Result::kMalformed)
            << int(qos);
        EXPECT_EQ(harness.dropped, 1);
        EXPECT_TRUE(harness.delivered.empty());
    }
}
} // namespace

namespace
{
TEST(PYLNChannelReceiver, SharedOrderGroupKeepsOneOrderAcrossItsChannels)
{
    // Channel 0 reliable, channel 1 unreliable, one group. Wire forms:
    // reliable [u16 id][group sequence] payload, unreliable [group sequence][u16 sub] payload.
    PYLNSharedOrderGroup group;
    PYLNChannelReceiver reliableChannel(0, GetQosTypeInfo(uint8_t(QosType::Reliable)).flags, 34, &group);
    PYLNChannelReceiver unreliableChannel(1, GetQosTypeInfo(uint8_t(QosType::Unreliable)).flags, 34, &group);
    PYLNReceivedReliableWindow reliable(1);
    Harness harness;
    struct Arrival
    {
        bool reliable;
        std::vector<uint8_t> header;
        char payload;
    };
    const Arrival arrivals[] = {
        {false, {0, 0, 1}, 'u'}, // before any reliable message: group sequence 0
        {true, {0, 2, 2}, 'B'}, // waits for group sequence 1
        {false, {1, 0, 1}, 'x'}, // belongs to a reliable message not delivered yet
        {true, {0, 1, 1}, 'A'}, // lets A and B go
        {true, {0, 1, 1}, 'A'}, // its reliable id again
        {false, {2, 0, 2}, 'v'},
        {false, {2, 0, 1}, 'w'}, // goes back
        {false, {2, 0, 2}, 'y'}, // not older: taken
    };
    harness.events = std::vector<PYLNEvent>(std::size(arrivals));
    for (const Arrival& arrival : arrivals)
    {
        std::vector<uint8_t> bytes = arrival.header;
        bytes.push_back(uint8_t(arrival.payload));
        harness.wires.push_back(bytes);
    }
    for (size_t i = 0; i < std::size(arrivals); ++i)
    {
        const PYLNMessageItem item = {0, uint32_t(harness.wires[i].size()), uint8_t(arrivals[i].reliable ? 0 : 1), false};
        PYLNChannelReceiver& channel = arrivals[i].reliable ? reliableChannel : unreliableChannel;
        channel.Receive(harness.wires[i].data(), item, &harness.events[i], reliable, harness, harness);
    }
    EXPECT_EQ(harness.delivered, (std::vector<std::string>{"u", "A", "B", "v", "y"}));
    EXPECT_EQ(harness.dropped, 3);
    EXPECT_EQ(group.GetLastDelivered(), 2);
    group.Reset(harness);
    EXPECT_EQ(group.GetLastDelivered(), 0);
}
} // namespace

namespace
{
TEST(PYLNChannelReceiver, CombinedDataSplitsIntoItsSubMessages)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> data;
        std::vector<std::string> payloads;
    };
    std::vector<uint8_t> longForm = {0x80, 0x81};
    longForm.insert(longForm.end(), 129, 'L');
    const Case cases[] = {
        {"three", {1, 'a', 2, 'b', 'c', 1, 'd'}, {"a", "bc", "d"}},
        {"empty sub-message", {0, 1, 'x'}, {"", "x"}},
        {"two-byte length", longForm, {std::string(129, 'L')}},
        {"length past the end", {1, 'a', 3, 'b'}, {"a"}},
        {"length field cut", {1, 'a', 0x80}, {"a"}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> payloads;
        uint32_t position = 0, at = 0, length = 0;
        while (PYLNPacketFormat::ReadSubMessage(c.data.data(), uint32_t(c.data.size()), &position, &at, &length))
            payloads.emplace_back(c.data.begin() + at, c.data.begin() + at + length);
        EXPECT_EQ(payloads, c.payloads) << c.name;
    }
}
} // namespace
