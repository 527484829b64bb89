// The audio source's spatial parameters: one refresh of the parameter cache
// from the transform, the first listener and the manager's factors, the
// cache applied to one voice, and the blocks the spatializer and the
// ambisonic decoder read.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Platform/Audio/KitChannel.h"
#include "Platform/Audio/KitChannelGroup.h"
#include "Platform/Audio/KitDSP.h"
#include "Platform/Audio/KitSystem.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace AudioSourceSpatialDetail
{
// Divisor of the doppler formula, in distance units per second.
constexpr float kSpeedOfSound = 340.0f;
constexpr float kMaximumReverbZoneMix = 1.1f;
// Levels are in hundredths of a decibel, so this is -100 dB.
constexpr int32_t kSilentReverbLevel = -10000;

// Curves may hold any stored number: one that is not a number counts as the low end.
float ClampedLookup(float value, float low, float high)
{
    return std::isnan(value) ? low : std::clamp(value, low, high);
}

KitVector ToKit(const Vector3f& v)
{
    return KitVector{v.x, v.y, v.z};
}

// Stands in for the source matrix when there is no transform, and fills a new ambisonic block
// until its first update.
const float kIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The velocity the physics module gives the rigidbody on the game object;
// false without physics or without a body there.
bool RigidbodyVelocity(const GameObject* gameObject, Vector3f& velocity)
{
    IPhysics* physics = GetIPhysics();
    if (!physics || !gameObject)
        return false;
    // The physics module is reached by its class name, not its headers.
    static const Type* const rigidbody = FindTypeByNameGlobal("Rigidbody");
    // The type is looked up once, on the first call that gets past the physics and game object
    // test. Without the type there is no body to find.
    const Component* body = rigidbody ? gameObject->QueryComponentByType(rigidbody) : nullptr;
    if (!body)
        return false;
    velocity = physics->GetRigidbodyVelocity(*body);
    return true;
}

// A plug-in's distance callback replaces the gain when it answers 0; a unit
// whose state cannot be read keeps it.
float PluginAttenuation(const KitDSP& dsp, AudioDistanceAttenuationCallback callback, float distance, float gain)
{
    void* state = nullptr;
    // The callback takes the effect state that the unit keeps as its user data, so without a state
    // it cannot be called.
    if (!callback || dsp.GetUserData(&state) != kKitOK || !state)
        return gain;
    float result = 0.0f;
    return callback(static_cast<AudioEffectState*>(state), distance, gain, &result) == 0 ? result : gain;
}

// The spatial values both plug-in blocks carry at the same offsets.
template <class Block>
void WritePanning(Block& block, const AudioSource::ParameterCache& cache)
{
    block.spatialBlend = cache.spatialBlend;
    block.spread = cache.spread;
    block.stereoPan = cache.stereoPan;
}
} // namespace AudioSourceSpatialDetail
using namespace AudioSourceSpatialDetail;

// Turns a distance into a gain from 0 to 1. An unknown mode leaves the gain at 1, so distance has
// no effect.
float AudioSource::ComputeRolloff(int32_t mode, float distance, float minDistance, float maxDistance, float rolloffScale,
                                  const AnimationCurve& customCurve)
{
    float gain = 1.0f;
    switch (mode)
    {
    case 0:
        // The scale stretches just the part of the distance beyond the minimum. With minimum 1,
        // scale 2 and distance 3, the distance becomes 5 and the gain 0.2 instead of 0.33.
        if (rolloffScale != 1.0f && minDistance < distance)
            distance = minDistance + rolloffScale * (distance - minDistance);
        // The floor under the distance prevents a division by zero at the source. Inside the
        // minimum distance the quotient exceeds 1 and the final clamp cuts it to 1.
        gain = minDistance / std::max(distance, 1e-6f);
        break;
    case 1:
        // Falls in a straight line: minimum 1, maximum 11 and distance 6 give 0.5. Beyond the
        // maximum the value is negative and the final clamp makes it 0.
        gain = maxDistance - minDistance > 0.0f ? (maxDistance - distance) / (maxDistance - minDistance) : 1.0f;
        break;
    case 2:
        // The curve runs over distance divided by the maximum, so time 1 is the maximum distance.
        gain = maxDistance > 0.0f ? customCurve.Evaluate(distance / maxDistance) : 1.0f;
        break;
    default:
        break;
    }
    return ClampedLookup(gain, 0.0f, 1.0f);
}

// Maps a linear mix to a reverb level: 0.5 gives -602, 1 gives 0 and 1.1 gives 1000. Both formulas
// meet at 0 for a mix of 1, and a mix of 0 or less is silent, which also keeps the logarithm away
// from zero.
int32_t AudioSource::ReverbLevelForMix(float mix)
{
    if (mix > 1.0f)
        return static_cast<int32_t>((mix - 1.0f) * 10000.0f);
    if (mix > 0.0f)
        return static_cast<int32_t>(std::log10(mix) * 2000.0f);
    return kSilentReverbLevel;
}

// Evaluates at the cached distance, so the refresh must store the new distance before it looks up
// a curve. A lone key, or a maximum distance that cannot be divided by, yields the first key's
// value.
float AudioSource::LookupCurve(const AnimationCurve& curve) const
{
    if (curve.GetKeyCount() == 0)
        return 0.0f;
    if (m_MaxDistance > 0.0f && curve.GetKeyCount() != 1)
        return curve.Evaluate(m_Cache.distance / m_MaxDistance);
    return curve.GetKey(0).value;
}

// Refreshes the cache that ApplyCacheToChannel and the two block updates read later. The factor is
// the inverse of the time since the last refresh, as it turns a change of position into a
// velocity.
void AudioSource::UpdateParameterCache(float inverseStep)
{
    AudioManager* manager = GetAudioManagerPtr();
    ParameterCache& cache = m_Cache;

    // Position and velocity against the first listener.
    Transform* transform = GetGameObjectPtr() ? GetGameObjectPtr()->GetTransformPtr() : nullptr;
    // Without a transform the last position is kept, which makes the derived velocity zero.
    const Vector3f position = transform ? transform->GetPosition() : cache.position;
    Vector3f velocity;
    // The fallback compares with the position of the previous refresh, so it must run before the
    // cache takes the new one. Moving 2 units with an inverse step of 50 gives a speed of 100.
    if (!RigidbodyVelocity(GetGameObjectPtr(), velocity))
        velocity = (position - cache.position) * inverseStep;
    float listenerPosition[3] = {}, listenerVelocity[3] = {};
    const AudioFrameClient* listener = manager ? manager->GetListeners().Front() : nullptr;
    if (listener && listener->GetListenerMotion(listenerPosition, listenerVelocity))
    {
        cache.relativePosition = position - Vector3f(listenerPosition[0], listenerPosition[1], listenerPosition[2]);
        cache.relativeVelocity = velocity - Vector3f(listenerVelocity[0], listenerVelocity[1], listenerVelocity[2]);
        cache.distance = std::sqrt(Dot(cache.relativePosition, cache.relativePosition));
    }
    else
    {
        // With no listener motion to compare against, the source counts as being at distance 0 and
        // at rest. The unit vector keeps a valid direction.
        cache.relativePosition = Vector3f(0.0f, 0.0f, 1.0f);
        cache.relativeVelocity = Vector3f(0.0f, 0.0f, 0.0f);
        cache.distance = 0.0f;
    }
    cache.position = position;
    cache.velocity = velocity;

    cache.spatialBlend = ClampedLookup(LookupCurve(m_PanLevelCustomCurve), 0.0f, 1.0f);
    // The curve holds a fraction of a full circle, so 0.25 becomes 90 degrees.
    cache.spread = 360.0f * ClampedLookup(LookupCurve(m_SpreadCustomCurve), 0.0f, 1.0f);
    cache.stereoPan = std::clamp(m_Pan2D, -1.0f, 1.0f);
    cache.minDistance = m_MinDistance;
    cache.maxDistance = m_MaxDistance;

    const float lookedUp = LookupCurve(m_ReverbZoneMixCustomCurve);
    // A mix of -1 marks a bypassed or unusable value. It and negative curve values end as a mix of
    // 0 and the silent level.
    const float mix = m_BypassReverbZones || std::isnan(lookedUp) ? -1.0f : lookedUp;
    cache.reverbZoneMix = mix < 0.0f ? 0.0f : std::min(mix, kMaximumReverbZoneMix);
    cache.reverbLevel = mix < 0.0f ? kSilentReverbLevel : ReverbLevelForMix(cache.reverbZoneMix);

    // The doppler strength is the one cached by the previous refresh.
    if (m_DopplerLevel <= 0.0f || cache.spatialBlend <= 0.0f)
        cache.dopplerPitch = 1.0f;
    else
    {
        // A changed doppler level therefore reaches the pitch one refresh late, while a level of 0
        // switches doppler off at once through the test above.
        const float strength = (manager ? manager->GetDopplerFactor() : 1.0f) * cache.dopplerLevel;
        const float length = std::sqrt(Dot(cache.relativePosition, cache.relativePosition));
        // The speed along the line from listener to source, positive when they move apart. At
        // length 0 there is no direction, so the speed is taken as 0.
        const float receding = length > 0.0f ? Dot(cache.relativePosition, cache.relativeVelocity) / length : 0.0f;
        // Moving apart at 34 with strength 1 gives (340 - 34) / 340 = 0.9. The floor keeps the
        // pitch positive when the scaled speed reaches 340 or more.
        const float pitch = std::max((kSpeedOfSound - strength * receding) / kSpeedOfSound, 1e-6f);
        // Fades the shift in with the blend: a pitch of 0.9 at blend 0.5 is applied as 0.95.
        cache.dopplerPitch = (1.0f - cache.spatialBlend) + cache.spatialBlend * pitch;
    }
    // Must stay below the doppler computation, which works with the earlier value.
    cache.dopplerLevel = m_DopplerLevel;

    if (transform)
        std::memcpy(cache.sourceMatrix, transform->GetLocalToWorldMatrix().GetPtr(), sizeof(cache.sourceMatrix));
    else
        std::memcpy(cache.sourceMatrix, kIdentityMatrix, sizeof(cache.sourceMatrix));
    const float* listenerMatrix = listener ? listener->GetListenerMatrix() : nullptr;
    // Without a listener matrix both matrices are equal, which places the listener at the source.
    std::memcpy(cache.listenerMatrix, listenerMatrix ? listenerMatrix : cache.sourceMatrix, sizeof(cache.listenerMatrix));
    int32_t speakerMode = 0;
    KitSystem* system = manager ? manager->GetKitSystem() : nullptr;
    // The mode is tested against 1 to 6 before it is converted to a channel count. A failed query
    // or another mode counts as stereo.
    cache.speakerChannels = system && system->GetSpeakerMode(&speakerMode) == kKitOK && speakerMode >= 1 && speakerMode <= 6
                                ? KitSpeakerModeChannels(speakerMode)
                                : 2;

    // The volume needs the attenuation, and both need the distance stored above. ComputeVolume
    // also acts on the sound graph, so this is more than filling in fields.
    cache.attenuation = ComputeDistanceAttenuation(cache.distance);
    cache.volume = ComputeVolume(cache.attenuation);
    cache.mute = m_Mute;
    cache.priority = m_Priority;
}

float AudioSource::ComputeDistanceAttenuation(float distance)
{
    AudioManager* manager = GetAudioManagerPtr();
    const float gain = ComputeRolloff(m_RolloffMode, distance, m_MinDistance, m_MaxDistance, manager ? manager->GetRolloffScale() : 1.0f,
                                      m_RolloffCustomCurve);
    // The plug-in is asked just when both its unit and its data block exist; otherwise the
    // built-in gain stands.
    if (!m_SpatializerDSP || !m_SpatializerData)
        return gain;
    return PluginAttenuation(*m_SpatializerDSP, m_SpatializerData->distanceAttenuationCallback, distance, gain);
}

// Decides where distance loss is applied for a spatialized source: inside the plug-in, on its
// input connection, or in the returned volume. Without a spatializer the loss is left to
// ApplyCacheToChannel, which puts it into the voice's distance volume.
float AudioSource::ComputeVolume(float attenuation)
{
    float volume = m_Volume, audibility = 1.0f;
    if (m_SpatializerData && m_SpatializerDSP)
    {
        // The blend is the one the last application wrote into the block.
        const float blended = (attenuation - 1.0f) * m_SpatializerData->spatialBlend + 1.0f;
        void* state = nullptr;
        const bool attenuatesItself = m_SpatializerDSP->GetUserData(&state) == kKitOK && state &&
                                      (GetAudioEffectDefinitionFlags(*static_cast<AudioEffectState*>(state)) &
                                       kAudioEffectFlagAppliesDistanceAttenuation) != 0;
        if (attenuatesItself)
        {
            // The plug-in applies the distance itself, so its input stays at full level and the
            // loss is reported through the audibility alone.
            SetSpatializerInputMix(1.0f);
            audibility = blended;
        }
        else if (m_SpatializePostEffects && !m_BypassEffects)
        {
            // The loss goes onto the connection into the spatializer and stays out of the returned
            // volume, or it would be applied twice.
            SetSpatializerInputMix(blended);
            audibility = blended;
        }
        else
        {
            // The input mix is put back to 1 because an earlier refresh may have lowered it in the
            // branch above.
            SetSpatializerInputMix(1.0f);
            volume *= blended;
        }
    }
    // Passes on the loss that the returned volume does not contain. The factor is 1 in the other
    // cases, which also clears an earlier value.
    if (m_DryGroup)
        AUDIO_KIT_CHECK(m_DryGroup->SetAudibilityFactor(audibility));
    return volume;
}

// The spatializer unit must exist when no connection is held yet; ComputeVolume calls this just
// under that test.
void AudioSource::SetSpatializerInputMix(float gain)
{
    if (!m_DspCon)
        AUDIO_KIT_CHECK(m_SpatializerDSP->GetInput(0, nullptr, &m_DspCon));
    if (!m_DspCon)
        return;
    AUDIO_KIT_CHECK(m_DspCon->SetMix(gain));
    // While the filters are marked dirty the connection is not kept, so the next call fetches it
    // afresh from the unit.
    if (m_FiltersDirty)
        m_DspCon = nullptr;
}

// Pushes the cached values to one voice and returns whether that voice is virtual. Although const,
// it also writes the plug-in blocks the source points to.
bool AudioSource::ApplyCacheToChannel(SoundChannelInstance& channel, bool oneShot) const
{
    const ParameterCache& cache = m_Cache;
    const KitDSP* decoder = channel.GetEffectDSP();
    const bool decodes = decoder && m_AmbisonicData;
    // Distance is handled by the plug-in path here, so the voice itself must not apply it again.
    if ((m_SpatializerDSP && m_SpatializerData) || decodes)
        channel.m_DistanceVolume = 1.0f;
    else
    {
        // The blend of the previous application decides how much distance is heard.
        const float blend = std::clamp(channel.m_SpatialBlend, 0.0f, 1.0f);
        // Attenuation 0.2 at blend 0.5 gives 0.6. This has to be read before the voice's blend is
        // overwritten further down.
        channel.m_DistanceVolume = cache.attenuation * blend + (1.0f - blend);
    }
    channel.UpdateVolume();
    if (decodes)
    {
        const float gain = PluginAttenuation(*decoder, m_AmbisonicData->distanceAttenuationCallback, cache.distance, cache.attenuation);
        // The block still holds the blend of the previous application, as WritePanning replaces it
        // further down.
        channel.m_DecoderVolume = (gain - 1.0f) * m_AmbisonicData->spatialBlend + 1.0f;
    }
    const KitVector position = ToKit(cache.position), velocity = ToKit(cache.velocity);
    channel.set3DAttributes(&position, &velocity);

    // A spatializer or a decoder pans the voice itself.
    if (m_SpatializerDSP || decoder)
    {
        // Blend and pan are set to neutral so that the voice is not panned a second time. The real
        // values go to the plug-in blocks below.
        channel.m_SpatialBlend = 0.0f;
        channel.Update3DPanLevel();
        channel.m_StereoPan = 0.0f;
        channel.UpdateStereoPan();
    }
    else
    {
        channel.m_SpatialBlend = cache.spatialBlend;
        channel.Update3DPanLevel();
        channel.set3DSpread(cache.spread);
        channel.m_StereoPan = cache.stereoPan;
        channel.UpdateStereoPan();
    }
    if (m_SpatializerData)
        WritePanning(*m_SpatializerData, cache);
    if (m_AmbisonicData)
        WritePanning(*m_AmbisonicData, cache);

    channel.set3DMinMaxDistance(cache.minDistance, cache.maxDistance);
    if (m_SpatializerData)
    {
        m_SpatializerData->minDistance = cache.minDistance;
        m_SpatializerData->maxDistance = cache.maxDistance;
    }
    // The properties are read, changed in the room level alone and written back, so the other
    // reverb settings of the voice survive.
    KitReverbChannelProperties reverb;
    channel.getReverbProperties(&reverb);
    if (m_SpatializerData)
        m_SpatializerData->reverbZoneMix = cache.reverbZoneMix;
    if (m_AmbisonicData)
        m_AmbisonicData->reverbZoneMix = cache.reverbZoneMix;
    // With a plug-in block the plug-in sends to the reverb itself.
    reverb.room = m_SpatializerData || m_AmbisonicData ? kSilentReverbLevel : cache.reverbLevel;
    channel.setReverbProperties(&reverb);

    // Both pitch parts are set before UpdatePitch puts them to use.
    channel.m_DopplerPitch = cache.dopplerPitch;
    channel.m_Pitch = m_Pitch;
    channel.UpdatePitch();
    if (decodes)
    {
        // The decoder's distance gain goes into the voice volume, while the block gets the volume
        // without it. Mute reaches the block as volume 0.
        channel.m_Volume = cache.volume * channel.m_DecoderVolume;
        m_AmbisonicData->volume = cache.mute ? 0.0f : cache.volume;
    }
    else
        channel.m_Volume = cache.volume;
    // The call further up came before the base volume was set, so the voice needs a second update.
    channel.UpdateVolume();
    channel.setMute(cache.mute);
    channel.setPriority(cache.priority);
    // A one-shot voice must end by itself even when the source is set to loop.
    if (oneShot)
        channel.SetLoop(false);
    // Starts as true, so a query that leaves it untouched reports the voice as virtual.
    bool isVirtual = true;
    channel.isVirtual(&isVirtual);
    return isVirtual;
}

// Copies the matrices of the last refresh, so it belongs after UpdateParameterCache. Without a
// block it does nothing.
void AudioSource::UpdateSpatializerData()
{
    if (!m_SpatializerData)
        return;
    std::memcpy(m_SpatializerData->listenerMatrix, m_Cache.listenerMatrix, sizeof(m_Cache.listenerMatrix));
    std::memcpy(m_SpatializerData->sourceMatrix, m_Cache.sourceMatrix, sizeof(m_Cache.sourceMatrix));
}

void AudioSource::UpdateAmbisonicData()
{
    if (!m_AmbisonicData)
        return;
    std::memcpy(m_AmbisonicData->listenerMatrix, m_Cache.listenerMatrix, sizeof(m_Cache.listenerMatrix));
    std::memcpy(m_AmbisonicData->sourceMatrix, m_Cache.sourceMatrix, sizeof(m_Cache.sourceMatrix));
    // Tells the decoder how many channels to produce, 2 when the speaker mode could not be read.
    m_AmbisonicData->ambisonicOutChannels = m_Cache.speakerChannels;
}

// Makes sure the source has its decoder block and the voice a decoder unit. It can be called
// again: an existing block is reused and a voice that already has an effect unit is left alone.
void AudioSource::SetupAmbisonicDecoder(SoundChannelInstance& channel)
{
    if (!m_AmbisonicData)
    {
        void* memory = AllocateMemory(sizeof(AmbisonicDecoderData), alignof(AmbisonicDecoderData), kMemAudio, 0, __FILE__, __LINE__);
        // Built in place in memory from the audio label, so ReleaseAmbisonicData has to call the
        // destructor and free it under the same label.
        m_AmbisonicData = new (memory) AmbisonicDecoderData();
        std::memcpy(m_AmbisonicData->listenerMatrix, kIdentityMatrix, sizeof(kIdentityMatrix));
        std::memcpy(m_AmbisonicData->sourceMatrix, kIdentityMatrix, sizeof(kIdentityMatrix));
    }
    AudioManager* manager = GetAudioManagerPtr();
    dynamic_array<float>& parameters = m_AmbisonicData->parameters;
    if (const AudioEffectInternal* definition = manager ? manager->GetAmbisonicDecoderDefinition(kAudioEffectFlagAmbisonicDecoder) : nullptr)
        if (parameters.size() != definition->GetDefinition().numParameters)
        {
            parameters.clear_dealloc();
            parameters.resize_filled(definition->GetDefinition().numParameters, std::numeric_limits<float>::infinity(), true);
        }
    if (channel.GetEffectDSP())
        return;
    KitDSP* decoder = channel.AttachEffectDSP(kAudioEffectFlagAmbisonicDecoder, m_AmbisonicData);
    if (!decoder)
    {
        Warn("Audio source is playing an ambisonic audio clip, but an ambisonic decoder could not be created successfully. Make sure an "
             "ambisonic decoder is selected in the audio settings.");
        return;
    }
    // Values set earlier reach the new decoder; the others are read from it.
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        // A finite value is sent to the decoder, and an infinite one is replaced by the decoder's
        // own. The list then holds real numbers that a later voice's decoder receives too. A
        // failed read leaves the mark in place.
        if (!std::isinf(parameters[i]))
            AUDIO_KIT_CHECK(decoder->SetParameter(static_cast<int32_t>(i), parameters[i]));
        else if (float value = 0.0f; decoder->GetParameter(static_cast<int32_t>(i), &value, nullptr, 0) == kKitOK)
            parameters[i] = value;
    }
}

// Clearing the pointer makes a second call harmless and lets SetupAmbisonicDecoder build a new
// block. The blocks are handed to decoder units by address, so no unit may still use this one.
void AudioSource::ReleaseAmbisonicData()
{
    if (!m_AmbisonicData)
        return;
    m_AmbisonicData->~AmbisonicDecoderData();
    FreeMemory(m_AmbisonicData, kMemAudio);
    m_AmbisonicData = nullptr;
}
