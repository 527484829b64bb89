#pragma once
// The self-contained pieces of a connection record that its worker runs:
// the transport's random generator and the session ids made from it, the
// 512-packet received window with its loss counters, and the send-rate
// bucket with its adaptation to the peer's reports.
#include <cstdint>
#include "Runtime/Math/Random/Rand.h"

// The transport's 128-bit xorshift generator (the engine's): session ids and
// the random start of packet ids.
class PYLNRandom
{
public:
    // Seeded from the engine's random-seed facility: differs between runs.
    PYLNRandom();
    PYLNRandom(uint32_t x, uint32_t y, uint32_t z, uint32_t w) : m_State{x, y, z, w} {}

    uint32_t Next() { return m_State.Get(); }

private:
    Rand m_State;
};

// A value with its lowest bit set and its two low bytes swapped: never 0.
inline uint16_t PYLNSessionIdFromRandom(uint32_t value)
{
    value |= 1u;
    return uint16_t(((value & 0xFFu) << 8) | ((value >> 8) & 0xFFu));
}
inline uint16_t PYLNMakeSessionId(PYLNRandom& random)
{
    return PYLNSessionIdFromRandom(random.Next());
}

// Which of the last 512 packet ids of a connection arrived; bit 0 is the newest.
class PYLNReceivedPacketWindow
{
public:
    enum class Result
    {
        kAccepted,
        kDuplicate,
        kEnormousLoss, // more than 512 ids skipped: the caller closes the connection
    };
    // Starts at this id with every bit set, as when a connection comes up.
    void Start(uint16_t newest);
    void Clear();
    // Records the id and counts what it says of losses.
    Result Receive(uint16_t packetId);

    bool IsValid() const { return m_Valid; }
    uint16_t GetNewest() const { return m_Newest; }
    uint32_t GetExpected() const { return m_Expected; }
    uint32_t GetLost() const { return m_Lost; }
    // Per cent lost since the last call, for the next ping.
    uint8_t TakeLossRate();

private:
    uint64_t m_Bits[8] = {};
    uint32_t m_Expected = 0;
    uint32_t m_Lost = 0;
    uint32_t m_ExpectedAtPing = 0;
    uint32_t m_LostAtPing = 0;
    uint16_t m_Newest = 0;
    bool m_Valid = false;
};

class PYLNSendRateBucket
{
public:
    // From the configuration: a rate of 2^28 or more (over the peak factor)
    // becomes 0xFFFFFFF with the warning; the bucket starts full.
    void SetUpFromConfig(uint32_t bytesPerSecond, float peakFactor, uint32_t now);
    // A connect call's rate: the same clamp without the warning; tokens keep
    // the smaller of what was left and the rate.
    void SetRate(uint32_t bytesPerSecond, float peakFactor, uint32_t now);
    // Refills for the time passed and takes n bytes; the milliseconds to wait
    // instead when there are not enough tokens.
    uint32_t Check(uint32_t bytes, uint32_t now);
    // Takes bytes without a check (the per-packet overhead), down to 0.
    void Charge(uint32_t bytes);
    // Gives back bytes that were charged but not sent.
    void Refund(uint32_t bytes);
    // The peer's overflow drop rate against the threshold: grow by an eighth
    // (at least double a rate too small to grow), else shrink by an eighth.
    // False when the rate fell to 0: the caller closes the connection.
    bool Adapt(uint8_t peerOverflowDropRate, uint8_t threshold);

    uint32_t GetRate() const { return m_Rate; }
    uint32_t GetMaxRate() const { return m_MaxRate; }
    uint32_t GetTokens() const { return m_Tokens; }
    uint32_t GetSize() const { return m_Size; }
    void SetCurrentRateForTest(uint32_t rate) { m_Rate = rate; }

private:
    void Apply(uint32_t bytesPerSecond, float peakFactor, uint32_t now, bool fromConfig);

    uint32_t m_MaxRate = 0;
    uint32_t m_Rate = 0;
    uint32_t m_Size = 0;
    uint32_t m_Tokens = 0;
    uint32_t m_LastRefill = 0;
};
