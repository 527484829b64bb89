// Surfaces activated with the load and store actions they carry, and the
// single-pass stereo mode a device serves for a request.
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "tests/Runtime/Graphics/RenderTextureTestSupport.h"

namespace GraphicsHelperTesting
{
// Adds nothing to its base; it only gives these tests a suite name of their own.
class GraphicsHelperTest : public RenderTextureTest
{
};

TEST_F(GraphicsHelperTest, SurfacesAreActivatedWithTheirStoredActionsAndOnlyKeptOnesKeepTheirStore)
{
    RenderTexture* first = Make(Desc(32, 16));
    RenderTexture* second = Make(Desc(32, 16));
    ASSERT_TRUE(first->Create() && second->Create());
    RenderSurfaceBase* colors[2] = {first->GetColorSurface(), second->GetColorSurface()};
    RenderSurfaceBase* depth = first->GetDepthSurface();
    // Each surface gets a different pair of actions, so it can be told apart in the one logged
    // line: 1 1 for the first colour, 2 2 for the second and 2 3 for the depth surface.
    colors[0]->loadAction = kLoadActionClear;
    colors[0]->storeAction = kStoreActionResolve;
    colors[1]->loadAction = kLoadActionDontCare;
    colors[1]->storeAction = kStoreActionStoreAndResolve;
    colors[1]->flags |= kSurfaceKeepStoreAction;
    depth->loadAction = kLoadActionDontCare;
    depth->storeAction = kStoreActionDontCare;
    // Creating the textures has logged calls too; only the activation should remain.
    Device().ClearLog();
    GraphicsHelper::SetRenderTargetsFromSurfaces(Device(), 2, colors, depth, 1, -1, 0, 0);

    const std::vector<std::string> lines = Lines("SetRenderTargetsImpl");
    ASSERT_EQ(lines.size(), 1u);
    // Each surface is followed by its load and store action.
    EXPECT_NE(lines[0].find(" 1 1 "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(" 2 2 "), std::string::npos) << lines[0];
    // After the depth surface's 2 3 come the mip level 1, the face -1 and the slice 0 from the
    // call.
    EXPECT_NE(lines[0].find(" 2 3 1 -1 0"), std::string::npos) << lines[0];
    // A store action lasts for one activation unless the surface carries kSurfaceKeepStoreAction,
    // so a resolve asked for once does not return with the next activation.
    EXPECT_EQ(colors[0]->storeAction, kStoreActionStore) << "not kept: back to a plain store";
    EXPECT_EQ(colors[1]->storeAction, kStoreActionStoreAndResolve) << "kept";
    EXPECT_EQ(depth->storeAction, kStoreActionStore);
    EXPECT_EQ(Device().GetRenderFlags().activeMipLevel, 1);

    Device().ClearLog();
    // The array needs all kMaxColorAttachments entries, because a count of 99 is cut to 8 and not
    // to the two surfaces given. The remaining entries are null.
    RenderSurfaceBase* all[kMaxColorAttachments] = {colors[0], colors[1]};
    GraphicsHelper::SetRenderTargetsFromSurfaces(Device(), 99, all, depth, 0, -1, 0, 0);
    const std::vector<std::string> clamped = Lines("SetRenderTargetsImpl");
    ASSERT_EQ(clamped.size(), 1u);
    EXPECT_EQ(clamped[0].rfind("SetRenderTargetsImpl 8 ", 0), 0u) << "a count past the attachments is clamped: " << clamped[0];
}

TEST_F(GraphicsHelperTest, TheSupportedStereoModeFollowsTheDevicesCapabilities)
{
    // Request 1 takes whatever mode the device has, so a device with 3 answers 3. Request 2 is
    // served only by a device with mode 2 and instancing; the other requests give 0.
    const struct
    {
        int32_t requested, singlePass;
        bool instancing;
        int32_t expected;
    } cases[] = {
        {1, 0, false, 0}, {1, 1, false, 1}, {1, 3, false, 3}, {2, 2, true, 2}, {2, 2, false, 0},
        {2, 3, true, 0},  {0, 2, true, 0},  {3, 3, true, 0},  {-1, 1, true, 0},
    };
    GraphicsCaps& caps = GetGraphicsCaps();
    for (const auto& c : cases)
    {
        caps.singlePassStereo = c.singlePass;
        caps.hasInstancing = c.instancing;
        EXPECT_EQ(GraphicsHelper::GetSupportedStereoMode(c.requested), c.expected) << c.requested << " " << c.singlePass;
    }
}
} // namespace GraphicsHelperTesting
