#pragma once
// The module of trails behind particles. Its settings and kernels arrive with the
// particle simulation; until then it keeps its enabled flag.
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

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

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }
};
