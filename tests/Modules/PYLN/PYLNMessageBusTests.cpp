// The transport's buffer buses: fresh headers, the capacity limit and reuse,
// references, and buffers handed to another thread that come back through
// the give-back queue without the pool growing.
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>
#include "Modules/PYLN/PYLNMessageBus.h"

// Takes all three buffers, gives one back and follows it through reuse and an extra reference,
// then checks a second bus without a limit.
TEST(PYLNMessageBus, RefusesBeyondCapacityAndReusesReleasedBuffers)
{
    PYLNMessageBus bus("SentPacketBus", 1500, 3);
    EXPECT_STREQ(bus.GetName(), "SentPacketBus");
    std::vector<PYLNPacket*> taken;
    for (int i = 0; i < 3; ++i)
    {
        PYLNPacket* packet = bus.Take();
        ASSERT_NE(packet, nullptr);
        EXPECT_EQ(packet->m_Capacity, 1500u);
        EXPECT_EQ(packet->m_RefCount.load(), 1);
        EXPECT_EQ(packet->m_HostId, -1);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(packet->Data()) % 16, 0u);
        // Writes the full stated capacity, so the buffer must really hold 1500 bytes.
        memset(packet->Data(), 0xAB, 1500);
        taken.push_back(packet);
    }
    EXPECT_TRUE(bus.IsFull());
    EXPECT_EQ(bus.Take(), nullptr) << "three buffers is the limit";
    // Dirties the header so that the checks after the next Take prove a reset, not just values
    // that never changed.
    taken[1]->m_Length = 77;
    taken[1]->m_HostId = 4;
    // Release is static and gets only the packet, so the packet itself must lead back to its bus.
    PYLNMessageBus::Release(taken[1]);
    EXPECT_EQ(bus.GetInUseCount(), 2u);
    PYLNPacket* again = bus.Take();
    EXPECT_EQ(again, taken[1]) << "the released buffer is taken again";
    EXPECT_EQ(again->m_Length, 0);
    EXPECT_EQ(again->m_HostId, -1);

    // The count goes from 1 to 2 and back to 1, and the buffer stays in use until the last
    // reference is released.
    bus.AddReference(again);
    PYLNMessageBus::Release(again);
    EXPECT_EQ(bus.GetInUseCount(), 3u) << "a reference is still held";
    for (PYLNPacket* packet : {taken[0], again, taken[2]})
        PYLNMessageBus::Release(packet);
    EXPECT_EQ(bus.GetInUseCount(), 0u);

    PYLNMessageBus unlimited("ReceivedMessagesBus", 16, 0);
    std::vector<PYLNPacket*> many;
    for (int i = 0; i < 50; ++i)
        many.push_back(unlimited.Take());
    EXPECT_NE(many.back(), nullptr) << "capacity 0 has no limit";
    for (PYLNPacket* packet : many)
        PYLNMessageBus::Release(packet);
}

// A receive call takes what Take would give in a row; only the filled
// buffers count in use, and the unfilled ones serve the next call.
TEST(PYLNMessageBus, ReceiveCallsTakeWhatTheCapacityLeavesAndCountOnlyKeptBuffers)
{
    PYLNMessageBus bus("ReceivedMessagesBus", 256, 5);
    PYLNPacket* held = bus.Take();
    // Starts as nulls, so the entries beyond the four that are filled can be told apart in the
    // loop below.
    PYLNPacket* batch[8] = {};
    ASSERT_EQ(bus.TakeForReceive(batch, 8), 4u) << "one of five is in use";
    EXPECT_EQ(bus.GetInUseCount(), 1u) << "buffers of a call count once kept";
    for (PYLNPacket* packet : batch)
        if (packet)
        {
            EXPECT_EQ(packet->m_RefCount.load(), 1);
            EXPECT_EQ(packet->m_Length, 0);
            EXPECT_EQ(packet->m_HostId, -1);
            EXPECT_EQ(packet->m_Capacity, 256u);
        }
    // Keep is what makes a buffer count as in use: with the held one, the count becomes 2.
    bus.Keep(batch[0]);
    batch[0]->m_Length = 40;
    // Hands back batch[1] to batch[3]; batch[0] is kept and must not be among them.
    bus.ReturnUnfilled(batch + 1, 3);
    EXPECT_EQ(bus.GetInUseCount(), 2u);

    PYLNPacket* next[8] = {};
    ASSERT_EQ(bus.TakeForReceive(next, 8), 3u);
    // The order is reversed: the buffer returned last is taken first.
    EXPECT_EQ(std::vector<PYLNPacket*>(next, next + 3), (std::vector<PYLNPacket*>{batch[3], batch[2], batch[1]}))
        << "the unfilled buffers are taken again first";
    // Two in use plus these three reach the capacity of five, so both ways of taking must now
    // fail.
    for (PYLNPacket* packet : {next[0], next[1], next[2]})
        bus.Keep(packet);
    EXPECT_TRUE(bus.IsFull());
    EXPECT_EQ(bus.TakeForReceive(next, 8), 0u);
    EXPECT_EQ(bus.Take(), nullptr);

    for (PYLNPacket* packet : {held, batch[0], next[0], next[1], next[2]})
        PYLNMessageBus::Release(packet);
    EXPECT_EQ(bus.GetInUseCount(), 0u);
    PYLNPacket* reused = bus.Take();
    EXPECT_EQ(reused->m_Length, 0) << "a released buffer's header is fresh again";
    PYLNMessageBus::Release(reused);
}

TEST(PYLNMessageBus, BuffersReleasedOnTheOtherThreadComeBack)
{
    constexpr int kTransfers = 20000;
    PYLNMessageBus bus("ReceivedMessagesBus", 64, 8);
    std::atomic<bool> done{false};
    std::atomic<int> received{0};
    std::atomic<bool> contentsIntact{true};
    std::thread consumer([&] {
        // Stops only when the producer has finished and every buffer has arrived, so nothing is
        // left in the queue.
        while (!done.load() || received.load() < kTransfers)
        {
            PYLNPacket* packet = bus.TakeHandedOver();
            if (!packet)
            {
                std::this_thread::yield();
                continue;
            }
            int value;
            memcpy(&value, packet->Data(), sizeof(value));
            // The producer numbers the buffers from 0 upwards, so the count received so far is the
            // value due next. This catches reordering as well as damaged contents.
            if (value != received.load())
                contentsIntact = false;
            received.fetch_add(1);
            PYLNMessageBus::Release(packet);
        }
    });
    uint32_t mostInUse = 0;
    // The counter rises only after a hand-over, so a refused Take retries the same number and
    // leaves no gap.
    for (int i = 0; i < kTransfers;)
    {
        PYLNPacket* packet = bus.Take();
        if (!packet)
        {
            std::this_thread::yield();
            continue;
        }
        memcpy(packet->Data(), &i, sizeof(i));
        mostInUse = bus.GetInUseCount() > mostInUse ? bus.GetInUseCount() : mostInUse;
        bus.HandOver(packet);
        ++i;
    }
    done = true;
    consumer.join();
    EXPECT_TRUE(contentsIntact.load());
    EXPECT_LE(mostInUse, 8u);
    // Every release happened on the consumer thread, yet the count seen here has to return to
    // zero.
    EXPECT_EQ(bus.GetInUseCount(), 0u);
}
