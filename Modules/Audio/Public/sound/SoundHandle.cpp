/*
 * Keeps a kit sound alive through counted handles, carries it from bank loading to a playable
 * state, and finds kit voices for the channels created on it. Handles share a weak record with
 * their Instance, which holds one reference of its own; when a dropped handle leaves only that
 * one, an instance that has loaded or failed is handed to the manager for disposal.
 * UpdateLoadState has to be called repeatedly, as a call that finds the kit still opening just
 * returns. Channels created before the load is done wait in m_PendingChannels until
 * StartPendingChannels plays them.
 */
#include "Modules/Audio/Public/sound/SoundHandle.h"
#include <algorithm>
#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/sound/AudioMainThread.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Audio/Public/sound/SoundLog.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Platform/Audio/KitErrors.h"
#include "Platform/Audio/KitSound.h"
#include "Platform/Audio/KitSystem.h"
#include "Runtime/File/AsyncReadCommand.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

SoundClipSource::SoundClipSource() : weakOwner(this, kMemAudio) {}

SoundHandle::SoundHandle(Instance* instance) : m_Data(instance ? instance->m_WeakData : nullptr)
{
    if (m_Data)
        m_Data->Retain();
}

SoundHandle::SoundHandle(const SoundHandle& other) : m_Data(other.m_Data)
{
    if (m_Data)
        m_Data->Retain();
}

namespace SoundHandleDetail
{
// Drops one reference; the instance then checks whether anyone is left.
void DropReference(WeakPtrSharedData* data)
{
    if (!data)
        return;
    // The target is read before the release, because this may be the last reference and the record
    // must not be touched afterwards. A null target means the instance was already cut loose, so
    // there is nothing left to check.
    SoundHandle::Instance* target = static_cast<SoundHandle::Instance*>(data->GetTarget());
    data->Release();
    if (target)
        target->ReleaseIfNotReferenced();
}
} // namespace SoundHandleDetail

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    WeakPtrSharedData* old = m_Data;
    m_Data = other.m_Data;
    // The new record is retained before the old one is dropped, so assigning a handle to itself
    // never lets the count fall to the instance's own reference.
    if (m_Data)
        m_Data->Retain();
    SoundHandleDetail::DropReference(old);
    return *this;
}

SoundHandle::~SoundHandle()
{
    Release();
}

void SoundHandle::Release()
{
    WeakPtrSharedData* old = m_Data;
    // The handle is emptied before the reference is dropped, so whatever the drop sets off already
    // sees it as empty, and a second Release does nothing.
    m_Data = nullptr;
    SoundHandleDetail::DropReference(old);
}

SoundHandle::Instance* SoundHandle::Get() const
{
    return m_Data ? static_cast<Instance*>(m_Data->GetTarget()) : nullptr;
}

SoundHandle::LoadState SoundHandle::GetLoadState() const
{
    // An empty handle and one whose instance was disposed both read as kLoadStateNone, so callers
    // can't tell the two apart here.
    const Instance* instance = Get();
    return instance ? instance->GetLoadState() : kLoadStateNone;
}

SoundHandle::Instance::Instance(SoundManager& manager, uint32_t mode, const SoundClipSource* clip)
    : m_Manager(manager), m_Mode(mode), m_WeakData(WeakPtrSharedData::Create(this, kMemAudio))
{
    m_UserData.tag = SoundUserDataInstanceTag();
    m_UserData.object = this;
    m_UserData.typeString = kSoundUserDataInstanceText;
    if (clip)
        m_ClipRef = WeakPtr<SoundClipSource>(clip->weakOwner);
}

SoundHandle::Instance::~Instance()
{
    if (m_WeakData)
    {
        // The target is cleared first, so handles that outlive the instance yield null instead of
        // a dangling pointer, including those held by the channels stopped below.
        m_WeakData->ClearTarget();
        m_WeakData->Release();
        m_WeakData = nullptr;
    }
    StopChannels();
    // A bank still held here owns the sub-sound in m_Sound, so only the bank is released. When
    // TakeSubSound has moved the bank itself into m_Sound, m_Bank is null and the second branch
    // releases it, once.
    if (KitSound* bank = m_Bank.load(std::memory_order_acquire))
        AUDIO_KIT_CHECK(bank->Release());
    else if (m_Sound)
        AUDIO_KIT_CHECK(m_Sound->Release());
    delete[] m_Data;
}

int32_t SoundHandle::Instance::ClipInstanceId() const
{
    const SoundClipSource* clip = GetClip();
    return clip ? clip->instanceId : 0;
}

void SoundHandle::Instance::TakeSubSound()
{
    KitSound* bank = m_Bank.load(std::memory_order_acquire);
    KitSound* sub = nullptr;
    int32_t count = 0;
    AUDIO_KIT_CHECK(bank->GetNumSubSounds(&count));
    // An unset index of -1 picks sub-sound 0. A failed lookup leaves sub null and so ends like a
    // bank that has none.
    if (count > 0 && bank->GetSubSound(m_SubSoundIndex < 0 ? 0 : m_SubSoundIndex, &sub) != kKitOK)
        sub = nullptr;
    if (sub)
    {
        m_Sound = sub;
        return;
    }
    // A bank without sub-sounds plays itself.
    m_Sound = bank;
    // Clearing m_Bank leaves m_Sound as the sole owner and tells UpdateLoadState that there is no
    // sub-sound to wait for.
    m_Bank.store(nullptr, std::memory_order_relaxed);
}

void SoundHandle::Instance::CompleteLoad()
{
    AUDIO_KIT_CHECK(m_Sound->SetUserData(&m_UserData));
    int32_t channels = 0, bits = 0;
    AUDIO_KIT_CHECK(m_Sound->GetFormat(nullptr, &m_SampleFormat, &channels, &bits));
    // Streams and compressed samples skip this, so their m_SampleData stays null.
    if ((m_Mode & (kKitModeCreateStream | kKitModeCreateCompressedSample)) == 0)
    {
        uint32_t length = 0;
        AUDIO_KIT_CHECK(m_Sound->GetLength(&length, kKitTimeUnitPCM));
        void *ptr1 = nullptr, *ptr2 = nullptr;
        uint32_t len1 = 0, len2 = 0;
        // The product is formed in 64 bits so that long sounds don't overflow before the division:
        // 2 channels of 48000 samples at 16 bits give 1536000 bits, or 192000 bytes.
        const uint32_t bytes = static_cast<uint32_t>(static_cast<uint64_t>(channels) * length * bits / 8);
        if (bytes > 0 && m_Sound->Lock(0, bytes, &ptr1, &ptr2, &len1, &len2) == kKitOK)
        {
            m_SampleData = static_cast<const float*>(ptr1);
            AUDIO_KIT_CHECK(m_Sound->Unlock(ptr1, ptr2, len1, len2));
        }
    }
    // Stored last with release order, so a reader that sees the loaded state through GetLoadState
    // also sees the fields written above.
    m_LoadState.store(kLoadStateLoaded, std::memory_order_release);
}

void SoundHandle::Instance::UpdateLoadState()
{
    CheckAudioMainThread("void SoundHandle::Instance::UpdateLoadState()");
    const uint32_t state = m_LoadState.load(std::memory_order_acquire);
    if (state == kLoadStateLoadingBank)
    {
        KitSound* bank = m_Bank.load(std::memory_order_acquire);
        if (!bank)
            return; // the read is still in flight
        int32_t open = 0;
        // A failed query leaves the state alone, so the next call asks again; only an open state
        // of error ends the load.
        if (bank->GetOpenState(&open, nullptr, nullptr, nullptr) != kKitOK)
        {
            SoundLog("Failed getting load state of bank.", kLogModeError, ClipInstanceId(), __LINE__);
            return;
        }
        if (open == kKitOpenStateError)
        {
            m_LoadState.store(kLoadStateFailed, std::memory_order_release);
            SoundLog("Loading bank failed.", kLogModeError, ClipInstanceId(), __LINE__);
            return;
        }
        if (open != kKitOpenStateReady)
            return;
        TakeSubSound();
        if (m_Bank.load(std::memory_order_relaxed) == nullptr)
        {
            CompleteLoad();
            return;
        }
        // Control runs on into the sub-sound check, so a sub-sound that is ready already completes
        // within this same call.
        m_LoadState.store(kLoadStateLoadingSubSound, std::memory_order_release);
    }
    if (m_LoadState.load(std::memory_order_acquire) != kLoadStateLoadingSubSound)
        return;
    int32_t open = 0;
    if (m_Sound->GetOpenState(&open, nullptr, nullptr, nullptr) != kKitOK)
    {
        SoundLog("Failed getting load state of subsound.", kLogModeError, ClipInstanceId(), __LINE__);
        return;
    }
    if (open == kKitOpenStateReady)
        CompleteLoad();
    else if (open == kKitOpenStateError)
        m_LoadState.store(kLoadStateFailed, std::memory_order_release);
}

void SoundHandle::Instance::CheckStream()
{
    // Only a loaded stream is looked at, so once the state below turns to failed, later calls
    // return here and the error is logged once.
    if ((m_Mode & kKitModeCreateStream) == 0 || m_Sound == nullptr || GetLoadState() != kLoadStateLoaded)
        return;
    int32_t open = kKitOpenStateReady;
    if (m_Sound->GetOpenState(&open, nullptr, nullptr, nullptr) != kKitOK || open != kKitOpenStateError)
        return;
    // Its voices play what had decoded and end there; the clip plays no more.
    m_LoadState.store(kLoadStateFailed, std::memory_order_release);
    const core::string message =
        Format("The audio clip's stream broke off before its end (%s); the clip cannot play on.", KitErrorString(m_Sound->GetStreamResult()));
    SoundLog(message.c_str(), kLogModeError, ClipInstanceId(), __LINE__);
}

bool SoundHandle::Instance::CanBeCancelled() const
{
    const uint32_t nonBlockingStream = kKitModeCreateStream | kKitModeNonBlocking;
    // Both mode bits must be set, hence the comparison with the whole mask, and a kit sound must
    // already exist.
    return (m_Mode & nonBlockingStream) == nonBlockingStream && (m_Bank.load(std::memory_order_acquire) != nullptr || m_Sound != nullptr);
}

void SoundHandle::Instance::Dispose()
{
    CheckAudioMainThread("void SoundHandle::Instance::Dispose()");
    // The channels hold handles to this instance: it stays alive while they stop.
    SoundHandle self(this);
    StopChannels();
    if (m_WeakData)
    {
        m_WeakData->ClearTarget();
        m_WeakData->Release();
        m_WeakData = nullptr;
    }
    m_Manager.DisposeSound(this);
}

void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    const uint32_t state = GetLoadState();
    // A count of 1 is the instance's own reference. An instance still loading is kept even with no
    // handles left.
    if (m_WeakData && m_WeakData->GetRefCount() == 1 && (state == kLoadStateLoaded || state == kLoadStateFailed))
        m_Manager.DisposeSound(this);
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    Instance* instance = Get();
    return instance ? instance->CreateChannel(*this, paused) : SoundChannel();
}

SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    CheckAudioMainThread("SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle &, bool)");
    if (GetLoadState() == kLoadStateFailed)
        return SoundChannel();
    if (m_Disposed)
    {
        SoundLog("Error: Trying to play disposed sound!\n", kLogModeError, ClipInstanceId(), __LINE__);
        return SoundChannel();
    }
    if (IsOneChannel() && !m_Channels.empty())
    {
        // A one-channel sound that is busy passes the request to a sibling instance. The caller's
        // handle is re-pointed at it, so later calls through that handle reach the sibling.
        SoundHandle fresh = m_Manager.GetHandle(m_Resource, m_SubSoundIndex, m_Mode, m_SoundFlags, GetClip(), true);
        Instance* sibling = fresh.Get();
        if (sibling == nullptr)
            return SoundChannel();
        if (sibling->GetLoadState() == kLoadStateFailed)
        {
            sibling->Dispose();
            return SoundChannel();
        }
        handle = fresh;
        return sibling->CreateChannel(handle, paused);
    }
    SoundChannel channel = SoundChannel::Create(handle, paused);
    SoundChannelInstance* made = channel.Get();
    m_Channels.push_back(made);
    if (GetLoadState() != kLoadStateLoaded)
    {
        m_PendingChannels.push_back(made);
        return channel;
    }
    if (!StartChannel(made, true))
    {
        // StartChannel returns false both for a deferred and for a refused voice. Only a deferred
        // channel is in the pending list; one that isn't there is stopped, and the caller gets an
        // empty channel.
        if (std::find(m_PendingChannels.begin(), m_PendingChannels.end(), made) == m_PendingChannels.end())
        {
            made->Stop();
            return SoundChannel();
        }
    }
    return channel;
}

bool SoundHandle::Instance::StartChannel(SoundChannelInstance* channel, bool firstTry)
{
    KitChannel* voice = nullptr;
    // The voice starts paused so that SetKitChannel can apply the buffered values before anything
    // is heard. Without a kit system the result counts as not ready, and playback is deferred.
    const KitResult result = m_Manager.GetKitSystem() ? m_Manager.GetKitSystem()->PlaySound(m_Sound, nullptr, true, &voice) : kKitErrNotReady;
    if (result == kKitOK)
    {
        channel->SetKitChannel(voice);
        m_PendingChannels.remove(channel);
        return true;
    }
    if (result == kKitErrNotReady)
    {
        SoundLog(Format("Streaming system overload -- deferring playback. FMOD Error: %s", KitErrorString(result)).c_str(), kLogModeWarningWithFileLine,
                 ClipInstanceId(), __LINE__);
        // On a retry the channel is in the list already, and adding it again would make a
        // duplicate.
        if (firstTry)
            m_PendingChannels.push_back(channel);
        return false;
    }
    if (result == kKitErrChannelAlloc)
    {
        SoundLog("Ran out of virtual channels. Sound will not be played.", kLogModeWarningWithFileLine, ClipInstanceId(), __LINE__);
        return false;
    }
    SoundLog(Format("Sound could not be played. FMOD Error: %s", KitErrorString(result)).c_str(), kLogModeError, ClipInstanceId(), __LINE__);
    return false;
}

void SoundHandle::Instance::StartPendingChannels()
{
    // The loop walks a copy, because StartChannel removes each channel that gets its voice from
    // m_PendingChannels.
    for (SoundChannelInstance* channel : std::list<SoundChannelInstance*>(m_PendingChannels))
        StartChannel(channel, false);
}

void SoundHandle::Instance::ForgetChannel(SoundChannelInstance* channel)
{
    m_Channels.remove(channel);
    m_PendingChannels.remove(channel);
}

void SoundHandle::Instance::StopChannels()
{
    // A copy again, since a channel that goes away while being stopped leaves m_Channels through
    // ForgetChannel, which would invalidate the loop's position.
    for (SoundChannelInstance* channel : std::list<SoundChannelInstance*>(m_Channels))
        channel->Stop();
    m_Channels.clear();
    m_PendingChannels.clear();
}
