#include "Modules/ParticleSystem/ParticleSystemRendererGeometry.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

bool ParticleSizesWrittenByModules(const ParticleSystemParticles& p, const ParticleSystemModules& modules)
{
    // The noise scales the sizes only with a size amount and the noise of the step to scale by.
    const bool noiseSizes = modules.noise.GetEnabled() && modules.noise.m_SizeAmount.GetScalar() != 0.0f && p.usesCurrentNoise;
    return p.usesSize && (modules.size.GetEnabled() || modules.sizeBySpeed.GetEnabled() || noiseSizes);
}
