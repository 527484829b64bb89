#pragma once
// A connection's selective-acknowledgement windows: the sent window keeps
// the outstanding reliable messages until the peer's acknowledgement field
// covers them, the received window records which reliable ids arrived and
// writes the field that goes back in every user packet header.
//
// With AcksType a (1 to 4) both windows span N = 4a bytes of bits, M = 8N
// ids. Reliable ids are u16 and compared serially; the first id is 1.
#include <cstdint>
#include "Modules/PYLN/PYLNPacketFormat.h"

struct PYLNEvent;

namespace PYLNSequence
{
// Whether a is newer than b in 16-bit serial order.
inline bool IsNewer16(uint16_t a, uint16_t b)
{
    return int16_t(uint16_t(a - b)) > 0;
}
// Whether a is newer than b by 1 to 127 in 8-bit serial order.
inline bool IsNewer8(uint8_t a, uint8_t b)
{
    const uint8_t d = uint8_t(a - b);
    return d != 0 && d < 128;
}
} // namespace PYLNSequence

// The slots of a channel's order and reassembly rings: 32 x (AcksType - 1) + 34
// for AcksType 1 to 4, else 128.
inline uint32_t PYLNChannelWindowSize(uint8_t acksType)
{
    return acksType >= 1 && acksType <= 4 ? 32u * (acksType - 1u) + 34u : 128u;
}

constexpr uint32_t kPYLNMaxAckBytes = 16;

class PYLNSentReliableWindow
{
public:
    // Called for every message the peer acknowledges: it releases the
    // message's buffer, cancels its resend timer and returns its event.
    using AcknowledgedFn = void (*)(void* context, PYLNEvent* message);

    explicit PYLNSentReliableWindow(uint8_t acksType);
    PYLNSentReliableWindow(const PYLNSentReliableWindow&) = delete;
    PYLNSentReliableWindow& operator=(const PYLNSentReliableWindow&) = delete;

    uint32_t GetByteCount() const { return m_ByteCount; }
    uint32_t GetSlotCount() const { return m_SlotCount; }
    uint16_t GetLimit() const { return m_Limit; }
    uint16_t GetNextSlot() const { return m_NextSlot; }
    // Places free before the limit.
    uint16_t GetFreePlaces() const { return uint16_t(m_Limit - m_NextSlot); }
    bool CanRegister() const { return PYLNSequence::IsNewer16(m_Limit, m_NextSlot); }

    // Stores the message with the id next slot + 1; false when the window is full.
    bool Register(PYLNEvent* message);
    // The outstanding message with this id, or null.
    PYLNEvent* GetOutstanding(uint16_t reliableId) const;

    // The peer's field (base, N bytes oldest first). False when it is
    // impossible: a base ahead of the limit or off the 8-id grid the peer's
    // window moves on, or a bit for an id never sent. The caller then closes
    // the connection.
    bool ApplyAcknowledgements(uint16_t base, const uint8_t* bits, AcknowledgedFn acknowledged, void* context);

    // Hands every outstanding message to the callback and starts afresh.
    void Reset(AcknowledgedFn release, void* context);

private:
    uint32_t m_ByteCount;
    uint32_t m_SlotCount;
    uint16_t m_Limit;
    uint16_t m_NextSlot = 0;
    uint8_t m_ByteStart = 0;
    uint8_t m_Bits[kPYLNMaxAckBytes] = {};
    PYLNEvent* m_Slots[8 * kPYLNMaxAckBytes] = {};
};

class PYLNReceivedReliableWindow final : public IPYLNReliableIdWindow
{
public:
    explicit PYLNReceivedReliableWindow(uint8_t acksType);

    enum class Result
    {
        kNew,
        kDuplicate, // received before, or too old to tell
        kRefused, // too far ahead for now: the sender will resend it
    };
    Result Receive(uint16_t reliableId);
    bool ReceiveBlockId(uint16_t reliableId) override { return Receive(reliableId) == Result::kNew; }

    uint16_t GetBase() const { return m_Base; }
    uint32_t GetByteCount() const { return m_ByteCount; }
    // The field for a user packet header: N bytes, oldest first.
    void WriteField(uint8_t* out) const;
    void Reset();

private:
    uint32_t m_ByteCount;
    uint16_t m_Base;
    uint8_t m_ByteStart = 0;
    uint8_t m_Bits[kPYLNMaxAckBytes] = {};
};
