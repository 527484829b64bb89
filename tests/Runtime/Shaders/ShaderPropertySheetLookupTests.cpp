// The lookups programs read values through: built-in counts, id -1, buffer
// entries without a buffer, texture entries by dimension with their built-in
// defaults, and the binding of multisampled textures.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/DefaultTextures.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace SheetLookupTesting
{
// The default ids differ from the texture ids the tests assign, so a result tells which path of
// the lookup produced it.
constexpr uint32_t kDefault2DTexture = 900;
constexpr uint32_t kDefaultCubeTexture = 901;

class SheetLookupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BuiltinShaderParamNames::Initialize();
        SetDefaultTextureForDimension(2, kDefault2DTexture);
        SetDefaultTextureForDimension(4, kDefaultCubeTexture);
    }
    // The defaults are set through a free function and outlive the fixture object, so they are put
    // back to 0 for the tests that follow.
    void TearDown() override
    {
        SetDefaultTextureForDimension(2, 0);
        SetDefaultTextureForDimension(4, 0);
    }
};

TEST_F(SheetLookupTest, BuiltinsCountTheirArrayAndNoPropertyIsItsOwnSource)
{
    GfxBuiltinParams builtins;
    const int32_t lights = kBuiltinVectorFirstLightPosition;
    // A built-in id is the kind's flag combined with the index into the built-in vectors. With
    // both sheets null the answer can come only from the built-ins, and it points into the
    // caller's object instead of at a copy.
    const ShaderValueLookup array = LookupShaderValue(nullptr, nullptr, &builtins, ShaderPropertyID{int32_t(kShaderPropertyBuiltinVector | lights)},
                                                      kShaderPropertyVector);
    EXPECT_EQ(array.source, kShaderValueBuiltin);
    EXPECT_EQ(array.offset, lights);
    EXPECT_GT(array.count, 1);
    EXPECT_EQ(array.count, GetBuiltinVectorArraySize(lights));
    EXPECT_EQ(array.value, &builtins.vectors[lights]);

    // A default-constructed id gets its own source value, so callers can tell "no property was
    // asked for" from "the property was not found".
    EXPECT_EQ(LookupShaderValue(nullptr, nullptr, &builtins, ShaderPropertyID{}, kShaderPropertyMatrix).source, kShaderValueNoProperty);
    EXPECT_EQ(LookupShaderBuffer(nullptr, nullptr, ShaderPropertyID{}).source, kShaderValueNoProperty);
}

TEST_F(SheetLookupTest, ABufferEntryWithoutABufferLeavesTheSearchToTheNextSheet)
{
    const ShaderPropertyID buffer = PropertyIDFromName("_LookupBuffer");
    const ShaderPropertyID constants = PropertyIDFromName("_LookupConstants");
    ShaderPropertySheet material, global;
    // The material does have an entry here, but its handle is 0. It must not hide the global
    // sheet's buffer 7.
    material.SetBuffer(buffer, 0);
    global.SetBuffer(buffer, 7);
    material.SetConstantBuffer(constants, {0, 16, 32});
    global.SetConstantBuffer(constants, {5, 64, 128});

    const ShaderValueLookup found = LookupShaderBuffer(&material, &global, buffer);
    EXPECT_EQ(found.source, kShaderValueSecondSheet);
    EXPECT_EQ(*static_cast<const uint32_t*>(found.value), 7u);
    uint64_t second = 0;
    EXPECT_EQ(LookupConstantBufferBinding(&material, &global, constants, second), 5u);
    // The two numbers after the handle come back in one word, 64 in the low half and 128 in the
    // high half. Both must belong to the sheet that supplied the handle, not to the material's 16
    // and 32.
    EXPECT_EQ(second, uint64_t(64) | (uint64_t(128) << 32));
    EXPECT_EQ(LookupShaderBuffer(&material, nullptr, buffer).source, kShaderValueDefault) << "handle 0 alone is absent";
}

TEST_F(SheetLookupTest, TexturesByDimensionFallToTheirBuiltinDefaultThenTheDefaultTexture)
{
    GfxBuiltinParams builtins;
    // Element 0 of a slot is the texture id and element 1 its dimension. Slot 4 is left as
    // constructed to stand for a built-in with no texture.
    builtins.textureSlots[3][0] = 55;
    builtins.textureSlots[3][1] = 2;
    const ShaderPropertyID builtinTexture{int32_t(kShaderPropertyBuiltinTexture | 3)};
    const ShaderPropertyID emptyBuiltinTexture{int32_t(kShaderPropertyBuiltinTexture | 4)};

    ShaderPropertySheet material, global;
    FastTexturePropertyName withDefault(PropertyIDFromName("_LookupDetail"));
    material.AddTexture(withDefault, 2, builtinTexture);
    FastTexturePropertyName emptyDefault(PropertyIDFromName("_LookupMask"));
    material.AddTexture(emptyDefault, 2, emptyBuiltinTexture);
    material.SetTexture(PropertyIDFromName("_LookupCube"), 31, 4);
    // The global sheet has a fitting texture for this name, yet the lookup must not reach it: the
    // material's entry names a built-in default, and that ends the search even when the built-in
    // is empty.
    global.SetTexture(PropertyIDFromName("_LookupMask"), 32, 2);
    global.SetTexture(PropertyIDFromName("_LookupGlobal"), 33, 2);

    struct Case
    {
        const char* what;
        ShaderPropertyID id;
        int32_t dimension;
        int32_t source;
        uint32_t textureID;
    };
    // Expected dimension 1 accepts a texture of any dimension, while another mismatch falls to the
    // default of the expected dimension. Cube texture 31 asked for as dimension 2 therefore gives
    // 900, not 901.
    const Case cases[] = {
        {"a built-in id", builtinTexture, 2, kShaderValueBuiltin, 55},
        {"a built-in of another dimension", builtinTexture, 4, kShaderValueDefault, kDefaultCubeTexture},
        {"an empty entry takes its built-in default", PropertyIDFromName("_LookupDetail"), 2, kShaderValueBuiltin, 55},
        {"an empty built-in default ends the search", PropertyIDFromName("_LookupMask"), 2, kShaderValueDefault, kDefault2DTexture},
        {"a texture of the expected dimension", PropertyIDFromName("_LookupCube"), 4, kShaderValueFirstSheet, 31},
        {"any dimension", PropertyIDFromName("_LookupCube"), 1, kShaderValueFirstSheet, 31},
        {"another dimension", PropertyIDFromName("_LookupCube"), 2, kShaderValueDefault, kDefault2DTexture},
        {"only the global sheet has it", PropertyIDFromName("_LookupGlobal"), 2, kShaderValueSecondSheet, 33},
        {"nowhere", PropertyIDFromName("_LookupNowhere"), 4, kShaderValueDefault, kDefaultCubeTexture},
        {"no property", ShaderPropertyID{}, 2, kShaderValueDefault, kDefault2DTexture},
    };
    for (const Case& c : cases)
    {
        const ShaderValueLookup found = LookupShaderTexture(&material, &global, &builtins, c.id, c.dimension);
        EXPECT_EQ(found.source, c.source) << c.what;
        EXPECT_EQ(found.textureID, c.textureID) << c.what;
        // With neither the texture nor the sampler multisampled, the binding must pass on the id
        // the lookup chose.
        EXPECT_EQ(MakeTextureBinding(found, 1, 2, false).textureID, c.textureID) << c.what;
    }
}

TEST_F(GfxDeviceTest, AMultisampledTextureOnAPlainSamplerBindsTheDefaultOncePerDraw)
{
    // This test runs on the device fixture, which is not the one above that sets the defaults, so
    // it sets the 2D default itself and clears it at the end.
    SetDefaultTextureForDimension(2, kDefault2DTexture);
    ShaderPropertySheet material;
    ShaderTextureProperty multisampled;
    multisampled.textureID = 44;
    multisampled.dimension = 2;
    // A flag of 1 marks the texture as multisampled. The parameter added below passes false for
    // its sampler, and that mismatch is what the test is about.
    multisampled.flag = 1;
    material.SetTextureValue(PropertyIDFromName("_LookupMS"), multisampled);
    GpuProgramParameters params;
    params.AddTextureParam("_LookupMS", 3, 1, false, 2, nullptr);
    params.MakeReady();

    ScopedLogCapture capture;
    for (int draw = 0; draw < 2; ++draw)
    {
        // Each draw writes to a new stream, so the scan below can start at offset 0.
        dynamic_array<uint8_t> stream(kMemTempAlloc);
        params.PrepareValues(&material, nullptr, stream, 0, nullptr, nullptr);
        // The global section ends first, then the texture count and its binding.
        size_t at = 0;
        uint32_t word = 0;
        // Steps through the stream one 32-bit word at a time until the end marker of the global
        // section. That leaves the offset on the texture count, with the binding four bytes
        // further on.
        do
        {
            std::memcpy(&word, stream.data() + at, 4);
            at += 4;
        } while (word != 0x0000FFFFu);
        std::memcpy(&word, stream.data() + at, 4);
        ASSERT_EQ(word, 1u);
        GfxTextureParam binding;
        std::memcpy(static_cast<void*>(&binding), stream.data() + at + 4, sizeof(binding));
        EXPECT_EQ(binding.textureID, kDefault2DTexture) << draw;
        EXPECT_EQ(binding.values[0], 3u);
        EXPECT_EQ(binding.values[2], 1u) << "multisampled as the texture is";
        // The capture spans both draws, so the count goes 1, then 2. An error reported only the
        // first time would fail on the second draw.
        EXPECT_EQ(capture.Count(), size_t(draw + 1)) << "one error per draw";
    }
    EXPECT_EQ(capture.CountContaining("A multisampled texture being bound to a non-multisampled sampler."), 2u);

    ShaderValueLookup plain;
    plain.textureID = 45;
    plain.textureDimension = 2;
    // Drops the two errors of the draws, so the counts below belong to the direct calls alone.
    capture.Clear();
    EXPECT_EQ(MakeTextureBinding(plain, 0, 0, true).textureID, kDefault2DTexture);
    EXPECT_EQ(capture.CountContaining("A non-multisampled texture being bound to a multisampled sampler."), 1u);
    EXPECT_EQ(MakeTextureBinding(plain, 0, 0, false).textureID, 45u);
    // Still one: the matching pair just above adds no message.
    EXPECT_EQ(capture.Count(), 1u);
    SetDefaultTextureForDimension(2, 0);
}
} // namespace SheetLookupTesting
