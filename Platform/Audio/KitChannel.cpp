#include "Platform/Audio/KitChannel.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Platform/Audio/KitChannelGroup.h"
#include "Platform/Audio/KitDSP.h"
#include "Platform/Audio/KitSound.h"
#include "Platform/Audio/KitSystem.h"

namespace KitChannelDetail
{
using Guard = std::lock_guard<std::recursive_mutex>;
constexpr uint32_t kLoopBits = kKitModeLoopOff | kKitModeLoopNormal | kKitModeLoopBidi;
constexpr uint32_t kUserChunkFrames = 1024;

uint64_t Join(uint32_t high, uint32_t low)
{
    return (static_cast<uint64_t>(high) << 32) | low;
}
std::atomic<KitChannelTraceCallback> gTrace{nullptr};

void Trace(const KitChannel* channel, const char* operation)
{
    if (KitChannelTraceCallback trace = gTrace.load(std::memory_order_relaxed))
        trace(channel, operation);
}
} // namespace KitChannelDetail
using KitChannelDetail::Trace;

void KitChannel::SetTraceCallback(KitChannelTraceCallback callback)
{
    KitChannelDetail::gTrace.store(callback, std::memory_order_relaxed);
}

KitChannel::KitChannel(KitSystem* system, KitSound* sound, KitDSP* dsp, KitChannelGroup* group, bool paused)
    : m_System(system), m_Sound(sound), m_DSP(dsp), m_Group(group), m_Paused(paused)
{
    if (sound != nullptr)
    {
        uint32_t mode = 0;
        sound->GetMode(&mode);
        m_Mode = mode & (KitChannelDetail::kLoopBits | kKitMode2D | kKitMode3D);
        m_Frequency = static_cast<float>(sound->Rate());
    }
    if ((m_Mode & (kKitMode2D | kKitMode3D)) == 0)
        m_Mode |= kKitMode2D;
    if ((m_Mode & KitChannelDetail::kLoopBits) == 0)
        m_Mode |= kKitModeLoopOff;
}

KitChannel::~KitChannel() = default;

KitResult KitChannel::Stop()
{
    Trace(this, "Stop");
    m_System->FinishChannel(this);
    return kKitOK;
}

KitResult KitChannel::IsPlaying(bool* playing) const
{
    if (playing == nullptr)
        return kKitErrInvalidParam;
    *playing = !m_Ended.load(std::memory_order_acquire);
    return kKitOK;
}

KitResult KitChannel::IsVirtual(bool* isVirtual) const
{
    if (isVirtual == nullptr)
        return kKitErrInvalidParam;
    KitChannelDetail::Guard guard(m_System->GraphLock());
    *isVirtual = m_Virtual;
    return kKitOK;
}

float KitChannel::RankingAudibility() const
{
    if (m_Mute)
        return 0.0f;
    float groups = 1.0f;
    if (m_Group != nullptr)
        m_Group->GetAudibility(&groups);
    return m_Volume * groups;
}

KitResult KitChannel::GetAudibility(float* audibility) const
{
    if (audibility == nullptr)
        return kKitErrInvalidParam;
    KitChannelDetail::Guard guard(m_System->GraphLock());
    *audibility = RankingAudibility();
    return kKitOK;
}

KitResult KitChannel::GetCurrentSound(KitSound** sound) const
{
    if (sound == nullptr)
        return kKitErrInvalidParam;
    *sound = m_Sound;
    return kKitOK;
}

KitResult KitChannel::GetCurrentDSP(KitDSP** dsp) const
{
    if (dsp == nullptr)
        return kKitErrInvalidParam;
    *dsp = m_DSP;
    return kKitOK;
}

KitResult KitChannel::GetSystemObject(KitSystem** system) const
{
    if (system == nullptr)
        return kKitErrInvalidParam;
    *system = m_System;
    return kKitOK;
}

KitResult KitChannel::SetPaused(bool value)
{
    Trace(this, "SetPaused");
    KitChannelDetail::Guard guard(m_System->GraphLock());
    m_Paused = value;
    return kKitOK;
}

KitResult KitChannel::GetPaused(bool* value) const
{
    if (value == nullptr)
        return kKitErrInvalidParam;
    KitChannelDetail::Guard guard(m_System->GraphLock());
    *value = m_Paused;
    return kKitOK;
}

KitResult KitChannel::SetMute(bool value)
{
    Trace(this, "SetMute");
    KitChannelDetail::Guard guard(m_System->GraphLock());
    m_Mute = value;
    return kKitOK;
}

KitResult KitChannel::GetMute(bool* value) const
{
    if (value == nullptr)
        return kKitErrInvalidParam;
    KitChannelDetail::Guard guard(m_System->GraphLock());
    *value = m_Mute;
    return kKitOK;
}

KitResult KitChannel::SetVolume(float value)
{
    Trace(this, "SetVolume");
    KitChannelDetail::Guard guard(m_System->GraphLock());
    m_Volume = value;
    return kKitOK;
}

KitResult KitChannel::GetVolume(float* value) const
{
    if (value == nullptr)
        return kKitErrInvalidParam;
    KitChannelDetail::Guard guard(m_System->GraphLock());
    *value = m_Volume;
    return kKitOK;
}

KitResult KitChannel::SetFrequency(float frequency)
{
    Trace(this, "SetFrequency");
    if (!(frequency >= 0.0f) || std::isinf(frequency))
        return kKitErrInvalidParam;
    KitChannelDetail::Guard guard(m_System->GraphLock());
    m_Frequency = frequency;
    return kKitOK;
}

KitResult KitChannel::GetFrequency(float* frequency) const
{
    if (frequency == nullptr)
        return kKitErrInvalidParam;
    KitChannelDetail::Guard guard(m_System->GraphLock());
    *frequency = m_Frequency;
    return kKitOK;
}

KitResult KitChannel::SetPan(float pan)
{
    Trace(this, "SetPan");
    if (!(pan >= -1.0f && pan <= 1.0f))
        return kKitErrInvalidParam;
    KitChannelDetail::Guard guard(m_System->GraphLock());
    m_Pan = pan;
    return kKitOK;
}

KitResult KitChannel::GetPan(float* pan) const
{
    if (pan == nullptr)
        return kKitErrInvalidParam;
    *pan = m_Pan;
    return kKitOK;
}

KitResult KitChannel::SetPriority(int32_t priority)
{
    Trace(this, "SetPriority");
    if (priority < 0 || priority > kKitLowestPriority)
        return kKitErrInvalidParam;
    KitChannelDetail::Guard guard(m_System->GraphLock());
    m_Priority = priority;
    return kKitOK;
}

KitResult KitChannel::GetPriority(int32_t* priority) const
{
    if (priority == nullptr)
        return kKitErrInvalidParam;
    *priority = m_Priority;
    return kKitOK;
}

KitResult KitChannel::SetMode(uint32_t mode)
{
    Trace(this, "SetMode");
    KitChannelDetail::Guard guard(m_System->GraphLock());
    if ((mode & KitChannelDetail::kLoopBits) != 0)
        m_Mode = (m_Mode & ~KitChannelDetail::kLoopBits) | (mode & KitChannelDetail::kLoopBits);
    if ((mode & (kKitMode2D | kKitMode3D)) != 0)
        m_Mode = (m_Mode & ~(kKitMode2D | kKitMode3D)) | (mode & kKitMode3D ? kKitMode3D : kKitMode2D);
    return kKitOK;
}

KitResult KitChannel::GetMode(uint32_t* mode) const
{
    if (mode == nullptr)
        return kKitErrInvalidParam;
    *mode = m_Mode;
    return kKitOK;
}

KitResult KitChannel::SetPosition(uint32_t position, uint32_t timeUnit)
{
    Trace(this, "SetPosition");
    if (timeUnit != kKitTimeUnitPCM && timeUnit != kKitTimeUnitMS)
        return kKitErrInvalidParam;
    if (m_Sound == nullptr)
        return kKitErrUnsupported;
    double frame = position;
    if (timeUnit == kKitTimeUnitMS)
        frame = static_cast<double>(position) * m_Sound->Rate() / 1000.0;
    const uint64_t length = SoundLength();
    if (length != 0 && frame >= static_cast<double>(length))
        return kKitErrInvalidPosition;
    KitChannelDetail::Guard guard(m_System->GraphLock());
    m_Position = frame;
    return kKitOK;
}

KitResult KitChannel::GetPosition(uint32_t* position, uint32_t timeUnit) const
{
    if (position == nullptr || (timeUnit != kKitTimeUnitPCM && timeUnit != kKitTimeUnitMS))
        return kKitErrInvalidParam;
    KitChannelDetail::Guard guard(m_System->GraphLock());
    double value = m_Position;
    if (timeUnit == kKitTimeUnitMS)
        value = m_Sound == nullptr || m_Sound->Rate() == 0 ? 0.0 : value * 1000.0 / m_Sound->Rate();
    *position = static_cast<uint32_t>(value);
    return kKitOK;
}

KitResult KitChannel::SetDelay(int32_t type, uint32_t high, uint32_t low)
{
    Trace(this, "SetDelay");
    if (type < 0 || type >= kKitDelayTypeCount)
        return kKitErrInvalidParam;
    KitChannelDetail::Guard guard(m_System->GraphLock());
    m_DelayHigh[type] = high;
    m_DelayLow[type] = low;
    return kKitOK;
}

KitResult KitChannel::GetDelay(int32_t type, uint32_t* high, uint32_t* low) const
{
    if (type < 0 || type >= kKitDelayTypeCount)
        return kKitErrInvalidParam;
    KitChannelDetail::Guard guard(m_System->GraphLock());
    if (high != nullptr)
        *high = m_DelayHigh[type];
    if (low != nullptr)
        *low = m_DelayLow[type];
    return kKitOK;
}

KitResult KitChannel::SetChannelGroup(KitChannelGroup* group)
{
    Trace(this, "SetChannelGroup");
    return m_System->MoveChannel(this, group);
}

KitResult KitChannel::GetChannelGroup(KitChannelGroup** group) const
{
    if (group == nullptr)
        return kKitErrInvalidParam;
    *group = m_Group;
    return kKitOK;
}

KitResult KitChannel::Set3DAttributes(const KitVector* position, const KitVector* velocity)
{
    Trace(this, "Set3DAttributes");
    KitChannelDetail::Guard guard(m_System->GraphLock());
    if (position != nullptr)
        m_3DPosition = *position;
    if (velocity != nullptr)
        m_3DVelocity = *velocity;
    return kKitOK;
}

KitResult KitChannel::Get3DAttributes(KitVector* position, KitVector* velocity) const
{
    if (position != nullptr)
        *position = m_3DPosition;
    if (velocity != nullptr)
        *velocity = m_3DVelocity;
    return kKitOK;
}

KitResult KitChannel::Set3DMinMaxDistance(float minDistance, float maxDistance)
{
    Trace(this, "Set3DMinMaxDistance");
    if (!(minDistance >= 0.0f) || !(maxDistance >= minDistance))
        return kKitErrInvalidParam;
    m_MinDistance = minDistance;
    m_MaxDistance = maxDistance;
    return kKitOK;
}

KitResult KitChannel::Get3DMinMaxDistance(float* minDistance, float* maxDistance) const
{
    if (minDistance != nullptr)
        *minDistance = m_MinDistance;
    if (maxDistance != nullptr)
        *maxDistance = m_MaxDistance;
    return kKitOK;
}

KitResult KitChannel::Set3DSpread(float degrees)
{
    Trace(this, "Set3DSpread");
    if (!(degrees >= 0.0f && degrees <= 360.0f))
        return kKitErrInvalidParam;
    KitChannelDetail::Guard guard(m_System->GraphLock());
    m_Spread = degrees;
    return kKitOK;
}

KitResult KitChannel::Get3DSpread(float* degrees) const
{
    if (degrees == nullptr)
        return kKitErrInvalidParam;
    *degrees = m_Spread;
    return kKitOK;
}

KitResult KitChannel::Set3DPanLevel(float level)
{
    Trace(this, "Set3DPanLevel");
    if (!(level >= 0.0f && level <= 1.0f))
        return kKitErrInvalidParam;
    KitChannelDetail::Guard guard(m_System->GraphLock());
    m_PanLevel = level;
    return kKitOK;
}

KitResult KitChannel::Get3DPanLevel(float* level) const
{
    if (level == nullptr)
        return kKitErrInvalidParam;
    *level = m_PanLevel;
    return kKitOK;
}

KitResult KitChannel::SetReverbProperties(const KitReverbChannelProperties* properties)
{
    Trace(this, "SetReverbProperties");
    if (properties == nullptr)
        return kKitErrInvalidParam;
    m_Reverb = *properties;
    return kKitOK;
}

KitResult KitChannel::GetReverbProperties(KitReverbChannelProperties* properties) const
{
    if (properties == nullptr)
        return kKitErrInvalidParam;
    *properties = m_Reverb;
    return kKitOK;
}

KitResult KitChannel::AddDSP(KitDSP* dsp, KitDSPConnection** connection)
{
    Trace(this, "AddDSP");
    return m_System->AddChannelEffect(this, dsp, connection);
}

KitResult KitChannel::SetUserData(void* userData)
{
    Trace(this, "SetUserData");
    m_UserData = userData;
    return kKitOK;
}

KitResult KitChannel::GetUserData(void** userData) const
{
    if (userData == nullptr)
        return kKitErrInvalidParam;
    *userData = m_UserData;
    return kKitOK;
}

KitResult KitChannel::SetCallback(KitChannelCallback callback)
{
    Trace(this, "SetCallback");
    m_Callback = callback;
    return kKitOK;
}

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
    return length == 0 ? static_cast<uint64_t>(end) + 1 : std::min<uint64_t>(static_cast<uint64_t>(end) + 1, length);
}

const float* KitChannel::SoundFrame(uint64_t index)
{
    const uint32_t channels = m_Sound->Channels();
    if (!m_Sound->IsUserSound() || m_Sound->FrameCount() != 0)
        return index < m_Sound->FrameCount() ? m_Sound->Frames() + index * channels : nullptr;
    const uint64_t length = SoundLength();
    if (length != 0 && index >= length)
        return nullptr;
    const uint64_t windowFrames = m_UserWindow.size() / channels;
    if (index >= m_UserWindowStart && index < m_UserWindowStart + windowFrames)
        return m_UserWindow.data() + (index - m_UserWindowStart) * channels;
    std::vector<float> chunk(static_cast<size_t>(KitChannelDetail::kUserChunkFrames) * channels, 0.0f);
    if (windowFrames != 0 && index == m_UserWindowStart + windowFrames)
    {
        // Reading on: the window keeps its last frame for the interpolation.
        std::vector<float> last(m_UserWindow.end() - channels, m_UserWindow.end());
        m_UserWindowStart = index - 1;
        m_Sound->ReadUser(chunk.data(), KitChannelDetail::kUserChunkFrames);
        m_UserWindow = std::move(last);
    }
    else
    {
        m_Sound->SeekUser(static_cast<uint32_t>(index));
        m_UserWindowStart = index;
        m_Sound->ReadUser(chunk.data(), KitChannelDetail::kUserChunkFrames);
        m_UserWindow.clear();
    }
    m_UserWindow.insert(m_UserWindow.end(), chunk.begin(), chunk.end());
    return m_UserWindow.data() + (index - m_UserWindowStart) * channels;
}

float KitChannel::EffectivePan() const
{
    if ((m_Mode & kKitMode3D) == 0 || m_PanLevel == 0.0f)
        return m_Pan;
    KitVector listener{}, forward{}, up{};
    m_System->Get3DListenerAttributes(0, &listener, nullptr, &forward, &up);
    const float dx = m_3DPosition.x - listener.x, dy = m_3DPosition.y - listener.y, dz = m_3DPosition.z - listener.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    float spatial = 0.0f;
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
    spatial *= 1.0f - m_Spread / 360.0f;
    return std::clamp(m_Pan * (1.0f - m_PanLevel) + spatial * m_PanLevel, -1.0f, 1.0f);
}

KitResult KitChannel::ReadVoice(KitDSPState* state, float* in, float* out, uint32_t length, int32_t, int32_t outChannels)
{
    void* userData = nullptr;
    state->instance->GetUserData(&userData);
    KitChannel* channel = static_cast<KitChannel*>(userData);
    channel->Render(in, out, length, outChannels, channel->m_System->MixingClock(), channel->m_System->MixingRate());
    return kKitOK;
}

void KitChannel::Render(const float* in, float* out, uint32_t frames, int32_t channels, uint64_t blockClock, int32_t outputRate)
{
    const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(channels);
    std::fill(out, out + samples, 0.0f);
    if (m_Ended.load(std::memory_order_relaxed) || channels <= 0)
        return;
    const uint64_t start = KitChannelDetail::Join(m_DelayHigh[kKitDelayTypeDSPClockStart], m_DelayLow[kKitDelayTypeDSPClockStart]);
    const uint64_t end = KitChannelDetail::Join(m_DelayHigh[kKitDelayTypeDSPClockEnd], m_DelayLow[kKitDelayTypeDSPClockEnd]);
    const uint64_t pause = KitChannelDetail::Join(m_DelayHigh[kKitDelayTypeDSPClockPause], m_DelayLow[kKitDelayTypeDSPClockPause]);

    float left = 1.0f, right = 1.0f;
    PanGains(EffectivePan(), &left, &right);
    const bool audible = !m_Mute && !m_Virtual;
    const float volume = m_Volume;
    const double step = outputRate > 0 ? static_cast<double>(m_Frequency) / outputRate : 0.0;
    const uint32_t sourceChannels = m_Sound != nullptr ? m_Sound->Channels() : static_cast<uint32_t>(channels);
    const bool looping = m_Sound != nullptr && Looping();
    const uint64_t loopStart = looping ? LoopStart() : 0;
    const uint64_t loopEnd = looping ? LoopEnd() : 0;
    const uint64_t length = SoundLength();
    if (m_Scratch.size() < sourceChannels)
        m_Scratch.resize(sourceChannels);
    float* frame = m_Scratch.data();

    for (uint32_t i = 0; i < frames; ++i)
    {
        const uint64_t clock = blockClock + i;
        if (start != 0 && clock < start)
            continue;
        if (end != 0 && clock >= end)
        {
            MarkEnded();
            return;
        }
        if (pause != 0 && clock >= pause)
        {
            m_Paused = true;
            m_DelayHigh[kKitDelayTypeDSPClockPause] = m_DelayLow[kKitDelayTypeDSPClockPause] = 0;
        }
        if (m_Paused)
            return;
        if (m_Sound == nullptr)
        {
            std::copy(in + static_cast<size_t>(i) * channels, in + static_cast<size_t>(i + 1) * channels, frame);
        }
        else
        {
            const uint64_t index = static_cast<uint64_t>(m_Position);
            const float* a = SoundFrame(index);
            if (a == nullptr)
            {
                MarkEnded();
                return;
            }
            uint64_t nextIndex = index + 1;
            if (looping && nextIndex >= loopEnd && loopEnd > loopStart)
                nextIndex = loopStart;
            const float fraction = static_cast<float>(m_Position - static_cast<double>(index));
            std::copy(a, a + sourceChannels, frame);
            if (fraction > 0.0f)
            {
                // The copy above keeps a valid while the next frame may refill a user window.
                const float* b = SoundFrame(nextIndex);
                for (uint32_t c = 0; c < sourceChannels; ++c)
                    frame[c] += (b != nullptr ? b[c] - frame[c] : -frame[c]) * fraction;
            }
            m_Position += step;
            if (looping && loopEnd > loopStart && m_Position >= static_cast<double>(loopEnd))
                m_Position -= static_cast<double>(loopEnd - loopStart);
        }
        if (!audible)
            continue;
        float* target = out + static_cast<size_t>(i) * channels;
        if (channels == 1)
        {
            float sum = 0.0f;
            for (uint32_t c = 0; c < sourceChannels; ++c)
                sum += frame[c];
            target[0] = sum / static_cast<float>(sourceChannels) * volume;
            continue;
        }
        if (sourceChannels == 1)
        {
            target[0] = frame[0] * left * volume;
            target[1] = frame[0] * right * volume;
            continue;
        }
        target[0] = frame[0] * left * volume;
        target[1] = frame[1] * right * volume;
        for (uint32_t c = 2; c < sourceChannels && c < static_cast<uint32_t>(channels); ++c)
            target[c] = frame[c] * volume;
    }
    if (m_Sound != nullptr && !looping && length != 0 && m_Position >= static_cast<double>(length))
        MarkEnded();
}
