#pragma once
// Calls of the networking package as scripts make them, inside the test
// domain, so raised errors come back as exception names and messages.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "managed/corlib/CorlibEncoding.h"
#include "managed/networking/NetworkingTypes.h"
#include "Platform/Kavex/KavexApi.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace QuarnEngine::Networking
{
struct TransportLayer;
}

namespace NetworkingTests
{
namespace Net = QuarnEngine::Networking;

// The exception's class name and message ("" when none), after running the
// body under the runtime's invoke, as a script's call would.
struct Raised
{
    std::string exception;
    std::string message;
};
Raised RunManaged(const std::function<void()>& body);

inline Net::ByteArray* Bytes(size_t length, uint8_t fill = 0)
{
    auto* array = static_cast<Net::ByteArray*>(KavexArrayNew(gKavexClassSlot<uint8_t>, length));
    if (length)
        memset(array->Data(), fill, length);
    return array;
}

// A transport that records what is sent and refuses sends with the error set.
struct SentPacket
{
    int32_t channel;
    std::vector<uint8_t> bytes;
    int32_t connection = -1;
};
// One event the recording transport hands out from its host's queue.
struct QueuedEvent
{
    int32_t event;
    uint8_t error = 0;
    int32_t connection = 1;
    int32_t channel = 0;
    std::vector<uint8_t> bytes = {};
};
struct RecordingTransport
{
    static std::vector<SentPacket> sent;
    static uint8_t sendError;
    static int32_t disconnects;
    // The calls of the transport's start, stop, hosts and connects, in order
    // ("init", "shutdown", "remove 3", "host 0", "simulated host 9 90 0",
    // "connect 127.0.0.1:7777", "simulated connect 10 30 10 30").
    static std::vector<std::string> calls;
    // What ReceiveFromHost answers, first to last; "nothing" when empty.
    static std::vector<QueuedEvent> events;
    static int32_t receives;
    // The id a host creation answers (each host one more).
    static int32_t nextHostId;
    // The end-point connect's answer, or that it raises.
    static int32_t endPointConnectionId;
    static bool endPointConnectRaises;
    // Whether the transport reports itself started.
    static bool started;
    // The error a relay connect reports.
    static uint8_t relayError;
    // What GetBroadcastConnectionMessage and Info answer, one per broadcast
    // event, first to last.
    struct HeardBroadcast
    {
        std::string address;
        std::vector<uint8_t> payload;
        uint8_t error = 0;
        int32_t size = -1; // the payload's size when -1
    };
    static std::vector<HeardBroadcast> broadcasts;
    // Broadcast payloads longer than this are refused with MessageTooLong.
    static constexpr int32_t kMaxBroadcastSize = 1400;
    // Makes it the active transport, cleared.
    static void Install();
    static void Remove();
};

// The next event of the transport's host other than "nothing", waiting up to
// 5 s (then "nothing").
int32_t NextTransportEvent(Net::TransportLayer* layer, int32_t host, int32_t& connection, int32_t& channel, Net::ByteArray* buffer,
                           int32_t& received);

class NetworkingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        Net::LogFilter::set_currentLogLevel(2);
    }
    void TearDown() override { Net::LogFilter::set_currentLogLevel(2); }
};
} // namespace NetworkingTests
