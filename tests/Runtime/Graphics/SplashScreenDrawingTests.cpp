// The splash screen's logo selection, the placement of a logo (fades, zoom,
// aspect fit, anchoring) and its drawing and the background quad's, read from
// the null device's log.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/SplashScreenDrawing.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Runtime/2D/Common/SpriteQuadSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace SplashScreenDrawingTests
{
// Runs the splash screen's logo selection, layout and drawing on a null graphics device, and takes
// the device's call log as the record of what was drawn. The fixture sets up a 200 by 100 screen
// and puts player settings into their manager slot, where selection looks for the logo list. The
// splash screen state is global, so it is reset both before and after a test. Tests fill the
// settings or that state, call one function, and compare the state, the computed layout or the
// logged lines. Logging has to be switched on before a draw for the log to show it.
class SplashScreenDrawingTest : public ObjectModelTest
{
protected:
    // The base comes first because the settings object is registered with the object system it
    // sets up. The screen manager must exist before its resolution can be set, and the settings
    // before their slot is filled.
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        ResetSplashScreenForTests();
        CreateShaderPassContext();
        CreateScreenManager();
        // The expected views and projection matrices below are worked out from this 200 by 100
        // size, so changing it changes them.
        GetScreenManager().SetResolution(200, 100);
        m_Settings = NewRegisteredObject<PlayerSettings>();
        SetManagerAtIndex(kManagerPlayerSettings, m_Settings);
    }
    // The settings slot is emptied first, so that no lookup can reach the object once the base has
    // torn the object system down. The base therefore goes last.
    void TearDown() override
    {
        SetManagerAtIndex(kManagerPlayerSettings, nullptr);
        DestroyScreenManager();
        ResetSplashScreenForTests();
        DestroyShaderPassContext();
        ObjectModelTest::TearDown();
    }
    // Entries are selected by index, so the order of the calls matters. A null sprite is stored as
    // instance ID 0, which resolves to no object and so makes an entry without a logo.
    void AddLogo(Object* sprite, float duration)
    {
        SplashScreenLogo logo;
        logo.m_Logo.SetInstanceID(sprite ? sprite->GetInstanceID() : 0);
        logo.m_Duration = duration;
        m_Settings->GetSplashScreenSettings().m_SplashScreenLogos.push_back(logo);
    }
    // A material with a stored "_MainTex" entry, which reads back the texture set.
    static Material* MakeMaterial()
    {
        Material* material = Material::CreateMaterial(CreateRuntimeShader("Immediate/Quad", 1), 0);
        material->AddSavedTexture(PropertyIDFromName("_MainTex"), 0);
        return material;
    }
    // A w x h pixel sprite at 100 pixels per unit with a quad of that size, uploaded.
    static Sprite* MakeQuadSprite(float w, float h)
    {
        Sprite* sprite = NewRegisteredObject<Sprite>();
        sprite->SetRect(Rectf(0, 0, w, h));
        Texture2D* texture = NewRegisteredObject<Texture2D>();
        EXPECT_TRUE(texture->InitializeStorage(64, 64, 4, 0, 1, 1));
        sprite->GetRenderData().texture = PPtr<Texture2D>(texture);
        // The helper takes half sizes: w / 200 is half of w / 100 units. A 200 by 100 sprite gets
        // half sizes of 1 and 0.5, hence a quad of 2 by 1 units.
        SetSpriteQuadForTests(*sprite, w / 200.0f, h / 200.0f);
        // This has to follow the rect, the texture and the quad, as it prepares the render data
        // from them. The checks here are EXPECT because a fatal ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(sprite->PrepareRenderData(true));
        return sprite;
    }
    // Lines keep the order in which the device got the calls. They are copied out, so the result
    // outlives a clearing of the log.
    std::vector<std::string> Lines(GfxDeviceOp op)
    {
        std::vector<std::string> lines;
        for (const GfxDeviceCall& call : m_Device.Device().GetLoggedCalls())
            if (call.op == op)
                lines.push_back(call.line.c_str());
        return lines;
    }

    // As a fixture member it is constructed before SetUp and destroyed after TearDown, so a device
    // is there for the whole life of the managers and objects made in between.
    ScopedNullGfxDevice m_Device;
    PlayerSettings* m_Settings = nullptr;
};

// Exact comparison is enough here, since selection assigns fixed colours and does not compute
// them.
bool SameColor(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST_F(SplashScreenDrawingTest, SelectionSetsLogoTimeAndTint)
{
    const ColorRGBAf white(1, 1, 1, 1), black(0, 0, 0, 1), red(1, 0, 0, 1);
    // Bare sprites will do, because selection compares and stores the objects and never draws them
    // in this test.
    Sprite* first = NewRegisteredObject<Sprite>();
    Sprite* second = NewRegisteredObject<Sprite>();
    Sprite* engine = NewRegisteredObject<Sprite>();
    AddLogo(first, 0.5f);
    AddLogo(second, 3.5f);
    AddLogo(engine, 1.0f);
    AddLogo(nullptr, 0.1f);
    SplashScreenState& state = GetSplashScreenState();
    state.engineLogo = engine;
    // Durations have a floor of 2 seconds: 0.5 becomes 2 while 3.5 stays. The engine logo is black
    // for style 0 and white for styles 1 and 7; other logos are white. Entry 3 has no sprite and
    // leaves the old tint alone. Index 4 is past the end: it returns false and clears the logo,
    // but keeps duration and tint.
    const struct
    {
        size_t index;
        int32_t style;
        bool selected;
        Sprite* logo;
        double duration;
        ColorRGBAf color;
    } cases[] = {
        {0, 0, true, first, 2.0, white},     {1, 0, true, second, 3.5, white}, {2, 0, true, engine, 2.0, black},
        {2, 1, true, engine, 2.0, white},    {2, 7, true, engine, 2.0, white}, {3, 0, true, nullptr, 2.0, red},
        {4, 0, false, nullptr, 9.0, red},
    };
    for (const auto& c : cases)
    {
        m_Settings->GetSplashScreenSettings().m_SplashScreenLogoStyle = c.style;
        // These three values differ from what a selection would set, so a field left alone can be
        // told from one that was written. The 9 seconds and the red tint in the last case are
        // these very values.
        state.currentLogo = first;
        state.stepDuration = 9.0;
        state.currentLogoColor = red;
        EXPECT_EQ(SelectSplashScreenLogo(c.index), c.selected) << c.index;
        EXPECT_EQ(state.currentLogo, c.logo) << c.index;
        EXPECT_EQ(state.stepDuration, c.duration) << c.index;
        EXPECT_TRUE(SameColor(state.currentLogoColor, c.color)) << c.index << " style " << c.style;
    }

    // The engine logo alone, and an entry that does not resolve while no engine logo is loaded.
    SelectEngineSplashScreenLogo(nullptr);
    // The style is still 0 from the last case, hence the black tint.
    EXPECT_EQ(state.currentLogo, engine);
    EXPECT_EQ(state.stepDuration, 2.0);
    EXPECT_TRUE(SameColor(state.currentLogoColor, black));
    // With no engine logo loaded, an entry that resolves to null equals the engine logo, which is
    // null as well. It is then tinted by the style, white for 1, where the same entry kept its red
    // in the cases above.
    state.engineLogo = nullptr;
    state.currentLogoColor = red;
    m_Settings->GetSplashScreenSettings().m_SplashScreenLogoStyle = 1;
    EXPECT_TRUE(SelectSplashScreenLogo(3));
    EXPECT_EQ(state.currentLogo, nullptr);
    EXPECT_TRUE(SameColor(state.currentLogoColor, white)) << "taken as the engine logo";
}

TEST_F(SplashScreenDrawingTest, LogoPlacementFadesZoomsAndKeepsTheAspect)
{
    // The second vector holds half sizes, so this sprite is 2 by 1 units, the next is 1 by 2, and
    // the flat one has no height from which to take an aspect.
    const AABB wide(Vector3f(0, 0, 0), Vector3f(1, 0.5f, 0.1f));
    const AABB tall(Vector3f(0, 0, 0), Vector3f(0.5f, 1, 0.1f));
    const AABB flat(Vector3f(0, 0, 0), Vector3f(1, 0, 0.1f));
    const Rectf square(0, 0, 100, 100);
    // The fields from rect to now are inputs, the rest expected results. The logo runs from 10 to
    // 12 and fades over 0.8 seconds at both ends: 0.4 seconds in gives 0.5. In a 100 square the 2
    // by 1 sprite covers 100 by 50, placed at y = 25. Scale 0.5 shrinks the box to 50, which is
    // centred at 25 or set on the bottom at 0. The box is computed even where nothing is drawn,
    // while the covered rect then stays empty.
    const struct
    {
        const char* name;
        Rectf rect;
        const AABB* sprite;
        bool zoom, anchorBottom;
        float scale, now;
        bool drawn;
        float fade;
        Rectf box, covered;
    } cases[] = {
        {"at the start", square, &wide, false, false, 1, 10.0f, false, 0, Rectf(0, 0, 100, 100), Rectf(0, 0, 0, 0)},
        {"at the end", square, &wide, false, false, 1, 12.0f, false, 0, Rectf(0, 0, 100, 100), Rectf(0, 0, 0, 0)},
        {"fading in", square, &wide, false, false, 1, 10.4f, true, 0.5f, Rectf(0, 0, 100, 100), Rectf(0, 25, 100, 50)},
        {"fading out", square, &wide, false, false, 1, 11.6f, true, 0.5f, Rectf(0, 0, 100, 100), Rectf(0, 25, 100, 50)},
        {"shown from", square, &wide, false, false, 1, 10.8f, true, 1, Rectf(0, 0, 100, 100), Rectf(0, 25, 100, 50)},
        {"shown until", square, &tall, false, false, 1, 11.2f, true, 1, Rectf(0, 0, 100, 100), Rectf(25, 0, 50, 100)},
        {"zoomed", square, &wide, true, false, 1, 10.0f + 0.0f, false, 0, Rectf(50 - 50 / 1.06f, 50 - 50 / 1.06f, 100 / 1.06f, 100 / 1.06f),
         Rectf(0, 0, 0, 0)},
        {"zoom spent", square, &wide, true, false, 1, 12.0f, false, 0, Rectf(0, 0, 100, 100), Rectf(0, 0, 0, 0)},
        {"centred", square, &wide, false, false, 0.5f, 11.0f, true, 1, Rectf(25, 25, 50, 50), Rectf(25, 37.5f, 50, 25)},
        {"on the bottom", square, &wide, false, true, 0.5f, 11.0f, true, 1, Rectf(25, 0, 50, 50), Rectf(25, 12.5f, 50, 25)},
        {"flat sprite", square, &flat, false, false, 1, 11.0f, false, 1, Rectf(0, 0, 100, 100), Rectf(0, 0, 0, 0)},
        {"empty rect", Rectf(0, 0, 0, 100), &wide, false, false, 1, 11.0f, false, 1, Rectf(0, 0, 0, 100), Rectf(0, 0, 0, 0)},
    };
    for (const auto& c : cases)
    {
        SplashLogoLayout layout;
        EXPECT_EQ(ComputeSplashLogoLayout(c.rect, *c.sprite, c.zoom, c.anchorBottom, c.scale, 0.6f, c.now, 10, 12, 200, 100, layout), c.drawn)
            << c.name;
        EXPECT_NEAR(layout.fade, c.fade, 1e-5f) << c.name;
        // Flattened so that one loop compares both rects: in a failure message, 0 to 3 are the box
        // and 4 to 7 the drawn part.
        const float got[8] = {layout.box.x, layout.box.y, layout.box.width, layout.box.height,
                              layout.drawn.x, layout.drawn.y, layout.drawn.width, layout.drawn.height};
        const float want[8] = {c.box.x, c.box.y, c.box.width, c.box.height, c.covered.x, c.covered.y, c.covered.width, c.covered.height};
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-3f) << c.name << " " << i;
    }

    // Two seconds left at zoom 0.6: the box shrinks by 1.06.
    SplashLogoLayout layout;
    // Here half of a four second run is over, while the zoomed case above stands at the start of a
    // two second run. Both have two seconds left and both give 1.06, so the zoom depends on the
    // time left and not on the share of the run.
    ASSERT_TRUE(ComputeSplashLogoLayout(square, wide, true, false, 1, 0.6f, 11.0f, 9, 13, 200, 100, layout));
    EXPECT_NEAR(layout.box.width, 100 / 1.06f, 1e-3f);
    // The view spans the screen so that the sprite's centre lands on the box centre at its drawn size.
    ASSERT_TRUE(ComputeSplashLogoLayout(square, wide, false, false, 1, 0.6f, 11.0f, 10, 12, 200, 100, layout));
    // The 2 unit wide sprite is drawn 100 pixels wide, so 50 pixels make a unit and the 200 by 100
    // screen spans 4 by 2 units. The box centre at pixel (50, 50) is 1 unit from the corner, which
    // puts the view's origin at (-1, -1).
    EXPECT_EQ(layout.view, Rectf(-1, -1, 4, 2));
}

TEST_F(SplashScreenDrawingTest, TheBackgroundQuadSendsHalfTheColourAndTheTextureUpward)
{
    Material* material = MakeMaterial();
    GetSplashScreenState().backgroundMaterial = material;
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    ASSERT_TRUE(texture->InitializeStorage(4, 4, 4, 0, 1, 1));
    // Switched on after the texture is set up, so the log starts with the quad's own calls.
    m_Device.Device().SetLogging(true);
    DrawSplashScreenBackgroundQuad(Rectf(10, 20, 30, 40), texture, ColorRGBAf(1, 1, 1, 1), Rectf(0, 0, 1, 1));
    // White goes out as 0.5 in all four channels, alpha included.
    EXPECT_EQ(Lines(GfxDeviceOp::kImmediateColor), std::vector<std::string>{"ImmediateColor 0.5 0.5 0.5 0.5"});
    EXPECT_EQ(Lines(GfxDeviceOp::kImmediateTexCoordAll),
              (std::vector<std::string>{"ImmediateTexCoordAll 0 0 0", "ImmediateTexCoordAll 0 1 0", "ImmediateTexCoordAll 1 1 0",
                                        "ImmediateTexCoordAll 1 0 0"}));
    const std::vector<std::string> vertices = Lines(GfxDeviceOp::kImmediateVertex);
    ASSERT_EQ(vertices.size(), 4u);
    // The corners come from x 10 to 10 + 30 and y 20 to 20 + 40. They run in the same order as the
    // texture coordinates above, so the second coordinate rises from 0 to 1 as y goes from 20 to
    // 60.
    const char* const positions[4] = {"ImmediateVertex 10 20 0 ", "ImmediateVertex 10 60 0 ", "ImmediateVertex 40 60 0 ",
                                      "ImmediateVertex 40 20 0 "};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(vertices[size_t(i)].rfind(positions[i], 0), 0u) << vertices[size_t(i)];
    EXPECT_EQ(Lines(GfxDeviceOp::kImmediateBegin).size(), 1u);
    EXPECT_EQ(Lines(GfxDeviceOp::kImmediateEnd).size(), 1u);
    EXPECT_EQ(material->GetTexture(PropertyIDFromName("_MainTex")), texture);
}

TEST_F(SplashScreenDrawingTest, ALogoDrawsOnceAfterItsPixelMatrixAndGivesItsGeometryBack)
{
    Material* material = MakeMaterial();
    SplashScreenState& state = GetSplashScreenState();
    state.foregroundMaterial = material;
    Sprite* sprite = MakeQuadSprite(200, 100);
    const ShaderPropertyID colorName = PropertyIDFromName("_Color");
    // The tint is passed with alpha 0.25, yet the material ends with alpha 1 when fully shown and
    // 0.5 when half faded: the fade replaces the alpha and does not multiply it. The cases that
    // draw nothing must leave the material at the blue set before the call.
    const struct
    {
        const char* name;
        Sprite* sprite;
        float now;
        size_t draws;
        Vector4f color;
    } cases[] = {
        {"shown", sprite, 11.0f, 1, Vector4f(1, 0, 0, 1)},     {"half faded", sprite, 10.4f, 1, Vector4f(1, 0, 0, 0.5f)},
        {"faded out", sprite, 12.0f, 0, Vector4f(0, 0, 1, 0)}, {"no sprite", nullptr, 11.0f, 0, Vector4f(0, 0, 1, 0)},
        {"no geometry", NewRegisteredObject<Sprite>(), 11.0f, 0, Vector4f(0, 0, 1, 0)},
    };
    for (const auto& c : cases)
    {
        // The bare sprite gets the same rect as the good one, so that its missing geometry is the
        // reason it is not drawn.
        if (c.sprite && c.sprite != sprite)
            c.sprite->SetRect(Rectf(0, 0, 200, 100));
        material->SetColor(colorName, Vector4f(0, 0, 1, 0));
        // Taken anew for each case, so that a reference which a draw takes and does not return
        // shows up at once and is not blamed on a later case.
        const int32_t references = sprite->GetRenderData().GetGeometry().GetRefCount();
        // Logging is on for the draw alone, which keeps the calls of the set-up and of the checks
        // out of the counts.
        m_Device.Device().SetLogging(true);
        DrawSplashScreenLogo(Rectf(0, 0, 100, 100), c.sprite, false, false, ColorRGBAf(1, 0, 0, 0.25f), 1, c.now, 10, 12);
        m_Device.Device().SetLogging(false);
        EXPECT_EQ(sprite->GetRenderData().GetGeometry().GetRefCount(), references) << c.name;
        const Vector4f color = material->GetColor(colorName);
        const float got[4] = {color.x, color.y, color.z, color.w};
        const float want[4] = {c.color.x, c.color.y, c.color.z, c.color.w};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-5f) << c.name << " " << i;

        const dynamic_array<GfxDeviceCall>& calls = m_Device.Device().GetLoggedCalls();
        // The size of the log stands for not found, since no call has that index.
        size_t draws = 0, lastProjection = calls.size(), firstDraw = calls.size();
        for (size_t i = 0; i < calls.size(); ++i)
        {
            if (calls[i].op == GfxDeviceOp::kSetProjectionMatrix)
                lastProjection = i;
            // The operation is tested first, so draws goes up for draw calls alone, and the old
            // value of 0 picks out the first of them.
            if (calls[i].op == GfxDeviceOp::kDrawBuffers && draws++ == 0)
                firstDraw = i;
        }
        EXPECT_EQ(draws, c.draws) << c.name;
        if (c.draws)
        {
            // The last projection must come before the first draw. A matrix set again after
            // drawing would also fail here, so the check pins both the order and the absence of a
            // later change.
            ASSERT_LT(lastProjection, firstDraw) << c.name;
            // 200 x 100 pixels at 100 per unit drawn 100 x 50 on a 200 x 100 screen: the view is (-1, -1, 4, 2).
            Matrix4x4f expected;
            // SetOrtho takes edges where the view holds a corner and a size: the right edge is -1
            // + 4 = 3 and the top is -1 + 2 = 1.
            expected.SetOrtho(-1, 3, -1, 1, -1, 100);
            EXPECT_EQ(calls[lastProjection].line, GfxNullLogLine(GfxDeviceOp::kSetProjectionMatrix).Matrix(expected).GetText()) << c.name;
            EXPECT_EQ(material->GetTexture(PropertyIDFromName("_MainTex")), sprite->GetRenderData().GetTexture());
        }
        else
        {
            EXPECT_EQ(lastProjection, calls.size()) << c.name << ": the matrices are left alone";
        }
        // Comes last in the loop because calls refers to the device's own log and not to a copy.
        // Without it the next case would count this one's draws too.
        m_Device.Device().ClearLoggedCalls();
    }
}
} // namespace SplashScreenDrawingTests
