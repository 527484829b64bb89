// The mixer's side of a voice: its frames of a block, read from the sound at
// the voice's frequency, under its delays, volume and pan.
#include <algorithm>
#include <cmath>
#include "Platform/Audio/KitChannel.h"
#include "Platform/Audio/KitDSP.h"
#include "Platform/Audio/KitSound.h"
#include "Platform/Audio/KitStreamFrames.h"
#include "Platform/Audio/KitSystem.h"

namespace KitChannelMixDetail
{
// Frames asked of a user sound in one read. A window built by reading on also keeps one earlier
// frame, so it holds up to 1025.
constexpr uint32_t kUserChunkFrames = 1024;

uint64_t JoinClock(uint32_t high, uint32_t low)
{
    // The cast comes before the shift, since moving a 32-bit value by 32 bits is undefined. High 1
    // and low 5 give 4294967301.
    return (static_cast<uint64_t>(high) << 32) | low;
}

// Adds count source frames into the output at the given gains: channel 0 at
// the left gain, channel 1 at the right one, a mono source on both sides.
void MixFrames(const float* source, uint32_t sourceChannels, float* out, int32_t channels, uint32_t count, float left, float right)
{
    if (channels == 1)
    {
        // One output channel takes the average of the source's channels at the average of the two
        // gains. A stereo source at gains 1.0 and 0.5 gets 1.5 * 0.5 / 2 = 0.375 per sample.
        const float scale = (left + right) * 0.5f / static_cast<float>(sourceChannels);
        for (uint32_t i = 0; i < count; ++i)
        {
            float sum = 0.0f;
            for (uint32_t c = 0; c < sourceChannels; ++c)
                sum += source[i * sourceChannels + c];
            out[i] += sum * scale;
        }
        return;
    }
    // From here on the output has at least two channels. A mono source goes to the first two, and
    // further ones are left as they were.
    if (sourceChannels == 1)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            out[i * channels] += source[i] * left;
            out[i * channels + 1] += source[i] * right;
        }
        return;
    }
    // Gives the same result as the general loop below, without its inner loop for the common
    // stereo case.
    if (sourceChannels == 2 && channels == 2)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            out[2 * i] += source[2 * i] * left;
            out[2 * i + 1] += source[2 * i + 1] * right;
        }
        return;
    }
    // Channels past the second have no side of their own, so they take the average of both gains.
    // Source channels beyond the output's count are dropped, and output channels beyond the
    // source's get nothing.
    const float middle = (left + right) * 0.5f;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float* frame = source + static_cast<size_t>(i) * sourceChannels;
        float* target = out + static_cast<size_t>(i) * channels;
        target[0] += frame[0] * left;
        target[1] += frame[1] * right;
        for (uint32_t c = 2; c < sourceChannels && c < static_cast<uint32_t>(channels); ++c)
            target[c] += frame[c] * middle;
    }
}
} // namespace KitChannelMixDetail

// Expects pan from -1 to 1. The centre leaves both sides at full gain, and panning lowers the far
// side alone: 0.5 gives left 0.5 and right 1.0, while -1 gives left 1.0 and right 0.
void KitChannel::PanGains(float pan, float* left, float* right)
{
    *left = std::min(1.0f, 1.0f - pan);
    *right = std::min(1.0f, 1.0f + pan);
}

bool KitChannel::Looping() const
{
    return (m_Mode & (kKitModeLoopNormal | kKitModeLoopBidi)) != 0;
}

uint64_t KitChannel::SoundLength() const
{
    if (m_Sound == nullptr)
        return 0;
    // Starts at zero so that a length the sound does not fill in reads as 0. LoopEnd and
    // SoundFrame take 0 as "length unknown" and then apply no bound from it.
    uint32_t length = 0;
    m_Sound->GetLength(&length, kKitTimeUnitPCM);
    return length;
}

uint64_t KitChannel::LoopStart() const
{
    uint32_t start = 0;
    m_Sound->GetLoopPoints(&start, kKitTimeUnitPCM, nullptr, kKitTimeUnitPCM);
    return start;
}

uint64_t KitChannel::LoopEnd() const
{
    // The loop's last frame is inclusive; past the sound it is the sound's end.
    uint32_t end = 0;
    m_Sound->GetLoopPoints(nullptr, kKitTimeUnitPCM, &end, kKitTimeUnitPCM);
    const uint64_t length = SoundLength();
    // Turns the inclusive end into an exclusive one: 99 becomes 100, or 80 if the sound has 80
    // frames. The addition is done in 64 bits, so the largest 32-bit end does not wrap to 0.
    return length == 0 ? static_cast<uint64_t>(end) + 1 : std::min<uint64_t>(static_cast<uint64_t>(end) + 1, length);
}

// Finds one interleaved frame in the stream's decoded frames, in memory or in the window over a
// user sound, and returns null when there is none. A pointer into the window holds until a later
// call refills it, so a caller needing two frames must copy the first.
const float* KitChannel::SoundFrame(uint64_t index)
{
    if (const KitStreamFrames* stream = m_Sound->StreamFrames())
        return stream->Frame(index);
    const uint32_t channels = m_Sound->Channels();
    if (!m_Sound->IsUserSound() || m_Sound->FrameCount() != 0)
        return index < m_Sound->FrameCount() ? m_Sound->Frames() + index * channels : nullptr;
    // A user sound with no known length is read on without limit; with one, frames from the length
    // on are null.
    const uint64_t length = SoundLength();
    if (length != 0 && index >= length)
        return nullptr;
    const uint64_t windowFrames = m_UserWindow.size() / channels;
    if (index >= m_UserWindowStart && index < m_UserWindowStart + windowFrames)
        return m_UserWindow.data() + (index - m_UserWindowStart) * channels;
    // Zeroed first, so whatever part ReadUser leaves unwritten is silence.
    std::vector<float> chunk(static_cast<size_t>(KitChannelMixDetail::kUserChunkFrames) * channels, 0.0f);
    // The frame right after the window needs no seek, as the sound's read place is already there.
    // With a window of frames 0 to 1023, index 1024 keeps frame 1023, moves the start to 1023 and
    // appends the new chunk, so the frame returned lies at offset 1.
    if (windowFrames != 0 && index == m_UserWindowStart + windowFrames)
    {
        // Reading on: the window keeps its last frame for the interpolation.
        std::vector<float> last(m_UserWindow.end() - channels, m_UserWindow.end());
        m_UserWindowStart = index - 1;
        m_Sound->ReadUser(chunk.data(), KitChannelMixDetail::kUserChunkFrames);
        m_UserWindow = std::move(last);
    }
    else
    {
        // Any other jump, such as a wrap back to the loop's start, must move the sound's read
        // place first and drop the old window, whose frames no longer adjoin the new ones.
        m_Sound->SeekUser(static_cast<uint32_t>(index));
        m_UserWindowStart = index;
        m_Sound->ReadUser(chunk.data(), KitChannelMixDetail::kUserChunkFrames);
        m_UserWindow.clear();
    }
    m_UserWindow.insert(m_UserWindow.end(), chunk.begin(), chunk.end());
    return m_UserWindow.data() + (index - m_UserWindowStart) * channels;
}

// Blends the set pan with the source's direction from listener 0. The direction is the cosine
// between the line to the source and the listener's right: 1 fully right, -1 fully left, 0 ahead
// or behind.
float KitChannel::EffectivePan() const
{
    if ((m_Mode & kKitMode3D) == 0 || m_PanLevel == 0.0f)
        return m_Pan;
    KitVector listener{}, forward{}, up{};
    m_System->Get3DListenerAttributes(0, &listener, nullptr, &forward, &up);
    const float dx = m_3DPosition.x - listener.x, dy = m_3DPosition.y - listener.y, dz = m_3DPosition.z - listener.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    float spatial = 0.0f;
    // A source at the listener's place has no direction; it stays at centre, and the division by a
    // zero distance is avoided. The check on rightLength does the same when up and forward are
    // parallel.
    if (distance > 1e-6f)
    {
        // The listener's right is up × forward (left-handed axes).
        const float rx = up.y * forward.z - up.z * forward.y;
        const float ry = up.z * forward.x - up.x * forward.z;
        const float rz = up.x * forward.y - up.y * forward.x;
        const float rightLength = std::sqrt(rx * rx + ry * ry + rz * rz);
        if (rightLength > 1e-6f)
            spatial = (dx * rx + dy * ry + dz * rz) / (distance * rightLength);
    }
    // Spread draws the source to the centre: 0 keeps its direction, 180 halves it and 360 removes
    // it.
    spatial *= 1.0f - m_Spread / 360.0f;
    // With a set pan of 0.2, a level of 0.5 and a direction of 0.8 the result is 0.1 + 0.4 = 0.5.
    // The clamp keeps the range PanGains expects.
    return std::clamp(m_Pan * (1.0f - m_PanLevel) + spatial * m_PanLevel, -1.0f, 1.0f);
}

KitResult KitChannel::ReadVoice(KitDSPState* state, float* in, float* out, uint32_t length, int32_t, int32_t outChannels)
{
    void* userData = nullptr;
    // The unit's user data must be the channel that owns this voice, since the pointer is cast
    // back without a check.
    state->instance->GetUserData(&userData);
    KitChannel* channel = static_cast<KitChannel*>(userData);
    channel->Render(in, out, length, outChannels, channel->m_System->MixingClock(), channel->m_System->MixingRate());
    return kKitOK;
}


void KitChannel::Render(const float* in, float* out, uint32_t frames, int32_t channels, uint64_t blockClock, int32_t outputRate)
{
    // The mixing below adds to the output, and frames outside the voice's range are never written,
    // so the block must start silent.
    std::fill(out, out + static_cast<size_t>(frames) * static_cast<size_t>(channels), 0.0f);
    if (m_Ended.load(std::memory_order_relaxed) || channels <= 0)
        return;
    // The frames of this block the voice plays: after its start, before its end and pause.
    const uint64_t blockEnd = blockClock + frames;
    const uint64_t start = KitChannelMixDetail::JoinClock(m_DelayHigh[kKitDelayTypeDSPClockStart], m_DelayLow[kKitDelayTypeDSPClockStart]);
    const uint64_t end = KitChannelMixDetail::JoinClock(m_DelayHigh[kKitDelayTypeDSPClockEnd], m_DelayLow[kKitDelayTypeDSPClockEnd]);
    const uint64_t pause = KitChannelMixDetail::JoinClock(m_DelayHigh[kKitDelayTypeDSPClockPause], m_DelayLow[kKitDelayTypeDSPClockPause]);
    // A start clock of 0 or one already passed plays from the block's first frame. For a block of
    // 1024 frames at clock 4096, a start of 4196 gives 100, and a start of 9000 gives 1024, which
    // leaves nothing to play.
    uint32_t first = start > blockClock ? static_cast<uint32_t>(std::min<uint64_t>(start - blockClock, frames)) : 0;
    uint32_t last = frames;
    // Zero means no end is set. An end exactly on the block's edge is left to the next block,
    // which then plays no frame and marks the voice ended.
    const bool endsHere = end != 0 && end < blockEnd;
    if (endsHere)
        last = end > blockClock ? static_cast<uint32_t>(end - blockClock) : 0;
    const bool pausesHere = pause != 0 && pause < blockEnd;
    // When both fall in this block, the earlier of end and pause cuts the range.
    if (pausesHere)
        last = std::min(last, pause > blockClock ? static_cast<uint32_t>(pause - blockClock) : 0u);
    // Empties the range, so the position stays where it is. An end clock still takes effect below
    // while the voice is paused.
    if (m_Paused)
        last = first;
    // An end or pause before the start would leave last below first, and the unsigned last - first
    // would wrap to a huge count.
    first = std::min(first, last);

    float left = 1.0f, right = 1.0f;
    PanGains(EffectivePan(), &left, &right);
    // A muted or virtual voice is still read at zero gain, so its position moves on and it comes
    // back at the right place.
    const float gain = m_Mute || m_Virtual ? 0.0f : m_Volume;
    left *= gain;
    right *= gain;
    bool reachedEnd = false;
    // Without a sound the voice passes on its unit's input, under the same range, volume and pan.
    if (m_Sound == nullptr)
        KitChannelMixDetail::MixFrames(in + static_cast<size_t>(first) * channels, static_cast<uint32_t>(channels),
                                       out + static_cast<size_t>(first) * channels, channels, last - first, left, right);
    else
        reachedEnd = ReadSound(out, channels, first, last, outputRate, left, right);

    // The pause clock becomes a lasting pause and is cleared; if it stayed set, the voice would
    // stop again in the first block after being resumed.
    if (pausesHere && !reachedEnd)
    {
        m_Paused = true;
        m_DelayHigh[kKitDelayTypeDSPClockPause] = m_DelayLow[kKitDelayTypeDSPClockPause] = 0;
    }
    if (reachedEnd || endsHere)
        MarkEnded();
}

// Adds output frames first to last - 1 and moves m_Position, counted in source frames. Returns
// true once the sound has played out. Whole-rate sounds in memory are mixed in spans; everything
// else goes frame by frame with linear interpolation.
bool KitChannel::ReadSound(float* out, int32_t channels, uint32_t first, uint32_t last, int32_t outputRate, float left, float right)
{
    // A stream that still decodes: past its decoded frames the voice holds
    // its place, silent for the rest of the block, and goes on once they
    // have come. Read before the length, which is then the whole stream's.
    const KitStreamFrames* stream = m_Sound->StreamFrames();
    const bool waitsForFrames = stream != nullptr && !stream->IsFinished();
    const uint32_t sourceChannels = m_Sound->Channels();
    const bool looping = Looping();
    const uint64_t length = SoundLength();
    const uint64_t loopStart = looping ? LoopStart() : 0;
    const uint64_t loopEnd = looping ? LoopEnd() : 0;
    // An empty loop range is played as if not looping; wrapping over it would divide by zero in
    // the remainders below.
    const bool wraps = looping && loopEnd > loopStart;
    // Source frames per output frame: a frequency of 22050 at an output rate of 44100 gives 0.5.
    const double step = outputRate > 0 ? static_cast<double>(m_Frequency) / outputRate : 0.0;
    const bool inMemory = stream == nullptr && (!m_Sound->IsUserSound() || m_Sound->FrameCount() != 0);

    if (inMemory && step == 1.0 && m_Position == std::floor(m_Position))
    {
        // At the sound's own rate on a whole frame: spans of frames straight from memory.
        const float* frames = m_Sound->Frames();
        const uint64_t count = m_Sound->FrameCount();
        uint64_t index = static_cast<uint64_t>(m_Position);
        uint32_t at = first;
        while (at < last)
        {
            // Folds a position past the loop back in by its overshoot: with a loop from 100 to
            // 200, index 250 becomes 150.
            if (wraps && index >= loopEnd)
                index = loopStart + (index - loopEnd) % (loopEnd - loopStart);
            const uint64_t limit = wraps ? loopEnd : count;
            if (index >= limit)
                break;
            // The longest run that neither leaves the block nor crosses the loop's or the sound's
            // end.
            const uint32_t span = static_cast<uint32_t>(std::min<uint64_t>(last - at, limit - index));
            KitChannelMixDetail::MixFrames(frames + index * sourceChannels, sourceChannels, out + static_cast<size_t>(at) * channels, channels,
                                           span, left, right);
            index += span;
            at += span;
        }
        // Folded once more so that the stored position lies inside the loop when the span ended
        // right on its edge.
        if (wraps && index >= loopEnd)
            index = loopStart + (index - loopEnd) % (loopEnd - loopStart);
        m_Position = static_cast<double>(index);
        return !wraps && index >= count;
    }

    if (m_Scratch.size() < sourceChannels)
        m_Scratch.resize(sourceChannels);
    float* frame = m_Scratch.data();
    for (uint32_t i = first; i < last; ++i)
    {
        const uint64_t index = static_cast<uint64_t>(m_Position);
        const float* a = SoundFrame(index);
        // Past the last frame this is the end of the sound, except for a stream still decoding,
        // whose position is kept for the next block.
        if (a == nullptr)
            return !waitsForFrames;
        std::copy(a, a + sourceChannels, frame);
        const float fraction = static_cast<float>(m_Position - static_cast<double>(index));
        if (fraction > 0.0f)
        {
            // The copy above keeps a while the next frame may refill a user window.
            const uint64_t next = wraps && index + 1 >= loopEnd ? loopStart : index + 1;
            const float* b = SoundFrame(next);
            // Leaves before mixing, so this position is read again once its neighbour has been
            // decoded.
            if (b == nullptr && waitsForFrames)
                return false;
            // From 0.8 towards 0.4 at a fraction of 0.25 gives 0.7. Past the sound's end the
            // neighbour counts as zero.
            for (uint32_t c = 0; c < sourceChannels; ++c)
                frame[c] += ((b != nullptr ? b[c] : 0.0f) - frame[c]) * fraction;
        }
        KitChannelMixDetail::MixFrames(frame, sourceChannels, out + static_cast<size_t>(i) * channels, channels, 1, left, right);
        m_Position += step;
        // Subtracts the loop's length instead of jumping to its start, which keeps the fraction:
        // 200.5 in a loop from 100 to 200 becomes 100.5.
        if (wraps && m_Position >= static_cast<double>(loopEnd))
            m_Position -= static_cast<double>(loopEnd - loopStart);
    }
    // Reports the end in the block that reaches it. With an unknown length the end shows up only
    // as a missing frame above.
    return !wraps && length != 0 && m_Position >= static_cast<double>(length);
}
