// Overlay canvases drawn by the OpenGL ES device: the pixels a quad colours, and a clip rectangle
// cutting it.
#include <gtest/gtest.h>
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "tests/Modules/UI/CanvasGLESTestSupport.h"
#include "tests/Support/BuiltinShaderFiles.h"

namespace CanvasOverlayGLESTests
{
using namespace CanvasTestSupport;

using CanvasOverlayGLESTest = CanvasGLESTest;

TEST_F(CanvasOverlayGLESTest, AQuadColoursExactlyItsRectangleAndAClipRectCutsIt)
{
    ScopedBuiltinShaders shaders({{17, "Internal-ErrorShader"}, {90, "UI-Default"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    ASSERT_NE(UI::GetDefaultUIMaterial(), nullptr);
    // An overlay canvas over the whole framebuffer, its overlays drawn over a blue clear.
    UI::Canvas* drawn = nullptr;
    auto draw = [&](const Rectf& quad, const Rectf* clip) {
        drawn = NewRedQuadCanvas(UI::kCanvasScreenSpaceOverlay, quad, clip);
        GetPlayerLoopSystemTable().hooks.willRenderCanvasesLate();
        const ColorRGBAf blue(0, 0, 1, 1);
        device().Clear(7, &blue, 1.0f, 0);
        UI::GetCanvasManager().RenderOverlays(0);
        device().FinishRendering();
        return drawn;
    };
    // The framebuffer pixel under a point of the canvas's own space.
    auto pixelAt = [&](float canvasX, float canvasY) {
        const Vector3f world = TransformOf(drawn)->GetLocalToWorldMatrix().MultiplyPoint3(Vector3f(canvasX, canvasY, 0));
        return ReadDefaultFramebufferPixel(static_cast<int32_t>(world.x), static_cast<int32_t>(world.y));
    };
    ExpectQuadThenClippedQuad(draw, pixelAt);
}
} // namespace CanvasOverlayGLESTests
