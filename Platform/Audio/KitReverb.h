#pragma once
// The kit's 3D reverbs: each keeps a place with its full-effect and no-effect
// distances, a properties record and whether it is active. The kit's mixer
// does not colour the mix with them; their settings are what callers read
// back. Made by KitSystem::CreateReverb, freed by Release or when the system closes.
#include <cstdint>
#include "Platform/Audio/KitTypes.h"

// Levels in millibels, times in seconds, references in Hz, diffusion and density in percent.
struct KitReverbProperties
{
    int32_t instance;
    int32_t environment;
    float environmentDiffusion;
    int32_t room;
    int32_t roomHF;
    int32_t roomLF;
    float decayTime;
    float decayHFRatio;
    float decayLFRatio;
    int32_t reflections;
    float reflectionsDelay;
    int32_t reverb;
    float reverbDelay;
    float modulationTime;
    float modulationDepth;
    float hfReference;
    float lfReference;
    float diffusion;
    float density;
    uint32_t flags;
};
static_assert(sizeof(KitReverbProperties) == 80);

// The kit's presets: 0 is off (silent, environment -1); 1 to 26 run from
// small, dry rooms to long, open spaces.
constexpr int32_t kKitReverbPresetCount = 27;
// Index outside 0..26: the off preset.
const KitReverbProperties& GetKitReverbPreset(int32_t index);

class KitReverb3D
{
public:
    KitResult Release();
    KitResult Set3DAttributes(const KitVector* position, float minDistance, float maxDistance);
    KitResult Get3DAttributes(KitVector* position, float* minDistance, float* maxDistance) const;
    KitResult SetProperties(const KitReverbProperties* properties);
    KitResult GetProperties(KitReverbProperties* properties) const;
    KitResult SetActive(bool active);
    KitResult GetActive(bool* active) const;

private:
    friend class KitSystem;
    explicit KitReverb3D(KitSystem* system);
    ~KitReverb3D() = default;

    KitSystem* m_System;
    KitVector m_Position = {};
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 10000.0f;
    KitReverbProperties m_Properties;
    bool m_Active = true;
};
