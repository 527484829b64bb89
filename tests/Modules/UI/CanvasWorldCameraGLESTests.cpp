// A world canvas in front of a camera, drawn by the OpenGL ES device through that camera's own
// render loop: the pixels its quad colours, and a clip rectangle cutting it.
#include <gtest/gtest.h>
#include "Modules/UI/CanvasJobs.h"
#include "Modules/UI/CanvasManager.h"
#include "Modules/UI/UIDefaultMaterials.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/BuiltinTextureServices.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/IntermediateRendererManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Modules/UI/CanvasTestSupport.h"
#include "tests/Support/BuiltinShaderFiles.h"
#include "tests/Support/GLESDeviceTestFixture.h"

namespace CanvasWorldCameraGLESTests
{
using namespace CanvasTestSupport;
using UI::Canvas;

constexpr uint32_t kCameraClearColour = 0xFFFF0000u; // opaque blue
constexpr uint32_t kCameraQuadColour = 0xFF0000FFu;  // opaque red

// The GL ES device with the settings a camera render reads, an orthographic camera at the origin
// looking along +z whose view is the whole framebuffer at one unit per pixel.
class CanvasWorldCameraGLESTest : public GLESDeviceTest
{
protected:
    void SetUp() override
    {
        GLESDeviceTest::SetUp();
        m_Installed = !IsSkipped() && !HasFatalFailure();
        if (!m_Installed)
            return;
        StartObjectModelForTests();
        ResetRenderManagerForTests();
        InitGameManagerTypes();
        SetManagerAtIndex(kManagerScriptMapper, NewRegisteredObject<ScriptMapper>());
        PlayerSettings* player = NewRegisteredObject<PlayerSettings>();
        player->Reset();
        SetManagerAtIndex(kManagerPlayerSettings, player);
        SetManagerAtIndex(kManagerQualitySettings, NewRegisteredObject<QualitySettings>());
        SetManagerAtIndex(kManagerGraphicsSettings, NewRegisteredObject<GraphicsSettings>());
        RenderSettings* renderSettings = NewRegisteredObject<RenderSettings>();
        renderSettings->Reset();
        SetManagerAtIndex(kManagerRenderSettings, renderSettings);
        RenderBufferManager::InitializeClass();
        CreateShaderPassContext();
        GeneratedTextures::Init();
        PublishBuiltinTextures();
        m_OwnsScreenManager = GetScreenManagerPtr() == nullptr;
        CreateScreenManager();
        GetScreenManager().SetResolution(kDefaultFramebufferSize, kDefaultFramebufferSize);

        GameObject* eye = NewRegisteredObject<GameObject>();
        eye->AddComponentInternal(NewRegisteredObject<Transform>());
        m_Camera = NewRegisteredObject<Camera>();
        eye->AddComponentInternal(m_Camera);
        eye->SetSelfActive(true);
        m_Camera->SetOrthographic(true);
        m_Camera->SetOrthographicSize(kDefaultFramebufferSize * 0.5f);
        m_Camera->SetPixelRect(Rectf(0.0f, 0.0f, float(kDefaultFramebufferSize), float(kDefaultFramebufferSize)));
        m_Camera->SetClearFlags(2);
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
    }
    void TearDown() override
    {
        if (m_Installed)
        {
            GetIntermediateRendererManager().ClearEveryList();
            for (Canvas* canvas : UI::GetCanvasManager().GetCanvases())
                UI::ReleaseCanvasBatches(canvas->GetBatchGenerator());
            RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
            RenderBufferManager::CleanupClass();
            for (int32_t slot : {kManagerPlayerSettings, kManagerQualitySettings, kManagerGraphicsSettings, kManagerScriptMapper,
                                 kManagerRenderSettings})
                SetManagerAtIndex(slot, nullptr);
            StopObjectModelForTests();
            ResetRenderManagerForTests();
            ResetGameManagerTableForTests();
            ForgetBuiltinErrorShaderForTests();
            GeneratedTextures::Reset();
            // The shared vertex formats hold declarations of this test's device.
            ReleaseMeshVertexFormatManager();
            DestroyShaderPassContext();
            if (m_OwnsScreenManager)
                DestroyScreenManager();
        }
        GLESDeviceTest::TearDown();
    }

    // A world canvas 10 units in front of the camera with one red renderer whose quad covers the
    // given rectangle of the canvas's space, then one frame of the camera's loop.
    void DrawQuad(const Rectf& quad, const Rectf* clip)
    {
        m_Canvas = NewLiveCanvas(nullptr, UI::kCanvasWorldSpace);
        TransformOf(m_Canvas)->SetPosition(Vector3f(0.0f, 0.0f, 10.0f));
        UI::CanvasRenderer* renderer = NewLiveRenderer(TransformOf(m_Canvas));
        Mesh* mesh = NewRegisteredObject<Mesh>();
        const Vector3f corners[4] = {{quad.x, quad.y, 0}, {quad.x, quad.GetYMax(), 0}, {quad.GetXMax(), quad.GetYMax(), 0}, {quad.GetXMax(), quad.y, 0}};
        mesh->SetVertices(corners, 4);
        const int32_t triangles[6] = {0, 1, 2, 2, 3, 0};
        mesh->SetIndices(triangles, 6, 0, kMeshTopologyTriangles, true, 0);
        mesh->RecalculateBounds();
        renderer->SetMesh(mesh);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(UI::GetDefaultUIMaterial(), 0);
        renderer->SetColor(ColorRGBAf(1, 0, 0, 1));
        if (clip)
            renderer->EnableRectClipping(*clip);
        const PlayerLoopFrameHooks& hooks = GetPlayerLoopSystemTable().hooks;
        hooks.willRenderCanvasesLate();
        hooks.emitGeometry();
        GetRenderManager().RenderCameras(0);
        device().FinishRendering();
    }

    // The framebuffer pixel under a point of the canvas's space: one unit per pixel, the origin at
    // the framebuffer's centre.
    uint32_t PixelAt(float canvasX, float canvasY)
    {
        const float half = kDefaultFramebufferSize * 0.5f;
        return ReadDefaultFramebufferPixel(static_cast<int32_t>(half + canvasX), static_cast<int32_t>(half + canvasY));
    }

    bool m_Installed = false;
    bool m_OwnsScreenManager = false;
    Camera* m_Camera = nullptr;
    Canvas* m_Canvas = nullptr;
};

TEST_F(CanvasWorldCameraGLESTest, AWorldCanvasQuadColoursItsRectangleThroughTheCamerasLoopAndAClipRectCutsIt)
{
    ScopedBuiltinShaders shaders({{17, "Internal-ErrorShader"}, {90, "UI-Default"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    ASSERT_NE(UI::GetDefaultUIMaterial(), nullptr);
    // A 20 x 10 quad from (-10, -4) of the canvas's space, clipped to its left half when asked.
    const Rectf quad(-10.0f, -4.0f, 20.0f, 10.0f);
    const Rectf leftHalf(-10.0f, -4.0f, 10.0f, 10.0f);
    for (const Rectf* clip : {static_cast<const Rectf*>(nullptr), &leftHalf})
    {
        SCOPED_TRACE(clip ? "clipped" : "unclipped");
        DrawQuad(quad, clip);
        struct Probe
        {
            float x, y;
            uint32_t unclipped, clipped;
        };
        const Probe probes[] = {
            {-9.5f, -3.5f, kCameraQuadColour, kCameraQuadColour},  // inside, at the first pixel
            {9.5f, 5.5f, kCameraQuadColour, kCameraClearColour},   // inside, at the last pixel; clipped away
            {-10.5f, 0.5f, kCameraClearColour, kCameraClearColour}, // one pixel left of it
            {0.5f, 6.5f, kCameraClearColour, kCameraClearColour},   // one pixel above it
            {10.5f, 0.5f, kCameraClearColour, kCameraClearColour},  // one pixel right of it
        };
        for (const Probe& probe : probes)
            EXPECT_EQ(PixelAt(probe.x, probe.y), clip ? probe.clipped : probe.unclipped) << probe.x << ", " << probe.y;
        DestroyObjectChecked(&m_Canvas->GetGameObject(), true);
    }
}
} // namespace CanvasWorldCameraGLESTests
