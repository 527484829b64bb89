#pragma once
// The sound layer's manager: turns clip data into kit sounds, shares a
// loaded sound between every user of the same (resource, sub-sound, mode),
// advances non-blocking loads once a frame and destroys instances once no
// handle refers to them. The audio manager makes it at every start of the
// kit and deletes it at every close. Main thread only.
#include <cstdint>
#include <list>
#include "Modules/Audio/Public/sound/SoundHandle.h"
#include "Platform/Audio/KitTypes.h"

struct KitCreateSoundInfo;

// How a kit sound is made from its data, chosen from the mode (and the
// clip's own data) in the order of this list.
enum class SoundLoadPath
{
    LegacyData,        // the clip carries its data: created directly from it
    Stream,            // streams from the file
    AsyncRead,         // non-blocking, compressed: the bytes are read on the read thread
    NonBlockingSample, // non-blocking sample: the kit opens the file in the background
    BlockingRead,      // compressed sample: bytes read now, the kit points into them
    Direct,            // opened from the file now
};
SoundLoadPath ChooseSoundLoadPath(uint32_t mode, bool legacyData);

class SoundManager
{
public:
    explicit SoundManager(KitSystem* system = nullptr);
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    SoundHandle GetHandle(const StreamedResource& resource, int32_t subSoundIndex, uint32_t mode, uint32_t soundFlags,
                          const SoundClipSource* clip, bool forceNew);
    // A new instance in no list yet, or the failing result with *instance null.
    KitResult LoadKitSound(SoundHandle::Instance** instance, const char* name, uint32_t mode, const SoundClipSource* clip, uint64_t size,
                           uint64_t offset, const KitCreateSoundInfo* info);
    // The same on the loading thread: the instance joins no list until
    // IntegrateKitSound puts it into service on the main thread.
    KitResult PreloadKitSound(SoundHandle::Instance** instance, const char* name, uint32_t mode, const SoundClipSource* clip, uint64_t size,
                              uint64_t offset);
    SoundHandle IntegrateKitSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t soundFlags,
                                  int32_t subSoundIndex, SoundHandle::LoadState initialState);

    // The per-frame update after the audio manager's: channels, then loads.
    void Update();
    void UpdateChannels();
    void AddChannelInstance(SoundChannelInstance* channel) { m_ChannelInstances.push_back(channel); }
    void RemoveChannelInstance(SoundChannelInstance* channel) { m_ChannelInstances.remove(channel); }
    size_t ChannelInstanceCount() const { return m_ChannelInstances.size(); }
    void DisposeSound(SoundHandle::Instance* instance);
    // Returns when the disposal queue is empty, updating the kit between passes.
    void FlushDisposedSounds();
    // Disposes every instance made for the clip and waits until they are gone.
    void UnloadClip(const SoundClipSource* clip);

    KitSystem* GetKitSystem() const { return m_System; }
    size_t LoadingCount() const { return m_LoadingSounds.size(); }
    size_t LoadedCount() const { return m_Sounds.size(); }
    size_t DisposedCount() const { return m_DisposedSounds.size(); }

private:
    friend class SoundHandle::Instance;
    KitResult CreateKitSound(SoundHandle::Instance** instance, const char* name, uint32_t mode, const SoundClipSource* clip, uint64_t size,
                             uint64_t offset, const KitCreateSoundInfo* info);
    KitResult CreateDirect(SoundHandle::Instance* instance, const char* nameOrData, uint32_t mode, KitCreateSoundInfo& info);
    void RequestAsyncLoad(SoundHandle::Instance* instance, const char* name, uint64_t size, uint64_t offset, const KitCreateSoundInfo& info);
    void Unlink(SoundHandle::Instance* instance);
    void ApplyCompressedLoopPoints(SoundHandle::Instance* instance);

    KitSystem* m_System;
    std::list<SoundHandle::Instance*> m_LoadingSounds;
    std::list<SoundHandle::Instance*> m_Sounds;
    std::list<SoundHandle::Instance*> m_DisposedSounds;
    std::list<SoundChannelInstance*> m_ChannelInstances;
};
