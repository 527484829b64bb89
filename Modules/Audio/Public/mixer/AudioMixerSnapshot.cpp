/*
 * Makes the snapshot a registered, serialised object type that stores a reference to its mixer and
 * its own ID, and gives a snapshot made by code a new ID while one loaded from data keeps the
 * stored one.
 */
#include "Modules/Audio/Public/mixer/AudioMixerSnapshot.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Modules/Audio/Public/mixer/MixerGUIDField.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace AudioMixerSnapshotDetail
{
Type gAudioMixerSnapshotType;
}

AudioMixerSnapshot::AudioMixerSnapshot(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

AudioMixerSnapshot::~AudioMixerSnapshot() = default;

using AudioMixerSnapshotDetail::gAudioMixerSnapshotType;
QUARN_IMPLEMENT_CLASS(AudioMixerSnapshot, NamedObject, kPersistentTypeID)

template <class TransferFunction>
void AudioMixerSnapshot::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    // The wrapper holds a reference, so a transfer that reads writes straight into m_SnapshotID
    // and nothing has to be copied back.
    audio::mixer::MixerGUIDField snapshotID{m_SnapshotID};
    transfer.Transfer(snapshotID, "m_SnapshotID");
}

IMPLEMENT_OBJECT_TRANSFER(AudioMixerSnapshot)

void AudioMixerSnapshot::AwakeFromLoad(int32_t mode)
{
    NamedObject::AwakeFromLoad(mode);
    // The ID is replaced only on this bit; doing so on an ordinary load would lose the ID just
    // read.
    if ((mode & kAwakeFromLoadCreatedFromCode) != 0)
        GenerateGUID(m_SnapshotID);
}

AudioMixer* AudioMixerSnapshot::GetAudioMixer() const
{
    return m_AudioMixer.Resolve();
}

void AudioMixerSnapshot::SetAudioMixer(const AudioMixer* mixer)
{
    m_AudioMixer = PPtr<AudioMixer>(mixer);
}
