// The render-loop state of a camera: its context for one render, dropped
// with the frame's resources, and the recorded render-loop calls.
#include <vector>
#include "Runtime/Camera/RenderLoops/CameraRenderCalls.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "tests/Runtime/Camera/CameraTestSupport.h"

namespace RenderLoopTests
{
// A global rather than a fixture member, because the listener is a plain function pointer and
// RecordCall has no other way to reach the test.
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
        // The vector outlives each test, so it is emptied before the listener goes in; otherwise
        // the indices checked below would count calls of an earlier test.
        gCalls.clear();
        SetRenderLoopListener(&RecordCall);
    }
    void TearDown() override
    {
        // Removed before the base tears down, so whatever the base does to its cameras adds
        // nothing to gCalls.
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
    // The test owns one reference to each scene from creation on. A context adds its own, so a
    // count of 1 later means that no context holds the scene any more.
    SharedRendererScene* scene = NewThreadShared<SharedRendererScene>(kMemTempJobAlloc, __FILE__, __LINE__);
    SharedRendererScene* otherScene = NewThreadShared<SharedRendererScene>(kMemTempJobAlloc, __FILE__, __LINE__);
    CreateRenderLoopContext(*camera, scene, loop);
    CreateRenderLoopContext(*camera, otherScene, loop); // replaces the first
    ASSERT_NE(loop.context, nullptr);
    EXPECT_EQ(loop.context->camera, camera);
    EXPECT_EQ(loop.context->scene, otherScene);
    EXPECT_EQ(scene->GetRefCount(), 1) << "the replaced context let go of its scene";

    CullResults results;
    DoRenderLoop(loop, 3, results, camera->GetShadowMapCache());
    // Two context creations and one loop make three calls. Entry 1, the replacing context, is not
    // checked by itself.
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
    CreateRenderLoopContext(*camera, scene, loop);
    // The camera is destroyed while its context still holds the scene, so the count falls from 2
    // back to 1. That leaves the test's own reference, which the next line gives up.
    DestroySingleObject(camera);
    EXPECT_EQ(scene->GetRefCount(), 1);
    scene->Release();
    otherScene->Release();
}
} // namespace RenderLoopTests
