// A world canvas in front of a camera, drawn by the OpenGL ES device through that camera's own
// render loop: the pixels its quad colours, and a clip rectangle cutting it.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/IntermediateRendererManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Modules/UI/CanvasGLESTestSupport.h"
#include "tests/Support/BuiltinShaderFiles.h"

namespace CanvasWorldCameraGLESTests
{
using namespace CanvasTestSupport;

// With the settings a camera render reads, and an orthographic camera at the origin looking along
// +z whose view is the whole framebuffer at one unit per pixel, clearing to blue.
class CanvasWorldCameraGLESTest : public CanvasGLESTest
{
protected:
    void SetUp() override
    {
        CanvasGLESTest::SetUp();
        if (!m_Installed)
            return;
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

        GameObject* eye = NewRegisteredObject<GameObject>();
        eye->AddComponentInternal(NewRegisteredObject<Transform>());
        Camera* camera = NewRegisteredObject<Camera>();
        eye->AddComponentInternal(camera);
        eye->SetSelfActive(true);
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(kDefaultFramebufferSize * 0.5f);
        camera->SetPixelRect(Rectf(0.0f, 0.0f, float(kDefaultFramebufferSize), float(kDefaultFramebufferSize)));
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
    }
    void TearDown() override
    {
        if (m_Installed)
        {
            GetIntermediateRendererManager().ClearEveryList();
            RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
            RenderBufferManager::CleanupClass();
            for (int32_t slot : {kManagerPlayerSettings, kManagerQualitySettings, kManagerGraphicsSettings, kManagerScriptMapper,
                                 kManagerRenderSettings})
                SetManagerAtIndex(slot, nullptr);
        }
        CanvasGLESTest::TearDown();
        if (m_Installed)
        {
            ResetRenderManagerForTests();
            ResetGameManagerTableForTests();
            ForgetBuiltinErrorShaderForTests();
        }
    }
};

TEST_F(CanvasWorldCameraGLESTest, AWorldCanvasQuadColoursItsRectangleThroughTheCamerasLoopAndAClipRectCutsIt)
{
    ScopedBuiltinShaders shaders({{17, "Internal-ErrorShader"}, {90, "UI-Default"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    ASSERT_NE(UI::GetDefaultUIMaterial(), nullptr);
    // The canvas 10 units in front of the camera; its batches reach the camera's list and are drawn
    // by one frame of the camera's loop.
    auto draw = [&](const Rectf& quad, const Rectf* clip) {
        UI::Canvas* canvas = NewRedQuadCanvas(UI::kCanvasWorldSpace, quad, clip);
        TransformOf(canvas)->SetPosition(Vector3f(0.0f, 0.0f, 10.0f));
        const PlayerLoopFrameHooks& hooks = GetPlayerLoopSystemTable().hooks;
        hooks.willRenderCanvasesLate();
        hooks.emitGeometry();
        GetRenderManager().RenderCameras(0);
        device().FinishRendering();
        return canvas;
    };
    // One unit per pixel, the canvas's origin at the framebuffer's centre.
    auto pixelAt = [&](float canvasX, float canvasY) {
        const float half = kDefaultFramebufferSize * 0.5f;
        return ReadDefaultFramebufferPixel(static_cast<int32_t>(half + canvasX), static_cast<int32_t>(half + canvasY));
    };
    ExpectQuadThenClippedQuad(draw, pixelAt);
}
} // namespace CanvasWorldCameraGLESTests
