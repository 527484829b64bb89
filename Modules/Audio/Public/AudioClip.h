#pragma once
// The audio asset (class 83): a sample clip stored with its settings, whose
// kit create mode follows from them. Its bank is preloaded on the loading
// thread when the clip asks for it and put into service on the main thread.
#include <memory>
#include "Modules/Audio/Public/SampleClip.h"
#include "Platform/Audio/KitTypes.h"

class AudioDownloadStream;
class KitSound;
class SoundManager;
struct AudioClipLegacyData;

class AudioClip : public SampleClip
{
public:
    AudioClip(MemLabelId label, ObjectCreationMode mode);
    ~AudioClip() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    DECLARE_OBJECT_TRANSFER();

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(int32_t mode) override;
    // Runs on the loading thread once the clip has been read: preloads its bank.
    void AfterDataRead() override;

    uint32_t GetKitMode() const;
    uint32_t GetSoundFlags() const;
    void CreateSoundFromResource() override;
    SoundHandle CreateSound();
    bool LoadAudioData();
    bool UnloadAudioData();
    bool ReloadSound();
    void ReleaseSound();

    // A clip that plays a download stream (retained, typed by soundType or
    // else by the URL's extension) and/or a movie's queued PCM. False, with
    // an error, when the type cannot be told or a tracker is to be streamed.
    bool InitFromStream(AudioDownloadStream* stream, const char* url, void* movie, bool streamed, bool compressed, int32_t soundType);
    // A movie makes the clip external, 22050 Hz mono 16-bit PCM, and lets go
    // of any stream. Nothing while audio is disabled.
    void SetMovie(void* movie);
    void* GetMovie() const;
    // The movie's side of the queue: appends PCM bytes.
    void QueueAudioData(const void* data, uint32_t size);
    // Takes exactly size bytes off the front of the queue; false, with the
    // queue kept, while fewer are queued.
    bool GetQueuedAudioData(void* out, uint32_t size);
    const AudioClipLegacyData* GetLegacyData() const { return m_LegacyData.get(); }
    // A clip of lengthSamples frames that its managed object's PCM callbacks
    // fill: on the mixer thread as it plays when streamed, else all at once.
    bool CreateUserSound(int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream);
    // The kit's PCM callbacks of script clips; the sound's user data leads to the clip.
    static KitResult ScriptPCMReadCallback(KitSound* sound, void* data, uint32_t length);
    static KitResult ScriptPCMSetPositionCallback(KitSound* sound, int32_t subSound, uint32_t position, uint32_t timeUnit);

private:
    AudioClipLegacyData& LegacyData();
    SoundHandle CreateDownloadSound(SoundManager& manager);
    SoundHandle CreateScriptSound(SoundManager& manager);
    void ReleaseStream();

    SoundHandle::Instance* m_PreloadedInstance = nullptr;
    std::unique_ptr<AudioClipLegacyData> m_LegacyData;
};
