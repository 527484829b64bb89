#pragma once
// The module of trails behind particles. Its stored form and its recording
// of trail positions arrive with the particle simulation; until then it
// keeps its enabled flag and the plain settings the trail geometry reads.
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/MinMaxGradient.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

struct ParticleSystemParticles;

class TrailModule : public ParticleSystemModule
{
public:
    explicit TrailModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "TrailModule"; }

    // Until its stored form arrives: 0 a trail per particle, 1 ribbons.
    int32_t mode = 0;
    bool splitSubEmitterRibbons = false;
    bool sizeAffectsLifetime = false;
    bool dieWithParticles = true;
    bool worldSpace = false; // points kept in world space, not the system's
    // What the geometry set-up reserves trail vertices by, until their
    // stored form arrives.
    int32_t ribbonCount = 1;
    bool attachRibbonsToTransform = false;
    // Lit trails carry normals and tangents (52-byte vertices instead of 24).
    bool generateLightingData = false;
    // What the trail geometry reads, until their stored form arrives.
    float ratio = 1.0f;
    // 0 stretch, 1 tile, 2 distribute per segment, 3 repeat per segment.
    int32_t textureMode = 0;
    float shadowBias = 0.5f;
    bool sizeAffectsWidth = true;
    bool inheritParticleColor = true;
    MinMaxCurve lifetime;
    MinMaxCurve widthOverTrail;
    MinMaxGradient colorOverLifetime;
    MinMaxGradient colorOverTrail;
    // The time recorded positions age against (their fourth component).
    float trailTime = 0.0f;

    // A particle's trail lifetime: the lifetime curve at its normalised age,
    // with its random value for the trail's lifetime.
    float GetTrailLifetime(const ParticleSystemParticles& particles, uint32_t index) const;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }
};
