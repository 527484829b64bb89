// The running half of the audio manager: the frame and fixed-step updates,
// scheduled starts and the two pause flags.
#include "Modules/Audio/Public/AudioHostState.h"
#include "Modules/Audio/Public/AudioManager.h"
#include <cstring>
#include "Platform/Audio/KitSystem.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/Player.h"

// Scheduled sources join m_Sources before that list is walked, so they get a frame update in the
// same frame. Listeners run before sources, and the kit's own update follows them all, so it works
// with this frame's values.
void AudioManager::Update()
{
    if (!m_KitSystem)
        return;
    TimeManager* time = GetTimeManagerPtr();
    const float scaledDelta = time ? time->GetDeltaTime() : 0.0f;
    const float unscaledDelta = time ? time->GetUnscaledDeltaTime() : 0.0f;
    m_Mixers.ForEach([&](AudioFrameClient& mixer) { mixer.AudioMixerUpdate(mixer.UsesUnscaledTime() ? unscaledDelta : scaledDelta); });
    ProcessScheduledSources();
    m_Listeners.ForEach([](AudioFrameClient& listener) { listener.AudioFrameUpdate(); });
    m_Sources.ForEach([](AudioFrameClient& source) { source.AudioFrameUpdate(); });
    m_ReverbZones.ForEach([](AudioFrameClient& zone) { zone.AudioFrameUpdate(); });

    gAudioHostState.sampleRate.store(static_cast<uint32_t>(GetOutputSampleRate()), std::memory_order_relaxed);
    // Bit 0 is set on each update and bit 1 follows the player's pause, with the other bits kept:
    // starting from 0, the flags become 1 while running and 3 while paused.
    uint32_t flags = gAudioHostState.flags.load(std::memory_order_relaxed) | 1u;
    flags = GetPlayerPause() != 0 ? flags | 2u : flags & ~2u;
    gAudioHostState.flags.store(flags, std::memory_order_relaxed);

    m_KitSystem->Update();
    if (m_ResetRequested)
    {
        // Cleared before the restart, so a request made during it stays set for the next frame.
        m_ResetRequested = false;
        ReinitializeAudioSystem();
    }
    ProcessConfigurationChange();
}

void AudioManager::FixedUpdate()
{
    if (!m_KitSystem)
        return;
    m_Listeners.ForEach([](AudioFrameClient& listener) { listener.AudioFixedStepUpdate(); });
    m_Sources.ForEach([](AudioFrameClient& source) { source.AudioFixedStepUpdate(); });
}

uint64_t AudioManager::ScheduledStartTick(double time, int32_t rate, uint64_t pausedTicks, uint64_t clock)
{
    if (time > 0.0)
        return static_cast<uint64_t>(time * rate) + pausedTicks;
    return static_cast<uint64_t>(-time * rate) + clock;
}

void AudioManager::ProcessScheduledSources()
{
    const uint64_t clock = GetDSPClock();
    m_ScheduledSources.ForEach([&](AudioFrameClient& source) {
        if (!source.HasKitChannel())
            return;
        if (source.m_ScheduledTime != 0.0)
        {
            source.SetScheduledStartDelay(ScheduledStartTick(source.m_ScheduledTime, GetOutputSampleRate(), m_PausedDSPTicks, clock));
            source.m_HasScheduledStartDelay = true;
        }
        m_Sources.PushFront(source.m_AudioLink);
        source.ApplyPause();
    });
    // Sources without a channel leave the schedule without playing.
    m_ScheduledSources.Clear();
}

void AudioManager::SetPause(bool pause)
{
    if (m_IsPaused == pause)
        return;
    m_IsPaused = pause;
    UpdatePauseState();
}

void AudioManager::SetApplicationPause(bool pause)
{
    if (m_IsApplicationPaused == pause)
        return;
    m_IsApplicationPaused = pause;
    // A device missing at start-up is tried again once, at the first resume.
    if (!pause && m_NoSoundFallback)
    {
        // The restart comes before UpdatePauseState, so the pause flags reach the new kit's state.
        // The fallback flag is cleared after it, whatever the outcome.
        ReinitializeAudioSystem();
        m_NoSoundFallback = false;
    }
    UpdatePauseState();
}

// Either flag pauses, and overlapping pauses count as one span: the first stores the clock, and
// only clearing both flags closes the span. Paused at tick 1000 and resumed at 5000,
// m_PausedDSPTicks grows by 4000. A stored clock of 0 means no span is open.
void AudioManager::UpdatePauseState()
{
    if (!m_KitSystem)
        return;
    const uint64_t now = GetDSPClock();
    if (m_IsPaused || m_IsApplicationPaused)
    {
        if (m_PauseStartDSPClock == 0)
            m_PauseStartDSPClock = now;
    }
    else if (m_PauseStartDSPClock != 0)
    {
        m_PausedDSPTicks += now - m_PauseStartDSPClock;
        m_PauseStartDSPClock = 0;
    }
    m_Sources.ForEach([](AudioFrameClient& source) { source.ApplyPause(); });
}

void AudioManager::UpdateListenerAttributes(const KitVector& position, const KitVector& velocity, const KitVector& forward, const KitVector& up)
{
    if (!m_KitSystem)
        return;
    m_KitSystem->Set3DListenerAttributes(0, &position, &velocity, &forward, &up);
    // Only the front listener's matrix is kept; with no listener or a null matrix the last copy
    // stays.
    if (const AudioFrameClient* listener = m_Listeners.Front())
        if (const float* matrix = listener->GetListenerMatrix())
            std::memcpy(m_SpatializerListenerData.listenerMatrix, matrix, sizeof(m_SpatializerListenerData.listenerMatrix));
}

// Returns 1 when the object or one of its ancestors has a Rigidbody, else 2, also when no such
// type is registered. The direct check comes first and covers an object without a transform.
int32_t AudioManager::GetAutomaticUpdateMode(const GameObject& gameObject)
{
    // The physics module is reached by its class name, not its headers.
    const Type* rigidbody = FindTypeByNameGlobal("Rigidbody");
    if (!rigidbody)
        return 2;
    if (gameObject.QueryComponentByType(rigidbody))
        return 1;
    for (const Transform* at = gameObject.GetTransformPtr(); at; at = at->GetParent())
        if (at->GetGameObject().QueryComponentByType(rigidbody))
            return 1;
    return 2;
}
