/*
 * Checks the rules that turn stored shader data into run-time settings: names, property defaults,
 * pass lookup, constant buffers, variant choice and vertex input slots. Most tests walk a table of
 * cases through one free function and print the row's key values or label on failure, so a new
 * case is usually just a new row. Plain values go in and results come back by return value or
 * output argument, and no graphics device is set up. Where a rule also logs, a capture is opened
 * before the call and its count is part of the expected result. The pass-name test also builds
 * real pass objects and has to hand back the references it receives.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderBuildRules.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"

namespace ShaderBuildRules
{
// A fallback equal to the shader's own name would lead back to the same shader, so it becomes
// empty. The comparison is case-sensitive: "custom/a" is kept for "Custom/A".
TEST(ShaderBuildRules, FallbackNamingTheShaderItselfStaysEmpty)
{
    struct Case
    {
        const char* own;
        const char* fallback;
        const char* expected;
    };
    const Case cases[] = {
        {"Custom/A", "Custom/A", ""},
        {"Custom/A", "", ""},
        {"Custom/A", "Diffuse", "Diffuse"},
        {"Custom/A", "custom/a", "custom/a"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(FallbackNameFor(core::string(c.own), core::string(c.fallback)).c_str(), c.expected) << c.fallback;
}

TEST(ShaderBuildRules, DefaultPropertyKindsAndColourFlags)
{
    struct Case
    {
        int32_t type;
        uint32_t flags;
        DefaultValueKind kind;
        bool isColor;
    };
    // Type 0 is a colour by default; 0x10 alone turns that off, and 0x20 wins when both are set,
    // as in the 0x30 row. 0x20 also makes types 1 and 2 colours but has no effect on a texture.
    // Types outside the handled range, such as 5 and -1, give no default at all.
    const Case cases[] = {
        {0, 0x00, kDefaultValueVector, true},
        {0, 0x10, kDefaultValueVector, false},
        {0, 0x30, kDefaultValueVector, true},
        {1, 0x00, kDefaultValueVector, false},
        {1, 0x20, kDefaultValueVector, true},
        {2, 0x00, kDefaultValueFloat, false},
        {2, 0x20, kDefaultValueFloat, true},
        {3, 0x10, kDefaultValueFloat, false},
        {4, 0x20, kDefaultValueTexture, false},
        {5, 0x00, kDefaultValueNone, false},
        {-1, 0x20, kDefaultValueNone, false},
    };
    for (const Case& c : cases)
    {
        const DefaultPropertyRule rule = DefaultPropertyRuleFor(c.type, c.flags);
        EXPECT_EQ(rule.kind, c.kind) << c.type << " " << c.flags;
        EXPECT_EQ(rule.isColor, c.isColor) << c.type << " " << c.flags;
    }
}

TEST(ShaderBuildRules, UsePassTextsSplitAtTheLastSlash)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* shader;
        const char* pass;
    };
    // The shader part must not be empty, so "/Pass" fails like a text with no slash. The pass part
    // may be empty, so "Shader/" succeeds.
    const Case cases[] = {
        {"Other/Shader/Pass", true, "Other/Shader", "Pass"},
        {"Shader/", true, "Shader", ""},
        {"NoSlash", false, "", ""},
        {"/Pass", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases)
    {
        core::string shader, pass;
        EXPECT_EQ(SplitUsePassName(core::string(c.text), shader, pass), c.ok) << c.text;
        // After a failed split the output strings are not checked, so callers should look at the
        // return value first.
        if (!c.ok)
            continue;
        EXPECT_STREQ(shader.c_str(), c.shader) << c.text;
        EXPECT_STREQ(pass.c_str(), c.pass) << c.text;
    }

    // The pass part matches the borrowed shader's passes in any case; every match is taken.
    SubShader* borrowed = SubShader::Create();
    // "Passes" begins with the wanted name but isn't equal to it, which shows that whole names are
    // compared.
    for (const char* name : {"pass", "Passes", "Pass"})
    {
        Pass* pass = Pass::Create(kPassKindNormal);
        pass->name = name;
        borrowed->AddPass(pass);
    }
    core::string otherShader, passName;
    ASSERT_TRUE(SplitUsePassName(core::string("Other/Shader/PASS"), otherShader, passName));
    dynamic_array<Pass*> found(kMemShader);
    borrowed->FindPassesByName(passName.c_str(), found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], borrowed->GetPass(0));
    EXPECT_EQ(found[1], borrowed->GetPass(2));
    // One reference belongs to the sub-shader and one was added for the caller by
    // FindPassesByName. The loop below drops the caller's share before the sub-shader is
    // destroyed.
    EXPECT_EQ(found[0]->GetRefCount(), 2);
    for (Pass* pass : found)
        pass->Release();
    SubShader::Destroy(borrowed);

    // The shader part is cut to 255 characters, but the split point is found in the full text: the
    // slash at index 300 still separates "P" correctly.
    const std::string longShader(300, 'S');
    core::string shader, pass;
    ASSERT_TRUE(SplitUsePassName(core::string((longShader + "/P").c_str()), shader, pass));
    EXPECT_EQ(shader.size(), 255u);
    EXPECT_STREQ(pass.c_str(), "P");
}

TEST(ShaderBuildRules, LightModeTableHoldsTheFirstPassPerMode)
{
    constexpr int32_t kForwardBase = 19;
    constexpr int32_t kShadowCaster = 2;
    constexpr int32_t kDefaultUnlit = 27;
    struct Case
    {
        const char* what;
        std::vector<int32_t> modes;
        size_t expectedSize;
        std::vector<std::pair<size_t, int16_t>> setEntries;
    };
    // Mode m is stored at index m - 1, and the table is only as long as the highest mode used:
    // modes 19, 2, 19 give 19 entries, with pass 0 at index 18 and pass 1 at index 1. Pass 2
    // repeats mode 19 and is dropped because the first pass wins. Mode 0 is replaced by the
    // default 27, so it lands at index 26.
    const Case cases[] = {
        {"forward, shadow, forward", {kForwardBase, kShadowCaster, kForwardBase}, 19, {{18, 0}, {1, 1}}},
        {"untagged passes take the default", {0, 0}, 27, {{26, 0}}},
        {"mixed", {kShadowCaster, 0}, 27, {{1, 0}, {26, 1}}},
        {"no passes", {}, 0, {}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<int16_t> table(kMemShader);
        // Stale entries are put in first, so each row also proves that the old contents are
        // discarded, even when there are no passes.
        table.resize_filled(3, 7);
        // The names are needed only to report an unknown mode. No row here has one, so null is
        // passed.
        BuildLightModePassTable(c.modes.data(), nullptr, c.modes.size(), kDefaultUnlit, table);
        ASSERT_EQ(table.size(), c.expectedSize) << c.what;
        std::vector<int16_t> expected(c.expectedSize, -1);
        for (const auto& entry : c.setEntries)
            expected[entry.first] = entry.second;
        EXPECT_EQ(std::vector<int16_t>(table.begin(), table.end()), expected) << c.what;
    }
}

TEST(ShaderBuildRules, PassesOfAnUnknownLightModeAreReportedAndLeftOut)
{
    // A negative mode has no index in the table, so that pass is named in a warning and skipped.
    // The other pass still goes to index 3 - 1 = 2, and the table's length ignores the bad mode.
    const int32_t modes[] = {3, -4};
    const char* names[] = {"Known", "Odd"};
    dynamic_array<int16_t> table(kMemShader);
    ScopedLogCapture capture;
    BuildLightModePassTable(modes, names, 2, 27, table);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Pass 'Odd' has unknown LightMode\n");
    EXPECT_EQ(capture.Entry(0).logType, LogType::Warning);
    EXPECT_EQ(std::vector<int16_t>(table.begin(), table.end()), (std::vector<int16_t>{-1, -1, 0}));
}

TEST(ShaderBuildRules, LitPassesWithoutLightModeDrawAsVertex)
{
    // Zero stands for "no tag" in the rows below, so the tests mean nothing unless the real tag
    // ids are non-zero.
    ASSERT_NE(gShaderTagLightMode, 0);
    const ShaderTagID forwardBase = ShaderTags::TagNameToId("ForwardBase");
    struct Case
    {
        bool lighting;
        ShaderTagID ownLightMode; // 0: none
        ShaderTagID expected;     // 0: none
    };
    const Case cases[] = {
        {true, 0, gShaderTagVertex},
        {true, forwardBase, forwardBase},
        {false, 0, 0},
    };
    for (const Case& c : cases)
    {
        ShaderTagMap tags;
        if (c.ownLightMode)
            tags.Set(gShaderTagLightMode, c.ownLightMode);
        AddVertexLightModeWhenLit(tags, c.lighting);
        EXPECT_EQ(tags.Find(gShaderTagLightMode), c.expected);
        // With nothing to add, the map must stay empty. Find alone can't show this, as a stored
        // pair with value 0 would look the same as no pair.
        EXPECT_EQ(tags.pairs.size(), c.expected ? 1u : 0u);
    }
}

TEST(ShaderBuildRules, ShadowCasterBiasClearsOnlyForConstantOnes)
{
    struct Case
    {
        bool shadowCaster;
        float units;
        int32_t unitsProperty;
        float factor;
        int32_t factorProperty;
        bool clears;
    };
    // A property index of -1 marks a constant. With index 12 the value comes from a property and
    // may change later, so the bias isn't cleared even though the number beside it is 1.
    const Case cases[] = {
        {true, 1.0f, -1, 1.0f, -1, true},
        {true, 1.0f, -1, 2.0f, -1, false},
        {true, 1.0f, 12, 1.0f, -1, false},
        {true, 1.0f, -1, 1.0f, 12, false},
        {false, 1.0f, -1, 1.0f, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClearsShadowCasterBias(c.shadowCaster, c.units, c.unitsProperty, c.factor, c.factorProperty), c.clears);
}

TEST(ShaderBuildRules, ConstantBufferSizesAndKinds)
{
    // Sizes round up to the next multiple of 16: 100 becomes 112, while 128 and 0 are already
    // multiples and stay.
    EXPECT_EQ(RoundedConstantBufferSize(100), 112u);
    EXPECT_EQ(RoundedConstantBufferSize(128), 128u);
    EXPECT_EQ(RoundedConstantBufferSize(0), 0u);
    EXPECT_EQ(RoundedConstantBufferSize(1), 16u);

    constexpr int32_t kD3D11 = 2, kMetal = 16, kGLES = 11, kGLES2 = 8;
    struct Case
    {
        const char* name;
        int32_t deviceType;
        uint32_t size;
        ConstantBufferKind kind;
        uint32_t mismatchExpected;
    };
    // Per-instance buffers are recognised by the prefix "QuarnInstancing" on any listed device. A
    // stereo buffer must also have the exact size: 1072 bytes on kMetal is treated as ordinary and
    // 1088 is reported as the size expected. On kGLES and kGLES2 the stereo name gets no special
    // treatment, so even a wrong size reports 0.
    const Case cases[] = {
        {"QuarnInstancingProps", kGLES, 64, kConstantBufferPerInstance, 0},
        {"QuarnInstancing", kD3D11, 64, kConstantBufferPerInstance, 0},
        {"QuarnInstancin", kD3D11, 64, kConstantBufferOrdinary, 0},
        {"QuarnStereoGlobals", kGLES, 16, kConstantBufferOrdinary, 0},
        {"QuarnStereoGlobals", kGLES2, 1088, kConstantBufferOrdinary, 0},
        {"QuarnStereoGlobals", kD3D11, 1088, kConstantBufferBuiltinStereo, 0},
        {"QuarnStereoGlobals", kMetal, 1072, kConstantBufferOrdinary, 1088},
        {"QuarnStereoEyeIndices", kD3D11, 32, kConstantBufferBuiltinStereo, 0},
        {"QuarnStereoEyeIndex", kD3D11, 32, kConstantBufferOrdinary, 16},
        {"QuarnDrawCallInfo", 13, 16, kConstantBufferBuiltinStereo, 0},
        {"PerMaterial", kD3D11, 16, kConstantBufferOrdinary, 0},
    };
    for (const Case& c : cases)
    {
        // Starting from 99 shows that the function writes the output in every case, including 0
        // when there is no mismatch.
        uint32_t mismatch = 99;
        EXPECT_EQ(ConstantBufferKindFor(c.name, c.deviceType, c.size, mismatch), c.kind) << c.name << " " << c.deviceType;
        EXPECT_EQ(mismatch, c.mismatchExpected) << c.name << " " << c.deviceType;
    }
}

TEST(ShaderBuildRules, VariantsFilterByTierAndCapabilities)
{
    struct Case
    {
        int32_t tier;
        uint32_t required;
        int32_t activeTier;
        uint32_t caps;
        bool suits;
    };
    // Both tests must pass. Tier 3 is accepted at active tiers 1 and 2, while tier 1 is refused at
    // 2. Every required bit must be present: 0x5 fits within 0x7, but 0x4 lacks the lowest bit,
    // and 0x8 is absent from 0x7.
    const Case cases[] = {
        {3, 0, 1, 0, true},     {3, 0, 2, 0, true},   {1, 0, 1, 0, true},      {1, 0, 2, 0, false},
        {2, 0x5, 2, 0x7, true}, {2, 0x5, 2, 0x4, false}, {3, 0x8, 0, 0x7, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VariantSuitsDevice(c.tier, c.required, c.activeTier, c.caps), c.suits)
            << c.tier << " " << c.required << " " << c.activeTier << " " << c.caps;
}

TEST(ShaderBuildRules, InputSlotsRenumberFromTheLowestTarget)
{
    struct Case
    {
        const char* what;
        int32_t programType;
        std::vector<std::pair<int, int>> bindings; // {source, target}
        std::vector<std::pair<int, int>> slots;    // {channel, slot}; others -1
        size_t warnings;
    };
    // A slot is the target minus a base that starts at 13 and drops to the lowest target seen.
    // Targets 13, 14, 10 give base 10 and slots 3, 4, 0. Each new minimum logs once, so 12
    // followed by 11 gives two warnings. Bindings with a source or target out of range are ignored
    // and don't move the base.
    const Case cases[] = {
        {"old bundle", 24, {{0, 13}, {2, 14}, {3, 10}}, {{0, 3}, {2, 4}, {3, 0}}, 1},
        {"current numbering", 23, {{0, 13}, {1, 14}, {-1, 15}}, {{0, 0}, {1, 1}}, 0},
        {"two lower targets", 25, {{0, 12}, {1, 11}}, {{0, 1}, {1, 0}}, 2},
        {"out of range ignored", 24, {{20, 13}, {1, 40}, {2, 13}}, {{2, 0}}, 0},
        {"other program types keep -1", 4, {{0, 13}, {1, 2}}, {}, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<ShaderBindChannel> bindings;
        for (const auto& b : c.bindings)
        {
            ShaderBindChannel channel;
            channel.source = static_cast<int8_t>(b.first);
            channel.target = static_cast<int8_t>(b.second);
            bindings.push_back(channel);
        }
        // Left uninitialised because FillInputSlots must write every entry, with -1 for unused
        // channels, even for program types it doesn't renumber.
        int32_t slots[kVertexChannelCount];
        ScopedLogCapture capture;
        FillInputSlots(c.programType, bindings.data(), bindings.size(), slots);
        std::vector<int32_t> expected(kVertexChannelCount, -1);
        for (const auto& s : c.slots)
            expected[static_cast<size_t>(s.first)] = s.second;
        EXPECT_EQ(std::vector<int32_t>(slots, slots + kVertexChannelCount), expected) << c.what;
        EXPECT_EQ(capture.Count(), c.warnings) << c.what;
    }
    ScopedLogCapture capture;
    const ShaderBindChannel oldBundle[] = {{0, 13}, {3, 10}};
    int32_t slots[kVertexChannelCount];
    FillInputSlots(24, oldBundle, 2, slots);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message,
        "Encountered vertex attr 10 (expecting minimum to be 13). Assuming old AssetBundle and renumbering shader input bindings.");
}
} // namespace ShaderBuildRules
