/*
 * Checks the text helpers that split a combined shader source into stages and that read array and
 * struct names of uniforms. Stage extraction returns the text inside the tagged blocks and writes
 * what is left to a remainder, which can be fed back in for the next stage. The name helpers
 * report through a return value and output arguments, so the tests preload those outputs to see
 * whether they were written.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Runtime/GfxDevice/ShaderSourceHelpers.h"

namespace
{
TEST(ShaderSourceHelpers, StageSourceTakesOnlyWholeTaggedBlocksAndLeavesTheRest)
{
    struct StageCase
    {
        const char* name;
        const char* source;
        const char* stage;
        const char* remainder;
    };
    // The text after the tag is kept, including its line break, while the line break after the
    // closing #endif goes with the block. So in the last case the pieces "\tA\n" and "\nB\n" are
    // joined, and "mid\n" remains. An unterminated block is left whole in the remainder.
    const StageCase cases[] = {
        {"longer identifier is not the tag", "#ifdef VERTEXLIT\nA\n#endif\n#ifdef VERTEX\nB\n#endif\nC", "\nB\n",
         "#ifdef VERTEXLIT\nA\n#endif\nC"},
        {"nested #if stays inside", "pre\n#ifdef VERTEX\nx\n#if Y\ny\n#endif\nz\n#endif\npost", "\nx\n#if Y\ny\n#endif\nz\n",
         "pre\npost"},
        {"no tag", "uniform float a;\n", "", "uniform float a;\n"},
        {"tag at the very end", "#ifdef VERTEX", "", "#ifdef VERTEX"},
        {"unterminated block", "#ifdef VERTEX\nA\n", "", "#ifdef VERTEX\nA\n"},
        {"two blocks joined", "#ifdef VERTEX\tA\n#endif\nmid\n#ifdef VERTEX\nB\n#endif\n", "\tA\n\nB\n", "mid\n"},
    };
    for (const StageCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Preloaded so that a case without a match also proves the remainder is overwritten, not
        // left alone or appended to.
        core::string remainder("stale");
        const core::string stage = ExtractShaderStageSource("VERTEX", core::string(test.source), &remainder);
        EXPECT_STREQ(stage.c_str(), test.stage);
        EXPECT_STREQ(remainder.c_str(), test.remainder);
    }
}

TEST(ShaderSourceHelpers, StagesSplitInTurnFromEachRemainder)
{
    core::string source("common\n#ifdef VERTEX\nv\n#endif\n#ifdef FRAGMENT\nf\n#endif\n");
    core::string remainder;
    EXPECT_STREQ(ExtractShaderStageSource("VERTEX", source, &remainder).c_str(), "\nv\n");
    source = remainder;
    // Source and remainder are the same string here, so the function must not write its output
    // while it still reads the input.
    EXPECT_STREQ(ExtractShaderStageSource("FRAGMENT", source, &source).c_str(), "\nf\n");
    EXPECT_STREQ(source.c_str(), "common\n");
}

TEST(ShaderSourceHelpers, ArrayUniformNames)
{
    struct ArrayCase
    {
        const char* name;
        int32_t size;
        bool array;
        bool firstIndex;
    };
    // A size above 1 makes an array whatever the name. At size 1 the name must end in "[0]" with
    // something before it: "a[0]" passes, "[0]" and "a[1]" do not.
    const ArrayCase cases[] = {
        {"a[0]", 1, true, true}, {"[0]", 1, false, false}, {"[0]", 2, true, false},
        {"abc", 4, true, false}, {"abc", 1, false, false}, {"a[1]", 1, false, false},
    };
    for (const ArrayCase& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.name << " size " << test.size);
        // Starts as the opposite of the expected value, so the check fails if the function leaves
        // the output unwritten.
        bool firstIndex = !test.firstIndex;
        EXPECT_EQ(IsArrayUniformName(test.name, std::strlen(test.name), test.size, &firstIndex), test.array);
        EXPECT_EQ(firstIndex, test.firstIndex);
    }
}

TEST(ShaderSourceHelpers, StructArrayMemberNames)
{
    struct MemberCase
    {
        const char* name;
        bool recognised;
        const char* structName;
        const char* memberName;
        int32_t index;
        const char* error;
    };
    // A true result means the name has the struct form, not that it parsed: the malformed rows
    // return true with an error text and leave the other outputs alone. "S[00].M" is refused for
    // its index spelling and "S[99999999999].M" has an index too large for int32_t. "SArray.M" has
    // no brackets and gets index 0, while "plain" has no member part and returns false without an
    // error.
    const MemberCase cases[] = {
        {"S[3].M", true, "S", "M", 3, ""},
        {"S[0].M", true, "S", "M", 0, ""},
        {"S[x].M", true, "?", "?", -1, "array index of struct parameter 'S[x].M' cannot be recognized"},
        {"S[00].M", true, "?", "?", -1, "array index of struct parameter 'S[00].M' cannot be recognized"},
        {"S[99999999999].M", true, "?", "?", -1, "array index of struct parameter 'S[99999999999].M' cannot be recognized"},
        {"S[1].T[2].M", true, "?", "?", -1, "struct parameter 'S[1].T[2].M' has nested arrays"},
        {"SArray.M", true, "SArray", "M", 0, ""},
        {"plain", false, "?", "?", -1, ""},
    };
    for (const MemberCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // The "?" and the -1 below are markers: finding them afterwards shows that the parser
        // didn't touch that output.
        core::string structName("?");
        core::string memberName("?");
        core::string error;
        int32_t index = -1;
        EXPECT_EQ(ParseStructArrayMemberName(test.name, structName, memberName, index, error), test.recognised);
        EXPECT_STREQ(structName.c_str(), test.structName);
        EXPECT_STREQ(memberName.c_str(), test.memberName);
        EXPECT_EQ(index, test.index);
        EXPECT_STREQ(error.c_str(), test.error);
    }
}
} // namespace
