// Drawing a texture in GUI space: pixel snapping, the rounded-rectangle
// values, the quad or nine slices written, the passes drawn and refused, and
// the built-in materials made once their shaders exist.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/DrawGUITexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "tests/Runtime/Camera/GUITextureTestSupport.h"
#include "tests/Support/BuiltinShaderFiles.h"
#include "tests/Support/LogCapture.h"

namespace DrawGUITextureTests
{
// Gives each test a 64 by 32 texture and undoes the GUI state that outlives a test: screen size,
// GUI matrices and player settings.
class DrawGUITextureTest : public GUITextureWorldTest
{
protected:
    void SetUp() override
    {
        GUITextureWorldTest::SetUp();
        m_Texture = NewRegisteredObject<Texture2D>();
        m_Texture->Reset();
        // The height of 32 enters the nine-slice numbers below. A failed ASSERT in SetUp makes
        // gtest skip the test body, so no test draws with a texture that has no storage.
        ASSERT_TRUE(m_Texture->InitializeStorage(64, 32, kTexFormatRGBA32, 0, 1, 1));
    }
    void TearDown() override
    {
        // These settings are global. A size left behind would turn snapping on in the next test,
        // which may count on coordinates staying exact.
        SetGUIScreenSize(0, 0);
        SetGUIMatrix(Matrix4x4f::identity, Matrix4x4f::identity);
        // Emptied before the base class tears down its world, so the slot does not keep pointing
        // at a settings object made by the test.
        SetManagerAtIndex(kManagerPlayerSettings, nullptr);
        GUITextureWorldTest::TearDown();
    }
    // GUI space in pixels of a target of that size, y up.
    static void UsePixelGUISpace(float width, float height)
    {
        Matrix4x4f matrix, inverse;
        matrix.SetOrtho(0, width, 0, height, -1, 1);
        // Snapping needs both directions: the matrix takes a point to the screen, where it is
        // rounded, and the inverse brings the rounded point back to GUI space.
        ASSERT_TRUE(InvertGeneralMatrix(matrix, inverse));
        SetGUIMatrix(matrix, inverse);
        SetGUIScreenSize(width, height);
    }
    // Makes a new material on each call, so values written to one do not show up in another.
    Material* TwoPassMaterial() { return Material::CreateMaterial(CreateRuntimeShader("Test/TwoPasses", 2), 0); }
    static std::vector<float> Floats(const ShaderPropertySheet& sheet, const char* name, int count)
    {
        // A property that was not written gives an empty vector, so the comparison fails with a
        // readable message instead of reading through null.
        const float* values = sheet.FindFloat(PropertyIDFromName(name));
        return values ? std::vector<float>(values, values + count) : std::vector<float>();
    }
    Texture2D* m_Texture = nullptr;
};

TEST_F(DrawGUITextureTest, PointsSnapToPixelsWithTheBiasAndNotWithoutAScreenSize)
{
    Vector2f pixel;
    EXPECT_EQ(SnapGUIPoint(Vector2f(10.3f, 4.7f), &pixel), Vector2f(10.3f, 4.7f)) << "screen size (0, 0)";
    EXPECT_EQ(pixel, Vector2f(10.3f, 4.7f));
    // One dimension of 0 is enough to turn snapping off, even with a valid width.
    SetGUIScreenSize(100, 0);
    EXPECT_EQ(SnapGUIPoint(Vector2f(0.5f, 0.5f)), Vector2f(0.5f, 0.5f)) << "a height of 0";

    // With the identity and a size of 2 the pixel position is x + 1: exact
    // floats for the bias to decide.
    SetGUIScreenSize(2, 2);
    // The bias moves the rounding point a little above one half: 9.52 gives 10.52 and goes up to
    // 11, while 9.51 gives 10.51 and stays at 10. Below zero, -1.6 gives -0.6 and goes to -1.
    const struct
    {
        float in, pixel;
    } cases[] = {{9.52f, 11}, {9.51f, 10}, {9.0f, 10}, {-1.6f, -1}};
    for (const auto& c : cases)
    {
        const Vector2f snapped = SnapGUIPoint(Vector2f(c.in, 0.0f), &pixel);
        EXPECT_EQ(pixel.x, c.pixel) << c.in;
        // The inverse of x + 1: the snapped GUI coordinate is the whole pixel minus 1.
        EXPECT_EQ(snapped.x, c.pixel - 1.0f) << c.in;
        EXPECT_EQ(snapped.y, 0.0f);
    }
    UsePixelGUISpace(100, 50);
    Rectf pixels;
    // The corner (1.6, 2.2) goes to (2, 2). The opposite corner (11.6, 7.2) would round to (12,
    // 7), which agrees with the unchanged size of 10 by 5.
    const Rectf snapped = SnapGUIRect(Rectf(1.6f, 2.2f, 10.0f, 5.0f), &pixels);
    EXPECT_EQ(pixels, Rectf(2, 2, 10, 5));
    // Compared with a tolerance because the values pass through the orthographic matrix and its
    // inverse, which can leave small rounding errors.
    EXPECT_NEAR(snapped.x, 2.0f, 1e-4f);
    EXPECT_NEAR(snapped.width, 10.0f, 1e-4f);
}

TEST_F(DrawGUITextureTest, RoundedRectValuesClampRadiiAndZeroWidthsFillTheRectangle)
{
    // A radius is held between 0 and half the shorter side: for 40 by 20 the limit is 10, so 100
    // becomes 10 and -5 becomes 0. Four zero widths become the full sides. Otherwise a width is at
    // least 0 and at most its side less the radius at the same index: 50 becomes 40 - 10 = 30, and
    // 30 becomes 20 - 3 = 17.
    const struct
    {
        Rectf rect;
        Vector4f widths, radii;
        std::vector<float> expectedRect, expectedRadii, expectedWidths;
    } cases[] = {
        {Rectf(1, 2, 40, 20), {0, 0, 0, 0}, {100, -5, 10, 3}, {1, 2, 40, 20}, {10, 0, 10, 3}, {40, 20, 40, 20}},
        {Rectf(1, 2, 40, 20), {50, -1, 5, 30}, {10, 0, 10, 3}, {1, 2, 40, 20}, {10, 0, 10, 3}, {30, 0, 5, 17}},
        // A negative width is stored as 0; the limits come from the size as given.
        {Rectf(5, 5, -8, 6), {0, 0, 0, 0}, {1, 1, 1, 1}, {5, 5, 0, 6}, {-4, -4, -4, -4}, {-8, 6, -8, 6}},
    };
    for (const auto& c : cases)
    {
        // A new sheet for each row, so a value that was not written cannot be taken from the row
        // before.
        ShaderPropertySheet sheet;
        SetGUIRoundedRectProperties(sheet, c.rect, c.widths, c.radii);
        EXPECT_EQ(Floats(sheet, "_Rect", 4), c.expectedRect);
        EXPECT_EQ(Floats(sheet, "_CornerRadiuses", 4), c.expectedRadii);
        EXPECT_EQ(Floats(sheet, "_BorderWidths", 4), c.expectedWidths);
    }
}

TEST_F(DrawGUITextureTest, NoBordersDrawFourVerticesAndOneBorderSixteen)
{
    // The draws below give no material, so the built-in one is used, and that needs this shader to
    // exist first.
    ASSERT_NE(CreateRuntimeShader("Hidden/Internal-GUITexture", 1), nullptr);
    GUITextureDraw draw;
    draw.screenRect = Rectf(10.25f, 20.5f, 30, 40);
    draw.texture = m_Texture;
    // Position and size, so u runs from 0.25 to 0.75 and v from 0.5 to 0.75.
    draw.sourceRect = Rectf(0.25f, 0.5f, 0.5f, 0.25f);
    draw.color = ColorRGBA(1, 2, 3, 4);
    DrawGUITexture(draw);
    ASSERT_EQ(Draws().size(), 1u) << "the built-in material's one pass";
    const std::vector<GUITextureVertex>& quad = Draws()[0].vertices;
    ASSERT_EQ(quad.size(), 4u);
    // (x0, y1), (x1, y1), (x0, y0), (x1, y0): exact without a screen size.
    const float expected[4][4] = {{10.25f, 60.5f, 0.25f, 0.5f}, {40.25f, 60.5f, 0.75f, 0.5f}, {10.25f, 20.5f, 0.25f, 0.75f}, {40.25f, 20.5f, 0.75f, 0.75f}};
    // The rows pair the upper edge, y 60.5, with the smaller v, 0.5, and the lower edge, y 20.5,
    // with 0.75: v grows as y falls.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ((std::vector<float>{quad[size_t(i)].x, quad[size_t(i)].y, quad[size_t(i)].u, quad[size_t(i)].v}),
                  std::vector<float>(expected[i], expected[i] + 4))
            << i;
        EXPECT_EQ(quad[size_t(i)].z, 0.0f);
        EXPECT_EQ(quad[size_t(i)].color, ColorRGBA(1, 2, 3, 4).GetUInt32());
    }
    // Two triangles that share the edge between vertices 1 and 2 and wind the same way round.
    EXPECT_EQ(Draws()[0].indices, (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));

    Draws().clear();
    draw.sourceRect = Rectf(0, 0, 1, 1);
    // A single border other than 0 is enough to switch from the quad to the grid of four rows by
    // four columns.
    draw.topBorder = 8;
    DrawGUITexture(draw);
    ASSERT_EQ(Draws().size(), 1u);
    const std::vector<GUITextureVertex>& slices = Draws()[0].vertices;
    ASSERT_EQ(slices.size(), 16u);
    // Nine slices of two triangles each: 9 * 6 = 54. Slices of zero size are still written.
    EXPECT_EQ(Draws()[0].indices.size(), 54u);
    // Rows from y1 down to y0; the top border moves row 2 to y0 + 8 and its v by 8 texels.
    EXPECT_EQ((std::vector<float>{slices[0].y, slices[4].y, slices[8].y, slices[12].y}), (std::vector<float>{60.5f, 60.5f, 28.5f, 20.5f}));
    // Eight texels of a height of 32 are 0.25, so the v of row 2 is 1 - 0.25 = 0.75. Rows 0 and 1
    // coincide because the bottom border is 0.
    EXPECT_EQ((std::vector<float>{slices[0].v, slices[4].v, slices[8].v, slices[12].v}), (std::vector<float>{0, 0, 0.75f, 1}));
    // The left and right borders are 0 as well, so the columns fall together in pairs at the two
    // edges.
    EXPECT_EQ((std::vector<float>{slices[0].x, slices[1].x, slices[2].x, slices[3].x}), (std::vector<float>{10.25f, 10.25f, 40.25f, 40.25f}));
}

TEST_F(DrawGUITextureTest, AllPassesOrOneDrawAndAPassAtTheCountIsRefusedAfterTheValuesWereWritten)
{
    Material* material = TwoPassMaterial();
    ASSERT_NE(material, nullptr);
    GUITextureDraw draw;
    draw.screenRect = Rectf(0, 0, 16, 8);
    draw.texture = m_Texture;
    draw.material = material;
    DrawGUITexture(draw);
    EXPECT_EQ(Draws().size(), 2u) << "pass -1: every pass";
    Draws().clear();
    // Passes count from 0, so 1 is the last valid one of this material.
    draw.pass = 1;
    DrawGUITexture(draw);
    EXPECT_EQ(Draws().size(), 1u);

    // A material that has never been drawn with, so the values found on it below can only come
    // from the refused draw.
    Material* fresh = TwoPassMaterial();
    Draws().clear();
    draw.material = fresh;
    // Equal to the number of passes, the first value that is out of range.
    draw.pass = 2;
    draw.cornerRadiuses = Vector4f(2, 2, 2, 2);
    ScopedLogCapture capture;
    DrawGUITexture(draw);
    EXPECT_TRUE(Draws().empty());
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Invalid pass number (2) for Graphics.DrawTexture. Material=Test/TwoPasses, npasses=2");
    EXPECT_EQ(capture.Entry(0).instanceID, fresh->GetInstanceID());
    // The refusal comes after the properties are set: nothing is drawn, yet the rectangle, radii,
    // colour flag and texture are all on the material.
    const ShaderPropertySheet& written = fresh->GetProperties();
    EXPECT_EQ(Floats(written, "_Rect", 4), (std::vector<float>{0, 0, 16, 8}));
    EXPECT_EQ(Floats(written, "_CornerRadiuses", 4), (std::vector<float>{2, 2, 2, 2}));
    EXPECT_EQ(Floats(written, "_ManualTex2SRGB", 1), (std::vector<float>{0}));
    EXPECT_NE(written.FindTextureValue(PropertyIDFromName("_MainTex")), nullptr);
    // The draw writes to the property sheet in use and not to the material's saved values, so
    // drawing does not alter what the material stores.
    EXPECT_FALSE(fresh->GetSavedProperties().m_Floats.Find(PropertyIDFromName("_ManualTex2SRGB"))) << "the saved values stay";

    // In linear colour space the shader converts the tint.
    PlayerSettings* settings = NewRegisteredObject<PlayerSettings>();
    settings->Reset();
    settings->m_ActiveColorSpace = 1;
    SetManagerAtIndex(kManagerPlayerSettings, settings);
    // Back to every pass, so this draw is not refused. The flag on the same material changes from
    // 0 to 1, showing that it is worked out again at each draw.
    draw.pass = -1;
    DrawGUITexture(draw);
    EXPECT_EQ(Floats(fresh->GetProperties(), "_ManualTex2SRGB", 1), (std::vector<float>{1}));
}

TEST_F(DrawGUITextureTest, ANullTextureOrNoMaterialLogsAndDrawsNothing)
{
    ScopedLogCapture capture;
    GUITextureDraw draw;
    draw.screenRect = Rectf(0, 0, 4, 4);
    // Texture and material are both missing here, but the one message is about the texture: it is
    // checked first and ends the call.
    DrawGUITexture(draw);
    draw.texture = m_Texture;
    DrawGUITexture(draw); // no material given and no built-in shader
    EXPECT_TRUE(Draws().empty());
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message, "DrawGUITexture: texture is null");
    EXPECT_EQ(capture.Entry(1).message, "DrawGUITexture: material is null");
}

TEST_F(DrawGUITextureTest, TheBuiltInMaterialsAreMadeOnceAndRetriedWhileTheirShaderIsMissing)
{
    // Called with neither shader present: both materials stay null, and the calls further down
    // show that this does not stop a later attempt.
    EnsureGUITextureMaterials();
    EXPECT_EQ(GetGUITextureMaterial(), nullptr);
    EXPECT_EQ(GetGUIRoundedRectMaterial(), nullptr);

    // Just one of the two shaders is added, to show that each material depends on its own shader
    // alone.
    Shader* textureShader = CreateRuntimeShader("Hidden/Internal-GUITexture", 1);
    EnsureGUITextureMaterials();
    Material* material = GetGUITextureMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetHideFlags(), 61u);
    EXPECT_EQ(GetGUITextureShader(), textureShader);
    EXPECT_EQ(GetGUIRoundedRectMaterial(), nullptr);

    Shader* roundedShader = CreateRuntimeShader("Hidden/Internal-GUIRoundedRect", 1);
    EnsureGUITextureMaterials();
    // The later call fills in the missing material and keeps the existing one, so pointers handed
    // out earlier stay valid.
    EXPECT_EQ(GetGUITextureMaterial(), material) << "made once";
    ASSERT_NE(GetGUIRoundedRectMaterial(), nullptr);
    EXPECT_EQ(GetGUIRoundedRectShader(), roundedShader);
}
TEST_F(DrawGUITextureTest, TheContentsBuiltInShadersGiveTheMaterialsAndDraw)
{
    // A local object, so the loaded shaders stay available until the end of the test, the draw
    // included.
    ScopedBuiltinShaders shaders({{79, "Internal-GUITexture"}, {80, "Internal-GUIRoundedRect"}, {81, "Sprites-Default"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    EnsureGUITextureMaterials();
    ASSERT_NE(GetGUITextureMaterial(), nullptr);
    ASSERT_NE(GetGUIRoundedRectMaterial(), nullptr);
    // The list above names the shaders without "Hidden/", while the loaded shader reports its full
    // name with that prefix.
    EXPECT_STREQ(GetGUITextureShader()->GetName(), "Hidden/Internal-GUITexture");
    EXPECT_STREQ(GetGUIRoundedRectShader()->GetName(), "Hidden/Internal-GUIRoundedRect");
    EXPECT_TRUE(GetGUITextureMaterial()->HasProperty(PropertyIDFromName("_MainTex")));
    // The null material selects the built-in one, and pass -1 asks for every pass, so a count of
    // one also shows that this shader draws in a single pass.
    DrawGUITextureWithDefaultColor(Rectf(0, 0, 8, 8), m_Texture, ColorRGBA(128, 128, 128, 128), nullptr, -1);
    EXPECT_EQ(Draws().size(), 1u);
}
} // namespace DrawGUITextureTests
