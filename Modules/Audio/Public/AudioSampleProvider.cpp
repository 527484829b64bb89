/*
 * Frames pass through a ring of floats addressed by two growing sample counters: QueueSampleFrames
 * advances the write counter, CopyOut the read counter. ConsumeSampleFrames reads through
 * ReadAtSpeed, which resamples when the speed is not 1, and shapes the block with Fade where
 * material starts, stops or is skipped. Flush moves no counter; it leaves a skip count for the
 * next consume to carry out, so the read counter keeps a single writer. Handlers run synchronously
 * on the thread that queues, consumes or drops the last reference. The registry owns one reference
 * to a provider from Create until Remove.
 */
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingThreadAttachScope.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace AudioSampleProviderDetail
{
// The gate guards both the map and the id counter: changes take it exclusively, lookups share it.
// Each plain pointer in the map stands for one counted reference.
struct Registry
{
    std::shared_mutex gate;
    std::map<uint32_t, AudioSampleProvider*> providers;
    uint32_t lastId = 0;
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

// 0.5 − 0.5 cos(i π / 64) for i = 0..63, and 1 at 64; read with linear interpolation.
float FadeCurve(float position)
{
    // Built once, on first use. The 65th entry lets the interpolation read index + 1 even at the
    // last index, 63.
    static const std::vector<float> table = [] {
        std::vector<float> values(AudioSampleProvider::kFadeFrames + 1);
        for (uint32_t i = 0; i < AudioSampleProvider::kFadeFrames; ++i)
            values[i] = 0.5f - 0.5f * std::cos(static_cast<float>(i) * 3.14159265358979f / AudioSampleProvider::kFadeFrames);
        values[AudioSampleProvider::kFadeFrames] = 1.0f;
        return values;
    }();
    const float clamped = std::clamp(position, 0.0f, static_cast<float>(AudioSampleProvider::kFadeFrames));
    // Position 64 gives index 63 and t = 1, which lands exactly on the last entry instead of
    // reading past it.
    const uint32_t index = std::min(static_cast<uint32_t>(clamped), AudioSampleProvider::kFadeFrames - 1);
    const float t = clamped - static_cast<float>(index);
    return table[index] + (table[index + 1] - table[index]) * t;
}

// Scales frames by the rising curve (fade in) or the falling one (fade out).
void Fade(float* samples, uint32_t frames, uint16_t channels, bool fadeIn)
{
    for (uint32_t f = 0; f < frames; ++f)
    {
        // Stretches a short run over the whole curve: 32 frames step through it two entries at a
        // time, 64 frames one at a time.
        const float position = static_cast<float>(f) * AudioSampleProvider::kFadeFrames / static_cast<float>(std::max(frames, 1u));
        const float gain = fadeIn ? FadeCurve(position) : 1.0f - FadeCurve(position);
        for (uint16_t c = 0; c < channels; ++c)
            samples[f * channels + c] *= gain;
    }
}
} // namespace AudioSampleProviderDetail

uint32_t AudioSampleProvider::Create(uint16_t channels, uint32_t sampleRate)
{
    using namespace AudioSampleProviderDetail;
    if (channels == 0 || sampleRate == 0)
        return 0;
    Registry& registry = GetRegistry();
    // Held from the search for an id to the insertion, so two concurrent calls cannot settle on
    // the same id.
    std::unique_lock lock(registry.gate);
    // After the counter wraps, ids still held by live providers are skipped.
    uint32_t id = registry.lastId;
    // Id 0 is skipped because it means failure to callers. With a last id of 4294967295 the
    // increment wraps to 0, which becomes 1, and then 2 if 1 is still registered.
    do
    {
        ++id;
        if (id == 0)
            id = 1;
    } while (registry.providers.count(id) != 0);
    registry.lastId = id;
    // The count of 1 that a provider starts with is the registry's own reference; the caller
    // receives only the id.
    registry.providers[id] = new AudioSampleProvider(id, channels, sampleRate);
    return id;
}

bool AudioSampleProvider::Remove(uint32_t id)
{
    using namespace AudioSampleProviderDetail;
    AudioSampleProvider* provider = nullptr;
    {
        Registry& registry = GetRegistry();
        std::unique_lock lock(registry.gate);
        auto found = registry.providers.find(id);
        if (found == registry.providers.end())
            return false;
        provider = found->second;
        registry.providers.erase(found);
    }
    // Released after the lock is gone: if this was the last reference, the destructor runs the
    // destroyed handler, which would block on the gate if it used the registry. If others still
    // hold references, the provider lives on without being findable by id.
    provider->Release();
    return true;
}

bool AudioSampleProvider::Acquire(uint32_t id, AudioSampleProvider** reference)
{
    using namespace AudioSampleProviderDetail;
    if (reference == nullptr)
        return false;
    Registry& registry = GetRegistry();
    std::shared_lock lock(registry.gate);
    auto found = registry.providers.find(id);
    if (found == registry.providers.end())
        return false;
    // Retained while the shared lock keeps Remove from taking the entry out, so the registry's
    // reference still keeps the provider alive. Retaining before the old reference is released
    // also covers a *reference that already names this provider: its count cannot touch zero in
    // between.
    found->second->Retain();
    if (*reference)
        (*reference)->Release();
    *reference = found->second;
    return true;
}

bool AudioSampleProvider::Exists(uint32_t id)
{
    using namespace AudioSampleProviderDetail;
    Registry& registry = GetRegistry();
    std::shared_lock lock(registry.gate);
    return registry.providers.count(id) != 0;
}

void AudioSampleProvider::SetLastIdForTests(uint32_t id)
{
    using namespace AudioSampleProviderDetail;
    Registry& registry = GetRegistry();
    std::unique_lock lock(registry.gate);
    registry.lastId = id;
}

// The ring holds rate × channels samples, for example 48000 × 2 = 96000. Being a whole number of
// frames, it keeps channels aligned across the wrap as long as both counters move by whole frames.
AudioSampleProvider::AudioSampleProvider(uint32_t id, uint16_t channels, uint32_t sampleRate)
    : m_Id(id), m_Channels(channels), m_SampleRate(sampleRate), m_Ring(static_cast<size_t>(sampleRate) * channels, 0.0f)
{
}

AudioSampleProvider::~AudioSampleProvider()
{
    // The handler gets a provider that is already being destroyed, so the pointer is good only
    // during the call. The scripting handle is still held at that point.
    if (m_Destroyed)
        m_Destroyed(m_DestroyedData, this);
    m_ScriptingObject.ReleaseAndClear();
}

void AudioSampleProvider::SetScriptingObject(ScriptingObjectPtr object)
{
    m_ScriptingObject.ReleaseAndClear();
    if (object)
        m_ScriptingObject.AcquireStrong(object);
}

void AudioSampleProvider::NotifyManaged(const char* methodName, uint32_t frames) const
{
    ScriptingObjectPtr object = m_ScriptingObject.GetCachedTarget();
    if (object == nullptr)
        return;
    // The producer may be a thread the runtime has not seen yet.
    const ScriptingThreadAttachScope attach;
    ScriptingInvocation invocation(object, methodName);
    if (invocation.GetMethod() == nullptr)
        return;
    invocation.Arguments().AddInt(static_cast<int32_t>(frames));
    invocation.AdjustArgumentCount();
    invocation.Invoke();
}

void AudioSampleProvider::Retain()
{
    // Relaxed order is enough, since a new reference is made only while an existing one keeps the
    // object alive.
    m_RefCount.fetch_add(1, std::memory_order_relaxed);
}

void AudioSampleProvider::Release()
{
    // The acquire-release order makes the writes of earlier holders visible to the thread that
    // deletes.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

uint64_t AudioSampleProvider::Readable() const
{
    // The counters are never reduced to the ring's size, so a full ring (difference equal to the
    // capacity) stays distinct from an empty one (difference 0).
    return m_WriteIndex.load(std::memory_order_acquire) - m_ReadIndex.load(std::memory_order_acquire);
}

uint32_t AudioSampleProvider::AvailableFrames() const
{
    return static_cast<uint32_t>(Readable() / m_Channels);
}

uint32_t AudioSampleProvider::FreeFrames() const
{
    return static_cast<uint32_t>((m_Ring.size() - Readable()) / m_Channels);
}

void AudioSampleProvider::SetPadWithSilence(bool pad)
{
    // A change of mode makes the next material fade in; setting the same value again leaves a
    // running stream alone.
    if (pad != m_PadWithSilence)
        m_FadeInPending.store(true, std::memory_order_relaxed);
    m_PadWithSilence = pad;
}

void AudioSampleProvider::SetFramesAvailableHandler(FramesAvailableHandler handler, void* userData)
{
    m_FramesAvailable = handler;
    m_FramesAvailableData = userData;
}

void AudioSampleProvider::SetConsumerHandler(ConsumerHandler handler, void* userData)
{
    m_Consumer = handler;
    m_ConsumerData = userData;
}

void AudioSampleProvider::SetOverflowHandler(OverflowHandler handler, void* userData)
{
    m_Overflow = handler;
    m_OverflowData = userData;
}

void AudioSampleProvider::SetDestroyedHandler(DestroyedHandler handler, void* userData)
{
    m_Destroyed = handler;
    m_DestroyedData = userData;
}

// Takes what fits and reports the rest as overflow: with 47900 of 48000 frames filled, an offer of
// 480 has 100 accepted and 380 discarded. Null samples or a disabled provider return 0 without any
// overflow report.
uint32_t AudioSampleProvider::QueueSampleFrames(const float* samples, uint32_t frames)
{
    if (samples == nullptr || !m_Enabled.load(std::memory_order_relaxed))
        return 0;
    const uint64_t capacity = m_Ring.size();
    const uint64_t offered = static_cast<uint64_t>(frames) * m_Channels;
    const uint64_t write = m_WriteIndex.load(std::memory_order_relaxed);
    // The acquire load pairs with the release store in CopyOut, so a slot counts as free only
    // after the consumer has copied it. The consumer can only add free space from here on, which
    // makes this a lower bound.
    const uint64_t freeBefore = capacity - (write - m_ReadIndex.load(std::memory_order_acquire));
    const uint64_t copied = std::min(offered, freeBefore);
    uint64_t done = 0;
    while (done < copied)
    {
        // A write that reaches the ring's end is split: 200 samples at position 95900 of 96000 go
        // as 100 at the end and 100 at the start.
        const uint64_t at = (write + done) % capacity;
        const uint64_t piece = std::min(copied - done, capacity - at);
        std::memcpy(m_Ring.data() + at, samples + done, piece * sizeof(float));
        done += piece;
        // Stored after the copy, with release order, so a consumer that sees the new counter also
        // sees the samples behind it.
        m_WriteIndex.store(write + done, std::memory_order_release);
    }
    const uint32_t accepted = static_cast<uint32_t>(copied / m_Channels);

    const uint64_t freeFramesBefore = freeBefore / m_Channels;
    const uint64_t freeFramesAfter = (freeBefore - copied) / m_Channels;
    const bool managedHears = m_RaiseManagedEvents && m_ScriptingObject.GetCachedTarget() != nullptr;
    // Fires on the crossing, not on every call below the threshold. With a threshold of 1000, free
    // space going from 1500 to 900 notifies, and 900 to 300 does not, unless the threshold has
    // been raised since the last notice. The default threshold of 0 notifies when the ring becomes
    // full.
    if ((m_FramesAvailable || managedHears) && freeFramesAfter <= m_LowThreshold &&
        (freeFramesBefore > m_LowThreshold || m_LowThreshold > m_LastNotifiedThreshold))
    {
        m_LastNotifiedThreshold = m_LowThreshold;
        const int64_t skip = m_SkipFrames.load(std::memory_order_acquire);
        // Frames a flush has marked for skipping are not counted, nor is one fade length while no
        // fade-in is pending: 5000 queued with 1000 to skip are reported as 3936. Small amounts
        // end at 0 rather than going negative.
        int64_t available = static_cast<int64_t>(AvailableFrames()) - std::max<int64_t>(skip, 0);
        if (!m_FadeInPending.load(std::memory_order_relaxed))
            available -= kFadeFrames;
        const uint32_t frames = static_cast<uint32_t>(std::max<int64_t>(available, 0));
        if (m_FramesAvailable)
            m_FramesAvailable(m_FramesAvailableData, m_Id, frames);
        if (managedHears)
            NotifyManaged("InvokeSampleFramesAvailable", frames);
    }
    if (copied < offered)
    {
        const uint32_t discarded = static_cast<uint32_t>((offered - copied) / m_Channels);
        if (m_Overflow)
            m_Overflow(m_OverflowData, m_Id, discarded);
        NotifyManaged("InvokeSampleFramesOverflow", discarded);
        const core::string message = Format("AudioSampleProvider buffer overflow. %u sample frames discarded.", discarded);
        SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, __FILE__, __LINE__));
    }
    return accepted;
}

void AudioSampleProvider::Flush()
{
    // The skip count is replaced, not increased, because the queued frames still include those of
    // an earlier flush: 500 pending with 800 queued becomes 800, not 1300. A failed exchange
    // counts the queued frames again before retrying.
    int64_t expected = m_SkipFrames.load(std::memory_order_acquire);
    while (!m_SkipFrames.compare_exchange_weak(expected, static_cast<int64_t>(AvailableFrames()), std::memory_order_acq_rel))
    {
    }
}

// A null out discards the samples, which is how skipped and resampled input is consumed. Nothing
// here checks the amount, so callers must not ask for more than Readable().
void AudioSampleProvider::CopyOut(float* out, uint64_t samples)
{
    const uint64_t capacity = m_Ring.size();
    const uint64_t read = m_ReadIndex.load(std::memory_order_relaxed);
    uint64_t done = 0;
    while (done < samples)
    {
        const uint64_t at = (read + done) % capacity;
        const uint64_t piece = std::min(samples - done, capacity - at);
        if (out)
            std::memcpy(out + done, m_Ring.data() + at, piece * sizeof(float));
        done += piece;
    }
    // Moved only after the copying, since the producer may overwrite the slots as soon as it sees
    // the new value.
    m_ReadIndex.store(read + samples, std::memory_order_release);
}

void AudioSampleProvider::NotifyConsumer()
{
    if (m_Consumer && FreeFrames() > 0)
        m_Consumer(m_ConsumerData, m_Id, FreeFrames());
}

uint32_t AudioSampleProvider::ReadAtSpeed(float* out, uint32_t frames)
{
    const float speed = m_Speed.load(std::memory_order_relaxed);
    // Speed 0 is a standstill: nothing is consumed and the consumer handler is not asked for more.
    if (speed <= 0.0f || frames == 0)
        return 0;
    const uint64_t available = Readable() / m_Channels;
    uint32_t produced = 0;
    if (speed == 1.0f)
    {
        // Plain copying works on whole frames, so a fraction left over from another speed is
        // dropped.
        m_Phase = 0.0;
        produced = static_cast<uint32_t>(std::min<uint64_t>(frames, available));
        CopyOut(out, static_cast<uint64_t>(produced) * m_Channels);
    }
    else
    {
        // Varispeed: each output frame interpolates between the two input
        // frames around its position, which advances by the speed.
        const uint64_t capacity = m_Ring.size();
        const uint64_t read = m_ReadIndex.load(std::memory_order_relaxed);
        while (produced < frames)
        {
            const double position = m_Phase + static_cast<double>(produced) * speed;
            const uint64_t index = static_cast<uint64_t>(position);
            // Interpolation needs the following frame too, so the last queued frame waits until
            // another arrives.
            if (index + 1 >= available)
                break;
            const float t = static_cast<float>(position - static_cast<double>(index));
            for (uint16_t c = 0; c < m_Channels; ++c)
            {
                const float a = m_Ring[(read + index * m_Channels + c) % capacity];
                const float b = m_Ring[(read + (index + 1) * m_Channels + c) % capacity];
                out[produced * m_Channels + c] = a + (b - a) * t;
            }
            ++produced;
        }
        // Whole frames are consumed and the fraction is carried over: three frames at speed 1.5
        // from phase 0 end at 4.5, consuming 4 and leaving 0.5. If the end lies beyond the queued
        // frames, the excess stays in the phase: at speed 3 with 5 queued, two frames end at 6,
        // consuming 5 and leaving 1.
        const double end = m_Phase + static_cast<double>(produced) * speed;
        const uint64_t consumed = std::min<uint64_t>(static_cast<uint64_t>(end), available);
        m_Phase = end - static_cast<double>(consumed);
        CopyOut(nullptr, consumed * m_Channels);
    }
    NotifyConsumer();
    return produced;
}

// Works in whole frames: 1025 samples of stereo make 512 frames, and the odd sample is left
// untouched.
uint32_t AudioSampleProvider::ConsumeSampleFrames(float* buffer, uint32_t sampleCount)
{
    using namespace AudioSampleProviderDetail;
    if (m_Channels == 0 || buffer == nullptr || sampleCount < m_Channels)
        return 0;
    const uint32_t frames = sampleCount / m_Channels;
    if (Readable() == 0)
    {
        // A last chance to avoid a gap: frames the handler queues during this call are played in
        // this same block, hence the second check.
        if (m_Consumer)
            m_Consumer(m_ConsumerData, m_Id, FreeFrames());
        if (Readable() == 0)
        {
            // Without padding the buffer is left as it was, and the 0 tells the caller so.
            if (!m_PadWithSilence)
                return 0;
            std::fill(buffer, buffer + static_cast<size_t>(frames) * m_Channels, 0.0f);
            m_FadeInPending.store(true, std::memory_order_relaxed);
            return frames;
        }
    }
    uint32_t written = 0;
    const int64_t skip = m_SkipFrames.load(std::memory_order_acquire);
    if (skip > 0)
    {
        uint32_t faded = 0;
        if (!m_FadeInPending.load(std::memory_order_relaxed))
        {
            // The old material ends with a fade instead of a click; the new one fades in.
            faded = ReadAtSpeed(buffer, static_cast<uint32_t>(std::min<int64_t>({skip, kFadeFrames, frames})));
            Fade(buffer, faded, m_Channels, false);
            written = faded;
            m_FadeInPending.store(true, std::memory_order_relaxed);
        }
        // Drops what the faded tail did not use up, limited to what is queued. At speed 1, a skip
        // of 1000 plays 64 frames as the tail and discards 936.
        const uint64_t discard = std::min<uint64_t>(static_cast<uint64_t>(skip) - std::min<uint64_t>(faded, skip), Readable() / m_Channels);
        CopyOut(nullptr, discard * m_Channels);
        m_SkipFrames.fetch_sub(static_cast<int64_t>(faded + discard), std::memory_order_acq_rel);
    }
    else if (m_PadAtStart && m_FadeInPending.load(std::memory_order_relaxed))
    {
        // Silence leads in before the first material: a block of 512 frames starts with 64 silent
        // ones and leaves 448 for reading. A flush takes the other branch and gets no such
        // lead-in.
        written = std::min(kFadeFrames, frames);
        std::fill(buffer, buffer + static_cast<size_t>(written) * m_Channels, 0.0f);
    }
    const uint32_t fresh = ReadAtSpeed(buffer + static_cast<size_t>(written) * m_Channels, frames - written);
    // The pending mark is cleared only once real frames have been read, so a block of pure silence
    // does not use up the fade-in.
    if (m_FadeInPending.load(std::memory_order_relaxed) && fresh > 0)
    {
        Fade(buffer + static_cast<size_t>(written) * m_Channels, std::min(fresh, kFadeFrames), m_Channels, true);
        m_FadeInPending.store(false, std::memory_order_relaxed);
    }
    const uint32_t before = written;
    written += fresh;
    // Starved: the material read ends with a fade and the next one fades in.
    // A ring that ran empty exactly at the buffer's end is no gap: fading
    // there would dip the level of every block of a consumer that keeps pace.
    if (written < frames)
    {
        // Only frames read in this call are faded: of 300 fresh frames in a block of 512, frames
        // 236 to 299 fall to silence. With fewer than 64 the whole run is faded.
        const uint32_t tail = std::min(fresh, kFadeFrames);
        if (tail > 0)
            Fade(buffer + static_cast<size_t>(before + fresh - tail) * m_Channels, tail, m_Channels, false);
        m_FadeInPending.store(true, std::memory_order_relaxed);
        if (m_PadWithSilence)
        {
            // Only padding clears the rest and counts it as written; otherwise the shorter count
            // tells the caller where the material ends.
            std::fill(buffer + static_cast<size_t>(written) * m_Channels, buffer + static_cast<size_t>(frames) * m_Channels, 0.0f);
            written = frames;
        }
    }
    return written;
}
