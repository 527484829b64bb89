#pragma once
// The module of trails behind particles: in per-particle mode every particle
// records a short history of its positions in the trail rings of its
// buffers, which the renderer draws as a ribbon behind it; in ribbon mode the
// renderer joins the particles themselves and nothing is recorded.
#include <cstddef>
#include <cstdint>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Modules/ParticleSystem/MinMaxGradient.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

class TrailModule : public ParticleSystemModule
{
public:
    // The most points a ring holds: past it a full ring drops its oldest point.
    static constexpr uint64_t kMaxPointsPerParticle = 1024;

    explicit TrailModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "TrailModule"; }

    // One step of recording for [begin, end): expired points dropped, then
    // a point at the particle's position when it moved far enough. step is
    // the step's time; the emission passes 0 for a newborn's first point.
    void Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t begin, size_t end, float step);
    // The rings of [begin, end) emptied.
    static void EmptyRings(ParticleSystemParticles& particles, size_t begin, size_t end);
    // Seconds a point of particle i lives: the lifetime curve at its age (a
    // share of its start lifetime), times its size with sizeAffectsLifetime.
    // sizes is the size channel triple the system keeps current (size with
    // usesSize, else startSize); the largest axis counts with 3D sizes.
    float GetTrailLifetime(const ParticleSystemParticles& particles, size_t i, const ParticleSystemParticles::Channel* sizes) const;
    // The same with the sizes the system keeps current.
    float GetTrailLifetime(const ParticleSystemParticles& particles, uint32_t i) const
    {
        return GetTrailLifetime(particles, i, particles.usesSize ? particles.size : particles.startSize);
    }

    // 0 a trail per particle, 1 ribbons.
    int32_t mode = 0;
    float ratio = 1.0f;
    MinMaxCurve lifetime;
    float m_MinVertexDistance = 0.2f;
    int32_t textureMode = 0;
    int32_t ribbonCount = 1;
    float shadowBias = 0.5f;
    bool worldSpace = false; // points kept in world space, not the system's
    bool dieWithParticles = true;
    bool sizeAffectsWidth = true;
    bool sizeAffectsLifetime = false;
    bool inheritParticleColor = true;
    // Lit trails carry normals and tangents (52-byte vertices instead of 24).
    bool generateLightingData = false;
    bool splitSubEmitterRibbons = false;
    bool attachRibbonsToTransform = false;
    MinMaxGradient colorOverLifetime;
    MinMaxCurve widthOverTrail;
    MinMaxGradient colorOverTrail;
    // Run time: the points recorded so far are to be discarded; the trail
    // clock, which recorded positions age against (their fourth component).
    bool m_NeedsReset = false;
    float trailTime = 0.0f;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        const int32_t heldMode = mode;
        const bool heldWorldSpace = worldSpace;
        transfer.Transfer(mode, "mode");
        mode = mode > 0 ? 1 : 0;
        TransferFloatClamped01(ratio, transfer, "ratio");
        TransferMinMaxCurveUnit(lifetime, transfer, "lifetime");
        TransferFloatClamped(m_MinVertexDistance, transfer, "minVertexDistance", 0.0f, kInfinity);
        TransferIntClamped(textureMode, transfer, "textureMode", 0, 3);
        TransferIntClamped(ribbonCount, transfer, "ribbonCount", 1, INT32_MAX);
        TransferFloatClamped(shadowBias, transfer, "shadowBias", 0.0f, kInfinity);
        transfer.Transfer(worldSpace, "worldSpace");
        bool* const flags[] = {&dieWithParticles,      &sizeAffectsWidth,     &sizeAffectsLifetime,     &inheritParticleColor,
                               &generateLightingData, &splitSubEmitterRibbons, &attachRibbonsToTransform};
        static constexpr const char* kFlagNames[] = {"dieWithParticles",     "sizeAffectsWidth",       "sizeAffectsLifetime",
                                                     "inheritParticleColor", "generateLightingData",   "splitSubEmitterRibbons",
                                                     "attachRibbonsToTransform"};
        for (size_t f = 0; f < sizeof(flags) / sizeof(flags[0]); ++f)
        {
            transfer.Transfer(*flags[f], kFlagNames[f]);
            transfer.Align();
        }
        transfer.Transfer(colorOverLifetime, "colorOverLifetime");
        TransferMinMaxCurveNonNegative(widthOverTrail, transfer, "widthOverTrail");
        transfer.Transfer(colorOverTrail, "colorOverTrail");
        if (mode != heldMode || worldSpace != heldWorldSpace)
            m_NeedsReset = true;
    }

private:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
};
