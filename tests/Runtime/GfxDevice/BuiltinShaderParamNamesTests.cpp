// Built-in shader parameter names: names, aliases and array names to
// built-in indices and element counts, and indices back to names.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"

namespace
{
// Initialize runs before each test and nothing here cleans up afterwards, so it has to cope with
// tables that an earlier test in the same process already filled.
class BuiltinShaderParamNamesTest : public ::testing::Test
{
protected:
    void SetUp() override { BuiltinShaderParamNames::Initialize(); }
};

// Each row sends one name through one lookup function. Several names can share an index:
// quarn_LightColor and quarn_LightColor0 both give 0. The element count is then asked by index,
// not by name, so both rows expect 8, while quarn_LightColor3 gives index 3 and a count of 1.
TEST_F(BuiltinShaderParamNamesTest, NamesAliasesAndArrayNamesResolve)
{
    using Lookup = bool (*)(const char*, int32_t&);
    struct Case
    {
        Lookup lookup;
        const char* name;
        int32_t index;
        uint16_t arraySize; // 0: not a vector or matrix
    };
    const Case cases[] = {
        {&GetBuiltinVectorIndex, "quarn_LightColor", 0, 8},
        {&GetBuiltinVectorIndex, "quarn_LightColor0", 0, 8},
        {&GetBuiltinVectorIndex, "quarn_LightColor3", 3, 1},
        {&GetBuiltinVectorIndex, "glstate_light2_position", 10, 1},
        {&GetBuiltinVectorIndex, "glstate_light3_spotDirection", 19, 1},
        {&GetBuiltinVectorIndex, "quarn_CameraWorldClipPlanes", 90, 6},
        {&GetBuiltinVectorIndex, "quarn_LightIndices", 116, 2},
        {&GetBuiltinVectorIndex, "quarn_SHAr", 68, 1},
        {&GetBuiltinVectorIndex, "quarn_HalfStereoSeparation", 120, 1},
        {&GetBuiltinInstanceMatrixIndex, "_Object2World", 0, 0},
        {&GetBuiltinInstanceMatrixIndex, "_World2Object", 1, 0},
        {&GetBuiltinInstanceMatrixIndex, "quarn_MatrixVP", 5, 0},
        {&GetBuiltinMatrixIndex, "_World2Shadow2", 8, 1},
        {&GetBuiltinMatrixIndex, "quarn_WorldToShadow", 6, 4},
        {&GetBuiltinMatrixIndex, "_LightMatrix0", 15, 1},
        {&GetBuiltinMatrixIndex, "quarn_MatrixPreviousMI", 20, 1},
        {&GetBuiltinTextureIndex, "grey", 4, 0},
        {&GetBuiltinTextureIndex, "quarn_ProbeVolumeSH", 25, 0},
    };
    for (const Case& c : cases)
    {
        // No row expects -7, so a lookup that reports success without writing the index is caught.
        int32_t index = -7;
        ASSERT_TRUE(c.lookup(c.name, index)) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
        // The function pointer tells which kind the row is about. Instance matrices and textures
        // have no count to ask for, so their 0 in the table is not compared.
        if (c.lookup == &GetBuiltinVectorIndex)
        {
            EXPECT_EQ(GetBuiltinVectorArraySize(index), c.arraySize) << c.name;
        }
        if (c.lookup == &GetBuiltinMatrixIndex)
        {
            EXPECT_EQ(GetBuiltinMatrixArraySize(index), c.arraySize) << c.name;
        }
    }

    for (const Lookup lookup : {&GetBuiltinInstanceMatrixIndex, &GetBuiltinVectorIndex, &GetBuiltinMatrixIndex, &GetBuiltinTextureIndex})
    {
        int32_t index = 42;
        EXPECT_FALSE(lookup("quarn_NoSuchThing", index));
        EXPECT_FALSE(lookup("", index));
        // This is a valid name with one more character, so matching by prefix would wrongly accept
        // it.
        EXPECT_FALSE(lookup("quarn_LightColor00", index));
        EXPECT_EQ(index, 42) << "a miss leaves the index untouched";
    }
}

TEST_F(BuiltinShaderParamNamesTest, IndicesGiveTheirNamesAndOutOfRangeGivesNonInit)
{
    EXPECT_STREQ(GetBuiltinInstanceMatrixName(0), "quarn_ObjectToWorld");
    EXPECT_STREQ(GetBuiltinVectorName(0), "quarn_LightColor0");
    EXPECT_STREQ(GetBuiltinVectorName(75), "_Time");
    EXPECT_STREQ(GetBuiltinMatrixName(8), "quarn_WorldToShadow2");
    EXPECT_STREQ(GetBuiltinTextureName(0), "white");
    // 121 is one past quarn_HalfStereoSeparation at 120. The limits below work the same way: 6, 21
    // and 26 each follow an index that a name resolves to in the test above.
    EXPECT_STREQ(GetBuiltinVectorName(121), "<noninit>");
    EXPECT_STREQ(GetBuiltinVectorName(-1), "<noninit>");
    EXPECT_STREQ(GetBuiltinInstanceMatrixName(6), "<noninit>");
    EXPECT_STREQ(GetBuiltinMatrixName(21), "<noninit>");
    EXPECT_STREQ(GetBuiltinTextureName(26), "<noninit>");
    EXPECT_EQ(GetBuiltinVectorArraySize(121), 0u);

    // Every name of a kind finds its own index back.
    for (int32_t i = 0; i < kBuiltinVectorCount; ++i)
    {
        int32_t index = -1;
        // The name given back for an index may differ from the alias that was looked up, but it
        // must resolve to the same index. The && keeps a failed lookup from passing on a leftover
        // index.
        EXPECT_TRUE(GetBuiltinVectorIndex(GetBuiltinVectorName(i), index) && index == i) << i;
    }
    for (int32_t i = 0; i < kBuiltinMatrixCount; ++i)
    {
        int32_t index = -1;
        EXPECT_TRUE(GetBuiltinMatrixIndex(GetBuiltinMatrixName(i), index) && index == i) << i;
    }
    for (int32_t i = 0; i < kBuiltinTextureCount; ++i)
    {
        int32_t index = -1;
        EXPECT_TRUE(GetBuiltinTextureIndex(GetBuiltinTextureName(i), index) && index == i) << i;
    }

    // After Cleanup, names no longer resolve and even index 0 gives the placeholder. A second
    // Initialize must restore the same numbering, so _Time is 75 again.
    BuiltinShaderParamNames::Cleanup();
    int32_t index = 3;
    EXPECT_FALSE(GetBuiltinVectorIndex("_Time", index));
    EXPECT_STREQ(GetBuiltinVectorName(0), "<noninit>");
    BuiltinShaderParamNames::Initialize();
    EXPECT_TRUE(GetBuiltinVectorIndex("_Time", index));
    EXPECT_EQ(index, 75);
}
} // namespace
