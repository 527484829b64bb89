#pragma once
// The audio asset (class 83): a sample clip stored with its settings, whose
// kit create mode follows from them. Its bank is preloaded on the loading
// thread when the clip asks for it and put into service on the main thread.
#include "Modules/Audio/Public/SampleClip.h"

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

private:
    SoundHandle::Instance* m_PreloadedInstance = nullptr;
};
