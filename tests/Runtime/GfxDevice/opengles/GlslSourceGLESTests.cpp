// The text edits a GLSL program text takes before it is compiled.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/GfxDevice/opengles/GlslSourceGLES.h"

namespace
{
// Copies by pointer and size instead of stopping at the first zero byte, so a stage with a wrong
// length or a stray terminator fails the comparison.
std::string StageText(const core::string (&stages)[kGlslStageCount], GlslStageGLES stage)
{
    return std::string(stages[stage].c_str(), stages[stage].size());
}

TEST(GlslSourceGLES, VersionLinesTakeTheContextDigitsExceptVersion100)
{
    struct Case
    {
        const char* text;
        int32_t major, minor;
        const char* expected;
    };
    // The digits are overwritten in place: with 3 and 1, 300 becomes 310, and the last digit and "
    // es" stay. A directive cut off after "#version " has no digits to replace, and one behind a
    // comment line is still found.
    const Case cases[] = {
        {"#version 300 es\nvoid main() {}", 3, 1, "#version 310 es\nvoid main() {}"},
        {"#version 300 es\n", 3, 2, "#version 320 es\n"},
        {"#version 100\nvoid main() {}", 3, 1, "#version 100\nvoid main() {}"},
        {"void main() {}", 3, 1, "void main() {}"},
        {"#version ", 3, 1, "#version "},
        {"// a\n#version 300 es", 3, 1, "// a\n#version 310 es"},
    };
    for (const Case& c : cases)
    {
        core::string text(c.text);
        PatchGlslVersionLine(text, c.major, c.minor);
        EXPECT_STREQ(text.c_str(), c.expected) << c.text;
    }
}

TEST(GlslSourceGLES, StagesTakeTheCommonTextUnlessTheirBlockIsTiny)
{
    core::string stages[kGlslStageCount];
    // The common text is what lies outside the stage blocks, here "#version 300 es\n". The vertex
    // block starts with the line break after its #ifdef and loses the one before its #endif, hence
    // the empty line in the expected text.
    SplitGlslStages("#version 300 es\n#ifdef VERTEX\nvoid main() {}\n#endif\n#ifdef FRAGMENT\nx#endif\n", stages);
    EXPECT_EQ(StageText(stages, kGlslStageVertex), "#version 300 es\n\nvoid main() {}");
    // The block "\nx" holds 2 characters: no common text before it.
    EXPECT_EQ(StageText(stages, kGlslStageFragment), "x");
    // A stage without a block stays empty instead of receiving the common text, which is how an
    // absent stage is told from a present one.
    EXPECT_TRUE(stages[kGlslStageGeometry].empty());
    EXPECT_TRUE(stages[kGlslStageHull].empty());
    EXPECT_TRUE(stages[kGlslStageDomain].empty());

    // The inner #endif closes the inner #if, so the block must run to the second one. The common
    // text is blanks only and leaves nothing in front.
    SplitGlslStages("  \t\n#ifdef GEOMETRY\n #if A\n #endif\n#endif\n", stages);
    EXPECT_EQ(StageText(stages, kGlslStageGeometry), "#if A\n #endif") << "nested #if stays inside; blanks trimmed";
    EXPECT_TRUE(stages[kGlslStageVertex].empty());
}

TEST(GlslSourceGLES, InstancingMacrosPastTheFirstTwoAreRewrittenInPlace)
{
    dynamic_array<uint32_t> positions(kMemTempAlloc);
    // Holds the macro name exactly twice, in the #ifndef and in the #define, so no position is
    // reported although the name is found.
    const core::string twice("#ifndef QUARN_RUNTIME_INSTANCING_ARRAY_SIZE\n#define QUARN_RUNTIME_INSTANCING_ARRAY_SIZE 2\n#endif");
    EXPECT_TRUE(FindGlslInstancingMacros(twice, positions)) << "the text is kept";
    EXPECT_TRUE(positions.empty()) << "the test and the definition are left alone";
    EXPECT_FALSE(FindGlslInstancingMacros(core::string("void main() {}"), positions));

    core::string used(twice);
    used += "\nvec4 a[QUARN_RUNTIME_INSTANCING_ARRAY_SIZE]; vec4 b[QUARN_RUNTIME_INSTANCING_ARRAY_SIZE];";
    ASSERT_TRUE(FindGlslInstancingMacros(used, positions));
    ASSERT_EQ(positions.size(), 2u);
    const size_t length = used.size();
    // Both positions were taken before the rewrite. They stay valid because each name is
    // overwritten by as many characters: one digit and 34 blanks fill the 35 characters of the
    // name.
    WriteGlslInstancingArraySize(used, positions, 7);
    EXPECT_EQ(used.size(), length);
    const std::string padded = std::string("7") + std::string(34, ' ');
    EXPECT_EQ(std::string(used.c_str() + positions[0], kGlslInstancingMacroLength), padded);
    EXPECT_EQ(std::string(used.c_str() + positions[1], kGlslInstancingMacroLength), padded);
    EXPECT_NE(used.find("#define QUARN_RUNTIME_INSTANCING_ARRAY_SIZE 2"), core::string::npos);
}

TEST(GlslSourceGLES, DefinesPrecisionExtensionsAndClipDistances)
{
    core::string text("#define HLSLCC_ENABLE_UNIFORM_BUFFERS 1\n#define QUARN_DYNAMIC_INDEX_ES2 0\n");
    // The searched text includes the present value, and its last character is replaced. A define
    // that does not occur gives false and changes nothing.
    EXPECT_TRUE(SwitchGlslDefine(text, "#define HLSLCC_ENABLE_UNIFORM_BUFFERS 1", '0'));
    EXPECT_TRUE(SwitchGlslDefine(text, "#define QUARN_DYNAMIC_INDEX_ES2 0", '1'));
    EXPECT_FALSE(SwitchGlslDefine(text, "#define QUARN_SUPPORTS_UNIFORM_LOCATION 1", '0'));
    EXPECT_STREQ(text.c_str(), "#define HLSLCC_ENABLE_UNIFORM_BUFFERS 0\n#define QUARN_DYNAMIC_INDEX_ES2 1\n");

    core::string precision("#ifdef GL_FRAGMENT_PRECISION_HIGH\nhigh\n#endif");
    // The directive is padded with blanks to its old length, so the text behind it does not move.
    ForceGlslHighFragmentPrecision(precision);
    EXPECT_STREQ(precision.c_str(), "#if 1                            \nhigh\n#endif");

    core::string extensions("#extension GL_A : enable\n#extension GL_OES_EGL_image_external : require\nvoid main() {}");
    // The line break stays, so later lines keep their numbers. In the second text the directive
    // has no line break after it and the removal ends with the text.
    RemoveGlslExtensionLine(extensions, "GL_OES_EGL_image_external");
    EXPECT_STREQ(extensions.c_str(), "#extension GL_A : enable\n\nvoid main() {}");
    core::string last("x\n#extension GL_OES_EGL_image_external : require");
    RemoveGlslExtensionLine(last, "GL_OES_EGL_image_external");
    EXPECT_STREQ(last.c_str(), "x\n");

    // The expected 7 equals 1 | 6, the two suffixes joined as masks; bits number 1 and 6 would
    // give 66 instead.
    EXPECT_EQ(ReadGlslClipDistanceMask(core::string("HLSLcc_ClipDistances_1; HLSLcc_ClipDistances_6;")), 7u);
    EXPECT_EQ(ReadGlslClipDistanceMask(core::string("none")), 0u);
}
} // namespace
