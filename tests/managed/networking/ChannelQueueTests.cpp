// The channel send queue over a recording transport that can refuse sends.
#include <vector>
#include "managed/networking/PeerConnection.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/NetworkingTestSupport.h"

using namespace NetworkingTests;

namespace
{
// Runs channel queues against a transport that records accepted packets in gSent and answers sends
// with gSendError, while gNow serves as the clock. Messages gather in a current packet, which goes
// out once the delay has passed, when the next message no longer fits, or at once with a delay of
// 0. Packets refused for lack of resources wait in a pending list until SendInternalBuffer gets
// them through. The fixture disposes its queues before it removes the transport and the clock they
// use.
std::vector<SentPacket>& gSent = RecordingTransport::sent;
// 0 accepts a send. With kNoResources the queue keeps the packet for later; with another code, 2
// below, it drops the bytes.
uint8_t& gSendError = RecordingTransport::sendError;
float gNow = 0.0f;

class ChannelQueueTest : public NetworkingTest
{
protected:
    void SetUp() override
    {
        NetworkingTest::SetUp();
        RecordingTransport::Install();
        gNow = 0.0f;
        Net::ChannelQueue::SetRealtimeForTests([] { return gNow; });
        m_Connection = Net::PeerConnection::New(0, 1);
    }
    void TearDown() override
    {
        for (Net::ChannelQueue* queue : m_Queues)
            queue->Dispose();
        RecordingTransport::Remove();
        Net::ChannelQueue::SetRealtimeForTests(nullptr);
        NetworkingTest::TearDown();
    }
    Net::ChannelQueue* Queue(bool reliable, bool sequenced, int32_t bufferSize = 1500, uint8_t channel = 2)
    {
        m_Queues.push_back(Net::ChannelQueue::New(m_Connection, bufferSize, channel, reliable, sequenced));
        return m_Queues.back();
    }
    Net::PeerConnection* m_Connection = nullptr;
    std::vector<Net::ChannelQueue*> m_Queues;
};

TEST_F(ChannelQueueTest, PacketsHoldUpToTheBufferLessHeadroomAndSizeLimitsFail)
{
    Net::ChannelQueue* queue = Queue(true, true);
    // The default buffer of 1500 keeps 100 bytes back, so 1400 bytes just fill a packet, which is
    // held until the delay has passed.
    EXPECT_TRUE(queue->SendRawBytes(Bytes(1400, 1), 1400));
    EXPECT_EQ(queue->CurrentPacketSize(), 1400);
    EXPECT_TRUE(gSent.empty());
    queue->CheckInternalBuffer(); // delay not yet passed
    EXPECT_TRUE(gSent.empty());
    gNow = 0.02f;
    queue->CheckInternalBuffer();
    ASSERT_EQ(gSent.size(), 1u);
    EXPECT_EQ(gSent[0].bytes.size(), 1400u);
    EXPECT_EQ(gSent[0].channel, 2);

    ScopedLogCapture capture;
    EXPECT_FALSE(queue->SendRawBytes(Bytes(65535), 65535));
    EXPECT_FALSE(queue->SendRawBytes(Bytes(1), 0));
    EXPECT_EQ(capture.Count(), 2u);
    EXPECT_NE(capture.Entry(0).message.find("65535"), std::string::npos);
    // An unreliable channel does not fragment.
    EXPECT_FALSE(Queue(false, false)->SendRawBytes(Bytes(1401), 1401));
}

TEST_F(ChannelQueueTest, LargeMessagesGoOutAsFragmentsAndCollectInOrder)
{
    Net::ChannelQueue* queue = Queue(true, true);
    // A packet size of 1400 leaves 1368 for a chunk, 32 fewer, so 3000 bytes split into 1368 +
    // 1368 + 264 and the end marker makes a fourth packet.
    ASSERT_TRUE(queue->SetOption(3, 1400));
    queue->m_MaxDelay = 0.0f;
    Net::ByteArray* message = Bytes(3000);
    // The pattern repeats every 256 bytes. The second chunk starts at 1368, which is 88 bytes into
    // a repeat, so the first two chunks differ and swapping them would fail the final comparison.
    for (int i = 0; i < 3000; ++i)
        (*message)[i] = uint8_t(i * 7);
    EXPECT_TRUE(queue->SendRawBytes(message, 3000));
    ASSERT_EQ(gSent.size(), 4u);
    const size_t chunks[] = {1368, 1368, 264};
    for (size_t i = 0; i < 3; ++i)
    {
        // Four bytes of size and type, one marker byte and two more bytes come ahead of the chunk:
        // 4 + 1 + 2 + 1368 = 1375 for the first packet, within the limit of 1400.
        ASSERT_EQ(gSent[i].bytes.size(), 4 + 1 + 2 + chunks[i]) << i;
        EXPECT_EQ(gSent[i].bytes[2], 17);
        EXPECT_EQ(gSent[i].bytes[4], 0);
    }
    EXPECT_EQ(gSent[3].bytes, (std::vector<uint8_t>{1, 0, 17, 0, 1}));

    // The receiving queue collects the chunks in order; the end marker completes it.
    Net::ChannelQueue* receiver = Queue(true, true);
    for (size_t i = 0; i < 4; ++i)
    {
        Net::ByteArray* packet = Bytes(gSent[i].bytes.size());
        memcpy(packet->Data(), gSent[i].bytes.data(), gSent[i].bytes.size());
        Net::MessageReader* reader = Net::MessageReader::New(packet);
        // Moves past the four bytes of size and type, so that HandleFragment starts at the marker
        // byte.
        reader->m_Buffer->m_Cursor = 4;
        EXPECT_EQ(receiver->HandleFragment(reader), i == 3) << i;
    }
    ASSERT_EQ(receiver->m_FragmentBuffer->get_CurrentPosition(), 3000u);
    EXPECT_EQ(memcmp(receiver->m_FragmentBuffer->m_Bytes->Data(), message->Data(), 3000), 0);
}

TEST_F(ChannelQueueTest, FullPendingQueueFailsAndLogsOnceUntilItDrainsBelowHalf)
{
    Net::ChannelQueue* queue = Queue(true, false, 200);
    gSendError = Net::ChannelQueue::kNoResources;
    ScopedLogCapture capture;
    // Each 100-byte message fills a packet; the transport keeps refusing.
    EXPECT_TRUE(queue->SendRawBytes(Bytes(100), 100));
    // The first message sits in the current packet, and each of these pushes the packet before it
    // into the pending list: 17 accepted messages make 16 pending packets and one still being
    // filled.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(queue->SendRawBytes(Bytes(100), 100)) << i;
    EXPECT_EQ(queue->PendingCount(), 16);
    EXPECT_EQ(capture.Count(), 0u);
    // One more message would need a seventeenth pending place. Both attempts fail, but only the
    // one that breaks the queue logs.
    EXPECT_FALSE(queue->SendRawBytes(Bytes(100), 100));
    EXPECT_FALSE(queue->SendRawBytes(Bytes(100), 100));
    EXPECT_EQ(capture.Count(), 1u);
    EXPECT_TRUE(queue->m_IsBroken);

    gSendError = 0;
    EXPECT_TRUE(queue->SendInternalBuffer());
    EXPECT_EQ(queue->PendingCount(), 0);
    EXPECT_EQ(gSent.size(), 16u);
    EXPECT_FALSE(queue->m_IsBroken);
    EXPECT_EQ(capture.Count(), 2u); // the recovery warning

    // Any other transport error drops the bytes.
    Net::ChannelQueue* unreliable = Queue(false, false, 200);
    unreliable->SendRawBytes(Bytes(100), 100);
    gSendError = 2;
    // Two messages of 100 do not fit one packet of 100, so this call has to send the first, meets
    // the error and leaves the packet empty.
    EXPECT_FALSE(unreliable->SendRawBytes(Bytes(100), 100));
    EXPECT_EQ(unreliable->CurrentPacketSize(), 0);
}

TEST_F(ChannelQueueTest, NoDelaySendsAtOnceAndOptionsKeepTheirLimits)
{
    Net::ChannelQueue* queue = Queue(true, false);
    queue->m_MaxDelay = 0.0f;
    EXPECT_TRUE(queue->SendRawBytes(Bytes(10), 10));
    EXPECT_EQ(gSent.size(), 1u);

    EXPECT_FALSE(queue->SetOption(3, 2000));
    EXPECT_TRUE(queue->SetOption(3, 800));
    EXPECT_FALSE(queue->SendRawBytes(Bytes(801), 801)); // not sequenced: no fragments
    queue->m_MaxDelay = 1.0f;
    EXPECT_TRUE(queue->SendRawBytes(Bytes(10), 10));
    EXPECT_FALSE(queue->SetOption(3, 500)); // bytes waiting
    EXPECT_FALSE(queue->SetOption(3, 0));

    EXPECT_FALSE(queue->SetOption(1, 512));
    EXPECT_TRUE(queue->SetOption(1, 511));
    EXPECT_FALSE(Queue(false, false)->SetOption(1, 511));
    EXPECT_TRUE(Queue(false, false)->SetOption(2, 1));
    // A packet size too small for a fragment refuses large messages.
    Net::ChannelQueue* tiny = Queue(true, true);
    // With 32 bytes kept back for a fragment, 20 leaves no room for a chunk, so even a reliable,
    // sequenced queue cannot split the 40 bytes.
    EXPECT_TRUE(tiny->SetOption(3, 20));
    EXPECT_FALSE(tiny->SendRawBytes(Bytes(40), 40));
    EXPECT_FALSE(queue->SetOption(9, 1));
}
} // namespace
