#include "Modules/PYLN/PYLNChannelReceiver.h"
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNEvent.h"
#include "Modules/PYLN/PYLNPacketFormat.h"
#include "Modules/PYLN/PYLNReliability.h"

namespace
{
uint32_t RingSize(uint8_t flags, uint8_t wanted, uint32_t windowSize)
{
    // Only the channels that use a ring get one of full size.
    return (flags & wanted) == wanted ? windowSize : 1u;
}

// Counts each reliable message the group's order window lets go.
struct GroupDelivery : IPYLNChannelSink
{
    GroupDelivery(IPYLNChannelSink& next, uint8_t& lastDelivered, uint16_t& lastSubSequence)
        : m_Next(next), m_LastDelivered(lastDelivered), m_LastSubSequence(lastSubSequence)
    {
    }
    void Deliver(PYLNEvent* message) override
    {
        ++m_LastDelivered;
        m_LastSubSequence = 0;
        m_Next.Deliver(message);
    }
    void DeliverFragments(PYLNEvent* const* fragments, uint32_t count) override { m_Next.DeliverFragments(fragments, count); }
    void Drop(PYLNEvent* message) override { m_Next.Drop(message); }

    IPYLNChannelSink& m_Next;
    uint8_t& m_LastDelivered;
    uint16_t& m_LastSubSequence;
};
} // namespace

void PYLNSharedOrderGroup::ReceiveReliable(uint8_t groupSequence, PYLNEvent* message, IPYLNChannelSink& sink)
{
    GroupDelivery delivery(sink, m_LastDelivered, m_LastSubSequence);
    m_Order.Receive(groupSequence, message, delivery);
}

void PYLNSharedOrderGroup::ReceiveUnreliable(uint8_t groupSequence, uint16_t subSequence, PYLNEvent* message, IPYLNChannelSink& sink)
{
    if (groupSequence != m_LastDelivered || PYLNSequence::IsNewer16(m_LastSubSequence, subSequence))
    {
        sink.Drop(message);
        return;
    }
    m_LastSubSequence = subSequence;
    sink.Deliver(message);
}

void PYLNSharedOrderGroup::Reset(IPYLNChannelSink& sink)
{
    m_Order.Reset(sink);
    m_LastDelivered = 0;
    m_LastSubSequence = 0;
}

PYLNChannelReceiver::PYLNChannelReceiver(uint8_t channelId, uint8_t flags, uint32_t windowSize, PYLNSharedOrderGroup* group)
    : m_ChannelId(channelId)
    , m_Plain((flags & ~kQosReliable) == 0 && group == nullptr)
    , m_Flags(flags)
    , m_Group(group)
    , m_Order((flags & (kQosSequenced | kQosFragmented)) == kQosSequenced && (flags & kQosReliable) ? windowSize : 1u)
    , m_Reassembly(RingSize(flags, kQosFragmented, windowSize), (flags & kQosSequenced) != 0, (flags & kQosReliable) != 0)
{
}

PYLNChannelReceiver::Result PYLNChannelReceiver::ReceiveWithHeader(const uint8_t* messages, const PYLNMessageItem& item, PYLNEvent* event,
                                                                   PYLNReceivedReliableWindow& reliable, IPYLNChannelSink& sink,
                                                                   IPYLNStateNoticeSink& notices)
{
    const uint8_t* at = messages + item.position;
    uint32_t length = item.length;
    auto consume = [&](uint32_t bytes) {
        at += bytes;
        length -= bytes;
        event->m_DataPosition = uint16_t(event->m_DataPosition + bytes);
        event->m_DataLength = uint16_t(length);
    };
    event->m_ChannelId = m_ChannelId;
    event->m_Combined = item.combined ? 1 : 0;
    event->m_DataLength = uint16_t(length);

    Result result = Result::kHandled;
    if ((m_Flags & kQosAllCost) || (m_Group && (m_Flags & kQosReliable)))
    {
        if (length < 2)
        {
            sink.Drop(event);
            return Result::kMalformed;
        }
        const PYLNReceivedReliableWindow::Result seen = reliable.Receive(PYLNPacketFormat::ReadU16BE(at));
        consume(2);
        if (seen != PYLNReceivedReliableWindow::Result::kNew)
        {
            sink.Drop(event);
            return Result::kHandled;
        }
        result = Result::kNewReliableId;
    }
    if (m_Group)
    {
        const uint32_t headerSize = (m_Flags & kQosReliable) ? 1u : 3u;
        if (length < headerSize)
        {
            sink.Drop(event);
            return Result::kMalformed;
        }
        const uint8_t groupSequence = at[0];
        const uint16_t subSequence = headerSize == 3 ? PYLNPacketFormat::ReadU16BE(at + 1) : 0;
        consume(headerSize);
        if (headerSize == 1)
            m_Group->ReceiveReliable(groupSequence, event, sink);
        else
            m_Group->ReceiveUnreliable(groupSequence, subSequence, event, sink);
        return result;
    }
    if (m_Flags & kQosFragmented)
    {
        const uint32_t headerSize = item.combined ? 1u : 3u;
        if (length < headerSize)
        {
            sink.Drop(event);
            return Result::kMalformed;
        }
        event->m_FragmentId = at[0];
        event->m_FragmentIndex = item.combined ? 0 : at[1];
        event->m_FragmentCount = item.combined ? 1 : at[2];
        consume(headerSize);
        m_Reassembly.Receive(event, sink);
        return result;
    }
    if (m_Flags & (kQosStateUpdate | kQosSequenced))
    {
        if (length < 1)
        {
            sink.Drop(event);
            return Result::kMalformed;
        }
        const uint8_t sequence = at[0];
        consume(1);
        event->m_FragmentId = sequence;
        if ((m_Flags & kQosSequenced) && (m_Flags & kQosReliable))
        {
            m_Order.Receive(sequence, event, sink);
            return result;
        }
        // State updates and unreliable sequenced messages: the newest only.
        if (!PYLNSequence::IsNewer8(sequence, m_LastReceivedSequence))
        {
            sink.Drop(event);
            return result;
        }
        m_LastReceivedSequence = sequence;
        if (m_Flags & kQosStateUpdate)
        {
            PYLNEvent* displaced = m_LatestReceived.exchange(event, std::memory_order_acq_rel);
            notices.PostStateNotice(displaced);
            return result;
        }
    }
    sink.Deliver(event);
    return result;
}

void PYLNChannelReceiver::Reset(IPYLNChannelSink& sink)
{
    if (PYLNEvent* held = m_LatestReceived.exchange(nullptr, std::memory_order_acq_rel))
        sink.Drop(held);
    m_Order.Reset(sink);
    m_Reassembly.Reset(sink);
    m_LastReceivedSequence = 0;
}
