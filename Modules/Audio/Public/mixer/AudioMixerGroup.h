#pragma once
// A group of an audio mixer (class 273): its place in the mixer's group
// tree, found in the mixer's constant by its GUID. Sources and other mixers
// send their output to it.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/dynamic_array.h"

class AudioMixer;

class AudioMixerGroup : public NamedObject
{
public:
    static constexpr int32_t kPersistentTypeID = 273;

    AudioMixerGroup(MemLabelId label, ObjectCreationMode mode);
    ~AudioMixerGroup() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    DECLARE_OBJECT_TRANSFER();

    // With the awake mode's bit 4 (made by code) the group takes a new GUID.
    void AwakeFromLoad(int32_t mode) override;

    AudioMixer* GetAudioMixer() const;
    // Also while that mixer is being deleted (and no longer resolves).
    int32_t GetAudioMixerInstanceID() const { return m_AudioMixer.GetInstanceID(); }
    void SetAudioMixer(const AudioMixer* mixer);
    const GUID& GetGroupID() const { return m_GroupID; }
    void SetGroupID(const GUID& guid) { m_GroupID = guid; }
    const dynamic_array<PPtr<AudioMixerGroup>>& GetChildren() const { return m_Children; }
    dynamic_array<PPtr<AudioMixerGroup>>& GetChildrenForChange() { return m_Children; }

private:
    dynamic_array<PPtr<AudioMixerGroup>> m_Children{kMemDynamicArray};
    PPtr<AudioMixer> m_AudioMixer;
    GUID m_GroupID;
};
