/*
 * Packs outgoing messages into one packet buffer in two phases, behind room left for the packet's
 * header. Place either writes an individually acknowledged message at once or only books its bytes
 * in m_Remaining and keeps it pending. Finish then frames what is pending, unreliable messages
 * first and the reliable ones after them in one block under a single id. Both phases take ids from
 * the same counter, reached through a pointer, and record in m_Ranges which bytes of the packet
 * each id covers.
 */
#include "Modules/PYLN/PYLNPacketAssembler.h"
#include <cstring>
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNPacketFormat.h"

using namespace PYLNPacketFormat;

namespace
{
// Such a message gets its own reliable id and range instead of joining the block that Finish
// builds. Within a shared order group this applies only to reliable types.
bool IsIndividuallyAcknowledged(const PYLNOutgoingMessage& message, uint8_t flags)
{
    return (flags & kQosAllCost) || (message.inSharedOrderGroup && (flags & kQosReliable));
}

bool IsFragmentOfMany(const PYLNOutgoingMessage& message)
{
    return message.fragmentCount > 1;
}
} // namespace

// Clamping the length to the capacity keeps the unsigned m_Remaining from wrapping when the header
// is larger than the buffer. m_Remaining is computed from m_Length, so m_Length must be declared
// before it. The header bytes are skipped here, not written.
PYLNPacketAssembler::PYLNPacketAssembler(uint8_t* packet, uint32_t capacity, uint32_t headerSize, uint8_t* sendCounters,
                                         uint32_t channelCount, uint16_t* reliableIdCounter)
    : m_Packet(packet)
    , m_Capacity(capacity)
    , m_Length(headerSize < capacity ? headerSize : capacity)
    , m_Remaining(capacity - m_Length)
    , m_SendCounters(sendCounters)
    , m_ChannelCount(channelCount)
    , m_ReliableIdCounter(reliableIdCounter)
{
    m_PendingOfChannel.resize_filled(channelCount, -1);
}

// A false result leaves the assembler as it was, since each check comes before the first change on
// its path.
bool PYLNPacketAssembler::Place(const PYLNOutgoingMessage& message)
{
    if (message.channelId >= m_ChannelCount || message.length > kMaxMessageLength)
        return false;
    const QosTypeInfo& info = GetQosTypeInfo(message.qos);
    const bool reliable = (info.flags & kQosReliable) != 0;
    if (IsIndividuallyAcknowledged(message, info.flags))
    {
        // The two extra bytes are the id, which counts as part of the message's length. With a
        // payload of 10 and a one-byte length field, l is 12 and the message takes 14 bytes with
        // its channel byte.
        const uint32_t l = message.length + 2;
        const uint32_t f = MessageLengthFieldSize(l);
        if (f == 0 || l + f >= m_Remaining)
            return false;
        m_Remaining -= l + f + 1;
        uint8_t* at = m_Packet + m_Length;
        const uint32_t offset = m_Length;
        *at++ = message.channelId;
        at += WriteMessageLength(at, f, l);
        const uint16_t id = ++*m_ReliableIdCounter;
        WriteU16BE(at, id);
        memcpy(at + 2, message.payload, message.length);
        m_Length += 1 + f + l;
        m_Ranges.push_back({id, offset, 1 + f + l});
        return true;
    }
    uint32_t cost = info.headerSize + message.length;
    if (reliable)
    {
        // The reliable message that opens the block is charged more than those that follow,
        // because the block's header is written once for all of them.
        cost += m_HasReliable ? 1 : 4;
    }
    else
        cost += 3;
    const int32_t pendingIndex = m_PendingOfChannel[message.channelId];
    const bool combinable = !IsFragmentOfMany(message) && !(info.flags & kQosFragmented) && !message.inSharedOrderGroup;
    if (combinable && pendingIndex >= 0 && (info.flags & kQosStateUpdate))
    {
        // The newer state replaces the pending one; only its growth must fit.
        Pending& pending = m_Pending[pendingIndex];
        // A shorter state gives no bytes back: replacing 10 bytes by 14 takes 4 more, replacing 10
        // by 6 takes none.
        const uint32_t growth = message.length > pending.first.length ? message.length - pending.first.length : 0;
        if (growth > m_Remaining)
            return false;
        m_Remaining -= growth;
        pending.first = message;
        return true;
    }
    if (combinable && pendingIndex >= 0 && !(info.flags & kQosStateUpdate))
    {
        const uint32_t taken = message.length + MessageLengthFieldSize(message.length);
        if (taken > m_Remaining)
            return false;
        m_Remaining -= taken;
        Pending& pending = m_Pending[pendingIndex];
        // Joined messages form a list linked by index, in the order placed. Indices stay valid
        // when m_Subs grows, where pointers would not.
        m_Subs.push_back({message, -1});
        const int32_t sub = int32_t(m_Subs.size() - 1);
        if (pending.lastSub >= 0)
            m_Subs[pending.lastSub].next = sub;
        else
            pending.firstSub = sub;
        pending.lastSub = sub;
        return true;
    }
    const bool firstOfChannel = pendingIndex < 0 && !message.inSharedOrderGroup && !IsFragmentOfMany(message) && !(info.flags & kQosStateUpdate);
    if (firstOfChannel)
        cost += 1;
    if (cost > m_Remaining)
        return false;
    m_Remaining -= cost;
    if (reliable)
        m_HasReliable = true;
    m_Pending.push_back({message, -1, -1, reliable});
    // Fragments and messages of a shared order group are not registered, so no later message can
    // join or replace them.
    if (combinable)
        m_PendingOfChannel[message.channelId] = int32_t(m_Pending.size() - 1);
    return true;
}

uint32_t PYLNPacketAssembler::Frame(uint8_t* out, uint8_t* end, const Pending& pending)
{
    const PYLNOutgoingMessage& message = pending.first;
    const uint8_t flags = GetQosTypeInfo(message.qos).flags;
    const bool combined = pending.firstSub >= 0;
    uint8_t header[3];
    uint32_t headerSize = 0;
    if (flags & kQosFragmented)
    {
        header[0] = message.fragmentId;
        header[1] = IsFragmentOfMany(message) ? message.fragmentIndex : 0;
        header[2] = IsFragmentOfMany(message) ? message.fragmentCount : 1;
        headerSize = 3;
    }
    else if (flags & (kQosSequenced | kQosStateUpdate))
    {
        // The number is taken at framing time, so a replaced state uses none and joined messages
        // share one. The 8-bit counter wraps from 255 to 0.
        header[0] = ++m_SendCounters[message.channelId];
        headerSize = 1;
    }
    uint32_t inner = headerSize + message.length;
    if (combined)
    {
        inner += MessageLengthFieldSize(message.length);
        for (int32_t s = pending.firstSub; s >= 0; s = m_Subs[s].next)
            inner += MessageLengthFieldSize(m_Subs[s].message.length) + m_Subs[s].message.length;
    }
    const uint32_t framing = WriteMessageHeader(out, size_t(end - out), message.channelId, inner, combined);
    if (framing == 0 || inner > uint32_t(end - out) - framing)
        return 0;
    uint8_t* at = out + framing;
    memcpy(at, header, headerSize);
    at += headerSize;
    // Once messages are joined the first needs its own length too, as the outer header gives only
    // the total.
    if (combined)
        at += WriteMessageLength(at, 2, message.length);
    memcpy(at, message.payload, message.length);
    at += message.length;
    for (int32_t s = pending.firstSub; s >= 0; s = m_Subs[s].next)
    {
        const PYLNOutgoingMessage& sub = m_Subs[s].message;
        at += WriteMessageLength(at, 2, sub.length);
        memcpy(at, sub.payload, sub.length);
        at += sub.length;
    }
    return uint32_t(at - out);
}

uint32_t PYLNPacketAssembler::Finish()
{
    uint8_t* const end = m_Packet + m_Capacity;
    for (const Pending& pending : m_Pending)
    {
        if (!pending.reliable)
            m_Length += Frame(m_Packet + m_Length, end, pending);
    }
    if (m_HasReliable)
    {
        // The block's header goes in front once its inner length is known:
        // write the messages after room for the largest header, then move them.
        const uint32_t blockStart = m_Length;
        constexpr uint32_t kMaxBlockHeader = 5;
        uint32_t inner = 0;
        for (const Pending& pending : m_Pending)
        {
            // The test keeps the write position from passing the end, because Frame computes its
            // room as an unsigned difference.
            if (pending.reliable && blockStart + kMaxBlockHeader + inner <= m_Capacity)
                inner += Frame(m_Packet + blockStart + kMaxBlockHeader + inner, end, pending);
        }
        const uint16_t id = ++*m_ReliableIdCounter;
        uint8_t header[kMaxBlockHeader];
        const uint32_t headerSize = WriteReliableBlockHeader(header, sizeof(header), id, inner);
        if (headerSize != 0)
        {
            // With a 4-byte header the messages move down one byte. Source and destination
            // overlap, so memcpy would not do.
            memmove(m_Packet + blockStart + headerSize, m_Packet + blockStart + kMaxBlockHeader, inner);
            memcpy(m_Packet + blockStart, header, headerSize);
            m_Length = blockStart + headerSize + inner;
            m_Ranges.push_back({id, blockStart, headerSize + inner});
        }
    }
    m_Pending.clear();
    m_Subs.clear();
    for (int32_t& pending : m_PendingOfChannel)
        pending = -1;
    m_HasReliable = false;
    return m_Length;
}
