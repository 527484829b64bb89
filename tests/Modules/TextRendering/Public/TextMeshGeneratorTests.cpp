// The cache of text meshes: matching, collection by frame age, cursor
// lookups, the fixed-font override warning and the static-buffer draw.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/VertexChannelsInfo.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Input/TimeManager.h"
#include "tests/Modules/TextRendering/TextRenderingTestFonts.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

using namespace TextRendering;

namespace
{
// The generator cache is reached through static calls and outlives a single test, so the fixture
// empties it on both sides of each test; otherwise the expected cache sizes and shared pointers
// would depend on what ran before.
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
    // The length goes in as UTF-16 code units, not bytes. The returned generator stays in the
    // cache, so tests compare the raw pointer and never delete it.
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
    TextMeshGeneratorImpl* coloured = Get(u"Hello", red);
    EXPECT_NE(coloured, first);
    // A request with anchor 9 gets the generator made with the default anchor, so four requests
    // leave two entries: the default colour and the red one.
    TextMeshSettings anyAnchor;
    anyAnchor.anchor = 9;
    EXPECT_EQ(Get(u"Hello", anyAnchor), first);
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 2u);
    EXPECT_EQ(first->GetMaterialCounts()[0], 5);
    // Four vertices for each of the five glyphs.
    EXPECT_EQ(first->GetVertices().size(), 20u);
}

// Spaces lay out vertices that regrouping drops; the glyph count, which
// says how many quads a draw takes, must still reach the last glyph.
TEST_F(TextMeshGeneratorTest, TheGlyphCountOfATextWithSpacesCoversEveryGlyph)
{
    TextMeshGeneratorImpl* generator = Get(u"Loaded language: Deutsch");
    ASSERT_EQ(generator->GetMaterialCounts().size(), 1u);
    // 24 characters less two spaces leave 22 glyphs: 6 for "Loaded", 9 for "language:" and 7 for
    // "Deutsch".
    EXPECT_EQ(generator->GetMaterialCounts()[0], 22);
    EXPECT_EQ(generator->GetVertices().size(), 4u * 22u);
}

TEST_F(TextMeshGeneratorTest, UnusedGeneratorIsCollectedAfterItsLifetime)
{
    TimeManager* time = NewRegisteredObject<TimeManager>();
    // Age is counted in the frames of the installed time manager, so it has to be in its slot
    // before the generator is requested.
    SetManagerAtIndex(kManagerTimeManager, time);
    Get(u"Old");
    const int32_t start = time->GetFrameCount();
    // Collection runs on every frame, at ages 1 to 5, and must keep the entry each time; age 6 is
    // the first that drops it. Nothing requests the text in between, since another Get could renew
    // its age.
    for (int32_t frame = 1; frame <= 5; ++frame)
    {
        time->SetFrameCount(start + frame);
        TextMeshGenerator::GarbageCollect();
    }
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 1u);
    time->SetFrameCount(start + 6);
    TextMeshGenerator::GarbageCollect();
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 0u);
    // Empties the slot again so that this test's time manager isn't left installed for the tests
    // that follow.
    SetManagerAtIndex(kManagerTimeManager, nullptr);
}

TEST_F(TextMeshGeneratorTest, CursorIndicesClampToTheText)
{
    TextMeshGeneratorImpl* generator = Get(u"ABC");
    const Rectf rect(100.0f, 50.0f, 0.0f, 0.0f);
    // Index -1 clamps to 0, the left edge at x 100. Index 99 clamps to 3, the end of the text, at
    // 100 + 3 * 10 = 130.
    const Vector2f first = generator->GetCursorPosition(rect, -1);
    EXPECT_EQ(first.x, 100.0f);
    EXPECT_EQ(generator->GetCursorPosition(rect, 99).x, 130.0f);
    // x 121 lies 21 into the text, just past the start of the third glyph at 120, which gives
    // index 2. The y comes from the first cursor position, so the point stays on the line.
    EXPECT_EQ(generator->GetCursorIndexAtPosition(rect, Vector2f(121.0f, first.y + 1.0f)), 2);
}

TEST_F(TextMeshGeneratorTest, SelectedTextSkipsTagCharacters)
{
    TextMeshGeneratorImpl* generator = Get(u"A<b>B</b>C");
    // Indices count the raw string, tags included: A is 0, B is 4, C is 9 and the length is 10.
    EXPECT_EQ(generator->GetSelectedText(0, 10), "ABC");
    // A start behind the end is accepted and the two are swapped: 1 to 10 leaves out the A.
    EXPECT_EQ(generator->GetSelectedText(10, 1), "BC");
}

TEST_F(TextMeshGeneratorTest, FixedFontWarnsAboutSizeAndStyleOverrides)
{
    // Has to exist before the first request, since the warning is logged while the generator is
    // being fetched.
    ScopedLogCapture capture;
    TextMeshSettings sized;
    sized.fontSize = 30;
    TextMeshGeneratorImpl* generator = Get(u"A", sized);
    EXPECT_EQ(capture.CountContaining("Font size and style overrides are only supported for dynamic fonts."), 1u);
    EXPECT_EQ(Get(u"A"), generator) << "a fixed font keeps size 0";
    const std::u16string text = u"ABCD";
    // Each glyph advances 10: two take 20 of the 25 units and a third would need 30.
    EXPECT_EQ(TextMeshGenerator::GetCharacterCountFittingWidth(m_Font->GetImpl(), reinterpret_cast<const uint16_t*>(text.data()), 4, 0,
                                                               0, 25.0f),
              2);
    // U+00E9 lies outside the font's characters 32 to 126. The answer is -1 even though the width
    // of 100 would have room for two glyphs.
    const std::u16string missing = u"A\u00e9";
    EXPECT_EQ(TextMeshGenerator::GetCharacterCountFittingWidth(m_Font->GetImpl(), reinterpret_cast<const uint16_t*>(missing.data()), 2,
                                                               0, 0, 100.0f),
              -1);
}

namespace
{
// A null device that keeps the index data it was given and the range of
// the last draw from that index buffer.
class TextDrawRecordingDevice final : public GfxDeviceNull
{
public:
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override
    {
        GfxDeviceNull::UpdateBuffer(buffer, data, flags);
        // Calls without data are passed over, so the copy keeps the last real index contents. The
        // buffer is remembered with it, to tell its draws from those of other index buffers.
        if (buffer && data && buffer->desc.target == kGfxBufferTargetIndex)
        {
            const uint16_t* indices = static_cast<const uint16_t*>(data);
            m_Indices.assign(indices, indices + buffer->desc.size / sizeof(uint16_t));
            m_IndexBuffer = buffer;
        }
    }
    void DrawBuffers(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override
    {
        GfxDeviceNull::DrawBuffers(indices, indexSize, vertexStreams, strides, streamCount, ranges, rangeCount, declaration);
        // Counts a draw only if it reads the recorded index buffer with a single range; other
        // draws still reach the base device but leave m_Range alone.
        if (indices && indices == m_IndexBuffer && rangeCount == 1)
        {
            m_Range = ranges[0];
            ++m_StaticDraws;
        }
    }
    GfxBuffer* m_IndexBuffer = nullptr;
    std::vector<uint16_t> m_Indices;
    // Filled in only by a counted draw, so check m_StaticDraws before reading it.
    DrawBuffersRange m_Range;
    int32_t m_StaticDraws = 0;
};
} // namespace

// Drawn again, a mesh draws from its static buffers: a later material's
// range starts at its own quads, whose indices already count from the first
// vertex of the mesh, so the draw adds no base vertex on top.
TEST_F(TextMeshGeneratorTest, StaticBufferDrawOfALaterMaterialReadsItsOwnQuads)
{
    // The quad tag puts one quad into material 1, while the letters around it belong to material
    // 0.
    TextMeshGeneratorImpl* generator = Get(u"ab<quad material=1 size=10 x=0 y=0 width=1 height=1>c");
    ASSERT_EQ(generator->GetMaterialCounts().size(), 2u);
    const int32_t firstMaterialGlyphs = generator->GetMaterialCounts()[0];
    ASSERT_GT(firstMaterialGlyphs, 0);
    ASSERT_EQ(generator->GetMaterialCounts()[1], 1);

    TextDrawRecordingDevice device;
    const uint32_t channels = (1u << kShaderChannelPosition) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    generator->DrawSubmesh(device, channels, 1);
    generator->DrawSubmesh(device, channels, 1);
    ASSERT_EQ(device.m_StaticDraws, 1) << "the first draw goes through the dynamic buffer, the second through the static ones";
    const DrawBuffersRange& range = device.m_Range;
    EXPECT_EQ(range.indexCount, 6u);
    // The range starts at a byte offset; the indices are 16 bits wide, so halving it gives the
    // element number.
    const size_t first = range.firstIndexByte / sizeof(uint16_t);
    ASSERT_LE(first + range.indexCount, device.m_Indices.size());
    // With three glyphs in the first material, the quad of the second owns vertices 12 to 15.
    const uint32_t quadStart = 4u * uint32_t(firstMaterialGlyphs);
    for (size_t i = first; i < first + range.indexCount; ++i)
    {
        // Adds the base vertex as the draw would. Were it 12 on top of indices that already start
        // at 12, the sum would be 24 or more and miss the quad.
        const uint32_t vertex = device.m_Indices[i] + range.baseVertex;
        EXPECT_GE(vertex, quadStart);
        EXPECT_LT(vertex, quadStart + 4u);
    }
}
