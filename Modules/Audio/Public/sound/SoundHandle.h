#pragma once
// Counted references to loaded kit sounds. A handle points at the shared
// weak record of a SoundHandle::Instance; once the instance is disposed the
// record's target is cleared and every handle yields nothing.
#include <atomic>
#include <cstdint>
#include <list>
#include "Modules/Audio/Public/sound/SoundUserData.h"
#include "Runtime/File/StreamedResource.h"
#include "Runtime/Utilities/WeakPtr.h"

class KitSound;
class SoundChannel;
class SoundChannelInstance;
class SoundHandle;
class SoundManager;
class WeakPtrSharedData;

// What the sound layer reads from the clip it loads for. The clip owns it;
// instances refer to it weakly.
struct SoundClipSource
{
    SoundClipSource();
    int32_t instanceId = 0;
    int32_t compressionFormat = 0;
    float lengthSeconds = 0.0f;
    int32_t frequency = 0;
    // The handle the clip plays through; a stream's ended voice releases it.
    SoundHandle* playHandle = nullptr;
    // The clip the record describes, for the kit callbacks that call back into it.
    void* owner = nullptr;
    WeakPtrOwner weakOwner;
};

constexpr int32_t kSoundCompressionFormatAAC = 7;
constexpr uint32_t kSoundFlagOneChannel = 1;

class SoundHandle
{
public:
    enum LoadState : uint32_t
    {
        kLoadStateNone = 0,
        kLoadStateLoadingBank = 1,
        kLoadStateLoadingSubSound = 2,
        kLoadStateLoaded = 3,
        kLoadStateFailed = 4,
    };
    class Instance;

    SoundHandle() = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();
    void Release();

    // The instance while it is in service, else null.
    Instance* Get() const;
    Instance* operator->() const { return Get(); }
    bool IsValid() const { return Get() != nullptr; }
    LoadState GetLoadState() const;
    // A channel on the instance; empty when the handle is empty or its instance failed.
    SoundChannel CreateChannel(bool paused);

private:
    WeakPtrSharedData* m_Data = nullptr;
};

class SoundHandle::Instance
{
public:
    Instance(SoundManager& manager, uint32_t mode, const SoundClipSource* clip);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    LoadState GetLoadState() const { return static_cast<LoadState>(m_LoadState.load(std::memory_order_acquire)); }
    KitSound* GetSound() const { return m_Sound; }
    uint32_t GetMode() const { return m_Mode; }
    int32_t GetSubSoundIndex() const { return m_SubSoundIndex; }
    const StreamedResource& GetResource() const { return m_Resource; }
    const SoundClipSource* GetClip() const { return m_ClipRef.Get(); }
    bool IsOneChannel() const { return (m_SoundFlags & kSoundFlagOneChannel) != 0; }
    bool IsDisposed() const { return m_Disposed; }
    const float* GetSampleData() const { return m_SampleData; }
    int32_t GetSampleFormat() const { return m_SampleFormat; }

    SoundManager& GetManager() const { return m_Manager; }
    // A channel for the caller's handle; a one-channel sound already playing
    // makes a new instance and re-points the handle at it.
    SoundChannel CreateChannel(SoundHandle& handle, bool paused);
    // The channel is going away: it leaves both channel lists.
    void ForgetChannel(SoundChannelInstance* channel);
    // Gives every pending channel its voice once the sound has loaded.
    void StartPendingChannels();
    size_t ChannelCount() const { return m_Channels.size(); }
    size_t PendingChannelCount() const { return m_PendingChannels.size(); }

    // One step of the load state machine.
    void UpdateLoadState();
    // A loaded stream that broke off fails, with its error logged.
    void CheckStream();
    // A non-blocking stream's kit sound gives up its load when released: the
    // instance may go at any time.
    bool CanBeCancelled() const;
    // Cuts every handle loose and queues the instance.
    void Dispose();
    void ReleaseIfNotReferenced();

private:
    friend class SoundManager;
    friend class SoundHandle;
    void CompleteLoad();
    void TakeSubSound();
    void StopChannels();
    // Plays the kit sound for the channel; false leaves it pending.
    bool StartChannel(SoundChannelInstance* channel, bool firstTry);
    int32_t ClipInstanceId() const;
    static void OnAsyncBankLoaded(struct AsyncReadCommand* command, int32_t status);

    SoundManager& m_Manager;
    SoundUserDataGeneric m_UserData;
    int32_t m_SubSoundIndex = -1;
    int32_t m_SampleFormat = 0;
    uint8_t* m_Data = nullptr;
    uint64_t m_DataSize = 0;
    const float* m_SampleData = nullptr;
    // Written by the read thread's completion, read by the main thread.
    std::atomic<KitSound*> m_Bank{nullptr};
    KitSound* m_Sound = nullptr;
    std::atomic<uint32_t> m_LoadState{kLoadStateNone};
    uint32_t m_Mode = 0;
    WeakPtr<SoundClipSource> m_ClipRef;
    uint32_t m_SoundFlags = 0;
    StreamedResource m_Resource;
    bool m_Disposed = false;
    WeakPtrSharedData* m_WeakData = nullptr;
    std::list<SoundChannelInstance*> m_Channels;
    std::list<SoundChannelInstance*> m_PendingChannels;
};
