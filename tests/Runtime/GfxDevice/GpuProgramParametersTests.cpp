// Building program parameters, the values stream both writers produce from
// property sheets, the recorder's patches and the device-side section readers.
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
using Params = GpuProgramParameters;

uint32_t StreamWord(const dynamic_array<uint8_t>& stream, size_t at)
{
    // Copied with memcpy because the stream is an array of bytes and offsets need not suit the
    // alignment of a wider type.
    uint32_t word = 0;
    std::memcpy(&word, stream.data() + at, 4);
    return word;
}

float StreamFloat(const dynamic_array<uint8_t>& stream, size_t at)
{
    float value = 0;
    std::memcpy(&value, stream.data() + at, 4);
    return value;
}

std::vector<uint32_t> StreamWords(const dynamic_array<uint8_t>& stream)
{
    // Bytes after the last whole word are dropped by the division.
    std::vector<uint32_t> words(stream.size() / 4);
    std::memcpy(words.data(), stream.data(), words.size() * 4);
    return words;
}

ShaderPropertyID PropertyID(const char* name)
{
    return PropertyIDFromName(name);
}

// One entry of a value section as the stream holds it.
struct StreamValueEntry
{
    // Index into the sorted parameter list, not a shader offset.
    uint32_t position;
    uint32_t count;
    // Byte offset of the first element, counted from the start of the whole array and not of the
    // section.
    size_t dataAt;
};

// A stream read back section by section with the lists' section counts.
struct DecodedValuesStream
{
    // Element 0 is the global section, followed by one section for each constant buffer in list
    // order.
    std::vector<std::vector<StreamValueEntry>> valueSections;
    std::vector<GfxTextureParam> textures;
    // Pairs of position in the buffer parameter list and buffer handle.
    std::vector<std::pair<uint32_t, uint32_t>> buffers;
    std::vector<uint64_t> samplers;
    struct Binding
    {
        uint32_t position;
        uint32_t buffer;
        // Offset in the low 32 bits and size in the high 32 bits.
        uint64_t second;
    };
    std::vector<Binding> bindings;
    // Offset just past the last section. Comparing it with the stream size shows that nothing was
    // left over or read beyond the end.
    size_t end = 0;
};

// Reads entries until the terminator and returns the offset after it. Entries do not state their
// element size, so the caller must pass the section counts of the same list that the writer used.
size_t DecodeValueSection(const dynamic_array<uint8_t>& stream, size_t at, uint32_t scalars, uint32_t vectors,
                          std::vector<StreamValueEntry>& entries)
{
    for (;;)
    {
        // The low half is the position and the high half the element count: 0x00080000 means 8
        // elements for position 0. A low half of 0xFFFF ends the section.
        const uint32_t header = StreamWord(stream, at);
        at += 4;
        if ((header & 0xFFFF) == 0xFFFF)
            return at;
        const uint32_t position = header & 0xFFFF;
        // The list is sorted into scalars, vectors and matrices, so the position alone gives the
        // size. With 1 scalar and 2 vectors, position 0 takes 4 bytes, 1 and 2 take 16, and 3
        // takes 64.
        const uint32_t size = position < scalars ? 4 : position < scalars + vectors ? 16 : 64;
        entries.push_back({position, header >> 16, at});
        at += (header >> 16) * size;
    }
}

// Walks the sections in the fixed order the writers use: values, textures, buffers, samplers,
// constant buffer bindings. The params must be the ones that wrote the stream, after MakeReady,
// since the section counts come from them. Pass a start offset when the array held other bytes
// first.
DecodedValuesStream DecodeValuesStream(const Params& params, const dynamic_array<uint8_t>& stream, size_t at = 0)
{
    DecodedValuesStream decoded;
    decoded.valueSections.emplace_back();
    at = DecodeValueSection(stream, at, params.GetScalarCount(), params.GetVectorCount(), decoded.valueSections.back());
    // A constant buffer without values still has a section, made of the terminator alone, so the
    // loop may not skip any.
    for (const Params::ConstantBuffer& buffer : params.GetConstantBuffers())
    {
        decoded.valueSections.emplace_back();
        at = DecodeValueSection(stream, at, buffer.scalarCount, buffer.vectorCount, decoded.valueSections.back());
    }
    // Textures, samplers and bindings begin with a count, whereas the buffer list has none and
    // ends with a word of all ones.
    const uint32_t textureCount = StreamWord(stream, at);
    at += 4;
    for (uint32_t i = 0; i < textureCount; ++i, at += 16)
    {
        GfxTextureParam texture;
        std::memcpy(&texture, stream.data() + at, 16);
        decoded.textures.push_back(texture);
    }
    for (; StreamWord(stream, at) != 0xFFFFFFFFu; at += 8)
        decoded.buffers.emplace_back(StreamWord(stream, at), StreamWord(stream, at + 4));
    at += 4;
    const uint32_t samplerCount = StreamWord(stream, at);
    at += 4;
    for (uint32_t i = 0; i < samplerCount; ++i, at += 8)
    {
        uint64_t sampler = 0;
        std::memcpy(&sampler, stream.data() + at, 8);
        decoded.samplers.push_back(sampler);
    }
    const uint32_t bindingCount = StreamWord(stream, at);
    at += 4;
    for (uint32_t i = 0; i < bindingCount; ++i, at += 16)
    {
        uint64_t second = 0;
        std::memcpy(&second, stream.data() + at + 8, 8);
        decoded.bindings.push_back({StreamWord(stream, at), StreamWord(stream, at + 4), second});
    }
    decoded.end = at;
    return decoded;
}

// The global section's entry of the named parameter (sorting may reorder equal keys).
const StreamValueEntry* FindGlobalEntry(const Params& params, const DecodedValuesStream& decoded, const char* name)
{
    const int32_t id = PropertyID(name).index;
    for (const StreamValueEntry& entry : decoded.valueSections[0])
    {
        // MakeReady moves parameters, so an entry is matched by the name at its position and not
        // by the order of the Add calls.
        if (params.GetValueParams()[entry.position].name == id)
            return &entry;
    }
    return nullptr;
}

// Adds a constant buffer the way the shader builder does.
int32_t AddTestConstantBuffer(Params& params, const char* name, int32_t size, int32_t kind)
{
    // Returns the index that the Add calls take as their constant buffer argument, where -1 stands
    // for the global list.
    Params::ConstantBuffer buffer;
    buffer.name = PropertyID(name).index;
    buffer.size = size;
    buffer.bindIndex = 0;
    buffer.kind = kind;
    params.GetConstantBuffers().push_back(buffer);
    return int32_t(params.GetConstantBuffers().size() - 1);
}

class GpuProgramParametersTest : public GfxDeviceTest
{
protected:
    // The built-in names have to be registered before a test looks one up, because the tests rely
    // on those ids carrying a built-in tag.
    void SetUp() override { BuiltinShaderParamNames::Initialize(); }
};

// Even with no parameters each section leaves its mark: value terminator, texture count, buffer
// terminator, sampler count and binding count, five words or 20 bytes.
TEST_F(GpuProgramParametersTest, AnEmptyProgramWritesTheTwentyByteStream)
{
    Params params;
    params.MakeReady();
    EXPECT_EQ(params.GetValuesSize(), 20u);
    ShaderPropertySheet sheet;
    // A property that no parameter asks for must leave no trace in the stream.
    sheet.SetFloat(PropertyID("_Unused"), 1.0f);

    dynamic_array<uint8_t> stream(kMemTempAlloc);
    // Four bytes already in the array, the first one marked, show that the writer appends: 4 + 20
    // = 24.
    stream.push_back(0xAB);
    stream.resize_zeroed(4);
    params.PrepareValues(&sheet, nullptr, stream, 0, nullptr, nullptr);
    ASSERT_EQ(stream.size(), 24u) << "appended after what the array held";
    EXPECT_EQ(stream[0], 0xAB);
    dynamic_array<uint8_t> fromSheet(kMemTempAlloc);
    params.PrepareValuesFromSheet(sheet, fromSheet);
    const std::vector<uint32_t> expected = {0x0000FFFF, 0, 0xFFFFFFFF, 0, 0};
    EXPECT_EQ(StreamWords(fromSheet), expected);
    // Cuts off the four older bytes so that both writers' output can be compared with the same
    // words.
    stream.erase(stream.begin(), stream.begin() + 4);
    EXPECT_EQ(StreamWords(stream), expected);
}

// The two writers treat a short array differently. PrepareValues writes the declared 8 elements
// and fills the missing ones with zero, while PrepareValuesFromSheet writes just the 3 that the
// sheet has.
TEST_F(GpuProgramParametersTest, AnArrayLongerThanItsPropertyIsZeroFilledOrCutShort)
{
    Params params;
    params.AddVectorParam("_Weights", 0, 8, Params::kValueFloat, 1, -1, -1, nullptr);
    params.MakeReady();
    ShaderPropertySheet sheet;
    const float weights[3] = {1.5f, 2.5f, 3.5f};
    sheet.SetArray(PropertyID("_Weights"), kShaderPropertyFloat, weights, 3);

    dynamic_array<uint8_t> stream(kMemTempAlloc);
    params.PrepareValues(&sheet, nullptr, stream, 0, nullptr, nullptr);
    // Position 0 with count 8. The data takes bytes 4 to 35, so the terminator is at 36.
    EXPECT_EQ(StreamWord(stream, 0), 8u << 16);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(StreamFloat(stream, 4 + 4 * i), i < 3 ? weights[i] : 0.0f) << i;
    EXPECT_EQ(StreamWord(stream, 36), 0xFFFFu);

    dynamic_array<uint8_t> fromSheet(kMemTempAlloc);
    params.PrepareValuesFromSheet(sheet, fromSheet);
    // Count 3 this time: the data ends at 4 + 3 * 4 = 16, where the terminator follows.
    EXPECT_EQ(StreamWord(fromSheet, 0), 3u << 16);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(StreamFloat(fromSheet, 4 + 4 * i), weights[i]);
    EXPECT_EQ(StreamWord(fromSheet, 16), 0xFFFFu);

    ShaderPropertySheet empty;
    dynamic_array<uint8_t> none(kMemTempAlloc);
    params.PrepareValuesFromSheet(empty, none);
    EXPECT_EQ(StreamWord(none, 0), 0xFFFFu) << "a sheet without the name gives no entry";
    // The array is emptied because the writers append, and the checks read from offset 0.
    none.clear();
    params.PrepareValues(&empty, nullptr, none, 0, nullptr, nullptr);
    EXPECT_EQ(StreamWord(none, 0), 8u << 16) << "a default still gives an entry";
}

// A built-in matrix name is recorded in a fixed slot when it is added. Each case adds its name
// twice, first to the global list and then inside a constant buffer, to see which one the slot
// keeps and whether the name also becomes an ordinary value.
TEST_F(GpuProgramParametersTest, BuiltinMatrixNamesFillTheirSlots)
{
    struct Case
    {
        const char* name;
        int32_t slot;
        // Whether the name is also listed as a value parameter. The object and world matrices fill
        // only their slot.
        bool isValue;
    };
    // Two different names lead to slot 0, so a slot does not identify a single name.
    const Case cases[] = {
        {"quarn_ObjectToWorld", 0, false}, {"quarn_WorldToObject", 1, false}, {"_Object2World", 0, false},
        {"quarn_MatrixV", 2, true},        {"glstate_matrix_projection", 4, true}, {"quarn_MatrixVP", 5, true},
    };
    for (const Case& c : cases)
    {
        Params params;
        const int32_t buffer = AddTestConstantBuffer(params, "PerDraw", 256, Params::kConstantBufferOrdinary);
        dynamic_array<int32_t> names(kMemTempAlloc);
        // The offset 64 differs from the 128 of the second add, so the check below can tell which
        // add the slot holds.
        params.AddValueParam(c.name, 64, 0, Params::kValueFloat, 4, 4, -1, -1, Params::kValueFlagMatrix | Params::kValueFlagBuiltinSlot,
                             &names);
        params.AddMatrixParam(c.name, 128, 0, Params::kValueFloat, 4, 4, buffer, -1, nullptr);
        for (int32_t slot = 0; slot < Params::kBuiltinMatrixSlotCount; ++slot)
        {
            const Params::BuiltinMatrixParam& builtin = params.GetBuiltinMatrixParam(slot);
            if (slot != c.slot)
            {
                // An offset of -1 marks a slot that no parameter has filled.
                EXPECT_EQ(builtin.offset, -1) << c.name << " touches slot " << slot;
                continue;
            }
            // The second add, inside the buffer, is what the slot keeps.
            EXPECT_EQ(builtin.offset, 128) << c.name;
            EXPECT_EQ(builtin.rows, 4);
            EXPECT_EQ(builtin.columns, 4);
            // The buffer's name index is in the low half and its size, 256, in the high half. The
            // cast to uint32_t keeps a negative index from spreading its sign into the size.
            EXPECT_EQ(builtin.constantBuffer, uint64_t(uint32_t(PropertyID("PerDraw").index)) | (uint64_t(256) << 32));
            EXPECT_EQ(builtin.constantBufferIndex, buffer);
            EXPECT_FALSE(builtin.flag) << "the buffer add had no slot flag";
        }
        EXPECT_EQ(params.GetValueParams().size(), c.isValue ? 1u : 0u) << c.name;
        EXPECT_EQ(params.GetConstantBuffers()[buffer].values.size(), c.isValue ? 1u : 0u) << c.name;
        EXPECT_TRUE(names.empty()) << c.name << ": a built-in name carries its tag and stays out of the list";
    }

    // With the global add alone, the slot keeps its flag and a buffer index of -1, which the
    // second add replaced in the cases above.
    Params flagged;
    flagged.AddValueParam("quarn_MatrixVP", 0, 0, Params::kValueFloat, 4, 4, -1, -1, Params::kValueFlagMatrix | Params::kValueFlagBuiltinSlot,
                          nullptr);
    EXPECT_TRUE(flagged.GetBuiltinMatrixParam(5).flag);
    EXPECT_EQ(flagged.GetBuiltinMatrixParam(5).constantBufferIndex, -1);
}

// The same four parameters go into the global list and into one buffer, in an order that is not
// the sorted one, to show that MakeReady treats both lists alike.
TEST_F(GpuProgramParametersTest, MakeReadySortsEachListIntoThreeSections)
{
    Params params;
    const int32_t buffer = AddTestConstantBuffer(params, "Props", 64, Params::kConstantBufferOrdinary);
    for (const int32_t cb : {-1, buffer})
    {
        params.AddVectorParam("_Four", 0, 0, Params::kValueFloat, 4, cb, -1, nullptr);
        params.AddVectorParam("_One", 16, 0, Params::kValueFloat, 1, cb, -1, nullptr);
        params.AddVectorParam("_Three", 32, 2, Params::kValueFloat, 3, cb, -1, nullptr);
        params.AddMatrixParam("_Matrix", 48, 0, Params::kValueFloat, 4, 4, cb, -1, nullptr);
    }
    // Sorting fixes the positions and counts the sections. The size asserted further down is 2 *
    // 136 for the two lists, 16 for the four words that the empty later sections need, and 16 for
    // a possible binding of the one buffer, 304 bytes in all.
    params.MakeReady();
    EXPECT_EQ(params.GetScalarCount(), 1u);
    EXPECT_EQ(params.GetVectorCount(), 2u);
    EXPECT_EQ(params.GetMatrixCount(), 1u);
    const Params::ConstantBuffer& props = params.GetConstantBuffers()[buffer];
    EXPECT_EQ(props.scalarCount, 1u);
    EXPECT_EQ(props.vectorCount, 2u);
    EXPECT_EQ(props.matrixCount, 1u);
    for (const dynamic_array<Params::ValueParameter>* list : {&params.GetValueParams(), &props.values})
    {
        ASSERT_EQ(list->size(), 4u);
        EXPECT_EQ((*list)[0].name, PropertyID("_One").index);
        // Both are vectors, so they share the middle section, and _Three comes before _Four
        // although it was added later.
        EXPECT_EQ((*list)[1].name, PropertyID("_Three").index);
        EXPECT_EQ((*list)[2].name, PropertyID("_Four").index);
        EXPECT_EQ((*list)[3].name, PropertyID("_Matrix").index);
    }
    // Per list: terminator 4, scalar 8, vector array of 2 36, vector 20, matrix 68.
    EXPECT_EQ(params.GetValuesSize(), 2u * 136u + 16u + 16u);

    // Entries refer to the sorted positions.
    ShaderPropertySheet sheet;
    // Only _One and _Four are set, so the entries carry positions 0 and 2, and position 1 is
    // skipped without a gap in the stream.
    sheet.SetFloat(PropertyID("_One"), 7.0f);
    sheet.SetVector(PropertyID("_Four"), Vector4f(1.0f, 2.0f, 3.0f, 4.0f));
    dynamic_array<uint8_t> stream(kMemTempAlloc);
    params.PrepareValuesFromSheet(sheet, stream);
    const DecodedValuesStream decoded = DecodeValuesStream(params, stream);
    ASSERT_EQ(decoded.valueSections[0].size(), 2u);
    EXPECT_EQ(decoded.valueSections[0][0].position, 0u);
    EXPECT_EQ(StreamFloat(stream, decoded.valueSections[0][0].dataAt), 7.0f);
    EXPECT_EQ(decoded.valueSections[0][1].position, 2u);
    // Twelve bytes in is the fourth float of the vector, which shows that all 16 bytes were
    // written.
    EXPECT_EQ(StreamFloat(stream, decoded.valueSections[0][1].dataAt + 12), 4.0f);
    EXPECT_EQ(decoded.end, stream.size());
}

// Whether a buffer's values are written depends on its kind and on the writer. PrepareValues
// writes ordinary buffers only, PrepareValuesFromSheet also instancing ones, and neither writes
// internal ones. Once the sheet binds a whole buffer under that name, both leave the values out
// and write a binding instead.
TEST_F(GpuProgramParametersTest, ConstantBufferSectionsByKindAndBinding)
{
    struct Case
    {
        int32_t kind;
        bool bound;
        bool valuesFromPrepare;
        bool valuesFromSheet;
    };
    const Case cases[] = {
        {Params::kConstantBufferOrdinary, false, true, true},   {Params::kConstantBufferInstancing, false, false, true},
        {Params::kConstantBufferInternal, false, false, false}, {Params::kConstantBufferOrdinary, true, false, false},
        {Params::kConstantBufferInstancing, true, false, false},
    };
    for (const Case& c : cases)
    {
        Params params;
        // The sheet never sets this one, so it appears only where a writer supplies defaults.
        params.AddVectorParam("_Loose", 0, 0, Params::kValueFloat, 4, -1, -1, nullptr);
        const int32_t buffer = AddTestConstantBuffer(params, "QuarnInstancingProps", 32, c.kind);
        params.AddVectorParam("_Tint", 0, 4, Params::kValueFloat, 4, buffer, -1, nullptr);
        params.MakeReady();
        ShaderPropertySheet sheet;
        const Vector4f tints[4] = {Vector4f(0.25f, 0.5f, 0.75f, 1.0f), Vector4f(), Vector4f(), Vector4f()};
        sheet.SetArray(PropertyID("_Tint"), kShaderPropertyVector, tints, 4);
        // Handle 77, offset 256 and size 64, which the binding entry must carry unchanged.
        if (c.bound)
            sheet.SetConstantBuffer(PropertyID("QuarnInstancingProps"), {77, 256, 64});

        dynamic_array<uint8_t> prepared(kMemTempAlloc);
        params.PrepareValues(&sheet, nullptr, prepared, 0, nullptr, nullptr);
        dynamic_array<uint8_t> fromSheet(kMemTempAlloc);
        params.PrepareValuesFromSheet(sheet, fromSheet);
        for (const dynamic_array<uint8_t>* stream : {&prepared, &fromSheet})
        {
            const bool fromPrepare = stream == &prepared;
            const DecodedValuesStream decoded = DecodeValuesStream(params, *stream);
            const bool expectValues = fromPrepare ? c.valuesFromPrepare : c.valuesFromSheet;
            // Section 1 is the test's only constant buffer. The section itself is there in each
            // case, even when it has no entries.
            ASSERT_EQ(decoded.valueSections[1].size(), expectValues ? 1u : 0u) << c.kind << c.bound << fromPrepare;
            if (expectValues)
            {
                // Four bytes into the first element is its y component, 0.5.
                EXPECT_EQ(StreamFloat(*stream, decoded.valueSections[1][0].dataAt + 4), 0.5f);
            }
            EXPECT_EQ(decoded.valueSections[0].size(), fromPrepare ? 1u : 0u) << "the loose vector is only defaulted";
            ASSERT_EQ(decoded.bindings.size(), c.bound ? 1u : 0u);
            if (c.bound)
            {
                // The position of the buffer in the constant buffer list, not its name or bind
                // index.
                EXPECT_EQ(decoded.bindings[0].position, 0u);
                EXPECT_EQ(decoded.bindings[0].buffer, 77u);
                EXPECT_EQ(decoded.bindings[0].second, uint64_t(256) | (uint64_t(64) << 32));
            }
            EXPECT_EQ(decoded.end, stream->size());
            // GetValuesSize is an upper limit, so a stream that leaves out values or bindings may
            // be shorter.
            EXPECT_LE(stream->size(), params.GetValuesSize());
        }
    }
}

// Each parameter takes its value from a different source, so one stream shows the whole order of
// precedence. The recorder must get a patch for each value that did not come from the first sheet,
// with enough in it to find both the source and the bytes to overwrite.
TEST_F(GpuProgramParametersTest, ValuesComeFromTheFirstSheetTheSecondTheBuiltinsOrADefault)
{
    Params params;
    params.AddVectorParam("_Own", 0, 0, Params::kValueFloat, 4, -1, -1, nullptr);
    params.AddVectorParam("_Shared", 16, 0, Params::kValueFloat, 4, -1, -1, nullptr);
    params.AddVectorParam("quarn_SHAg", 32, 0, Params::kValueFloat, 4, -1, -1, nullptr);
    // Declared with 2 elements and set nowhere, so it takes the default and its patch must declare
    // a count of 2.
    params.AddVectorParam("_Missing", 48, 2, Params::kValueFloat, 4, -1, -1, nullptr);
    params.AddTextureParam("_MainTex", 0, 0, false, 2, nullptr);
    params.AddTextureParam("_Ramp", 1, 3, true, 2, nullptr);
    params.AddBufferParam("_Data", 0, -1, -1, nullptr);
    params.MakeReady();
    const ShaderPropertyID sh = PropertyID("quarn_SHAg");
    ASSERT_EQ(uint32_t(sh.index) & kShaderPropertyBuiltinMask, kShaderPropertyBuiltinVector);
    // Removes the tag in the top two bits, leaving the index into the device's built-in vectors.
    const int32_t shIndex = sh.index & 0x3FFFFFFF;
    device().GetBuiltinParamsForWrite().vectors[shIndex] = Vector4f(9.0f, 8.0f, 7.0f, 6.0f);

    ShaderPropertySheet material;
    // Also set in the global sheet, with 5. The first sheet wins, so the stream holds 1 and no
    // patch is recorded for it.
    material.SetVector(PropertyID("_Own"), Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    material.SetTexture(PropertyID("_MainTex"), 11, 2);
    ShaderPropertySheet global;
    // Takes the first 4 bytes of the sheet's value buffer. _Own then fills bytes 4 to 19, which
    // puts _Shared at 20, the offset its patch must name.
    global.SetFloat(PropertyID("_Padding"), 0.0f);
    global.SetVector(PropertyID("_Own"), Vector4f(5.0f, 5.0f, 5.0f, 5.0f));
    global.SetVector(PropertyID("_Shared"), Vector4f(2.0f, 2.0f, 2.0f, 2.0f));
    // Multisampled, as its sampler is.
    ShaderTextureProperty rampTexture;
    rampTexture.textureID = 12;
    rampTexture.dimension = 2;
    rampTexture.flag = 1;
    global.SetTextureValue(PropertyID("_Ramp"), rampTexture);

    // Recording into a stream that already holds 8 bytes, at base offset 1000.
    GpuProgramPatchRecorder recorder(kMemTempAlloc);
    dynamic_array<uint8_t> stream(kMemTempAlloc);
    stream.resize_zeroed(8);
    // Starts as true so that the check below proves the call writes the flag even when no texture
    // is missing.
    bool missingTexture = true;
    params.PrepareValues(&material, &global, stream, 1000, &recorder, &missingTexture);
    EXPECT_FALSE(missingTexture);
    const DecodedValuesStream decoded = DecodeValuesStream(params, stream, 8);
    ASSERT_EQ(decoded.valueSections[0].size(), 4u);
    const std::pair<const char*, float> expectedX[] = {{"_Own", 1.0f}, {"_Shared", 2.0f}, {"quarn_SHAg", 9.0f}, {"_Missing", 0.0f}};
    for (const auto& [name, x] : expectedX)
    {
        const StreamValueEntry* entry = FindGlobalEntry(params, decoded, name);
        ASSERT_NE(entry, nullptr) << name;
        // Only x is compared, since each source uses a different x.
        EXPECT_EQ(StreamFloat(stream, entry->dataAt), x) << name;
    }

    // Patches for everything not from the material, pointing at the element data.
    const dynamic_array<GpuProgramValuePatch>& vectors = recorder.tables[kGpuPatchVector];
    ASSERT_EQ(vectors.size(), 3u);
    struct Expected
    {
        const char* name;
        int32_t offset;
        uint16_t declared;
    };
    // Offsets into the global sheet's one value buffer: _Padding and _Own come first.
    const Expected expected[] = {
        {"_Shared", 20, 1},
        {"quarn_SHAg", shIndex, 1},
        {"_Missing", -1, 2},
    };
    for (const Expected& e : expected)
    {
        const GpuProgramValuePatch* patch = nullptr;
        for (const GpuProgramValuePatch& candidate : vectors)
            patch = candidate.name == PropertyID(e.name).index ? &candidate : patch;
        ASSERT_NE(patch, nullptr) << e.name;
        // A patch counts from where this call began to write, plus the base offset. Data at array
        // offset 12 is 4 bytes into the new part, which gives 1004.
        EXPECT_EQ(patch->position, FindGlobalEntry(params, decoded, e.name)->dataAt - 8 + 1000) << e.name;
        EXPECT_EQ(patch->sheetOffset, e.offset) << e.name;
        EXPECT_EQ(patch->availableCount, 1) << e.name;
        EXPECT_EQ(patch->declaredCount, e.declared) << e.name;
    }
    EXPECT_EQ(global.FindPropertyOffset(PropertyID("_Shared"), kShaderPropertyVector), 20);
    // Equals 1 + 1 + 2, the declared counts of the three patched vectors.
    EXPECT_EQ(recorder.elementCounts[kGpuPatchVector], 4u);

    ASSERT_EQ(decoded.textures.size(), 2u);
    EXPECT_EQ(decoded.textures[0].textureID, 11u);
    EXPECT_EQ(decoded.textures[1].textureID, 12u);
    // The three values are the texture index 1, the sampler index 3 and the multisampled mark.
    EXPECT_EQ(decoded.textures[1].values[0], 1u);
    EXPECT_EQ(decoded.textures[1].values[1], 3u);
    EXPECT_EQ(decoded.textures[1].values[2], 1u);
    // Only _Ramp came from the second sheet. _MainTex was in the material and needs no patch.
    ASSERT_EQ(recorder.tables[kGpuPatchTexture].size(), 1u);
    const GpuProgramValuePatch& ramp = recorder.tables[kGpuPatchTexture][0];
    EXPECT_EQ(ramp.name, PropertyID("_Ramp").index);
    EXPECT_EQ(ramp.textureIndex, 1);
    EXPECT_EQ(ramp.samplerIndex, 3);
    EXPECT_EQ(ramp.availableCount, 1);
    EXPECT_EQ(ramp.declaredCount, 1);

    ASSERT_EQ(decoded.buffers.size(), 1u);
    EXPECT_EQ(decoded.buffers[0], std::make_pair(0u, 0u)) << "an unset buffer is written with handle 0";
    ASSERT_EQ(recorder.tables[kGpuPatchBuffer].size(), 1u);
    // No sheet has the buffer, so there is no offset to name, yet a patch is still recorded for
    // it.
    EXPECT_EQ(recorder.tables[kGpuPatchBuffer][0].sheetOffset, -1);
    EXPECT_EQ(recorder.tables[kGpuPatchScalar].size() + recorder.tables[kGpuPatchMatrix].size(), 0u);

    // A texture that falls back to the default cannot be patched.
    ShaderPropertySheet bare;
    // Appends to the same array, whose contents are no longer read, as only the flag matters from
    // here on.
    params.PrepareValues(&bare, nullptr, stream, 0, &recorder, &missingTexture);
    EXPECT_TRUE(missingTexture);
    params.PrepareValues(&bare, nullptr, stream, 0, nullptr, &missingTexture);
    EXPECT_FALSE(missingTexture) << "only a recording reports it";
}

// For PrepareValuesFromSheet, a parameter of dimension 1 takes a texture of another dimension,
// while the others need an equal one. A texture id of 0 or a texture dimension of 0 counts as no
// texture. PrepareValues writes an entry either way and falls back to a default texture.
TEST_F(GpuProgramParametersTest, ASingleSheetWritesOnlyTexturesOfAMatchingDimension)
{
    struct Case
    {
        int32_t paramDimension;
        int32_t textureID;
        int32_t textureDimension;
        bool written;
    };
    const Case cases[] = {
        {1, 5, 3, true}, {2, 5, 2, true}, {3, 5, 2, false}, {2, 0, 2, false}, {2, 5, 0, false}, {4, 5, 4, true},
    };
    for (const Case& c : cases)
    {
        Params params;
        params.AddTextureParam("_Tex", 4, 1, false, c.paramDimension, nullptr);
        params.AddBufferParam("_Buf", 3, -1, -1, nullptr);
        params.MakeReady();
        ShaderPropertySheet sheet;
        sheet.SetTexture(PropertyID("_Tex"), c.textureID, c.textureDimension);

        dynamic_array<uint8_t> fromSheet(kMemTempAlloc);
        params.PrepareValuesFromSheet(sheet, fromSheet);
        const DecodedValuesStream single = DecodeValuesStream(params, fromSheet);
        ASSERT_EQ(single.textures.size(), c.written ? 1u : 0u) << c.paramDimension << " " << c.textureDimension;
        if (c.written)
        {
            EXPECT_EQ(single.textures[0].textureID, uint32_t(c.textureID));
            // The texture index given to AddTextureParam, which is 4 here.
            EXPECT_EQ(single.textures[0].values[0], 4u);
        }
        EXPECT_TRUE(single.buffers.empty()) << "a buffer the sheet lacks is left out";

        dynamic_array<uint8_t> prepared(kMemTempAlloc);
        params.PrepareValues(&sheet, nullptr, prepared, 0, nullptr, nullptr);
        const DecodedValuesStream both = DecodeValuesStream(params, prepared);
        ASSERT_EQ(both.textures.size(), 1u) << "every texture parameter gets an entry";
        // Otherwise the default texture of the dimension, none registered here.
        EXPECT_EQ(both.textures[0].textureID, c.written ? uint32_t(c.textureID) : 0u);
    }

    Params params;
    params.AddBufferParam("_Buf", 3, -1, -1, nullptr);
    // The sampler entry is an opaque 64-bit value, and the test only expects it to come out
    // unchanged.
    params.GetSamplers().push_back(0x1234567800000002ull);
    params.MakeReady();
    ShaderPropertySheet sheet;
    sheet.SetBuffer(PropertyID("_Buf"), 31);
    dynamic_array<uint8_t> fromSheet(kMemTempAlloc);
    params.PrepareValuesFromSheet(sheet, fromSheet);
    const DecodedValuesStream single = DecodeValuesStream(params, fromSheet);
    ASSERT_EQ(single.buffers.size(), 1u);
    // The first number is the position in the buffer list, 0, and not the bind index 3 that the
    // parameter was added with.
    EXPECT_EQ(single.buffers[0], std::make_pair(0u, 31u));
    EXPECT_TRUE(single.samplers.empty()) << "a single sheet writes no samplers";
    dynamic_array<uint8_t> prepared(kMemTempAlloc);
    params.PrepareValues(&sheet, nullptr, prepared, 0, nullptr, nullptr);
    const DecodedValuesStream both = DecodeValuesStream(params, prepared);
    ASSERT_EQ(both.samplers.size(), 1u);
    EXPECT_EQ(both.samplers[0], 0x1234567800000002ull);
}

// Captures what the section readers hand to the device.
class GpuParamsCapturingDevice : public GfxDeviceNull
{
public:
    void SetTextures(ShaderType stage, int32_t count, const GfxTextureParam* textures) override
    {
        textureStage = stage;
        // The ids are copied out, because the pointer refers to memory that belongs to the caller.
        textureIDs.clear();
        for (int32_t i = 0; i < count; ++i)
            textureIDs.push_back(textures[i].textureID);
    }
    void SetSamplers(ShaderType stage, int32_t count, const uint64_t* entries) override
    {
        samplerStage = stage;
        // Copies the entries for the same reason, so the checks can run after the reader has
        // returned.
        samplers.assign(entries, entries + count);
    }

    // Remains -1 until SetTextures is called, which lets a test prove that no call was made.
    int32_t textureStage = -1;
    std::vector<uint32_t> textureIDs;
    int32_t samplerStage = -1;
    std::vector<uint64_t> samplers;
};

// Each reader takes the start of its section and returns the start of the next, so they must be
// called in stream order. Sections that are not wanted still have to be skipped.
TEST_F(GpuProgramParametersTest, SectionReadersBindTexturesAndSamplers)
{
    Params params;
    params.AddVectorParam("_Color", 0, 0, Params::kValueFloat, 4, -1, -1, nullptr);
    params.AddVectorParam("_Cutoff", 16, 0, Params::kValueFloat, 1, -1, -1, nullptr);
    params.AddTextureParam("_A", 0, 0, false, 2, nullptr);
    params.AddTextureParam("_B", 1, 1, false, 2, nullptr);
    params.AddBufferParam("_Buf", 0, -1, -1, nullptr);
    params.GetSamplers().push_back(7);
    params.GetSamplers().push_back(8);
    params.MakeReady();
    ShaderPropertySheet sheet;
    sheet.SetTexture(PropertyID("_A"), 21, 2);
    sheet.SetTexture(PropertyID("_B"), 22, 2);
    dynamic_array<uint8_t> stream(kMemTempAlloc);
    params.PrepareValues(&sheet, nullptr, stream, 0, nullptr, nullptr);

    GpuParamsCapturingDevice capture;
    // The sheet sets neither value, but PrepareValues writes defaults: 8 bytes for the scalar, 20
    // for the vector and 4 for the terminator. With no constant buffers this is the only value
    // section.
    const uint8_t* pos = SkipValueSection(stream.data(), params.GetScalarCount(), params.GetVectorCount());
    EXPECT_EQ(pos - stream.data(), 4 + 8 + 20);
    pos = ApplyTextureSection(pos, capture, kShaderFragment);
    EXPECT_EQ(capture.textureStage, kShaderFragment);
    EXPECT_EQ(capture.textureIDs, (std::vector<uint32_t>{21, 22}));
    pos = SkipBufferSection(pos);
    // A different stage from the textures, to show that the stage comes from the argument.
    pos = ApplySamplerSection(pos, capture, kShaderVertex);
    EXPECT_EQ(capture.samplerStage, kShaderVertex);
    EXPECT_EQ(capture.samplers, (std::vector<uint64_t>{7, 8}));
    EXPECT_EQ(StreamWord(stream, size_t(pos - stream.data())), 0u) << "the binding list follows";
    // Only the binding count is left, so 4 more bytes reach the end of the stream.
    EXPECT_EQ(size_t(pos - stream.data()) + 4, stream.size());

    // Empty sections call nothing.
    GpuParamsCapturingDevice untouched;
    // A single zero word is a complete empty section, so the reader moves on 4 bytes and leaves
    // the device alone.
    const uint32_t zero = 0;
    EXPECT_EQ(ApplyTextureSection(reinterpret_cast<const uint8_t*>(&zero), untouched, kShaderVertex),
              reinterpret_cast<const uint8_t*>(&zero) + 4);
    ApplySamplerSection(reinterpret_cast<const uint8_t*>(&zero), untouched, kShaderVertex);
    EXPECT_EQ(untouched.textureStage, -1);
    EXPECT_EQ(untouched.samplerStage, -1);
}

// Builds random parameter lists and sheets and checks two things for both writers: the stream
// never exceeds GetValuesSize, and the decoder ends exactly at its last byte.
TEST_F(GpuProgramParametersTest, RandomParameterSetsNeverPassTheValuesSize)
{
    // A small set of names makes repeats and clashes frequent, such as one name used as both a
    // vector and a texture. The last two are for the constant buffers.
    const char* const names[] = {"_R0", "_R1", "_R2", "_R3", "_R4", "_R5", "_R6", "_R7", "RandomCB0", "RandomCB1"};
    // Fixed, and printed on failure together with the round, so a failing case can be run again.
    const uint32_t seed = 6101;
    std::mt19937 random(seed);
    // Gives a number from 0 to count - 1, so count must not be 0.
    auto pick = [&](int32_t count) { return int32_t(random() % uint32_t(count)); };
    // Rewriting an array with more elements than it has warns; that is not under test here.
    ScopedLogCapture quiet;
    for (int round = 0; round < 300; ++round)
    {
        Params params;
        const int32_t bufferCount = pick(3);
        for (int32_t b = 0; b < bufferCount; ++b)
            AddTestConstantBuffer(params, names[8 + b], 64, pick(3));
        const int32_t valueCount = pick(10);
        for (int32_t v = 0; v < valueCount; ++v)
        {
            // Ranges from -1, the global list, to the last buffer. With 2 buffers, pick(3) - 1
            // gives -1, 0 or 1.
            const int32_t cb = bufferCount ? pick(bufferCount + 1) - 1 : -1;
            // About one parameter in three gets an array size from 0 to 5, and the rest are not
            // arrays.
            const int32_t arraySize = pick(3) == 0 ? pick(6) : 0;
            if (pick(3) == 0)
                params.AddMatrixParam(names[pick(8)], 0, arraySize, Params::kValueFloat, 1 + pick(4), 1 + pick(4), cb, -1, nullptr);
            else
                params.AddVectorParam(names[pick(8)], 0, arraySize, Params::kValueFloat, 1 + pick(4), cb, -1, nullptr);
        }
        for (int32_t t = pick(4); t > 0; --t)
            params.AddTextureParam(names[pick(8)], t, t, pick(2) == 1, 1 + pick(3), nullptr);
        for (int32_t b = pick(3); b > 0; --b)
            params.AddBufferParam(names[pick(8)], b, -1, -1, nullptr);
        for (int32_t s = pick(3); s > 0; --s)
            params.GetSamplers().push_back(uint64_t(s));
        params.MakeReady();

        ShaderPropertySheet sheets[2];
        for (ShaderPropertySheet& sheet : sheets)
        {
            for (int32_t p = pick(12); p > 0; --p)
            {
                // Draws from all ten names, so a sheet may hold a plain value under a buffer's
                // name or a binding under a value's name.
                const ShaderPropertyID id = PropertyID(names[pick(10)]);
                // Large enough for the biggest request below, 9 matrices of 16 floats.
                const float data[16 * 9] = {};
                switch (pick(6))
                {
                // Three of the six outcomes set arrays, which makes values more common than
                // textures, buffers or bindings.
                case 0:
                case 1:
                case 2:
                    sheet.SetArray(id, ShaderPropertyKind(pick(3)), data, 1 + pick(9));
                    break;
                case 3:
                    sheet.SetTexture(id, 1 + pick(4), 1 + pick(3));
                    break;
                case 4:
                    sheet.SetBuffer(id, uint32_t(1 + pick(4)));
                    break;
                default:
                    sheet.SetConstantBuffer(id, {uint32_t(1 + pick(4)), 0, 64});
                    break;
                }
            }
        }
        GpuProgramPatchRecorder recorder(kMemTempAlloc);
        dynamic_array<uint8_t> prepared(kMemTempAlloc);
        // Runs about half the rounds with a recorder, since recording must not change how much is
        // written.
        params.PrepareValues(&sheets[0], &sheets[1], prepared, 0, pick(2) ? &recorder : nullptr, nullptr);
        ASSERT_LE(prepared.size(), params.GetValuesSize()) << "seed " << seed << " round " << round;
        // If the writer and the decoder disagreed on any element size or count, the walk would end
        // somewhere else.
        EXPECT_EQ(DecodeValuesStream(params, prepared).end, prepared.size()) << "round " << round;
        for (const ShaderPropertySheet& sheet : sheets)
        {
            dynamic_array<uint8_t> fromSheet(kMemTempAlloc);
            params.PrepareValuesFromSheet(sheet, fromSheet);
            ASSERT_LE(fromSheet.size(), params.GetValuesSize()) << "seed " << seed << " round " << round;
            EXPECT_EQ(DecodeValuesStream(params, fromSheet).end, fromSheet.size()) << "round " << round;
        }
    }
}

// Rejected parameters must leave both the value list and the names list as they were, because a
// name without its parameter would be misleading.
TEST_F(GpuProgramParametersTest, BuildingRejectsBadArraySizesAndBufferIndices)
{
    Params params;
    dynamic_array<int32_t> names(kMemTempAlloc);
    {
        ScopedLogCapture capture;
        // The count has only the upper 16 bits of an entry's header, and 70000 does not fit there.
        // The negative size is refused as well, so two messages are expected.
        params.AddVectorParam("_Huge", 0, 70000, Params::kValueFloat, 4, -1, -1, &names);
        params.AddMatrixParam("_Negative", 0, -2, Params::kValueFloat, 4, 4, -1, -1, &names);
        EXPECT_EQ(capture.Count(), 2u);
    }
    {
        // Positions share their 16 bits with the 0xFFFF terminator.
        Params many;
        // Fills positions 0 to 0xFFFE. One more would get position 0xFFFF, which a reader would
        // take for the end of the section.
        for (int32_t i = 0; i < 0xFFFF; ++i)
            many.AddVectorParam("_Many", 0, 0, Params::kValueFloat, 4, -1, -1, nullptr);
        ScopedLogCapture capture;
        many.AddVectorParam("_Many", 0, 0, Params::kValueFloat, 4, -1, -1, nullptr);
        EXPECT_EQ(capture.Count(), 1u);
        EXPECT_EQ(many.GetValueParams().size(), 0xFFFFu);
    }
    // At this point the params have no constant buffers at all, so index 3 here and index 0 with
    // struct 2 on the next line both point at nothing.
    params.AddVectorParam("_NoBuffer", 0, 0, Params::kValueFloat, 4, 3, -1, &names);
    params.AddMatrixParam("_NoStruct", 0, 0, Params::kValueFloat, 4, 4, 0, 2, &names);
    EXPECT_TRUE(params.GetValueParams().empty());
    EXPECT_TRUE(names.empty());

    // Struct members land in their struct, and the names list takes plain ids only.
    const int32_t buffer = AddTestConstantBuffer(params, "Lights", 128, Params::kConstantBufferOrdinary);
    // The struct has to exist before members are added, as the Add calls find it by index, here 0.
    params.GetConstantBuffers()[buffer].structs.push_back(Params::StructParameter());
    params.AddVectorParam("_LightPos", 0, 0, Params::kValueFloat, 4, buffer, 0, &names);
    params.AddMatrixParam("_LightMatrix", 16, 0, Params::kValueFloat, 4, 4, buffer, 0, &names);
    // A built-in name is tagged and so must be missing from the expected names below.
    params.AddVectorParam("quarn_SHAr", 0, 0, Params::kValueFloat, 4, -1, -1, &names);
    params.AddTextureParam("_MainTex", 0, 0, false, 2, &names);
    params.AddUAVParam("_Out", 1, 0, &names);
    ASSERT_EQ(params.GetConstantBuffers()[buffer].structs[0].members.size(), 2u);
    EXPECT_EQ(params.GetConstantBuffers()[buffer].structs[0].members[1].rows, 4);
    EXPECT_EQ(params.GetUAVParams().size(), 1u);
    // The names appear in the order of the Add calls, with struct members, textures and UAVs all
    // in the one list.
    const std::vector<int32_t> expected = {PropertyID("_LightPos").index, PropertyID("_LightMatrix").index,
                                           PropertyID("_MainTex").index, PropertyID("_Out").index};
    EXPECT_EQ(std::vector<int32_t>(names.begin(), names.end()), expected);
}

TEST_F(GpuProgramParametersTest, CreateArgsOwnTheParametersTheyMake)
{
    GpuProgramCreateArgs args;
    EXPECT_EQ(args.parameters, nullptr);
    GpuProgramParameters* first = args.NewParameters();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(args.parameters, first);
    first->AddVectorParam("_Color", 0, 0, Params::kValueFloat, 4, -1, -1, nullptr);
    // A second call makes a new, empty set and does not hand back the one that already holds
    // _Color. From here on the args refer to the new set, so first is not used again.
    GpuProgramParameters* second = args.NewParameters();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(args.parameters, second);
    EXPECT_TRUE(second->GetValueParams().empty());
    // The args free the second at the end of the scope (the leak checker would say otherwise).
}
} // namespace
