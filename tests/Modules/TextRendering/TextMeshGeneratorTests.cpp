// The cache of text meshes: matching, collection by frame age, cursor
// lookups and the fixed-font override warning.
#include <gtest/gtest.h>
#include <string>
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "tests/Modules/TextRendering/TextRenderingTestFonts.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

using namespace TextRendering;

namespace
{
// Tests share one static cache, so it is flushed before and after each of them; a leftover "Hello"
// would otherwise change the counts.
class TextMeshGeneratorTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Font = MakeFixedTestFont();
        TextMeshGenerator::Flush();
    }
    void TearDown() override
    {
        TextMeshGenerator::Flush();
        ObjectModelTest::TearDown();
    }
    // Omitting the settings asks for the defaults, the baseline that the other requests are
    // compared with. The cache keeps the generator, so callers don't free it.
    TextMeshGeneratorImpl* Get(const std::u16string& text, const TextMeshSettings& settings = TextMeshSettings())
    {
        return TextMeshGenerator::Get(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), &m_Font->GetImpl(),
                                      settings);
    }
    Font* m_Font = nullptr;
};
} // namespace

TEST_F(TextMeshGeneratorTest, SameRequestSharesAGeneratorAndAnotherColourMakesOne)
{
    TextMeshGeneratorImpl* first = Get(u"Hello");
    EXPECT_EQ(Get(u"Hello"), first);
    TextMeshSettings red;
    red.color = ColorRGBA(255, 0, 0, 255);
    // Colour is part of the match, so the same text in red gets a second generator.
    TextMeshGeneratorImpl* coloured = Get(u"Hello", red);
    EXPECT_NE(coloured, first);
    TextMeshSettings anyAnchor;
    anyAnchor.anchor = 9;
    // Anchor 9 still finds the first generator, and the cache stays at two entries.
    EXPECT_EQ(Get(u"Hello", anyAnchor), first);
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 2u);
    EXPECT_EQ(first->GetMaterialCounts()[0], 5);
    EXPECT_EQ(first->GetVertices().size(), 20u);
}

TEST_F(TextMeshGeneratorTest, UnusedGeneratorIsCollectedAfterItsLifetime)
{
    TimeManager* time = NewRegisteredObject<TimeManager>();
    SetManagerAtIndex(kManagerTimeManager, time);
    Get(u"Old");
    // Taken right after the request, so frame offsets from here equal the generator's age.
    const int32_t start = time->GetFrameCount();
    for (int32_t frame = 1; frame <= 5; ++frame)
    {
        time->SetFrameCount(start + frame);
        TextMeshGenerator::GarbageCollect();
    }
    // Still present at age 5; one frame later it goes.
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 1u);
    time->SetFrameCount(start + 6);
    TextMeshGenerator::GarbageCollect();
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 0u);
    SetManagerAtIndex(kManagerTimeManager, nullptr);
}

TEST_F(TextMeshGeneratorTest, CursorIndicesClampToTheText)
{
    TextMeshGeneratorImpl* generator = Get(u"ABC");
    const Rectf rect(100.0f, 50.0f, 0.0f, 0.0f);
    // Both ends clamp: -1 acts as 0 and gives x 100, while 99 acts as 3 and gives 130 with
    // advances of 10.
    const Vector2f first = generator->GetCursorPosition(rect, -1);
    EXPECT_EQ(first.x, 100.0f);
    EXPECT_EQ(generator->GetCursorPosition(rect, 99).x, 130.0f);
    // The third glyph starts at x 120, so 121 falls on index 2.
    EXPECT_EQ(generator->GetCursorIndexAtPosition(rect, Vector2f(121.0f, first.y + 1.0f)), 2);
}

TEST_F(TextMeshGeneratorTest, SelectedTextSkipsTagCharacters)
{
    TextMeshGeneratorImpl* generator = Get(u"A<b>B</b>C");
    // The range covers all ten raw characters, of which the seven in the tags are dropped.
    EXPECT_EQ(generator->GetSelectedText(0, 10), "ABC");
    // Reversed bounds work like 1 to 10, which starts after the A.
    EXPECT_EQ(generator->GetSelectedText(10, 1), "BC");
}

TEST_F(TextMeshGeneratorTest, FixedFontWarnsAboutSizeAndStyleOverrides)
{
    ScopedLogCapture capture;
    TextMeshSettings sized;
    sized.fontSize = 30;
    TextMeshGeneratorImpl* generator = Get(u"A", sized);
    EXPECT_EQ(capture.CountContaining("Font size and style overrides are only supported for dynamic fonts."), 1u);
    // The unsupported size is dropped before matching, so a plain request finds the same
    // generator.
    EXPECT_EQ(Get(u"A"), generator) << "a fixed font keeps size 0";
    const std::u16string text = u"ABCD";
    // Two advances make 20, a third would make 30 and overrun 25.
    EXPECT_EQ(TextMeshGenerator::GetCharacterCountFittingWidth(m_Font->GetImpl(), reinterpret_cast<const uint16_t*>(text.data()), 4, 0,
                                                               0, 25.0f),
              2);
    const std::u16string missing = u"A\u00e9";
    // A character the font lacks yields -1, whatever width is left.
    EXPECT_EQ(TextMeshGenerator::GetCharacterCountFittingWidth(m_Font->GetImpl(), reinterpret_cast<const uint16_t*>(missing.data()), 2,
                                                               0, 0, 100.0f),
              -1);
}
