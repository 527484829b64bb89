// The audio source's stored form (version 4), its defaults, the repairs after
// a load and the upgrades of data written by older versions.
#include <algorithm>
#include <cmath>
#include <limits>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace AudioSourceSettingsDetail
{
// Transfer stamps this number into the data. A change in what a stored field means needs a higher
// number and a reading branch that upgrades the older form.
constexpr int32_t kAudioSourceVersion = 4;
// The limit holds on both sides of zero, so negative pitches down to -3 are kept.
constexpr float kMaximumPitch = 3.0f;
// A mix may exceed 1: ReverbLevelForMix turns the part above 1 into a boost, 1000 at this limit.
constexpr float kMaximumReverbZoneMix = 1.1f;
constexpr float kMinimumDistanceGap = 1e-6f;

// The output mixer group by reference; its class arrives with the mixers.
struct AudioMixerGroupReference
{
    static const char* GetTypeString() { return "PPtr<AudioMixerGroup>"; }
    // A reference, so that reading through the short-lived wrapper lands directly in the source's
    // own ID field.
    int32_t& instanceID;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferInstanceIDAsReference(transfer, instanceID);
    }
};

// Held in [low, high]; a value that is not a number takes the fallback.
float Repaired(float value, float low, float high, float fallback)
{
    // The test for NaN comes first because std::clamp decides by comparisons, which are false for
    // NaN, and would hand it back unchanged. Infinities are simply held to the nearer limit.
    return std::isnan(value) ? fallback : std::clamp(value, low, high);
}

// Leaves a constant curve. LookupCurve returns the value of a lone key without evaluating, so the
// key's time of 0 has no effect there.
void SetSingleKey(AnimationCurve& curve, float value)
{
    curve.RemoveKeys(0, curve.GetKeyCount());
    curve.AddKey(AnimationCurve::KeyframeType(0.0f, value));
}

// Time is distance divided by the maximum distance, so the gain falls from 1 at the source to 0 at
// the maximum distance, whatever that maximum is.
void SetDefaultRolloff(AnimationCurve& curve)
{
    curve.RemoveKeys(0, curve.GetKeyCount());
    curve.AddKey(AnimationCurve::KeyframeType(0.0f, 1.0f));
    curve.AddKey(AnimationCurve::KeyframeType(1.0f, 0.0f));
}

// No keys: the default key; one key: its value held in [0, limit].
void RepairSingleKeyCurve(AnimationCurve& curve, float defaultValue, float limit)
{
    if (curve.GetKeyCount() == 0)
        return SetSingleKey(curve, defaultValue);
    // Curves with several keys keep their stored values; the parameter refresh limits what it
    // looks up from them instead.
    if (curve.GetKeyCount() != 1)
        return;
    float& value = curve.GetKeysForEditing()[0].value;
    value = Repaired(value, 0.0f, limit, defaultValue);
    // The value was changed in place through the reference, behind the curve's back, so its cached
    // evaluation data has to be dropped.
    curve.InvalidateCache();
}

// Version-2 curves ran over distance; now they run over distance / maximum.
void ScaleTimeAxis(AnimationCurve& curve, float factor)
{
    // A slope is value per unit of time, so shrinking the time axis steepens it by the same ratio.
    // With a maximum distance of 50 the factor is 0.02: a key at 25 moves to 0.5 and a slope of
    // -0.02 becomes -1. The values themselves stay.
    for (AnimationCurve::KeyframeType& key : curve.GetKeysForEditing())
    {
        key.time *= factor;
        key.inSlope /= factor;
        key.outSlope /= factor;
    }
    curve.InvalidateCache();
}
} // namespace AudioSourceSettingsDetail
using namespace AudioSourceSettingsDetail;

// The defaults for the curves and numbers match the fallbacks in CheckConsistency; change them in
// both places.
void AudioSource::Reset()
{
    AudioBehaviour::Reset();
    m_Pitch = m_Volume = 1.0f;
    // The middle of the range 0 to 256 that CheckConsistency allows.
    m_Priority = 128;
    m_Loop = false;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_Pan2D = 0.0f;
    // Mode 0 is the minimum-over-distance falloff in ComputeRolloff, so the custom curve set below
    // stays unheard until the mode becomes 2.
    m_RolloffMode = 0;
    m_BypassListenerEffects = m_BypassReverbZones = m_Mute = m_Spatialize = m_SpatializePostEffects = m_BypassEffects = false;
    m_PlayOnAwake = true;
    SetDefaultRolloff(m_RolloffCustomCurve);
    // A blend of 0 is fully 2D: distance and doppler then leave the voice unchanged.
    SetSingleKey(m_PanLevelCustomCurve, 0.0f);
    SetSingleKey(m_SpreadCustomCurve, 0.0f);
    SetSingleKey(m_ReverbZoneMixCustomCurve, 1.0f);
    MarkFiltersDirty();
}

// Replaces the whole curve, so a blend that varied with distance is lost.
void AudioSource::SetSpatialBlend(float blend)
{
    SetSingleKey(m_PanLevelCustomCurve, std::clamp(blend, 0.0f, 1.0f));
}

void AudioSource::CheckConsistency()
{
    AudioBehaviour::CheckConsistency();
    // Stored values that are not numbers take their defaults.
    m_Volume = Repaired(m_Volume, 0.0f, 1.0f, 1.0f);
    // An integer has no NaN, so a plain clamp is enough.
    m_Priority = std::clamp(m_Priority, 0, 256);
    m_Pitch = Repaired(m_Pitch, -kMaximumPitch, kMaximumPitch, 1.0f);
    m_DopplerLevel = Repaired(m_DopplerLevel, 0.0f, 5.0f, 1.0f);
    m_Pan2D = Repaired(m_Pan2D, -1.0f, 1.0f, 0.0f);
    // There is no upper limit here; the maximum distance gives way to the minimum instead.
    m_MinDistance = Repaired(m_MinDistance, 0.0f, std::numeric_limits<float>::infinity(), 1.0f);
    m_MaxDistance = std::isnan(m_MaxDistance) ? 500.0f : m_MaxDistance;
    // Relies on the minimum repaired just above. A stored pair of 10 and 5 keeps the minimum and
    // lifts the maximum to just over 10, which keeps the divisor of the linear rolloff above zero.
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance + kMinimumDistanceGap);
    // Stored rolloff values need no repair here because ComputeRolloff limits its result to 0 to 1
    // at each evaluation.
    if (m_RolloffCustomCurve.GetKeyCount() == 0)
        SetDefaultRolloff(m_RolloffCustomCurve);
    RepairSingleKeyCurve(m_PanLevelCustomCurve, 0.0f, 1.0f);
    RepairSingleKeyCurve(m_SpreadCustomCurve, 0.0f, 1.0f);
    RepairSingleKeyCurve(m_ReverbZoneMixCustomCurve, 1.0f, kMaximumReverbZoneMix);
    // An old-format 2D clip plays fully 2D and sends nothing to reverb zones.
    const AudioClip* clip = m_LoadedFromOldVersion ? ResolveClip() : nullptr;
    // Runs after the curve repairs, so an empty blend curve has its one key by now and is covered
    // too. A blend curve with several keys is left as stored.
    if (clip && !clip->m_Legacy3D && m_PanLevelCustomCurve.GetKeyCount() == 1)
    {
        m_PanLevelCustomCurve.GetKeysForEditing()[0].value = 0.0f;
        m_PanLevelCustomCurve.InvalidateCache();
        if (m_ReverbZoneMixCustomCurve.GetKeyCount() > 0)
        {
            m_ReverbZoneMixCustomCurve.GetKeysForEditing()[0].value = 0.0f;
            m_ReverbZoneMixCustomCurve.InvalidateCache();
        }
    }
}

// Samples the old falloff formula into keys of the custom curve. The caller must have read the
// volume first, because it is part of each sampled level.
void AudioSource::ConvertLegacyRolloff(float rolloffFactor, float minVolume, float maxVolume)
{
    const float volume = m_Volume;
    // With factor 1 the gain is 1 / distance, so 0.5 at distance 2. Close to the source the
    // denominator can reach zero or less (factor 2 at distance 0 gives -1), and the gain is then
    // 1. The lower limit is applied last and wins if the two limits cross.
    auto level = [&](float distance) {
        const float denominator = (distance - 1.0f) * rolloffFactor + 1.0f;
        const float gain = denominator > 0.0f ? 1.0f / denominator : 1.0f;
        return std::max(std::min(volume * gain, maxVolume), minVolume);
    };
    AnimationCurve& curve = m_RolloffCustomCurve;
    curve.RemoveKeys(0, curve.GetKeyCount());
    curve.AddKey(AnimationCurve::KeyframeType(0.0f, level(0.0f)));
    // Key distances double, which puts most keys near the source where the falloff bends hardest.
    // For a maximum of 500 they run 0.1, 0.2, 0.4 up to 409.6, and the key at the maximum itself
    // follows after the loop.
    for (float at = 0.1f; m_MaxDistance > at; at *= 2.0f)
    {
        // The slopes are one-sided differences over a tenth of the distance. Taking each side
        // separately keeps the corner where a volume limit sets in.
        const float step = at / 10.0f;
        AnimationCurve::KeyframeType key(at, level(at));
        key.inSlope = (level(at) - level(at - step)) / step;
        key.outSlope = (level(at + step) - level(at)) / step;
        curve.AddKey(key);
    }
    curve.AddKey(AnimationCurve::KeyframeType(m_MaxDistance, level(m_MaxDistance)));
}

// One body serves both reading and writing, so the order of the calls is the order of the stored
// fields.
template <class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(kAudioSourceVersion);
    if constexpr (TransferFunction::IsReading())
    {
        // CheckConsistency reads this flag to decide on the 2D clip repair. Version 3 data needs
        // nothing more and follows the ordinary path below.
        if (!transfer.IsCurrentVersion())
            m_LoadedFromOldVersion = true;
        if (transfer.IsDataVersion(1))
        {
            // Limits absent from the old data leave the levels unclamped and the factor plain.
            float minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 1.0f;
            transfer.Transfer(m_AudioClip, "m_audioClip");
            transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
            transfer.Transfer(m_Volume, "m_Volume");
            transfer.Transfer(m_Pitch, "m_Pitch");
            transfer.Transfer(minVolume, "m_MinVolume");
            transfer.Transfer(maxVolume, "m_MaxVolume");
            transfer.Transfer(rolloffFactor, "m_RolloffFactor");
            transfer.Transfer(m_Loop, "Loop");
            // Has to follow the reads of the volume, the limits and the factor, since it computes
            // with all of them.
            ConvertLegacyRolloff(rolloffFactor, minVolume, maxVolume);
            // Selects the custom curve in ComputeRolloff; in another mode the converted keys would
            // be ignored.
            m_RolloffMode = 2;
            MarkFiltersDirty();
            // Version 1 data holds just the fields above, so the current layout must not be read
            // from it.
            return;
        }
    }
    // The group is kept as a plain ID; the wrapper stores it as a typed reference.
    AudioMixerGroupReference mixerGroup{m_OutputAudioMixerGroupID};
    transfer.Transfer(mixerGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    // Pads after the run of flags so that the next field starts aligned. Moving or dropping an
    // alignment shifts the fields behind it in binary data.
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Transfer(m_Spatialize, "Spatialize");
    transfer.Transfer(m_SpatializePostEffects, "SpatializePostEffects");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan2D, "Pan2D");
    transfer.Transfer(m_RolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(m_ReverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    // Waits until both the maximum distance and the curves have been read. The test for a positive
    // maximum also guards the division.
    if constexpr (TransferFunction::IsReading())
        if (transfer.IsDataVersion(2) && m_MaxDistance > 0.0f)
        {
            const float factor = 1.0f / m_MaxDistance;
            ScaleTimeAxis(m_RolloffCustomCurve, factor);
            ScaleTimeAxis(m_PanLevelCustomCurve, factor);
            ScaleTimeAxis(m_SpreadCustomCurve, factor);
        }
    MarkFiltersDirty();
}

IMPLEMENT_OBJECT_TRANSFER(AudioSource)
