// The deferred shading path on the null device: the G-buffer's targets,
// formats, names and clears; which objects go forward (no deferred
// sub-shader, shadow-mask lighting without a fifth target); the layers that
// get stencil bits; an HDR camera's lighting without a final pass; the
// prepare job's split and receiver bounds; the G-buffer jobs' sizes.
#include <algorithm>
#include "Runtime/Camera/RenderLoops/DeferredLightPass.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoopData.h"
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoopData.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "tests/Runtime/Camera/RenderLoops/DeferredTestSupport.h"

namespace DeferredRenderLoopTests
{
using namespace DeferredTestSupport;

TEST_F(DeferredShadingTest, TheGBufferTargetsAreNamedFormattedAndClearedForTheCamera)
{
    struct Case
    {
        uint32_t clearFlags;
        bool shadowMask;
        bool normalsFormatRenders;
    };
    // The cases vary the clear flags, the shadow mask and support for the normals' format, so each
    // expectation below depends on one of them.
    const Case cases[] = {
        {kCameraClearSkybox, false, false},
        {kCameraClearNothing, false, true},
        {kCameraClearSolidColor, true, true},
        {kCameraClearNothing, true, false},
    };
    AddNode(m_Deferred);
    GraphicsCaps& caps = GetGraphicsCaps();
    const uint32_t ldr = caps.GetDefaultFormat(kDefaultFormatLDR);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.clearFlags << " " << c.shadowMask << " " << c.normalsFormatRenders);
        // Assigned rather than combined, so support left by an earlier case does not carry over.
        caps.formatUsages[75] = c.normalsFormatRenders ? 1u << FormatUsage::kRender : 0u;
        m_Camera->SetClearFlags(c.clearFlags);
        if (c.shadowMask)
            UseShadowMaskLight(5);
        InstallStack();
        Run();

        // The shadow mask's kind does not follow on from the other four. Index 4 below therefore
        // means kind 16, the optional fifth target.
        const int32_t kinds[] = {10, 11, 12, 13, 16};
        // Targets 2 and 3 share the wide format. When format 75 cannot be rendered to, they fall
        // back to the format of the other targets.
        const uint32_t wideFormat = c.normalsFormatRenders ? 75u : DeferredTargetFormat(ldr, false);
        const uint32_t formats[] = {DeferredTargetFormat(ldr, false), DeferredTargetFormat(ldr, false), wideFormat, wideFormat,
                                    DeferredTargetFormat(ldr, false)};
        // Surfaces are gathered in target order, so the first four are the common targets and
        // entry 4, when present, is the shadow mask.
        std::vector<RenderSurfaceBase*> made;
        for (int32_t i = 0; i < 5; ++i)
        {
            RenderTexture* target = m_State->GetBuiltinTexture(kinds[i]);
            if (i == 4 && !c.shadowMask)
            {
                EXPECT_EQ(target, nullptr) << "no shadow-mask target";
                continue;
            }
            ASSERT_NE(target, nullptr) << i;
            EXPECT_STREQ(target->GetName(), "Deferred GBuffer");
            EXPECT_EQ(uint32_t(target->GetGraphicsFormat()), formats[i]) << i;
            EXPECT_EQ(target->GetDataWidth(), 64);
            made.push_back(target->GetColorSurface());
        }
        const std::vector<DeferredRecordingDevice::ClearCall>& clears = m_Recorder->clears;
        size_t next = 0;
        // The mask starts at 1 and the other targets at 0, which takes two clears, the mask's
        // first. The index then moves on, so the checks below look at the common clear in either
        // case.
        if (c.shadowMask)
        {
            ASSERT_GE(clears.size(), 1u);
            EXPECT_EQ(clears[0].flags, kClearColorOnly);
            EXPECT_EQ(clears[0].red, 1.0f) << "the shadow mask starts unshadowed";
            EXPECT_EQ(clears[0].targets, std::vector<RenderSurfaceBase*>{made[4]});
            next = 1;
        }
        ASSERT_GT(clears.size(), next);
        // A camera that clears nothing still has its G-buffer colours cleared, since these targets
        // are the path's own and may hold old contents. Depth and stencil are left out of that
        // clear.
        EXPECT_EQ(clears[next].flags, c.clearFlags == kCameraClearNothing ? kClearColorOnly : kClearEverything);
        EXPECT_EQ(clears[next].red, 0.0f);
        EXPECT_EQ(clears[next].targets, std::vector<RenderSurfaceBase*>(made.begin(), made.begin() + 4));
        EXPECT_EQ(m_Outputs.depthTarget, m_State->GetBuiltinTexture(10)) << "target 0 holds the depth on this device";
        ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
        // The flag lives in the scene, which all cases share. Left set, it would carry the shadow
        // mask into a following case that expects four targets.
        m_Scene->visibleLights.directionalMixedShadowmask = 0;
    }
}

TEST_F(DeferredShadingTest, ObjectsGoForwardWithoutADeferredSubShaderOrWithShadowMaskLightingAndFourTargets)
{
    struct Case
    {
        int32_t maxTargets;
        // Forward entries are instance ids, which AddNode numbers from 0. G-buffer entries read
        // node, pass mark and stencil reference.
        std::vector<int32_t> forward;
        std::vector<std::string> gBuffer;
    };
    // Node 0 lightmapped, node 1 not, node 2 forward only.
    const Case cases[] = {
        {4, {0, 2}, {"1:5:192"}},
        {5, {2}, {"0:5:128", "1:5:192"}},
    };
    RenderNode& lightmapped = AddNode(m_Deferred);
    // Set before the next AddNode, because the reference points into the node array and adding a
    // node may move it. Index 0 is a valid lightmap, so this node lacks the 64 of unlightmapped
    // ones: 128 against 192.
    lightmapped.rendererData.lightmapIndex = 0;
    AddNode(m_Deferred);
    AddNode(m_ForwardOnly);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.maxTargets);
        // With four targets there is no room for the shadow mask, so lightmapped node 0 joins the
        // forward list. With five it stays in the G-buffer. Node 2 has no deferred pass and goes
        // forward in both cases.
        UseShadowMaskLight(c.maxTargets);
        InstallStack();
        Run();
        std::vector<int32_t> forward = ForwardNodes();
        // Sorted because the test is about which nodes go where, not the order they are handed
        // back in.
        std::sort(forward.begin(), forward.end());
        EXPECT_EQ(forward, c.forward);
        std::vector<std::string> gBuffer = GBufferDraws();
        std::sort(gBuffer.begin(), gBuffer.end());
        EXPECT_EQ(gBuffer, c.gBuffer);
        ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
    }
}

TEST_F(DeferredShadingTest, OnlyTheFourLowestLayersThatLightsExcludeGetStencilBits)
{
    // Layers 2, 4, 6, 8 and 10 are excluded by one light; layer 0 is lit by all.
    const uint32_t excluded = (1u << 2) | (1u << 4) | (1u << 6) | (1u << 8) | (1u << 10);
    // The mask lists the layers the light reaches, so the excluded ones are inverted. The second
    // light reaches every layer and excludes none.
    AddLight(~excluded);
    AddLight(0xFFFFFFFFu);
    // Nodes are added from the highest layer down, so node 0 is on layer 10 and node 4 on layer 2.
    // Bits given out in node order instead of layer order would change the expected values.
    for (int32_t layer : {10, 8, 6, 4, 2, 0})
        AddNode(m_Deferred).layer = static_cast<uint8_t>(layer);
    Run();
    // Layer 2 takes bit 3, so node 4 has 128 + 64 + 8 = 200, and layer 8 takes bit 0, giving node
    // 1 the value 193. Layer 10 is the fifth excluded layer and gets no bit, so node 0 reads 192
    // just like node 5 on layer 0.
    std::vector<std::string> gBuffer = GBufferDraws();
    std::sort(gBuffer.begin(), gBuffer.end());
    // 128 geometry, 64 unlightmapped, then bits 3, 2, 1, 0 for layers 2, 4, 6, 8.
    EXPECT_EQ(gBuffer, (std::vector<std::string>{"0:5:192", "1:5:193", "2:5:194", "3:5:196", "4:5:200", "5:5:192"}));
}

TEST_F(DeferredShadingTest, AnHDRCameraLightsItsOwnTargetAndRunsNoFinalPassBetweenTheFinalPassEvents)
{
    AddNode(m_Deferred);
    for (const bool hdr : {false, true})
    {
        SCOPED_TRACE(hdr);
        RenderTexture* target = NewRegisteredObject<RenderTexture>();
        target->SetWidth(64);
        target->SetHeight(48);
        target->SetColorFormat(hdr ? 48 : 8);
        // Must come before the target is created, or the HDR format might not count as renderable.
        GetGraphicsCaps().formatUsages[48] |= 1u << FormatUsage::kRender;
        ASSERT_TRUE(RenderTexture::CreateIfNeeded(target));
        m_Camera->SetTargetTexture(target);
        m_Camera->SetCurrentTargetTexture(target);
        ShaderPassContext context;
        m_Camera->SetupRender(context, 0);
        // Confirms that the format made the camera HDR or not. Without this, the checks below
        // could pass for the wrong reason.
        ASSERT_EQ(m_Camera->IsTargetFloat(), hdr);
        InstallStack();
        // Set-up may have logged events of its own, so the list is emptied just before the run.
        Events().clear();
        Run();
        EXPECT_EQ(m_Recorder->CountMarker("RenderDeferred.FinalPass"), hdr ? 0u : 1u);
        const auto before = std::find(Events().begin(), Events().end(), kCameraEventBeforeFinalPass);
        // Both checks guard the read of the entry after the found one, which would otherwise run
        // past the end of the list.
        ASSERT_NE(before, Events().end());
        ASSERT_NE(before + 1, Events().end());
        // The two events must be neighbours even when the final pass is skipped, so work attached
        // to them still runs on an HDR camera.
        EXPECT_EQ(before[1], kCameraEventAfterFinalPass);
        EXPECT_EQ(m_State->GetBuiltinTexture(13) != nullptr, !hdr) << "an HDR camera's target is the fourth target";
        ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
        m_Camera->SetCurrentTargetTexture(nullptr);
        m_Camera->SetTargetTexture(nullptr);
    }
}

TEST_F(DeferredShadingTest, WithoutTheLightingShaderEveryObjectIsDrawnForward)
{
    // The setting is changed after set-up installed a shader. Clearing both the shader and the
    // mode leaves the path with no lighting to draw.
    m_Graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferred).m_Shader = PPtr<Shader>();
    m_Graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferred).m_Mode = 0;
    AddNode(m_Deferred);
    AddNode(m_ForwardOnly);
    Run();
    // Compared unsorted: when everything goes forward, the nodes keep the order of the opaque
    // list.
    EXPECT_EQ(ForwardNodes(), (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(GBufferDraws().empty());
    EXPECT_EQ(m_Outputs.depthTarget, nullptr);
}

TEST_F(DeferredShadingTest, TheGBufferIsDrawnInDeviceJobsOfAtLeast128Objects)
{
    struct Case
    {
        int32_t objects;
        int32_t deviceJobs;
        size_t jobs;
    };
    // The job counts match the objects divided by 128, rounded up and capped at the device's
    // number: 300 gives 3, while 1000 would give 8 but is cut to 4, or to 1 on a device with one
    // job.
    const Case cases[] = {{100, 4, 1}, {300, 4, 3}, {1000, 4, 4}, {1000, 1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.objects << " " << c.deviceJobs);
        // Instance ids come from the array's length, so emptying it starts them at 0 again and
        // leaves just this case's objects.
        m_Scene->rendererNodes.GetNodes().clear();
        for (int32_t i = 0; i < c.objects; ++i)
            AddNode(m_Deferred);
        m_Recorder->SetAsyncJobCount(c.deviceJobs);
        InstallStack();
        Run();
        EXPECT_EQ(m_Recorder->CountMarker("RenderDeferred.GBufferJob"), c.jobs);
        EXPECT_EQ(GBufferDraws().size(), size_t(c.objects)) << "every object drawn once";
        ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
    }
}

TEST_F(DeferredShadingTest, ThePrepareJobSplitsTheListAndGrowsOnlyBoundsThatReceiversExtended)
{
    struct Case
    {
        bool forwardReceives;
        bool deferredReceives;
        bool forwardReceivers;
        bool boundsExtended;
    };
    // Either kind of receiver extends the bounds, but the forward flag follows the forward node
    // alone. The last case shows the difference.
    const Case cases[] = {
        {false, false, false, false},
        {true, false, true, true},
        {false, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.forwardReceives << " " << c.deferredReceives);
        m_Scene->rendererNodes.GetNodes().clear();
        // The flags are set before the context is made, since its object lists are built once from
        // the nodes as they stand.
        AddNode(m_Deferred).rendererData.flags = c.deferredReceives ? kRendererReceiveShadowsBit : 0u;
        AddNode(m_ForwardOnly, Vector3f(2.0f, 0.0f, 5.0f)).rendererData.flags = c.forwardReceives ? kRendererReceiveShadowsBit : 0u;
        RenderLoopContext& context = Context();
        // Reaches well past the nodes at depth 5, so distance does not keep them from counting as
        // receivers.
        context.shadowCullingData.shadowDistance = 100.0f;
        dynamic_array<RenderObjectData> forward(kMemTempAlloc);
        // The job's data is put together by hand, so the split can be checked without drawing. The
        // forward list is passed in and read back after the job.
        DeferredRenderLoop* loop = NewThreadShared<DeferredRenderLoop>(kMemTempJobAlloc, __FILE__, __LINE__, context, nullptr, forward);
        loop->objects = context.opaqueObjects;
        loop->indices.push_back(0u);
        loop->indices.push_back(1u);
        ShaderPassContext passContext;
        DeferredRenderLoopScratch* prepare = NewThreadShared<DeferredRenderLoopScratch>(kMemTempJobAlloc, __FILE__, __LINE__, passContext, context);
        prepare->loop = loop;
        // The range takes in both indices, so this one job handles the whole list.
        prepare->end = 2;
        // Called directly rather than scheduled, so its results are complete on return.
        PrepareDeferredObjects(prepare);

        ASSERT_EQ(forward.size(), 1u);
        EXPECT_EQ(m_Scene->rendererNodes.GetNodes()[forward[0].nodeIndex].instanceID, 1);
        EXPECT_EQ(loop->hasForwardShadowReceivers != 0, c.forwardReceivers);
        MinMaxAABB bounds = loop->receiverBounds;
        const MinMaxAABB empty = EmptyShadowReceiverBounds();
        // Empty bounds are inverted, with the minimum above the maximum, so this comparison tells
        // whether any receiver was added.
        EXPECT_EQ(bounds.m_Min.x <= bounds.m_Max.x, c.boundsExtended);
        // Grows a local copy, leaving the loop's own bounds as the job left them.
        GrowDeferredReceiverBounds(bounds);
        if (c.boundsExtended)
        {
            // Both nodes are centred at y 0 with an extent of 1, so -1 and 1 become -1.01 and 1.01
            // whichever one receives. Their x ranges differ, as the forward node sits at x 2.
            EXPECT_FLOAT_EQ(bounds.m_Min.y, -1.01f) << "grown by 0.01";
            EXPECT_FLOAT_EQ(bounds.m_Max.y, 1.01f);
        }
        else
        {
            EXPECT_EQ(bounds.m_Min, empty.m_Min) << "empty bounds are not grown";
            EXPECT_EQ(bounds.m_Max, empty.m_Max);
        }
        // The test created both shared objects, so it gives up each one here before the context
        // they were built with is released.
        prepare->Release();
        loop->Release();
        ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
    }
}
} // namespace DeferredRenderLoopTests
