/*
 * Pins down the packed form of the property sheet: entries sorted by kind, each with a name and a
 * descriptor word, over one value buffer that is addressed by byte offset. Small helpers read the
 * kind starts, names and descriptors back through the public getters, so a test can compare whole
 * layouts at once. The tests then follow a sheet through its life: setting values and textures,
 * hashing, writing and viewing flat images, merging pending additions, copying and sharing. Many
 * expected numbers are offsets or counts that follow from the order of the calls, so reordering
 * the setup changes them.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "tests/Runtime/Shaders/ShaderTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
// kindStart[0..6] as the kind ranges report them.
std::vector<int32_t> PackedKindStarts(const ShaderPropertySheet& sheet)
{
    std::vector<int32_t> starts;
    int32_t begin = 0, end = 0;
    for (int32_t k = 0; k < kShaderPropertyKindCount; ++k)
    {
        sheet.GetKindRange(ShaderPropertyKind(k), begin, end);
        starts.push_back(begin);
    }
    // After the loop the end of the last kind is still at hand, and it equals the total entry
    // count. One float and one vector give 0, 1, 2, 2, 2, 2, 2.
    starts.push_back(end);
    return starts;
}

// Names in entry order, which is by kind first and then by order of addition, not by id.
std::vector<int32_t> PackedNames(const ShaderPropertySheet& sheet)
{
    std::vector<int32_t> names;
    for (int32_t i = 0; i < sheet.GetPropertyCount(); ++i)
        names.push_back(sheet.GetPropertyName(i).index);
    return names;
}

// The raw descriptor words, each holding the byte offset, the element count and the flag bits, so
// that comparing two lists catches a change in any of them.
std::vector<uint32_t> PackedWords(const ShaderPropertySheet& sheet)
{
    std::vector<uint32_t> words;
    for (int32_t i = 0; i < sheet.GetPropertyCount(); ++i)
        words.push_back(sheet.GetPropertyDescriptor(i));
    return words;
}

// The count field of a descriptor for a single element. Combined with a byte offset it gives the
// whole word of a plain, unflagged property.
constexpr uint32_t kOneElement = 1u << kShaderPropertyCountShift;

// Graphics capabilities set for one test and restored after it.
class PackedSheetCapsTest : public ::testing::Test
{
protected:
    // The capabilities are reached through a global accessor and changed in place, so they are
    // reset on both sides of a test: before it for a known start, after it for whatever runs next.
    void SetUp() override { ResetGraphicsCapsForTests(); }
    void TearDown() override { ResetGraphicsCapsForTests(); }
};

TEST(PackedPropertySheet, EntriesAreGroupedByKindAndValuesAppended)
{
    ShaderPropertySheet sheet;
    const ShaderPropertyID a{21}, v{22}, b{23};
    sheet.SetFloat(a, 1.0f);
    sheet.SetVector(v, Vector4f(2.0f, 3.0f, 4.0f, 5.0f));
    sheet.SetFloat(b, 6.0f);
    // The second float enters the float range at entry 1 and pushes the vector to entry 2,
    // although it was added last.
    EXPECT_EQ(PackedNames(sheet), (std::vector<int32_t>{21, 23, 22}));
    EXPECT_EQ(PackedKindStarts(sheet), (std::vector<int32_t>{0, 2, 3, 3, 3, 3, 3}));
    // Offsets follow the order of addition instead: 4 bytes of float at 0, 16 bytes of vector at
    // 4, the second float at 20, for 24 bytes in all. Inserting an entry therefore never requires
    // changing an offset that is already stored.
    EXPECT_EQ(sheet.FindPropertyOffset(a, kShaderPropertyFloat), 0);
    EXPECT_EQ(sheet.FindPropertyOffset(v, kShaderPropertyVector), 4);
    EXPECT_EQ(sheet.FindPropertyOffset(b, kShaderPropertyFloat), 20);
    EXPECT_EQ(sheet.GetValueBufferSize(), 24u);
    EXPECT_EQ(*sheet.FindFloat(b), 6.0f);
    EXPECT_EQ(*sheet.FindVector(v), Vector4f(2.0f, 3.0f, 4.0f, 5.0f)) << "values never move when entries are inserted before them";
}

TEST(PackedPropertySheet, ATextureGetsThreeCompanionVectorsThatStayAddressed)
{
    ShaderPropertySheet sheet;
    FastTexturePropertyName mainTex(PropertyIDFromName("_MainTex"));
    const int32_t offset = sheet.SetTextureNative(mainTex, 5, 64, 32, 1.0f / 64, 1.0f / 32);
    ASSERT_GE(offset, 0);
    // The texture itself and its three companion vectors.
    EXPECT_EQ(sheet.GetPropertyCount(), 4);
    EXPECT_EQ(sheet.GetTextureCount(), 1u);
    // With no scale or offset given the first companion is the identity, scale 1, 1 and offset 0,
    // 0. The texel size holds the two reciprocals first and then the width and height, here 64 and
    // 32.
    const struct
    {
        const char* name;
        Vector4f value;
    } companions[] = {
        {"_MainTex_ST", Vector4f(1.0f, 1.0f, 0.0f, 0.0f)},
        {"_MainTex_TexelSize", Vector4f(1.0f / 64, 1.0f / 32, 64.0f, 32.0f)},
        {"_MainTex_HDR", Vector4f(1.0f, 1.0f, 0.0f, 0.0f)},
    };
    for (const auto& c : companions)
    {
        const ShaderPropertyID id = PropertyIDFromName(c.name);
        const int32_t index = sheet.FindPropertyIndex(id, kShaderPropertyVector);
        ASSERT_GE(index, 0) << c.name;
        const uint32_t word = sheet.GetPropertyDescriptor(index);
        EXPECT_NE(word & kShaderPropertyCompanionBit, 0u) << c.name;
        EXPECT_EQ(word & kShaderPropertyColorBit, 0u) << c.name;
        // For the HDR companion only its presence and flag bits are checked, not its value.
        if (std::string(c.name) != "_MainTex_HDR")
        {
            EXPECT_EQ(*sheet.FindVector(id), c.value) << c.name;
        }
    }
    const ShaderTextureProperty* texture = sheet.FindTextureValue(mainTex.name);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->textureID, 5);
    EXPECT_EQ(texture->dimension, 2);
    // The stored index counts from the start of the vectors, not from the start of the sheet. 0
    // means the first vector, wherever the vector range begins.
    EXPECT_EQ(texture->companions[kTextureCompanionScaleOffset], 0);

    // Floats inserted before the vectors and vectors after them leave the
    // companion's relative index valid.
    sheet.SetFloat(ShaderPropertyID{24}, 1.0f);
    sheet.SetVector(ShaderPropertyID{25}, Vector4f(9.0f, 9.0f, 9.0f, 9.0f));
    sheet.SetFloat(ShaderPropertyID{26}, 2.0f);
    // The two floats have moved the scale and offset vector from entry 0 to entry 2, while its
    // relative index is still 0. The untouched vector 25 below shows that the write did not land
    // on a neighbour.
    sheet.SetTextureScaleOffset(mainTex, 2.0f, 3.0f, 0.5f, 0.25f);
    EXPECT_EQ(*sheet.FindVector(PropertyIDFromName("_MainTex_ST")), Vector4f(2.0f, 3.0f, 0.5f, 0.25f));
    EXPECT_EQ(*sheet.FindVector(ShaderPropertyID{25}), Vector4f(9.0f, 9.0f, 9.0f, 9.0f));
    sheet.SetTextureScaleOffsetComponent(mainTex, 3, 0.75f);
    EXPECT_EQ(sheet.FindVector(PropertyIDFromName("_MainTex_ST"))->w, 0.75f);
    // Two floats, four vectors and the texture.
    EXPECT_EQ(sheet.GetPropertyCount(), 7) << "companions are not added twice";

    // Texture id 0 unbinds. The texel size becomes all ones, not the zeros that were passed in.
    sheet.SetTextureNative(mainTex, 0, 0, 0, 0.0f, 0.0f);
    EXPECT_EQ(*sheet.FindVector(PropertyIDFromName("_MainTex_TexelSize")), Vector4f(1.0f, 1.0f, 1.0f, 1.0f)) << "no texture";
    sheet.SetTextureNative(mainTex, 5, 8, 8, 0.125f, 0.125f);
    // Clearing goes by texture id: 6 matches nothing and changes nothing, while 5 resets the entry
    // to 0. The width of 8 stays in the texel size, unlike after unbinding through
    // SetTextureNative.
    sheet.ClearTextureReferences(6);
    EXPECT_EQ(sheet.FindTextureValue(mainTex.name)->textureID, 5);
    sheet.ClearTextureReferences(5);
    EXPECT_EQ(sheet.FindTextureValue(mainTex.name)->textureID, 0);
    EXPECT_EQ(sheet.FindVector(PropertyIDFromName("_MainTex_TexelSize"))->z, 8.0f) << "companions untouched";
}

TEST(PackedPropertySheet, ATextureOfAnotherDimensionIsReportedAndStaysAssigned)
{
    const struct
    {
        int32_t declared;
        size_t errors;
    } cases[] = {{4, 1}, {1, 0}, {2, 0}};
    // SetTextureNative assigns a 2D texture. Declared dimension 4 conflicts with that, 1 accepts
    // any dimension and 2 matches.
    for (const auto& c : cases)
    {
        ShaderPropertySheet sheet;
        FastTexturePropertyName cube(PropertyIDFromName("_PackedCube"));
        sheet.AddTexture(cube, c.declared);
        ScopedLogCapture log;
        sheet.SetTextureNative(cube, 9, 4, 4, 0.25f, 0.25f);
        // An assertion rather than an expectation, because the message check below reads entry 0.
        ASSERT_EQ(log.Count(), c.errors) << c.declared;
        if (c.errors)
        {
            EXPECT_EQ(log.Entry(0).message, "Error assigning 2D texture to CUBE texture property '_PackedCube': Dimensions must match");
        }
        // The mismatch is reported but does not stop the assignment.
        EXPECT_EQ(sheet.FindTextureValue(cube.name)->textureID, 9) << c.declared;
        log.Clear();
        sheet.SetTextureNative(cube, 0, 0, 0, 0.0f, 0.0f);
        EXPECT_EQ(log.Count(), 0u) << "unbinding is never a mismatch";
    }
}

TEST_F(ShaderObjectsTest, PackedColoursConvertOnlyInTheLinearColourSpace)
{
    // The sheet takes no colour space argument. It comes from the player settings object
    // registered here as a manager, so the rows below switch it by changing this object.
    PlayerSettings* settings = NewRegisteredObject<PlayerSettings>();
    SetManagerAtIndex(kManagerPlayerSettings, settings);
    // In space 1 a flagged value is stored converted. 0.02 is on the straight part of the sRGB
    // curve, 0.02 / 12.92 = 0.0015479876; 0.5 is on the curved part and gives about 0.214; 2.0
    // lies above the curve's range and uses the power 2.2, about 4.595. In space 0 the values are
    // stored as given.
    const struct
    {
        int32_t space;
        float given;
        float stored;
    } cases[] = {
        {1, 0.5f, 0.21404114f}, {1, 2.0f, 4.5947933f}, {1, 1.0f, 1.0f}, {1, 0.02f, 0.0015479876f},
        {0, 0.5f, 0.5f},        {0, 2.0f, 2.0f},
    };
    for (const auto& c : cases)
    {
        settings->m_ActiveColorSpace = c.space;
        ShaderPropertySheet sheet;
        const int32_t index = sheet.SetFloat(ShaderPropertyID{30}, c.given, kPropertyFlagColor);
        EXPECT_FLOAT_EQ(*sheet.FindFloat(ShaderPropertyID{30}), c.stored) << c.space << " " << c.given;
        // The float comparison above tolerates a few units in the last place, so the value 1 gets
        // an exact check: full white must not drift.
        if (c.given == 1.0f)
        {
            EXPECT_EQ(*sheet.FindFloat(ShaderPropertyID{30}), 1.0f) << "exactly";
        }
        // Reading by index converts back to the value that was given, whereas FindFloat returns
        // what is stored. The round trip loses a little precision, so the tolerance grows with
        // values above 1.
        EXPECT_NEAR(sheet.GetFloatAt(index), c.given, 2e-6f * std::max(1.0f, c.given)) << c.space << " " << c.given;
    }

    settings->m_ActiveColorSpace = 1;
    ShaderPropertySheet sheet;
    const int32_t vector = sheet.SetVector(ShaderPropertyID{32}, Vector4f(0.5f, 0.5f, 0.5f, 0.5f), kPropertyFlagColor);
    // No colour flag is passed this time. The conversion still happens, because it is driven by
    // the bit in the entry's descriptor.
    sheet.SetVector(ShaderPropertyID{32}, Vector4f(0.5f, 2.0f, 0.0f, 0.5f));
    const Vector4f stored = *sheet.FindVector(ShaderPropertyID{32});
    EXPECT_FLOAT_EQ(stored.x, 0.21404114f) << "the colour bit stays once set";
    EXPECT_FLOAT_EQ(stored.y, 4.5947933f);
    EXPECT_EQ(stored.w, 0.5f) << "w never converts";
    EXPECT_NE(sheet.GetPropertyDescriptor(vector) & kShaderPropertyColorBit, 0u);
    EXPECT_NEAR(sheet.GetVectorAt(vector).x, 0.5f, 1e-6f);
    // Both calls pass flags of 0, and the stored colour bit decides: component 3 is written as
    // given, while component 0 is converted. The vector argument is a default for a property that
    // does not exist yet, so here it has no effect.
    sheet.SetVectorComponent(ShaderPropertyID{32}, 3, Vector4f(), 0, 0.5f);
    sheet.SetVectorComponent(ShaderPropertyID{32}, 0, Vector4f(), 0, 0.02f);
    EXPECT_FLOAT_EQ(sheet.FindVector(ShaderPropertyID{32})->x, 0.0015479876f);
    EXPECT_EQ(sheet.FindVector(ShaderPropertyID{32})->w, 0.5f);
    // Property 33 is new, so the default is stored first: x goes from 0.5 to 0.214 and w stays
    // 0.5. Then component 1 is set to 1.0, which converts to itself.
    sheet.SetVectorComponent(ShaderPropertyID{33}, 1, Vector4f(0.5f, 0.0f, 0.0f, 0.5f), kPropertyFlagColor, 1.0f);
    EXPECT_EQ(*sheet.FindVector(ShaderPropertyID{33}), Vector4f(0.21404114f, 1.0f, 0.0f, 0.5f)) << "the default converts too";
}

TEST(PackedPropertySheet, ArrayCountsAreCappedAndWarned)
{
    // Each row sets the array twice, and the first call fixes the stored count. 2000 is cut to
    // 1023 at once, so the later 10 fits without a warning. 1500 after 1023 breaks the overall
    // limit, and 20 after 10 breaks only the earlier size, which has its own message.
    const struct
    {
        int32_t first;
        int32_t second;
        int32_t storedCount;
        const char* warning;
    } cases[] = {
        {2000, 10, 1023, "Property (_PackedArray) exceeds maximum allowed array size (2000). Cap to (1023)."},
        {1023, 1500, 1023, "Property (_PackedArray) exceeds maximum allowed array size (1500). Cap to (1023)."},
        {10, 20, 10, "Property (_PackedArray) exceeds previous array size (20 vs 10). Cap to previous size."},
    };
    // Element i holds i + 1, so reading back the last written element shows both its value and its
    // position.
    std::vector<float> source(2000);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = float(i + 1);
    for (const auto& c : cases)
    {
        ShaderPropertySheet sheet;
        const ShaderPropertyID id = PropertyIDFromName("_PackedArray");
        ScopedLogCapture log;
        // A null source reserves the elements and fills them with zeros, which the check past the
        // written part relies on.
        ASSERT_GE(sheet.SetArray(id, kShaderPropertyFloat, nullptr, c.first), 0);
        const int32_t index = sheet.SetArray(id, kShaderPropertyFloat, source.data(), c.second);
        EXPECT_EQ(int32_t((sheet.GetPropertyDescriptor(index) >> kShaderPropertyCountShift) & kShaderPropertyCountMask), c.storedCount);
        // Covers both calls together, so the call that fits must stay silent.
        ASSERT_EQ(log.Count(), 1u) << c.second;
        EXPECT_EQ(log.Entry(0).message, c.warning);
        // In the first row min(10, 1023) = 10: element 9 holds 10.0 and element 10 is still zero.
        // In the second row 1500 values are offered and 1023 are written.
        const int32_t written = std::min(c.second, c.storedCount);
        const float* values = sheet.FindFloat(id);
        EXPECT_EQ(values[written - 1], float(written));
        if (written < c.storedCount)
        {
            EXPECT_EQ(values[written], 0.0f) << "elements past the count keep their zeros";
        }
    }
}

TEST(PackedPropertySheet, ScaleAndOffsetNearTheIdentitySnap)
{
    // Scale and offset are judged as separate pairs, and a pair snaps only when both of its
    // numbers are close enough. The first row snaps the scale to 1, 1 and keeps the offset; the
    // last row keeps the tiny 0.0000005 because its partner is 0.1. A scale of 1.00001 is already
    // too far from 1.
    const struct
    {
        float sx, sy, ox, oy;
        Vector4f stored;
    } cases[] = {
        {1.0000005f, 0.9999995f, 0.3f, 0.4f, Vector4f(1.0f, 1.0f, 0.3f, 0.4f)},
        {1.00001f, 1.0f, 0.0f, 0.0f, Vector4f(1.00001f, 1.0f, 0.0f, 0.0f)},
        {2.0f, 2.0f, 0.0000005f, 0.0f, Vector4f(2.0f, 2.0f, 0.0f, 0.0f)},
        {2.0f, 2.0f, 0.0000005f, 0.1f, Vector4f(2.0f, 2.0f, 0.0000005f, 0.1f)},
    };
    for (const auto& c : cases)
    {
        ShaderPropertySheet sheet;
        FastTexturePropertyName names(PropertyIDFromName("_PackedDetail"));
        // No texture has been set on this sheet, so the call has to create the scale and offset
        // vector by itself.
        sheet.SetTextureScaleOffset(names, c.sx, c.sy, c.ox, c.oy);
        EXPECT_EQ(*sheet.FindVector(names.companions[kTextureCompanionScaleOffset]), c.stored) << c.sx << " " << c.ox;
    }
}

TEST_F(PackedSheetCapsTest, ConstantBufferBindingsFollowTheCapabilities)
{
    // An alignment of 0 allows only offset 0. An alignment of 256 allows 256 but not 100. Without
    // support even offset 0 is refused.
    const struct
    {
        bool supported;
        int32_t alignment;
        uint32_t offset;
        const char* warning;
    } cases[] = {
        {false, 256, 0, "SetConstantBuffer: The current renderer does not support constant buffers. This call will have no effect."},
        {true, 0, 0, nullptr},
        {true, 0, 256,
         "SetConstantBuffer: The current renderer does not support binding constant buffers with non-zero offset. This call will have "
         "no effect."},
        {true, 256, 256, nullptr},
        {true, 256, 100,
         "SetConstantBuffer: The offset must be a multiple of SystemInfo.minConstantBufferOffsetAlignment. This call will have no effect."},
    };
    for (const auto& c : cases)
    {
        // The capabilities must be in place before the call, which checks them when the buffer is
        // set.
        GetGraphicsCaps().hasConstantBuffers = c.supported;
        GetGraphicsCaps().minConstantBufferOffsetAlignment = c.alignment;
        ShaderPropertySheet sheet;
        ScopedLogCapture log;
        const int32_t index = sheet.SetConstantBuffer(ShaderPropertyID{40}, 3, c.offset, 64, 0);
        // A refused binding returns a negative index, leaves no entry behind and warns once. An
        // accepted one gives an index and stays silent.
        EXPECT_EQ(index >= 0, c.warning == nullptr) << c.offset;
        EXPECT_EQ(sheet.HasProperty(ShaderPropertyID{40}), c.warning == nullptr) << c.offset;
        ASSERT_EQ(log.Count(), c.warning ? 1u : 0u) << c.offset;
        if (c.warning)
        {
            EXPECT_EQ(log.Entry(0).message, c.warning);
        }
        uint64_t second = 0;
        if (!c.warning)
        {
            EXPECT_EQ(LookupConstantBufferBinding(&sheet, nullptr, ShaderPropertyID{40}, second), 3u);
        }
    }
}

// Swapping exchanges only the two float names. The values are still written as 1.0 and then 2.0,
// so both variants have the same value bytes and any difference in their hashes comes from the
// order of the names. The hashes are computed last, since they describe the sheet as it was at
// that call.
void FillPackedSheet(ShaderPropertySheet& sheet, bool swapped)
{
    sheet.SetFloat(ShaderPropertyID{swapped ? 51 : 50}, 1.0f);
    sheet.SetFloat(ShaderPropertyID{swapped ? 50 : 51}, 2.0f);
    sheet.SetVector(ShaderPropertyID{52}, Vector4f(1.0f, 2.0f, 3.0f, 4.0f));
    sheet.SetMatrix(ShaderPropertyID{53}, Matrix4x4f::identity);
    sheet.SetTexture(ShaderPropertyID{54}, 7, 2);
    sheet.SetBuffer(ShaderPropertyID{55}, 8);
    sheet.ComputeHash();
}

TEST(PackedPropertySheet, HashesCoverNamesLayoutAndValuesInOrder)
{
    // An empty sheet hashes to 0 on both counts, so 0 can be read as "nothing here".
    ShaderPropertySheet empty;
    empty.ComputeHash();
    EXPECT_EQ(empty.GetContentHash(), 0u);
    EXPECT_EQ(empty.GetLayoutHash(), 0u);

    ShaderPropertySheet one, same, swapped;
    FillPackedSheet(one, false);
    FillPackedSheet(same, false);
    FillPackedSheet(swapped, true);
    EXPECT_NE(one.GetContentHash(), 0u);
    EXPECT_EQ(one.GetContentHash(), same.GetContentHash());
    EXPECT_EQ(one.GetLayoutHash(), same.GetLayoutHash());
    EXPECT_NE(one.GetLayoutHash(), swapped.GetLayoutHash()) << "entry order is part of the layout";
    EXPECT_NE(one.GetContentHash(), swapped.GetContentHash());

    // Overwrites an existing value in place. The hashes must be computed again before they are
    // compared, as setting a value is not what this test relies on to refresh them.
    same.SetFloat(ShaderPropertyID{50}, 3.0f);
    same.ComputeHash();
    EXPECT_EQ(one.GetLayoutHash(), same.GetLayoutHash()) << "a value change keeps the layout";
    EXPECT_NE(one.GetContentHash(), same.GetContentHash());
    // Clearing resets the content hash without a further ComputeHash.
    same.Clear(true);
    EXPECT_EQ(same.GetContentHash(), 0u);
}

TEST(PackedPropertySheet, TheFlatImageIsGoldenAndReadsInPlace)
{
    ShaderPropertySheet sheet;
    sheet.SetFloat(ShaderPropertyID{7}, 1.0f);
    sheet.SetVector(ShaderPropertyID{9}, Vector4f(1.0f, 2.0f, 3.0f, 4.0f));
    sheet.ComputeHash();
    // The fixed 36 bytes are seven kind starts (28) and two hashes (8). Each entry adds 8 for its
    // name and descriptor, and the values take 4 + 16 = 20, so the total is 72 bytes.
    ASSERT_EQ(sheet.GetFlatSize(), 36u + 8u * 2 + 20);
    std::vector<uint8_t> image(sheet.GetFlatSize() + 1, 0xCD);
    sheet.WriteFlat(image.data());
    EXPECT_EQ(image.back(), 0xCD) << "nothing written past the size";
    // The whole image as eighteen 32-bit words. The second descriptor has offset 4 because the
    // vector follows the 4-byte float, and the values are the bit patterns of 1.0 and of 1.0 to
    // 4.0. A change to the field order or to the hash function shows up here, and images already
    // written would no longer match.
    const uint32_t words[] = {
        0,          1,          2, 2, 2, 2, 2,                                      // kind starts
        7,          9,                                                              // names
        kOneElement, 4 | kOneElement,                                               // descriptors
        0x3F800000, 0x3F800000, 0x40000000, 0x40400000, 0x40800000,                 // values
        0xA2C57622, 0x8E115B82,                                                     // content, layout hashes
    };
    // Guards the comparison below against reading past the shorter of the two.
    ASSERT_EQ(sizeof(words), sheet.GetFlatSize());
    EXPECT_EQ(std::memcmp(image.data(), words, sizeof(words)), 0);

    ShaderPropertySheet full;
    FillPackedSheet(full, false);
    FastTexturePropertyName tex(PropertyIDFromName("_PackedFlatTex"));
    full.SetTextureNative(tex, 3, 2, 2, 0.5f, 0.5f);
    const Vector4f three[3] = {Vector4f(1, 1, 1, 1), Vector4f(2, 2, 2, 2), Vector4f(3, 3, 3, 3)};
    full.SetArray(ShaderPropertyID{56}, kShaderPropertyVector, three, 3);
    // FillPackedSheet hashed the sheet before the texture and the array were added, so the hashes
    // are computed again for the image to carry current ones.
    full.ComputeHash();
    std::vector<uint8_t> fullImage(full.GetFlatSize());
    full.WriteFlat(fullImage.data());
    EXPECT_EQ(fullImage.size(), 36u + 8u * size_t(full.GetPropertyCount()) + full.GetValueBufferSize());
    ShaderPropertySheet view;
    ASSERT_TRUE(view.ReadFlat(fullImage.data(), fullImage.size()));
    // The values start after 28 bytes of kind starts and 8 bytes per entry. Since the view points
    // into the vector, the image must stay alive and unchanged for as long as the view is used.
    EXPECT_EQ(view.GetValueBuffer(kShaderPropertyFloat), fullImage.data() + 28 + 8 * full.GetPropertyCount()) << "read in place";
    EXPECT_EQ(PackedKindStarts(view), PackedKindStarts(full));
    EXPECT_EQ(view.GetContentHash(), full.GetContentHash());
    EXPECT_EQ(view.GetLayoutHash(), full.GetLayoutHash());
    // Walks all entries of the original kind by kind and looks each one up by name in both sheets.
    // Equal offsets, descriptors, counts and sources mean that readers cannot tell the view from
    // the sheet it came from.
    for (int32_t k = 0; k < kShaderPropertyKindCount; ++k)
    {
        int32_t begin = 0, end = 0;
        full.GetKindRange(ShaderPropertyKind(k), begin, end);
        for (int32_t i = begin; i < end; ++i)
        {
            const ShaderPropertyID id = full.GetPropertyName(i);
            const ShaderValueLookup a = LookupShaderValue(&full, nullptr, nullptr, id, ShaderPropertyKind(k));
            const ShaderValueLookup b = LookupShaderValue(&view, nullptr, nullptr, id, ShaderPropertyKind(k));
            EXPECT_EQ(view.FindPropertyOffset(id, ShaderPropertyKind(k)), full.FindPropertyOffset(id, ShaderPropertyKind(k)));
            EXPECT_EQ(view.GetPropertyDescriptor(i), full.GetPropertyDescriptor(i));
            EXPECT_EQ(a.count, b.count);
            EXPECT_EQ(a.source, b.source);
            EXPECT_TRUE(view.HasProperty(id));
        }
    }
    // A 2 by 2 texture: reciprocals of 0.5, then the size itself. The companions travel in the
    // image as ordinary vectors.
    EXPECT_EQ(*view.FindVector(tex.companions[kTextureCompanionTexelSize]), Vector4f(0.5f, 0.5f, 2.0f, 2.0f));
    EXPECT_EQ(view.FindVector(ShaderPropertyID{56})[2], Vector4f(3, 3, 3, 3));
    EXPECT_EQ(view.GetTextureDimension(ShaderPropertyID{54}), 2);
    // Far above every name the tests register, whatever their order.
    EXPECT_FALSE(view.HasProperty(ShaderPropertyID{1 << 20}));

    // Copying the view is the way to outlive the image. The assign keeps the size and overwrites
    // the bytes with zeros, so a copy that still pointed there would read 0 instead of 2.0.
    ShaderPropertySheet owned(kMemTempAlloc, view);
    fullImage.assign(fullImage.size(), 0);
    EXPECT_EQ(*owned.FindFloat(ShaderPropertyID{51}), 2.0f) << "a copy owns its values";
}

TEST(PackedPropertySheet, MalformedFlatImagesLeaveTheSheetEmpty)
{
    ShaderPropertySheet sheet;
    FillPackedSheet(sheet, false);
    std::vector<uint8_t> image(sheet.GetFlatSize());
    sheet.WriteFlat(image.data());
    // Damages one 32-bit word in a copy of the valid image, so each such case differs from a good
    // image in a single place.
    auto patched = [&](size_t at, uint32_t word) {
        std::vector<uint8_t> copy = image;
        std::memcpy(copy.data() + at, &word, 4);
        return copy;
    };
    // With six entries the names start at byte 28, the first descriptor is at 28 + 24 = 52 and the
    // second at 56.
    const size_t count = size_t(sheet.GetPropertyCount());
    // The first two cases test the length: 35 bytes is one less than the fixed part of any image,
    // and the other lacks only its final byte. The rest have the right length and must be caught
    // by looking at the contents. Clearing the word at byte 8 puts the third kind start below the
    // second, which is 2, and the word at byte 24 is the total entry count.
    const std::vector<uint8_t> cases[] = {
        std::vector<uint8_t>(image.begin(), image.begin() + 35),
        std::vector<uint8_t>(image.begin(), image.end() - 1),
        patched(0, 1),                                         // first kind not at 0
        patched(8, 0),                                         // kind starts decrease
        patched(24, 0x7FFFFFFF),                               // more entries than bytes
        patched(28 + count * 4, 0x400 | kOneElement),          // a value past the buffer
        patched(28 + count * 4 + 4, 0),                        // no elements
        patched(28, 0xFFFFFFFF),                               // no name
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        ScopedLogCapture log;
        ShaderPropertySheet target;
        EXPECT_FALSE(target.ReadFlat(cases[i].data(), cases[i].size())) << i;
        // A refused image must leave no partly filled entries, and it must log exactly one error.
        EXPECT_EQ(target.GetPropertyCount(), 0) << i;
        EXPECT_EQ(log.Count(), 1u) << i;
    }
}

TEST(PackedPropertySheet, PendingPropertiesMergeInOnePass)
{
    DynamicPropertySheet sheet;
    const ShaderPropertyID a{60}, v{61}, w{62}, b{63}, t{64};
    sheet.SetFloat(a, 1.0f);
    sheet.SetVector(v, Vector4f(2.0f, 2.0f, 2.0f, 2.0f));
    sheet.SetTexture(t, 4, 2);
    // Words for the float, the vector and the texture, in that order, kept to show what the merge
    // may change.
    const std::vector<uint32_t> before = PackedWords(sheet);
    EXPECT_FALSE(sheet.HasPendingProperties());

    int32_t index = 0;
    // AddProperty reserves value space at once but holds the entry back. Callers get a usable
    // offset and an index of -1, as the final position is known only after the merge.
    const int32_t wOffset = sheet.AddProperty(w, kShaderPropertyVector, 16, 0, 1, index);
    EXPECT_EQ(index, -1) << "pending";
    const int32_t bOffset = sheet.AddProperty(b, kShaderPropertyFloat, 4, kPropertyFlagColor, 1, index);
    // 4 bytes of float, 16 of vector and 36 of texture record come before it, so the new vector
    // starts at 56 and the next float at 72.
    EXPECT_EQ(wOffset, int32_t(4 + 16 + 36));
    EXPECT_EQ(bOffset, wOffset + 16);
    EXPECT_TRUE(sheet.HasPendingProperties());
    // This is the position in the pending list, where the vector came first. A name matches only
    // together with its kind.
    EXPECT_EQ(sheet.FindPendingProperty(b, kShaderPropertyFloat), 1);
    EXPECT_EQ(sheet.FindPendingProperty(b, kShaderPropertyVector), -1);
    EXPECT_EQ(sheet.AddProperty(w, kShaderPropertyVector, 16, 0, 1, index), wOffset) << "found pending";
    // An existing property is not added again. Its offset and index are returned, and the colour
    // flag passed here is added to its descriptor, as the words after the merge show.
    EXPECT_EQ(sheet.AddProperty(v, kShaderPropertyVector, 16, kPropertyFlagColor, 1, index), 4);
    EXPECT_EQ(index, 1) << "found in the vectors";
    EXPECT_EQ(sheet.FindPropertyIndex(b, kShaderPropertyFloat), -1) << "lookups see pending entries only after the merge";

    sheet.MergePendingProperties();
    EXPECT_FALSE(sheet.HasPendingProperties());
    // Each pending entry goes to the end of its own kind: 63 after float 60, and 62 after vector
    // 61. The texture moves from entry 2 to entry 4.
    EXPECT_EQ(PackedNames(sheet), (std::vector<int32_t>{60, 63, 61, 62, 64}));
    EXPECT_EQ(PackedKindStarts(sheet), (std::vector<int32_t>{0, 2, 4, 4, 5, 5, 5}));
    const std::vector<uint32_t> after = PackedWords(sheet);
    // The merge moves entries but not values, so old words keep their offsets. Only the vector's
    // word differs, by the colour bit requested while it was being looked up.
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], uint32_t(bOffset) | kOneElement | kShaderPropertyColorBit);
    EXPECT_EQ(after[2], before[1] | kShaderPropertyColorBit);
    EXPECT_EQ(after[3], uint32_t(wOffset) | kOneElement);
    EXPECT_EQ(after[4], before[2]);
    EXPECT_EQ(*sheet.FindTexture(t), 4);

    sheet.Clear(true);
    EXPECT_EQ(sheet.GetPropertyCount(), 0);
    EXPECT_EQ(sheet.GetValueBufferSize(), 0u);
}

TEST(PackedPropertySheet, MakeUniqueCopiesOnlyASharedSheet)
{
    ShaderPropertySheet* slot = nullptr;
    // An empty slot gets a new, empty sheet, and the slot itself is updated through the reference.
    ShaderPropertySheet* created = MakeUniquePropertySheet(slot, kMemShader);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(slot, created);
    EXPECT_EQ(created->GetPropertyCount(), 0);
    created->SetFloat(ShaderPropertyID{70}, 5.0f);
    EXPECT_EQ(MakeUniquePropertySheet(slot, kMemShader), created) << "sole owner writes in place";

    // Stands for a second holder of the sheet. From here on a write through the slot would be
    // visible to that holder, so the next call has to copy.
    created->AddRef();
    ShaderPropertySheet* other = created;
    ShaderPropertySheet* copy = MakeUniquePropertySheet(slot, kMemShader);
    EXPECT_NE(copy, other);
    EXPECT_EQ(slot, copy);
    EXPECT_EQ(other->GetReferenceCount(), 1) << "the slot's reference moved to the copy";
    EXPECT_EQ(copy->GetReferenceCount(), 1);
    EXPECT_EQ(*copy->FindFloat(ShaderPropertyID{70}), 5.0f);
    // Writing to the copy must not reach the original, which still reads 5.0.
    copy->SetFloat(ShaderPropertyID{70}, 6.0f);
    EXPECT_EQ(*other->FindFloat(ShaderPropertyID{70}), 5.0f);
    // Each of the two sheets is down to one reference by now, so one Release apiece frees them.
    other->Release();
    copy->Release();
}

TEST(PackedPropertySheet, AnAdditionPastTheValueLimitNamesTheProperty)
{
    // The named property's id depends on the names registered before this
    // test runs; the sheet is filled with ids past it, so none replaces it.
    const ShaderPropertyID tooBig = PropertyIDFromName("_PackedTooBig");
    ShaderPropertySheet sheet;
    // Each array takes 1023 * 64 = 65472 bytes, so sixteen of them come to 1047552 bytes and are
    // accepted. One more would make 1113024, which is past the limit.
    for (int32_t i = 0; i < 16; ++i)
        ASSERT_GE(sheet.SetArray(ShaderPropertyID{tooBig.index + 1 + i}, kShaderPropertyMatrix, nullptr, 1023), 0);
    // Taken before the call that fails, to show that a refused addition changes neither the
    // entries nor the value buffer.
    const std::vector<uint32_t> words = PackedWords(sheet);
    const size_t size = sheet.GetValueBufferSize();
    ScopedLogCapture log;
    EXPECT_EQ(sheet.SetArray(tooBig, kShaderPropertyMatrix, nullptr, 1023), -1);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Shader property sheet is full: property '_PackedTooBig' was not added.");
    EXPECT_EQ(PackedWords(sheet), words);
    EXPECT_EQ(sheet.GetValueBufferSize(), size);
}
} // namespace

namespace
{
// Every name the sheet holds is found at the entry the kind ranges give it,
// and a name absent from a kind is not.
void ExpectEveryPackedLookup(const ShaderPropertySheet& sheet, const char* what)
{
    for (int32_t k = 0; k < kShaderPropertyKindCount; ++k)
    {
        int32_t begin = 0, end = 0;
        sheet.GetKindRange(ShaderPropertyKind(k), begin, end);
        for (int32_t i = begin; i < end; ++i)
        {
            EXPECT_EQ(sheet.FindPropertyIndex(sheet.GetPropertyName(i), ShaderPropertyKind(k)), i) << what << " kind " << k;
        }
    }
    // No test sheet uses this id, so it covers the miss as well as the hits above.
    EXPECT_EQ(sheet.FindPropertyIndex(ShaderPropertyID{4999}, kShaderPropertyFloat), -1) << what;
}

TEST(PackedPropertySheet, LargeSheetsFindEveryNameInItsOwnKind)
{
    DynamicPropertySheet sheet;
    for (int32_t i = 0; i < 40; ++i)
    {
        // Names 0-19 are both a float and a vector; the rest one kind each.
        sheet.SetFloat(ShaderPropertyID{1000 + i % 30}, float(i));
        if (i < 20)
            sheet.SetVector(ShaderPropertyID{1000 + i}, Vector4f(float(i), 0.0f, 0.0f, 0.0f));
        else
            sheet.SetMatrix(ShaderPropertyID{1000 + i}, Matrix4x4f::identity);
    }
    // Floats wrap around at 30, so the last ten turns overwrite 1000 to 1009 and leave 30 entries.
    // The vectors are 1000 to 1019 and the matrices 1020 to 1039, 20 of each.
    ASSERT_EQ(sheet.GetPropertyCount(), 30 + 20 + 20);
    ExpectEveryPackedLookup(sheet, "filled");
    // Id 1005 is written at i = 5 and again at i = 35, and the later value wins. The vector of the
    // same name was written only at i = 5, so a lookup that mixed up the kinds would be noticed
    // here.
    EXPECT_EQ(*sheet.FindFloat(ShaderPropertyID{1005}), 35.0f) << "a float set twice keeps one entry";
    EXPECT_EQ(sheet.FindVector(ShaderPropertyID{1005})->x, 5.0f);
    EXPECT_EQ(sheet.FindMatrix(ShaderPropertyID{1005}), nullptr);
    EXPECT_FALSE(sheet.HasProperty(ShaderPropertyID{1040}));
    EXPECT_TRUE(sheet.HasProperty(ShaderPropertyID{1039}));

    int32_t index = 0;
    // Spreads ten new names over the first three kinds, so that one merge has to insert into
    // several ranges and shift the entries behind them.
    for (int32_t i = 0; i < 10; ++i)
        sheet.AddProperty(ShaderPropertyID{2000 + i}, ShaderPropertyKind(i % 3), 64, 0, 1, index);
    sheet.MergePendingProperties();
    ExpectEveryPackedLookup(sheet, "merged");

    // From here on the same check runs on a copy, on a view of a flat image and on a deserialized
    // sheet. Each is filled in a different way, and each must end up with working lookups.
    ShaderPropertySheet copy(kMemTempAlloc, sheet);
    ExpectEveryPackedLookup(copy, "copied");
    std::vector<uint8_t> image(sheet.GetFlatSize());
    sheet.WriteFlat(image.data());
    ShaderPropertySheet view;
    ASSERT_TRUE(view.ReadFlat(image.data(), image.size()));
    ExpectEveryPackedLookup(view, "viewed");
    std::vector<uint8_t> serialized(sheet.GetSerializedSize());
    sheet.Serialize(serialized.data());
    ShaderPropertySheet read;
    ASSERT_TRUE(read.Deserialize(serialized.data(), serialized.size()));
    ExpectEveryPackedLookup(read, "deserialized");
    sheet.Clear(true);
    // A name that was found before the clear must now be missing, so nothing used for finding
    // names may survive it.
    EXPECT_EQ(sheet.FindPropertyIndex(ShaderPropertyID{1000}, kShaderPropertyFloat), -1);
}
} // namespace

namespace
{
TEST(PackedPropertySheet, TexturesCopyBindAndSetByIdWithTheirCompanions)
{
    ShaderPropertySheet source;
    FastTexturePropertyName bump(PropertyIDFromName("_PackedBump"));
    // Unlike SetTextureNative, a binding brings its own texel size and HDR values, which are
    // stored as given.
    ShaderTextureBinding binding;
    binding.textureID = 12;
    binding.dimension = 2;
    binding.extraValue = 3;
    binding.flag = 1;
    binding.texelSize = Vector4f(0.5f, 0.25f, 2.0f, 4.0f);
    binding.hdrDecode = Vector4f(2.0f, 1.0f, 0.0f, 0.0f);
    source.SetFloat(ShaderPropertyID{80}, 1.0f);
    source.SetTextureBinding(bump, &binding);
    source.SetTextureScaleOffset(bump, 2.0f, 2.0f, 0.5f, 0.5f);
    const ShaderTextureProperty* bound = source.FindTextureValue(bump.name);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->textureID, 12);
    EXPECT_EQ(bound->extraValue, 3);
    EXPECT_EQ(bound->flag, 1);
    EXPECT_EQ(*source.FindVector(bump.companions[kTextureCompanionHDR]), binding.hdrDecode);

    ShaderPropertySheet target;
    target.SetVector(ShaderPropertyID{81}, Vector4f(7.0f, 7.0f, 7.0f, 7.0f));
    // Built from the name alone, so the copy cannot depend on anything the source's name object
    // has gathered.
    FastTexturePropertyName fresh(bump.name);
    target.CopyTextureFrom(fresh, source);
    const ShaderTextureProperty* copied = target.FindTextureValue(bump.name);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->textureID, 12);
    EXPECT_EQ(copied->dimension, 2);
    // In the source the same companion is vector 0. The copy has to work out the index again for
    // the target, where vector 81 is already in first place.
    EXPECT_EQ(copied->companions[kTextureCompanionScaleOffset], 1) << "after the vector already there";
    EXPECT_EQ(*target.FindVector(PropertyIDFromName("_PackedBump_ST")), Vector4f(2.0f, 2.0f, 0.5f, 0.5f));
    EXPECT_EQ(*target.FindVector(PropertyIDFromName("_PackedBump_TexelSize")), binding.texelSize);
    const int32_t st = target.FindPropertyIndex(PropertyIDFromName("_PackedBump_ST"), kShaderPropertyVector);
    EXPECT_NE(target.GetPropertyDescriptor(st) & kShaderPropertyCompanionBit, 0u);
    // Writes through the copied texture's companion index. The count below, vector 81 with three
    // companions and the texture, shows that the existing vector was reused.
    target.SetTextureScaleOffset(fresh, 3.0f, 3.0f, 0.0f, 0.0f);
    EXPECT_EQ(target.FindVector(PropertyIDFromName("_PackedBump_ST"))->x, 3.0f);
    EXPECT_EQ(target.GetPropertyCount(), 5);

    // A null binding unbinds, with the same result as texture id 0: the entry stays and the texel
    // size becomes all ones.
    source.SetTextureBinding(bump, nullptr);
    EXPECT_EQ(source.FindTextureValue(bump.name)->textureID, 0);
    EXPECT_EQ(*source.FindVector(bump.companions[kTextureCompanionTexelSize]), Vector4f(1.0f, 1.0f, 1.0f, 1.0f));

    ShaderPropertySheet plain;
    EXPECT_EQ(plain.SetTextureByID(ShaderPropertyID{82}, 5, 4, 9), 0);
    EXPECT_EQ(plain.GetPropertyCount(), 1) << "no companions by plain name";
    // The texture was given dimension 4, but an entry made by plain id is declared as 1, which
    // accepts any dimension.
    EXPECT_EQ(plain.FindTextureValue(ShaderPropertyID{82})->declaredDimension, 1);
    EXPECT_EQ(plain.FindTextureValue(ShaderPropertyID{82})->extraValue, 9);
    ShaderTextureProperty value;
    value.textureID = 6;
    value.declaredDimension = 3;
    // Replaces the whole record. The dimension was not set in the new value, so the earlier 4 is
    // gone and reads as 0, while the declared dimension becomes 3.
    plain.SetTextureValue(ShaderPropertyID{82}, value);
    EXPECT_EQ(plain.GetTextureDimension(ShaderPropertyID{82}), 0);
    EXPECT_EQ(plain.FindTextureValue(ShaderPropertyID{82})->declaredDimension, 3);

    // Starts at -1 so that the 0 below proves the count is written even when the property is
    // missing.
    int32_t count = -1;
    EXPECT_EQ(plain.GetMatrixArray(ShaderPropertyID{83}, count), nullptr);
    EXPECT_EQ(count, 0);
    plain.SetArray(ShaderPropertyID{83}, kShaderPropertyMatrix, nullptr, 3);
    ASSERT_NE(plain.GetMatrixArray(ShaderPropertyID{83}, count), nullptr);
    EXPECT_EQ(count, 3);
}
} // namespace
