#pragma once
// The base of audio clips (class 271): the clip's format, how it loads and
// where its bank lies, and the sound handle it plays through. The data never
// creates a plain SampleClip; every stored clip is an AudioClip.
#include <cstdint>
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Audio/Public/sound/SoundHandle.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/File/StreamedResource.h"

enum SampleClipLoadType : int32_t
{
    kDecompressOnLoad = 0,
    kCompressedInMemory = 1,
    kStreaming = 2,
};

class SampleClip : public NamedObject
{
public:
    SampleClip(MemLabelId label, ObjectCreationMode mode);
    ~SampleClip() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    DECLARE_OBJECT_TRANSFER();

    void CleanupBeforeDelete() override;
    // The progress of the clip's sound; none while audio is disabled.
    virtual SoundHandle::LoadState GetLoadState() const;
    virtual void ReleaseScriptingResources() {}

    // A channel of the clip's sound, loaded now if need be; a start time
    // (DSP clock frames) delays the voice to it. Empty while audio is disabled.
    SoundChannel CreateChannel(bool paused, uint64_t startTime);
    // A stream's ended voice drops the clip's handle when it is still current.
    void ReleaseHandleIfCurrent(const SoundHandle& handle);
    virtual void CreateSoundFromResource() {}

    const SoundHandle& GetSound() const { return m_Sound; }
    // What the sound layer reads from the clip, kept in step with its fields.
    const SoundClipSource& GetSoundSource();

    int32_t m_Frequency = 0;
    int32_t m_Channels = 0;
    int32_t m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    bool m_Ambisonic = false;
    float m_Length = 0.0f;
    int32_t m_LoadType = kDecompressOnLoad;
    int32_t m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    int32_t m_CompressionFormat = 0;

protected:
    SoundHandle m_Sound;
    SoundClipSource m_SoundSource;
};

// Whether audio runs: an audio manager exists and audio is not disabled.
bool IsClipAudioEnabled();
