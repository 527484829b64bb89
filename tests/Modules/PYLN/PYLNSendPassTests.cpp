// A connection's send side against a fake of its pools, queue, timers and
// socket: the sent window holds back what it has no room for, resent
// messages go out byte for byte again, exhausted pools delay rather than
// lose, the bucket holds back or closes, and owed acknowledgements send
// packets of their own.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNConnectionParts.h"
#include "Modules/PYLN/PYLNEvent.h"
#include "Modules/PYLN/PYLNMessageBus.h"
#include "Modules/PYLN/PYLNPacketFormat.h"
#include "Modules/PYLN/PYLNSendPass.h"
#include "tests/Support/LogCapture.h"

namespace
{
constexpr uint8_t kChannelCount = kQosTypeCount; // channel id = QoS type
// Marks a timer that is not armed. Tests write it into a timer field to play the part of the timer
// having fired.
constexpr uint32_t kNoTimer = 0xFFFFFFFFu;

using Bytes = std::vector<uint8_t>;

// Stands in for everything the send pass reaches outside itself. Timers are plain numbers that do
// not fire by themselves, so a test decides when to call Run or Resend and reads the delays that
// were asked for.
struct FakeLink : IPYLNSendLink
{
    explicit FakeLink(uint32_t headerSize) : header(headerSize) {}
    ~FakeLink()
    {
        // Messages still queued or waiting in a state slot belong to the link and are released
        // here, while the buses declared below still exist.
        for (PYLNEvent* event : queue)
            ReleaseMessage(event);
        for (auto& slot : latest)
            if (slot.second)
                ReleaseMessage(slot.second);
    }

    // The text is placed after the headroom, which leaves space in front of it within the same
    // buffer. Empty text gives an event with no buffer, the form a state notice takes.
    PYLNEvent* NewMessage(QosType channel, const std::string& text)
    {
        PYLNEvent* event = new PYLNEvent();
        ++liveEvents;
        event->m_ChannelId = uint8_t(channel);
        if (!text.empty())
        {
            event->m_Buffer = messages.Take();
            memcpy(event->m_Buffer->Data() + kPYLNMessageHeadroom, text.data(), text.size());
            event->m_DataPosition = kPYLNMessageHeadroom;
            event->m_DataLength = uint16_t(text.size());
        }
        return event;
    }
    void Queue(QosType channel, const std::string& text) { queue.push_back(NewMessage(channel, text)); }
    // As the user side sends a state: the slot takes the newest, a notice is queued.
    void QueueState(const std::string& text)
    {
        // A reference into the map, so the assignment below replaces the stored pointer. The older
        // state is released first, since nothing else refers to it. Three calls leave one state
        // and three notices.
        PYLNEvent*& slot = latest[uint8_t(QosType::StateUpdate)];
        if (slot)
            ReleaseMessage(slot);
        slot = NewMessage(QosType::StateUpdate, text);
        Queue(QosType::StateUpdate, "");
    }

    PYLNPacket* TakePacket() override { return packets.Take(); }
    PYLNPacket* TakeResendBuffer() override { return resendBuffers.Take(); }
    PYLNEvent* PopOutgoing() override
    {
        if (queue.empty())
            return nullptr;
        PYLNEvent* event = queue.front();
        queue.pop_front();
        return event;
    }
    // The slot is emptied as the state is handed over, so a second notice for the same channel
    // finds null instead of a state that the caller already owns.
    PYLNEvent* TakeLatestState(uint8_t channelId) override
    {
        PYLNEvent* event = latest[channelId];
        latest[channelId] = nullptr;
        return event;
    }
    void ReleaseMessage(PYLNEvent* message) override
    {
        // The timer must be cancelled before the message is released, or its entry would still
        // point to a deleted event.
        EXPECT_EQ(resendTimers.count(message), 0u) << "released with its resend timer armed";
        if (message->m_Buffer)
            PYLNMessageBus::Release(message->m_Buffer);
        delete message;
        --liveEvents;
    }
    void SendPacket(PYLNPacket* packet) override
    {
        // m_Length counts the header too, so the copy starts behind it and a packet with nothing
        // but a header is recorded as an empty entry. The bytes are copied because the packet goes
        // back to its bus on the next line.
        sent.emplace_back(packet->Data() + header, packet->Data() + packet->m_Length);
        PYLNMessageBus::Release(packet);
    }
    void Close() override { ++closes; }
    bool IsSendTimerArmed() const override { return sendTimer != kNoTimer; }
    uint32_t GetSendTimerDueIn() const override { return sendTimer; }
    void ArmSendTimer(uint32_t delay) override
    {
        // The first delay stands until the timer is cleared; later requests are ignored. Tests
        // therefore set the field to kNoTimer before a run that stands for the timer firing.
        if (sendTimer == kNoTimer)
            sendTimer = delay;
    }
    void ArmAckTimer(uint32_t delay) override { ackTimer = delay; }
    void ArmResendTimer(PYLNEvent* message, uint32_t delay) override { resendTimers[message] = delay; }
    void CancelResendTimer(PYLNEvent* message) override { resendTimers.erase(message); }
    uint32_t GetRtt() const override { return rtt; }

    uint32_t header;
    // Two packets at most, so a test can exhaust the pool by taking both.
    PYLNMessageBus packets{"SentPacketBus", 1500, 2};
    PYLNMessageBus resendBuffers{"SentMessagesBus", 1500, 0};
    PYLNMessageBus messages{"Queued messages", 1600, 0};
    std::deque<PYLNEvent*> queue;
    std::map<uint8_t, PYLNEvent*> latest;
    std::vector<Bytes> sent; // each packet after its header
    std::map<PYLNEvent*, uint32_t> resendTimers;
    uint32_t sendTimer = kNoTimer;
    uint32_t ackTimer = kNoTimer;
    uint32_t rtt = 40;
    int closes = 0;
    int liveEvents = 0;
};

// The reliable block ids a packet carries, as the peer's parser reads them.
struct BlockIds : IPYLNReliableIdWindow
{
    bool ReceiveBlockId(uint16_t reliableId) override
    {
        ids.push_back(reliableId);
        return true;
    }
    std::vector<uint16_t> ids;
};
std::vector<uint16_t> ReadBlockIds(const Bytes& messages)
{
    BlockIds window;
    PYLNMessageParser parser(messages.data(), messages.size(), kChannelCount, &window);
    PYLNMessageItem item;
    // The loop has no body because the ids arrive through the window's callback while the parser
    // advances. Messages that carry their own id, such as all-cost ones, do not appear in the
    // result.
    while (parser.Next(item))
    {
    }
    EXPECT_FALSE(parser.Failed());
    return window.ids;
}

bool Contains(const Bytes& packet, const Bytes& part)
{
    return std::search(packet.begin(), packet.end(), part.begin(), part.end()) != packet.end();
}
bool Contains(const Bytes& packet, const std::string& text)
{
    return Contains(packet, Bytes(text.begin(), text.end()));
}
// Reads the stored copy of a message from its data position on, without the unused space in front,
// so it can be looked for in a sent packet.
Bytes BytesOf(const PYLNEvent* message)
{
    const uint8_t* at = message->m_Buffer->Data() + message->m_DataPosition;
    return Bytes(at, at + message->m_DataLength);
}

// Builds a send pass with its surroundings. The header size follows from the acks type and is
// given to both the link and the settings; if they differed, the link would cut packets at the
// wrong place.
struct Sender
{
    explicit Sender(uint8_t acksType, uint32_t bytesPerSecond = 1000000, uint32_t packetSize = 1500)
        : link(PYLNPacketFormat::UserHeaderSize(acksType))
    {
        settings.acksType = acksType;
        settings.headerSize = link.header;
        settings.packetSize = packetSize;
        for (uint8_t qos = 0; qos < kChannelCount; ++qos)
            channelQos[qos] = qos;
        bucket.SetUpFromConfig(bytesPerSecond, 1.0f, 0);
        // Created here and not in the initialiser list, since the settings, the channel table and
        // the bucket must be filled in first.
        pass.reset(new PYLNSendPass(settings, channelQos, nullptr, kChannelCount, bucket, link));
    }
    PYLNSendSettings settings;
    uint8_t channelQos[kChannelCount];
    PYLNSendRateBucket bucket;
    FakeLink link;
    // Declared last, so it is destroyed first, while the bucket and the link it was built on still
    // exist.
    std::unique_ptr<PYLNSendPass> pass;
};

TEST(PYLNSendPass, AcksType1HoldsIds1To32AndId33WaitsForTheFirstEight)
{
    Sender s(1);
    for (uint32_t i = 1; i <= 33; ++i)
    {
        s.link.Queue(QosType::Reliable, "m" + std::to_string(i));
        // A pass after each message gives each its own block and so its own id; queued together,
        // reliable messages would share one.
        s.pass->Run(PYLNSendPass::Trigger::kUserSend, i);
    }
    // One block per pass: ids 1 to 32 are out; 33 waits for the window.
    ASSERT_EQ(s.link.sent.size(), 32u);
    EXPECT_EQ(ReadBlockIds(s.link.sent[0]), std::vector<uint16_t>{1});
    EXPECT_EQ(ReadBlockIds(s.link.sent[31]), std::vector<uint16_t>{32});
    EXPECT_EQ(s.pass->GetSentWindow()->GetFreePlaces(), 0u);
    EXPECT_EQ(s.link.resendTimers.size(), 32u);
    // The map is ordered by address, so its first entry can be any of the 32 messages. The check
    // works because they all got the same delay from the same RTT.
    EXPECT_EQ(s.link.resendTimers.begin()->second, 97u); // 40 x 1.14 + 33 x 1.5 + 2, truncated
    EXPECT_EQ(s.link.sendTimer, 33u + 40u / 2u); // AckDelay + RTT / 2

    // The peer acknowledges 1 to 8: their copies go, 33 follows.
    PYLNReceivedReliableWindow peer(1);
    for (uint16_t id = 1; id <= 8; ++id)
        ASSERT_EQ(peer.Receive(id), PYLNReceivedReliableWindow::Result::kNew);
    uint8_t field[4];
    peer.WriteField(field);
    ASSERT_TRUE(s.pass->ApplyAcknowledgements(peer.GetBase(), field));
    // Ids 1 to 8 have their timers cancelled and 32 - 8 = 24 remain. The limit has moved to 40,
    // which makes room for id 33.
    EXPECT_EQ(s.link.resendTimers.size(), 24u);
    EXPECT_EQ(s.pass->GetSentWindow()->GetOutstanding(1), nullptr);
    EXPECT_NE(s.pass->GetSentWindow()->GetOutstanding(9), nullptr);
    s.link.sendTimer = kNoTimer;
    s.pass->Run(PYLNSendPass::Trigger::kSendTimer, 100);
    ASSERT_EQ(s.link.sent.size(), 33u);
    EXPECT_EQ(ReadBlockIds(s.link.sent[32]), std::vector<uint16_t>{33});
    EXPECT_TRUE(Contains(s.link.sent[32], "m33"));
    EXPECT_EQ(s.pass->GetStatistics().messagesSent, 33u);

    // Finishing gives every outstanding copy back.
    s.pass->Reset();
    EXPECT_TRUE(s.link.resendTimers.empty());
    EXPECT_EQ(s.link.resendBuffers.GetInUseCount(), 0u);
    EXPECT_EQ(s.link.liveEvents, 0);
    EXPECT_EQ(s.pass->GetSentWindow()->GetNextSlot(), 0u);
    EXPECT_EQ(s.pass->GetReliableIdCounter(), 0u);
}

TEST(PYLNSendPass, ResentMessagesGoOutWithTheirBytesAndIdsUnchanged)
{
    Sender s(1);
    s.link.Queue(QosType::Reliable, "one");
    s.link.Queue(QosType::Unreliable, "plain");
    s.link.Queue(QosType::Reliable, "two");
    s.link.Queue(QosType::ReliableAllCost, "all");
    s.pass->Run(PYLNSendPass::Trigger::kUserSend, 0);
    ASSERT_EQ(s.link.sent.size(), 1u);
    // The all-cost message took id 1 when placed; both reliable messages
    // share the block with id 2.
    EXPECT_EQ(s.pass->GetReliableIdCounter(), 2u);
    EXPECT_EQ(ReadBlockIds(s.link.sent[0]), std::vector<uint16_t>{2});
    PYLNEvent* allCost = s.pass->GetSentWindow()->GetOutstanding(1);
    PYLNEvent* block = s.pass->GetSentWindow()->GetOutstanding(2);
    ASSERT_TRUE(allCost && block);
    // Looked up by message address, each copy has its own delay: the all-cost one has a short
    // fixed delay, the block one computed from the RTT.
    EXPECT_EQ(s.link.resendTimers[allCost], 20u); // AllCostTimeout
    EXPECT_EQ(s.link.resendTimers[block], 97u);
    EXPECT_TRUE(Contains(s.link.sent[0], BytesOf(allCost)));
    EXPECT_TRUE(Contains(s.link.sent[0], BytesOf(block)));
    // The stored block holds the two reliable messages alone, although the unreliable one was
    // queued between them; a resend does not carry it.
    EXPECT_FALSE(Contains(BytesOf(block), "plain"));

    // Both expire: the next packet carries their bytes again, and only those.
    s.link.rtt = 5000; // R is capped at ResendTimeout
    // Both timers are taken as fired, so the entries read below can only come from the Resend
    // calls. Without the cap the block's delay would be 5000 x 1.14 + 51.5, about 5751.
    s.link.resendTimers.clear();
    s.pass->Resend(block, 100);
    s.pass->Resend(allCost, 100);
    EXPECT_EQ(s.link.sendTimer, 1u); // MinTimerTimeout
    EXPECT_EQ(s.link.resendTimers[block], 1200u);
    EXPECT_EQ(s.link.resendTimers[allCost], 20u);
    s.link.sendTimer = kNoTimer;
    s.pass->Run(PYLNSendPass::Trigger::kSendTimer, 101);
    ASSERT_EQ(s.link.sent.size(), 2u);
    // The expected bytes follow the order of the Resend calls, block first and then all-cost,
    // which is not the order of their ids. The equality check also shows that nothing else was
    // added.
    Bytes expected = BytesOf(block);
    const Bytes allBytes = BytesOf(allCost);
    expected.insert(expected.end(), allBytes.begin(), allBytes.end());
    EXPECT_EQ(s.link.sent[1], expected);
    EXPECT_EQ(ReadBlockIds(s.link.sent[1]), std::vector<uint16_t>{2});
    // The counter stays at 2 because a resend uses the id the message already has; a new one would
    // leave the old id outstanding.
    EXPECT_EQ(s.pass->GetReliableIdCounter(), 2u);

    // Acknowledged, they are released with their timers.
    PYLNReceivedReliableWindow peer(1);
    peer.Receive(1);
    peer.Receive(2);
    uint8_t field[4];
    peer.WriteField(field);
    ASSERT_TRUE(s.pass->ApplyAcknowledgements(peer.GetBase(), field));
    EXPECT_TRUE(s.link.resendTimers.empty());
    EXPECT_EQ(s.link.resendBuffers.GetInUseCount(), 0u);
    EXPECT_EQ(s.link.liveEvents, 0);
}

TEST(PYLNSendPass, ExhaustedPoolsAndFullPacketsDelayWithoutLosing)
{
    // With a packet size of 60, two texts of 30 bytes fill the packet before any header is
    // counted, so two such messages cannot travel together.
    Sender s(1, 1000000, 60);
    // Taking both packets leaves the pool empty, and the first pass has nothing to write into.
    PYLNPacket* held[2] = {s.link.packets.Take(), s.link.packets.Take()};
    s.link.Queue(QosType::Reliable, std::string(30, 'a'));
    {
        ScopedConsoleCapture console;
        s.pass->Run(PYLNSendPass::Trigger::kUserSend, 0);
        EXPECT_EQ(console.Text(), "Error: Cannot allocate new packet for sending\n");
    }
    EXPECT_TRUE(s.link.sent.empty());
    // The message is still in the queue after the failed pass, so the next pass that gets a packet
    // sends it.
    EXPECT_EQ(s.link.queue.size(), 1u);
    PYLNMessageBus::Release(held[0]);
    s.pass->Run(PYLNSendPass::Trigger::kSendTimer, 1);
    s.link.Queue(QosType::Reliable, std::string(30, 'b'));
    s.pass->Run(PYLNSendPass::Trigger::kSendTimer, 2);
    ASSERT_EQ(s.link.sent.size(), 2u);
    PYLNEvent* first = s.pass->GetSentWindow()->GetOutstanding(1);
    PYLNEvent* second = s.pass->GetSentWindow()->GetOutstanding(2);
    ASSERT_TRUE(first && second);

    // No packet for the resend: it stays outstanding and tries again.
    held[0] = s.link.packets.Take();
    {
        ScopedConsoleCapture console;
        s.pass->Resend(first, 100);
        EXPECT_EQ(console.Text(), "Error: no free messages for send packet\n");
    }
    // The failed resend arms the timer again. Without that the message would stay outstanding with
    // nothing left to send it.
    EXPECT_EQ(s.link.resendTimers[first], 10u); // MinUpdateTimeout
    PYLNMessageBus::Release(held[0]);
    PYLNMessageBus::Release(held[1]);

    // The first fills most of the packet; the second waits for that packet's send.
    s.pass->Resend(first, 110);
    EXPECT_EQ(s.link.sendTimer, 1u);
    s.pass->Resend(second, 110);
    // The second copy does not fit beside the first, so its retry is set to when the pending
    // packet is due to go, 1 ms from now.
    EXPECT_EQ(s.link.resendTimers[second], 1u);
    s.link.sendTimer = kNoTimer;
    s.pass->Run(PYLNSendPass::Trigger::kSendTimer, 111);
    ASSERT_EQ(s.link.sent.size(), 3u);
    EXPECT_EQ(s.link.sent[2], BytesOf(first));
}

TEST(PYLNSendPass, OnlyTheNewestStateGoesAndTheBucketHoldsBackOrCloses)
{
    // Acks type 0 has no sent window, which is why GetSentWindow returns null below.
    Sender s(0, 500);
    s.link.QueueState("state-1");
    s.link.QueueState("state-2");
    s.link.QueueState("state-3");
    // The three notices meet one stored state: the first takes state-3 and the others find the
    // slot empty. All the events are released, so the live count returns to 0.
    s.pass->Run(PYLNSendPass::Trigger::kUserSend, 0);
    ASSERT_EQ(s.link.sent.size(), 1u);
    EXPECT_TRUE(Contains(s.link.sent[0], "state-3"));
    EXPECT_FALSE(Contains(s.link.sent[0], "state-1") || Contains(s.link.sent[0], "state-2"));
    EXPECT_EQ(s.link.liveEvents, 0);
    EXPECT_EQ(s.pass->GetSentWindow(), nullptr);

    // 500 bytes a second: 600 bytes wait for the tokens they lack.
    const uint32_t tokens = s.bucket.GetTokens();
    s.link.Queue(QosType::Unreliable, std::string(600, 'x'));
    s.pass->Run(PYLNSendPass::Trigger::kUserSend, 0);
    EXPECT_EQ(s.link.sent.size(), 1u);
    // At 500 bytes a second each missing token takes 1000 / 500 = 2 ms. The product is formed
    // before the division, so nothing is lost to rounding on the way.
    EXPECT_EQ(s.link.sendTimer, (600u + 38u - (tokens - 6u)) * 1000u / 500u);
    EXPECT_EQ(s.link.closes, 0);

    // A wait longer than DisconnectTimeout closes the connection.
    s.bucket.SetCurrentRateForTest(50);
    s.link.sendTimer = kNoTimer;
    s.pass->Run(PYLNSendPass::Trigger::kSendTimer, 1);
    EXPECT_EQ(s.link.closes, 1);
    EXPECT_EQ(s.link.sent.size(), 1u);
}

TEST(PYLNSendPass, OwedAcknowledgementsSendUpToThreeHeaderOnlyPackets)
{
    Sender s(2);
    s.pass->Run(PYLNSendPass::Trigger::kSendTimer, 0);
    EXPECT_TRUE(s.link.sent.empty()); // nothing beyond a header is not sent
    s.pass->NoteAcknowledgementOwed();
    // Counts 2, 1, 0; the next decrement wraps the unsigned value to its maximum, which is above 3
    // and ends the loop.
    for (uint32_t expected = 2; expected <= 3; --expected)
    {
        // Cleared in each round so that a delay left from the round before cannot pass for a new
        // one. After the third packet nothing is owed and the timer must stay unarmed.
        s.link.ackTimer = kNoTimer;
        s.pass->Run(PYLNSendPass::Trigger::kAckTimer, 10);
        EXPECT_EQ(s.pass->GetAcknowledgementCounter(), expected);
        EXPECT_EQ(s.link.ackTimer, expected ? 33u / 2u : kNoTimer);
    }
    ASSERT_EQ(s.link.sent.size(), 3u);
    EXPECT_TRUE(s.link.sent[2].empty());
}
} // namespace
