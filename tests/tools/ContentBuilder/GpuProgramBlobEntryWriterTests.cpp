// The blob-entry writer against the player's reader: every record kind comes
// back, and the reader's fuzz seeds are this writer's entries.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/Shaders/GpuPrograms/GpuProgramBlobEntry.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "tools/ContentBuilder/GpuProgramBlobEntryWriter.h"

namespace GpuProgramBlobEntryWriterTesting
{
// Builds a record with at least one entry of each kind the round trip compares. The order of the
// Add calls matters: a parameter added after a constant buffer or a struct belongs to it, so
// moving a line can change which list it lands in.
SerializedSubProgram EveryRecordKind()
{
    SerializedSubProgram sub;
    sub.m_GpuProgramType = 4;
    sub.m_ShaderRequirements = 0x104;
    for (char c : std::string("#version 300 es\n"))
        sub.m_ProgramCode.push_back(static_cast<uint8_t>(c));
    sub.m_Channels.Bind(0, 0);
    sub.m_Channels.Bind(1, 2);
    // Added before any constant buffer, so these two stay in the record's own lists. The round
    // trip finds _Loose there as the first matrix, with array size 1.
    sub.AddVectorParam("_Time", 0, 0, 0, 4);
    sub.AddMatrixParam("_Loose", 4, 1, 0, 4);
    sub.AddConstantBuffer("PerDraw", 160);
    sub.AddMatrixParam("quarn_ObjectToWorld", 0, 0, 0, 4);
    sub.AddVectorParam("quarn_LODFade", 128, 0, 0, 4);
    // Opens a struct inside PerDraw. The two Light.* parameters that follow become its members,
    // not further parameters of the buffer.
    sub.AddStructParam("Light", 144, 4, 16);
    sub.AddVectorParam("Light.position", 0, 0, 0, 3);
    sub.AddMatrixParam("Light.basis", 16, 0, 0, 3);
    sub.AddTextureParam("_MainTex", 0, 2, false, 2);
    // Texture index 1, sampler 3, multisampled and dimension 5 all differ from the values of
    // _MainTex, so fields that were swapped or taken from the wrong texture would show.
    sub.AddTextureParam("_Depth", 1, 3, true, 5);
    sub.AddConstantBufferBinding("PerDraw", 0);
    sub.AddBufferParam("_Instances", 4);
    // The index 1 and the original index 6 differ so that one cannot pass for the other.
    sub.AddUAVParam("_Result", 1, 6);
    sub.AddSampler(0x11, 2);
    return sub;
}

// The first list holds global keywords and the second local ones. The round trip looks the first
// up in the global map and the second in the local map of its keyword space.
const GpuProgramBlobEntryKeywords kEveryKindKeywords{{"DIRECTIONAL", "SHADOWS_SCREEN"}, {"_EMISSION"}};

// Field by field, the parameter records and their names.
template <class Record>
void ExpectSameRecords(const dynamic_array<Record>& read, const dynamic_array<Record>& written, const char* list)
{
    // Compares names and indices only; callers check other fields, such as dimensions and array
    // sizes, one by one. The size check guards the indexing below, but when it fails it leaves
    // just this helper, and the calling test goes on.
    ASSERT_EQ(read.size(), written.size()) << list;
    for (size_t i = 0; i < read.size(); ++i)
    {
        EXPECT_EQ(read[i].m_Name, written[i].m_Name) << list;
        EXPECT_EQ(read[i].m_Index, written[i].m_Index) << list;
    }
}

TEST(GpuProgramBlobEntryWriter, EveryRecordKindRoundTripsThroughTheReader)
{
    // The global keyword map is shared state, so the test starts from a fresh one. The keyword
    // space below is built on it after the reset.
    ResetGlobalKeywordMap();
    const SerializedSubProgram written = EveryRecordKind();
    const std::vector<uint8_t> entry = WriteGpuProgramBlobEntry(written, kEveryKindKeywords, kGpuProgramBlobCurrentVersion);
    ShaderKeywordSpace space(GetShaderGlobalKeywordMap());
    int32_t codeOffset = -1;
    // The reader gets the start and one past the end of the entry, and returns null when it cannot
    // read it.
    SerializedSubProgram* read = LoadSubProgramFromBlobEntry(entry.data(), entry.data() + entry.size(), codeOffset, space);
    ASSERT_NE(read, nullptr);

    EXPECT_EQ(read->m_GpuProgramType, 4);
    EXPECT_EQ(read->m_ShaderRequirements, 0x104);
    EXPECT_EQ(std::string(read->m_ProgramCode.begin(), read->m_ProgramCode.end()), "#version 300 es\n");
    EXPECT_EQ(read->m_Channels.m_Channels.size(), 2u);
    EXPECT_EQ(read->m_Channels.m_SourceMap, written.m_Channels.m_SourceMap);
    // One set holds both kinds of keyword. Indices are looked up by name after the load, so the
    // test does not depend on the numbers the map hands out.
    EXPECT_TRUE(read->m_KeywordSet.IsEnabled(FindGlobalKeywordIndex("DIRECTIONAL")));
    EXPECT_TRUE(read->m_KeywordSet.IsEnabled(FindGlobalKeywordIndex("SHADOWS_SCREEN")));
    EXPECT_TRUE(read->m_KeywordSet.IsEnabled(space.localMap.Find("_EMISSION")));
    ExpectSameRecords(read->m_VectorParams, written.m_VectorParams, "vectors");
    ExpectSameRecords(read->m_MatrixParams, written.m_MatrixParams, "matrices");
    EXPECT_EQ(read->m_MatrixParams[0].m_ArraySize, 1);
    ASSERT_EQ(read->m_ConstantBuffers.size(), 1u);
    const SerializedSubProgram::ConstantBuffer& buffer = read->m_ConstantBuffers[0];
    EXPECT_EQ(buffer.m_Name, "PerDraw");
    EXPECT_EQ(buffer.m_Size, 160);
    ExpectSameRecords(buffer.m_VectorParams, written.m_ConstantBuffers[0].m_VectorParams, "buffer vectors");
    ExpectSameRecords(buffer.m_MatrixParams, written.m_ConstantBuffers[0].m_MatrixParams, "buffer matrices");
    ExpectSameRecords(buffer.m_StructParams, written.m_ConstantBuffers[0].m_StructParams, "structs");
    EXPECT_EQ(buffer.m_StructParams[0].m_StructSize, 16);
    ExpectSameRecords(buffer.m_StructParams[0].m_VectorMembers, written.m_ConstantBuffers[0].m_StructParams[0].m_VectorMembers, "members");
    ExpectSameRecords(buffer.m_StructParams[0].m_MatrixMembers, written.m_ConstantBuffers[0].m_StructParams[0].m_MatrixMembers, "members");
    EXPECT_EQ(buffer.m_StructParams[0].m_VectorMembers[0].m_Dim, 3);
    ExpectSameRecords(read->m_TextureParams, written.m_TextureParams, "textures");
    EXPECT_EQ(read->m_TextureParams[1].m_SamplerIndex, 3);
    EXPECT_TRUE(read->m_TextureParams[1].m_MultiSampled);
    EXPECT_EQ(read->m_TextureParams[1].m_Dim, 5);
    ExpectSameRecords(read->m_ConstantBufferBindings, written.m_ConstantBufferBindings, "bindings");
    ExpectSameRecords(read->m_BufferParams, written.m_BufferParams, "buffers");
    ExpectSameRecords(read->m_UAVParams, written.m_UAVParams, "random-write");
    EXPECT_EQ(read->m_UAVParams[0].m_OriginalIndex, 6);
    ASSERT_EQ(read->m_Samplers.size(), 1u);
    EXPECT_EQ(read->m_Samplers[0].sampler, 0x11u);
    EXPECT_EQ(read->m_Samplers[0].bindPoint, 2);

    // Written again, the read form gives the same bytes.
    EXPECT_EQ(WriteGpuProgramBlobEntry(*read, kEveryKindKeywords, kGpuProgramBlobCurrentVersion), entry);
    // The loaded record belongs to the test and is freed by the function that pairs with the
    // loader. The reset keeps this test's keywords out of later tests.
    DeleteBlobSubProgram(read);
    ResetGlobalKeywordMap();
}

// One committed seed: the file's name in the seed folder, the blob version it is written in, and
// whether it holds EveryRecordKind with its keywords or an empty record with none.
struct BlobEntrySeed
{
    const char* file;
    uint32_t version;
    bool everyKind;
};
// The seeds for older layouts use the version one above a named constant, so a changed constant
// changes the expected bytes and the seeds must then be rewritten.
const BlobEntrySeed kBlobEntrySeeds[] = {
    {"minimal-current", kGpuProgramBlobCurrentVersion, false},
    {"every-kind-current", kGpuProgramBlobCurrentVersion, true},
    {"every-kind-packed-textures", kGpuProgramBlobTexturePackedVersion + 1, true},
    {"every-kind-four-word-textures", kGpuProgramBlobTextureFourWordsVersion + 1, true},
    {"every-kind-structs", kGpuProgramBlobStructsVersion + 1, true},
    {"every-kind-oldest", kGpuProgramBlobOldestRefusedVersion + 1, true},
};

// QUARN_UPDATE_FUZZ_SEEDS=1 rewrites the committed seeds from the writer.
TEST(GpuProgramBlobEntryWriter, TheFuzzSeedsAreTheWritersEntries)
{
    // Three levels up from this source file's folder, tests/tools/ContentBuilder, is the root of
    // the source tree.
    const std::filesystem::path folder = std::filesystem::path(__FILE__).parent_path() / "../../../fuzz/seeds/GpuProgramBlobEntryFuzzer";
    // Tests for fuzz/seeds, not the fuzzer's own folder. If only the latter is absent, the test
    // still runs: an update creates it, and a plain run fails on the absent files instead of
    // skipping.
    if (!std::filesystem::is_directory(folder.parent_path()))
        GTEST_SKIP() << "no source tree beside the test";
    // Only the variable's presence counts, so setting it to 0 also rewrites the seeds.
    const bool update = std::getenv("QUARN_UPDATE_FUZZ_SEEDS") != nullptr;
    if (update)
        std::filesystem::create_directories(folder);
    for (const BlobEntrySeed& seed : kBlobEntrySeeds)
    {
        const std::vector<uint8_t> entry = WriteGpuProgramBlobEntry(seed.everyKind ? EveryRecordKind() : SerializedSubProgram(),
                                                                    seed.everyKind ? kEveryKindKeywords : GpuProgramBlobEntryKeywords{}, seed.version);
        const std::filesystem::path path = folder / seed.file;
        if (update)
        {
            // The inner scope closes the stream, and so flushes it, before the file is read back.
            // Binary mode keeps the bytes free of newline translation.
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(entry.data()), static_cast<std::streamsize>(entry.size()));
        }
        // Runs after an update as well, which checks what was just written. A file that cannot be
        // opened reads as empty and so fails the comparison.
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::vector<uint8_t> committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(committed, entry) << seed.file;
    }
}
} // namespace GpuProgramBlobEntryWriterTesting
