// GUI styles drawn by the OpenGL ES device: a background inside a pushed
// clip colours only the clip's pixels, and a text's glyphs that overflow
// their clip are cut at its edges.
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/IMGUI/GUIClipTexture.h"
#include "Modules/IMGUI/GUIContent.h"
#include "Modules/IMGUI/GUIEventType.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyleDraw.h"
#include "Modules/IMGUI/GUIStyleMaterials.h"
#include "Modules/IMGUI/GUIStyleText.h"
#include "Platform/Shell/ShellScreen.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "Runtime/Graphics/BuiltinTextureServices.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/StaticVertexFormats.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "tests/Modules/TextRendering/TextRenderingTestFonts.h"
#include "tests/Support/BuiltinShaderFiles.h"
#include "tests/Support/GLESDeviceTestFixture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace GUIStyleDrawGLESTests
{
using namespace IMGUI;

constexpr uint32_t kClearColour = 0xFFFF0000u; // opaque blue, red in the low byte

class GUIStyleDrawGLESTest : public GLESDeviceTest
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
        GeneratedTextures::Init();
        PublishBuiltinTextures();
        // The GUI's quads are declared in the static position, colour and UV layout.
        ResolveStaticVertexFormats();
        TextRenderingModuleStartup();
        ResetEngineDisplayListForTests();
        ShellScreen* screens[] = {&m_Screen};
        EngineUpdateDisplayList(screens, 1);
        GetDisplayInfo(0)->renderingWidth = kDefaultFramebufferSize;
        GetDisplayInfo(0)->renderingHeight = kDefaultFramebufferSize;
        m_State = std::make_unique<GUIState>(0);
        m_State->CreateOwnedEvent();
    }
    // The materials and the clip texture are remembered by instance ID,
    // which the next test's object model hands out again.
    static void ForgetGUIResources()
    {
        ForgetGUIStyleMaterials();
        ForgetGUIClipTexture();
    }
    void TearDown() override
    {
        if (m_Installed)
        {
            m_State.reset();
            ForgetGUIResources();
            ResetEngineDisplayListForTests();
            TextRenderingModuleShutdown();
            ForgetStaticVertexFormats();
            StopObjectModelForTests();
            GeneratedTextures::Reset();
            ReleaseMeshVertexFormatManager();
            DestroyShaderPassContext();
        }
        GLESDeviceTest::TearDown();
    }
    // A Repaint pass over a blue clear with the clip pushed; draw runs inside it.
    template <class Draw>
    void Repaint(const Rectf& clip, Draw draw)
    {
        InputEvent& event = m_State->GetEvent();
        event.type = kEventRepaint;
        device().BeginFrame();
        device().SetWorldMatrix(Matrix4x4f::identity);
        const ColorRGBAf blue(0, 0, 1, 1);
        device().Clear(7, &blue, 1.0f, 0);
        m_State->clipState.BeginOnGUI(event);
        m_State->clipState.Push(event, clip, Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), false);
        draw();
        m_State->clipState.Pop(event);
        m_State->clipState.EndOnGUI(event);
        device().EndFrame();
        device().FinishRendering();
    }
    // The pixel under a GUI point: GUI y grows downwards, the framebuffer's upwards.
    uint32_t GUIPixel(int32_t x, int32_t y) const { return ReadDefaultFramebufferPixel(x, kDefaultFramebufferSize - 1 - y); }

    ShellScreen m_Screen{double(kDefaultFramebufferSize), double(kDefaultFramebufferSize), 1};
    std::unique_ptr<GUIState> m_State;
    bool m_Installed = false;
};

TEST_F(GUIStyleDrawGLESTest, BackgroundInsideAPushedClipColoursOnlyTheClip)
{
    ScopedBuiltinShaders shaders({{17, "Internal-ErrorShader"}, {93, "Internal-GUITextureClip"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    GUIStyle style;
    style.m_States[0].m_Background = GetBuiltinWhiteTexture()->GetInstanceID();
    m_State->backgroundColor = ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
    // In the clip's own space: the whole framebuffer and beyond.
    Repaint(Rectf(10, 10, 50, 50), [&] { DrawGUIStyle(style, *m_State, Rectf(-10, -10, 64, 64), GUIContent(), {}); });

    const uint32_t red = 0xFF0000FFu;
    const struct
    {
        int32_t x, y;
        bool inside;
    } probes[] = {{10, 10, true}, {59, 59, true}, {30, 30, true}, {9, 30, false},  {60, 30, false},
                  {30, 9, false}, {30, 60, false}, {2, 2, false},  {62, 62, false}};
    for (const auto& p : probes)
        EXPECT_EQ(GUIPixel(p.x, p.y), p.inside ? red : kClearColour) << p.x << ", " << p.y;
}

TEST_F(GUIStyleDrawGLESTest, GlyphsOverflowingTheirClipStayInsideIt)
{
    ScopedBuiltinShaders shaders({{17, "Internal-ErrorShader"}, {94, "Internal-GUITextureClipText"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    TextRendering::Font* font = MakeDynamicTestFont(16);
    GUIStyle style;
    style.m_Font = font->GetInstanceID();
    style.m_States[0].m_TextColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    GUIContent content;
    for (char16_t c : std::u16string(u"MMMMMM"))
        content.text.push_back(uint16_t(c));
    const Rectf clip(12, 12, 24, 10);
    // The text starts left of and above the clip and runs past its right.
    Repaint(clip, [&] { DrawGUIStyle(style, *m_State, Rectf(-6, -4, 60, 30), content, {}); });

    int32_t inside = 0, outside = 0;
    for (int32_t y = 0; y < kDefaultFramebufferSize; ++y)
        for (int32_t x = 0; x < kDefaultFramebufferSize; ++x)
        {
            if (GUIPixel(x, y) == kClearColour)
                continue;
            const bool in = x >= clip.x && x < clip.GetXMax() && y >= clip.y && y < clip.GetYMax();
            (in ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 20) << "glyph pixels show inside the clip";
    EXPECT_EQ(outside, 0);
}

TEST_F(GUIStyleDrawGLESTest, ACursorAtTheEndOfTextTouchingTheRightEdgeIsDrawnOneUnitLeft)
{
    ScopedBuiltinShaders shaders({{17, "Internal-ErrorShader"}, {93, "Internal-GUITextureClip"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    TextRendering::Font* font = MakeDynamicTestFont(16);
    GUIStyle style;
    style.m_Font = font->GetInstanceID();
    GUIContent content;
    for (char16_t c : std::u16string(u"MM"))
        content.text.push_back(uint16_t(c));
    GUIStyleDrawFlags focused;
    focused.keyboardFocus = true;
    GUITextSelection cursor;
    cursor.first = cursor.last = 2;
    cursor.cursorColor = ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
    const uint32_t red = 0xFF0000FFu;

    // The end of the text, found in a wide rect; then a rect whose right edge is there.
    const float end = std::floor(GetGUICursorPixelPosition(style, *m_State, Rectf(0, 0, 60, 30), content, 2).x);
    ASSERT_GT(end, 10.0f);
    const struct
    {
        float width;
        float expectedX;
    } cases[] = {{60.0f, end}, {end, end - 1.0f}};
    for (const auto& c : cases)
    {
        const Rectf field(0, 0, c.width, 30);
        Repaint(Rectf(0, 0, 64, 64), [&] { DrawGUIStyleWithTextSelection(style, *m_State, field, content, focused, cursor); });
        const int32_t x = int32_t(c.expectedX);
        EXPECT_EQ(GUIPixel(x, 10), red) << c.width;
        EXPECT_NE(GUIPixel(x + 1, 10), red) << c.width;
        EXPECT_NE(GUIPixel(x - 1, 10), red) << c.width;
    }
}

TEST_F(GUIStyleDrawGLESTest, ASelectionOverTwoLinesFillsTheFirstsRestAndTheSecondsStart)
{
    ScopedBuiltinShaders shaders({{17, "Internal-ErrorShader"}, {93, "Internal-GUITextureClip"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    TextRendering::Font* font = MakeDynamicTestFont(16);
    GUIStyle style;
    style.m_Font = font->GetInstanceID();
    GUIContent content;
    for (char16_t c : std::u16string(u"MMM\nMMM"))
        content.text.push_back(uint16_t(c));
    GUIStyleDrawFlags focused;
    focused.keyboardFocus = true;
    GUITextSelection selection;
    selection.first = 1;
    selection.last = 6;
    selection.selectionColor = ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
    const Rectf field(4, 4, 56, 56);
    const Vector2f p = GetGUICursorPixelPosition(style, *m_State, field, content, 1);
    const Vector2f q = GetGUICursorPixelPosition(style, *m_State, field, content, 6);
    ASSERT_GT(q.y, p.y) << "the selection ends on the second line";
    Repaint(Rectf(0, 0, 64, 64), [&] { DrawGUIStyleWithTextSelection(style, *m_State, field, content, focused, selection); });

    const uint32_t red = 0xFF0000FFu;
    const int32_t firstLine = int32_t(p.y) + 2, secondLine = int32_t(q.y) + 2;
    // The first line from the first index to the field's right edge.
    EXPECT_NE(GUIPixel(int32_t(p.x) - 2, firstLine), red);
    EXPECT_EQ(GUIPixel(int32_t(p.x) + 1, firstLine), red);
    EXPECT_EQ(GUIPixel(58, firstLine), red);
    EXPECT_NE(GUIPixel(61, firstLine), red);
    // The second line from the field's left edge to one past the last index.
    EXPECT_NE(GUIPixel(2, secondLine), red);
    EXPECT_EQ(GUIPixel(5, secondLine), red);
    EXPECT_EQ(GUIPixel(int32_t(q.x), secondLine), red);
    EXPECT_NE(GUIPixel(int32_t(q.x) + 3, secondLine), red);
}
} // namespace GUIStyleDrawGLESTests
