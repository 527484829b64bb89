// The bounds updater of particle renderers: the system's simulation box
// carried into the world (view-aligned particles under the largest scale),
// a point without a system, the world matrices of a frame and the renderer
// scene's entry.
#include <gtest/gtest.h>
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/LineTransformUpdate.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"

namespace ParticleSystemRendererBoundsTests
{
using namespace ParticleSystemTestSupport;

// Runs the particle renderer's bounds updater over one transform at a time and compares the bounds
// and matrices it stores with values worked out by hand. Update calls the static callback directly
// with a chosen frame number, and the results are read through GetTransformInfo. The frame number
// matters: a second call with the same number keeps the previous matrix, a new number moves it on.
// The last test goes through a manager frame instead and compares the result with the box the
// renderer scene holds.
class ParticleRendererBoundsTest : public ParticleWorldTest
{
protected:
    // One pass of the kind's updater over the renderer's transform, in the frame.
    static void Update(ParticleSystemRenderer& renderer, int32_t frame)
    {
        LineTransformUpdate data;
        data.scene = &GetRendererScene();
        data.frame = frame;
        const TransformAccess access = renderer.GetGameObject().GetTransformPtr()->GetTransformAccess();
        // The updater gets a zero changed word here and is still expected to write the bounds.
        const uint64_t changed = 0;
        ParticleSystemRenderer::UpdateBoundsCallback(data, &access, &changed, 1);
    }
    static void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what)
    {
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(actual[a], expected[a], 1e-5f) << what << " " << a;
    }
    ParticleSystemRenderer* RendererOf(ParticleSystem& system)
    {
        auto* renderer = NewRegisteredObject<ParticleSystemRenderer>();
        // Sharing the system's game object is the one link between the two that this helper sets
        // up.
        system.GetGameObject().AddComponentInternal(renderer);
        return renderer;
    }
};

TEST_F(ParticleRendererBoundsTest, LocalSimulationBoundsTakeTheLargestScaleOnEveryAxisForViewAlignedParticles)
{
    ParticleSystem* system = NewSystem();
    ParticleSystemRenderer* renderer = RendererOf(*system);
    ParticleSystemState& state = system->GetState();
    system->GetReadOnlyState().moveWithTransform = kParticleSimulationLocal;
    // Min (-1, -1, -1) and max (1, 1, 3) make the local centre (0, 0, 1) and the local extent (1,
    // 1, 2).
    state.boundsMin = Vector3f(-1.0f, -1.0f, -1.0f);
    state.boundsMax = Vector3f(1.0f, 1.0f, 3.0f);
    Matrix4x4f scaled;
    scaled.SetScale(Vector3f(1.0f, 2.0f, 4.0f));
    // With z scaled by 4 and x moved by 10, the local centre (0, 0, 1) lands at (10, 0, 4) for
    // either alignment.
    scaled.Get(0, 3) = 10.0f;
    state.localToWorld = scaled;
    state.emitterScale = Vector3f(1.0f, 2.0f, 4.0f);
    struct Case
    {
        int32_t alignment;
        Vector3f extent;
    };
    // View alignment multiplies every axis by the largest scale, 4, so (1, 1, 2) becomes (4, 4,
    // 8). World alignment takes each axis with its own scale: 1 * 1, 1 * 2 and 2 * 4.
    const Case cases[] = {{kParticleRenderSpaceView, Vector3f(4, 4, 8)}, {kParticleRenderSpaceWorld, Vector3f(1, 2, 8)}};
    for (const Case& c : cases)
    {
        renderer->GetData().m_RenderAlignment = c.alignment;
        Update(*renderer, 1);
        const RendererTransformInfo& info = renderer->GetTransformInfo();
        ExpectNear(info.worldAABB.m_Extent, c.extent, "world extent");
        ExpectNear(info.worldAABB.m_Center, Vector3f(10.0f, 0.0f, 4.0f), "world centre");
        ExpectNear(info.localAABB.m_Center, Vector3f(0.0f, 0.0f, 1.0f), "local centre");
        ExpectNear(info.localAABB.m_Extent, Vector3f(1.0f, 1.0f, 2.0f), "local extent");
    }
    // World simulation keeps the box as it is.
    system->GetReadOnlyState().moveWithTransform = kParticleSimulationWorld;
    // The scaled matrix is still in place, so an updater that applied it here would give (1, 2, 8)
    // and not the box's own (1, 1, 2).
    Update(*renderer, 1);
    ExpectNear(renderer->GetTransformInfo().worldAABB.m_Extent, Vector3f(1.0f, 1.0f, 2.0f), "world simulation");
}

TEST_F(ParticleRendererBoundsTest, WithoutASystemTheRendererIsAPointAtItsTransformAndTheFramesFirstMatrixIsKept)
{
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    Transform* transform = NewRegisteredObject<Transform>();
    gameObject->AddComponentInternal(transform);
    auto* renderer = NewRegisteredObject<ParticleSystemRenderer>();
    gameObject->AddComponentInternal(renderer);
    // Never activated: the renderer stays out of the renderer scene.
    transform->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    Update(*renderer, 7);
    const RendererTransformInfo& info = renderer->GetTransformInfo();
    ExpectNear(info.worldAABB.m_Center, Vector3f(1, 2, 3), "point");
    ExpectNear(info.worldAABB.m_Extent, Vector3f(0, 0, 0), "no extent");
    ExpectNear(info.localAABB.m_Extent, Vector3f(0, 0, 0), "no local extent");
    EXPECT_EQ(info.previousWorldMatrix.GetPosition(), Vector3f(1, 2, 3)) << "the first update sets both";
    EXPECT_EQ(info.worldMatrix.GetPosition(), Vector3f(1, 2, 3));
    EXPECT_FALSE(renderer->IsInRendererScene()) << "its own bounds only";

    transform->SetPosition(Vector3f(4.0f, 0.0f, 0.0f));
    Update(*renderer, 7);
    EXPECT_EQ(info.previousWorldMatrix.GetPosition(), Vector3f(1, 2, 3)) << "a second update in the frame keeps the previous one";
    EXPECT_EQ(info.worldMatrix.GetPosition(), Vector3f(4, 0, 0));
    // Nothing has moved since the last call; the new frame number alone copies the current matrix,
    // x = 4, into the previous one.
    Update(*renderer, 8);
    EXPECT_EQ(info.previousWorldMatrix.GetPosition(), Vector3f(4, 0, 0)) << "the next frame rolls it";
}

TEST_F(ParticleRendererBoundsTest, APlayingSystemsRendererCarriesItsBoundsIntoTheRendererScene)
{
    ParticleSystem* system = NewSystem();
    ParticleSystemRenderer* renderer = RendererOf(*system);
    system->GetTransformPtr()->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    // No camera takes part in this test, so the system must not depend on being seen in order to
    // simulate.
    system->GetReadOnlyState().cullingMode = kParticleCullingAlwaysSimulate;
    system->Play(true);
    clock.deltaTime = clock.unscaledDeltaTime = 0.1f;
    Manager().BeginUpdateAll();
    EndFrame();
    ASSERT_TRUE(renderer->IsInRendererScene());
    const AABB& world = renderer->GetTransformInfo().worldAABB;
    // The limit leaves room for the particles' spread around the emitter at x = 5, yet lies well
    // away from the 0 that an unmoved local box would be near.
    EXPECT_GT(world.m_Center.x, 4.0f) << "local bounds carried to the emitter";
    const AABB& culled = GetRendererScene().GetBoundingBox(renderer->GetSceneHandle());
    ExpectNear(culled.m_Center, world.m_Center, "scene centre");
    ExpectNear(culled.m_Extent, world.m_Extent, "scene extent");
}
} // namespace ParticleSystemRendererBoundsTests
