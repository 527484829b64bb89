// What a style measures through the cached text meshes: the font's
// fallbacks, the line height, content sizes with padding, fixed sizes and
// images, the word-wrapped width range and the cursor questions.
#include <gtest/gtest.h>
#include <string>
#include "Modules/IMGUI/GUIContent.h"
#include "Modules/IMGUI/GUIStyleText.h"
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Modules/ModuleList.h"
#include "tests/Modules/IMGUI/GUILayoutPassState.h"
#include "tests/Modules/TextRendering/TextRenderingTestFonts.h"
#include "tests/Support/BuiltinShaderFiles.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace GUIStyleTextTests
{
using namespace IMGUI;

// The fixed test font: size 10, line spacing 12, glyphs 10 wide, the space 5.
struct GUIStyleTextTest : ObjectModelTest
{
    // The text module has to run before the font is made, and the style names its font by instance
    // ID, so the font must exist before the style is filled in.
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        TextRenderingModuleStartup();
        font = MakeFixedTestFont();
        style.m_Font = font->GetInstanceID();
        state = MakeLayoutPassGUIState();
    }
    void TearDown() override
    {
        // Undoes SetUp backwards: the state goes first, then the fonts kept outside the fixture,
        // which could otherwise carry a default font set by one test into the next, and the text
        // module and objects last.
        state.reset();
        ResetGUIStyleFonts();
        TextRenderingModuleShutdown();
        ObjectModelTest::TearDown();
    }
    // Copies the string unit by unit because content.text holds uint16_t, a different type from
    // char16_t. The image is an instance ID, 0 for none.
    static GUIContent Text(const std::u16string& text, int32_t image = 0)
    {
        GUIContent content;
        for (char16_t c : text)
            content.text.push_back(uint16_t(c));
        content.image = image;
        return content;
    }
    int32_t Image(int32_t width, int32_t height)
    {
        Texture2D* texture = NewTexture2DObject(0, kMemTexture);
        EXPECT_TRUE(texture->InitializeStorage(width, height, kTexFormatRGBA32, 0, 1, 1));
        return texture->GetInstanceID();
    }
    // Measures with a style that has nothing but the font set, so padding or fixed sides put into
    // the member style do not enter. Tests build their expected heights from this instead of a
    // written-down number.
    Vector2f TextSize(const std::u16string& text)
    {
        GUIStyle plain;
        plain.m_Font = style.m_Font;
        return CalcGUIStyleSize(plain, *state, Text(text));
    }
    TextRendering::Font* font = nullptr;
    GUIStyle style;
    std::unique_ptr<GUIState> state;
};

TEST_F(GUIStyleTextTest, FontFallsBackToTheDefaultFontThenLogsWithoutBuiltinFont)
{
    TextRendering::Font* other = MakeFixedTestFont();
    GUIStyle unset;
    SetGUIDefaultFont(other->GetInstanceID());
    EXPECT_EQ(GetGUIStyleFont(style), font);
    EXPECT_EQ(GetGUIStyleFont(unset), other);

    // With the default cleared and no builtin resources set up here, the search ends empty, and
    // the measures answer zero instead of failing.
    SetGUIDefaultFont(0);
    ScopedLogCapture capture;
    EXPECT_EQ(GetGUIStyleFont(unset), nullptr);
    EXPECT_EQ(GetGUIStyleLineHeight(unset), 0.0f);
    EXPECT_EQ(CalcGUIStyleSize(unset, *state, Text(u"ABC")), Vector2f(0.0f, 0.0f));
    bool logged = false;
    for (size_t i = 0; i < capture.Count(); ++i)
        logged |= capture.Entry(i).message == "Couldn't load default font or font material!";
    EXPECT_TRUE(logged);
}

TEST_F(GUIStyleTextTest, WithoutStyleAndDefaultFontsTheBuiltinFontMeasures)
{
    ScopedBuiltinShaders resources({{17, "Internal-ErrorShader"}}, ReadGameDefaultResourceObjects());
    ASSERT_TRUE(resources.IsReady()) << resources.Error();
    GUIStyle unset;
    Object* builtin = GetGUIStyleFont(unset);
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(builtin, TextRendering::GetDefaultFont());
    EXPECT_EQ(GetGUIStyleFont(unset), builtin) << "remembered once found";
    EXPECT_GT(CalcGUIStyleSize(unset, *state, Text(u"ABC")).x, 0.0f);
}

TEST_F(GUIStyleTextTest, LineHeightScalesTheFontsSpacingBySizeUpTo500)
{
    // Sizes of 0 or below take the font's own size 10 and its spacing 12. Others scale it: 20
    // gives 12 * 20 / 10 = 24, 5 gives 6, and 1000 is cut to 500, which gives 600 and not 1200.
    const struct
    {
        int32_t styleSize;
        float expected;
    } cases[] = {{0, 12.0f}, {-3, 12.0f}, {20, 24.0f}, {5, 6.0f}, {1000, 600.0f}};
    for (const auto& c : cases)
    {
        style.m_FontSize = c.styleSize;
        EXPECT_FLOAT_EQ(GetGUIStyleLineHeight(style), c.expected) << c.styleSize;
    }
}

TEST_F(GUIStyleTextTest, SizeAddsPaddingAndKeepsFixedSidesAndImages)
{
    ScopedLogCapture capture;
    const Vector2f text = TextSize(u"ABC");
    EXPECT_EQ(capture.Count(), 0u) << "a style without a size asks no size override of a fixed-glyph font";
    ASSERT_EQ(text.x, 30.0f);
    ASSERT_GT(text.y, 0.0f);
    // The first two offsets add 5 to the width, the last two 9 to the height.
    style.m_Padding = RectOffset{2, 3, 4, 5};
    const int32_t image = Image(16, 40);
    const struct
    {
        // A side above 0 replaces the measured one whole, padding included: 100 stays 100, not
        // 105.
        float fixedWidth, fixedHeight;
        // 0 puts the image beside the text, 1 above it, 2 leaves out the text and 3 the image.
        int32_t imagePosition;
        bool withImage;
        // A limit of 0 means none, and limits apply before the padding. For the 16 x 40 image, a
        // height of 20 gives a width of 8; a width of 38 less the text's 30 also leaves 8, so the
        // height drops to 20.
        Vector2f maximum;
        Vector2f expected;
    } cases[] = {
        {0, 0, 0, false, {0, 0}, {35, text.y + 9}},
        {100, 20, 0, false, {0, 0}, {100, 20}},
        {100, 0, 0, false, {0, 0}, {100, text.y + 9}},
        {0, 0, 0, true, {0, 0}, {30 + 16 + 5, 40 + 9}},
        {0, 0, 1, true, {0, 0}, {30 + 5, text.y + 40 + 9}},
        {0, 0, 2, true, {0, 0}, {16 + 5, 40 + 9}},
        {0, 0, 3, true, {0, 0}, {35, text.y + 9}},
        // A height limit scales the image beside the text; a narrower
        // width limit shrinks it to the width the text leaves.
        {0, 0, 0, true, {0, 20}, {30 + 8 + 5, std::max(20.0f, text.y) + 9}},
        {0, 0, 0, true, {38, 0}, {30 + 8 + 5, 20 + 9}},
        // Above the text, a height limit leaves the image what the text does not take.
        {0, 0, 1, true, {0, text.y + 20}, {30 + 5, text.y + 20 + 9}},
    };
    for (const auto& c : cases)
    {
        style.m_FixedWidth = c.fixedWidth;
        style.m_FixedHeight = c.fixedHeight;
        style.m_ImagePosition = c.imagePosition;
        const Vector2f size = CalcGUIStyleSize(style, *state, Text(u"ABC", c.withImage ? image : 0), c.maximum);
        EXPECT_FLOAT_EQ(size.x, c.expected.x) << c.fixedWidth << " " << c.imagePosition << " " << c.maximum.x << "x" << c.maximum.y;
        EXPECT_FLOAT_EQ(size.y, c.expected.y) << c.fixedWidth << " " << c.imagePosition << " " << c.maximum.x << "x" << c.maximum.y;
    }
    style.m_FixedWidth = style.m_FixedHeight = 0.0f;
    style.m_ImagePosition = 0;
    EXPECT_EQ(CalcGUIStyleSize(style, *state, GUIContent()), Vector2f(5.0f, 12.0f + 9.0f)) << "empty content is one line high";
}

TEST_F(GUIStyleTextTest, WidthRangeOfWrappedTextStartsAt32AndImagesWidenIt)
{
    // Twenty glyphs without a space are 200 wide and offer no break between words, yet the wrapped
    // minimum is 32, so it does not follow from the longest word.
    const std::u16string text(20, u'A');
    style.m_Padding = RectOffset{2, 3, 0, 0};
    const int32_t image = Image(50, 10);
    const struct
    {
        bool wordWrap;
        int32_t imagePosition;
        bool withImage;
        // Smallest and largest width, each with 5 of padding. Beside the text the 50 wide image is
        // added to both, 32 + 50 and 200 + 50; above it the wider of the two counts, 50 and 200.
        Vector2f expected;
    } cases[] = {
        {true, 0, false, {32 + 5, 200 + 5}},   {false, 0, false, {200 + 5, 200 + 5}}, {true, 0, true, {82 + 5, 250 + 5}},
        {true, 1, true, {50 + 5, 200 + 5}},    {true, 2, true, {50 + 5, 50 + 5}},     {true, 3, true, {32 + 5, 200 + 5}},
    };
    for (const auto& c : cases)
    {
        style.m_WordWrap = c.wordWrap;
        style.m_ImagePosition = c.imagePosition;
        EXPECT_EQ(CalcGUIStyleMinMaxWidth(style, *state, Text(text, c.withImage ? image : 0)), c.expected)
            << c.wordWrap << " " << c.imagePosition << " " << c.withImage;
    }
    // A fixed width answers both ends and takes no padding on top.
    style.m_FixedWidth = 70.0f;
    EXPECT_EQ(CalcGUIStyleMinMaxWidth(style, *state, Text(text)), Vector2f(70.0f, 70.0f));
}

TEST_F(GUIStyleTextTest, HeightWrapsAtTheWidthLessPaddingAndMeasuresOnce)
{
    // Measured before the flush, because this call caches a layout too and would spoil the count
    // below.
    const float line = TextSize(u"AAAA").y;
    style.m_Padding = RectOffset{5, 5, 1, 2};
    style.m_WordWrap = true;
    TextRendering::TextMeshGenerator::Flush();
    // Padding takes 10 off the width. The text needs 40 + 5 + 40 = 85, so it fits into 190 on one
    // line but not into 50, where one word of 40 fits.
    EXPECT_FLOAT_EQ(CalcGUIStyleHeight(style, *state, Text(u"AAAA AAAA"), 200.0f), line + 3.0f);
    const float wrapped = CalcGUIStyleHeight(style, *state, Text(u"AAAA AAAA"), 60.0f);
    EXPECT_GT(wrapped, line + 3.0f);
    EXPECT_FLOAT_EQ(CalcGUIStyleHeight(style, *state, Text(u"AAAA AAAA"), 60.0f), wrapped);
    EXPECT_EQ(TextRendering::TextMeshGenerator::GetCacheSize(), 2u) << "a repeated measure reuses its cached layout";
    style.m_FixedHeight = 33.0f;
    EXPECT_EQ(CalcGUIStyleHeight(style, *state, Text(u"AAAA AAAA"), 60.0f), 33.0f);
}

TEST_F(GUIStyleTextTest, CursorQuestionsWorkInThePaddedRectWithTheContentAndClipOffsets)
{
    style.m_Padding = RectOffset{2, 0, 3, 0};
    style.m_ContentOffset = Vector2f(1.0f, 0.0f);
    style.m_ClipOffset = Vector2f(0.0f, 4.0f);
    const Rectf rect(10.0f, 20.0f, 200.0f, 30.0f);
    const GUIContent content = Text(u"ABCD");
    const Vector2f start = GetGUICursorPixelPosition(style, *state, rect, content, 0);
    EXPECT_FLOAT_EQ(start.x, 10.0f + 2.0f + 1.0f);
    const Vector2f second = GetGUICursorPixelPosition(style, *state, rect, content, 2);
    EXPECT_FLOAT_EQ(second.x - start.x, 20.0f);
    // One pixel into the glyph keeps the point off the boundary between two characters.
    EXPECT_EQ(GetGUICursorStringIndex(style, *state, rect, content, second + Vector2f(1.0f, 1.0f)), 2);
    // The first index is included and the last is not: 1 to 3 of ABCD is BC.
    EXPECT_EQ(GetGUISelectedRenderedText(style, *state, rect, content, 1, 3), "BC");
    EXPECT_EQ(GetGUICursorPixelPosition(style, *state, rect, GUIContent(), 0), Vector2f(0.0f, 0.0f)) << "no text, no generator";
}
} // namespace GUIStyleTextTests
