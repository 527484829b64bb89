// The transport's hot paths against their baselines, rows of one run:
// - parsing 100 000 user packets of 5 messages each (plain, combined and a
//   reliable block) through PYLNMessageParser. Goal: at most 3x a loop that
//   only walks the same length fields, without any check.
// - delivering the same 100 000 packets through the channels (parser, each
//   item's event record and its channel's receive side). Goal: at most 3x the
//   same baseline.
// - two hosts of the transport on 127.0.0.1 exchanging 1 KiB unreliable
//   messages, each against a raw sendto/recvfrom baseline of 1 KiB datagrams
//   between two loopback sockets that keeps as many in flight. Goal: at
//   least 0.5x the baseline's messages per second in both pairs:
//   * one in flight: each message is sent (and its send requested, as a
//     script's send does) and answered before the next;
//   * 64 in flight: one host sends a batch of 64, the other sends each back
//     as it arrives (the transport row queues the answers and requests their
//     send once, the raw row sends each at once).
// - PYLNMessageQueue push and pop between a producer and a consumer thread.
//   Goal: at least 70% of the items per second of a bounded lock-free ring of
//   pointers on the same two threads. Where the two threads land varies from
//   run to run: compare the rows of --benchmark_repetitions=10
//   --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>
#include "Modules/PYLN/PYLNChannelReceiver.h"
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNEvent.h"
#include "Modules/PYLN/PYLNMessageQueue.h"
#include "Modules/PYLN/PYLNManager.h"
#include "Modules/PYLN/PYLNPacketFormat.h"
#include "Modules/PYLN/PYLNReliability.h"
#include "Modules/PYLN/PYLNTime.h"
#include "Modules/PYLN/PYLNVirtualUserHost.h"
#include "Runtime/Network/Sockets.h"

// Named, so that its names stay apart from the other benchmarks of a batched unit.
namespace PYLNBench
{
constexpr int kDistinctPackets = 1000;
constexpr int kParsesPerIteration = 100000;
constexpr uint32_t kBenchChannels = 4;

struct BenchPacket
{
    std::vector<uint8_t> messages;
};

// Five messages: two plain (one with a two-byte length), a combined one,
// and a reliable block holding two more.
const std::vector<BenchPacket>& BenchPackets()
{
    static const std::vector<BenchPacket> packets = [] {
        std::vector<BenchPacket> made(kDistinctPackets);
        for (int i = 0; i < kDistinctPackets; ++i)
        {
            std::vector<uint8_t>& bytes = made[i].messages;
            auto message = [&](std::vector<uint8_t>& into, uint8_t channel, uint32_t length, bool combined) {
                uint8_t header[4];
                const uint32_t size = PYLNPacketFormat::WriteMessageHeader(header, sizeof(header), channel, length, combined);
                into.insert(into.end(), header, header + size);
                for (uint32_t b = 0; b < length; ++b)
                    into.push_back(uint8_t(b + i));
            };
            message(bytes, 0, 20 + uint32_t(i % 7), false);
            message(bytes, 1, 130 + uint32_t(i % 11), false);
            message(bytes, 2, 16, true);
            std::vector<uint8_t> inner;
            message(inner, 3, 24, false);
            message(inner, 3, 8, true);
            uint8_t header[5];
            const uint32_t size = PYLNPacketFormat::WriteReliableBlockHeader(header, sizeof(header), uint16_t(i + 1), uint32_t(inner.size()));
            bytes.insert(bytes.end(), header, header + size);
            bytes.insert(bytes.end(), inner.begin(), inner.end());
        }
        return made;
    }();
    return packets;
}

class AllNewWindow : public IPYLNReliableIdWindow
{
public:
    bool ReceiveBlockId(uint16_t) override { return true; }
};

void BM_PYLNParseUserPackets(benchmark::State& state)
{
    const std::vector<BenchPacket>& packets = BenchPackets();
    AllNewWindow window;
    uint64_t total = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kParsesPerIteration; ++i)
        {
            const std::vector<uint8_t>& bytes = packets[i % kDistinctPackets].messages;
            PYLNMessageParser parser(bytes.data(), bytes.size(), kBenchChannels, &window);
            PYLNMessageItem item;
            while (parser.Next(item))
                total += item.length + item.channelId;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParsesPerIteration);
}
BENCHMARK(BM_PYLNParseUserPackets)->Unit(benchmark::kMillisecond);

struct CountingChannelSink : IPYLNChannelSink, IPYLNStateNoticeSink
{
    void Deliver(PYLNEvent* message) override { total += message->m_DataLength; }
    void DeliverFragments(PYLNEvent* const*, uint32_t count) override { total += count; }
    void Drop(PYLNEvent*) override { ++total; }
    void PostStateNotice(PYLNEvent*) override { ++total; }
    uint64_t total = 0;
};

void BM_PYLNDeliverUserPackets(benchmark::State& state)
{
    const std::vector<BenchPacket>& packets = BenchPackets();
    AllNewWindow window;
    PYLNReceivedReliableWindow reliable(1);
    CountingChannelSink sink;
    const uint8_t qos[kBenchChannels] = {uint8_t(QosType::Unreliable), uint8_t(QosType::Unreliable), uint8_t(QosType::Unreliable),
                                         uint8_t(QosType::Reliable)};
    std::vector<std::unique_ptr<PYLNChannelReceiver>> channels;
    for (uint32_t c = 0; c < kBenchChannels; ++c)
        channels.emplace_back(new PYLNChannelReceiver(uint8_t(c), GetQosTypeInfo(qos[c]).flags, PYLNChannelWindowSize(1)));
    std::vector<PYLNEvent> events(8);
    for (auto _ : state)
    {
        for (int i = 0; i < kParsesPerIteration; ++i)
        {
            const std::vector<uint8_t>& bytes = packets[i % kDistinctPackets].messages;
            PYLNMessageParser parser(bytes.data(), bytes.size(), kBenchChannels, &window);
            PYLNMessageItem item;
            uint32_t used = 0;
            while (parser.Next(item))
            {
                PYLNEvent* event = &events[used++ & 7];
                event->m_DataPosition = uint16_t(item.position);
                channels[item.channelId]->Receive(bytes.data(), item, event, reliable, sink, sink);
            }
        }
        benchmark::DoNotOptimize(sink.total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParsesPerIteration);
}
BENCHMARK(BM_PYLNDeliverUserPackets)->Unit(benchmark::kMillisecond);

// The baseline: the same walk over the same length fields, trusting them.
void BM_PYLNWalkLengthFieldsBaseline(benchmark::State& state)
{
    const std::vector<BenchPacket>& packets = BenchPackets();
    uint64_t total = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kParsesPerIteration; ++i)
        {
            const std::vector<uint8_t>& bytes = packets[i % kDistinctPackets].messages;
            const uint8_t* at = bytes.data();
            const uint8_t* end = at + bytes.size();
            while (at < end)
            {
                if (*at == 0xFF)
                {
                    at += (at[1] & 0x80) ? 5 : 4;
                    continue;
                }
                if (*at == 0xFE)
                    ++at;
                const uint8_t channel = at[0];
                uint32_t length = at[1];
                at += 2;
                if (length & 0x80)
                    length = ((length & 0x7F) << 8) | *at++;
                total += length + channel;
                at += length;
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParsesPerIteration);
}
BENCHMARK(BM_PYLNWalkLengthFieldsBaseline)->Unit(benchmark::kMillisecond);

constexpr uintptr_t kQueueItems = 1 << 20;

// The baseline: a bounded single-producer single-consumer ring of pointers,
// its two positions on cache lines of their own.
class BoundedPointerRing
{
public:
    bool Push(void* value)
    {
        const uint32_t head = m_Head.load(std::memory_order_relaxed);
        if (head - m_Tail.load(std::memory_order_acquire) == kSize)
            return false;
        m_Slots[head & (kSize - 1)] = value;
        m_Head.store(head + 1, std::memory_order_release);
        return true;
    }
    bool Pop(void** value)
    {
        const uint32_t tail = m_Tail.load(std::memory_order_relaxed);
        if (m_Head.load(std::memory_order_acquire) == tail)
            return false;
        *value = m_Slots[tail & (kSize - 1)];
        m_Tail.store(tail + 1, std::memory_order_release);
        return true;
    }

private:
    static constexpr uint32_t kSize = 1024;
    alignas(64) std::atomic<uint32_t> m_Head{0};
    alignas(64) std::atomic<uint32_t> m_Tail{0};
    alignas(64) void* m_Slots[kSize] = {};
};

template <class Queue>
void RunTwoThreads(Queue& queue, benchmark::State& state)
{
    for (auto _ : state)
    {
        std::thread consumer([&] {
            uintptr_t sum = 0;
            for (uintptr_t received = 0; received < kQueueItems;)
            {
                void* value = nullptr;
                if (queue.Pop(&value))
                {
                    sum += reinterpret_cast<uintptr_t>(value);
                    ++received;
                }
            }
            benchmark::DoNotOptimize(sum);
        });
        for (uintptr_t i = 1; i <= kQueueItems; ++i)
        {
            while (!queue.Push(reinterpret_cast<void*>(i)))
            {
            }
        }
        consumer.join();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kQueueItems));
}

// The transport's queue never refuses; it is bounded the same way here so
// that both rows move the same items under the same back-pressure.
class BoundedMessageQueue
{
public:
    bool Push(void* value)
    {
        if (m_Queue.GetCount() >= 1024)
            return false;
        m_Queue.Push(value);
        return true;
    }
    bool Pop(void** value) { return m_Queue.Pop(value); }

private:
    PYLNMessageQueue m_Queue{1024};
};

void BM_PYLNMessageQueueTwoThreads(benchmark::State& state)
{
    BoundedMessageQueue queue;
    RunTwoThreads(queue, state);
}
BENCHMARK(BM_PYLNMessageQueueTwoThreads)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PYLNPointerRingBaseline(benchmark::State& state)
{
    BoundedPointerRing ring;
    RunTwoThreads(ring, state);
}
BENCHMARK(BM_PYLNPointerRingBaseline)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace PYLNBench

namespace PYLNBench
{
constexpr uint32_t kExchangeMessageSize = 1024;
constexpr int kExchangeBatch = 64;

// Receives one data event, polling as a script's loop would; false when
// none came within a second. It yields the core only after a few hundred
// empty polls: a yield on a busy machine may hand the core to another
// process for a whole time slice, which would time the machine's load.
bool ReceiveOne(PYLNVirtualUserHost& host, uint16_t* connection, std::vector<char>& buffer)
{
    uint8_t channel = 0;
    uint32_t size = 0;
    NetworkError error = NetworkError::Ok;
    const uint32_t start = PYLNGetTime();
    for (uint32_t empty = 0; PYLNGetTime() - start < 1000;)
    {
        const NetworkEventType type = host.Receive(connection, &channel, buffer.data(), uint32_t(buffer.size()), &size, &error);
        if (type == NetworkEventType::DataEvent)
            return true;
        if (type == NetworkEventType::NoEvent && ++empty % 256 == 0)
            std::this_thread::yield();
    }
    return false;
}

PYLNVirtualUserHost* AddBenchHost(PYLNNetLibraryManager& library, const ConnectionConfig& config)
{
    HostTopology topology(config, 2);
    PYLNVirtualUserHost* host = PYLNVirtualUserHost::Create(library, topology);
    if (!host->Initialise("127.0.0.1", 0))
    {
        PYLNVirtualUserHost::Delete(host);
        return nullptr;
    }
    host->SetHostId(library.InsertHost(host->GetHost()));
    return host;
}

// Two connected hosts of the transport; the set-up stays out of the timed loops.
struct TwoHosts
{
    PYLNVirtualUserHost* a = nullptr;
    PYLNVirtualUserHost* b = nullptr;
    uint16_t atA = 0;
    uint16_t atB = 0;
    std::vector<char> buffer = std::vector<char>(2000, 'x');

    TwoHosts()
    {
        PYLNManager::InitializeClassWithConfig(nullptr);
        PYLNNetLibraryManager& library = PYLNManager::GetInstance()->GetLibraryManager();
        ConnectionConfig config;
        config.AddChannel(uint8_t(QosType::Unreliable));
        config.m_ProtocolOptional.m_SendDelay = 0;
        config.m_ProtocolOptional.m_InitialBandwidth = 0xFFFFFFF;
        a = AddBenchHost(library, config);
        b = AddBenchHost(library, config);
        NetworkError error = NetworkError::Ok;
        atA = a && b ? a->Connect("127.0.0.1", b->GetHost()->GetPort(), 0, &error) : 0;
        uint8_t channel = 0;
        uint32_t size = 0;
        bool up = atA != 0;
        for (int side = 0; up && side < 2; ++side)
        {
            PYLNVirtualUserHost& host = side == 0 ? *a : *b;
            uint16_t id = 0;
            const uint32_t start = PYLNGetTime();
            NetworkEventType type = NetworkEventType::NoEvent;
            while (type != NetworkEventType::ConnectEvent && PYLNGetTime() - start < 3000)
                type = host.Receive(&id, &channel, buffer.data(), uint32_t(buffer.size()), &size, &error);
            up = type == NetworkEventType::ConnectEvent;
            if (side == 1)
                atB = id;
        }
        if (!up)
            atA = atB = 0;
    }
    ~TwoHosts() { PYLNManager::Cleanup(); }
    bool IsUp() const { return atA != 0 && atB != 0; }
};

void BM_PYLNTwoHostsExchange(benchmark::State& state)
{
    TwoHosts hosts;
    if (!hosts.IsUp())
    {
        state.SkipWithError("the hosts did not connect");
        return;
    }
    PYLNVirtualUserHost* a = hosts.a;
    PYLNVirtualUserHost* b = hosts.b;
    std::vector<char>& buffer = hosts.buffer;
    NetworkError error = NetworkError::Ok;
    int64_t messages = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kExchangeBatch; ++i)
            a->Send(hosts.atA, 0, buffer.data(), kExchangeMessageSize, &error);
        a->RequestSendNow(hosts.atA, &error);
        int back = 0;
        for (int i = 0; i < kExchangeBatch; ++i)
        {
            uint16_t from = 0;
            if (!ReceiveOne(*b, &from, buffer))
                break;
            b->Send(hosts.atB, 0, buffer.data(), kExchangeMessageSize, &error);
            ++back;
        }
        b->RequestSendNow(hosts.atB, &error);
        for (int i = 0; i < back; ++i)
        {
            uint16_t from = 0;
            if (!ReceiveOne(*a, &from, buffer))
                break;
            messages += 2;
        }
    }
    if (messages != int64_t(state.iterations()) * 2 * kExchangeBatch)
        state.SkipWithError("a message was lost");
    state.SetItemsProcessed(messages);
}
BENCHMARK(BM_PYLNTwoHostsExchange)->UseRealTime()->Unit(benchmark::kMillisecond);

// One message in flight: each is sent, its send requested as a script's send
// does, and answered before the next goes.
void BM_PYLNTwoHostsOneInFlight(benchmark::State& state)
{
    TwoHosts hosts;
    if (!hosts.IsUp())
    {
        state.SkipWithError("the hosts did not connect");
        return;
    }
    std::vector<char>& buffer = hosts.buffer;
    NetworkError error = NetworkError::Ok;
    int64_t messages = 0;
    bool lost = false;
    for (auto _ : state)
    {
        for (int i = 0; i < kExchangeBatch && !lost; ++i)
        {
            uint16_t from = 0;
            hosts.a->Send(hosts.atA, 0, buffer.data(), kExchangeMessageSize, &error);
            hosts.a->RequestSendNow(hosts.atA, &error);
            lost = !ReceiveOne(*hosts.b, &from, buffer);
            hosts.b->Send(hosts.atB, 0, buffer.data(), kExchangeMessageSize, &error);
            hosts.b->RequestSendNow(hosts.atB, &error);
            lost = lost || !ReceiveOne(*hosts.a, &from, buffer);
            messages += 2;
        }
    }
    if (lost)
        state.SkipWithError("a message was lost");
    state.SetItemsProcessed(messages);
}
BENCHMARK(BM_PYLNTwoHostsOneInFlight)->UseRealTime()->Unit(benchmark::kMillisecond);

// Two bound loopback sockets that know each other's address.
struct RawSocketPair
{
    int32_t family = 0;
    UdpSocket first{CreateBoundUdpSocket("127.0.0.1", 0, &family)};
    UdpSocket second{CreateBoundUdpSocket("127.0.0.1", 0, &family)};
    sockaddr_storage toFirst = {};
    sockaddr_storage toSecond = {};
    int32_t length = 0;
    std::vector<uint8_t> data = std::vector<uint8_t>(kExchangeMessageSize, 'x');
    std::vector<uint8_t> in = std::vector<uint8_t>(2000);

    RawSocketPair()
    {
        length = ResolveNumericAddress("127.0.0.1", GetSocketPort(first.GetHandle()), &toFirst, sizeof(toFirst), family);
        ResolveNumericAddress("127.0.0.1", GetSocketPort(second.GetHandle()), &toSecond, sizeof(toSecond), family);
    }
    void SendTo(UdpSocket& socket, const sockaddr_storage& to)
    {
        socket.SendTo(data.data(), data.size(), reinterpret_cast<const sockaddr*>(&to), uint32_t(length));
    }
    void Receive(UdpSocket& socket)
    {
        const int32_t handle = socket.GetHandle();
        for (;;)
        {
            if (socket.RecvFrom(in.data(), in.size(), nullptr, nullptr) > 0)
                return;
            bool readable = false;
            WaitForReadableSockets(&handle, &readable, 1, 1000);
        }
    }
};

// The baseline of one in flight: the same datagrams between two bound
// loopback sockets, one sent and answered at a time.
void BM_PYLNRawUdpPingPongBaseline(benchmark::State& state)
{
    RawSocketPair pair;
    int64_t messages = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kExchangeBatch; ++i)
        {
            pair.SendTo(pair.first, pair.toSecond);
            pair.Receive(pair.second);
            pair.SendTo(pair.second, pair.toFirst);
            pair.Receive(pair.first);
            messages += 2;
        }
    }
    state.SetItemsProcessed(messages);
}
BENCHMARK(BM_PYLNRawUdpPingPongBaseline)->UseRealTime()->Unit(benchmark::kMillisecond);

// The baseline of 64 in flight: the first socket sends a batch of 64, the
// second sends each back as it arrives, the first takes the 64 answers.
void BM_PYLNRawUdpBatchBaseline(benchmark::State& state)
{
    RawSocketPair pair;
    int64_t messages = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kExchangeBatch; ++i)
            pair.SendTo(pair.first, pair.toSecond);
        for (int i = 0; i < kExchangeBatch; ++i)
        {
            pair.Receive(pair.second);
            pair.SendTo(pair.second, pair.toFirst);
        }
        for (int i = 0; i < kExchangeBatch; ++i)
            pair.Receive(pair.first);
        messages += 2 * kExchangeBatch;
    }
    state.SetItemsProcessed(messages);
}
BENCHMARK(BM_PYLNRawUdpBatchBaseline)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace PYLNBench
