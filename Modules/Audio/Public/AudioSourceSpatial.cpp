// The audio source's spatial parameters: one refresh of the parameter cache
// from the transform, the first listener and the manager's factors, and the
// cache applied to one voice.
#include <algorithm>
#include <cmath>
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Platform/Audio/KitChannel.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace AudioSourceSpatialDetail
{
constexpr float kSpeedOfSound = 340.0f;
constexpr float kMaximumReverbZoneMix = 1.1f;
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
} // namespace AudioSourceSpatialDetail
using namespace AudioSourceSpatialDetail;

float AudioSource::ComputeRolloff(int32_t mode, float distance, float minDistance, float maxDistance, float rolloffScale,
                                  const AnimationCurve& customCurve)
{
    float gain = 1.0f;
    switch (mode)
    {
    case 0:
        if (rolloffScale != 1.0f && minDistance < distance)
            distance = minDistance + rolloffScale * (distance - minDistance);
        gain = minDistance / std::max(distance, 1e-6f);
        break;
    case 1:
        gain = maxDistance - minDistance > 0.0f ? (maxDistance - distance) / (maxDistance - minDistance) : 1.0f;
        break;
    case 2:
        gain = maxDistance > 0.0f ? customCurve.Evaluate(distance / maxDistance) : 1.0f;
        break;
    default:
        break;
    }
    return ClampedLookup(gain, 0.0f, 1.0f);
}

int32_t AudioSource::ReverbLevelForMix(float mix)
{
    if (mix > 1.0f)
        return static_cast<int32_t>((mix - 1.0f) * 10000.0f);
    if (mix > 0.0f)
        return static_cast<int32_t>(std::log10(mix) * 2000.0f);
    return kSilentReverbLevel;
}

float AudioSource::LookupCurve(const AnimationCurve& curve) const
{
    if (curve.GetKeyCount() == 0)
        return 0.0f;
    if (m_MaxDistance > 0.0f && curve.GetKeyCount() != 1)
        return curve.Evaluate(m_Cache.distance / m_MaxDistance);
    return curve.GetKey(0).value;
}

void AudioSource::UpdateParameterCache(float inverseStep)
{
    AudioManager* manager = GetAudioManagerPtr();
    ParameterCache& cache = m_Cache;

    // Position and velocity against the first listener.
    Transform* transform = GetGameObjectPtr() ? GetGameObjectPtr()->GetTransformPtr() : nullptr;
    const Vector3f position = transform ? transform->GetPosition() : cache.position;
    const Vector3f velocity = (position - cache.position) * inverseStep;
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
        cache.relativePosition = Vector3f(0.0f, 0.0f, 1.0f);
        cache.relativeVelocity = Vector3f(0.0f, 0.0f, 0.0f);
        cache.distance = 0.0f;
    }
    cache.position = position;
    cache.velocity = velocity;

    cache.spatialBlend = ClampedLookup(LookupCurve(m_PanLevelCustomCurve), 0.0f, 1.0f);
    cache.spread = 360.0f * ClampedLookup(LookupCurve(m_SpreadCustomCurve), 0.0f, 1.0f);
    cache.stereoPan = std::clamp(m_Pan2D, -1.0f, 1.0f);
    cache.minDistance = m_MinDistance;
    cache.maxDistance = m_MaxDistance;

    const float lookedUp = LookupCurve(m_ReverbZoneMixCustomCurve);
    const float mix = m_BypassReverbZones || std::isnan(lookedUp) ? -1.0f : lookedUp;
    cache.reverbZoneMix = mix < 0.0f ? 0.0f : std::min(mix, kMaximumReverbZoneMix);
    cache.reverbLevel = mix < 0.0f ? kSilentReverbLevel : ReverbLevelForMix(cache.reverbZoneMix);

    // The doppler strength is the one cached by the previous refresh.
    if (m_DopplerLevel <= 0.0f || cache.spatialBlend <= 0.0f)
        cache.dopplerPitch = 1.0f;
    else
    {
        const float strength = (manager ? manager->GetDopplerFactor() : 1.0f) * cache.dopplerLevel;
        const float length = std::sqrt(Dot(cache.relativePosition, cache.relativePosition));
        const float receding = length > 0.0f ? Dot(cache.relativePosition, cache.relativeVelocity) / length : 0.0f;
        const float pitch = std::max((kSpeedOfSound - strength * receding) / kSpeedOfSound, 1e-6f);
        cache.dopplerPitch = (1.0f - cache.spatialBlend) + cache.spatialBlend * pitch;
    }
    cache.dopplerLevel = m_DopplerLevel;

    cache.attenuation = ComputeRolloff(m_RolloffMode, cache.distance, m_MinDistance, m_MaxDistance,
                                       manager ? manager->GetRolloffScale() : 1.0f, m_RolloffCustomCurve);
    cache.volume = m_Volume;
    cache.mute = m_Mute;
    cache.priority = m_Priority;
}

bool AudioSource::ApplyCacheToChannel(SoundChannelInstance& channel, bool oneShot) const
{
    const ParameterCache& cache = m_Cache;
    // The blend of the previous application decides how much distance is heard.
    const float blend = std::clamp(channel.m_SpatialBlend, 0.0f, 1.0f);
    channel.m_DistanceVolume = cache.attenuation * blend + (1.0f - blend);
    channel.UpdateVolume();
    const KitVector position = ToKit(cache.position), velocity = ToKit(cache.velocity);
    channel.set3DAttributes(&position, &velocity);
    channel.m_SpatialBlend = cache.spatialBlend;
    channel.Update3DPanLevel();
    channel.set3DSpread(cache.spread);
    channel.m_StereoPan = cache.stereoPan;
    channel.UpdateStereoPan();
    channel.set3DMinMaxDistance(cache.minDistance, cache.maxDistance);
    KitReverbChannelProperties reverb;
    channel.getReverbProperties(&reverb);
    reverb.room = cache.reverbLevel;
    channel.setReverbProperties(&reverb);
    channel.m_DopplerPitch = cache.dopplerPitch;
    channel.m_Pitch = m_Pitch;
    channel.UpdatePitch();
    channel.m_Volume = cache.volume;
    channel.UpdateVolume();
    channel.setMute(cache.mute);
    channel.setPriority(cache.priority);
    if (oneShot)
        channel.SetLoop(false);
    bool isVirtual = true;
    channel.isVirtual(&isVirtual);
    return isVirtual;
}
