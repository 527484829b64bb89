// The legacy deferred lighting path on the null device: objects without a
// legacy sub-shader handed forward, the others drawn by their base passes
// (with the G-buffer stencil) and then their final passes, in the deferred
// order with the canvas sub-order; the normals buffer's clear for the
// camera's clear flags; the depth texture each device type makes; the light
// buffer the final pass reads when no light was drawn; through the whole
// loop, a forward object drawn after the lighting, whose shadows make the
// light pass keep the map it rendered in the camera's store.
#include <algorithm>
#include "Runtime/Camera/PersistentShadowMaps.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "tests/Runtime/Camera/RenderLoops/DeferredTestSupport.h"
#include "tests/Runtime/Camera/Shadows/ShadowMapJobTest.h"

namespace PrePassRenderLoopTests
{
using namespace DeferredTestSupport;

// Renders small hand-made scenes down the legacy deferred path and judges the result by what the
// recording device noted: draws, clears, markers and logged operations. Shader passes carry number
// marks, so the text of a draw tells which pass made it and for which node. SetUp makes the two
// materials, a test adds nodes and calls Run for the path alone or RunLoop for the whole driver,
// and the assertions then read the records, the built-in textures and m_Outputs. Tests that render
// in rounds call InstallStack before each round and release the loop's context after it.
constexpr int32_t kBaseMark = 6;
constexpr int32_t kFinalMark = 7;
// The two kinds are arguments for GetBuiltinTexture, a numbering apart from the pass marks: the 7
// here and the 7 of kFinalMark have nothing to do with each other.
constexpr int32_t kNormalsKind = 7;
constexpr int32_t kLightBufferKind = 8;

class PrePassTest : public DeferredPathTest
{
protected:
    void SetUp() override
    {
        DeferredPathTest::SetUp();
        // The lighting shader's passes get marks 50 and 51, which no object pass uses, so a light
        // draw can't be counted as a base, final or forward draw.
        m_Graphics->GetBuiltinShaderSettings(kBuiltinShaderLegacyDeferred).m_Shader =
            PPtr<Shader>(MakeMarkedShader("Hidden/Internal-PrePassLighting", {{nullptr, 50}, {nullptr, 51}}));
        // This shader has a forward pass as well as the two legacy ones, so a test can show that
        // the legacy passes win and the object is not handed forward.
        m_Legacy = MakeMaterial(MakeMarkedShader("Legacy", {{"PrepassBase", kBaseMark}, {"PrepassFinal", kFinalMark}, {"ForwardBase", 1}}));
        m_ForwardOnly = MakeMaterial(MakeMarkedShader("ForwardOnly", {{"ForwardBase", 1}}));
    }
    void Run()
    {
        // The forward list and the records are emptied first, so that after a second Run in the
        // same test they describe that run alone. Logging is on just around the loop, which keeps
        // the set-up of the context out of the assertions on logged operations only if it stays
        // after the clearing here.
        m_Forward.clear();
        Forget();
        m_Recorder->SetLogging(true);
        RenderLoopContext& context = Context();
        DoDeferredLightingLoop(context, context.opaqueObjects, m_Forward, m_Results, m_Outputs);
        m_Recorder->SetLogging(false);
    }
    // The draws of one pass mark, "<node>:<stencil reference>".
    std::vector<std::string> DrawsOf(int32_t mark) const
    {
        std::vector<std::string> draws;
        // The colons on both sides make the match exact. With mark 6 the draw "2:6:192" holds
        // ":6:" at position 1, so the result is "2" + ":" + "192". A mark of 16 doesn't match, nor
        // does node 6, whose number has no colon before it.
        const std::string infix = ":" + std::to_string(mark) + ":";
        for (const std::string& draw : Draws())
        {
            const size_t at = draw.find(infix);
            if (at != std::string::npos)
                draws.push_back(draw.substr(0, at) + ":" + draw.substr(at + infix.size()));
        }
        return draws;
    }

    SharedMaterialData* m_Legacy = nullptr;
    SharedMaterialData* m_ForwardOnly = nullptr;
    // Receives the objects the deferred path doesn't draw; the entries refer to nodes by index
    // into the scene.
    dynamic_array<RenderObjectData> m_Forward{kMemTempAlloc};
    CullResults m_Results;
    DeferredPathOutputs m_Outputs;
};

TEST_F(PrePassTest, ObjectsWithoutALegacySubShaderGoForwardTheOthersDrawTheirBaseThenFinalPasses)
{
    // The nodes get indices 0, 1 and 2 in order of adding. The forward-only node stands between
    // the legacy ones, so a path that took the first or last node by position would fail.
    AddNode(m_Legacy).canvasSubOrder = 1;
    AddNode(m_ForwardOnly);
    AddNode(m_Legacy).canvasSubOrder = 4;
    Run();
    ASSERT_EQ(m_Forward.size(), 1u);
    EXPECT_EQ(m_Scene->rendererNodes.GetNodes()[m_Forward[0].nodeIndex].instanceID, 1);
    // The larger canvas sub-order first; the base passes write the G-buffer stencil.
    EXPECT_EQ(DrawsOf(kBaseMark), (std::vector<std::string>{"2:192", "0:192"}));
    const std::vector<std::string> final = DrawsOf(kFinalMark);
    ASSERT_EQ(final.size(), 2u);
    // Just the node part is compared for the final passes; their stencil reference is left open.
    EXPECT_EQ(final[0].substr(0, 2), "2:");
    EXPECT_EQ(final[1].substr(0, 2), "0:");
    // Searching from the back gives a reverse iterator, turned into a forward index below. For the
    // draws 2:6, 0:6, 2:7, 0:7 the match is two steps from rbegin, so rend minus it is 2, less 1
    // is index 1, and the first final pass is at 2. The earlier checks matter here: a missing base
    // draw would give -1 and pass.
    const auto lastBase = std::find(Draws().rbegin(), Draws().rend(), "0:" + std::to_string(kBaseMark) + ":192");
    const auto firstFinal = std::find_if(Draws().begin(), Draws().end(), [](const std::string& draw) {
        return draw.find(":" + std::to_string(kFinalMark) + ":") != std::string::npos;
    });
    EXPECT_LT(Draws().rend() - lastBase - 1, firstFinal - Draws().begin()) << "every base pass before the final passes";
    EXPECT_EQ(m_Recorder->CountMarker("RenderPrePass.GeometryPass"), 1u);
    EXPECT_EQ(m_Recorder->CountMarker("RenderPrePass.FinalPass"), 1u);
}

TEST_F(PrePassTest, TheNormalsBufferIsClearedWholeUnlessTheCameraClearsNothing)
{
    AddNode(m_Legacy);
    for (const uint32_t clearFlags : {uint32_t(kCameraClearSkybox), uint32_t(kCameraClearDepth), uint32_t(kCameraClearNothing)})
    {
        SCOPED_TRACE(clearFlags);
        // The flags are set before the stack is installed and the path run, so both work from this
        // round's value.
        m_Camera->SetClearFlags(clearFlags);
        InstallStack();
        Run();
        RenderTexture* normals = m_State->GetBuiltinTexture(kNormalsKind);
        ASSERT_NE(normals, nullptr);
        EXPECT_STREQ(normals->GetName(), "Deferred NormalsSpec");
        EXPECT_EQ(normals->GetGraphicsFormat(), 8);
        // The clear is identified by its target list, which must hold the normals' colour surface
        // and nothing else; a clear of several targets at once would not match.
        const auto clear = std::find_if(m_Recorder->clears.begin(), m_Recorder->clears.end(), [&](const DeferredRecordingDevice::ClearCall& call) {
            return call.targets == std::vector<RenderSurfaceBase*>{normals->GetColorSurface()};
        });
        ASSERT_NE(clear, m_Recorder->clears.end());
        EXPECT_EQ(clear->flags, clearFlags == kCameraClearNothing ? kClearColorOnly : kClearEverything) << "depth and stencil kept";
        EXPECT_EQ(clear->red, 0.0f);
        ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
    }
}

TEST_F(PrePassTest, EachDeviceTypeReadsItsDepthFromItsOwnTexture)
{
    struct Case
    {
        int32_t renderer;
        const char* depthName;
        bool separate;
        size_t basePassDraws;
        size_t depthCopies;
    };
    // One node is drawn in each case. Where the normals buffer's own depth is readable there is
    // one base draw and no copy; OpenGL ES 2.0 draws the base pass a second time, giving 2 draws
    // and no copy; OpenGL ES 3 keeps 1 draw and adds 1 depth copy.
    const Case cases[] = {
        {kGfxRendererNull, "Deferred NormalsSpec", false, 1, 0},
        {kGfxRendererOpenGLES20, "Deferred BasePassDepth", true, 2, 0},
        {kGfxRendererOpenGLES3x, "Deferred Depth", true, 1, 1},
        {kGfxRendererMetal, "Deferred NormalsSpec", false, 1, 0},
    };
    AddNode(m_Legacy);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.renderer);
        m_Recorder->SetRendererForTests(c.renderer);
        InstallStack();
        Run();
        ASSERT_NE(m_Outputs.depthTarget, nullptr);
        EXPECT_STREQ(m_Outputs.depthTarget->GetName(), c.depthName);
        EXPECT_EQ(m_Outputs.separateDepth, c.separate);
        EXPECT_EQ(DrawsOf(kBaseMark).size(), c.basePassDraws) << "the base passes draw again into the depth texture";
        EXPECT_EQ(RecordedLines({GfxDeviceOp::kResolveDepthSurface}).size(), c.depthCopies);
        ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
    }
    // The last case leaves the device reporting Metal, so the null type is put back before the
    // fixture is torn down.
    m_Recorder->SetRendererForTests(kGfxRendererNull);
}

TEST_F(PrePassTest, WithoutLightsTheFinalPassReadsAClearedSixteenTexelLightBuffer)
{
    AddNode(m_Legacy);
    // The expected clear value depends on this: with HDR off the light buffer is encoded so that 1
    // means no light, and a buffer cleared to 0 would read as strong light.
    m_Camera->SetHDR(false);
    Run();
    RenderTexture* light = m_State->GetBuiltinTexture(kLightBufferKind);
    ASSERT_NE(light, nullptr);
    EXPECT_STREQ(light->GetName(), "Fake Light Buffer");
    EXPECT_EQ(light->GetDataWidth(), 16);
    EXPECT_EQ(light->GetDataHeight(), 16);
    const auto clear = std::find_if(m_Recorder->clears.begin(), m_Recorder->clears.end(), [&](const DeferredRecordingDevice::ClearCall& call) {
        return call.targets == std::vector<RenderSurfaceBase*>{light->GetColorSurface()};
    });
    ASSERT_NE(clear, m_Recorder->clears.end());
    EXPECT_EQ(clear->red, 1.0f) << "no light in the LDR encoding";
    EXPECT_EQ(DrawsOf(kFinalMark).size(), 1u);
}
// The driver over the legacy path, with a shadowed spot light whose caster
// stands before the objects.
class PrePassShadowsTest : public PrePassTest
{
protected:
    void SetUp() override
    {
        PrePassTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        // The three flags are saved before the next line overwrites them, because the capabilities
        // are global and outlive the fixture.
        m_SavedShadowCaps = {caps.hasDepthTexture, caps.hasNativeShadowMap, caps.hasShadows};
        caps.hasDepthTexture = caps.hasNativeShadowMap = caps.hasShadows = true;
        caps.formatUsages[kGraphicsFormatShadowAuto] = ~0u;
        caps.videoMemoryMB = 512;
        Quality().shadows = 2;
        Quality().shadowResolution = 3;
        Quality().shadowCascades = 1;
        Quality().shadowProjection = 1;
        // Aspect and far plane must be set before Prepare, which takes the camera along with the
        // results it fills.
        m_Camera->SetAspect(1.0f);
        m_Camera->SetFar(100.0f);
        m_Casters = std::make_unique<ShadowCasterScene>();
        m_Casters->AddCaster(Vector3f(0, 0, 10));
        m_Casters->Prepare(m_Results, *m_Camera, kDeferredLightingPath, Quality().shadowProjection, 40.0f);
        m_Light = NewShadowMapTestLight(kLightSpot, Vector3f(0, 5, 10), Vector3f(0, -1, 0.1f));
        // The reference points into m_Results, so the fields set through it must be filled in
        // before the scene takes its copy of the visible lights; later changes would reach the
        // results alone.
        VisibleLight& light = ShadowCasterScene::AddLight(m_Results, m_Light);
        light.intersectsNearPlane = light.intersectsFarPlane = 1;
        light.castsShadowsInView = 1;
        light.cullingMask = 0xFFFFFFFFu;
        m_Scene->visibleLights.CopyFrom(m_Results.visibleLights);
    }
    void TearDown() override
    {
        // The results hold entries made from the light and the casters, so they are cleaned up
        // before either goes.
        m_Results.Cleanup();
        m_Light->Release();
        m_Casters.reset();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasDepthTexture = m_SavedShadowCaps.hasDepthTexture;
        caps.hasNativeShadowMap = m_SavedShadowCaps.hasNativeShadowMap;
        caps.hasShadows = m_SavedShadowCaps.hasShadows;
        PrePassTest::TearDown();
    }
    // The whole camera loop on the legacy path, storing into the camera's cache.
    void RunLoop()
    {
        Forget();
        // Called for its effect alone: the driver below takes the camera's render loop and finds
        // the context there.
        Context();
        DoRenderLoop(m_Camera->GetRenderLoop(), kDeferredLightingPath, m_Results, m_Camera->GetShadowMapCache());
    }
    // Where the node's first draw under the pass mark is in the recorded draws; their count when there is none.
    size_t DrawIndex(int32_t node, int32_t mark) const
    {
        // The search asks for this text at the very start of a draw, so node 0 with mark 7 finds
        // "0:7:..." but not "10:7:...". A result equal to the number of draws means not found, and
        // callers must check for it where absence matters.
        const std::string prefix = std::to_string(node) + ":" + std::to_string(mark) + ":";
        return size_t(std::find_if(Draws().begin(), Draws().end(), [&](const std::string& draw) { return draw.rfind(prefix, 0) == 0; }) -
                      Draws().begin());
    }

    static constexpr int32_t kDeferredLightingPath = 2;
    struct
    {
        bool hasDepthTexture, hasNativeShadowMap, hasShadows;
    } m_SavedShadowCaps{};
    std::unique_ptr<ShadowCasterScene> m_Casters;
    SharedLightData* m_Light = nullptr;
};

TEST_F(PrePassShadowsTest, AForwardObjectIsDrawnAfterTheLightingAndAsAReceiverKeepsTheLightsMap)
{
    const struct
    {
        bool receives;
        bool kept;
    } cases[] = {{true, true}, {false, false}};
    // Node 0 receives shadows in both rounds. As the map is kept in one round and not in the
    // other, a receiver lit through the light buffer is not enough to keep it; the forward
    // receiver decides.
    AddNode(m_Legacy).rendererData.flags |= kRendererReceiveShadowsBit;
    // The reference is used through both rounds, which holds because no node is added after this
    // one.
    RenderNode& forwardOnly = AddNode(m_ForwardOnly);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.receives);
        if (c.receives)
            forwardOnly.rendererData.flags |= kRendererReceiveShadowsBit;
        else
            forwardOnly.rendererData.flags &= ~kRendererReceiveShadowsBit;
        // Without this the map stored in the first round could still be found in the second, which
        // expects none.
        PersistentShadowMaps::Clear(m_Camera->GetShadowMapCache());
        InstallStack();
        RunLoop();

        // Node 0 is lit through the light buffer; node 1 is drawn by its forward pass after the lights and the final passes.
        EXPECT_EQ(DrawsOf(kBaseMark), (std::vector<std::string>{"0:192"}));
        EXPECT_EQ(DrawsOf(kFinalMark).size(), 1u);
        EXPECT_EQ(DrawsOf(kForwardMark).size(), 1u) << "only the object without a legacy sub-shader is drawn forward";
        const size_t lights = m_Recorder->NodeDrawsAtMarker("RenderPrePass.Light");
        ASSERT_NE(lights, SIZE_MAX) << "the light was drawn";
        // The marker's value is the number of node draws made before it. If the base pass was the
        // one draw so far, that is 1, and the final pass may itself be draw 1, so equality is
        // allowed.
        EXPECT_LE(lights, DrawIndex(0, kFinalMark));
        EXPECT_LT(DrawIndex(0, kFinalMark), DrawIndex(1, kForwardMark));
        // DrawIndex returns the number of draws when nothing matches, which would satisfy the
        // comparison above, so this line proves that the forward draw exists.
        EXPECT_LT(DrawIndex(1, kForwardMark), Draws().size());

        const ShadowMapRecord* kept = PersistentShadowMaps::Find(m_Camera->GetShadowMapCache(), m_Light->instanceID);
        ASSERT_EQ(kept != nullptr, c.kept);
        if (kept)
        {
            ASSERT_NE(kept->shadowMap, nullptr);
            EXPECT_STREQ(kept->shadowMap->GetName(), "Shadowmap");
        }
        ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
    }
}
} // namespace PrePassRenderLoopTests
