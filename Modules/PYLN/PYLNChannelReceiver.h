#pragma once
// The receive side of one channel of a connection, on the worker that owns
// it: a message item from the packet parser has its channel header read and
// goes through what its QoS type asks (duplicate filter of individually
// acknowledged messages, newest state only, in-order or newest-only
// sequencing, reassembly of fragments) before it reaches the sink.
#include <atomic>
#include <cstdint>
#include "Modules/PYLN/PYLNChannelWindows.h"
#include "Modules/PYLN/PYLNEvent.h"
#include "Modules/PYLN/PYLNPacketFormat.h"

class PYLNReceivedReliableWindow;

// What a state-update channel tells the user: a notice that a newer state
// waits in the channel's latest-state slot. displaced: the older state it
// replaced (its buffer is released and its record may become the notice), or null.
class IPYLNStateNoticeSink
{
public:
    virtual void PostStateNotice(PYLNEvent* displaced) = 0;

protected:
    ~IPYLNStateNoticeSink() = default;
};

// The receive side of a shared order group: its reliable members' messages
// are delivered in group order, its unreliable members' only while they
// belong to the newest delivered reliable message and do not go back.
class PYLNSharedOrderGroup
{
public:
    PYLNSharedOrderGroup() : m_Order(128) {}
    PYLNSharedOrderGroup(const PYLNSharedOrderGroup&) = delete;
    PYLNSharedOrderGroup& operator=(const PYLNSharedOrderGroup&) = delete;

    void ReceiveReliable(uint8_t groupSequence, PYLNEvent* message, IPYLNChannelSink& sink);
    void ReceiveUnreliable(uint8_t groupSequence, uint16_t subSequence, PYLNEvent* message, IPYLNChannelSink& sink);
    uint8_t GetLastDelivered() const { return m_LastDelivered; }
    void Reset(IPYLNChannelSink& sink);

private:
    PYLNOrderWindow m_Order;
    uint8_t m_LastDelivered = 0;
    uint16_t m_LastSubSequence = 0;
};

class PYLNChannelReceiver
{
public:
    // flags: the QoS type's flags; windowSize: PYLNChannelWindowSize of the
    // connection's AcksType; group: the shared order group the channel
    // belongs to (an Unreliable or Reliable channel), or null.
    PYLNChannelReceiver(uint8_t channelId, uint8_t flags, uint32_t windowSize, PYLNSharedOrderGroup* group = nullptr);
    PYLNChannelReceiver(const PYLNChannelReceiver&) = delete;
    PYLNChannelReceiver& operator=(const PYLNChannelReceiver&) = delete;

    enum class Result
    {
        kHandled, // delivered, held or dropped as its type asks
        kNewReliableId, // an individually acknowledged id seen for the first time
        kMalformed, // shorter than its channel header: dropped
    };
    // event: the message's record, holding the item's bytes (m_DataPosition
    // and m_DataLength, relative to messages); it moves past the channel
    // header. reliable: the connection's received reliable window.
    Result Receive(const uint8_t* messages, const PYLNMessageItem& item, PYLNEvent* event, PYLNReceivedReliableWindow& reliable,
                   IPYLNChannelSink& sink, IPYLNStateNoticeSink& notices)
    {
        // Plain and reliable channels outside groups read no channel header.
        if (m_Plain)
        {
            event->m_ChannelId = m_ChannelId;
            event->m_Combined = item.combined ? 1 : 0;
            event->m_DataLength = uint16_t(item.length);
            sink.Deliver(event);
            return Result::kHandled;
        }
        return ReceiveWithHeader(messages, item, event, reliable, sink, notices);
    }

    // The newest received state, taken by the user side.
    PYLNEvent* TakeLatestState() { return m_LatestReceived.exchange(nullptr, std::memory_order_acq_rel); }
    uint8_t GetFlags() const { return m_Flags; }
    // Hands every held message to the sink and starts afresh (the group is
    // reset by its owner).
    void Reset(IPYLNChannelSink& sink);

private:
    Result ReceiveWithHeader(const uint8_t* messages, const PYLNMessageItem& item, PYLNEvent* event, PYLNReceivedReliableWindow& reliable,
                             IPYLNChannelSink& sink, IPYLNStateNoticeSink& notices);

    uint8_t m_ChannelId;
    bool m_Plain;
    uint8_t m_Flags;
    uint8_t m_LastReceivedSequence = 0;
    PYLNSharedOrderGroup* m_Group;
    std::atomic<PYLNEvent*> m_LatestReceived{nullptr};
    PYLNOrderWindow m_Order;
    PYLNReassembly m_Reassembly;
};
