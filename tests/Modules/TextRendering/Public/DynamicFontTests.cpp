// Dynamic fonts: faces from embedded data and system files, glyph rendering,
// and the packing, growth and limit of the glyph texture.
#include <gtest/gtest.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include "Modules/TextRendering/Public/DynamicFont.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "tests/Modules/TextRendering/TextRenderingTestFonts.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

using namespace TextRendering;

namespace
{
// The texture limit override and the rebuild callback are process-wide and would carry over into
// the next test, so they are put back here, before the base class takes its objects down.
class DynamicFontTest : public ObjectModelTest
{
protected:
    void TearDown() override
    {
        SetDynamicFontTextureLimitOverrideForTests(0);
        SetFontTextureRebuiltCallback(nullptr);
        ObjectModelTest::TearDown();
    }
    // Asks for every UTF-16 unit of the text. A size of 0 stands for the font's own size, which is
    // why glyphs requested this way are later found under size 16.
    static bool Request(FontImpl& font, const std::u16string& text, int32_t size = 0, int32_t style = 0)
    {
        return RequestCharactersInTexture(font, reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), size, style,
                                          nullptr, 0, 1.0f);
    }
    // The cast is unchecked, which is right as long as the font's texture is a Texture2D, as it is
    // for the dynamic fonts made here.
    static Texture2D* TextureOf(Font& font) { return static_cast<Texture2D*>(font.GetTexturePPtr().Resolve()); }
};

// The callback is a plain function pointer and cannot carry state, so the count is kept in a
// global. A test that reads it must set it to zero first.
int gRebuildCalls = 0;
void CountRebuild(Font&)
{
    ++gRebuildCalls;
}
} // namespace

// The family name and the metrics must come from the embedded face itself, scaled from font units
// to pixels at size 16.
TEST_F(DynamicFontTest, EmbeddedFaceNamesTheFontAndGivesItsMetrics)
{
    ASSERT_TRUE(IsFreeTypeInitialized());
    Font* font = MakeDynamicTestFont();
    const FontImpl& impl = font->GetImpl();
    ASSERT_FALSE(impl.m_FontNames.empty());
    EXPECT_EQ(impl.m_FontNames[0], "DejaVu Sans");
    // DejaVu Sans: ascender 1901, height 2384 of 2048 units per EM.
    EXPECT_NEAR(impl.m_Ascent, 1901.0f * 16.0f / 2048.0f, 1.0f);
    // That is 18.625 pixels, and the ascent above is about 14.85. The tolerance of one pixel
    // leaves room for rounding to whole pixels.
    EXPECT_NEAR(font->GetLineSpacing(), 2384.0f * 16.0f / 2048.0f, 1.0f);
}

// At size 16 the region is 8 × 16 = 128, half of the starting side. The texture object must also
// have the size that the font records for itself.
TEST_F(DynamicFontTest, TextureStartsAt256WithARegionOfEightTimesTheSize)
{
    Font* font = MakeDynamicTestFont(16);
    FontImpl& impl = font->GetImpl();
    EXPECT_EQ(impl.m_TextureWidth, 256u);
    EXPECT_EQ(impl.m_TextureHeight, 256u);
    EXPECT_EQ(impl.m_RegionSize, 128u);
    EXPECT_EQ(TextureOf(*font)->GetDataWidth(), 256);
}

// Two requests share their characters, so the glyph list shows whether anything is packed twice.
// The texels are then compared with the stored rectangles.
TEST_F(DynamicFontTest, RequestedGlyphsArePackedOnceAndControlCharactersNever)
{
    Font* font = MakeDynamicTestFont();
    FontImpl& impl = font->GetImpl();
    // Five units yield two glyphs: the second A is a repeat, and the tab and the line feed draw
    // nothing.
    ASSERT_TRUE(Request(impl, u"AB\t\nA"));
    EXPECT_EQ(impl.m_CharacterRects.size(), 2u);
    EXPECT_TRUE(impl.HasCharacterInTexture('A', 0, 0, 1.0f));
    EXPECT_FALSE(impl.HasCharacterInTexture('\t', 0, 0, 1.0f));
    ASSERT_TRUE(Request(impl, u"BA"));
    EXPECT_EQ(impl.m_CharacterRects.size(), 2u);

    // Each glyph's texels sit inside its uv rectangle; nothing else is lit.
    const SharedTextureData* pixels = TextureOf(*font)->GetPixelData();
    ASSERT_NE(pixels, nullptr);
    // The stored uv height is negative, so uv.y is the larger edge and uv.y + uv.height the
    // smaller. The lower edges count as inside and the upper ones do not, so touching rectangles
    // never claim the same texel.
    auto inGlyph = [&](const CharacterInfo& g, int32_t x, int32_t y) {
        const float x0 = g.uv.x * 256.0f, x1 = (g.uv.x + g.uv.width) * 256.0f;
        const float y0 = (g.uv.y + g.uv.height) * 256.0f, y1 = g.uv.y * 256.0f;
        return float(x) >= x0 && float(x) < x1 && float(y) >= y0 && float(y) < y1;
    };
    int litInA = 0, litElsewhere = 0;
    for (int32_t y = 0; y < 256; ++y)
    {
        for (int32_t x = 0; x < 256; ++x)
        {
            // The texture has one byte per texel and rows of 256 bytes, so texel (x, y) is at y ×
            // 256 + x.
            if (pixels->data[size_t(y) * 256 + size_t(x)] == 0)
                continue;
            if (inGlyph(impl.m_CharacterRects[0], x, y))
                ++litInA;
            else if (!inGlyph(impl.m_CharacterRects[1], x, y))
                ++litElsewhere;
        }
    }
    // An empty texture would pass the check below it, so this one first shows that a glyph was
    // really drawn.
    EXPECT_GT(litInA, 20);
    EXPECT_EQ(litElsewhere, 0);
}

TEST_F(DynamicFontTest, CharactersSharingARecentSlotAreEachPacked)
{
    // 'A', U+0141 and U+0241 fall in one slot of the request's recent-index table.
    Font* font = MakeDynamicTestFont();
    FontImpl& impl = font->GetImpl();
    // The code points differ by 0x100 and share the low byte 0x41, and the text alternates them so
    // that they keep displacing each other. Trusting the slot without comparing the whole code
    // point would leave some of them unpacked.
    ASSERT_TRUE(Request(impl, u"A\u0141A\u0241\u0141A"));
    EXPECT_EQ(impl.m_CharacterRects.size(), 3u);
    for (uint32_t c : {0x41u, 0x141u, 0x241u})
        EXPECT_TRUE(impl.HasCharacterInTexture(c, 0, 0, 1.0f)) << c;
}

// Compares a glyph that is wide and flat with one that is narrow and tall. Just the wide one is
// turned in the texture, while its rectangle on screen keeps the natural shape.
TEST_F(DynamicFontTest, WideGlyphIsStoredTurnedAndFlipped)
{
    Font* font = MakeDynamicTestFont();
    FontImpl& impl = font->GetImpl();
    ASSERT_TRUE(Request(impl, u"\u2014l"));
    // The search takes a glyph index and the actual size of 16 rather than the 0 used in the
    // request, because glyphs are filed under the resolved size.
    const CharacterInfo* dash = impl.FindCharacter(impl.GetCharacterIndex(0x2014), 16, 0, 1.0f);
    const CharacterInfo* ell = impl.FindCharacter(impl.GetCharacterIndex('l'), 16, 0, 1.0f);
    ASSERT_NE(dash, nullptr);
    ASSERT_NE(ell, nullptr);
    EXPECT_TRUE(dash->flipped);
    EXPECT_FALSE(ell->flipped);
    // Stored turned: taller than wide in the texture, wider than tall on screen.
    EXPECT_GT(-dash->uv.height * 256.0f, dash->uv.width * 256.0f);
    // Heights are stored as negative numbers in both rectangles, hence the minus signs.
    EXPECT_GT(dash->vert.width, -dash->vert.height);
}

// Growing has to keep every glyph of the request usable while telling listeners a single time,
// however many steps the growth takes.
TEST_F(DynamicFontTest, FullTextureGrowsItsSmallerSideAndNotifiesOnce)
{
    gRebuildCalls = 0;
    SetFontTextureRebuiltCallback(&CountRebuild);
    Font* font = MakeDynamicTestFont(16);
    FontImpl& impl = font->GetImpl();
    // A fixed limit keeps the outcome independent of what the graphics device allows, and leaves
    // plenty of room to grow from 256.
    SetDynamicFontTextureLimitOverrideForTests(4096);
    std::u16string text;
    // Codes 33 to 126 are the 94 visible ASCII characters, which at size 60 need more room than
    // the starting texture has.
    for (char16_t c = 33; c < 127; ++c)
        text.push_back(c);
    ASSERT_TRUE(Request(impl, text, 60));
    EXPECT_GT(uint64_t(impl.m_TextureWidth) * impl.m_TextureHeight, 256u * 256u);
    // Doubling the smaller side, with the height first on a tie, gives 256 × 256, then 256 × 512,
    // then 512 × 512. The texture is therefore square or twice as tall as it is wide.
    EXPECT_TRUE(impl.m_TextureWidth == impl.m_TextureHeight || impl.m_TextureHeight == 2 * impl.m_TextureWidth);
    EXPECT_EQ(gRebuildCalls, 1);
    EXPECT_EQ(TextureOf(*font)->GetDataWidth(), int32_t(impl.m_TextureWidth));
    // Glyphs placed before a growth step must still be found after it, so the whole text is
    // checked and not just its end.
    for (char16_t c : text)
        EXPECT_TRUE(impl.HasCharacterInTexture(c, 60, 0, 1.0f)) << char(c);
}

// The limit equals the starting size, so no growth is possible. The request must report failure,
// log it once with the limit, and leave the recorded size as it was.
TEST_F(DynamicFontTest, TextureBeyondTheLimitFailsWithTheSizeMessage)
{
    Font* font = MakeDynamicTestFont(16);
    FontImpl& impl = font->GetImpl();
    SetDynamicFontTextureLimitOverrideForTests(256);
    std::u16string text;
    for (char16_t c = 33; c < 127; ++c)
        text.push_back(c);
    ScopedLogCapture capture;
    EXPECT_FALSE(Request(impl, text, 200));
    EXPECT_EQ(capture.CountContaining("Failed to update dynamic font (TestSans) texture"), 1u);
    EXPECT_EQ(capture.CountContaining("(max size 256)"), 1u);
    EXPECT_EQ(impl.m_TextureWidth, 256u);
    EXPECT_EQ(impl.m_TextureHeight, 256u);
}

// Growth is guided by an estimate, and here the estimate is far too large. The loop still has to
// end and the texture has to stay within the limit.
TEST_F(DynamicFontTest, TinyDensityStopsGrowingAtTheLimit)
{
    Font* font = MakeDynamicTestFont(16);
    FontImpl& impl = font->GetImpl();
    SetDynamicFontTextureLimitOverrideForTests(512);
    // One tiny glyph stamped this frame makes the density tiny: the estimate
    // asks for far more than the limit, and growth stops past it.
    ASSERT_TRUE(Request(impl, u".", 1));
    std::u16string text;
    for (char16_t c = 0x4E00; c < 0x4E00 + 64; ++c)
        text.push_back(c);
    // Together with the 64 code points above, this makes 126 characters at size 500, where one
    // large glyph alone can take up most of a 512 texture.
    text += u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    ScopedLogCapture capture;
    EXPECT_FALSE(Request(impl, text, 500));
    EXPECT_EQ(capture.CountContaining("(max size 512)"), 1u);
    EXPECT_LE(impl.m_TextureWidth, 512u);
    EXPECT_LE(impl.m_TextureHeight, 512u);
}

// The same letter is rendered plain, bold and under an unknown mode. The first two differ in
// width; the third must still produce a glyph.
TEST_F(DynamicFontTest, RenderGlyphEmboldensAndReportsUnknownModes)
{
    Font* font = MakeDynamicTestFont(32);
    FontImpl& impl = font->GetImpl();
    RenderedGlyph plain, bold;
    ASSERT_TRUE(RenderGlyph(impl, 'H', 32, 1.0f, 0, plain));
    const int32_t plainWidth = plain.width;
    ASSERT_TRUE(RenderGlyph(impl, 'H', 32, 1.0f, kFontStyleBold, bold));
    EXPECT_GT(bold.width, plainWidth);
    // DejaVu Sans's H advances 1540 of 2048 units per EM.
    EXPECT_NEAR(plain.advance, 1540.0f * 32.0f / 2048.0f, 1.0f);

    ScopedLogCapture capture;
    // A value outside the known modes is logged once and the glyph is rendered all the same, so
    // bad stored data does not make text disappear.
    impl.m_FontRenderingMode = 7;
    RenderedGlyph unknown;
    EXPECT_TRUE(RenderGlyph(impl, 'H', 32, 1.0f, 0, unknown));
    EXPECT_EQ(capture.CountContaining("Unknown font rendering mode."), 1u);
    EXPECT_NE(unknown.bitmap, nullptr);
}

// The style argument is 0, so the bold bit of the face that comes back can only have come from the
// word in the name.
TEST_F(DynamicFontTest, BoldNameIsRetriedWithoutTheWordAndWithTheBoldBit)
{
    Font* font = MakeDynamicTestFont();
    FontImpl& impl = font->GetImpl();
    impl.m_FontNames.clear();
    // The full name is not the face's family name. The search has to drop the last word, look for
    // the shorter family and ask for its bold face.
    impl.m_FontNames.push_back(core::string("DejaVu Sans Bold"));
    FT_Face face = FindFaceForCharacter(impl, 0, 'A');
    ASSERT_NE(face, nullptr);
    EXPECT_STREQ(face->family_name, "DejaVu Sans");
    EXPECT_NE(face->style_flags & FT_STYLE_FLAG_BOLD, 0);
}

// A failed parse must not leave the font without faces: the names are the second source, and the
// lookup at the end has to succeed through them.
TEST_F(DynamicFontTest, BadEmbeddedDataLogsAndFallsBackToNames)
{
    Font* font = NewRegisteredObject<Font>();
    font->Reset();
    font->SetFontSize(16);
    FontImpl& impl = font->GetImpl();
    // The font must be dynamic before it is woken, because opening the embedded data belongs to
    // loading a dynamic font.
    impl.m_ConvertCase = kDynamicFontConvertCase;
    // Bytes that no font format matches, put in place before loading so that the parser meets them
    // there.
    for (char c : std::string("not a font file"))
        impl.m_FontData.push_back(c);
    impl.m_FontNames.push_back(core::string("DejaVu Sans"));
    ScopedLogCapture capture;
    font->AwakeFromLoad(1);
    EXPECT_EQ(capture.CountContaining("Failed to load font from memory"), 1u);
    EXPECT_NE(FindFaceForCharacter(impl, 0, 'A'), nullptr);
}
