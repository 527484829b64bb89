// Program blob entries read into sub-programs: each format version at its
// threshold and one above, the loose-value block, and refused entries.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <vector>
#include "Runtime/Shaders/GpuPrograms/GpuProgramBlobEntry.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "tools/ContentBuilder/GpuProgramBlobEntryWriter.h"

namespace GpuProgramBlobEntryTesting
{
// Sub-programs from the blob loader have to be released through DeleteBlobSubProgram, so the smart
// pointer must not fall back to plain delete.
struct SubProgramDeleter
{
    void operator()(SerializedSubProgram* sub) const { DeleteBlobSubProgram(sub); }
};
using LoadedSubProgram = std::unique_ptr<SerializedSubProgram, SubProgramDeleter>;

class GpuProgramBlobEntryTest : public ::testing::Test
{
protected:
    // Global keywords live in a process-wide map. Resetting it on both sides keeps the names
    // registered by one test out of the next.
    void SetUp() override { ResetGlobalKeywordMap(); }
    void TearDown() override { ResetGlobalKeywordMap(); }

    // Returns null for a refused entry. The end pointer is one past the last byte, and the code
    // offset is counted from the start of the entry.
    LoadedSubProgram Load(const std::vector<uint8_t>& entry, int32_t* codeOffset = nullptr)
    {
        int32_t offset = -1;
        LoadedSubProgram sub(LoadSubProgramFromBlobEntry(entry.data(), entry.data() + entry.size(), offset, m_Space));
        if (codeOffset)
            *codeOffset = offset;
        return sub;
    }

    ShaderKeywordSpace m_Space{GetShaderGlobalKeywordMap()};
};

// The order of the calls matters. Parameters added before AddConstantBuffer are loose values of
// the sub-program, and those added after it belong to "Globals". Names starting with "Light."
// become members of the struct added just before them.
SerializedSubProgram OneOfEverything()
{
    SerializedSubProgram sub;
    sub.m_GpuProgramType = 6;
    sub.m_ShaderRequirements = 0x21;
    sub.m_ProgramCode.push_back('v');
    sub.m_ProgramCode.push_back('s');
    sub.m_ProgramCode.push_back('5');
    sub.m_Channels.Bind(0, 0);
    sub.m_Channels.Bind(3, 9);
    sub.AddVectorParam("_Loose", 0, 0, 0, 4);
    sub.AddMatrixParam("_LooseMatrix", 16, 2, 0, 3);
    sub.AddConstantBuffer("Globals", 96);
    sub.AddVectorParam("_Color", 0, 0, 0, 4);
    sub.AddStructParam("Light", 16, 2, 32);
    sub.AddVectorParam("Light.color", 0, 0, 0, 4);
    sub.AddMatrixParam("Light.shape", 16, 0, 0, 4);
    // Sampler index 5, the multisampled flag and dimension 4 all differ from zero, so a format
    // version that does not carry one of them shows up in the result.
    sub.AddTextureParam("_MainTex", 3, 5, true, 4);
    sub.AddConstantBufferBinding("Globals", 1);
    sub.AddBufferParam("_Particles", 2);
    sub.AddUAVParam("_Out", 1, 4);
    sub.AddSampler(0x30, 7);
    return sub;
}

// Each constant names the last version without a feature, so the change appears one version above
// it. At kGpuProgramBlobTexturePackedVersion the sampler index still reads 0, and at the next
// version it reads 5. The same source is written for each case, so only the format differs.
TEST_F(GpuProgramBlobEntryTest, VersionThresholdsAreReadAtAndAboveEachBoundary)
{
    SerializedSubProgram source = OneOfEverything();
    GpuProgramBlobEntryKeywords keywords{{"POINT", "_FOG"}, {"_DETAIL"}};

    struct Case
    {
        uint32_t version;
        bool accepted, localKeywords, structs;
        int32_t samplerIndex;
        bool multiSampled;
        int32_t dimension;
    };
    const Case cases[] = {
        {kGpuProgramBlobOldestRefusedVersion, false, false, false, 0, false, 0},
        {kGpuProgramBlobOldestRefusedVersion + 1, true, false, false, 0, false, 4},
        {kGpuProgramBlobStructsVersion, true, false, false, 0, false, 4},
        {kGpuProgramBlobStructsVersion + 1, true, false, true, 0, false, 4},
        {kGpuProgramBlobTextureFourWordsVersion, true, false, true, 0, false, 4},
        {kGpuProgramBlobTextureFourWordsVersion + 1, true, false, true, 0, true, 4},
        {kGpuProgramBlobTexturePackedVersion, true, false, true, 0, true, 4},
        {kGpuProgramBlobTexturePackedVersion + 1, true, false, true, 5, true, 4},
        {kGpuProgramBlobLocalKeywordsVersion, true, false, true, 5, true, 4},
        {kGpuProgramBlobLocalKeywordsVersion + 1, true, true, true, 5, true, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        // Each case gets its own space, so a local keyword registered by another case cannot
        // satisfy the check for _DETAIL.
        ShaderKeywordSpace space(GetShaderGlobalKeywordMap());
        const std::vector<uint8_t> entry = WriteGpuProgramBlobEntry(source, keywords, c.version);
        int32_t codeOffset = -1;
        LoadedSubProgram sub(LoadSubProgramFromBlobEntry(entry.data(), entry.data() + entry.size(), codeOffset, space));
        ASSERT_EQ(sub != nullptr, c.accepted);
        if (!sub)
            continue;
        EXPECT_EQ(sub->m_GpuProgramType, 6);
        EXPECT_EQ(sub->m_ShaderRequirements, 0x21);
        EXPECT_TRUE(sub->m_KeywordSet.IsEnabled(FindGlobalKeywordIndex("POINT")));
        EXPECT_TRUE(sub->m_KeywordSet.IsEnabled(FindGlobalKeywordIndex("_FOG")));
        // The first local keyword gets index 256. In versions without local keywords the name is
        // not registered and that bit stays off.
        EXPECT_EQ(space.localMap.Find("_DETAIL") == 256, c.localKeywords);
        EXPECT_EQ(sub->m_KeywordSet.IsEnabled(256), c.localKeywords);
        ASSERT_EQ(sub->m_ProgramCode.size(), 3u);
        EXPECT_EQ(std::memcmp(entry.data() + codeOffset, "vs5", 3), 0) << "the offset points at the code";
        EXPECT_EQ(sub->m_Channels.m_Channels.size(), 2u);
        ASSERT_EQ(sub->m_ConstantBuffers.size(), 1u);
        EXPECT_EQ(sub->m_ConstantBuffers[0].m_StructParams.size(), c.structs ? 1u : 0u);
        ASSERT_EQ(sub->m_TextureParams.size(), 1u);
        EXPECT_EQ(sub->m_TextureParams[0].m_SamplerIndex, c.samplerIndex);
        EXPECT_EQ(sub->m_TextureParams[0].m_MultiSampled, c.multiSampled);
        EXPECT_EQ(sub->m_TextureParams[0].m_Dim, c.dimension);
    }
}

TEST_F(GpuProgramBlobEntryTest, LooseValuesLandInTheSubProgramsOwnLists)
{
    const std::vector<uint8_t> entry = WriteGpuProgramBlobEntry(OneOfEverything(), {}, kGpuProgramBlobCurrentVersion);
    LoadedSubProgram sub = Load(entry);
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->m_VectorParams.size(), 1u);
    EXPECT_EQ(sub->m_VectorParams[0].m_Name, "_Loose");
    ASSERT_EQ(sub->m_MatrixParams.size(), 1u);
    EXPECT_EQ(sub->m_MatrixParams[0].m_RowCount, 3);
    EXPECT_EQ(sub->m_MatrixParams[0].m_ArraySize, 2);
    const SerializedSubProgram::ConstantBuffer& buffer = sub->m_ConstantBuffers[0];
    EXPECT_EQ(buffer.m_Name, "Globals");
    EXPECT_EQ(buffer.m_Size, 96);
    ASSERT_EQ(buffer.m_StructParams.size(), 1u);
    // Members are stored under their short name: "Light.color" comes back as "color" inside the
    // struct.
    EXPECT_EQ(buffer.m_StructParams[0].m_VectorMembers[0].m_Name, "color");
    EXPECT_EQ(buffer.m_StructParams[0].m_MatrixMembers[0].m_Name, "shape");
    EXPECT_EQ(sub->m_ConstantBufferBindings[0].m_Index, 1);
    EXPECT_EQ(sub->m_BufferParams[0].m_Name, "_Particles");
    EXPECT_EQ(sub->m_UAVParams[0].m_OriginalIndex, 4);
    EXPECT_EQ(sub->m_Samplers[0].sampler, 0x30u);
    EXPECT_EQ(sub->m_Samplers[0].bindPoint, 7);

    // A struct in the loose-value block has no buffer to go to: dropped.
    const uint32_t version = kGpuProgramBlobCurrentVersion;
    std::vector<uint8_t> looseStruct;
    // Appends a word with its lowest byte first, so 6 becomes the bytes 6, 0, 0, 0.
    auto word = [&looseStruct](uint32_t value) {
        for (int i = 0; i < 4; ++i)
            looseStruct.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    // A string is its length followed by its bytes, padded to four. The name "S" therefore takes
    // two words, the length 1 and the character with three zero bytes.
    const uint32_t words[] = {version, 6u, 0u, 0u, 0u, 0u, // version, type, statistics
                              0u, 0u, 0u, 0u, 0u, // keywords, local keywords, code size, requirements, channels
                              1u, 0u, 0u, 0u, // one block: no name, size 0, no values
                              1u, 1u, uint32_t('S'), 0u, 1u, 16u, 0u, // struct "S" {0, 1, 16}, no members
                              0u}; // resources
    for (uint32_t value : words)
        word(value);
    LoadedSubProgram dropped = Load(looseStruct);
    // Dropping the struct does not refuse the entry: its words are read past, and the resource
    // count after it is still found.
    ASSERT_NE(dropped, nullptr);
    EXPECT_TRUE(dropped->m_ConstantBuffers.empty());
    EXPECT_TRUE(dropped->m_VectorParams.empty());
}

TEST_F(GpuProgramBlobEntryTest, MinimalEntriesAreTakenAndBrokenOnesRefused)
{
    const std::vector<uint8_t> minimal = WriteGpuProgramBlobEntry(SerializedSubProgram(), {}, kGpuProgramBlobCurrentVersion);
    int32_t codeOffset = -1;
    LoadedSubProgram sub = Load(minimal, &codeOffset);
    ASSERT_NE(sub, nullptr) << "every count 0 and no code";
    // Nine words come before the code: version, type, four statistics, two keyword counts and the
    // code length, and 9 * 4 is 36.
    EXPECT_EQ(codeOffset, 36);
    EXPECT_TRUE(sub->m_ProgramCode.empty());

    // Bytes after the resource list are ignored.
    std::vector<uint8_t> trailing = minimal;
    // A single extra byte also leaves a size that is not a multiple of four, and the entry is
    // still taken.
    trailing.push_back(0xAB);
    EXPECT_NE(Load(trailing), nullptr);

    // An unknown resource kind is skipped.
    SerializedSubProgram withBuffer;
    withBuffer.AddBufferParam("_Data", 3);
    std::vector<uint8_t> unknownKind = WriteGpuProgramBlobEntry(withBuffer, {}, kGpuProgramBlobCurrentVersion);
    // The record ends with its kind and two more words, so the kind is 12 bytes from the end. Its
    // lowest byte comes first, so changing that one byte is enough.
    const size_t kindAt = unknownKind.size() - 12;
    unknownKind[kindAt] = 9;
    LoadedSubProgram skipped = Load(unknownKind);
    ASSERT_NE(skipped, nullptr);
    EXPECT_TRUE(skipped->m_BufferParams.empty());

    // Every cut inside the entry refuses it, down to just after the program type.
    const std::vector<uint8_t> full = WriteGpuProgramBlobEntry(OneOfEverything(), {{"SPOT"}, {"_X"}}, kGpuProgramBlobCurrentVersion);
    // Version and type fill the first 8 bytes, which makes 8 the shortest cut tried. The full size
    // is left out because that entry is valid.
    for (size_t size = 8; size < full.size(); size += 4)
        EXPECT_EQ(Load(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size))), nullptr) << size;

    struct Patch
    {
        const char* what;
        size_t at;
        uint32_t value;
    };
    // The offsets fit an entry with the one keyword "SPOT": the keyword count is at 24, the string
    // length at 28, the text at 32, the local keyword count at 36 and the code length at 40.
    // Rounding 0xFFFFFFFD up to a multiple of four in 32 bits would wrap to 0, so a length check
    // made after such rounding would let it pass.
    const Patch patches[] = {
        {"string length 0xFFFFFFFF", 28, 0xFFFFFFFFu},
        {"keyword count 0x7FFFFFFF", 24, 0x7FFFFFFFu},
        {"code length 0xFFFFFFFD", 40, 0xFFFFFFFDu},
    };
    for (const Patch& patch : patches)
    {
        std::vector<uint8_t> broken = WriteGpuProgramBlobEntry(SerializedSubProgram(), {{"SPOT"}, {}}, kGpuProgramBlobCurrentVersion);
        std::memcpy(broken.data() + patch.at, &patch.value, 4);
        EXPECT_EQ(Load(broken), nullptr) << patch.what;
    }
}
} // namespace GpuProgramBlobEntryTesting
