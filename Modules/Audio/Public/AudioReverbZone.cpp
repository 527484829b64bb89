/*
 * Creates, feeds and releases one kit reverb per zone. CreateReverb makes the reverb if there is
 * none, sets its active state, has the manager reroute its reverb units and then calls
 * UpdateReverbProperties, which pushes the position, the distances and the result of
 * GetReverbProperties. The shared state is m_KitReverb: while it is null, updating and releasing
 * do nothing.
 */
#include "Modules/Audio/Public/AudioReverbZone.h"
#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Platform/Audio/KitErrors.h"
#include "Platform/Audio/KitReverb.h"
#include "Platform/Audio/KitSystem.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace AudioReverbZoneDetail
{
constexpr const char* kSourceFile = "Modules/Audio/Public/AudioReverbZone";
}

AudioReverbZone::~AudioReverbZone()
{
    // A zone in the manager's list has its reverb released at every close,
    // so its handle is live; any other reverb went with the kit's close.
    if (m_AudioLink.IsLinked())
        ReleaseReverb();
}

void AudioReverbZone::CreateReverb()
{
    AudioManager* manager = GetAudioManagerPtr();
    // A missing manager and disabled audio are treated like a missing kit: nothing is created or
    // changed.
    KitSystem* system = manager && !manager->IsAudioDisabled() ? manager->GetKitSystem() : nullptr;
    if (!system)
        return;
    if (!m_KitReverb)
    {
        const KitResult result = system->CreateReverb(&m_KitReverb);
        if (result != kKitOK)
        {
            // Back to null after a failure, so the steps below skip the reverb and a later call
            // tries again.
            m_KitReverb = nullptr;
            SubmitLogEntry(MakeLogEntry(KitErrorString(result), kLogModeError, AudioReverbZoneDetail::kSourceFile, __LINE__));
        }
    }
    if (m_KitReverb)
        AUDIO_KIT_CHECK(m_KitReverb->SetActive(IsWorldPlaying()));
    manager->RerouteReverbUnits();
    UpdateReverbProperties();
    AUDIO_KIT_CHECK(system->Update());
}

KitReverbProperties AudioReverbZone::GetReverbProperties() const
{
    // Preset 26 comes from the kit's table and ignores the zone's own fields; 27 goes on to use
    // them.
    if (m_ReverbPreset < kUserPreset)
        return GetKitReverbPreset(m_ReverbPreset);
    // The zone's own levels and times; the rest as the off preset has them.
    KitReverbProperties properties = GetKitReverbPreset(0);
    properties.room = m_Room;
    properties.roomHF = m_RoomHF;
    properties.roomLF = m_RoomLF;
    properties.decayTime = m_DecayTime;
    properties.decayHFRatio = m_DecayHFRatio;
    properties.reflections = m_Reflections;
    properties.reflectionsDelay = m_ReflectionsDelay;
    properties.reverb = m_Reverb;
    properties.reverbDelay = m_ReverbDelay;
    properties.hfReference = m_HFReference;
    properties.lfReference = m_LFReference;
    properties.diffusion = m_Diffusion;
    properties.density = m_Density;
    return properties;
}

void AudioReverbZone::UpdateReverbProperties()
{
    if (!m_KitReverb)
        return;
    KitVector position{};
    if (m_Transform)
    {
        const Vector3f at = m_Transform->GetPosition();
        position = {at.x, at.y, at.z};
    }
    AUDIO_KIT_CHECK(m_KitReverb->Set3DAttributes(&position, m_MinDistance, m_MaxDistance));
    const KitReverbProperties properties = GetReverbProperties();
    AUDIO_KIT_CHECK(m_KitReverb->SetProperties(&properties));
}

void AudioReverbZone::ReleaseReverb()
{
    if (!m_KitReverb)
        return;
    AUDIO_KIT_CHECK(m_KitReverb->Release());
    // Cleared so that a second release does nothing and CreateReverb can make a new reverb.
    m_KitReverb = nullptr;
}
