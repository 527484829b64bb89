#include "Modules/ParticleSystem/ParticleEmitterTransform.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"

namespace ParticleEmitterTransformDetail
{
// Normalized, or the identity when too short to be a rotation.
Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    return Dot(q, q) > 1e-30f ? Normalize(q) : Quaternionf::identity;
}
} // namespace ParticleEmitterTransformDetail

ParticleEmitterTransformKind GetParticleEmitterTransformKind(const ParticleSystemReadOnlyState& settings)
{
    return settings.moveWithTransform == kParticleSimulationCustom ? kParticleEmitterCustomSpace : kParticleEmitterOwnTransform;
}

void UpdateParticleEmitterTransform(ParticleSystemState& state, const ParticleSystemReadOnlyState& settings, Transform& emitter,
                                    Transform* customSpace)
{
    using namespace ParticleEmitterTransformDetail;
    const Vector3f one(1.0f, 1.0f, 1.0f);
    const Quaternionf worldRotation = emitter.GetRotation();
    switch (settings.scalingMode)
    {
    case 0: // the whole hierarchy's scale in the matrix
        state.shapeScale = one;
        state.localToWorld = emitter.GetLocalToWorldMatrix();
        state.emitterScale = emitter.GetWorldScaleLossy();
        break;
    case 1: // only the emitter's own scale; the parents' still move it
        state.emitterScale = emitter.GetLocalScale();
        state.shapeScale = one;
        state.localToWorld.SetTRS(emitter.GetPosition(), worldRotation, state.emitterScale);
        break;
    default: // no scale in the matrix: the shape alone takes it
        state.emitterScale = one;
        state.localToWorld.SetTRS(emitter.GetPosition(), worldRotation, one);
        state.shapeScale = emitter.GetWorldScaleLossy();
        break;
    }
    state.emitterRotation = NormalizedOrIdentity(worldRotation);
    state.emitterToSimulation = state.localToWorld;
    if (customSpace && GetParticleEmitterTransformKind(settings) == kParticleEmitterCustomSpace)
    {
        const Matrix4x4f space = customSpace->GetLocalToWorldMatrix();
        Matrix4x4f inverse;
        InvertAffineMatrix(space, inverse);
        MultiplyMatrices3x4(inverse, state.localToWorld, state.emitterToSimulation);
        state.localToWorld = space;
    }
    QuaternionToMatrix3x3(NormalizedOrIdentity(emitter.GetLocalRotation()), state.emitterRotationMatrix);
    InvertAffineMatrix(state.localToWorld, state.worldToLocal);
}

void UpdateParticleEmitterTransform(ParticleSystem& system)
{
    Transform* own = system.GetTransformPtr();
    if (!own)
        return;
    const ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
    UpdateParticleEmitterTransform(system.GetState(), settings, *own, settings.moveWithCustomTransform);
}
