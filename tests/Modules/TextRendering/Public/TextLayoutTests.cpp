// The layout engine and the script-facing generator over a fixed monospace
// font (advance 10, space 5, ascent 8, descent -2, line spacing 12) and the
// dynamic DejaVu Sans.
#include <gtest/gtest.h>
#include <climits>
#include <string>
#include <vector>
#include "Modules/TextRendering/Public/TextGenerator.h"
#include "Modules/TextRendering/Public/TextLayout.h"
#include "Runtime/Graphics/Texture2D.h"
#include "tests/Modules/TextRendering/TextRenderingTestFonts.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

using namespace TextRendering;

namespace
{
class TextLayoutTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Font = MakeFixedTestFont();
    }

    struct Laid
    {
        bool ok;
        dynamic_array<TextVertex> vertices{kMemTempAlloc};
        dynamic_array<Vector2f> cursors{kMemTempAlloc};
        dynamic_array<int32_t> hidden{kMemTempAlloc};
        dynamic_array<RichTextTag> tags{kMemTempAlloc};
        dynamic_array<Rectf> links{kMemTempAlloc};
        size_t lines = 0;
        Rectf rect;
    };

    Laid Layout(const std::u16string& text, float width = 0.0f, bool richText = false, float scale = 1.0f)
    {
        TextLayoutSettings settings;
        settings.font = &m_Font->GetImpl();
        settings.extentsWidth = width;
        settings.richText = richText;
        settings.scaleFactor = scale;
        Laid out;
        TextLayout layout(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), settings, out.vertices, kMemTempAlloc);
        layout.Prepare();
        out.ok = layout.Run();
        out.cursors.insert(out.cursors.end(), layout.GetCursors().data(), layout.GetCursors().size());
        out.hidden.insert(out.hidden.end(), layout.GetHiddenCharacters().data(), layout.GetHiddenCharacters().size());
        out.tags.insert(out.tags.end(), layout.GetTags().data(), layout.GetTags().size());
        const dynamic_array<Rectf> links = layout.GetLinkRects();
        out.links.insert(out.links.end(), links.data(), links.size());
        out.lines = layout.GetLines().size();
        out.rect = layout.GetRect();
        return out;
    }

    Font* m_Font = nullptr;
};
} // namespace

TEST_F(TextLayoutTest, StringLevelCases)
{
    struct Case
    {
        const char* what;
        std::u16string text;
        float width;
        bool richText;
        bool ok;
        size_t lines;
        size_t hidden;
        size_t tags;
    } const cases[] = {
        {"an empty text is one line", u"", 0.0f, false, true, 1, 0, 0},
        {"a word longer than the width breaks before the overflow", u"ABCDEFG", 35.0f, false, false, 3, 0, 0},
        {"two words wrap at the second", u"AB  CD", 45.0f, false, true, 2, 0, 0},
        {"b closed by i shows its tags", u"<b>A</i>", 0.0f, true, true, 1, 0, 0},
        {"a tag-like unknown name turns rich text off", u"<b>A</b><width>", 0.0f, true, true, 1, 0, 0},
        {"balanced tags hide their characters", u"<b>A</b>", 0.0f, true, true, 1, 7, 2},
        {"an a tag and a closing color tag balance", u"<a>A</color>", 0.0f, true, true, 1, 11, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Laid laid = Layout(c.text, c.width, c.richText);
        EXPECT_EQ(laid.ok, c.ok);
        EXPECT_EQ(laid.lines, c.lines);
        EXPECT_EQ(laid.hidden.size(), c.hidden);
        EXPECT_EQ(laid.tags.size(), c.tags);
        EXPECT_EQ(laid.cursors.size(), c.text.size() + 1);
        EXPECT_EQ(laid.vertices.size(), 4 * (c.text.size() + 1));
    }
}

TEST_F(TextLayoutTest, PenPositions)
{
    // A tab at 0 (tab size 4, space 5) moves the pen to 20.
    const Laid tab = Layout(u"\tA");
    EXPECT_EQ(tab.cursors[1].x, 20.0f);
    // A word moved to the next line starts at 0, one line spacing down.
    const Laid wrapped = Layout(u"AB CD", 35.0f);
    EXPECT_EQ(wrapped.cursors[3].x, 0.0f);
    EXPECT_EQ(wrapped.cursors[3].y - wrapped.cursors[0].y, 12.0f);
    EXPECT_EQ(wrapped.rect, Rectf(0.0f, 0.0f, 25.0f, 22.0f));
}

TEST_F(TextLayoutTest, EachWrappedLineIsShiftedByItsAlignmentAndStackedBelowTheLast)
{
    // "AA AA AA" at 25 pixels: three lines of two 8 x 10 glyphs at pen steps of 10. A line's
    // shift centres it or puts its right end at 0, measured from its pens or its glyphs' edges.
    struct Case
    {
        int32_t alignment;
        bool alignByGeometry;
        float firstX;
    } const cases[] = {{0, false, 0.0f}, {1, false, -10.0f}, {2, false, -20.0f}, {1, true, -9.0f}, {2, true, -18.0f}};
    const std::u16string text = u"AA AA AA";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "alignment " << c.alignment << (c.alignByGeometry ? " by geometry" : ""));
        TextLayoutSettings settings;
        settings.font = &m_Font->GetImpl();
        settings.extentsWidth = 25.0f;
        settings.alignment = c.alignment;
        settings.alignByGeometry = c.alignByGeometry;
        dynamic_array<TextVertex> vertices(kMemTempAlloc);
        TextLayout layout(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), settings, vertices, kMemTempAlloc);
        layout.Prepare();
        ASSERT_TRUE(layout.Run());
        ASSERT_EQ(layout.GetLines().size(), 3u);
        const dynamic_array<Vector2f>& cursors = layout.GetCursors();
        for (size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
        {
            SCOPED_TRACE(i);
            const float x = c.firstX + (i % 3 == 1 ? 10.0f : 0.0f);
            const float top = 12.0f * float(i / 3);
            EXPECT_EQ(cursors[i], Vector2f(x, top));
            const TextVertex* q = &vertices[4 * i];
            EXPECT_EQ(q[0].x, x);
            EXPECT_EQ(q[1].x, x + 8.0f);
            EXPECT_EQ(q[0].y, top);
            EXPECT_EQ(q[2].y, top + 10.0f);
        }
        EXPECT_EQ(layout.GetRect().height, 34.0f);
    }
}

TEST_F(TextLayoutTest, UnpaddedGlyphQuadsGrowByHalfATexelOnEveryLine)
{
    // Without padding, each quad of the 8 × 10 glyph (baseline offsets -8 and 2)
    // grows by half a pixel and its uv by half a texel of the 64 × 32 texture.
    FontImpl& impl = m_Font->GetImpl();
    impl.m_CharacterPadding = 0;
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    ASSERT_TRUE(texture->InitializeStorage(64, 32, kTexFormatAlpha8, 0, 1, 1));
    m_Font->SetTexture(PPtr<Texture>(texture));
    const Laid laid = Layout(u"AA AA", 25.0f);
    ASSERT_EQ(laid.lines, 2u);
    const float penX[] = {0.0f, 10.0f, 0.0f, 0.0f, 10.0f};
    const float baseline[] = {8.0f, 8.0f, 8.0f, 20.0f, 20.0f};
    for (size_t c : {0u, 1u, 3u, 4u})
    {
        SCOPED_TRACE(c);
        const TextVertex* q = &laid.vertices[4 * c];
        EXPECT_EQ(q[0].x, penX[c] - 0.5f);
        EXPECT_EQ(q[1].x, penX[c] + 8.5f);
        EXPECT_EQ(q[0].y, baseline[c] - 8.5f);
        EXPECT_EQ(q[2].y, baseline[c] + 2.5f);
        EXPECT_EQ(q[3].u, -0.5f / 64.0f);
        EXPECT_EQ(q[1].u, -0.5f / 64.0f + (0.1f + 1.0f / 64.0f));
        EXPECT_EQ(q[2].v, -0.5f / 32.0f);
        EXPECT_EQ(q[0].v, -0.5f / 32.0f + (0.1f + 1.0f / 32.0f));
    }
    // With padding the quads keep the glyph's own rectangle.
    impl.m_CharacterPadding = 1;
    const Laid padded = Layout(u"AA AA", 25.0f);
    EXPECT_EQ(padded.vertices[12].x, 0.0f);
    EXPECT_EQ(padded.vertices[13].x, 8.0f);
    EXPECT_EQ(padded.vertices[12].y, 12.0f);
}

TEST_F(TextLayoutTest, RegroupingOrdersGlyphsByMaterialAndDropsTheRest)
{
    const std::u16string text = u"A<material=2>B</material>C D";
    TextLayoutSettings settings;
    settings.font = &m_Font->GetImpl();
    settings.richText = true;
    dynamic_array<TextVertex> vertices(kMemTempAlloc);
    TextLayout layout(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), settings, vertices, kMemTempAlloc);
    layout.Prepare();
    ASSERT_TRUE(layout.Run());
    const dynamic_array<int32_t> counts = layout.GetMaterialCounts();
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts[0], 3);
    EXPECT_EQ(counts[1], 0);
    EXPECT_EQ(counts[2], 1);
    layout.RegroupByMaterial();
    // A, C and D (material 0) at pens 0, 20 and 35, then B (material 2) at 10.
    ASSERT_EQ(vertices.size(), 16u);
    const float left[] = {0.0f, 20.0f, 35.0f, 10.0f};
    for (size_t q = 0; q < 4; ++q)
    {
        EXPECT_EQ(vertices[4 * q].x, left[q]) << q;
        EXPECT_EQ(vertices[4 * q + 1].x, left[q] + 8.0f) << q;
    }
}

TEST_F(TextLayoutTest, CursorsFollowTheAscentAtANegativeSize)
{
    // At size -1 the cursors' top is the pen less 8 × -1 / 10, rounded: 1,
    // then the line (its height from size 0) moves down by the ascent, 8.
    TextLayoutSettings settings;
    settings.font = &m_Font->GetImpl();
    settings.fontSize = -1;
    const std::u16string text = u"A";
    dynamic_array<TextVertex> vertices(kMemTempAlloc);
    TextLayout layout(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), settings, vertices, kMemTempAlloc);
    layout.Prepare();
    layout.Run();
    ASSERT_EQ(layout.GetCursors().size(), 2u);
    EXPECT_EQ(layout.GetCursors()[0].y, 9.0f);
}

TEST_F(TextLayoutTest, KerningAppliesAcrossASpace)
{
    m_Font->GetImpl().m_KerningValues.push_back(KerningPair{'A', 'V', -2.0f});
    const Laid laid = Layout(u"A V");
    // V's quad starts at 10 + 5 - 2.
    EXPECT_EQ(laid.vertices[8].x, 13.0f);
}

TEST_F(TextLayoutTest, TagValues)
{
    const Laid size0 = Layout(u"<size=0>A</size>", 0.0f, true, 2.0f);
    ASSERT_EQ(size0.tags.size(), 2u);
    EXPECT_EQ(size0.tags[0].size, 20);

    ScopedLogCapture capture;
    const Laid material = Layout(u"<material=9>A</material>", 0.0f, true);
    EXPECT_EQ(capture.CountContaining("Only 8 materials are allowed per TextMesh."), 1u);
    ASSERT_EQ(material.tags.size(), 2u);
    EXPECT_EQ(material.tags[0].material, 0);

    // Values saturate at the int range instead of overflowing.
    const Laid huge = Layout(u"<size=99999999999>A</size>", 0.0f, true, 4.0f);
    ASSERT_EQ(huge.tags.size(), 2u);
    EXPECT_EQ(huge.tags[0].size, INT_MAX);
    EXPECT_EQ(SaturatingStringToInt("-99999999999999999999999"), INT_MIN);

    const Laid red = Layout(u"<color=red>A</color>", 0.0f, true);
    EXPECT_EQ(red.vertices[4 * 11].color.r, 255);
    EXPECT_EQ(red.vertices[4 * 11].color.g, 0);
}

TEST_F(TextLayoutTest, QuadTagDrawsItsRectangleAndHidesTheRest)
{
    const std::u16string text = u"<quad size=20 width=2 height=1>";
    const Laid laid = Layout(text, 0.0f, true);
    ASSERT_EQ(laid.tags.size(), 2u);
    const TextVertex& tl = laid.vertices[0];
    const TextVertex& br = laid.vertices[2];
    EXPECT_EQ(br.x - tl.x, 40.0f);
    EXPECT_EQ(br.y - tl.y, 20.0f);
    EXPECT_EQ(laid.hidden.size(), text.size() - 1);
}

TEST_F(TextLayoutTest, GeneratorCases)
{
    TextGenerator generator;
    uint32_t error = 0;
    EXPECT_FALSE(generator.Populate("A", nullptr, TextGenerationSettings(), error));
    EXPECT_EQ(error, kFontErrorNoFont);
    EXPECT_EQ(generator.GetCharacterCount(), 0);

    TextGenerationSettings settings;
    settings.generationExtents = Vector2f(100.0f, 100.0f);
    ASSERT_TRUE(generator.Populate("", m_Font, settings, error));
    EXPECT_EQ(generator.GetLineCount(), 1);
    EXPECT_EQ(generator.GetCharacterCount(), 1);
    EXPECT_TRUE(generator.GetVertices().empty());

    // A fixed font asked for another size reports it.
    settings.fontSize = 20;
    generator.Populate("A", m_Font, settings, error);
    EXPECT_EQ(error, kFontErrorSizeOnFixedFont);

    // A successful pass keeps only visible glyphs; a forced break keeps all.
    settings.fontSize = 0;
    ASSERT_TRUE(generator.Populate("A B", m_Font, settings, error));
    EXPECT_EQ(generator.GetVertices().size(), 8u);
    settings.generationExtents = Vector2f(25.0f, 100.0f);
    ASSERT_TRUE(generator.Populate("ABCD", m_Font, settings, error));
    EXPECT_EQ(generator.GetVertices().size(), 20u);
}

TEST_F(TextLayoutTest, AnchorMiddleCentreCentresTheBlock)
{
    TextGenerator generator;
    TextGenerationSettings settings;
    settings.generationExtents = Vector2f(100.0f, 100.0f);
    settings.textAnchor = 4;
    settings.pivot = Vector2f(0.5f, 0.5f);
    uint32_t error = 0;
    ASSERT_TRUE(generator.Populate("AB", m_Font, settings, error));
    const dynamic_array<UIVertex>& v = generator.GetVertices();
    ASSERT_EQ(v.size(), 8u);
    // 20 wide, centred on x 0; the line's 10-pixel box centred on y 0.
    EXPECT_EQ(v[0].position.x, -10.0f);
    EXPECT_EQ(v[5].position.x + 2.0f, 10.0f);
    EXPECT_EQ(v[0].position.y, 5.0f);
}

TEST_F(TextLayoutTest, BestFitFindsTheLargestSizeThatFits)
{
    Font* font = MakeDynamicTestFont(16);
    TextGenerator generator;
    TextGenerationSettings settings;
    settings.generationExtents = Vector2f(120.0f, 200.0f);
    settings.resizeTextForBestFit = true;
    settings.resizeTextMinSize = 4;
    settings.resizeTextMaxSize = 200;
    uint32_t error = 0;
    ASSERT_TRUE(generator.Populate("Quarn", font, settings, error));
    const int32_t best = generator.GetFontSizeUsedForBestFit();
    EXPECT_GT(best, 4);
    EXPECT_LT(best, 200);
    // One size larger breaks the word.
    TextLayoutSettings check;
    check.font = &font->GetImpl();
    check.fontSize = best + 1;
    check.extentsWidth = 120.0001f;
    check.extentsHeight = 200.0001f;
    const std::u16string text = u"Quarn";
    dynamic_array<TextVertex> vertices(kMemTempAlloc);
    TextLayout tooLarge(reinterpret_cast<const uint16_t*>(text.data()), 5, check, vertices, kMemTempAlloc);
    tooLarge.Prepare();
    EXPECT_FALSE(tooLarge.Run());

    // Both overflows switch best fit off.
    settings.horizontalOverflow = settings.verticalOverflow = 1;
    settings.fontSize = 30;
    ASSERT_TRUE(generator.Populate("Quarn", font, settings, error));
    EXPECT_EQ(generator.GetFontSizeUsedForBestFit(), 30);
}

// A link's rectangles: one per line it spans, from its first character's
// cursor to its last one's advance, a line high.
TEST_F(TextLayoutTest, LinkRectsSplitAtLineBreaks)
{
    const Laid one = Layout(u"x <a href=q>ab</a>", 0.0f, true);
    ASSERT_EQ(one.links.size(), 1u);
    EXPECT_EQ(one.links[0], Rectf(15.0f, one.links[0].y, 20.0f, 12.0f));

    const Laid wrapped = Layout(u"<a href=q>ab cd</a>", 35.0f, true);
    ASSERT_EQ(wrapped.lines, 2u);
    ASSERT_EQ(wrapped.links.size(), 2u);
    // The space that ends the first line belongs to the link; lines grow downwards.
    EXPECT_EQ(wrapped.links[0], Rectf(0.0f, 0.0f, 25.0f, 12.0f));
    EXPECT_EQ(wrapped.links[1], Rectf(0.0f, 12.0f, 20.0f, 12.0f));
}

// Formats that change from run to run: each character keeps its own format's
// glyph, kerning reaches across a tag, and each line's height follows its own
// largest size.
TEST_F(TextLayoutTest, EachRunOfOneFormatKeepsItsGlyphsKerningAndLineHeights)
{
    TextLayoutSettings settings;
    settings.richText = true;
    const auto quadWidth = [](const Laid& laid, size_t c) { return laid.vertices[4 * c + 1].x - laid.vertices[4 * c].x; };
    m_Font = MakeDynamicTestFont(16);
    const float wide = quadWidth(Layout(u"<size=32>W</size>", 0.0f, true), 9);
    const float narrow = quadWidth(Layout(u"W", 0.0f, true), 0);
    ASSERT_NE(wide, narrow);
    // W at 9, 17 and 27: the same character in the same cache slot at two sizes.
    const Laid alternating = Layout(u"<size=32>W</size>W<size=32>W</size>", 0.0f, true);
    EXPECT_EQ(quadWidth(alternating, 9), wide);
    EXPECT_EQ(quadWidth(alternating, 17), narrow);
    EXPECT_EQ(quadWidth(alternating, 27), wide);

    m_Font = MakeFixedTestFont();
    m_Font->GetImpl().m_KerningValues.push_back(KerningPair{'A', 'V', -2.0f});
    // V (at 12) follows A by its advance of 10 less the pair's 2.
    EXPECT_EQ(Layout(u"A<color=red>V</color>", 0.0f, true).vertices[4 * 12].x, 8.0f);

    // Sizes 20, 10, 20: ascents 16, 8, 16 below line tops 0, 22 (16 + 2 + 8 - -4) and 36 (30 + 4 + 16 - -2 - 16).
    const std::u16string text = u"<size=20>A</size>\nA\n<size=20>A</size>";
    dynamic_array<TextVertex> vertices(kMemTempAlloc);
    settings.font = &m_Font->GetImpl();
    TextLayout layout(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), settings, vertices, kMemTempAlloc);
    layout.Prepare();
    ASSERT_TRUE(layout.Run());
    ASSERT_EQ(layout.GetLines().size(), 3u);
    const float tops[] = {0.0f, 22.0f, 36.0f};
    for (size_t line = 0; line < 3; ++line)
        EXPECT_EQ(layout.GetLines()[line].topY, tops[line]) << line;
}

TEST_F(TextLayoutTest, EveryCharacterGetsItsCursorAdvanceAndLineWhateverItsMemoryHeldBefore)
{
    // Glyphs, spaces, a tab, a line feed, hidden tag characters, a quad, a size change and a wrap.
    const std::u16string text = u"<b>AB</b>\tC <quad width=2 height=1>xyz\n<size=20>D</size> EFG HIJ";
    struct Record
    {
        std::vector<float> values;
        size_t lines = 0;
    };
    const auto layOut = [&](const std::u16string& what) {
        TextLayoutSettings settings;
        settings.font = &m_Font->GetImpl();
        settings.richText = true;
        settings.extentsWidth = 60.0f;
        dynamic_array<TextVertex> vertices(kMemTempAlloc);
        TextLayout layout(reinterpret_cast<const uint16_t*>(what.data()), int32_t(what.size()), settings, vertices, kMemTempAlloc);
        layout.Prepare();
        layout.Run();
        Record record;
        for (const Vector2f& cursor : layout.GetCursors())
            record.values.insert(record.values.end(), {cursor.x, cursor.y});
        record.values.insert(record.values.end(), layout.GetAdvances().begin(), layout.GetAdvances().end());
        for (const TextLine& line : layout.GetLines())
            record.values.insert(record.values.end(), {float(line.startCharIdx), float(line.height), line.topY, line.leading});
        record.lines = layout.GetLines().size();
        return record;
    };
    // The memory a pass takes holds the values of one of two passes that differ in every character.
    layOut(std::u16string(400, u'W') + u"<size=40>" + std::u16string(400, u'W'));
    const Record afterWide = layOut(text);
    layOut(std::u16string(400, u'i') + u"<size=12>" + std::u16string(400, u' '));
    const Record afterNarrow = layOut(text);
    ASSERT_EQ(afterWide.lines, 4u);
    ASSERT_EQ(afterWide.values.size(), 3 * (text.size() + 1) + 4 * afterWide.lines);
    EXPECT_EQ(afterWide.values, afterNarrow.values);
}
