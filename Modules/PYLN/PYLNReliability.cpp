/*
 * Tracks 16-bit reliable ids in bit rings that slide eight ids at a time, one per direction.
 * Register fills slots up to the limit, ApplyAcknowledgements turns newly set bits into callbacks
 * and raises the limit, and Receive marks arrivals and slides its own base. WriteField and GetBase
 * give what the peer's ApplyAcknowledgements takes, so both ends need the same AcksType and bit
 * order, with 0x80 as a byte's oldest id.
 */
#include "Modules/PYLN/PYLNReliability.h"
#include <cstring>

namespace
{
uint32_t AckByteCount(uint8_t acksType)
{
    // AcksType 0 keeps no reliable window; the smallest one stands in so that
    // the record stays valid.
    const uint32_t type = acksType >= 1 && acksType <= 4 ? acksType : 1u;
    return 4u * type;
}
} // namespace

PYLNSentReliableWindow::PYLNSentReliableWindow(uint8_t acksType)
    : m_ByteCount(AckByteCount(acksType)), m_SlotCount(8 * m_ByteCount), m_Limit(uint16_t(m_SlotCount))
{
}

bool PYLNSentReliableWindow::Register(PYLNEvent* message)
{
    if (!CanRegister())
        return false;
    // Id next slot + 1 lands in slot (id - 1) % M, which GetOutstanding computes again for its
    // lookup.
    m_Slots[m_NextSlot % m_SlotCount] = message;
    ++m_NextSlot;
    return true;
}

PYLNEvent* PYLNSentReliableWindow::GetOutstanding(uint16_t reliableId) const
{
    // Outstanding ids lie in (limit - M, next slot].
    const uint16_t oldest = uint16_t(m_Limit - m_SlotCount + 1);
    if (PYLNSequence::IsNewer16(oldest, reliableId) || PYLNSequence::IsNewer16(reliableId, m_NextSlot))
        return nullptr;
    return m_Slots[uint16_t(reliableId - 1) % m_SlotCount];
}

bool PYLNSentReliableWindow::ApplyAcknowledgements(uint16_t base, const uint8_t* bits, AcknowledgedFn acknowledged, void* context)
{
    if (PYLNSequence::IsNewer16(base, m_Limit) || (base % 8) != 0)
        return false;
    const uint16_t distance = uint16_t(m_Limit - base);
    if (distance > m_SlotCount)
        return true;
    // Lines the peer's field up with this window. With AcksType 1, limit 40 and base 32, one byte
    // is skipped: bits[1] and own byte 0 both cover ids 9 to 16.
    const uint32_t skipped = distance / 8u;
    for (uint32_t i = 0; i + skipped < m_ByteCount; ++i)
    {
        uint8_t& own = m_Bits[(m_ByteStart + i) % m_ByteCount];
        const uint8_t fresh = uint8_t(bits[skipped + i] & ~own);
        for (uint32_t n = 0; n < 8; ++n)
        {
            if ((fresh & (0x80u >> n)) == 0)
                continue;
            PYLNEvent*& slot = m_Slots[uint16_t(n + 8 * i + m_Limit - m_SlotCount) % m_SlotCount];
            if (slot == nullptr)
                return false; // an id this side never sent
            PYLNEvent* message = slot;
            slot = nullptr;
            acknowledged(context, message);
        }
        own = uint8_t(own | fresh);
    }
    // The limit moves only when the oldest eight ids are all acknowledged: while id 2 is missing,
    // ids 3 to 8 free no places. The byte is zeroed because it then stands for the newest eight.
    for (uint32_t moved = 0; moved < m_ByteCount && m_Bits[m_ByteStart] == 0xFF; ++moved)
    {
        m_Bits[m_ByteStart] = 0;
        m_ByteStart = uint8_t((m_ByteStart + 1) % m_ByteCount);
        m_Limit = uint16_t(m_Limit + 8);
    }
    return true;
}

void PYLNSentReliableWindow::Reset(AcknowledgedFn release, void* context)
{
    for (PYLNEvent*& slot : m_Slots)
    {
        if (slot != nullptr)
            release(context, slot);
        slot = nullptr;
    }
    memset(m_Bits, 0, sizeof(m_Bits));
    m_ByteStart = 0;
    m_NextSlot = 0;
    m_Limit = uint16_t(m_SlotCount);
}

PYLNReceivedReliableWindow::PYLNReceivedReliableWindow(uint8_t acksType)
    : m_ByteCount(AckByteCount(acksType)), m_Base(uint16_t(8 * m_ByteCount))
{
}

PYLNReceivedReliableWindow::Result PYLNReceivedReliableWindow::Receive(uint16_t reliableId)
{
    const uint32_t span = 8 * m_ByteCount;
    if (!PYLNSequence::IsNewer16(reliableId, m_Base))
    {
        // With AcksType 1 and base 32, id 1 has age 31 and maps to bit 0x80 of the oldest byte; id
        // 0 has age 32 and counts as a duplicate.
        const uint16_t age = uint16_t(m_Base - reliableId);
        if (age >= span)
            return Result::kDuplicate;
        uint8_t& byte = m_Bits[(m_ByteStart + m_ByteCount - 1 - age / 8) % m_ByteCount];
        const uint8_t bit = uint8_t(1u << (age % 8));
        if (byte & bit)
            return Result::kDuplicate;
        byte = uint8_t(byte | bit);
        return Result::kNew;
    }
    const uint16_t ahead = uint16_t(reliableId - m_Base);
    if (ahead > span)
        return Result::kRefused;
    const uint32_t advance = (ahead + 7u) / 8u;
    // Sliding drops the oldest bytes, so they must be full. At base 32, id 41 is 9 ahead and needs
    // ids 1 to 16 received. Checking before any change leaves the window untouched on refusal.
    for (uint32_t i = 0; i < advance; ++i)
    {
        if (m_Bits[(m_ByteStart + i) % m_ByteCount] != 0xFF)
            return Result::kRefused;
    }
    for (uint32_t i = 0; i < advance; ++i)
    {
        m_Bits[m_ByteStart] = 0;
        m_ByteStart = uint8_t((m_ByteStart + 1) % m_ByteCount);
        m_Base = uint16_t(m_Base + 8);
    }
    // After the slide the age is 0 to 7, so the bit falls in the newest byte.
    const uint16_t age = uint16_t(m_Base - reliableId);
    uint8_t& newest = m_Bits[(m_ByteStart + m_ByteCount - 1) % m_ByteCount];
    newest = uint8_t(newest | (1u << age));
    return Result::kNew;
}

void PYLNReceivedReliableWindow::WriteField(uint8_t* out) const
{
    for (uint32_t i = 0; i < m_ByteCount; ++i)
        out[i] = m_Bits[(m_ByteStart + i) % m_ByteCount];
}

void PYLNReceivedReliableWindow::Reset()
{
    memset(m_Bits, 0, sizeof(m_Bits));
    m_ByteStart = 0;
    m_Base = uint16_t(8 * m_ByteCount);
}
