/*
 * Holds the settings of one playing voice and checks what callers ask of it. A setter first
 * reports to the trace callback, then checks its value where there is a range to keep, then stores
 * it in a field; a refused request is therefore traced too, but changes no field. Stopping,
 * changing group and adding an effect are handed to the system, which owns the voices. Fields
 * shared with the mixer are guarded by the system's graph lock, which is recursive because voice
 * and group methods call each other while holding it.
 */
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
// The whole set of loop bits, so that one loop setting can replace another without leaving old
// bits behind.
constexpr uint32_t kLoopBits = kKitModeLoopOff | kKitModeLoopNormal | kKitModeLoopBidi;

uint64_t Join(uint32_t high, uint32_t low)
{
    // The cast has to come before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    return (static_cast<uint64_t>(high) << 32) | low;
}
// One callback serves all voices. The relaxed accesses exchange only the pointer itself and order
// no other data.
std::atomic<KitChannelTraceCallback> gTrace{nullptr};

void Trace(const KitChannel* channel, const char* operation)
{
    // Loaded once into a local, so a callback cleared between the test and the call cannot lead to
    // a call through null.
    if (KitChannelTraceCallback trace = gTrace.load(std::memory_order_relaxed))
        trace(channel, operation);
}
} // namespace KitChannelDetail
using KitChannelDetail::Trace;

void KitChannel::SetTraceCallback(KitChannelTraceCallback callback)
{
    KitChannelDetail::gTrace.store(callback, std::memory_order_relaxed);
}

// A voice plays either a sound or a unit. With a sound it starts from the sound's mode and rate;
// with a null sound the mode begins at 0, the defaults below make it 2D without looping, and the
// frequency stays 0.
KitChannel::KitChannel(KitSystem* system, KitSound* sound, KitDSP* dsp, KitChannelGroup* group, bool paused)
    : m_System(system), m_Sound(sound), m_DSP(dsp), m_Group(group), m_Paused(paused)
{
    if (sound != nullptr)
    {
        uint32_t mode = 0;
        sound->GetMode(&mode);
        // Only the loop and 2D/3D bits are taken over; any other mode bits of the sound are
        // dropped and will not show up in GetMode.
        m_Mode = mode & (KitChannelDetail::kLoopBits | kKitMode2D | kKitMode3D);
        m_Frequency = static_cast<float>(sound->Rate());
    }
    // From here on the mode has at least one dimension bit and one loop bit. SetMode keeps this
    // true by replacing a set only when the request contains bits for it.
    if ((m_Mode & (kKitMode2D | kKitMode3D)) == 0)
        m_Mode |= kKitMode2D;
    if ((m_Mode & KitChannelDetail::kLoopBits) == 0)
        m_Mode |= kKitModeLoopOff;
}

// The sound, the units and the group are plain pointers, so destroying a voice releases none of
// them.
KitChannel::~KitChannel() = default;

KitResult KitChannel::Stop()
{
    Trace(this, "Stop");
    // The system frees a voice once its end has been reported, so nothing after this call may
    // touch a member.
    m_System->FinishChannel(this);
    return kKitOK;
}

// Reads the atomic end flag without the graph lock; the acquire pairs with the release in
// MarkEnded. Paused, muted and virtual voices still count as playing, because only the end flag is
// looked at.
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

// The loudness used to rank voices, not a measured level. Volume 0.5 in a group at 0.5 below a
// master at 0.8 gives 0.5 × 0.4 = 0.2, with audibility factors of 1. Without a group the product
// is the voice's own volume.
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
    // The group takes this same lock again inside RankingAudibility, which a non-recursive mutex
    // would not survive.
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
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // along with negative values. Zero is accepted.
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
    // The negated range test also refuses NaN; both ends, -1 and 1, are allowed.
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
    // Both ends are valid: 256 is accepted and 257 refused.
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

// Replaces the loop bits and the 2D/3D bit independently, and leaves alone whichever the request
// does not mention. A 2D voice without looping that is given only kKitModeLoopNormal becomes
// looping and stays 2D.
KitResult KitChannel::SetMode(uint32_t mode)
{
    Trace(this, "SetMode");
    KitChannelDetail::Guard guard(m_System->GraphLock());
    if ((mode & KitChannelDetail::kLoopBits) != 0)
        m_Mode = (m_Mode & ~KitChannelDetail::kLoopBits) | (mode & KitChannelDetail::kLoopBits);
    // If a request carries both bits, 3D wins, so the two are never stored together here.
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

// Converts the request to frames, checks it against the length, and for a user sound without
// stored frames also moves the source. The position is written last, so an early return leaves the
// voice where it was.
KitResult KitChannel::SetPosition(uint32_t position, uint32_t timeUnit)
{
    Trace(this, "SetPosition");
    if (timeUnit != kKitTimeUnitPCM && timeUnit != kKitTimeUnitMS)
        return kKitErrInvalidParam;
    // A voice that plays a unit has no frames to seek in.
    if (m_Sound == nullptr)
        return kKitErrUnsupported;
    // Kept as a double because a millisecond need not fall on a whole frame: 1 ms at 44100 Hz is
    // frame 44.1, and 500 ms is frame 22050.
    double frame = position;
    if (timeUnit == kKitTimeUnitMS)
        frame = static_cast<double>(position) * m_Sound->Rate() / 1000.0;
    const uint64_t length = SoundLength();
    // The length itself is already past the end: with 1000 frames, 999 is the last valid position.
    // A length of 0 turns the check off.
    if (length != 0 && frame >= static_cast<double>(length))
        return kKitErrInvalidPosition;
    // Held across the seek, the window reset and the new position, so that the mixer cannot read
    // old frames as if they belonged to the new place.
    KitChannelDetail::Guard guard(m_System->GraphLock());
    if (m_Sound->IsUserSound() && m_Sound->FrameCount() == 0)
    {
        // A user sound seeks through its callback now; one that is not ready keeps its place.
        const KitResult sought = m_Sound->SeekUser(static_cast<uint32_t>(frame));
        // A source that answers unsupported does not stop the move; any other failure returns
        // before the window or the position changes.
        if (sought != kKitOK && sought != kKitErrUnsupported)
            return sought;
        // The buffered frames belong to the old place. The window restarts empty at the whole
        // frame that was passed to the seek.
        m_UserWindow.clear();
        m_UserWindowStart = static_cast<uint64_t>(frame);
    }
    m_Position = frame;
    return kKitOK;
}

// The result is cut down to a whole unit: frame 100 at 44100 Hz is about 2.27 ms and is reported
// as 2.
KitResult KitChannel::GetPosition(uint32_t* position, uint32_t timeUnit) const
{
    if (position == nullptr || (timeUnit != kKitTimeUnitPCM && timeUnit != kKitTimeUnitMS))
        return kKitErrInvalidParam;
    KitChannelDetail::Guard guard(m_System->GraphLock());
    double value = m_Position;
    // Without a sound, or with a rate of 0, there is no time scale to divide by, so milliseconds
    // read as 0. The frame position needs neither.
    if (timeUnit == kKitTimeUnitMS)
        value = m_Sound == nullptr || m_Sound->Rate() == 0 ? 0.0 : value * 1000.0 / m_Sound->Rate();
    *position = static_cast<uint32_t>(value);
    return kKitOK;
}

KitResult KitChannel::SetDelay(int32_t type, uint32_t high, uint32_t low)
{
    Trace(this, "SetDelay");
    // The type is used directly as an array index, so this check also keeps the access in bounds;
    // the valid types are 0 to 3.
    if (type < 0 || type >= kKitDelayTypeCount)
        return kKitErrInvalidParam;
    KitChannelDetail::Guard guard(m_System->GraphLock());
    // Both halves are written under one lock, so a reader holding it never combines a new high
    // half with an old low half.
    m_DelayHigh[type] = high;
    m_DelayLow[type] = low;
    return kKitOK;
}

KitResult KitChannel::GetDelay(int32_t type, uint32_t* high, uint32_t* low) const
{
    if (type < 0 || type >= kKitDelayTypeCount)
        return kKitErrInvalidParam;
    KitChannelDetail::Guard guard(m_System->GraphLock());
    // Either half may be left out by passing null.
    if (high != nullptr)
        *high = m_DelayHigh[type];
    if (low != nullptr)
        *low = m_DelayLow[type];
    return kKitOK;
}

KitResult KitChannel::SetChannelGroup(KitChannelGroup* group)
{
    Trace(this, "SetChannelGroup");
    // The group pointer is not written here; the system makes the move and its result is returned
    // unchanged.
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
    // A null argument keeps the stored vector, so position and velocity can be updated separately.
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
    // Equal distances are allowed; a negative minimum, a maximum below the minimum, or NaN in
    // either is refused.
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
    // In degrees, with both 0 and 360 allowed and NaN refused.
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
    // The struct is copied, so the caller's may go away, but its connectionPoint is still only a
    // pointer to a unit the voice does not own.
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
    // Stored and handed back as is; the voice neither reads through it nor frees it.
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
    // A voice has one callback, so setting another replaces it.
    m_Callback = callback;
    return kKitOK;
}
