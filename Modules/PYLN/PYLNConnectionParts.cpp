/*
 * A random generator, a record of received packet ids and a send-rate limiter, each working on its
 * own state and calling none of the others. The window keeps one bit per recent id; it counts a
 * loss only when a still clear bit is pushed out, so a late packet can fill its gap first. The
 * bucket holds tokens in bytes, which Check refills from the time passed since the previous
 * refill. Adapt moves the current rate but leaves the bucket's size and highest rate as Apply set
 * them.
 */
#include "Modules/PYLN/PYLNConnectionParts.h"
#include <cstring>
#include "Modules/PYLN/PYLNLog.h"

namespace
{
const char kSourceFile[] = "Modules/PYLN/PYLNConnectionParts";
constexpr uint32_t kPacketWindowBits = 512;
constexpr uint32_t kHighestRate = 0xFFFFFFF;
} // namespace

PYLNRandom::PYLNRandom()
{
    uint32_t seed[4];
    GenerateRandomSeed(seed);
    // An all-zero state would give zeros for ever.
    if ((seed[0] | seed[1] | seed[2] | seed[3]) == 0)
        seed[3] = 88675123u;
    m_State = Rand{seed[0], seed[1], seed[2], seed[3]};
}

// Set bits keep ids from before the start out of the loss count. After Start(100), Receive(103)
// counts one expected packet and no loss, and leaves clear bits for 101 and 102.
void PYLNReceivedPacketWindow::Start(uint16_t newest)
{
    memset(m_Bits, 0xFF, sizeof(m_Bits));
    m_Newest = newest;
    m_Valid = true;
}

void PYLNReceivedPacketWindow::Clear()
{
    *this = PYLNReceivedPacketWindow();
}

PYLNReceivedPacketWindow::Result PYLNReceivedPacketWindow::Receive(uint16_t packetId)
{
    if (!m_Valid)
    {
        Start(packetId);
        return Result::kAccepted;
    }
    // The 16-bit difference survives the wrap of ids: with 65535 as newest, id 2 gives d = 3.
    const uint16_t d = uint16_t(packetId - m_Newest);
    if (d >= 1 && d <= 32766)
    {
        if (d > kPacketWindowBits)
            return Result::kEnormousLoss;
        // The d oldest bits leave the window; each clear one was never received.
        uint32_t skipped = 0;
        for (uint32_t age = kPacketWindowBits - d; age < kPacketWindowBits; ++age)
            skipped += ((m_Bits[age / 64] >> (age % 64)) & 1u) ? 0u : 1u;
        // Shift the whole window towards the old end by d bits.
        const uint32_t words = d / 64, bits = d % 64;
        // Going down from word 7 reads each source word before it is overwritten. For d = 70, word
        // 7 becomes word 6 shifted left by 6, joined with the top 6 bits of word 5.
        for (int32_t i = 7; i >= 0; --i)
        {
            uint64_t value = 0;
            if (int32_t(i - words) >= 0)
            {
                value = m_Bits[i - words] << bits;
                // With bits at 0 the right shift would be by 64, which is undefined for a 64-bit
                // value.
                if (bits != 0 && int32_t(i - words - 1) >= 0)
                    value |= m_Bits[i - words - 1] >> (64 - bits);
            }
            m_Bits[i] = value;
        }
        m_Bits[0] |= 1u;
        m_Newest = packetId;
        m_Expected += skipped + 1;
        m_Lost += skipped;
        return Result::kAccepted;
    }
    const uint32_t age = uint16_t(m_Newest - packetId);
    if (age >= kPacketWindowBits)
        return Result::kAccepted;
    uint64_t& word = m_Bits[age / 64];
    const uint64_t bit = uint64_t(1) << (age % 64);
    const bool seen = (word & bit) != 0;
    word |= bit;
    return seen ? Result::kDuplicate : Result::kAccepted;
}

uint8_t PYLNReceivedPacketWindow::TakeLossRate()
{
    const uint32_t expected = m_Expected - m_ExpectedAtPing;
    const uint32_t lost = m_Lost - m_LostAtPing;
    m_ExpectedAtPing = m_Expected;
    m_LostAtPing = m_Lost;
    return expected ? uint8_t(uint64_t(lost) * 100u / expected) : 0;
}

void PYLNSendRateBucket::Apply(uint32_t bytesPerSecond, float peakFactor, uint32_t now, bool fromConfig)
{
    const float factor = peakFactor > 1.0f ? peakFactor : 1.0f;
    uint32_t rate = bytesPerSecond;
    if (double(rate) / factor >= double(1u << 28))
    {
        if (fromConfig)
            PYLNLog(kPYLNLogWarning, kSourceFile, __LINE__, "initial bandwidth is to high {%d} and will be set to 0xFFFFFFF bytes per sec", int32_t(rate));
        rate = kHighestRate;
    }
    m_MaxRate = m_Rate = rate;
    const double size = double(rate) * factor;
    // The limit is applied before the cast, because converting a double too large for uint32_t is
    // undefined.
    m_Size = size >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(size);
    m_Tokens = fromConfig ? m_Size : (m_Tokens < rate ? m_Tokens : rate);
    m_LastRefill = now;
}

void PYLNSendRateBucket::SetUpFromConfig(uint32_t bytesPerSecond, float peakFactor, uint32_t now)
{
    Apply(bytesPerSecond, peakFactor, now, true);
}

void PYLNSendRateBucket::SetRate(uint32_t bytesPerSecond, float peakFactor, uint32_t now)
{
    Apply(bytesPerSecond, peakFactor, now, false);
}

uint32_t PYLNSendRateBucket::Check(uint32_t bytes, uint32_t now)
{
    const uint32_t elapsed = now - m_LastRefill;
    const uint64_t refilled = uint64_t(m_Tokens) + uint64_t(elapsed) * m_Rate / 1000u;
    m_Tokens = refilled < m_Size ? uint32_t(refilled) : m_Size;
    m_LastRefill = now;
    if (m_Tokens < bytes)
    {
        if (m_Rate == 0)
            return 0xFFFFFFFFu;
        // At 150000 bytes per second, 300 missing bytes mean a wait of 2 ms, while 100 missing
        // bytes round down to 0.
        const uint64_t wait = uint64_t(bytes - m_Tokens) * 1000u / m_Rate;
        if (wait == 0)
            m_Tokens = 0; // less than a millisecond short: send now, empty
        return wait > 0xFFFFFFFEu ? 0xFFFFFFFEu : uint32_t(wait);
    }
    m_Tokens -= bytes;
    return 0;
}

void PYLNSendRateBucket::Charge(uint32_t bytes)
{
    m_Tokens = m_Tokens > bytes ? m_Tokens - bytes : 0;
}

void PYLNSendRateBucket::Refund(uint32_t bytes)
{
    const uint64_t tokens = uint64_t(m_Tokens) + bytes;
    m_Tokens = tokens < m_Size ? uint32_t(tokens) : m_Size;
}

bool PYLNSendRateBucket::Adapt(uint8_t peerOverflowDropRate, uint8_t threshold)
{
    uint64_t rate;
    if (peerOverflowDropRate < threshold)
    {
        // Integer division leaves rates below 8 unchanged, so those double instead: 7 becomes 14,
        // while 8 becomes 9.
        rate = uint64_t(m_Rate) * 9u / 8u;
        if (rate == m_Rate)
            rate = uint64_t(m_Rate) * 2u;
    }
    else
    {
        rate = uint64_t(m_Rate) * 7u / 8u;
        if (rate == 0)
        {
            m_Rate = 0;
            return false;
        }
    }
    m_Rate = uint32_t(rate < m_MaxRate ? rate : m_MaxRate);
    return true;
}
