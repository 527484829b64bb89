#pragma once
// How a user's message is cut for its channel before it is queued: the
// size limit of a channel without fragmentation, and the fragments of a
// fragmented one (FragmentSize bytes each, the last takes the rest).
#include <cstdint>
#include "Modules/PYLN/PYLNNetworkError.h"

struct PYLNSendPlan
{
    NetworkError error = NetworkError::Ok;
    uint32_t fragmentCount = 1; // 1 for a channel without fragmentation
    uint32_t fragmentSize = 0; // bytes of every fragment but the last
    uint32_t lastFragmentSize = 0;
};

struct PYLNSendChannel
{
    uint16_t channelId = 0;
    uint16_t connectionId = 0;
    uint8_t qosFlags = 0;
    bool inSharedOrderGroup = false;
    uint16_t packetSize = 1500;
    uint16_t fragmentSize = 500;
    uint16_t maxSentMessageQueueSize = 1024;
};

// length: 1 to 0xFFF7 (the manager refuses others). freePlaces: the free
// places of the connection's outgoing queue. Refusals log their warning.
PYLNSendPlan PYLNPlanSend(const PYLNSendChannel& channel, uint32_t length, uint32_t freePlaces);
