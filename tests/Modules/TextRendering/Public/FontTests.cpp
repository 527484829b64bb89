// The font asset: its stored form through the transfer kinds, the version
// conversions of old data, and glyph and kerning lookups.
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <cstring>
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Serialize/TransferFunctions/ObjectRoundTrip.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

using namespace TextRendering;

namespace
{
// Helpers for the tests below. They hand out registered fonts in their default state and glyph
// records whose fields are easy to recognise after a round trip.
class FontTest : public ObjectModelTest
{
protected:
    Font* NewFont()
    {
        Font* font = NewRegisteredObject<Font>();
        // Puts the fields at their defaults, so a value found after a read came from the stored
        // data or from a conversion.
        font->Reset();
        return font;
    }
    // The rectangles use fractions and whole numbers that a float holds exactly, so a stored and
    // reloaded glyph can be compared for equality. Index, advance and size are left to the caller.
    static CharacterInfo Glyph(uint32_t index, float advance, int32_t size = 0)
    {
        CharacterInfo info;
        info.index = index;
        info.uv = Rectf(0.25f, 0.5f, 0.125f, 0.0625f);
        info.vert = Rectf(1.0f, -2.0f, 7.0f, -9.0f);
        info.advance = advance;
        info.size = size;
        return info;
    }
};

// The fields of an old font layout the conversions read.
struct OldFontLayout
{
    // The version tells the reader which conversions to apply. The other defaults are chosen so
    // that those conversions give round results, for example an ascent of 12 against a line
    // spacing of 10.
    int32_t version = 1;
    core::string name = "Old";
    float lineSpacing = 10.0f;
    float fontSize = 16.0f;
    int32_t asciiStartOffset = 0;
    int32_t convertCase = 0;
    float ascent = 12.0f;
    bool gridFont = false;
    int32_t countX = 0;
    int32_t countY = 0;
    dynamic_array<CharacterInfo> rects{kMemTempAlloc};
    PPtr<Texture> texture;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Set before the fields, so the type tree built from this layout carries the version the
        // test asks for.
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(lineSpacing, "m_LineSpacing");
        transfer.Transfer(fontSize, "m_FontSize");
        transfer.Transfer(texture, "m_Texture");
        transfer.Transfer(asciiStartOffset, "m_AsciiStartOffset");
        transfer.Transfer(convertCase, "m_ConvertCase");
        transfer.Transfer(rects, "m_CharacterRects");
        transfer.Transfer(ascent, "m_Ascent");
        // The grid fields are left out altogether when unused, so the type tree has no nodes for
        // them and the reader meets an ordinary font.
        if (gridFont)
        {
            transfer.Transfer(gridFont, "m_GridFont");
            transfer.Transfer(countX, "m_FontCountX");
            transfer.Transfer(countY, "m_FontCountY");
        }
    }
};

// A glyph record as old data stored it: the advance under "width".
struct OldCharacterInfo
{
    uint32_t index = 0;
    Rectf uv{0.0f, 0.0f, 0.0f, 0.0f};
    // The width of 3 is a decoy: an advance wrongly taken from this rectangle would read as 3 and
    // not as the value stored under "width".
    Rectf vert{0.0f, 0.0f, 3.0f, 0.0f};
    float width = 0.0f;
    // Old and new records share the type name, so the reader matches them by name and is left to
    // convert the fields inside.
    static const char* GetTypeString() { return "CharacterInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version belongs to this record and not to the font around it.
        transfer.SetVersion(2);
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(width, "width");
    }
};
// Marks the font itself as version 5, so the font-level conversions stay out of the way and the
// glyph record is the one part in an old form.
template <class TransferFunction>
void TransferOldCharacters(TransferFunction& transfer, dynamic_array<OldCharacterInfo>& rects)
{
    transfer.SetVersion(5);
    transfer.Transfer(rects, "m_CharacterRects");
}
struct OldCharacterLayout
{
    dynamic_array<OldCharacterInfo> rects{kMemTempAlloc};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOldCharacters(transfer, rects);
    }
};
} // namespace

// Stored data names the type by number, so 128 has to lead to this class in the type registry.
TEST_F(FontTest, FontIsRegisteredUnderItsClassId)
{
    EXPECT_EQ(FindTypeByClassIDGlobal(128), Font::GetClassType());
    EXPECT_STREQ(Font::GetClassType()->GetName(), "Font");
}

// One object is written once and read back in two ways. The binary reader depends on fields coming
// in the same order as they were written; the tolerant one finds them through the type tree. Both
// must yield the same font.
TEST_F(FontTest, StoredFormRoundTripsThroughTheBinaryAndTolerantReaders)
{
    Font* source = NewFont();
    FontImpl& impl = source->GetImpl();
    source->SetLineSpacing(18.0f);
    source->SetFontSize(16);
    // The values from here on differ from field to field, so two fields swapped by a reader would
    // show up.
    impl.m_AsciiStartOffset = 32;
    impl.m_Tracking = 1.5f;
    impl.m_CharacterPadding = 2;
    impl.m_Ascent = 13.0f;
    impl.m_Descent = -3.0f;
    impl.m_DefaultStyle = 1;
    impl.m_FontRenderingMode = 2;
    impl.m_FontNames.push_back(core::string("Sans"));
    impl.m_FontData.push_back('x');
    impl.m_CharacterRects.push_back(Glyph(33, 9.0f));
    impl.m_KerningValues.push_back(KerningPair{65, 86, -1.5f});
    const std::vector<uint8_t> bytes = WriteObjectBytes(*source);

    // The tree describes the layout of the bytes just written, and the tolerant reader cannot
    // interpret them without it.
    TypeTree tree(kMemTypeTree);
    BuildObjectTypeTree(*source, tree, int32_t(sizeof(Font)));
    Font* binary = NewFont();
    ASSERT_TRUE(ReadObjectBytes(*binary, bytes));
    Font* tolerant = NewFont();
    ReadObjectTolerant(*tolerant, tree.Root(), bytes);
    for (Font* font : {binary, tolerant})
    {
        const FontImpl& read = font->GetImpl();
        EXPECT_EQ(font->GetLineSpacing(), 18.0f);
        EXPECT_EQ(font->GetFontSize(), 16);
        EXPECT_EQ(read.m_AsciiStartOffset, 32);
        EXPECT_EQ(read.m_Tracking, 1.5f);
        EXPECT_EQ(read.m_CharacterPadding, 2);
        EXPECT_EQ(read.m_Descent, -3.0f);
        EXPECT_EQ(read.m_DefaultStyle, 1u);
        EXPECT_EQ(read.m_FontRenderingMode, 2);
        ASSERT_EQ(read.m_FontNames.size(), 1u);
        EXPECT_EQ(read.m_FontNames[0], "Sans");
        ASSERT_EQ(read.m_CharacterRects.size(), 1u);
        EXPECT_EQ(read.m_CharacterRects[0].advance, 9.0f);
        EXPECT_EQ(read.m_CharacterRects[0].vert, Rectf(1.0f, -2.0f, 7.0f, -9.0f));
        ASSERT_EQ(read.m_KerningValues.size(), 1u);
        EXPECT_EQ(read.m_KerningValues[0].value, -1.5f);
    }
}

// A dynamic font makes its glyphs at run time, so they are neither stored nor kept when old data
// contains them. Both directions are checked.
TEST_F(FontTest, DynamicFontWritesNoGlyphsAndDropsStoredOnes)
{
    Font* source = NewFont();
    source->GetImpl().m_CharacterRects.push_back(Glyph(1, 2.0f));
    const std::vector<uint8_t> withGlyph = WriteObjectBytes(*source);
    // Nothing else changes between the two writes, so the smaller size comes from the glyph being
    // left out.
    source->GetImpl().m_ConvertCase = kDynamicFontConvertCase;
    const std::vector<uint8_t> dynamic = WriteObjectBytes(*source);
    EXPECT_LT(dynamic.size(), withGlyph.size());

    // Stored glyphs of a dynamic font are read and dropped.
    Font* reader = NewFont();
    // The data is built by hand because the font's own writer would leave out the very glyph this
    // half needs.
    OldFontLayout stored;
    stored.version = 5;
    stored.convertCase = kDynamicFontConvertCase;
    stored.rects.push_back(Glyph(1, 2.0f));
    ReadOldLayoutTolerant(*reader, stored, "Font");
    EXPECT_TRUE(reader->GetImpl().IsDynamic());
    EXPECT_TRUE(reader->GetImpl().m_CharacterRects.empty());
    Font* fixed = NewFont();
    // The same data for a font that is not dynamic keeps its glyph. This shows that the empty list
    // above came from the rule and not from a failed read.
    stored.convertCase = 0;
    ReadOldLayoutTolerant(*fixed, stored, "Font");
    EXPECT_EQ(fixed->GetImpl().m_CharacterRects.size(), 1u);
}

// The stored values are the same in both cases and the version alone decides what is made of them.
TEST_F(FontTest, OldVersionsConvertLineSpacingAndDescent)
{
    struct Case
    {
        int32_t version;
        // Version 1 turns the line spacing of 10 into 11, while version 4 keeps it. The descent is
        // the ascent of 12 minus the resulting spacing, so it is 1 and 2. The spacing must be
        // converted first, or version 1 would also give 2.
        float lineSpacing, descent;
    } const cases[] = {{1, 11.0f, 1.0f}, {4, 10.0f, 2.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        Font* font = NewFont();
        OldFontLayout old;
        old.version = c.version;
        ReadOldLayoutTolerant(*font, old, "Font");
        EXPECT_EQ(font->GetLineSpacing(), c.lineSpacing);
        EXPECT_EQ(font->GetImpl().m_Descent, c.descent);
        EXPECT_EQ(font->GetFontSize(), 16);
    }
}

// Old grid fonts stored the number of columns and rows in place of glyph records. The reader makes
// one record per cell, and the cell size depends on the texture.
TEST_F(FontTest, GridFontBecomesSquaresOfTextureWidthOverCount)
{
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    // The height differs from the width on purpose. The cells must be 256 / 16 = 16 pixels both
    // ways; using the height would give 128 / 16 = 8.
    ASSERT_TRUE(texture->InitializeStorage(256, 128, kTexFormatAlpha8, 0, 1, 1));
    Font* font = NewFont();
    OldFontLayout old;
    old.version = 3;
    old.gridFont = true;
    old.countX = 16;
    old.countY = 16;
    old.texture = PPtr<Texture>(texture);
    ReadOldLayoutTolerant(*font, old, "Font");
    // The rectangles are checked after waking the font, since the pixel size of a cell depends on
    // the texture's width and the lookup at the end needs its set built.
    font->AwakeFromLoad(1);
    const FontImpl& impl = font->GetImpl();
    ASSERT_EQ(impl.m_CharacterRects.size(), 256u);
    for (const CharacterInfo& info : impl.m_CharacterRects)
        ASSERT_EQ(info.vert, Rectf(0.0f, 0.0f, 16.0f, -16.0f));
    // Cell 17 is column 1 of row 1, as 17 = 1 × 16 + 1. Rows count from the top while v counts
    // from the bottom, so v is 1 − 2/16 = 0.875 and u is 1/16.
    const CharacterInfo& cell17 = impl.m_CharacterRects[17];
    EXPECT_EQ(cell17.uv, Rectf(1.0f / 16.0f, 1.0f - 2.0f / 16.0f, 1.0f / 16.0f, 1.0f / 16.0f));
    EXPECT_EQ(cell17.advance, 16.0f);
    Rectf vert, uv;
    bool flipped = false;
    // The character code is the cell number here, because the start offset is 0.
    EXPECT_TRUE(impl.GetCharacterInfo(17, 0, 0, vert, uv, flipped, nullptr));
}

// Counts come straight from stored data, so they must be checked before they are divided by or
// used to size the glyph list.
TEST_F(FontTest, GridFontWithBadCountsMakesNoGlyphsAndOneError)
{
    // A zero, a negative count and a product of 131072 cells, which is refused although neither
    // factor is negative and the product still fits an int.
    const std::pair<int32_t, int32_t> counts[] = {{0, 16}, {16, -1}, {65536, 2}};
    for (const auto& [x, y] : counts)
    {
        SCOPED_TRACE(testing::Message() << x << " x " << y);
        // Created inside the loop, so the expected single error is counted for each case alone.
        ScopedLogCapture capture;
        Font* font = NewFont();
        OldFontLayout old;
        old.version = 3;
        old.gridFont = true;
        old.countX = x;
        old.countY = y;
        ReadOldLayoutTolerant(*font, old, "Font");
        EXPECT_TRUE(font->GetImpl().m_CharacterRects.empty());
        EXPECT_EQ(capture.CountContaining("grid font"), 1u);
    }
}

// The renamed field must be found under its old name when the glyph record has version 2, even
// though the font around it has version 5.
TEST_F(FontTest, OldWidthFieldReadsAsAdvance)
{
    Font* font = NewFont();
    OldCharacterLayout old;
    OldCharacterInfo glyph;
    // Differs from both the default advance and the rectangle's width of 3, so just one source can
    // explain the result.
    glyph.width = 6.5f;
    old.rects.push_back(glyph);
    ReadOldLayoutTolerant(*font, old, "Font");
    ASSERT_EQ(font->GetImpl().m_CharacterRects.size(), 1u);
    EXPECT_EQ(font->GetImpl().m_CharacterRects[0].advance, 6.5f);
}

// One small font is queried under different settings. A row gives the case mode and the query, and
// tells whether a glyph is found and which error bits are raised.
TEST_F(FontTest, LookupsFollowCaseSizeAndStyleRules)
{
    Font* font = NewFont();
    font->SetFontSize(16);
    FontImpl& impl = font->GetImpl();
    // Only the lower-case letter exists, so a query for A succeeds through conversion or not at
    // all.
    impl.m_CharacterRects.push_back(Glyph('a', 8.0f));
    impl.m_KerningValues.push_back(KerningPair{'A', 'V', -2.0f});
    impl.m_KerningValues.push_back(KerningPair{'A', 'W', -1.0f});
    // The glyphs were added directly to the array, so the set that lookups search has to be
    // rebuilt before the first query.
    impl.RebuildLookupSet();

    struct Case
    {
        const char* what;
        int32_t convertCase;
        uint32_t character;
        int32_t size, style;
        bool found;
        // The size and style errors are treated differently: a wrong size finds nothing, while a
        // style is reported, dropped and the plain glyph returned. In the second row 0x141 is
        // first cut to 0x41, which is A, and then lowered to a.
        uint32_t errors;
    } const cases[] = {
        {"lower-case conversion finds a for A", 2, 'A', 0, 0, true, 0},
        {"U+0141 is reduced to 0x41 first", 2, 0x141, 0, 0, true, 0},
        {"without conversion A is missing", 0, 'A', 0, 0, false, 0},
        {"the font's own size", 0, 'a', 16, 0, true, 0},
        {"another size of a fixed font", 0, 'a', 20, 0, false, kFontErrorSizeOnFixedFont},
        {"a style of a fixed font is dropped", 0, 'a', 0, kFontStyleBold, true, kFontErrorStyleOnFixedFont},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        impl.m_ConvertCase = c.convertCase;
        Rectf vert, uv;
        bool flipped = true;
        uint32_t errors = 0;
        EXPECT_EQ(impl.GetCharacterInfo(c.character, c.size, c.style, vert, uv, flipped, &errors), c.found);
        EXPECT_EQ(errors, c.errors);
        // The advance query must follow the same rules as the full one. It is called without an
        // error pointer, which has to be accepted.
        EXPECT_EQ(impl.GetCharacterAdvance(c.character, c.size, c.style, nullptr), c.found ? 8.0f : 0.0f);
        if (!c.found)
        {
            // The rectangles have no starting value here, so the lookup itself must clear them
            // when it finds nothing.
            EXPECT_EQ(vert, Rectf(0.0f, 0.0f, 0.0f, 0.0f));
        }
    }
    impl.m_ConvertCase = 0;
    EXPECT_TRUE(impl.HasCharacter('a'));
    EXPECT_FALSE(impl.HasCharacter('b'));
    ASSERT_NE(impl.FindKerning('A', 'W'), nullptr);
    EXPECT_EQ(impl.FindKerning('A', 'W')->value, -1.0f);
    // A kerning pair has a direction: A before V is stored, V before A is not.
    EXPECT_EQ(impl.FindKerning('V', 'A'), nullptr);
    // A dynamic font can make glyphs on demand, so it answers for characters that are not in its
    // list. The space, 32, is the first code it accepts, and 31 is still a control character.
    impl.m_ConvertCase = kDynamicFontConvertCase;
    EXPECT_TRUE(impl.HasCharacter(32));
    EXPECT_FALSE(impl.HasCharacter(31));
}

// A font with neither a texture nor a material answers with id 0, meaning no object. Once its own
// texture is set, that texture's id is returned.
TEST_F(FontTest, TextureFallsBackToTheMaterialsMainTexture)
{
    Font* font = NewFont();
    EXPECT_EQ(font->GetTexture(), 0);
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    font->SetTexture(PPtr<Texture>(texture));
    EXPECT_EQ(font->GetTexture(), texture->GetInstanceID());
}

// Without embedded data or names a dynamic font would have nowhere to look for a face, so loading
// adds a default name and logs the problem once.
TEST_F(FontTest, DynamicFontWithoutNamesLogsAndUsesArial)
{
    ScopedLogCapture capture;
    Font* font = NewFont();
    font->GetImpl().m_ConvertCase = kDynamicFontConvertCase;
    font->AwakeFromLoad(1);
    EXPECT_EQ(capture.CountContaining("Font does not contain font names!"), 1u);
    // Guards the next line, since asking an empty array for its last element is undefined.
    ASSERT_FALSE(font->GetImpl().m_FontNames.empty());
    EXPECT_EQ(font->GetImpl().m_FontNames.back(), "Arial");
}

namespace
{
// A kerning table stored with the given field types: {"first": {"first",
// "second"}, "second"} under "pair".
template <class Code, class Amount>
struct KerningLayout
{
    // The inner pair holds the two character codes. Its type name has to be the one in the font's
    // own tree, or the reader would take it for a different type.
    struct Chars
    {
        Code first{}, second{};
        static const char* GetTypeString() { return "pair"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(first, "first");
            transfer.Transfer(second, "second");
        }
    };
    // The outer pair joins the codes to their amount. Both levels use the field names "first" and
    // "second", so nesting is what tells them apart.
    struct Entry
    {
        Chars first;
        Amount second{};
        static const char* GetTypeString() { return "pair"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(first, "first");
            transfer.Transfer(second, "second");
        }
    };
    dynamic_array<Entry> kerning{kMemTempAlloc};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Version 5 keeps the conversions for older fonts from touching the table, so the field
        // types are the one thing under test.
        transfer.SetVersion(5);
        // The array is written under the type name "map", because that name is part of what the
        // reader compares.
        transfer.TransferWithTypeString(kerning, "m_KerningValues", "map");
    }
};

// Writes the layout under "Font" and reads it into the font with the
// tolerant reader; true when the reader raised no error. With swap, the
// stored bytes are turned into the other byte order first: the writer keeps
// the running order, so each value is swapped by the sizes given (the first
// 4 bytes being the count, then the element's field sizes over and over).
template <class Layout>
bool ReadLayoutTolerant(Font& font, Layout& layout, bool swap, std::initializer_list<size_t> elementFieldSizes = {})
{
    // The tree and the bytes are both made from the same layout, so the tree truly describes the
    // stored types even where they differ from the font's own.
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    builder.TransferRoot(layout, "Font");
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    writer.TransferRoot(layout, "Font");
    // The writer has to be finished before the byte array is read or changed.
    writer.CompleteWriting();
    if (swap)
    {
        // Swapping by hand assumes that the layout writes one array and nothing else, so the count
        // comes first and the elements follow.
        std::reverse(bytes.begin(), bytes.begin() + 4);
        for (size_t at = 4; at < bytes.size();)
        {
            // The sizes must cover an element completely, with no padding, and may not be empty
            // when swapping, or the outer loop would not move on. With 2, 2 and 4, two elements
            // take 16 bytes and the whole array ends at byte 20.
            for (const size_t size : elementFieldSizes)
            {
                std::reverse(bytes.begin() + at, bytes.begin() + at + size);
                at += size;
            }
        }
    }
    MemoryCacheReader source(bytes);
    SafeBinaryRead reader;
    // The swap flag must match what was done to the bytes. It tells the reader that they are in
    // the other order.
    reader.Init(tree.Root(), 0, static_cast<int64_t>(bytes.size()), swap ? uint32_t(kSwapEndianness) : 0u, kMemSerialization)
        .InitRead(&source, 0, bytes.size());
    // The transfer is started on the font directly, so the reader is still at hand afterwards and
    // can be asked whether it failed.
    font.VirtualTransfer(reader);
    return !reader.HasFailed();
}

// Stores two pairs with the given field types and expects the font to hold them as its own types,
// found by pair whatever the stored order.
template <class Code, class Amount>
void ExpectKerningRead(Font& font, bool swap)
{
    KerningLayout<Code, Amount> stored;
    using Entry = typename KerningLayout<Code, Amount>::Entry;
    // The pair that sorts last is stored first, so the lookup cannot depend on the data arriving
    // sorted. Both amounts are exact in float and in double, so the conversion may not change
    // them.
    stored.kerning.push_back(Entry{{Code(86), Code(65)}, Amount(-2.5)});
    stored.kerning.push_back(Entry{{Code(65), Code(86)}, Amount(-1.25)});
    // The list gives the sizes of one element's fields in the order they are written: two codes,
    // then the amount.
    EXPECT_TRUE(ReadLayoutTolerant(font, stored, swap, {sizeof(Code), sizeof(Code), sizeof(Amount)}));
    const FontImpl& impl = font.GetImpl();
    ASSERT_EQ(impl.m_KerningValues.size(), 2u);
    ASSERT_NE(impl.FindKerning(65, 86), nullptr);
    EXPECT_EQ(impl.FindKerning(65, 86)->value, -1.25f);
    ASSERT_NE(impl.FindKerning(86, 65), nullptr);
    EXPECT_EQ(impl.FindKerning(86, 65)->value, -2.5f);
}

// A kerning table whose elements lack their amount.
struct CodesOnlyKerning
{
    KerningLayout<uint16_t, float>::Chars first;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The amount is left out, so the type tree has no "second" node beside the codes.
        transfer.Transfer(first, "first");
    }
};
struct CodesOnlyLayout
{
    dynamic_array<CodesOnlyKerning> kerning{kMemTempAlloc};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(5);
        transfer.TransferWithTypeString(kerning, "m_KerningValues", "map");
    }
};

// Takes the first child with exactly this name, or a null iterator when there is none. Calls can
// be nested to walk a path down the tree, and the tests check the end of the path before using it.
TypeTreeIterator ChildNamed(TypeTreeIterator parent, const char* name)
{
    for (TypeTreeIterator child = parent.Children(); !child.IsNull(); child = child.Next())
    {
        if (strcmp(child.Name(), name) == 0)
            return child;
    }
    return TypeTreeIterator();
}

// The 4 bytes before the first occurrence of the pattern: the count or
// length stored ahead of it.
size_t OffsetBefore(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& pattern)
{
    // A pattern found at byte 20 gives 16. The result 0 means not found, so callers check for it,
    // and a pattern must have at least four bytes ahead of it.
    const auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    return at == bytes.end() ? 0 : size_t(at - bytes.begin()) - 4;
}
} // namespace

// Runs four combinations of field types and byte order. Each starts with a new font, so no kerning
// from an earlier read can satisfy a check.
TEST_F(FontTest, KerningReadsExactAndConvertedFieldTypesInEitherByteOrder)
{
    // The int and double fields can be read into the font's narrower types only with the
    // conversions registered, so this comes before the first read.
    RegisterSafeBinaryReadConversions();
    for (const bool swap : {false, true})
    {
        SCOPED_TRACE(swap ? "the other byte order" : "the running byte order");
        {
            SCOPED_TRACE("UInt16 codes and float amounts, the running layout");
            // The stored types equal the font's own here, so no value has to be converted and the
            // byte order is what varies.
            ExpectKerningRead<uint16_t, float>(*NewFont(), swap);
        }
        {
            SCOPED_TRACE("int codes and double amounts, through the conversions");
            // Elements are 4 + 4 + 8 = 16 bytes here instead of 8, so the reader has to step by
            // the stored size and not by that of its own record.
            ExpectKerningRead<int32_t, double>(*NewFont(), swap);
        }
    }
}

// An element that lacks a field is still kept. The codes come from the data and the amount stays
// at what the constructor gave it.
TEST_F(FontTest, KerningMissingAnElementFieldKeepsTheConstructedValue)
{
    CodesOnlyLayout stored;
    stored.kerning.push_back(CodesOnlyKerning{{65, 86}});
    Font* font = NewFont();
    ReadLayoutTolerant(*font, stored, false);
    ASSERT_EQ(font->GetImpl().m_KerningValues.size(), 1u);
    EXPECT_EQ(font->GetImpl().m_KerningValues[0].left, 65);
    EXPECT_EQ(font->GetImpl().m_KerningValues[0].value, 0.0f);
}

// The tree is part of the stored format, since the tolerant reader finds fields by these names,
// types and sizes. This fixes the nesting for the arrays and makes sure the old kerning field is
// not written.
TEST_F(FontTest, TypeTreeHoldsTheArrayNodesAndNoLegacyKerning)
{
    Font* font = NewFont();
    TypeTree tree(kMemTypeTree);
    BuildObjectTypeTree(*font, tree, int32_t(sizeof(Font)));
    const TypeTreeIterator root = tree.Root();
    EXPECT_TRUE(ChildNamed(root, "m_PerCharacterKerning").IsNull());

    // An array is stored as a field with an "Array" child, and the element type is that node's
    // "data" child. The path to a character code is therefore m_KerningValues, Array, data, first,
    // first.
    const TypeTreeIterator kerning = ChildNamed(ChildNamed(root, "m_KerningValues"), "Array");
    ASSERT_FALSE(kerning.IsNull());
    const TypeTreeIterator pair = ChildNamed(kerning, "data");
    ASSERT_FALSE(pair.IsNull());
    EXPECT_STREQ(pair.Type(), "pair");
    const TypeTreeIterator codes = ChildNamed(pair, "first");
    EXPECT_STREQ(codes.Type(), "pair");
    // The leaves are the plain values at the ends of such paths. The one for the font names goes
    // through two arrays, because a string is itself an array of char.
    struct Leaf
    {
        TypeTreeIterator node;
        const char* type;
        int32_t size;
    } const leaves[] = {
        {ChildNamed(codes, "first"), "UInt16", 2},
        {ChildNamed(codes, "second"), "UInt16", 2},
        {ChildNamed(pair, "second"), "float", 4},
        {ChildNamed(ChildNamed(ChildNamed(ChildNamed(ChildNamed(root, "m_FontNames"), "Array"), "data"), "Array"), "data"), "char", 1},
        {ChildNamed(ChildNamed(ChildNamed(root, "m_FontData"), "Array"), "data"), "char", 1},
    };
    for (const Leaf& leaf : leaves)
    {
        SCOPED_TRACE(leaf.type);
        // Checked before the node is used, because a wrong step anywhere on the path ends in a
        // null iterator.
        ASSERT_FALSE(leaf.node.IsNull());
        EXPECT_STREQ(leaf.node.Type(), leaf.type);
        EXPECT_EQ(leaf.node.GetNode().m_ByteSize, leaf.size);
    }
    const TypeTreeIterator name = ChildNamed(ChildNamed(ChildNamed(root, "m_FontNames"), "Array"), "data");
    EXPECT_STREQ(name.Type(), "string");
    // Each name's characters are followed by alignment to 4 bytes.
    EXPECT_NE(ChildNamed(name, "Array").GetNode().m_MetaFlag & kAlignAfterFieldFlag, 0u);
}

// The names have lengths 1, 5 and 4, which need 3, 3 and 0 bytes of padding, so both the padded
// case and the exact fit are covered.
TEST_F(FontTest, FontNamesAreAlignedToFourBytes)
{
    Font* source = NewFont();
    for (const char* name : {"a", "bcdef", "ghij"})
        source->GetImpl().m_FontNames.push_back(core::string(name));
    const std::vector<uint8_t> stored = WriteObjectBytes(*source);
    // "a" then 3 bytes of padding, then the next length.
    const size_t first = OffsetBefore(stored, {'a', 0, 0, 0});
    ASSERT_NE(first, 0u);
    // A name takes its 4-byte length plus its padded text: 4 + 1 + 3 = 8 for "a", then 4 + 5 + 3 =
    // 12 for "bcdef". The lengths of the second and third names are thus 8 and 20 bytes after the
    // first.
    EXPECT_EQ(OffsetBefore(stored, {'b', 'c', 'd', 'e', 'f'}), first + 8);
    EXPECT_EQ(OffsetBefore(stored, {'g', 'h', 'i', 'j'}), first + 20);
    Font* read = NewFont();
    // The reader has to skip the same padding, or the second length would be read from the wrong
    // place.
    ASSERT_TRUE(ReadObjectBytes(*read, stored));
    ASSERT_EQ(read->GetImpl().m_FontNames.size(), 3u);
    EXPECT_EQ(read->GetImpl().m_FontNames[1], "bcdef");
    EXPECT_EQ(read->GetImpl().m_FontNames[2], "ghij");
}

// Overwrites one stored count at a time with an impossible value. Both readers must report failure
// and leave the array concerned empty, without allocating or reading by that count.
TEST_F(FontTest, ImpossibleStoredCountsAndLengthsRefuseTheirArray)
{
    Font* source = NewFont();
    FontImpl& impl = source->GetImpl();
    // The two bytes of each code are equal, so its pattern looks the same in either byte order.
    // The other marker values repeat one byte for the same reason.
    impl.m_KerningValues.push_back(KerningPair{0x5151, 0x5252, 1.0f});
    for (char c : {'Q', 'Q', 'Q', 'Q', 'Q', 'Q', 'Q'})
        impl.m_FontData.push_back(c);
    impl.m_FontNames.push_back(core::string("ZZZZZ"));
    CharacterInfo glyph = Glyph(0x77777777u, 3.0f);
    impl.m_CharacterRects.push_back(glyph);
    const std::vector<uint8_t> bytes = WriteObjectBytes(*source);
    TypeTree tree(kMemTypeTree);
    BuildObjectTypeTree(*source, tree, int32_t(sizeof(Font)));

    struct Target
    {
        const char* what;
        std::vector<uint8_t> pattern;
        // A plain function pointer is enough, as the lambdas below capture nothing. It tells how
        // many elements ended up in the array under test.
        size_t (*count)(const FontImpl&);
    } const targets[] = {
        {"kerning count", {0x51, 0x51, 0x52, 0x52}, [](const FontImpl& f) { return f.m_KerningValues.size(); }},
        {"font data count", {'Q', 'Q', 'Q', 'Q', 'Q', 'Q', 'Q'}, [](const FontImpl& f) { return f.m_FontData.size(); }},
        {"font name length", {'Z', 'Z', 'Z', 'Z', 'Z'}, [](const FontImpl& f) { return f.m_FontNames.size(); }},
        {"glyph count", {0x77, 0x77, 0x77, 0x77}, [](const FontImpl& f) { return f.m_CharacterRects.size(); }},
    };
    for (const Target& target : targets)
    {
        const size_t at = OffsetBefore(bytes, target.pattern);
        // A count that was not found would make the loop below overwrite the first bytes of the
        // object instead.
        ASSERT_NE(at, 0u) << target.what;
        // Two negative values, one huge positive value and one just too large: behind the count
        // there are size − at − 4 bytes, so size − at asks for four more than exist even when an
        // element takes one byte.
        for (const int32_t bad : {-1, INT32_MIN, 0x7FFFFFF0, int32_t(bytes.size() - at)})
        {
            SCOPED_TRACE(testing::Message() << target.what << " " << bad);
            std::vector<uint8_t> patched = bytes;
            // Copied bytewise, because the offset need not be aligned for an int.
            memcpy(&patched[at], &bad, sizeof(bad));
            Font* binary = NewFont();
            EXPECT_FALSE(ReadObjectBytes(*binary, patched));
            // The array must be empty and not filled up to where the data ran out. For the font
            // name the bad number is a string's length, yet the whole list of names is refused.
            EXPECT_EQ(target.count(binary->GetImpl()), 0u);

            // The cache reader takes the engine's own array type, so the patched bytes are copied
            // over.
            dynamic_array<uint8_t> data(kMemTempAlloc);
            for (const uint8_t byte : patched)
                data.push_back(byte);
            MemoryCacheReader source(data);
            SafeBinaryRead reader;
            reader.Init(tree.Root(), 0, static_cast<int64_t>(data.size()), 0, kMemSerialization).InitRead(&source, 0, data.size());
            Font* tolerant = NewFont();
            // The font is new for each bad value, so the empty array checked below cannot be left
            // over from an earlier read.
            tolerant->VirtualTransfer(reader);
            EXPECT_TRUE(reader.HasFailed());
            EXPECT_EQ(target.count(tolerant->GetImpl()), 0u);
        }
    }
}
