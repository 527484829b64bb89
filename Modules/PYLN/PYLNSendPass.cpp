/*
 * Fills packets from the outgoing queue as far as the rate bucket, the sent window and the buffer
 * pools allow. Run repeats FillOne while a message is left over; FillOne takes messages through
 * PrepareCurrent, lets the assembler frame them, then passes the framed reliable bytes to
 * KeepOutstanding before SendFilled gives the packet away. Resend appends those kept bytes to the
 * same m_Packet that FillOne continues, and ApplyAcknowledgements releases them. The packet being
 * filled and the current message survive between calls, so held-back work resumes where it
 * stopped.
 */
#include "Modules/PYLN/PYLNSendPass.h"
#include <cstring>
#include <new>
#include "Modules/PYLN/PYLNConfig.h"
#include "Modules/PYLN/PYLNConnectionParts.h"
#include "Modules/PYLN/PYLNEvent.h"
#include "Modules/PYLN/PYLNMessageBus.h"
#include "Modules/PYLN/PYLNPacketAssembler.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Modules/PYLN/PYLNSendPass";
// A packet with less room than this goes out as it is.
constexpr uint32_t kMinUsefulRoom = 5;

bool IsLastFragment(const PYLNEvent& message)
{
    return message.m_FragmentCount <= 1 || message.m_FragmentIndex + 1u == message.m_FragmentCount;
}
} // namespace

PYLNSendPass::PYLNSendPass(const PYLNSendSettings& settings, const uint8_t* channelQos, const uint8_t* inSharedOrderGroup,
                           uint32_t channelCount, PYLNSendRateBucket& bucket, IPYLNSendLink& link)
    : m_Settings(settings), m_Bucket(bucket), m_Link(link)
{
    m_ChannelQos.resize_filled(channelCount, 0);
    memcpy(m_ChannelQos.data(), channelQos, channelCount);
    m_InGroup.resize_filled(channelCount, 0);
    if (inSharedOrderGroup)
        memcpy(m_InGroup.data(), inSharedOrderGroup, channelCount);
    m_SendCounters.resize_filled(channelCount, 0);
    // Without a window, messages on reliable channels are still sent, but nothing is kept for
    // resending.
    if (settings.acksType >= 1 && settings.acksType <= 4)
        m_Window = new (AllocateMemory(sizeof(PYLNSentReliableWindow), alignof(PYLNSentReliableWindow), kMemNetwork, 0, kSourceFile, __LINE__))
            PYLNSentReliableWindow(settings.acksType);
}

PYLNSendPass::~PYLNSendPass()
{
    // Reset needs the window to reach the outstanding messages and the link to take them back, so
    // it runs first and the link has to outlive this object.
    Reset();
    if (m_Window)
    {
        m_Window->~PYLNSentReliableWindow();
        FreeMemory(m_Window, kMemNetwork);
    }
}

bool PYLNSendPass::IsReliable(uint8_t channelId) const
{
    return channelId < m_ChannelQos.size() && (GetQosTypeInfo(m_ChannelQos[channelId]).flags & kQosReliable);
}

bool PYLNSendPass::IsIndividuallyAcknowledged(uint8_t channelId) const
{
    if (channelId >= m_ChannelQos.size())
        return false;
    const uint8_t flags = GetQosTypeInfo(m_ChannelQos[channelId]).flags;
    return (flags & kQosAllCost) || (m_InGroup[channelId] && (flags & kQosReliable));
}

uint32_t PYLNSendPass::ComputeResendDelay() const
{
    // With an RTT of 100 and the default settings this is 114 + 49.5 + 2 = 165.5, cut to 165; an
    // RTT of 1010 gives 1202.9 and is capped at 1200.
    const double computed = m_Link.GetRtt() * 1.14 + m_Settings.ackDelay * 1.5 + 2.0 * m_Settings.minTimerTimeout;
    return computed < double(m_Settings.resendTimeout) ? uint32_t(computed) : m_Settings.resendTimeout;
}

uint32_t PYLNSendPass::RegisteredOrPending() const
{
    // Individually acknowledged messages of this pass take their place in
    // the window as they are written; the block takes its own when finished.
    return uint32_t(m_Window->GetNextSlot()) + uint32_t(m_IndividualBuffers.size());
}

void PYLNSendPass::Run(Trigger trigger, uint32_t now)
{
    while (FillOne(trigger, now) == Fill::kMore)
    {
    }
}

// Makes m_Current ready to place and, if it will be kept, checks for a window place and a resend
// buffer first. False with *stop set means a timer is armed and m_Current waits for the next try;
// false without it means the queue ran dry.
bool PYLNSendPass::PrepareCurrent(bool* stop, uint32_t now)
{
    (void)now;
    *stop = false;
    for (;;)
    {
        if (!m_Current)
            m_Current = m_Link.PopOutgoing();
        if (!m_Current)
            return false;
        const uint8_t channelId = m_Current->m_ChannelId;
        if (channelId >= m_ChannelQos.size())
        {
            m_Link.ReleaseMessage(m_Current);
            m_Current = nullptr;
            continue;
        }
        if (GetQosTypeInfo(m_ChannelQos[channelId]).flags & kQosStateUpdate)
        {
            // The newest state replaces the queued entry. If there is none, an entry that has a
            // buffer is still sent, such as a state taken from the slot earlier and then held
            // back.
            if (PYLNEvent* newest = m_Link.TakeLatestState(channelId))
            {
                m_Link.ReleaseMessage(m_Current);
                m_Current = newest;
            }
            else if (!m_Current->m_Buffer)
            {
                // A notice whose state went out with an earlier one.
                m_Link.ReleaseMessage(m_Current);
                m_Current = nullptr;
                continue;
            }
        }
        if (!m_Window || !IsReliable(channelId))
            return true;
        const bool individually = IsIndividuallyAcknowledged(channelId);
        // An individual message must leave one place for the block that may share its packet. With
        // limit 32, next slot 30 and one buffer pending, free is 1: an individual message waits,
        // while a block message still passes. The 0x8000 bound rejects a difference that wrapped
        // below zero.
        const uint16_t free = uint16_t(m_Window->GetLimit() - uint16_t(RegisteredOrPending()));
        const bool room = individually ? (free >= 2 && free < 0x8000) : PYLNSequence::IsNewer16(m_Window->GetLimit(), uint16_t(RegisteredOrPending()));
        if (!room)
        {
            m_Link.ArmSendTimer(m_Settings.ackDelay + m_Link.GetRtt() / 2);
            *stop = true;
            return false;
        }
        // The bytes of what is sent reliably are kept for resending: without a
        // buffer for them the message waits, so nothing goes out unkept.
        if (individually || !m_BlockBuffer)
        {
            PYLNPacket* buffer = m_Link.TakeResendBuffer();
            if (!buffer)
            {
                m_Link.ArmSendTimer(m_Settings.minUpdateTimeout);
                *stop = true;
                return false;
            }
            if (individually)
                m_IndividualBuffers.push_back(buffer);
            else
                m_BlockBuffer = buffer;
        }
        return true;
    }
}

PYLNSendPass::Fill PYLNSendPass::FillOne(Trigger trigger, uint32_t now)
{
    if (!m_Packet)
    {
        m_Packet = m_Link.TakePacket();
        if (!m_Packet)
        {
            ConsolePrintf("Error: Cannot allocate new packet for sending\n");
            return Fill::kStop;
        }
        m_Packet->m_Length = uint16_t(m_Settings.headerSize);
    }
    // Resend may have put bytes in this packet without asking the bucket, so the check covers its
    // whole length, not just the header.
    uint32_t charged = m_Packet->m_Length;
    const uint32_t wait = m_Bucket.Check(charged, now);
    if (wait > 0)
    {
        if (wait > m_Settings.disconnectTimeout)
            m_Link.Close();
        else
            m_Link.ArmSendTimer(wait);
        return Fill::kStop;
    }
    const uint32_t resendDelay = ComputeResendDelay();
    if (m_Settings.packetSize - m_Packet->m_Length < kMinUsefulRoom)
    {
        SendFilled();
        return Fill::kDone;
    }

    PYLNPacketAssembler assembler(m_Packet->Data(), m_Settings.packetSize, m_Packet->m_Length, m_SendCounters.data(),
                                  uint32_t(m_SendCounters.size()), &m_ReliableIdCounter);
    bool more = false;
    bool close = false;
    for (;;)
    {
        bool stop = false;
        if (!PrepareCurrent(&stop, now))
            break;
        PYLNEvent& message = *m_Current;
        const uint32_t budget = message.m_DataLength + kPYLNMessageBudget;
        // The request includes a fixed allowance for framing: 100 payload bytes ask for 138. What
        // the finished packet does not use is refunded after Finish.
        const uint32_t messageWait = m_Bucket.Check(budget, now);
        if (messageWait > 0)
        {
            if (messageWait > m_Settings.disconnectTimeout)
                close = true;
            else
                m_Link.ArmSendTimer(messageWait);
            break;
        }
        charged += budget;
        PYLNOutgoingMessage outgoing;
        outgoing.channelId = message.m_ChannelId;
        outgoing.qos = m_ChannelQos[message.m_ChannelId];
        outgoing.inSharedOrderGroup = m_InGroup[message.m_ChannelId] != 0;
        outgoing.payload = message.m_Buffer ? message.m_Buffer->Data() + message.m_DataPosition : nullptr;
        outgoing.length = message.m_Buffer ? message.m_DataLength : 0;
        outgoing.fragmentId = message.m_FragmentId;
        outgoing.fragmentIndex = message.m_FragmentIndex;
        outgoing.fragmentCount = message.m_FragmentCount;
        const bool individually = m_Window && IsIndividuallyAcknowledged(message.m_ChannelId);
        if (!assembler.Place(outgoing))
        {
            // The message stays in m_Current for the next packet, where PrepareCurrent takes
            // another buffer for it, so the one pushed last goes back.
            if (individually)
            {
                PYLNMessageBus::Release(m_IndividualBuffers.back());
                m_IndividualBuffers.pop_back();
            }
            more = true;
            break;
        }
        if (IsLastFragment(message))
            ++m_Statistics.messagesSent;
        m_Statistics.messageBytesSent += outgoing.length;
        m_Link.CountPlaced(IsLastFragment(message), outgoing.length);
        m_Placed.push_back({m_Current, individually, m_Window && IsReliable(message.m_ChannelId)});
        m_Current = nullptr;
    }

    const uint32_t length = assembler.Finish();
    m_Packet->m_Length = uint16_t(length);
    // What went out reliably is kept in its event: individually acknowledged
    // messages in their own, the block in the first message it carries.
    const dynamic_array<PYLNReliableRange>& ranges = assembler.GetReliableRanges();
    size_t range = 0;
    size_t individual = 0;
    PYLNEvent* carrier = nullptr;
    // The window numbers messages by order of registration, so the individual ones are registered
    // in placing order and the block last, the same order in which the ranges are read. The bytes
    // have to be copied here, while the packet is still held.
    for (const Placed& placed : m_Placed)
    {
        if (placed.individuallyAcknowledged)
        {
            const PYLNReliableRange& r = ranges[range++];
            const uint8_t qos = m_ChannelQos[placed.message->m_ChannelId];
            const uint32_t delay = (GetQosTypeInfo(qos).flags & kQosAllCost) ? m_Settings.allCostTimeout : resendDelay;
            KeepOutstanding(placed.message, m_IndividualBuffers[individual++], m_Packet->Data() + r.offset, r.size, delay);
        }
        else if (placed.reliable && !carrier)
            carrier = placed.message;
        else
            m_Link.ReleaseMessage(placed.message);
    }
    if (carrier && range < ranges.size())
    {
        const PYLNReliableRange& r = ranges[range];
        KeepOutstanding(carrier, m_BlockBuffer, m_Packet->Data() + r.offset, r.size, resendDelay);
        m_BlockBuffer = nullptr;
    }
    else if (carrier)
        m_Link.ReleaseMessage(carrier);
    // Still set when a buffer was taken but no block came out, for example when the first block
    // message did not fit.
    if (m_BlockBuffer)
    {
        PYLNMessageBus::Release(m_BlockBuffer);
        m_BlockBuffer = nullptr;
    }
    m_Placed.clear();
    m_IndividualBuffers.clear();

    if (charged > length)
        m_Bucket.Refund(charged - length);
    if (close)
    {
        m_Link.Close();
        return Fill::kStop;
    }
    // A bare header goes out only for the acknowledgement timer; otherwise the packet stays in
    // m_Packet for the next pass or a resend.
    if (length > m_Settings.headerSize || trigger == Trigger::kAckTimer)
        SendFilled();
    return more ? Fill::kMore : Fill::kStop;
}

// Swaps the message's payload buffer for the framed bytes, so that Resend can copy them into a
// packet unchanged.
void PYLNSendPass::KeepOutstanding(PYLNEvent* message, PYLNPacket* buffer, const uint8_t* bytes, uint32_t size, uint32_t resendDelay)
{
    if (message->m_Buffer)
        PYLNMessageBus::Release(message->m_Buffer);
    memcpy(buffer->Data(), bytes, size);
    buffer->m_Length = uint16_t(size);
    message->m_Buffer = buffer;
    message->m_DataPosition = 0;
    message->m_DataLength = uint16_t(size);
    if (!m_Window->Register(message))
    {
        // The place was checked before the message was taken; never here.
        m_Link.ReleaseMessage(message);
        return;
    }
    m_Link.ArmResendTimer(message, resendDelay);
}

void PYLNSendPass::SendFilled()
{
    PYLNPacket* packet = m_Packet;
    m_Packet = nullptr;
    m_Link.SendPacket(packet);
    // After NoteAcknowledgementOwed sets 3, three sent packets use it up: the first two arm the
    // timer for a follow-up, the third leaves 0 and arms nothing.
    if (m_AckPending > 0 && --m_AckPending > 0)
        m_Link.ArmAckTimer(m_Settings.ackDelay / 2);
}

void PYLNSendPass::Resend(PYLNEvent* message, uint32_t now)
{
    (void)now;
    const uint32_t size = message->m_DataLength;
    const uint32_t used = m_Packet ? m_Packet->m_Length : m_Settings.headerSize;
    // With 1400 bytes used, a 120-byte message would reach 1520 of 1500, so it waits until the
    // send timer is due. If that is not armed, the defaults retry in 10 and arm it for 11.
    if (used + size > m_Settings.packetSize)
    {
        if (m_Link.IsSendTimerArmed())
            m_Link.ArmResendTimer(message, m_Link.GetSendTimerDueIn());
        else
        {
            m_Link.ArmResendTimer(message, m_Settings.minUpdateTimeout);
            m_Link.ArmSendTimer(m_Settings.minUpdateTimeout + m_Settings.minTimerTimeout);
        }
        return;
    }
    if (!m_Packet)
    {
        m_Packet = m_Link.TakePacket();
        if (!m_Packet)
        {
            ConsolePrintf("Error: no free messages for send packet\n");
            // Still outstanding: it is tried again at its next expiry.
            m_Link.ArmResendTimer(message, m_Settings.minUpdateTimeout);
            return;
        }
        m_Packet->m_Length = uint16_t(m_Settings.headerSize);
    }
    memcpy(m_Packet->Data() + m_Packet->m_Length, message->m_Buffer->Data() + message->m_DataPosition, size);
    m_Packet->m_Length = uint16_t(m_Packet->m_Length + size);
    const bool allCost = message->m_ChannelId < m_ChannelQos.size() && (GetQosTypeInfo(m_ChannelQos[message->m_ChannelId]).flags & kQosAllCost);
    m_Link.ArmResendTimer(message, allCost ? m_Settings.allCostTimeout : ComputeResendDelay());
    // Resend only fills the packet, so a send timer is armed for it; one already running keeps its
    // due time.
    if (!m_Link.IsSendTimerArmed())
        m_Link.ArmSendTimer(m_Settings.minTimerTimeout);
}

void PYLNSendPass::ReleaseAcknowledged(void* context, PYLNEvent* message)
{
    PYLNSendPass& pass = *static_cast<PYLNSendPass*>(context);
    // The timer goes first: once the event is back in its pool, an expiry would hand Resend a
    // message that is no longer outstanding.
    pass.m_Link.CancelResendTimer(message);
    pass.m_Link.ReleaseMessage(message);
}

bool PYLNSendPass::ApplyAcknowledgements(uint16_t base, const uint8_t* bits)
{
    return !m_Window || m_Window->ApplyAcknowledgements(base, bits, &PYLNSendPass::ReleaseAcknowledged, this);
}

void PYLNSendPass::Reset()
{
    if (m_Packet)
    {
        PYLNMessageBus::Release(m_Packet);
        m_Packet = nullptr;
    }
    if (m_Current)
    {
        m_Link.ReleaseMessage(m_Current);
        m_Current = nullptr;
    }
    if (m_Window)
        m_Window->Reset(&PYLNSendPass::ReleaseAcknowledged, this);
    for (uint8_t& counter : m_SendCounters)
        counter = 0;
    // The id counter and the window's next slot have to restart together, since the window works
    // out ids from its own next slot.
    m_ReliableIdCounter = 0;
    m_AckPending = 0;
    m_Statistics = PYLNSendStatistics();
}
