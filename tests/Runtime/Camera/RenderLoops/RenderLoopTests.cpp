// The render-loop state of a camera: its context for one render, dropped
// with the frame's resources, and the recorded render-loop calls.
#include <vector>
#include "Runtime/Camera/RenderLoops/CameraRenderCalls.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "tests/Runtime/Camera/CameraTestSupport.h"

namespace RenderLoopTests
{
std::vector<RenderLoopCall> gCalls;

void RecordCall(const RenderLoopCall& call)
{
    gCalls.push_back(call);
}

class RenderLoopTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        gCalls.clear();
        SetRenderLoopListener(&RecordCall);
    }
    void TearDown() override
    {
        SetRenderLoopListener(nullptr);
        CameraTest::TearDown();
    }
};

TEST_F(RenderLoopTest, ARenderHoldsOneContextUntilTheFrameResourcesGo)
{
    Camera* camera = MakeCamera();
    RenderLoop& loop = camera->GetRenderLoop();
    EXPECT_EQ(loop.context, nullptr);
    EXPECT_EQ(&loop.imageFilters, &camera->GetImageFilters());
    int scene = 0, otherScene = 0;
    CreateRenderLoopContext(*camera, &scene, loop);
    CreateRenderLoopContext(*camera, &otherScene, loop); // replaces the first
    ASSERT_NE(loop.context, nullptr);
    EXPECT_EQ(loop.context->camera, camera);
    EXPECT_EQ(loop.context->sharedRendererScene, &otherScene);

    CullResults results;
    DoRenderLoop(loop, 3, results, camera->GetShadowMapCache());
    ASSERT_EQ(gCalls.size(), 3u);
    EXPECT_EQ(gCalls[0].kind, RenderLoopCall::kCreateContext);
    EXPECT_EQ(gCalls[2].kind, RenderLoopCall::kDoRenderLoop);
    EXPECT_EQ(gCalls[2].camera, camera);
    EXPECT_EQ(gCalls[2].renderingPath, 3);
    EXPECT_EQ(gCalls[2].shadowMaps, camera->GetShadowMapCache());

    camera->ReleaseFrameResources();
    EXPECT_EQ(loop.context, nullptr);
    ReleaseRenderLoopContext(loop); // none left: nothing
    // A context still held when the camera goes is freed with it (ASan checks).
    CreateRenderLoopContext(*camera, &scene, loop);
    DestroySingleObject(camera);
}
} // namespace RenderLoopTests
