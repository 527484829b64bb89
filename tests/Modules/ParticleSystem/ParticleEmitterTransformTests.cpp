// The emitter's matrices and scales under the three scaling modes, in a
// custom simulation space, and with a degenerate rotation.
#include <gtest/gtest.h>
#include "Modules/ParticleSystem/ParticleEmitterTransform.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"

namespace ParticleEmitterTransformTests
{
using namespace ParticleSystemTestSupport;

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
        system->GetReadOnlyState().scalingMode = scalingMode;
        UpdateParticleEmitterTransform(*system);
        return *system;
    }

    static Vector3f AxisLength(const Matrix4x4f& m)
    {
        return Vector3f(Magnitude(m.GetAxisX()), Magnitude(m.GetAxisY()), Magnitude(m.GetAxisZ()));
    }

    Transform* parent = nullptr;
};

TEST_F(ParticleEmitterTransformTest, TheScalingModeSharesTheScaleBetweenMatrixAndShape)
{
    struct Case
    {
        int32_t mode;
        Vector3f matrixScale;
        Vector3f shapeScale;
        Vector3f emitterScale;
    };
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
        EXPECT_NEAR(state.worldToLocal.MultiplyPoint3(Vector3f(12.0f, 0.0f, 0.0f)).x, 0.0f, 1e-5f);
    }
}

TEST_F(ParticleEmitterTransformTest, ACustomSpaceTakesTheCustomTransform)
{
    ParticleSystem& system = ScaledEmitter(1);
    system.GetReadOnlyState().moveWithTransform = kParticleSimulationCustom;
    system.GetReadOnlyState().moveWithCustomTransform = PPtr<Transform>(parent);
    UpdateParticleEmitterTransform(system);
    const ParticleSystemState& state = system.GetState();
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
    UpdateParticleEmitterTransform(state, settings, emitter, nullptr);
    EXPECT_EQ(state.emitterRotation, Quaternionf::identity);
    EXPECT_EQ(state.emitterRotationMatrix.Get(0, 0), 1.0f);
    EXPECT_EQ(state.emitterRotationMatrix.Get(1, 1), 1.0f);
    EXPECT_EQ(state.emitterRotationMatrix.Get(1, 0), 0.0f);
}
} // namespace ParticleEmitterTransformTests
