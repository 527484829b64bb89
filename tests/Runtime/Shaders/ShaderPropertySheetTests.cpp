/*
 * Checks the shader property sheet, which stores typed values under property IDs, together with
 * the builtin name table and the lookups that search two sheets and then builtin parameters. Most
 * tests fill a local sheet through its setters, then read it back by pointer, index, descriptor or
 * byte offset. Values share one buffer in order of addition, while property indices are grouped by
 * kind, so the expected numbers depend on the order of the set calls. Log captures count the
 * messages written when an array is capped or refused. The last test works on the global sheet
 * instead of a local one.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/BuiltinShaderProperties.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "tests/Support/LogCapture.h"

TEST(ShaderPropertySheet, SetReplacesAndFinds)
{
    ShaderPropertySheet sheet;
    const ShaderPropertyID a{3};
    const ShaderPropertyID b{40};
    EXPECT_EQ(sheet.FindVector(a), nullptr);
    sheet.SetVector(a, Vector4f(1.0f, 2.0f, 3.0f, 4.0f));
    sheet.SetVector(b, Vector4f(5.0f, 6.0f, 7.0f, 8.0f));
    // Setting an ID a second time overwrites its value in place, so the count below stays at 2 and
    // b is untouched.
    sheet.SetVector(a, Vector4f(9.0f, 9.0f, 9.0f, 9.0f));
    ASSERT_EQ(sheet.GetVectorCount(), 2u);
    ASSERT_NE(sheet.FindVector(a), nullptr);
    EXPECT_EQ(*sheet.FindVector(a), Vector4f(9.0f, 9.0f, 9.0f, 9.0f));
    EXPECT_EQ(*sheet.FindVector(b), Vector4f(5.0f, 6.0f, 7.0f, 8.0f));

    // A default-constructed ID is the invalid one. Setting it is silently ignored, so it neither
    // raises the count nor becomes findable.
    sheet.SetVector(ShaderPropertyID{}, Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(sheet.GetVectorCount(), 2u);
    EXPECT_EQ(sheet.FindVector(ShaderPropertyID{}), nullptr);

    sheet.Clear();
    EXPECT_EQ(sheet.GetVectorCount(), 0u);
    EXPECT_EQ(sheet.FindVector(a), nullptr);
}

TEST(BuiltinShaderProperties, SHNamesAreConsecutive)
{
    // The order matters: entry i must be the name of the property at kFirstSHShaderProperty.index
    // + i. The loop runs to kSHShaderVectorCount, so that constant must not exceed the seven names
    // here.
    const char* names[] = {"quarn_SHAr", "quarn_SHAg", "quarn_SHAb", "quarn_SHBr", "quarn_SHBg", "quarn_SHBb", "quarn_SHC"};
    for (int i = 0; i < kSHShaderVectorCount; ++i)
    {
        const ShaderPropertyID id{kFirstSHShaderProperty.index + i};
        ASSERT_NE(GetBuiltinShaderPropertyName(id), nullptr);
        EXPECT_EQ(std::string(GetBuiltinShaderPropertyName(id)), names[i]);
        EXPECT_EQ(FindBuiltinShaderProperty(names[i]), id);
    }
    EXPECT_EQ(GetBuiltinShaderPropertyName(ShaderPropertyID{}), nullptr);
    // Valid builtin indices end at kShaderVecBuiltinCount - 1, so the count itself is the first
    // index without a name.
    EXPECT_EQ(GetBuiltinShaderPropertyName(ShaderPropertyID{kShaderVecBuiltinCount}), nullptr);
    EXPECT_FALSE(FindBuiltinShaderProperty("quarn_SHD").IsValid());
    EXPECT_FALSE(FindBuiltinShaderProperty(nullptr).IsValid());
}

TEST(ShaderPropertySheet, FloatsTexturesAndColoursLiveApart)
{
    ShaderPropertySheet sheet;
    const ShaderPropertyID id{5};
    sheet.SetFloat(id, 3.0f);
    // Lookups are per kind: the ID holds a float, yet asking for a vector under the same ID finds
    // nothing.
    EXPECT_EQ(sheet.FindVector(id), nullptr);
    ASSERT_NE(sheet.FindFloat(id), nullptr);
    EXPECT_EQ(*sheet.FindFloat(id), 3.0f);
    sheet.SetTexture(ShaderPropertyID{6}, 42);
    ASSERT_NE(sheet.FindTexture(ShaderPropertyID{6}), nullptr);
    EXPECT_EQ(*sheet.FindTexture(ShaderPropertyID{6}), 42);
    EXPECT_TRUE(sheet.HasProperty(ShaderPropertyID{6}));
    EXPECT_FALSE(sheet.HasProperty(ShaderPropertyID{7}));
    EXPECT_FALSE(sheet.HasProperty(ShaderPropertyID{}));

    // The same ID now carries a float and a vector side by side. The colour flag is set separately
    // from the value, and GetColor hands the vector back through its output argument.
    sheet.SetVector(id, Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
    sheet.SetColorFlag(id, true);
    EXPECT_TRUE(sheet.IsColor(id));
    Vector4f color;
    ASSERT_TRUE(sheet.GetColor(id, color));
    EXPECT_EQ(color, Vector4f(0.5f, 0.5f, 0.5f, 0.5f)) << "no linear colour space without player settings";
}

namespace
{
// The byte offset sits in the lowest bits of a descriptor, so masking alone extracts it.
uint32_t SheetOffsetOf(uint32_t descriptor)
{
    return descriptor & kShaderPropertyOffsetMask;
}

// The element count sits above the offset. The shift must come first, because the mask applies to
// the field once it has been moved down to bit 0.
uint32_t SheetCountOf(uint32_t descriptor)
{
    return (descriptor >> kShaderPropertyCountShift) & kShaderPropertyCountMask;
}

TEST(ShaderPropertySheet, KindRangesNamesAndDescriptorsLocateEveryValue)
{
    ShaderPropertySheet sheet;
    // The kinds are deliberately interleaved below: floats are added first, third and fourth, so
    // index order and offset order come out different.
    const ShaderPropertyID a{10}, v{11}, b{12}, m{13}, t{14}, cb{15}, buf{16}, arr{17};
    sheet.SetFloat(a, 1.0f);
    sheet.SetVector(v, Vector4f(2.0f, 3.0f, 4.0f, 5.0f));
    const float three[3] = {7.0f, 8.0f, 9.0f};
    // The result is the property index. Floats come before vectors, so the array takes index 1
    // behind a and pushes v from 1 to 2; adding b then pushes v to 3. An index is therefore only
    // good until the next property is added.
    EXPECT_EQ(sheet.SetArray(arr, kShaderPropertyFloat, three, 3), 1);
    sheet.SetFloat(b, 6.0f);
    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix[12] = 10.0f;
    sheet.SetMatrix(m, matrix);
    sheet.SetTexture(t, 20, 2);
    sheet.SetConstantBuffer(cb, {30, 256, 64});
    sheet.SetBuffer(buf, 40);

    struct Range
    {
        ShaderPropertyKind kind;
        int32_t begin;
        int32_t end;
    };
    // Ranges are half-open and follow each other without gaps: three floats give 0 to 3, and the
    // single vector starts at 3. The float array counts as one property here, not three.
    const Range ranges[] = {
        {kShaderPropertyFloat, 0, 3},   {kShaderPropertyVector, 3, 4},         {kShaderPropertyMatrix, 4, 5},
        {kShaderPropertyTexture, 5, 6}, {kShaderPropertyConstantBuffer, 6, 7}, {kShaderPropertyBuffer, 7, 8},
    };
    for (const Range& r : ranges)
    {
        // Starting from -1 makes an output that was never written fail the comparison.
        int32_t begin = -1, end = -1;
        sheet.GetKindRange(r.kind, begin, end);
        EXPECT_EQ(begin, r.begin) << r.kind;
        EXPECT_EQ(end, r.end) << r.kind;
    }

    struct Entry
    {
        ShaderPropertyID id;
        ShaderPropertyKind kind;
        int32_t index;
        uint32_t offset;
        uint32_t count;
    };
    // Offsets are bytes into the one value buffer, in order of addition:
    // a 4, v 16, arr 12, b 4, m 64, t 36, cb 12 bytes.
    const Entry entries[] = {
        {a, kShaderPropertyFloat, 0, 0, 1},   {arr, kShaderPropertyFloat, 1, 20, 3},   {b, kShaderPropertyFloat, 2, 32, 1},
        {v, kShaderPropertyVector, 3, 4, 1},  {m, kShaderPropertyMatrix, 4, 36, 1},    {t, kShaderPropertyTexture, 5, 100, 1},
        {cb, kShaderPropertyConstantBuffer, 6, 136, 1}, {buf, kShaderPropertyBuffer, 7, 148, 1},
    };
    for (const Entry& e : entries)
    {
        EXPECT_EQ(sheet.FindPropertyIndex(e.id, e.kind), e.index) << e.id.index;
        EXPECT_EQ(sheet.GetPropertyName(e.index), e.id);
        EXPECT_EQ(SheetOffsetOf(sheet.GetPropertyDescriptor(e.index)), e.offset) << e.id.index;
        EXPECT_EQ(SheetCountOf(sheet.GetPropertyDescriptor(e.index)), e.count) << e.id.index;
        EXPECT_EQ(sheet.FindPropertyOffset(e.id, e.kind), int32_t(e.offset));
        // Probes with a different kind each time: vector for the float entries, float for the
        // rest.
        EXPECT_EQ(sheet.FindPropertyIndex(e.id, e.kind == kShaderPropertyFloat ? kShaderPropertyVector : kShaderPropertyFloat), -1)
            << "found only in its own kind";
    }
    float value = 0;
    // Offset 32 is where b lives: 4 bytes for a, 16 for v and 12 for the array come before it. The
    // offset 24 read further down is the array's start at 20 plus one float, hence its second
    // element, 8.
    std::memcpy(&value, sheet.GetValueBuffer(kShaderPropertyFloat) + 32, 4);
    EXPECT_EQ(value, 6.0f);
    EXPECT_EQ(*sheet.FindFloat(b), 6.0f) << "a float added after an array reads its own value";
    std::memcpy(&value, sheet.GetValueBuffer(kShaderPropertyFloat) + 24, 4);
    EXPECT_EQ(value, 8.0f);
    EXPECT_EQ((*sheet.FindMatrix(m))[12], 10.0f);
    EXPECT_EQ(sheet.GetTextureDimension(t), 2);
    EXPECT_TRUE(sheet.HasProperty(cb));
    EXPECT_EQ(sheet.FindPropertyIndex(ShaderPropertyID{}, kShaderPropertyFloat), -1);

    sheet.Clear();
    for (const Range& r : ranges)
    {
        int32_t begin = -1, end = -1;
        sheet.GetKindRange(r.kind, begin, end);
        // After Clear only emptiness is required; where an empty range begins is left open.
        EXPECT_EQ(end - begin, 0);
    }
}

TEST(ShaderPropertySheet, ArraysKeepTheirFirstElementCount)
{
    ShaderPropertySheet sheet;
    const ShaderPropertyID id = PropertyIDFromName("_SheetArray");
    const ShaderPropertyID small = PropertyIDFromName("_SheetSmallArray");
    std::vector<float> source(2000);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = float(i + 1);
    // A count of zero and a texture kind are both refused with -1. Neither leaves an entry behind,
    // which is why the first accepted array below gets index 0.
    EXPECT_EQ(sheet.SetArray(id, kShaderPropertyFloat, source.data(), 0), -1);
    EXPECT_EQ(sheet.SetArray(id, kShaderPropertyTexture, source.data(), 4), -1);
    ScopedLogCapture capture;
    // The count is cut to 1023 and the array is still stored. The message names the requested
    // 2000, so it has to be built from the count before capping.
    const int32_t index = sheet.SetArray(id, kShaderPropertyFloat, source.data(), 2000);
    ASSERT_EQ(index, 0);
    EXPECT_EQ(SheetCountOf(sheet.GetPropertyDescriptor(index)), 1023u) << "capped to 1023 elements";
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Property (_SheetArray) exceeds maximum allowed array size (2000). Cap to (1023).");

    // Only the first ten elements are overwritten. Element 10 still holds 11 from the first write,
    // since source[i] is i + 1, and the last kept element, 1022, holds 1023.
    const std::vector<float> ten(10, -1.0f);
    sheet.SetArray(id, kShaderPropertyFloat, ten.data(), 10);
    EXPECT_EQ(capture.Count(), 1u) << "a shorter write is no fault";
    const float* values = sheet.FindFloat(id);
    EXPECT_EQ(values[9], -1.0f);
    EXPECT_EQ(values[10], 11.0f) << "elements past the count keep their values";
    EXPECT_EQ(values[1022], 1023.0f);

    // The first write fixes the size at 2, even with no source data. The later write of 20 vectors
    // is cut to those two, so the third vector is never stored.
    sheet.SetArray(small, kShaderPropertyVector, nullptr, 2);
    const Vector4f twenty[20] = {Vector4f(1.0f, 1.0f, 1.0f, 1.0f), Vector4f(2.0f, 2.0f, 2.0f, 2.0f), Vector4f(3.0f, 3.0f, 3.0f, 3.0f)};
    sheet.SetArray(small, kShaderPropertyVector, twenty, 20);
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(1).message, "Property (_SheetSmallArray) exceeds previous array size (20 vs 2). Cap to previous size.");
    const int32_t smallIndex = sheet.FindPropertyIndex(small, kShaderPropertyVector);
    EXPECT_EQ(SheetCountOf(sheet.GetPropertyDescriptor(smallIndex)), 2u) << "an existing array keeps its size";
    EXPECT_EQ(sheet.FindVector(small)[1], Vector4f(2.0f, 2.0f, 2.0f, 2.0f));
    // Zeroing also covers just the given count: element 0 is cleared and element 1 keeps its 2s.
    sheet.SetArray(small, kShaderPropertyVector, nullptr, 1);
    EXPECT_EQ(sheet.FindVector(small)[0], Vector4f(0.0f, 0.0f, 0.0f, 0.0f)) << "no source writes zeros";
    EXPECT_EQ(sheet.FindVector(small)[1], Vector4f(2.0f, 2.0f, 2.0f, 2.0f));
}

TEST(ShaderPropertySheet, AFullValueBufferRefusesNewPropertiesAndKeepsTheOthers)
{
    ShaderPropertySheet sheet;
    // 16 arrays of 1023 matrices fill 1047552 of the 1048576 addressable bytes.
    for (int32_t i = 0; i < 16; ++i)
        ASSERT_GE(sheet.SetArray(ShaderPropertyID{100 + i}, kShaderPropertyMatrix, nullptr, 1023), 0) << i;
    Matrix4x4f marker;
    marker.SetIdentity();
    marker[5] = 3.0f;
    // The 16 arrays leave 1024 bytes. This matrix takes 64 of them and leaves 960.
    sheet.SetMatrix(ShaderPropertyID{99}, marker);
    {
        ScopedLogCapture capture;
        // Needs 1023 * 64 = 65472 bytes with 960 left, so it returns -1, logs once and adds no
        // property. The single matrix after it needs 64 and fits, leaving 896 for the float at the
        // end.
        EXPECT_EQ(sheet.SetArray(ShaderPropertyID{200}, kShaderPropertyMatrix, nullptr, 1023), -1);
        sheet.SetMatrix(ShaderPropertyID{201}, marker);
        EXPECT_EQ(capture.Count(), 1u) << "the array is refused; one more matrix still fits";
    }
    EXPECT_FALSE(sheet.HasProperty(ShaderPropertyID{200}));
    EXPECT_EQ((*sheet.FindMatrix(ShaderPropertyID{99}))[5], 3.0f);
    ASSERT_NE(sheet.FindMatrix(ShaderPropertyID{201}), nullptr);
    sheet.SetFloat(ShaderPropertyID{300}, 1.0f);
    EXPECT_NE(sheet.FindFloat(ShaderPropertyID{300}), nullptr) << "a float still fits the shared buffer";
}

TEST(ShaderPropertySheet, TwoSheetLookupsReportWhereTheValueCameFrom)
{
    const ShaderPropertyID both{30}, secondOnly{31}, missing{32};
    ShaderPropertySheet first, second;
    first.SetVector(both, Vector4f(1.0f, 0.0f, 0.0f, 0.0f));
    // Takes the first 4 bytes of the second sheet, which puts both at offset 4 and secondOnly at
    // 20, the offset expected in the table below.
    second.SetFloat(ShaderPropertyID{33}, 0.0f);
    second.SetVector(both, Vector4f(2.0f, 0.0f, 0.0f, 0.0f));
    second.SetVector(secondOnly, Vector4f(3.0f, 0.0f, 0.0f, 0.0f));
    GfxBuiltinParams builtins;
    builtins.vectors[69] = Vector4f(5.0f, 6.0f, 7.0f, 8.0f);
    builtins.matrices[2].SetIdentity();
    builtins.matrices[2][1] = 4.0f;
    builtins.textureSlots[7][0] = 77;
    // A builtin ID is a kind flag combined with the index into the matching table in
    // GfxBuiltinParams, here vectors[69].
    const ShaderPropertyID builtinVector{int32_t(kShaderPropertyBuiltinVector | 69)};
    const ShaderPropertyID builtinMatrix{int32_t(kShaderPropertyBuiltinMatrix | 2)};
    const ShaderPropertyID builtinTexture{int32_t(kShaderPropertyBuiltinTexture | 7)};

    struct Case
    {
        ShaderPropertyID id;
        ShaderPropertyKind kind;
        bool withBuiltins;
        int32_t source;
        // Byte offset for a value found in a sheet, table index for a builtin, and -1 when nothing
        // was found.
        int32_t offset;
        float firstFloat;
    };
    // The first sheet wins over the second. A builtin vector may also be read as a float, giving
    // its first component 5, but not as a matrix. An index outside the table, such as 500, or
    // absent builtin parameters falls back to the default.
    const Case cases[] = {
        {both, kShaderPropertyVector, true, kShaderValueFirstSheet, 0, 1.0f},
        {secondOnly, kShaderPropertyVector, true, kShaderValueSecondSheet, 20, 3.0f},
        {missing, kShaderPropertyVector, true, kShaderValueDefault, -1, 0.0f},
        {both, kShaderPropertyFloat, true, kShaderValueDefault, -1, 0.0f},
        {ShaderPropertyID{}, kShaderPropertyVector, true, kShaderValueNoProperty, -1, 0.0f},
        {builtinVector, kShaderPropertyVector, true, kShaderValueBuiltin, 69, 5.0f},
        {builtinVector, kShaderPropertyFloat, true, kShaderValueBuiltin, 69, 5.0f},
        {builtinVector, kShaderPropertyMatrix, true, kShaderValueDefault, -1, 0.0f},
        {builtinVector, kShaderPropertyVector, false, kShaderValueDefault, -1, 0.0f},
        {builtinMatrix, kShaderPropertyMatrix, true, kShaderValueBuiltin, 2, 1.0f},
        {ShaderPropertyID{int32_t(kShaderPropertyBuiltinVector | 500)}, kShaderPropertyVector, true, kShaderValueDefault, -1, 0.0f},
    };
    for (const Case& c : cases)
    {
        const ShaderValueLookup found = LookupShaderValue(&first, &second, c.withBuiltins ? &builtins : nullptr, c.id, c.kind);
        EXPECT_EQ(found.source, c.source) << c.id.index << " kind " << c.kind;
        EXPECT_EQ(found.offset, c.offset) << c.id.index << " kind " << c.kind;
        // Even a failed lookup returns a readable value holding zero and a count of 1, so callers
        // can copy from it without checking the source first.
        ASSERT_NE(found.value, nullptr);
        float x = 0;
        std::memcpy(&x, found.value, 4);
        EXPECT_EQ(x, c.firstFloat) << c.id.index << " kind " << c.kind;
        EXPECT_EQ(found.count, 1);
    }
    // A null first sheet is skipped and the search goes on in the second.
    EXPECT_EQ(LookupShaderValue(nullptr, &second, &builtins, both, kShaderPropertyVector).source, kShaderValueSecondSheet);

    first.SetTexture(ShaderPropertyID{40}, 12, 2);
    ShaderValueLookup texture = LookupShaderTexture(&first, &second, &builtins, ShaderPropertyID{40});
    EXPECT_EQ(texture.source, kShaderValueFirstSheet);
    EXPECT_EQ(*static_cast<const int32_t*>(texture.value), 12);
    texture = LookupShaderTexture(&first, &second, &builtins, builtinTexture);
    EXPECT_EQ(texture.source, kShaderValueBuiltin);
    EXPECT_EQ(texture.offset, 7);
    EXPECT_EQ(*static_cast<const int32_t*>(texture.value), 77);
    // An unknown texture also yields a readable value, the texture 0.
    texture = LookupShaderTexture(&first, &second, &builtins, ShaderPropertyID{41});
    EXPECT_EQ(texture.source, kShaderValueDefault);
    EXPECT_EQ(*static_cast<const int32_t*>(texture.value), 0);

    second.SetBuffer(ShaderPropertyID{50}, 9);
    const ShaderValueLookup buffer = LookupShaderBuffer(&first, &second, ShaderPropertyID{50});
    EXPECT_EQ(buffer.source, kShaderValueSecondSheet);
    EXPECT_EQ(*static_cast<const uint32_t*>(buffer.value), 9u);
    EXPECT_EQ(LookupShaderBuffer(&first, &second, ShaderPropertyID{51}).source, kShaderValueDefault);

    second.SetConstantBuffer(ShaderPropertyID{60}, {5, 512, 128});
    uint64_t secondValue = 1;
    EXPECT_EQ(LookupConstantBufferBinding(&first, &second, ShaderPropertyID{60}, secondValue), 5u);
    // The second and third numbers of the binding are packed into 64 bits, the second in the low
    // half: 512 + 128 * 2^32 = 549755814400.
    EXPECT_EQ(secondValue, uint64_t(512) | (uint64_t(128) << 32));
    // A missing binding returns 0 and also resets the output, so the value from the previous call
    // does not linger.
    EXPECT_EQ(LookupConstantBufferBinding(&first, &second, ShaderPropertyID{61}, secondValue), 0u);
    EXPECT_EQ(secondValue, 0u);

    const float pair[2] = {1.0f, 2.0f};
    first.SetArray(ShaderPropertyID{70}, kShaderPropertyFloat, pair, 2);
    // For an array the lookup reports the stored element count, and both the second sheet and the
    // builtins may be null.
    EXPECT_EQ(LookupShaderValue(&first, nullptr, nullptr, ShaderPropertyID{70}, kShaderPropertyFloat).count, 2);
}

TEST(ShaderPropertySheet, TheGlobalTexturePropertySetterWritesTheGlobalSheet)
{
    const ShaderPropertyID id{int32_t(0x3FFF0001)};
    SetGlobalTextureProperty(id, 15, 4);
    // This is a reference to the shared sheet, and the test does not clear it, so the entry for
    // this ID outlives the test.
    ShaderPropertySheet& global = GetGlobalShaderPropertySheet();
    ASSERT_NE(global.FindTexture(id), nullptr);
    EXPECT_EQ(*global.FindTexture(id), 15);
    EXPECT_EQ(global.GetTextureDimension(id), 4);
    // Texture 0 keeps the entry findable, but the dimension 4 passed along with it is stored as 0.
    SetGlobalTextureProperty(id, 0, 4);
    EXPECT_EQ(*global.FindTexture(id), 0);
    EXPECT_EQ(global.GetTextureDimension(id), 0) << "an unbound texture has no dimension";
    SetGlobalTextureProperty(ShaderPropertyID{}, 15, 2);
    EXPECT_FALSE(global.HasProperty(ShaderPropertyID{}));
}
} // namespace
