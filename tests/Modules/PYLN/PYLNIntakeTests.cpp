// Routing of received datagrams at a host's intake: every connection id a
// peer or a relay writes is checked against the table before it is used.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/PYLN/PYLNIntake.h"
#include "Modules/PYLN/PYLNPacketFormat.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Each row gives the raw bytes and the whole expected outcome. A nonzero number in the first two
// bytes is the connection id of a user packet; zero there marks a system packet, whose type is
// byte 2.
TEST(PYLNIntake, RoutesOnlyToConnectionsTheTableHolds)
{
    using R = PYLNIntakeRoute;
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        PYLNIntakeRoute route;
        // 0 for routes that carry no connection id, dropped packets included, so a rejected id
        // such as 5 or 0xFFFF is not handed on.
        uint16_t connectionId;
        const char* console; // the line printed, or empty
    };
    // Highest connection index: 4.
    const Case cases[] = {
        {"five bytes", {0, 1, 0, 0, 0}, R::kDropped, 0, "Warning: Received packet has size less than Packet header, possible hack attack\n"},
        {"user packet", {0, 4, 0, 1, 0, 2}, R::kUserPacket, 4, ""},
        {"user packet past the table", {0, 5, 0, 1, 0, 2}, R::kDropped, 0, "Warning: wrong connectionId in received user packet\n"},
        {"relay answer to the host", {0, 0, 5, 0, 0, 0, 0, 7, 0, 7}, R::kRelayHostAnswer, 0, ""},
        {"relay answer to a connection", {0, 0, 5, 0, 0, 3, 0, 1, 0, 2}, R::kRelayConnectionAnswer, 3, ""},
        {"relay answer past the table", {0, 0, 5, 0, 0xFF, 0xFF, 0, 1, 0, 2}, R::kDropped, 0,
         "Log: malformed connection packet from relay come in, connection id is not in the allowed range\n"},
        {"relay answer of 11 bytes", {0, 0, 5, 0, 0, 3, 0, 1, 0, 2, 0}, R::kDropped, 0, "Log: malformed connection packet from relay come in\n"},
        {"relay disconnect", {0, 0, 6, 0, 0, 0}, R::kRelayDisconnect, 0, ""},
        {"broadcast", {0, 0, 9, 0, 0, 0}, R::kBroadcast, 0, ""},
        {"connect request", {0, 0, 1, 0, 1, 0x12, 0x34, 0, 9, 0, 0}, R::kConnectRequest, 0, ""},
        {"ping", {0, 0, 4, 0, 1, 0x12, 0x34, 0, 9, 0, 2}, R::kConnectionSystemPacket, 2, ""},
        {"ping past the table", {0, 0, 4, 0, 1, 0x12, 0x34, 0, 9, 0, 5}, R::kDropped, 0, "Warning: received system packet has wrong connection id\n"},
        {"ping to index 0", {0, 0, 3, 0, 1, 0x12, 0x34, 0, 9, 0, 0}, R::kDropped, 0, "Warning: received system packet has wrong connection id\n"},
        {"short system packet", {0, 0, 4, 0, 1, 0x12}, R::kDropped, 0, "Warning: received system packet is too short\n"},
    };
    // The checks do not stop the loop, so each row is tried and c.name tells which one failed.
    for (const Case& c : cases)
    {
        // A fresh capture per row keeps one row's warning out of the next; an empty expectation
        // means the packet must be routed silently.
        ScopedConsoleCapture console;
        // The 4 is the highest valid index, not a count: id 4 is accepted and id 5 is refused.
        const PYLNIntakeDecision decision = PYLNClassifyIntake(c.bytes.data(), c.bytes.size(), 4);
        EXPECT_EQ(decision.route, c.route) << c.name;
        EXPECT_EQ(decision.connectionId, c.connectionId) << c.name;
        EXPECT_EQ(console.Text(), std::string(c.console)) << c.name;
    }
}
} // namespace
