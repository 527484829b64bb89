// Overlay canvases drawn by the OpenGL ES device: the pixels a quad colours, and a clip rectangle
// cutting it.
#include <gtest/gtest.h>
#include "Modules/UI/CanvasJobs.h"
#include "Modules/UI/CanvasManager.h"
#include "Modules/UI/UIDefaultMaterials.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/BuiltinTextureServices.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "tests/Modules/UI/CanvasTestSupport.h"
#include "tests/Support/BuiltinShaderFiles.h"
#include "tests/Support/GLESDeviceTestFixture.h"

namespace CanvasOverlayGLESTests
{
using namespace CanvasTestSupport;
using UI::Canvas;

constexpr uint32_t kClearColour = 0xFFFF0000u; // opaque blue
constexpr uint32_t kQuadColour = 0xFF0000FFu;  // opaque red

class CanvasOverlayGLESTest : public GLESDeviceTest
{
protected:
    void SetUp() override
    {
        GLESDeviceTest::SetUp();
        m_Installed = !IsSkipped() && !HasFatalFailure();
        if (!m_Installed)
            return;
        StartObjectModelForTests();
        CreateShaderPassContext();
        // The default UI material samples the built-in white texture.
        GeneratedTextures::Init();
        PublishBuiltinTextures();
        m_OwnsScreenManager = GetScreenManagerPtr() == nullptr;
        CreateScreenManager();
        GetScreenManager().SetResolution(kDefaultFramebufferSize, kDefaultFramebufferSize);
    }
    void TearDown() override
    {
        if (m_Installed)
        {
            for (Canvas* canvas : UI::GetCanvasManager().GetCanvases())
                UI::ReleaseCanvasBatches(canvas->GetBatchGenerator());
            StopObjectModelForTests();
            GeneratedTextures::Reset();
            // The shared vertex formats hold declarations of this test's device.
            ReleaseMeshVertexFormatManager();
            DestroyShaderPassContext();
            if (m_OwnsScreenManager)
                DestroyScreenManager();
        }
        GLESDeviceTest::TearDown();
    }

    // An overlay canvas over the whole framebuffer with one red renderer whose quad covers the
    // given canvas rectangle; the overlays drawn over a blue clear.
    void DrawQuad(const Rectf& quad, const Rectf* clip)
    {
        Canvas* canvas = NewLiveCanvas(nullptr, UI::kCanvasScreenSpaceOverlay);
        m_Canvas = canvas;
        UI::CanvasRenderer* renderer = NewLiveRenderer(TransformOf(canvas));
        m_Renderer = renderer;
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
        GetPlayerLoopSystemTable().hooks.willRenderCanvasesLate();
        const ColorRGBAf blue(0, 0, 1, 1);
        device().Clear(7, &blue, 1.0f, 0);
        UI::GetCanvasManager().RenderOverlays(0);
        device().FinishRendering();
    }

    // The framebuffer pixel under a point of the canvas's own space.
    uint32_t PixelAt(float canvasX, float canvasY)
    {
        const Vector3f world = TransformOf(m_Canvas)->GetLocalToWorldMatrix().MultiplyPoint3(Vector3f(canvasX, canvasY, 0));
        return ReadDefaultFramebufferPixel(static_cast<int32_t>(world.x), static_cast<int32_t>(world.y));
    }

    bool m_Installed = false;
    bool m_OwnsScreenManager = false;
    Canvas* m_Canvas = nullptr;
    UI::CanvasRenderer* m_Renderer = nullptr;
};

TEST_F(CanvasOverlayGLESTest, AQuadColoursExactlyItsRectangleAndAClipRectCutsIt)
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
            {-9.5f, -3.5f, kQuadColour, kQuadColour},   // inside, at the first pixel
            {9.5f, 5.5f, kQuadColour, kClearColour},    // inside, at the last pixel; clipped away
            {-10.5f, 0.5f, kClearColour, kClearColour}, // one pixel left of it
            {0.5f, 6.5f, kClearColour, kClearColour},   // one pixel above it
            {10.5f, 0.5f, kClearColour, kClearColour},  // one pixel right of it
        };
        for (const Probe& probe : probes)
            EXPECT_EQ(PixelAt(probe.x, probe.y), clip ? probe.clipped : probe.unclipped) << probe.x << ", " << probe.y;
        DestroyObjectChecked(&m_Canvas->GetGameObject(), true);
    }
}
} // namespace CanvasOverlayGLESTests
