// The emitter's matrices and scales under the three scaling modes, in a
// custom simulation space, and with a degenerate rotation.
#include <gtest/gtest.h>
#include "Modules/ParticleSystem/ParticleEmitterTransform.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"

namespace ParticleEmitterTransformTests
{
using namespace ParticleSystemTestSupport;

// Builds a parent and emitter whose scales differ, so a result shows where it came from: 2 is the
// parent's scale, 3 the emitter's own and 6 their product.
class ParticleEmitterTransformTest : public ParticleWorldTest
{
protected:
    // An emitter at local (1, 0, 0) scaled (3, 3, 3) under a parent at
    // (10, 0, 0) scaled by two.
    ParticleSystem& ScaledEmitter(int32_t scalingMode)
    {
        GameObject* parentObject = NewRegisteredObject<GameObject>();
        parent = NewRegisteredObject<Transform>();
        parentObject->AddComponentInternal(parent);
        parentObject->Activate();
        parent->SetLocalPosition(Vector3f(10.0f, 0.0f, 0.0f));
        parent->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
        ParticleSystem* system = NewSystem(parent);
        system->GetTransformPtr()->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
        system->GetTransformPtr()->SetLocalScale(Vector3f(3.0f, 3.0f, 3.0f));
        // The mode has to be in place before the update, which derives the state's matrices and
        // scales from it. A test that changes settings afterwards has to run the update again.
        system->GetReadOnlyState().scalingMode = scalingMode;
        UpdateParticleEmitterTransform(*system);
        return *system;
    }

    static Vector3f AxisLength(const Matrix4x4f& m)
    {
        // The length of each matrix axis is the scale along it, and a rotation would not change
        // it.
        return Vector3f(Magnitude(m.GetAxisX()), Magnitude(m.GetAxisY()), Magnitude(m.GetAxisZ()));
    }

    // Set by ScaledEmitter and replaced on each call, so it refers to the latest emitter's parent
    // and is null before the first call.
    Transform* parent = nullptr;
};

TEST_F(ParticleEmitterTransformTest, TheScalingModeSharesTheScaleBetweenMatrixAndShape)
{
    // The scales expected for one mode: the one built into localToWorld, the one handed to the
    // shape and the one reported for the emitter.
    struct Case
    {
        int32_t mode;
        Vector3f matrixScale;
        Vector3f shapeScale;
        Vector3f emitterScale;
    };
    // Mode 0 takes the whole hierarchy, 2 * 3 = 6. Mode 1 takes the emitter's own 3 and leaves the
    // parent's scale out. Mode 2 keeps the matrix unscaled and gives the 6 to the shape instead.
    const Case cases[] = {
        {0, {6.0f, 6.0f, 6.0f}, {1.0f, 1.0f, 1.0f}, {6.0f, 6.0f, 6.0f}},
        {1, {3.0f, 3.0f, 3.0f}, {1.0f, 1.0f, 1.0f}, {3.0f, 3.0f, 3.0f}},
        {2, {1.0f, 1.0f, 1.0f}, {6.0f, 6.0f, 6.0f}, {1.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        const ParticleSystemState& state = ScaledEmitter(c.mode).GetState();
        const Vector3f axes = AxisLength(state.localToWorld);
        EXPECT_NEAR(axes.x, c.matrixScale.x, 1e-5f);
        EXPECT_NEAR(axes.z, c.matrixScale.z, 1e-5f);
        EXPECT_NEAR(state.shapeScale.y, c.shapeScale.y, 1e-5f);
        EXPECT_NEAR(state.emitterScale.x, c.emitterScale.x, 1e-5f);
        // The parent's scale still moves the emitter in every mode.
        EXPECT_NEAR(state.localToWorld.GetPosition().x, 12.0f, 1e-5f);
        // The emitter's world X is 10 + 2 * 1 = 12. Mapping that point back has to give the
        // origin, which ties worldToLocal to the matrix checked above.
        EXPECT_NEAR(state.worldToLocal.MultiplyPoint3(Vector3f(12.0f, 0.0f, 0.0f)).x, 0.0f, 1e-5f);
    }
}

TEST_F(ParticleEmitterTransformTest, ACustomSpaceTakesTheCustomTransform)
{
    ParticleSystem& system = ScaledEmitter(1);
    system.GetReadOnlyState().moveWithTransform = kParticleSimulationCustom;
    system.GetReadOnlyState().moveWithCustomTransform = PPtr<Transform>(parent);
    // ScaledEmitter already updated once with the old settings, so the state has to be derived
    // again for the custom space.
    UpdateParticleEmitterTransform(system);
    const ParticleSystemState& state = system.GetState();
    // The matrix now sits at the parent's 10, not the emitter's 12. The emitter's place inside
    // that space is (12 - 10) / 2 = 1, because the parent's scale of two divides the distance.
    EXPECT_NEAR(state.localToWorld.GetPosition().x, 10.0f, 1e-5f);
    // The emitter sits one parent unit along X inside the custom space.
    EXPECT_NEAR(state.emitterToSimulation.GetPosition().x, 1.0f, 1e-5f);
}

TEST_F(ParticleEmitterTransformTest, ADegenerateRotationGivesTheIdentity)
{
    ParticleSystem* system = NewSystem();
    ParticleSystemState& state = system->GetState();
    ParticleSystemReadOnlyState settings(kMemParticles);
    Transform& emitter = *system->GetTransformPtr();
    emitter.SetLocalRotation(Quaternionf(0.0f, 0.0f, 0.0f, 0.0f));
    // Uses the overload that takes state, settings and Transform separately, so default settings
    // can be passed without touching the system's own.
    UpdateParticleEmitterTransform(state, settings, emitter, nullptr);
    // A quaternion of length zero can't be normalised: dividing by its length would spread NaN
    // into the matrix. The identity has to come out instead.
    EXPECT_EQ(state.emitterRotation, Quaternionf::identity);
    EXPECT_EQ(state.emitterRotationMatrix.Get(0, 0), 1.0f);
    EXPECT_EQ(state.emitterRotationMatrix.Get(1, 1), 1.0f);
    EXPECT_EQ(state.emitterRotationMatrix.Get(1, 0), 0.0f);
}
// A renderer on its own object at (0, 5, 0) scaled by 4.
template <class T>
T& NewSourceRenderer()
{
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    Transform* transform = NewRegisteredObject<Transform>();
    gameObject->AddComponentInternal(transform);
    transform->SetLocalPosition(Vector3f(0.0f, 5.0f, 0.0f));
    transform->SetLocalScale(Vector3f(4.0f, 4.0f, 4.0f));
    T* renderer = NewRegisteredObject<T>();
    gameObject->AddComponentInternal(renderer);
    gameObject->Activate();
    return *renderer;
}

TEST_F(ParticleEmitterTransformTest, ARendererShapeMakesTheEmitterFollowItsSource)
{
    // The three sources share one placement, so the skinned case can be told apart by its bone
    // alone.
    MeshRenderer& mesh = NewSourceRenderer<MeshRenderer>();
    SpriteRenderer& sprite = NewSourceRenderer<SpriteRenderer>();
    SkinnedMeshRenderer& skinned = NewSourceRenderer<SkinnedMeshRenderer>();
    GameObject* boneObject = NewRegisteredObject<GameObject>();
    Transform* bone = NewRegisteredObject<Transform>();
    boneObject->AddComponentInternal(bone);
    // The bone has no parent and no scale, so following it gives (0, 0, 9) and scale 1, where
    // following the renderer's object would give (0, 5, 0) and scale 4.
    bone->SetLocalPosition(Vector3f(0.0f, 0.0f, 9.0f));
    skinned.GetSkin().SetRootBone(PPtr<Transform>(bone));

    // One shape setup and its expected outcome. An ID of 0 leaves that reference empty, and the
    // kind is checked apart from the position because the two can disagree.
    struct Case
    {
        int32_t type;
        int32_t meshID, skinnedID, spriteID;
        bool enabled;
        Vector3f position;
        float scale;
        ParticleEmitterTransformKind kind;
    };
    // The kind follows from the shape's type and enabled flag, not from whether the reference
    // resolves. A sprite's ID in the mesh slot still reports a shape source, while the matrix
    // falls back to the emitter at 12. A disabled shape, or a plain mesh shape, reports the own
    // Transform even with a valid mesh renderer ID.
    const Case cases[] = {
        {kShapeMeshRenderer, mesh.GetInstanceID(), 0, 0, true, {0.0f, 5.0f, 0.0f}, 4.0f, kParticleEmitterShapeSource},
        {kShapeSpriteRenderer, 0, 0, sprite.GetInstanceID(), true, {0.0f, 5.0f, 0.0f}, 4.0f, kParticleEmitterShapeSource},
        // A skinned renderer's particles follow its root bone, not its object.
        {kShapeSkinnedMeshRenderer, 0, skinned.GetInstanceID(), 0, true, {0.0f, 0.0f, 9.0f}, 1.0f, kParticleEmitterShapeSource},
        // A reference of the wrong class or to nothing leaves the own Transform.
        {kShapeMeshRenderer, sprite.GetInstanceID(), 0, 0, true, {12.0f, 0.0f, 0.0f}, 1.0f, kParticleEmitterShapeSource},
        {kShapeSpriteRenderer, 0, 0, 0, true, {12.0f, 0.0f, 0.0f}, 1.0f, kParticleEmitterShapeSource},
        {kShapeMeshRenderer, mesh.GetInstanceID(), 0, 0, false, {12.0f, 0.0f, 0.0f}, 1.0f, kParticleEmitterOwnTransform},
        {kShapeMesh, mesh.GetInstanceID(), 0, 0, true, {12.0f, 0.0f, 0.0f}, 1.0f, kParticleEmitterOwnTransform},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // A new emitter per case, so no reference or flag carries over. Mode 2 gives the own
        // Transform scale 1, which can't be mistaken for a source's 4.
        ParticleSystem& system = ScaledEmitter(2);
        ShapeModule& shape = system.GetModules().shape;
        shape.SetEnabled(c.enabled);
        shape.type = c.type;
        shape.m_MeshRenderer.instanceID = c.meshID;
        shape.m_SkinnedMeshRenderer.instanceID = c.skinnedID;
        shape.m_SpriteRenderer.instanceID = c.spriteID;
        // Runs the update again now that the shape is filled in; the one inside ScaledEmitter came
        // before these settings.
        UpdateParticleEmitterTransform(system);
        const ParticleSystemState& state = system.GetState();
        EXPECT_EQ(GetParticleEmitterTransformKind(system.GetReadOnlyState(), shape), c.kind);
        // The length of the difference checks the three coordinates at once.
        EXPECT_NEAR(Magnitude(state.localToWorld.GetPosition() - c.position), 0.0f, 1e-5f);
        // The source is taken with its whole scale in the matrix, whatever the
        // scaling mode; the own Transform keeps mode 2's unscaled matrix.
        EXPECT_NEAR(AxisLength(state.localToWorld).x, c.scale, 1e-5f);
        EXPECT_NEAR(state.emitterScale.y, c.scale, 1e-5f);
    }
}
} // namespace ParticleEmitterTransformTests
