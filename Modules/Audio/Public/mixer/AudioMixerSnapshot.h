#pragma once
// A snapshot of an audio mixer (class 272): a set of parameter values the
// mixer's constant holds under this object's name.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"
#include "Runtime/Utilities/GUID.h"

class AudioMixer;

class AudioMixerSnapshot : public NamedObject
{
public:
    static constexpr int32_t kPersistentTypeID = 272;

    AudioMixerSnapshot(MemLabelId label, ObjectCreationMode mode);
    ~AudioMixerSnapshot() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    DECLARE_OBJECT_TRANSFER();

    // With the awake mode's bit 4 (made by code) the snapshot takes a new GUID.
    void AwakeFromLoad(int32_t mode) override;

    AudioMixer* GetAudioMixer() const;
    void SetAudioMixer(const AudioMixer* mixer);
    const GUID& GetSnapshotID() const { return m_SnapshotID; }
    void SetSnapshotID(const GUID& guid) { m_SnapshotID = guid; }

private:
    PPtr<AudioMixer> m_AudioMixer;
    GUID m_SnapshotID;
};
