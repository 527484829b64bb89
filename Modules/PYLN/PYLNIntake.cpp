/*
 * Sorts one datagram by its leading bytes into a route, without changing any state. A non-zero
 * 16-bit id at the front means user data for that connection; zero means a system packet, whose
 * third byte picks out the relay and broadcast types before the common system header is read for
 * the rest.
 */
#include "Modules/PYLN/PYLNIntake.h"
#include "Modules/PYLN/PYLNPacketFormat.h"
#include "Runtime/Utilities/LogAssert.h"

using namespace PYLNPacketFormat;

namespace
{
// The id stays 0 for routes that name no connection.
PYLNIntakeDecision Route(PYLNIntakeRoute route, uint16_t connectionId = 0)
{
    PYLNIntakeDecision decision;
    decision.route = route;
    decision.connectionId = connectionId;
    return decision;
}

bool IsConnection(uint16_t id, uint16_t highestConnection)
{
    return id != 0 && id <= highestConnection;
}
} // namespace

PYLNIntakeDecision PYLNClassifyIntake(const uint8_t* data, size_t size, uint16_t highestConnection)
{
    // Comes before any read of data, so a datagram of this size or less is dropped with its bytes
    // unread.
    if (size <= kMaxDroppedPacketSize)
    {
        ConsolePrintf("Warning: Received packet has size less than Packet header, possible hack attack\n");
        return Route(PYLNIntakeRoute::kDropped);
    }
    const uint16_t first = ReadU16BE(data);
    if (first != 0)
    {
        // With a highest connection of 10, leading bytes 00 07 give user data for connection 7,
        // while 00 0B gives 11 and is dropped.
        if (first > highestConnection)
        {
            ConsolePrintf("Warning: wrong connectionId in received user packet\n");
            return Route(PYLNIntakeRoute::kDropped);
        }
        return Route(PYLNIntakeRoute::kUserPacket, first);
    }
    switch (data[2])
    {
        case kRelayConnect:
        {
            RelayConnectAnswerPacket answer;
            if (!ReadRelayConnectAnswer(data, size, answer))
                return Route(PYLNIntakeRoute::kDropped);
            // Tested before the range check: id 0 marks the answer to the host itself, not to one
            // of its connections.
            if (answer.connectionId == 0)
                return Route(PYLNIntakeRoute::kRelayHostAnswer);
            if (answer.connectionId > highestConnection)
            {
                ConsolePrintf("Log: malformed connection packet from relay come in, connection id is not in the allowed range\n");
                return Route(PYLNIntakeRoute::kDropped);
            }
            return Route(PYLNIntakeRoute::kRelayConnectionAnswer, answer.connectionId);
        }
        case kRelayDisconnect:
            return Route(PYLNIntakeRoute::kRelayDisconnect);
        case kBroadcastDiscovery:
            return Route(PYLNIntakeRoute::kBroadcast);
        default:
            break;
    }
    PeerSystemHeader header;
    if (!ReadPeerSystemHeader(data, size, header))
        return Route(PYLNIntakeRoute::kDropped);
    if (header.type == kConnectRequest || header.type == kRelayConnectRequest)
    {
        // Only the upper bound is checked, so a request with receiver id 0 passes, unlike the
        // other system packets below. The decision carries no id, because the request has yet to
        // get its slot.
        if (header.receiverConnectionId > highestConnection)
        {
            ConsolePrintf("Warning: received system packet has wrong connection id\n");
            return Route(PYLNIntakeRoute::kDropped);
        }
        return Route(PYLNIntakeRoute::kConnectRequest);
    }
    // Index 0 is no connection: a packet naming it names none.
    if (!IsConnection(header.receiverConnectionId, highestConnection))
    {
        ConsolePrintf("Warning: received system packet has wrong connection id\n");
        return Route(PYLNIntakeRoute::kDropped);
    }
    return Route(PYLNIntakeRoute::kConnectionSystemPacket, header.receiverConnectionId);
}
