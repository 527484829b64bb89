// The view data of a particle geometry job: size limits, the shape's
// alignment and the sheet's flip, the texture-sheet bits, the simulation
// matrices and depth plane, and what the job completes on its worker (plane
// axes, normals, the view's velocity in view space).
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "tests/Modules/ParticleSystem/ParticleRenderingTestSupport.h"

namespace ParticleSystemJobViewTests
{
using namespace ParticleRenderingTestSupport;

// Runs the two stages of a job's view data for a renderer with three particles. FillJobData copies
// what the view context, the system and the renderer hold; PrepareView then completes the record
// as the job would. Most tests need only the first stage, through Fill.
class ParticleJobViewTest : public ParticleRenderingTest
{
protected:
    // The record's view and settings for the view context.
    void Fill(const RendererCallbackContext& context, bool shadow = false)
    {
        // Starts from a default record each time, so a flag or matrix left by an earlier call
        // can't make a later check pass.
        view = ParticleGeometryView();
        // Besides filling the record and the job's copy of the settings, this may change the
        // renderer and the system, as the sheet's flip does, so two calls in a row aren't always
        // equal.
        ParticleSystemRenderer::FillJobData(*renderer, *system, context, system->GetParticles(), view, settings, shadow);
    }
    void SetUp() override
    {
        ParticleRenderingTest::SetUp();
        renderer = RendererWithParticles(3, &system);
    }
    // The width is measured at the far plane, so width divided by distance is the view's width per
    // unit of depth. Matrices stay at their defaults unless a test sets them.
    static RendererCallbackContext Perspective(float farWidth, float farPlane)
    {
        RendererCallbackContext context;
        context.farPlaneWidth = farWidth;
        context.farPlane = farPlane;
        context.nearPlane = 0.3f;
        return context;
    }

    ParticleSystem* system = nullptr;
    ParticleSystemRenderer* renderer = nullptr;
    ParticleGeometryView view;
    ParticleSystemRendererData settings;
};

TEST_F(ParticleJobViewTest, SizeLimitsAreSharesOfTheFarPlanesWidthPerDepthOrFixedAndNotFiniteOnesMeanNone)
{
    struct Case
    {
        const char* name;
        bool orthographic;
        float width, farPlane, scaleX;
        float minSize, maxSize;
        // A limit is the base plus the per-depth share times the view-space depth, which is
        // negative in front of the camera; hence the negative shares. At unit scale, 20 / 100 *
        // 0.5 = 0.1 per unit, so 10 units in front the limit is 1. Orthographic views use the base
        // alone: 8 * 0.5 / 2 = 2, divided by the emitter's x-scale.
        float perDepthMin, perDepthMax, baseMin, baseMax;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"perspective, emitter x-scale 0", false, 20.0f, 100.0f, 0.0f, 0.0f, 0.5f, 0.0f, -10000.0f, 0.0f, 0.0f},
        {"perspective, unit scale", false, 20.0f, 100.0f, 1.0f, 0.1f, 0.5f, -0.02f, -0.1f, 0.0f, 0.0f},
        {"an infinite far plane", false, inf, inf, 1.0f, 0.1f, 0.5f, 0.0f, 0.0f, 0.0f, -1.0f},
        {"orthographic", true, 8.0f, 100.0f, 2.0f, 0.1f, 0.5f, 0.0f, 0.0f, 0.4f, 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The limits are divided by this x-scale. For 0 the expected -10000 equals 0.1 / 0.00001,
        // so a tiny floor stands in for the zero and the limit stays finite.
        system->GetState().emitterScale = Vector3f(c.scaleX, 1.0f, 1.0f);
        renderer->GetData().m_MinParticleSize = c.minSize;
        renderer->GetData().m_MaxParticleSize = c.maxSize;
        RendererCallbackContext context = Perspective(c.width, c.farPlane);
        context.orthographic = c.orthographic ? 1 : 0;
        Fill(context);
        EXPECT_NEAR(view.m_MinSizePerDepth, c.perDepthMin, 1e-6f);
        // A wider tolerance than for the other values, because neighbouring floats near 10000
        // already lie about 0.001 apart.
        EXPECT_NEAR(view.m_MaxSizePerDepth, c.perDepthMax, 1e-3f);
        EXPECT_NEAR(view.m_MinSizeBase, c.baseMin, 1e-6f);
        EXPECT_NEAR(view.m_MaxSizeBase, c.baseMax, 1e-6f);
        // The writers take a negative limit as none: only the infinite far plane has none, 10 units in front.
        EXPECT_EQ(view.m_MaxSizeBase - 10.0f * view.m_MaxSizePerDepth < 0.0f, std::isinf(c.farPlane));
        EXPECT_EQ((view.m_Flags & kGeometryFlagOrthographic) != 0, c.orthographic);
        EXPECT_EQ(view.m_NearPlane, 0.3f);
    }
}

TEST_F(ParticleJobViewTest, TheShapesAlignmentChangesOnlyTheJobAndTheSheetsFlipMovesIntoTheRendererOnce)
{
    ShapeModule& shape = system->GetModules().shape;
    shape.SetEnabled(true);
    shape.alignToDirection = true;
    Fill(Perspective(20.0f, 100.0f));
    // The shape's alignment is applied to the job's copy of the settings. Writing it to the
    // renderer would keep the particles aligned after the shape's option is switched off.
    EXPECT_EQ(settings.m_RenderAlignment, kParticleRenderSpaceLocal);
    EXPECT_EQ(renderer->GetData().m_RenderAlignment, kParticleRenderSpaceView) << "the renderer keeps its own";
    EXPECT_NE(view.m_Flags & kGeometryFlagNegate3DRotation, 0u);
    EXPECT_EQ(view.m_Flags & kGeometryFlagFlip, 0u);
    // Off again, so that the flags in the second half come from the flip alone.
    shape.alignToDirection = false;

    UVModule& uv = system->GetModules().uv;
    renderer->GetData().m_Flip = Vector3f(0.0f, 0.0f, 0.25f);
    uv.flipU = 0.5f;
    Fill(Perspective(20.0f, 100.0f));
    // The sheet's U flip lands in x, while the renderer's own z of 0.25 is kept.
    EXPECT_EQ(renderer->GetData().m_Flip, Vector3f(0.5f, 0.0f, 0.25f));
    EXPECT_EQ(settings.m_Flip, Vector3f(0.5f, 0.0f, 0.25f)) << "the job already draws with it";
    // Cleared by the move. If it stayed, the next job would take the same flip from the sheet a
    // second time.
    EXPECT_EQ(uv.flipU, 0.0f);
    EXPECT_EQ(uv.flipV, 0.0f);
    EXPECT_NE(view.m_Flags & kGeometryFlagFlip, 0u);
    EXPECT_EQ(view.m_Flags & kGeometryFlagNegate3DRotation, 0u);
    Fill(Perspective(20.0f, 100.0f));
    EXPECT_EQ(renderer->GetData().m_Flip, Vector3f(0.5f, 0.0f, 0.25f)) << "taken once";
    EXPECT_NE(view.m_Flags & kGeometryFlagFlip, 0u) << "and kept for every later job";
}

TEST_F(ParticleJobViewTest, TheTextureSheetsTilesFramesAndChannelsFillTheFlagWord)
{
    struct Case
    {
        bool enabled;
        int32_t tilesX, tilesY, mode, channels;
        float frames;
        // The sheet takes effect only if it is enabled, has more than one tile and has at least
        // one channel in its mask. The frame count is less strict: the first case reports its 4 *
        // 1 frames although no channel uses them.
        bool active;
    };
    const Case cases[] = {
        {true, 4, 1, 0, 0, 4.0f, false},
        {true, 4, 1, 0, 1, 4.0f, true},
        {true, 1, 1, 0, 1, 1.0f, false},
        {false, 4, 3, 0, 1, 1.0f, false},
        {true, 2, 3, 0, 0x7F, 6.0f, true},
    };
    UVModule& uv = system->GetModules().uv;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.tilesX << " x " << c.tilesY << ", mask " << c.channels);
        uv.SetEnabled(c.enabled);
        uv.tilesX = c.tilesX;
        uv.tilesY = c.tilesY;
        uv.mode = c.mode;
        uv.uvChannelMask = c.channels;
        Fill(Perspective(20.0f, 100.0f));
        EXPECT_EQ((view.m_Flags & kGeometryFlagTextureSheet) != 0, c.active);
        EXPECT_EQ(view.m_FrameCount, c.frames);
        // The columns sit in the lowest bits and need no shift. A disabled sheet is written as 1
        // by 1, whatever tile numbers the module still holds.
        EXPECT_EQ(view.m_Flags & kGeometryFlagTilesXMask, static_cast<uint32_t>(c.enabled ? c.tilesX : 1));
        EXPECT_EQ((view.m_Flags & kGeometryFlagTilesYMask) >> kGeometryFlagTilesYShift, static_cast<uint32_t>(c.enabled ? c.tilesY : 1));
        // The field keeps six bits, so a mask of 0x7F is stored as 0x3F and the extra bit can't
        // spill into a neighbouring flag. The mask is stored even if the sheet is disabled.
        EXPECT_EQ((view.m_Flags & kGeometryFlagUVChannelMask) >> kGeometryFlagUVChannelShift, static_cast<uint32_t>(c.channels & 0x3F));
    }
}

TEST_F(ParticleJobViewTest, SimulationSpaceGivesTheMatricesAndTheDepthPlaneOfTheCamera)
{
    RendererCallbackContext context = Perspective(20.0f, 100.0f);
    // A camera at (0, 0, -10) looking down +z: camera space looks down -z.
    Matrix4x4f worldToCamera;
    worldToCamera.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    // Together with the mirrored z, a world point gets the camera depth -z - 10: the eye at z =
    // -10 comes to 0, and a point at z = 5 to -15.
    worldToCamera.Get(2, 3) = -10.0f;
    context.worldToCamera = worldToCamera;
    context.matrices[0] = worldToCamera;
    context.viewRotation = Quaternionf::identity;
    context.viewVelocity = Vector3f(1.0f, 0.0f, 2.0f);

    Matrix4x4f emitter;
    emitter.SetTranslate(Vector3f(3.0f, 0.0f, 5.0f));
    // The emitter is moved away from the origin so that world and local simulation give different
    // matrices. In world simulation this offset must not appear.
    system->GetState().localToWorld = emitter;
    system->GetReadOnlyState().moveWithTransform = kParticleSimulationWorld;
    Fill(context);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(view.m_SimulationToWorld.Get(row, column), row == column && row < 3 ? 1.0f : 0.0f)
                << "world simulation: the identity, its fourth row cleared as every job matrix's";
    // The plane's dot product with a particle position gives its depth directly, without
    // transforming the whole point.
    EXPECT_EQ(view.m_DepthPlane, Vector4f(0.0f, 0.0f, -1.0f, -10.0f)) << "the camera's third row";
    EXPECT_EQ(view.m_Flags & kGeometryFlagFullLocalMatrix, 0u);

    system->GetReadOnlyState().moveWithTransform = kParticleSimulationLocal;
    system->GetReadOnlyState().scalingMode = 0;
    Fill(context);
    EXPECT_EQ(view.m_SimulationToWorld.GetPosition(), Vector3f(3.0f, 0.0f, 5.0f));
    // A particle at the emitter is 15 in front of the camera.
    const Vector4f& d = view.m_DepthPlane;
    // Positions are now relative to the emitter, so its offset moves into the plane's constant
    // term: -5 - 10 = -15.
    EXPECT_FLOAT_EQ(d.w, -15.0f);
    EXPECT_NE(view.m_Flags & kGeometryFlagFullLocalMatrix, 0u);
    const Vector3f eye = view.m_ViewToWorld.GetPosition();
    EXPECT_NEAR(eye.x, 0.0f, 1e-6f);
    EXPECT_NEAR(eye.y, 0.0f, 1e-6f);
    EXPECT_NEAR(eye.z, -10.0f, 1e-5f) << "the view's inverse puts the eye back";
    EXPECT_EQ(view.m_ViewVelocity, Vector3f(1.0f, 0.0f, 2.0f)) << "in world space until the job turns it";

    ParticleGeometryScratch scratch(3, false, false);
    // The stage that normally runs on the worker. It relies on the view and settings that Fill has
    // just written, so it has to come second.
    ParticleSystemRenderer::PrepareView(system->GetModules(), scratch, system->GetParticles(), view, settings, ParticleMeshTable());
    // A velocity is a direction: it gets the camera's mirrored z, which turns 2 into -2, but not
    // its translation of -10.
    EXPECT_EQ(view.m_ViewVelocity, Vector3f(1.0f, 0.0f, -2.0f)) << "into view space";
    // Index 2 is the last of the three particles, so the colours were filled to the end.
    EXPECT_EQ(scratch.m_Colors[2].a, 255) << "the particles' colours";
}

TEST_F(ParticleJobViewTest, TheNormalDirectionBendsBillboardNormalsAndPlaneModesTakeTheWorldsAxes)
{
    struct Case
    {
        uint16_t mode;
        float normalDirection;
        // How far the corners' normals lean outwards. At normal direction 1 the bend is 0 and the
        // base alone is the normal; at 0 the base vanishes and the bend is 0.7071, the sine of 45
        // degrees, for billboards and 1 for stretched ones.
        float bend;
        Vector3f base;
        // The two directions that span the quad. Horizontal billboards lie in the world's x-z
        // plane and vertical ones here in the x-y plane; the other modes keep the same pair as the
        // horizontal one.
        Vector3f axisA;
        Vector3f axisB;
    };
    // An identity view: view and world axes coincide.
    const Case cases[] = {
        {kParticleRenderModeBillboard, 1.0f, 0.0f, Vector3f(0, 0, 1), Vector3f(-1, 0, 0), Vector3f(0, 0, 1)},
        {kParticleRenderModeBillboard, 0.0f, 0.70710677f, Vector3f(0, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 0, 1)},
        {kParticleRenderModeStretch, 0.0f, 1.0f, Vector3f(0, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 0, 1)},
        {kParticleRenderModeHorizontalBillboard, 1.0f, 0.0f, Vector3f(0, -1, 0), Vector3f(-1, 0, 0), Vector3f(0, 0, 1)},
        {kParticleRenderModeVerticalBillboard, 1.0f, 0.0f, Vector3f(0, 0, 1), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", normal direction " << c.normalDirection);
        // A default record instead of one from Fill: its matrices are the identity, so the
        // expected axes can be written down without a camera.
        ParticleGeometryView prepared;
        ParticleSystemRendererData data;
        data.m_RenderMode = c.mode;
        data.m_NormalDirection = c.normalDirection;
        ParticleGeometryScratch scratch(3, false, false);
        ParticleSystemRenderer::PrepareView(system->GetModules(), scratch, system->GetParticles(), prepared, data, ParticleMeshTable());
        EXPECT_NEAR(prepared.m_NormalBend, c.bend, 1e-6f);
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_NEAR(prepared.m_NormalBase[a], c.base[a], 1e-6f);
            EXPECT_NEAR(prepared.m_PlaneAxisA[a], c.axisA[a], 1e-6f);
            EXPECT_NEAR(prepared.m_PlaneAxisB[a], c.axisB[a], 1e-6f);
        }
    }
}
} // namespace ParticleSystemJobViewTests
