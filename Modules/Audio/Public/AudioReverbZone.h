#pragma once
// A reverb zone's side in the kit: one 3D reverb at its transform's
// position, applied fully inside the minimum distance and not at all beyond
// the maximum; a preset of the kit's (0..26) or, above 26, the zone's own
// levels and times on the off preset. The audio manager keeps the zones in
// its reverb-zone list, releases their reverbs when the kit closes and makes
// them again after a restart. Main thread only.
#include <cstdint>
#include "Modules/Audio/Public/AudioFrameClient.h"

class KitReverb3D;
class Transform;
struct KitReverbProperties;

class AudioReverbZone : public AudioFrameClient
{
public:
    static constexpr int32_t kUserPreset = 27;

    // Positioned at the transform (none: the origin).
    explicit AudioReverbZone(Transform* transform = nullptr) : m_Transform(transform) {}
    ~AudioReverbZone() override;

    // Makes the kit reverb when there is none (audio enabled), active exactly
    // while the world plays, and gives it the zone's place and properties.
    void CreateReverb();
    void UpdateReverbProperties();
    void ReleaseReverb();
    // The properties the zone gives the kit.
    KitReverbProperties GetReverbProperties() const;
    KitReverb3D* GetKitReverb() const { return m_KitReverb; }

    float m_MinDistance = 10.0f;
    float m_MaxDistance = 15.0f;
    int32_t m_ReverbPreset = 1;
    int32_t m_Room = -1000;
    int32_t m_RoomHF = -100;
    int32_t m_RoomLF = 0;
    float m_DecayTime = 1.5f;
    float m_DecayHFRatio = 0.8f;
    int32_t m_Reflections = -2500;
    float m_ReflectionsDelay = 0.01f;
    int32_t m_Reverb = 0;
    float m_ReverbDelay = 0.01f;
    float m_HFReference = 5000.0f;
    float m_LFReference = 250.0f;
    float m_Diffusion = 100.0f;
    float m_Density = 100.0f;

private:
    Transform* m_Transform;
    KitReverb3D* m_KitReverb = nullptr;
};
