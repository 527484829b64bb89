/*
 * Defines the mixer group as a serialized object that refers to its mixer and its children and is
 * identified by a GUID. Loading fills these through Transfer; a group created from code gets its
 * GUID in AwakeFromLoad.
 */
#include "Modules/Audio/Public/mixer/AudioMixerGroup.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Modules/Audio/Public/mixer/MixerGUIDField.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace AudioMixerGroupDetail
{
Type gAudioMixerGroupType;
}

AudioMixerGroup::AudioMixerGroup(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

AudioMixerGroup::~AudioMixerGroup() = default;

using AudioMixerGroupDetail::gAudioMixerGroupType;
QUARN_IMPLEMENT_CLASS(AudioMixerGroup, NamedObject, kPersistentTypeID)

template <class TransferFunction>
void AudioMixerGroup::Transfer(TransferFunction& transfer)
{
    // The base class's fields come first, and reading relies on the same order as writing.
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    audio::mixer::MixerGUIDField groupID{m_GroupID};
    transfer.Transfer(groupID, "m_GroupID");
    transfer.Transfer(m_Children, "m_Children");
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(AudioMixerGroup)

void AudioMixerGroup::AwakeFromLoad(int32_t mode)
{
    NamedObject::AwakeFromLoad(mode);
    // The mode is a set of flags. Only a group created from code gets a new GUID; a loaded one
    // keeps its stored identity.
    if ((mode & kAwakeFromLoadCreatedFromCode) != 0)
        GenerateGUID(m_GroupID);
}

AudioMixer* AudioMixerGroup::GetAudioMixer() const
{
    return m_AudioMixer.Resolve();
}

void AudioMixerGroup::SetAudioMixer(const AudioMixer* mixer)
{
    m_AudioMixer = PPtr<AudioMixer>(mixer);
}
