#pragma once
// The transport's 56-byte event record: a queued outgoing message, a
// received message, a state notice, or a worker event (a request naming a
// connection, or the notice that a host is going). Worker events come from
// the "Worker events allocator" and return to it once handled.
#include <cstdint>
#include "Modules/PYLN/PYLNList.h"

struct PYLNPacket;
class PYLNEventPool;

enum PYLNEventKind : uint8_t
{
    kPYLNEventRequest = 0,
    kPYLNEventHostRemoved = 1,
};

constexpr uint8_t kPYLNStateNoticeChannel = 255;
constexpr uint32_t kPYLNEventSize = 56;

struct PYLNEvent
{
    // Timer and queue links; m_Links.m_HostId is the event's host.
    PYLNListNode m_Links;
    PYLNPacket* m_Buffer = nullptr; // the packet or reassembled message, or none
    uint16_t m_DataPosition = 0;
    uint16_t m_DataLength = 0;
    uint16_t m_SessionId = 0;
    uint16_t m_ConnectionId = 0; // 0 for broadcast
    uint8_t m_HostGeneration = 0;
    uint8_t m_FragmentId = 0; // or the sequence number
    uint8_t m_FragmentCount = 0;
    uint8_t m_FragmentIndex = 0;
    uint8_t m_Combined = 0;
    uint8_t m_ChannelId = 0; // kPYLNStateNoticeChannel marks a state notice
    uint8_t m_Origin = 0; // 1: the worker events allocator; 0: the virtual user host's pools
    uint8_t m_Kind = kPYLNEventRequest;
    PYLNEventPool* m_Pool = nullptr; // the host pool it counts against, or none

    uint32_t GetHostId() const { return m_Links.m_HostId; }
};
static_assert(sizeof(PYLNEvent) <= kPYLNEventSize, "an event is 56 bytes at most");
