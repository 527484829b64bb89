#pragma once
// Where a datagram that reached a host's socket goes, decided on the network
// thread before any worker sees it. Every connection id read from the wire is
// checked against the host's connection table here, so that no later step
// indexes the table with a value a peer chose.
#include <cstddef>
#include <cstdint>

enum class PYLNIntakeRoute : uint8_t
{
    kDropped, // malformed or naming no connection; its warning is printed
    kUserPacket, // to the worker of the connection
    kConnectRequest, // types 1 and 2: takes a free slot
    kConnectionSystemPacket, // disconnect, ping and the rest: to the worker of the connection
    kRelayHostAnswer, // the relay server's answer to the host's registration
    kRelayConnectionAnswer, // to the worker of the connection
    kRelayDisconnect,
    kBroadcast,
};

struct PYLNIntakeDecision
{
    PYLNIntakeRoute route = PYLNIntakeRoute::kDropped;
    uint16_t connectionId = 0; // the connection routed to, 1 to the highest index
};

// highestConnection: the host's highest connection index (index 0 is never a
// connection).
PYLNIntakeDecision PYLNClassifyIntake(const uint8_t* data, size_t size, uint16_t highestConnection);
