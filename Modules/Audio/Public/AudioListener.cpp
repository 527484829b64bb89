/*
 * Tracks a listener's motion from its transform and passes position, velocity and axes to the
 * audio manager. Joining the manager seeds the last position, links the listener, attaches the
 * script filters and runs one update. After that the frame or the fixed-step callback drives
 * DoUpdate, whichever matches the resolved velocity mode. Each update measures movement against
 * the position stored by the one before, so that field ties them together.
 */
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioScriptFilterWalk.h"
#include "Platform/Audio/KitChannelGroup.h"
#include "Platform/Audio/KitDSP.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace AudioListenerDetail
{
Type gAudioListenerType;

// Registered for gAudioListenerType, which is what makes the unchecked downcast valid. The walk is
// repeated so that a filter added later is routed too.
void OnListenerComponentAdded(Object* receiver, int32_t, MessageData&)
{
    static_cast<AudioListener*>(receiver)->ApplyFilters();
}

// A length of 1e-5 or less yields the zero vector, which avoids dividing by a value at or near
// zero.
Vector3f NormalisedOrZero(const Vector3f& direction)
{
    const float length = Magnitude(direction);
    return length > 1e-5f ? direction / length : Vector3f(0.0f, 0.0f, 0.0f);
}

KitVector ToKitVector(const Vector3f& v)
{
    return KitVector{v.x, v.y, v.z};
}
} // namespace AudioListenerDetail
using namespace AudioListenerDetail;

AudioListener::AudioListener(MemLabelId label, ObjectCreationMode mode) : AudioBehaviour(label, mode)
{
    m_ListenerMatrix.SetIdentity();
}

// Leaves the list before the members are torn down. Unlink does nothing on a link that is already
// out, so an earlier removal is fine.
AudioListener::~AudioListener()
{
    m_AudioLink.Unlink();
}

QUARN_IMPLEMENT_CLASS(AudioListener, AudioBehaviour, 81, .isSealed = true,
                      .initializeClass = &AudioListener::InitializeClass)

void AudioListener::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(&gAudioListenerType, kOnDidAddComponent, &OnListenerComponentAdded,
                                                Component::GetClassType());
}

void AudioListener::AddToManager()
{
    // Seeding the position first makes the update below measure no movement; otherwise a listener
    // enabled far from its stored position would start with a huge velocity.
    Transform* transform = GetGameObjectPtr() ? GetGameObjectPtr()->GetTransformPtr() : nullptr;
    if (transform)
        m_LastPosition = transform->GetPosition();
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager)
        return;
    manager->AddAudioListener(*this);
    ApplyFilters();
    const TimeManager* time = GetTimeManagerPtr();
    DoUpdate(time ? time->GetDeltaTime() : 0.0f);
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioListener(*this);
    // Runs with or without a manager, so the listener cannot remain in a list after removal.
    m_AudioLink.Unlink();
}

// The answer overwrites Auto, so the game object is asked only while the mode still reads Auto.
// With no game object it stays Auto, and neither callback below then updates.
void AudioListener::ResolveVelocityUpdateMode()
{
    if (m_VelocityUpdateMode == AudioSource::kVelocityUpdateAuto && GetGameObjectPtr())
        m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(*GetGameObjectPtr());
}

void AudioListener::AudioFrameUpdate()
{
    ResolveVelocityUpdateMode();
    const TimeManager* time = GetTimeManagerPtr();
    if (m_VelocityUpdateMode == AudioSource::kVelocityUpdateDynamic)
        DoUpdate(time ? time->GetDeltaTime() : 0.0f);
}

void AudioListener::AudioFixedStepUpdate()
{
    ResolveVelocityUpdateMode();
    const TimeManager* time = GetTimeManagerPtr();
    if (m_VelocityUpdateMode == AudioSource::kVelocityUpdateFixed)
        DoUpdate(time ? time->GetFixedDeltaTime() : 0.0f);
}

void AudioListener::DoUpdate(float deltaTime)
{
    Transform* transform = GetGameObjectPtr() ? GetGameObjectPtr()->GetTransformPtr() : nullptr;
    AudioManager* manager = GetAudioManagerPtr();
    if (!transform || !manager)
        return;
    const Vector3f position = transform->GetPosition();
    m_ListenerMatrix = transform->GetWorldToLocalMatrix();
    // Moving from x = 1 to x = 1.5 in 0.02 s gives 0.5 * 50 = 25 units per second. For a step of
    // 1e-5 or less, including the 0 passed when there is no time manager, the factor is 1 and the
    // velocity is the plain displacement.
    const float inverseStep = deltaTime > 1e-5f ? 1.0f / deltaTime : 1.0f;
    m_Velocity = (position - m_LastPosition) * inverseStep;
    const Vector3f up = NormalisedOrZero(transform->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f)));
    const Vector3f forward = NormalisedOrZero(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    manager->UpdateListenerAttributes(ToKitVector(position), ToKitVector(m_Velocity), ToKitVector(forward), ToKitVector(up));
    // Stored last, because the velocity above needs the previous position.
    m_LastPosition = position;
}

// Both arrays must hold three floats. The answer is true even before the first update, when the
// fields still have their initial values.
bool AudioListener::GetListenerMotion(float* position, float* velocity) const
{
    position[0] = m_LastPosition.x, position[1] = m_LastPosition.y, position[2] = m_LastPosition.z;
    velocity[0] = m_Velocity.x, velocity[1] = m_Velocity.y, velocity[2] = m_Velocity.z;
    return true;
}

void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManagerPtr();
    KitChannelGroup* effects = manager ? manager->GetChannelGroup_FX_IgnoreVolume() : nullptr;
    if (!effects)
        return;
    ForEachAudioScriptFilter(GetGameObjectPtr(), [&](AudioCustomFilter& filter, KitDSP& dsp) {
        if (filter.m_PlayingSource)
        {
            LogEntry entry = MakeLogEntry(
                "GameObject has both an AudioSource and an AudioListener attached. While built-in filters like lowpass are instantiated "
                "separately, the custom script DSP filter components may only be used by either the AudioSource or AudioListener at a "
                "time. In this case it was attached to the AudioSource firstly, so it remains connected to that.",
                kLogModeWarningWithFileLine, __FILE__, __LINE__);
            entry.instanceID = GetInstanceID();
            SubmitLogEntry(entry);
            // Leaves only the lambda, so the walk goes on to the object's other filters.
            return;
        }
        // This method runs again for every added component; skipping DSPs that are already routed
        // keeps a filter from being added twice.
        if (IsUnroutedAudioFilterDSP(dsp))
            AUDIO_KIT_CHECK(effects->AddDSP(&dsp, nullptr));
    });
}

void AudioListener::ReleaseFilters()
{
    ReleaseAudioScriptFilterDSPs(GetGameObjectPtr());
}

// The velocity mode is not transferred here, so each new instance starts at Auto and resolves it
// again.
template <class TransferFunction>
void AudioListener::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
}

IMPLEMENT_OBJECT_TRANSFER(AudioListener)
