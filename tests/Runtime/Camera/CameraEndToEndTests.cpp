// One camera and test renderers through the whole camera loop on the null
// device: culled by the camera, told they became visible, their nodes drawn
// in render-queue order (every material slot), and told they became
// invisible at the end of the frame they leave the view.
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"
#include "tests/Support/TestRenderer.h"

namespace CameraEndToEndTests
{
// Runs whole frames with one camera and checks what the renderers were told and in which order
// they were drawn. MakeDrawn builds an active object with one material per queue, and RenderFrame
// runs the camera loop and then the end-of-frame visibility step. The draw log is static and
// starts empty each frame, while a renderer's messages pile up over the frames. Global managers
// are reset before the base set-up and after the base tear-down, so the base fixture does not have
// them replaced while it runs.
class CameraEndToEndTest : public CameraRenderTest
{
protected:
    void RegisterTestClasses() override { TestRenderer::RegisterClass(); }
    void SetUp() override
    {
        ResetSceneManagerForTests();
        ResetTransformChangeDispatchForTests();
        ResetTransformHierarchyChangeDispatchForTests();
        CameraRenderTest::SetUp();
        // Done before the camera and the renderers are made, so they come to life with a scene
        // already active.
        GetSceneManager().SetActiveScene(GetSceneManager().CreateScene());
        SetIsWorldPlaying(true);
        CreateShaderPassContext();
        ForgetBuiltinErrorShaderForTests();
        m_Camera = MakeCamera(0.0f, true, "Eye");
        m_Camera->SetPixelRect(Rectf(0.0f, 0.0f, 64.0f, 64.0f));
        TestRenderer::GetDrawLog().clear();
    }
    void TearDown() override
    {
        // The base goes first here, the reverse of SetUp, so its objects are gone before the state
        // they were registered with is reset.
        CameraRenderTest::TearDown();
        ForgetBuiltinErrorShaderForTests();
        DestroyShaderPassContext();
        ResetSceneManagerForTests();
        ResetTransformChangeDispatchForTests();
        ResetTransformHierarchyChangeDispatchForTests();
    }

    // A unit-sized test renderer at the position with one material slot per queue.
    TestRenderer* MakeDrawn(const char* name, const Vector3f& position, std::initializer_list<int32_t> queues)
    {
        GameObject* go = NewRegisteredObject<GameObject>();
        go->SetName(name);
        Transform* transform = NewRegisteredObject<Transform>();
        go->AddComponentInternal(transform);
        transform->SetPosition(position);
        TestRenderer* renderer = NewRegisteredObject<TestRenderer>();
        go->AddComponentInternal(renderer);
        // The second vector is the half size: a renderer at z 10 covers 9.5 to 10.5.
        renderer->SetLocalAABB(AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f)));
        // The slots must exist before SetMaterial fills them by index below.
        renderer->SetMaterialCount(static_cast<int32_t>(queues.size()));
        int32_t slot = 0;
        for (int32_t queue : queues)
        {
            Material* material = Material::CreateMaterial(CreateRuntimeShader("Lit", 1), 0);
            material->SetCustomRenderQueue(queue);
            // Properties and hashes are built after the queue is set, so they see the finished
            // material.
            material->BuildProperties();
            material->UpdateHashes();
            // Slots follow the order of the list: {4000, 1000} puts queue 4000 in slot 0 and queue
            // 1000 in slot 1.
            renderer->SetMaterial(material->GetInstanceID(), slot++);
        }
        // Activated last, when position, bounds and materials are all in place.
        go->SetSelfActive(true);
        return renderer;
    }
    // The camera loop, then the end of the frame.
    static void RenderFrame()
    {
        TestRenderer::GetDrawLog().clear();
        GetRenderManager().RenderCameras(0);
        // The camera loop alone tells no renderer that it left the view; this step does.
        UpdateRendererSceneVisibilityEndOfFrame();
    }
    // The draw log holds instance IDs, one per drawn slot, so a renderer with two slots is listed
    // twice.
    static std::vector<int32_t> Ids(std::initializer_list<const TestRenderer*> renderers)
    {
        std::vector<int32_t> ids;
        for (const TestRenderer* renderer : renderers)
            ids.push_back(renderer->GetInstanceID());
        return ids;
    }

    Camera* m_Camera = nullptr;
};

TEST_F(CameraEndToEndTest, SeenRenderersAreToldDrawnInQueueOrderAndToldWhenTheyLeaveTheView)
{
    // Created in an order unlike the expected one: glass comes first here but is drawn third, so
    // drawing in creation order would fail.
    TestRenderer* glass = MakeDrawn("Glass", Vector3f(0.0f, 0.0f, 20.0f), {3000});
    TestRenderer* rock = MakeDrawn("Rock", Vector3f(0.0f, 0.0f, 10.0f), {2000});
    TestRenderer* behind = MakeDrawn("Behind", Vector3f(0.0f, 0.0f, -10.0f), {2000});
    // Its slots are out of queue order as well, so drawing it slot by slot in one go would fail
    // too.
    TestRenderer* overlay = MakeDrawn("Overlay", Vector3f(1.0f, 0.0f, 15.0f), {4000, 1000});
    const std::vector<std::string> visible = {"OnBecameVisible"};
    const std::vector<std::string> none;

    RenderFrame();
    EXPECT_EQ(glass->messages, visible);
    EXPECT_EQ(rock->messages, visible);
    EXPECT_EQ(overlay->messages, visible);
    EXPECT_EQ(behind->messages, none) << "culled: behind the camera";
    // Slot by slot in queue order: the overlay's opaque 1000 first, its transparent 4000 last.
    EXPECT_EQ(TestRenderer::GetDrawLog(), Ids({overlay, rock, glass, overlay}));

    // Moves the glass from 20 in front of the camera to 20 behind it, while the object itself
    // stays active.
    glass->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(0.0f, 0.0f, -20.0f));
    RenderFrame();
    // Messages are not cleared between frames, so the list still starts with the one from the
    // first frame.
    const std::vector<std::string> left = {"OnBecameVisible", "OnBecameInvisible"};
    EXPECT_EQ(glass->messages, left) << "at the end of the frame it is no longer seen";
    EXPECT_EQ(rock->messages, visible) << "a renderer still seen is told nothing more";
    EXPECT_EQ(TestRenderer::GetDrawLog(), Ids({overlay, rock, overlay}));

    // A third frame with nothing moved: a renderer that stays out of view must not be told a
    // second time.
    RenderFrame();
    EXPECT_EQ(glass->messages, left);
    EXPECT_EQ(behind->messages, none);
}
} // namespace CameraEndToEndTests
