#include "Modules/ParticleSystem/Modules/ParticlePhysicsBlocks.h"
#include <algorithm>
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemStep.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Modules/ParticlePhysics2D.h"

void BuildParticleCollisionBlocks(const ParticleStepContext& context, size_t from, size_t to, float step, ParticleCollisionBlock2D* first,
                                  size_t stride)
{
    const ParticleSystemParticles& p = context.particles;
    const Matrix4x4f* toWorld = ParticleSimulationToWorld(context);
    const ParticleSystemParticles::Channel& size = p.usesSize ? p.size[0] : p.startSize[0];
    auto* bytes = reinterpret_cast<unsigned char*>(first);
    for (size_t b = 0; b < ParticleBlockCount(from, to); ++b)
    {
        auto& block = *reinterpret_cast<ParticleCollisionBlock2D*>(bytes + b * stride);
        for (int32_t lane = 0; lane < 4; ++lane)
        {
            const size_t slot = from + 4 * b + static_cast<size_t>(lane);
            const size_t i = std::min(slot, to - 1);
            const float s = p.usesSpeedModifier ? p.speedModifier[i] * step : step;
            Vector3f current(p.position[0][i], p.position[1][i], p.position[2][i]);
            Vector3f previous = current - Vector3f(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i],
                                                   p.velocity[2][i] + p.animatedVelocity[2][i]) *
                                              s;
            if (toWorld)
            {
                current = toWorld->MultiplyPoint3(current);
                previous = toWorld->MultiplyPoint3(previous);
            }
            block.index[lane] = static_cast<int32_t>(slot < to ? slot : to);
            block.previousX[lane] = previous.x;
            block.previousY[lane] = previous.y;
            block.previousZ[lane] = previous.z;
            block.currentX[lane] = current.x;
            block.currentY[lane] = current.y;
            block.currentZ[lane] = current.z;
            block.radius[lane] = size[i];
        }
    }
}

const Matrix4x4f* ParticleSimulationToWorld(const ParticleStepContext& context)
{
    return context.settings.moveWithTransform == kParticleSimulationWorld ? nullptr : &context.state.localToWorld;
}

const Matrix4x4f* ParticleWorldToSimulation(const ParticleStepContext& context)
{
    return context.settings.moveWithTransform == kParticleSimulationWorld ? nullptr : &context.state.worldToLocal;
}
