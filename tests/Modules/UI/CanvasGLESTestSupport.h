#pragma once
// Canvases drawn by the OpenGL ES device: the object model, a pass context, the built-in textures
// and a screen of the framebuffer's size around each test, a red quad on a canvas, and the pixel
// probes that show the quad and a clip rectangle cutting it.
#include <gtest/gtest.h>
#include <functional>
#include "Modules/UI/CanvasJobs.h"
#include "Modules/UI/CanvasManager.h"
#include "Modules/UI/UIDefaultMaterials.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Graphics/BuiltinTextureServices.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "tests/Modules/UI/CanvasTestSupport.h"
#include "tests/Support/GLESDeviceTestFixture.h"

namespace CanvasTestSupport
{
constexpr uint32_t kGLESClearColour = 0xFFFF0000u; // opaque blue
constexpr uint32_t kGLESQuadColour = 0xFF0000FFu;  // opaque red

class CanvasGLESTest : public GLESDeviceTest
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
            for (UI::Canvas* canvas : UI::GetCanvasManager().GetCanvases())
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

    // A live canvas of the mode with one red renderer whose quad covers the rectangle of the
    // canvas's space, clipped when asked.
    static UI::Canvas* NewRedQuadCanvas(int32_t renderMode, const Rectf& quad, const Rectf* clip)
    {
        UI::Canvas* canvas = NewLiveCanvas(nullptr, renderMode);
        UI::CanvasRenderer* renderer = NewLiveRenderer(TransformOf(canvas));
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
        return canvas;
    }

    // A 20 x 10 quad from (-10, -4) of a canvas's space is drawn unclipped, then clipped to its
    // left half; pixelAt reads the framebuffer under a point of that space after each draw, and
    // the canvas the draw made goes after its probes.
    static void ExpectQuadThenClippedQuad(const std::function<UI::Canvas*(const Rectf& quad, const Rectf* clip)>& draw,
                                          const std::function<uint32_t(float x, float y)>& pixelAt)
    {
        const Rectf quad(-10.0f, -4.0f, 20.0f, 10.0f);
        const Rectf leftHalf(-10.0f, -4.0f, 10.0f, 10.0f);
        for (const Rectf* clip : {static_cast<const Rectf*>(nullptr), &leftHalf})
        {
            SCOPED_TRACE(clip ? "clipped" : "unclipped");
            UI::Canvas* canvas = draw(quad, clip);
            struct Probe
            {
                float x, y;
                uint32_t unclipped, clipped;
            };
            const Probe probes[] = {
                {-9.5f, -3.5f, kGLESQuadColour, kGLESQuadColour},   // inside, at the first pixel
                {9.5f, 5.5f, kGLESQuadColour, kGLESClearColour},    // inside, at the last pixel; clipped away
                {-10.5f, 0.5f, kGLESClearColour, kGLESClearColour}, // one pixel left of it
                {0.5f, 6.5f, kGLESClearColour, kGLESClearColour},   // one pixel above it
                {10.5f, 0.5f, kGLESClearColour, kGLESClearColour},  // one pixel right of it
            };
            for (const Probe& probe : probes)
                EXPECT_EQ(pixelAt(probe.x, probe.y), clip ? probe.clipped : probe.unclipped) << probe.x << ", " << probe.y;
            if (canvas)
                DestroyObjectChecked(&canvas->GetGameObject(), true);
        }
    }

    bool m_Installed = false;
    bool m_OwnsScreenManager = false;
};
} // namespace CanvasTestSupport
