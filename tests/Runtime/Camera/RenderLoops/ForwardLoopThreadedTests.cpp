// A small camera scene through the render loop straight on the null device
// and through the threaded client: the real device sees the same calls and
// the same frame hash, the client runs the loop's jobs into its stream, and
// the render thread's drop of the loop's last reference destroys it there.
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"
#include "tests/Runtime/GfxDevice/threaded/GfxClientTestSupport.h"

namespace ForwardLoopThreadedTests
{
// Each node draws its own vertex count on the current device, as the nodes
// of renderers do (in a job on the render thread, the real device).
void DrawForwardTestNode(const RenderNode*, uint32_t nodeIndex, uint32_t, int32_t)
{
    GetGfxDevice().DrawNullGeometry(kPrimitiveTriangles, int32_t(3 * (nodeIndex + 1)), 1);
}

// The threads that ran asynchronous commands and dropped their arguments, and
// whether each drop was the argument's last reference.
class AsyncWatchingDevice : public GfxDeviceNull
{
public:
    struct Release
    {
        std::thread::id thread;
        bool last;
    };
    void ExecuteAsync(int32_t count, GfxAsyncCommandCallback callback, GfxDeviceAsyncCommand::ArgScratch** scratches,
                      GfxDeviceAsyncCommand::Arg* arg, JobFence& dependsOn) override
    {
        commandThreads.push_back(std::this_thread::get_id());
        GfxDeviceNull::ExecuteAsync(count, callback, scratches, arg, dependsOn);
    }
    void ReleaseAsyncCommandArg(GfxDeviceAsyncCommand::Arg* arg) override
    {
        if (arg)
            releases.push_back({std::this_thread::get_id(), arg->GetRefCount() == 1});
        GfxDeviceNull::ReleaseAsyncCommandArg(arg);
    }
    std::vector<std::thread::id> commandThreads;
    std::vector<Release> releases;
};

class ForwardLoopThreadedTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        m_Camera = MakeCamera();
        m_Camera->SetPixelRect(Rectf(0.0f, 0.0f, 64.0f, 48.0f));
    }
    void TearDown() override
    {
        SetRealGfxDevice(&device());
        SetGfxDevice(&device());
        CameraRenderTest::TearDown();
    }

    // Two opaque nodes of one material and a transparent one, rendered and
    // presented twice; the real device keeps the calls of the second frame.
    // The render thread makes new programs whenever it waits, so the first
    // frame, which makes them, is left out. The shader lives on the device of
    // the run, so that its programs are made and destroyed there.
    void RenderScene(GfxDevice& device, GfxDeviceNull& real)
    {
        SetRealGfxDevice(&real);
        SetGfxDevice(&device);
        Shader* shader = CreateRuntimeShader("Lit", 1);
        Material* material = Material::CreateMaterial(shader, 0);
        SharedMaterialData* data = material->AcquireSharedData();
        SharedRendererScene* scene = NewThreadShared<SharedRendererScene>(kMemTempJobAlloc, __FILE__, __LINE__);
        const int32_t queues[] = {2000, 3000, 2000};
        for (int32_t queue : queues)
        {
            m_Slots.emplace_back(new RenderNodeMaterial[1]);
            data->Retain();
            m_Slots.back()[0] = RenderNodeMaterial{data, queue};
            RenderNode& node = scene->rendererNodes.GetNodes().emplace_back();
            node.worldAABB = AABB(Vector3f(0.0f, 0.0f, 5.0f + float(scene->rendererNodes.GetNodeCount())), Vector3f(1.0f, 1.0f, 1.0f));
            node.materials = m_Slots.back().get();
            node.materialCount = 1;
            node.drawCallback = &DrawForwardTestNode;
        }
        RenderLoop& loop = m_Camera->GetRenderLoop();
        for (int frame = 0; frame < 2; ++frame)
        {
            if (frame == 1)
            {
                device.FinishRendering();
                real.ClearLoggedCalls();
            }
            CreateRenderLoopContext(*m_Camera, scene, loop);
            CullResults results;
            DoRenderLoop(loop, 1, results, nullptr);
            ReleaseRenderLoopContext(loop);
            device.PresentFrame();
        }
        scene->Release();
        data->Release();
        // The programs go with the device that made them.
        DestroySingleObject(material);
        DestroySingleObject(shader);
        device.FinishRendering();
    }

    Camera* m_Camera = nullptr;
    std::vector<std::unique_ptr<RenderNodeMaterial[]>> m_Slots;
};

TEST_F(ForwardLoopThreadedTest, TheThreadedClientGivesTheDirectRunsCallsAndFrameHash)
{
    AsyncWatchingDevice direct;
    direct.SetLogging(true);
    RenderScene(direct, direct);
    const std::vector<std::string> expected = GfxClientTestLines(direct);
    size_t draws = 0;
    for (const std::string& line : expected)
        draws += line.rfind("DrawNullGeometry", 0) == 0 ? 1 : 0;
    ASSERT_EQ(draws, 3u) << "every node drew";
    EXPECT_EQ(direct.commandThreads.size(), direct.releases.size()) << "each command's argument goes back to the device";

    GfxClientTestRunOf<AsyncWatchingDevice> run(kGfxThreadingModeThreaded);
    ASSERT_TRUE(run.started);
    RenderScene(*run.client, run.real);
    run.client.reset();
    EXPECT_EQ(GfxClientTestLines(run.real), expected);
    EXPECT_EQ(run.real.GetLastFrameHash(), direct.GetLastFrameHash());

    const std::thread::id caller = std::this_thread::get_id();
    EXPECT_TRUE(run.real.commandThreads.empty()) << "the client ran the jobs, recording what they drew";
    ASSERT_EQ(run.real.releases.size(), direct.commandThreads.size());
    for (const AsyncWatchingDevice::Release& release : run.real.releases)
    {
        EXPECT_NE(release.thread, caller);
        EXPECT_TRUE(release.last) << "the render thread drops the loop's last reference";
    }
}
} // namespace ForwardLoopThreadedTests
