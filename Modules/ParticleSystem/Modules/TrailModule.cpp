#include "Modules/ParticleSystem/Modules/TrailModule.h"
#include "Modules/ParticleSystem/Modules/CurveEvaluator.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

namespace
{
constexpr uint32_t kTrailLifetimeRandomSeed = 884714267u;
}

TrailModule::TrailModule(MemLabelId label)
    : ParticleSystemModule(false), lifetime(label), widthOverTrail(label), colorOverLifetime(label), colorOverTrail(label)
{
    Reset();
}

void TrailModule::Reset()
{
    SetEnabled(false);
    mode = 0;
    ribbonCount = 1;
    attachRibbonsToTransform = false;
    generateLightingData = false;
    ratio = 1.0f;
    textureMode = 0;
    shadowBias = 0.5f;
    sizeAffectsWidth = true;
    inheritParticleColor = true;
    lifetime.Reset(kMinMaxCurveScalar, 1.0f);
    widthOverTrail.Reset(kMinMaxCurveScalar, 1.0f);
    colorOverLifetime.Reset(kMinMaxGradientColor);
    colorOverTrail.Reset(kMinMaxGradientColor);
    trailTime = 0.0f;
}

float TrailModule::GetTrailLifetime(const ParticleSystemParticles& particles, uint32_t index) const
{
    const float age = particles.agePercent[index] * 0.01f;
    const float random = RandomFromSeed(particles.randomSeed[index], kTrailLifetimeRandomSeed);
    return math4::GetLane<0>(EvaluateCurve4(lifetime, SelectCurveEvaluator(lifetime), math4::Splat(age), math4::Splat(random), nullptr));
}
