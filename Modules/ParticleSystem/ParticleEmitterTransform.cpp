/*
 * Refreshes the matrices, scales and rotations that tie a particle system's emitter to the space
 * its particles are simulated in. The system-level call picks the Transform to follow, either the
 * one behind the shape's source renderer or the system's own, and passes it to the overload that
 * fills the state. That overload builds the emitter's matrix under the scaling mode, rebases it
 * when a custom space is given, and inverts the final matrix last.
 */
#include "Modules/ParticleSystem/ParticleEmitterTransform.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"

namespace ParticleEmitterTransformDetail
{
// Normalized, or the identity when too short to be a rotation.
Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    // Dot(q, q) is the squared length, so the limit is a length of about 1e-15; a zero quaternion
    // has no direction to normalise.
    return Dot(q, q) > 1e-30f ? Normalize(q) : Quaternionf::identity;
}

// The live object of `instanceID` when it is a T, else null.
template <class T>
T* LiveShapeSource(int32_t instanceID)
{
    // ID 0 is treated as no object without a lookup. The type is checked before the downcast, so
    // an ID that names another kind of object gives null.
    Object* object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    return object && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

Transform* OwnTransformOf(const Component* component)
{
    const GameObject* gameObject = component ? component->GetGameObjectPtr() : nullptr;
    return gameObject ? gameObject->GetTransformPtr() : nullptr;
}
} // namespace ParticleEmitterTransformDetail

ParticleEmitterTransformKind GetParticleEmitterTransformKind(const ParticleSystemReadOnlyState& settings, const ShapeModule& shape)
{
    // A disabled shape module is passed over even when its type names a renderer, and a renderer
    // source wins over a custom simulation space.
    if (shape.GetEnabled() &&
        (shape.type == kShapeMeshRenderer || shape.type == kShapeSkinnedMeshRenderer || shape.type == kShapeSpriteRenderer))
        return kParticleEmitterShapeSource;
    return settings.moveWithTransform == kParticleSimulationCustom ? kParticleEmitterCustomSpace : kParticleEmitterOwnTransform;
}

Transform* ResolveShapeSourceTransform(const ShapeModule& shape)
{
    using namespace ParticleEmitterTransformDetail;
    switch (shape.type)
    {
    case kShapeMeshRenderer:
        return OwnTransformOf(LiveShapeSource<MeshRenderer>(shape.m_MeshRenderer.instanceID));
    case kShapeSkinnedMeshRenderer:
    {
        SkinnedMeshRenderer* renderer = LiveShapeSource<SkinnedMeshRenderer>(shape.m_SkinnedMeshRenderer.instanceID);
        return renderer ? renderer->GetSkin().GetActualRootBone() : nullptr;
    }
    case kShapeSpriteRenderer:
        return OwnTransformOf(LiveShapeSource<SpriteRenderer>(shape.m_SpriteRenderer.instanceID));
    default:
        return nullptr;
    }
}

void UpdateParticleEmitterTransform(ParticleSystemState& state, const ParticleSystemReadOnlyState& settings, Transform& emitter,
                                    Transform* customSpace, bool followsShapeSource)
{
    using namespace ParticleEmitterTransformDetail;
    const Vector3f one(1.0f, 1.0f, 1.0f);
    const Quaternionf worldRotation = emitter.GetRotation();
    // Under a parent scaled uniformly by 2, an emitter with local scale 3 gets 6 in the matrix in
    // mode 0, 3 in mode 1, and 1 in the default mode, where the 6 goes into shapeScale.
    switch (followsShapeSource ? 0 : settings.scalingMode)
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
    if (customSpace && !followsShapeSource && settings.moveWithTransform == kParticleSimulationCustom)
    {
        const Matrix4x4f space = customSpace->GetLocalToWorldMatrix();
        Matrix4x4f inverse;
        InvertAffineMatrix(space, inverse);
        // Emitter to world, then world to the custom space. This has to run before localToWorld is
        // replaced, as it reads the emitter's matrix from there.
        MultiplyMatrices3x4(inverse, state.localToWorld, state.emitterToSimulation);
        state.localToWorld = space;
    }
    QuaternionToMatrix3x3(NormalizedOrIdentity(emitter.GetLocalRotation()), state.emitterRotationMatrix);
    // Inverted last so that it matches whichever matrix localToWorld ended up with, the emitter's
    // or the custom space's.
    InvertAffineMatrix(state.localToWorld, state.worldToLocal);
}

void UpdateParticleEmitterTransform(ParticleSystem& system)
{
    Transform* own = system.GetTransformPtr();
    if (!own)
        return;
    const ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
    const ShapeModule& shape = system.GetModules().shape;
    if (GetParticleEmitterTransformKind(settings, shape) == kParticleEmitterShapeSource)
    {
        // A source that does not resolve falls through to the system's own Transform, which
        // follows the scaling mode again.
        if (Transform* source = ResolveShapeSourceTransform(shape))
        {
            UpdateParticleEmitterTransform(system.GetState(), settings, *source, nullptr, true);
            return;
        }
    }
    UpdateParticleEmitterTransform(system.GetState(), settings, *own, settings.moveWithCustomTransform);
}
