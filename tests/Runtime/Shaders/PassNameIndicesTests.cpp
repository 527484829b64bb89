// A sub-program's parameter lists as its program data is parsed, vertex
// channel bindings, and the pass name table that stores each text once.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "tests/Support/LogCapture.h"

namespace PassNameIndicesTesting
{
// Copies the names into std::string so that a whole list can be compared with a braced list in one
// EXPECT_EQ, which also prints both sides when they differ.
std::vector<std::string> NamesOf(const dynamic_array<SerializedSubProgram::VectorParameter>& list)
{
    std::vector<std::string> names;
    for (const SerializedSubProgram::VectorParameter& parameter : list)
        names.push_back(parameter.m_Name.c_str());
    return names;
}

TEST(SubProgramParameterLists, DottedNamesRouteIntoStructuresOfTheCurrentBuffer)
{
    // A case expects its one name in exactly one of three lists: own is the sub-program's list,
    // buffer the constant buffer's, members the structure's. The other two must stay empty, so a
    // name that is filed twice fails as well.
    struct Case
    {
        const char* what;
        bool withBuffer;
        bool withStruct;
        const char* name;
        std::vector<std::string> own, buffer, members;
    };
    // The text before the dot decides. With structure S open, "S.m" is stored as the member "m",
    // while "T.m" matches no structure and stays in the buffer under its full name.
    const Case cases[] = {
        {"member of S", true, true, "S.m", {}, {}, {"m"}},
        {"other prefix", true, true, "T.m", {}, {"T.m"}, {}},
        {"plain name in a buffer", true, true, "_Color", {}, {"_Color"}, {}},
        {"before any buffer", false, false, "S.m", {"S.m"}, {}, {}},
        {"struct without a buffer adds nothing", false, true, "S.m", {"S.m"}, {}, {}},
    };
    for (const Case& c : cases)
    {
        SerializedSubProgram sub;
        if (c.withBuffer)
            sub.AddConstantBuffer("Globals", 64);
        // The order of the calls matters: a structure joins the buffer added before it, and a
        // vector is then routed by what is already there. Without a buffer the structure has
        // nowhere to go, so "S.m" stays whole in the sub-program's own list.
        if (c.withStruct)
            sub.AddStructParam("S", 16, 2, 32);
        sub.AddVectorParam(c.name, 4, 0, 0, 4);
        EXPECT_EQ(NamesOf(sub.m_VectorParams), c.own) << c.what;
        if (c.withBuffer)
        {
            EXPECT_EQ(NamesOf(sub.m_ConstantBuffers[0].m_VectorParams), c.buffer) << c.what;
            // ASSERT rather than EXPECT, because the next line indexes element 0 of this list.
            ASSERT_EQ(sub.m_ConstantBuffers[0].m_StructParams.size(), 1u) << c.what;
            EXPECT_EQ(NamesOf(sub.m_ConstantBuffers[0].m_StructParams[0].m_VectorMembers), c.members) << c.what;
            // The size stays the 64 passed to AddConstantBuffer; adding a structure and a vector
            // does not grow it.
            EXPECT_EQ(sub.m_ConstantBuffers[0].m_Size, 64);
        }
        else
        {
            EXPECT_TRUE(sub.m_ConstantBuffers.empty()) << c.what;
        }
    }

    // Matrices follow the same rule into their own lists.
    SerializedSubProgram sub;
    sub.AddConstantBuffer("Globals", 128);
    sub.AddStructParam("Light", 0, 4, 80);
    // The prefix is cut off as for vectors, leaving "worldToLight" in the structure. The next
    // matrix has no dot and goes to the buffer's own list with its index of 64.
    sub.AddMatrixParam("Light.worldToLight", 16, 0, 0, 4);
    sub.AddMatrixParam("quarn_MatrixVP", 64, 0, 0, 4);
    const SerializedSubProgram::ConstantBuffer& buffer = sub.m_ConstantBuffers[0];
    ASSERT_EQ(buffer.m_StructParams[0].m_MatrixMembers.size(), 1u);
    EXPECT_EQ(buffer.m_StructParams[0].m_MatrixMembers[0].m_Name, "worldToLight");
    EXPECT_EQ(buffer.m_StructParams[0].m_MatrixMembers[0].m_RowCount, 4);
    ASSERT_EQ(buffer.m_MatrixParams.size(), 1u);
    EXPECT_EQ(buffer.m_MatrixParams[0].m_Index, 64);
}

TEST(SubProgramParameterLists, ABoundTargetTakesTheNewSourceAndTheMapKeepsBoth)
{
    ParserBindChannels channels;
    channels.Bind(3, 7);
    // Target 7 is already bound, so this call replaces source 3 in the existing channel instead of
    // adding a second one.
    channels.Bind(4, 7);
    // A target of -1 adds no channel, which is why one channel is expected below after three
    // calls.
    channels.Bind(35, -1);
    ASSERT_EQ(channels.m_Channels.size(), 1u);
    EXPECT_EQ(channels.m_Channels[0].source, 4);
    EXPECT_EQ(channels.m_Channels[0].target, 7);
    EXPECT_EQ(channels.m_SourceMap, (1 << 3) | (1 << 4) | (1 << 3)) << "source 35 marks bit 3";
    // ComputeSourceMap works from the channels that remain, so it gives 16 for source 4 alone,
    // whereas the stored map still has the bit of the replaced source 3.
    EXPECT_EQ(channels.ComputeSourceMap(), 1 << 4);
}

// Clears the global keyword map on both sides of a test, because the map is shared by the process
// and keywords left by one test would otherwise be seen by the next.
class PassNameIndicesTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetGlobalKeywordMap(); }
    void TearDown() override { ResetGlobalKeywordMap(); }
};

TEST_F(PassNameIndicesTest, BuildingThenResolvingRestoresNamesAndKeywords)
{
    ShaderKeywordSpace space(GetShaderGlobalKeywordMap());
    const int32_t local = space.localMap.Create("_DETAIL");
    // Local keywords are numbered from 256 and global ones lie below that, so one keyword set can
    // hold both kinds. The read-back half of the test relies on this exact number.
    ASSERT_EQ(local, 256);
    const int32_t spot = FindGlobalKeywordIndex("SPOT");
    const int32_t point = FindGlobalKeywordIndex("POINT");

    SerializedPass pass;
    pass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
    // The reference stays valid through the test because nothing more is added to this list; the
    // fragment sub-program lives in a list of its own.
    SerializedSubProgram& vertex = pass.progVertex.m_SubPrograms.emplace_back();
    vertex.AddTextureParam("_MainTex", 0, 0, false, 2);
    // The buffer comes before _Color so that the vector lands inside it. The binding added later
    // repeats the name "Globals" and must end up with the same index as the buffer.
    vertex.AddConstantBuffer("Globals", 32);
    vertex.AddVectorParam("_Color", 0, 0, 0, 4);
    vertex.AddConstantBufferBinding("Globals", 0);
    vertex.m_KeywordSet.Enable(local);
    vertex.m_KeywordSet.Enable(spot);
    vertex.m_KeywordSet.Enable(point);
    SerializedSubProgram& fragment = pass.progFragment.m_SubPrograms.emplace_back();
    fragment.AddTextureParam("_MainTex", 1, 1, false, 2);
    fragment.AddUAVParam("_Out", 0, 2);
    // Not in the mask: left alone.
    pass.progGeometry.m_SubPrograms.emplace_back().AddVectorParam("_Unused", 0, 0, 0, 1);

    // Indices are handed out as texts are first met, so _MainTex gets 0 and Globals gets 1, while
    // the entries themselves are held in name order.
    pass.BuildNameIndices(space);
    EXPECT_EQ(pass.m_NameIndices.entries.size(), 7u) << "_MainTex, Globals, _Color, _DETAIL, POINT, SPOT, _Out";
    EXPECT_EQ(vertex.m_TextureParams[0].m_NameIndex, 0);
    EXPECT_EQ(fragment.m_TextureParams[0].m_NameIndex, 0) << "one entry for a text both sub-programs use";
    EXPECT_EQ(vertex.m_ConstantBuffers[0].m_NameIndex, 1);
    EXPECT_EQ(vertex.m_ConstantBufferBindings[0].m_NameIndex, 1);
    ASSERT_EQ(vertex.m_LocalKeywordIndices.size(), 1u);
    ASSERT_EQ(vertex.m_GlobalKeywordIndices.size(), 2u);
    EXPECT_EQ(*pass.m_NameIndices.Find("POINT"), vertex.m_GlobalKeywordIndices[0]) << "sorted: POINT before SPOT";
    EXPECT_EQ(*pass.m_NameIndices.Find("SPOT"), vertex.m_GlobalKeywordIndices[1]);
    EXPECT_EQ(*pass.m_NameIndices.Find("_DETAIL"), vertex.m_LocalKeywordIndices[0]);
    // The geometry stage is outside the program mask, so its parameter still has -1 and "_Unused"
    // adds no entry to the table.
    EXPECT_EQ(pass.progGeometry.m_SubPrograms[0].m_VectorParams[0].m_NameIndex, -1);
    // Strictly ascending names also prove that no text is stored twice. The comparison is by
    // character code, so the capitals of "SPOT" come before the underscore of "_Color".
    for (size_t i = 1; i < pass.m_NameIndices.entries.size(); ++i)
        EXPECT_LT(std::string(pass.m_NameIndices.entries[i - 1].first.c_str()), std::string(pass.m_NameIndices.entries[i].first.c_str()));

    // As read back from a file: names gone, sets empty, a fresh local map.
    const ShaderKeywordSet written = vertex.m_KeywordSet;
    for (SerializedSubProgram* sub : {&vertex, &fragment})
    {
        sub->m_KeywordSet.Reset();
        sub->m_TextureParams[0].m_Name = "";
    }
    vertex.m_ConstantBuffers[0].m_VectorParams[0].m_Name = "";
    fragment.m_UAVParams[0].m_Name = "kept";
    // The seven entries use the indices 0 to 6, so 99 matches none of them.
    fragment.m_UAVParams[0].m_NameIndex = 99;
    // The new space shares the global map but starts with an empty local one. Resolving has to
    // create _DETAIL there, and as the first local keyword it gets 256 again, which is what lets
    // the rebuilt set equal the written one.
    ShaderKeywordSpace readSpace(GetShaderGlobalKeywordMap());
    pass.ResolveNameIndices(readSpace);
    EXPECT_EQ(vertex.m_TextureParams[0].m_Name, "_MainTex");
    EXPECT_EQ(fragment.m_TextureParams[0].m_Name, "_MainTex");
    EXPECT_EQ(vertex.m_ConstantBuffers[0].m_VectorParams[0].m_Name, "_Color");
    EXPECT_EQ(fragment.m_UAVParams[0].m_Name, "kept") << "an index the table lacks leaves the name";
    EXPECT_EQ(vertex.m_KeywordSet, written);
    EXPECT_STREQ(readSpace.localMap.GetName(256), "_DETAIL");
    EXPECT_TRUE(fragment.m_KeywordSet.IsEmpty());
}

TEST_F(PassNameIndicesTest, AKeywordBitNoMapNamesIsReportedAndLeftOut)
{
    ShaderKeywordSpace space(GetShaderGlobalKeywordMap());
    ShaderKeywordSet set;
    // Bit 0 is SPOT. Bit 250 lies in the global range and bit 300 in the local range from 256 up,
    // and neither has a name, so both lookups are tried with a miss.
    set.Enable(0);
    set.Enable(250);
    set.Enable(300);
    dynamic_array<core::string> globalNames(kMemTempAlloc);
    dynamic_array<core::string> localNames(kMemTempAlloc);
    // An entry left from earlier use shows that the split empties its output lists before filling
    // them.
    localNames.emplace_back("stale");
    // The capture has to exist before the split runs, since that call logs the messages checked
    // below.
    ScopedLogCapture capture;
    SplitKeywordSetToNames(space, set, globalNames, localNames);
    ASSERT_EQ(globalNames.size(), 1u);
    EXPECT_EQ(globalNames[0], "SPOT");
    EXPECT_TRUE(localNames.empty());
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message, "Requesting non existant keyword at index 250.");
    EXPECT_EQ(capture.Entry(1).message, "Requesting non existant keyword at index 300.");
}
} // namespace PassNameIndicesTesting
