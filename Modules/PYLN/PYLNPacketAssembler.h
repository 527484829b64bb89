#pragma once
// Filling one user packet from a connection's queued messages: each message
// is placed if its cost fits the space left, messages of one channel are
// combined, a state update replaces the one pending before it, individually
// acknowledged messages are written at once, and finishing the packet
// writes the unreliable messages and then one reliable block holding every
// reliable one. Reliable ids come from the connection's counter; the caller
// keeps what it must resend (the ranges listed in GetReliableRanges).
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

struct PYLNOutgoingMessage
{
    uint8_t channelId = 0;
    uint8_t qos = 0; // QosType
    bool inSharedOrderGroup = false; // the order header leads the payload
    const uint8_t* payload = nullptr;
    uint32_t length = 0;
    // Fragments of a message of more than one fragment: id, index, count.
    uint8_t fragmentId = 0;
    uint8_t fragmentIndex = 0;
    uint8_t fragmentCount = 0; // 0 or 1: a whole message
};

// A reliable id and the bytes it covers in the packet (a block, or an
// individually acknowledged message).
struct PYLNReliableRange
{
    uint16_t reliableId;
    uint32_t offset;
    uint32_t size;
};

class PYLNPacketAssembler
{
public:
    // packet: capacity bytes, of which headerSize are the user header;
    // sendCounters: the connection's per-channel sequence counters (one per
    // channel id), reliableIdCounter: its reliable id counter.
    PYLNPacketAssembler(uint8_t* packet, uint32_t capacity, uint32_t headerSize, uint8_t* sendCounters, uint32_t channelCount,
                        uint16_t* reliableIdCounter);

    // False when it does not fit the space left (it waits for the next packet).
    bool Place(const PYLNOutgoingMessage& message);
    // Writes what is pending; the packet's length.
    uint32_t Finish();

    uint32_t GetRemaining() const { return m_Remaining; }
    const dynamic_array<PYLNReliableRange>& GetReliableRanges() const { return m_Ranges; }

private:
    struct Pending
    {
        PYLNOutgoingMessage first;
        int32_t firstSub; // further sub-messages, linked through m_Subs; -1 none
        int32_t lastSub;
        bool reliable;
    };
    struct Sub
    {
        PYLNOutgoingMessage message;
        int32_t next;
    };
    // Writes the message with its framing at out (room: end - out); 0 when it does not fit.
    uint32_t Frame(uint8_t* out, uint8_t* end, const Pending& pending);

    uint8_t* m_Packet;
    uint32_t m_Capacity;
    uint32_t m_Length;
    uint32_t m_Remaining;
    uint8_t* m_SendCounters;
    uint32_t m_ChannelCount;
    uint16_t* m_ReliableIdCounter;
    bool m_HasReliable = false;
    dynamic_array<int32_t> m_PendingOfChannel{kMemNetwork}; // index in m_Pending, -1 none
    dynamic_array<Pending> m_Pending{kMemNetwork};
    dynamic_array<Sub> m_Subs{kMemNetwork};
    dynamic_array<PYLNReliableRange> m_Ranges{kMemNetwork};
};
