/*
 * Builds the preset table by formula and implements the reverb object that stores what callers
 * set. Release and the setters first go through RecordKitCallIfRecording; a nonzero result from it
 * is returned at once and the object stays as it was. The getters copy the stored values out and
 * record nothing.
 */
#include "Platform/Audio/KitReverb.h"
#include "Platform/Audio/KitCallRecord.h"
#include "Platform/Audio/KitSystem.h"

namespace KitReverbDetail
{
constexpr KitReverbProperties kOff = {0, -1, 1.0f, -10000, -10000, 0, 1.0f, 1.0f, 1.0f, -10000, 0.0f, -10000, 0.0f,
                                      0.25f, 0.0f, 5000.0f, 250.0f, 0.0f, 0.0f, 0u};

// Preset k grows in decay and delay with k; its levels and colour vary
// from one to the next so that neighbouring presets sound apart.
KitReverbProperties MakePreset(int32_t k)
{
    // Fields not set below, such as roomLF, hfReference and lfReference, keep their values from
    // kOff.
    KitReverbProperties preset = kOff;
    preset.environment = k;
    // The remainders make the levels cycle: k = 7 gives a room of -1000 + 2 * 120 = -760 and a
    // roomHF of -100 - 259 = -359.
    preset.room = -1000 + (k % 5) * 120;
    preset.roomHF = -100 - (k * 37) % 900;
    // No remainder here, so decay rises all the way, from 0.78 s at k = 1 to 10.28 s at k = 26.
    preset.decayTime = 0.4f + 0.38f * static_cast<float>(k);
    preset.decayHFRatio = 0.4f + 0.05f * static_cast<float>(k % 12);
    preset.reflections = -1200 + (k * 53) % 1400;
    preset.reflectionsDelay = 0.002f + 0.0035f * static_cast<float>(k % 9);
    preset.reverb = -800 + (k * 71) % 1200;
    preset.reverbDelay = 0.004f + 0.003f * static_cast<float>(k % 11);
    // The remainder runs from 0 to 40, which holds diffusion within 60 to 100 percent; the next
    // line holds density within 61 to 100.
    preset.diffusion = static_cast<float>(60 + (k * 7) % 41);
    preset.density = static_cast<float>(100 - (k * 3) % 40);
    return preset;
}

struct PresetTable
{
    KitReverbProperties presets[kKitReverbPresetCount];
    PresetTable()
    {
        presets[0] = kOff;
        for (int32_t k = 1; k < kKitReverbPresetCount; ++k)
            presets[k] = MakePreset(k);
    }
};
} // namespace KitReverbDetail

const KitReverbProperties& GetKitReverbPreset(int32_t index)
{
    // Built once, on the first call, even when several threads make it together; the references
    // handed out stay valid until the program ends.
    static const KitReverbDetail::PresetTable sTable;
    return index >= 0 && index < kKitReverbPresetCount ? sTable.presets[index] : sTable.presets[0];
}

KitReverb3D::KitReverb3D(KitSystem* system) : m_System(system), m_Properties(GetKitReverbPreset(0)) {}

KitResult KitReverb3D::Release()
{
    if (const KitResult recorded = RecordKitCallIfRecording("Reverb3D.Release", [] { return std::string(); }))
        return recorded;
    // The system must drop its pointer while the object still exists; after the delete no member
    // may be touched.
    m_System->ForgetReverb(this);
    delete this;
    return kKitOK;
}

KitResult KitReverb3D::Set3DAttributes(const KitVector* position, float minDistance, float maxDistance)
{
    if (const KitResult recorded = RecordKitCallIfRecording("Reverb3D.Set3DAttributes", [&] {
            return position ? KitCallNumber(position->x) + " " + KitCallNumber(position->y) + " " + KitCallNumber(position->z) + " " +
                                  KitCallNumber(minDistance) + " " + KitCallNumber(maxDistance)
                            : KitCallNumber(minDistance) + " " + KitCallNumber(maxDistance);
        }))
        return recorded;
    // The tests are negated so that a NaN, which fails every such comparison, is refused too.
    // Equal distances pass.
    if (!(minDistance >= 0.0f) || !(maxDistance >= minDistance))
        return kKitErrInvalidParam;
    // A null position moves nothing and sets the distances alone.
    if (position)
        m_Position = *position;
    m_MinDistance = minDistance;
    m_MaxDistance = maxDistance;
    return kKitOK;
}

KitResult KitReverb3D::Get3DAttributes(KitVector* position, float* minDistance, float* maxDistance) const
{
    if (position)
        *position = m_Position;
    if (minDistance)
        *minDistance = m_MinDistance;
    if (maxDistance)
        *maxDistance = m_MaxDistance;
    return kKitOK;
}

KitResult KitReverb3D::SetProperties(const KitReverbProperties* properties)
{
    // This comes before the recording because the recorded text reads properties->environment.
    if (!properties)
        return kKitErrInvalidParam;
    if (const KitResult recorded = RecordKitCallIfRecording("Reverb3D.SetProperties", [&] { return KitCallNumber(properties->environment); }))
        return recorded;
    m_Properties = *properties;
    return kKitOK;
}

KitResult KitReverb3D::GetProperties(KitReverbProperties* properties) const
{
    if (!properties)
        return kKitErrInvalidParam;
    *properties = m_Properties;
    return kKitOK;
}

KitResult KitReverb3D::SetActive(bool active)
{
    if (const KitResult recorded = RecordKitCallIfRecording("Reverb3D.SetActive", [&] { return std::string(active ? "1" : "0"); }))
        return recorded;
    m_Active = active;
    return kKitOK;
}

KitResult KitReverb3D::GetActive(bool* active) const
{
    if (!active)
        return kKitErrInvalidParam;
    *active = m_Active;
    return kKitOK;
}
