/*
 * Builds one property block that has a value of each sort and checks it from three sides: how its
 * entries fall into sections, how it survives a trip through bytes, and how its reference count
 * behaves. FillEverySection supplies that block to all the tests, so the expected counts and byte
 * positions below depend on exactly what it sets. The malformed-input test starts from valid
 * serialized bytes and damages them, which ties it to the serialized layout.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "tests/Support/LogCapture.h"

namespace
{
// A block with something in every section and a named integer.
void FillEverySection(ShaderPropertySheet& block)
{
    block.SetFloat(ShaderPropertyID{1}, 0.25f);
    const Vector4f colours[3] = {Vector4f(1, 2, 3, 4), Vector4f(5, 6, 7, 8), Vector4f(9, 10, 11, 12)};
    block.SetArray(ShaderPropertyID{2}, kShaderPropertyVector, colours, 3);
    block.SetMatrix(ShaderPropertyID{3}, Matrix4x4f::identity);
    block.SetTexture(ShaderPropertyID{4}, 77, 2);
    block.SetBuffer(ShaderPropertyID{5}, 9);
    block.SetInt(ShaderPropertyID{6}, -12);
}

// Counts entries, not elements or bytes: the three-element vector array set by FillEverySection
// gives a length of 1.
int32_t SectionLength(const ShaderPropertySheet& block, ShaderPropertySection section)
{
    int32_t begin = 0;
    int32_t end = 0;
    block.GetSectionRange(section, begin, end);
    return end - begin;
}
} // namespace

TEST(ShaderPropertyBlock, FourSectionsWithArrays)
{
    ShaderPropertySheet block;
    FillEverySection(block);
    EXPECT_EQ(SectionLength(block, kShaderSectionFloats), 1);
    EXPECT_EQ(SectionLength(block, kShaderSectionVectors), 1);
    EXPECT_EQ(SectionLength(block, kShaderSectionMatrices), 1);
    // Six properties were set but the four sections add up to 1 + 1 + 1 + 2 = 5, because the
    // integer sits in a table of its own.
    EXPECT_EQ(SectionLength(block, kShaderSectionOther), 2) << "texture and buffer";
    EXPECT_TRUE(block.HasTexturesOrBuffers());

    uint32_t descriptor = 0;
    ASSERT_TRUE(block.FindPropertyDescriptor(ShaderPropertyID{2}, kShaderPropertyVector, descriptor));
    EXPECT_EQ((descriptor >> kShaderPropertyCountShift) & kShaderPropertyCountMask, 3u);
    // The descriptor's offset part counts bytes from the start of the value buffer, so it is added
    // before the cast to Vector4f. Index 2 then reaches the last element, which shows that the
    // whole array was stored.
    const Vector4f* values = reinterpret_cast<const Vector4f*>(block.GetValueBuffer(kShaderPropertyVector) +
                                                               (descriptor & kShaderPropertyOffsetMask));
    EXPECT_EQ(values[2], Vector4f(9, 10, 11, 12));
    ASSERT_NE(block.FindInt(ShaderPropertyID{6}), nullptr);
    EXPECT_EQ(*block.FindInt(ShaderPropertyID{6}), -12);
    EXPECT_EQ(block.FindInt(ShaderPropertyID{1}), nullptr) << "a float is not an integer";
    EXPECT_TRUE(block.HasProperty(ShaderPropertyID{6}));

    ShaderPropertySheet valuesOnly;
    valuesOnly.SetFloat(ShaderPropertyID{1}, 1.0f);
    EXPECT_FALSE(valuesOnly.HasTexturesOrBuffers());
}

TEST(ShaderPropertyBlock, SerializedBytesRoundTrip)
{
    ShaderPropertySheet empty;
    EXPECT_EQ(empty.GetSerializedSize(), 0u);

    ShaderPropertySheet block;
    FillEverySection(block);
    const size_t size = block.GetSerializedSize();
    ASSERT_GT(size, 0u);
    // One guard byte past the end catches a write beyond the serialized size.
    std::vector<uint8_t> bytes(size + 1, 0xAB);
    block.Serialize(bytes.data());
    EXPECT_EQ(bytes[size], 0xAB);

    ShaderPropertySheet copy(kMemTempAlloc);
    ASSERT_TRUE(copy.Deserialize(bytes.data(), size));
    // Equal size, spot checks and a byte comparison after serializing again work together: the
    // last one also covers the values not read back one by one.
    EXPECT_EQ(copy.GetSerializedSize(), size);
    ASSERT_NE(copy.FindFloat(ShaderPropertyID{1}), nullptr);
    EXPECT_EQ(*copy.FindFloat(ShaderPropertyID{1}), 0.25f);
    EXPECT_EQ(copy.GetTextureDimension(ShaderPropertyID{4}), 2);
    ASSERT_NE(copy.FindInt(ShaderPropertyID{6}), nullptr);
    EXPECT_EQ(*copy.FindInt(ShaderPropertyID{6}), -12);
    std::vector<uint8_t> again(size);
    copy.Serialize(again.data());
    EXPECT_EQ(std::memcmp(again.data(), bytes.data(), size), 0);
}

TEST(ShaderPropertyBlock, MalformedBytesLeaveTheSheetEmpty)
{
    ShaderPropertySheet block;
    FillEverySection(block);
    std::vector<uint8_t> bytes(block.GetSerializedSize());
    block.Serialize(bytes.data());
    // The first descriptor follows the integer table (count, one id, one
    // value), the seven kind starts and the five names.
    std::vector<uint8_t> pastValues = bytes;
    // Offset 1024 with a count of one, which is well formed as a descriptor but points beyond the
    // values this block holds.
    const uint32_t farOffset = 0x400u | (1u << kShaderPropertyCountShift);
    // 12 + 28 + 20 puts the first descriptor at byte 60. Changing what FillEverySection sets moves
    // this position.
    std::memcpy(pastValues.data() + 12 + 28 + 5 * 4, &farOffset, 4);
    struct Case
    {
        const char* what;
        const uint8_t* data;
        size_t size;
    } cases[] = {
        {"cut short", bytes.data(), bytes.size() - 1},
        {"only the counts", bytes.data(), 8},
        {"descriptor past the values", pastValues.data(), pastValues.size()},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps the expected count at one error per rejected input.
        ScopedLogCapture log;
        ShaderPropertySheet target;
        EXPECT_FALSE(target.Deserialize(c.data, c.size)) << c.what;
        EXPECT_EQ(target.GetSerializedSize(), 0u) << c.what;
        EXPECT_EQ(log.Count(), 1u) << c.what;
    }
}

TEST(ShaderPropertyBlock, LastReferenceDestroysTheSharedBlock)
{
    // The new block starts with one reference, which belongs to the caller, so the AddRef below
    // needs two Releases to balance.
    ShaderPropertySheet* block = ShaderPropertySheet::CreateShared(kMemShader);
    FillEverySection(*block);
    EXPECT_EQ(block->GetReferenceCount(), 1);
    block->AddRef();
    EXPECT_EQ(block->GetReferenceCount(), 2);
    block->Release();
    EXPECT_EQ(block->GetReferenceCount(), 1);
    block->Release(); // frees it: the sanitizer build catches a double or missed free

    ShaderPropertySheet local;
    ShaderPropertySheet copied = local;
    // The extra reference is taken after the copy was made, so a shared count would show up as 2
    // in the copy.
    local.AddRef();
    EXPECT_EQ(copied.GetReferenceCount(), 1) << "a copy has its own count";
}
