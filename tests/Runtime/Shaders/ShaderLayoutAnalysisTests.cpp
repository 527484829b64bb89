// The constant-buffer layout analysis over hand-made runtime shaders: the
// issue each sub-shader ends with, the shader-wide per-material layout and
// material texture table, and each variant's bindings.
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderLayoutAnalysis.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace LayoutAnalysisTesting
{
// One constant-buffer member. The column count separates a float (1) from a vector (4); it is not
// read for a matrix, which is added as 4 by 4.
struct MemberSpec
{
    const char* name;
    int32_t offset;
    int32_t columns = 4;
    bool matrix = false;
};

struct BufferSpec
{
    const char* name;
    int32_t size;
    int32_t bindIndex;
    std::vector<MemberSpec> members = {};
};

struct TextureSpec
{
    const char* name;
    int32_t bindIndex;
    int32_t samplerIndex = 0;
};

// The loose vectors are parameters that belong to no constant buffer. With the defaults a spec
// describes a fragment variant that uses nothing.
struct VariantSpec
{
    int32_t stage = kShaderStageFragment;
    std::vector<BufferSpec> buffers = {};
    std::vector<TextureSpec> textures = {};
    std::vector<const char*> looseVectors = {};
};

// Turns a spec into a variant with real parameter tables. The single byte of code merely fills the
// argument; the analysis looks at the parameters.
SubProgram* MakeLayoutVariant(const VariantSpec& variantDesc)
{
    static const uint8_t kLayoutCode[] = {'l'};
    SubProgram* variant = SubProgram::Create("Layout", 4, kLayoutCode, sizeof(kLayoutCode), nullptr, ShaderKeywordSet());
    GpuProgramParameters params;
    // All buffers exist before the first member is added, because the members name their buffer by
    // its position b in this list.
    params.GetConstantBuffers().resize(variantDesc.buffers.size());
    for (size_t b = 0; b < variantDesc.buffers.size(); ++b)
    {
        GpuConstantBuffer& buffer = params.GetConstantBuffers()[b];
        buffer.name = PropertyNameFromString(variantDesc.buffers[b].name);
        buffer.size = variantDesc.buffers[b].size;
        buffer.bindIndex = variantDesc.buffers[b].bindIndex;
        for (const MemberSpec& member : variantDesc.buffers[b].members)
        {
            if (member.matrix)
                params.AddMatrixParam(member.name, member.offset, 0, 0, 4, 4, int32_t(b), -1, nullptr);
            else
                params.AddVectorParam(member.name, member.offset, 0, 0, member.columns, int32_t(b), -1, nullptr);
        }
    }
    for (const TextureSpec& texture : variantDesc.textures)
        params.AddTextureParam(texture.name, texture.bindIndex, texture.samplerIndex, false, 2, nullptr);
    // A buffer index of -1 marks the vector as lying outside every buffer.
    for (const char* name : variantDesc.looseVectors)
        params.AddVectorParam(name, 0, 0, 0, 4, -1, -1, nullptr);
    // The parameters are finished before they are handed to the variant, so nothing may be added
    // after this point.
    params.MakeReady();
    variant->SetParameters(params);
    return variant;
}

// One pass holding the variants, a program per stage.
SubShader* MakeLayoutSubShader(const std::vector<VariantSpec>& variants, const char* passName = "Main")
{
    SubShader* subShader = SubShader::Create();
    Pass* pass = Pass::Create(kPassKindNormal);
    pass->name = passName;
    // Stages are numbered from 1, so slot 0 is left out. A program is created when the first
    // variant of its stage turns up; stages without variants stay null, and an empty list gives a
    // pass with no programs at all.
    for (int32_t stage = 1; stage < ShaderState::kStageCount; ++stage)
    {
        Program* program = nullptr;
        for (const VariantSpec& variantDesc : variants)
        {
            if (variantDesc.stage != stage)
                continue;
            if (!program)
                program = Program::Create(stage);
            program->AddVariant(MakeLayoutVariant(variantDesc));
        }
        if (program)
            pass->state.SetProgram(stage, program);
    }
    subShader->AddPass(pass);
    return subShader;
}

// _Color (vector), _Gloss (float), _MainTex and _BumpMap (textures).
RuntimeShader* MakeLayoutShader(const std::vector<std::vector<VariantSpec>>& subShaders)
{
    // The caller deletes the shader. The default properties decide what counts as a material
    // property in the analysis, and their kinds are compared with what the programs declare.
    RuntimeShader* shader = new RuntimeShader();
    void* memory = AllocateMemory(sizeof(ShaderPropertySheet), alignof(ShaderPropertySheet), kMemShader, 0, __FILE__, __LINE__);
    ShaderPropertySheet* defaults = new (memory) ShaderPropertySheet(kMemShader);
    defaults->SetVector(PropertyIDFromName("_Color"), Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    defaults->SetFloat(PropertyIDFromName("_Gloss"), 0.5f);
    for (const char* texture : {"_MainTex", "_BumpMap"})
    {
        FastTexturePropertyName names(PropertyIDFromName(texture));
        defaults->AddTexture(names);
    }
    shader->SetDefaultProperties(defaults);
    for (const std::vector<VariantSpec>& variants : subShaders)
        shader->AddSubShader(MakeLayoutSubShader(variants));
    return shader;
}

// The members are listed against their offsets, 16 before 0, so the sorted layout differs from the
// order of declaration.
const BufferSpec kPerMaterial64{"QuarnPerMaterial", 64, 3, {{"_Gloss", 16, 1}, {"_Color", 0}}};

// Each row is a shader with a single sub-shader, and the sub-shader records one issue number with
// the name that caused it. 0 with an empty name means compatible, and the layout is batching
// compatible exactly in those rows.
TEST_F(GfxDeviceTest, EachSubShaderEndsWithItsLastBatchingIssue)
{
    struct Case
    {
        const char* what;
        std::vector<VariantSpec> variants;
        int32_t issue;
        const char* issueName;
    };
    // Some rows differ in one detail. The lightmap used by two variants of one stage is fine, but
    // used by two stages it is issue 12. "_Gloss" is a float property, so declaring it with 4
    // columns is a wrong kind. In the last row "_Junk" raises 19 first, then the loose "_Color"
    // overwrites it with 11.
    const Case cases[] = {
        {"per-material values and the exempt object id", {{kShaderStageFragment, {{"QuarnPerMaterial", 64, 3, {{"_Color", 0}, {"_ObjectId", 16}}}}}}, 0, ""},
        {"a per-material member that is no property", {{kShaderStageFragment, {{"QuarnPerMaterial", 64, 3, {{"_Junk", 32}}}}}}, 19, "_Junk"},
        {"a property of the wrong kind", {{kShaderStageFragment, {{"QuarnPerMaterial", 64, 3, {{"_Gloss", 0, 4}}}}}}, 16, "_Gloss"},
        {"a property in another buffer", {{kShaderStageFragment, {{"Globals", 32, 0, {{"_Time2", 0}, {"_Color", 16}}}}}}, 10, "_Color"},
        {"a loose property", {{kShaderStageFragment, {}, {}, {"_Unrelated", "_Color"}}}, 11, "_Color"},
        {"renderer textures in two stages",
         {{kShaderStageVertex, {}, {{"quarn_Lightmap", 0}}}, {kShaderStageFragment, {}, {{"quarn_Lightmap", 1}}}},
         12, "quarn_Lightmap"},
        {"renderer textures in one stage's variants",
         {{kShaderStageFragment, {}, {{"quarn_Lightmap", 0}}}, {kShaderStageFragment, {}, {{"quarn_ShadowMask", 1}}}}, 0, ""},
        {"a per-draw name in another buffer", {{kShaderStageFragment, {{"Globals", 64, 0, {{"quarn_LightmapST", 0}}}}}}, 9, "quarn_LightmapST"},
        {"the object matrix outside the per-draw buffer",
         {{kShaderStageVertex, {{"Globals", 64, 0, {{"quarn_ObjectToWorld", 0, 4, true}}}}}}, 9, "quarn_ObjectToWorld"},
        {"the object matrix in the per-draw buffer",
         {{kShaderStageVertex, {{"QuarnPerDraw", 160, 1, {{"quarn_ObjectToWorld", 0, 4, true}}}}}}, 0, ""},
        {"no programs at all", {}, 1, ""},
        {"the last issue wins", {{kShaderStageFragment, {{"QuarnPerMaterial", 64, 3, {{"_Junk", 32}}}}, {}, {"_Color"}}}, 11, "_Color"},
    };
    for (const Case& c : cases)
    {
        RuntimeShader* shader = MakeLayoutShader({c.variants});
        ShaderConstantBufferLayout layout;
        // The analysis answers true even when it finds an issue; the outcome is read from the
        // sub-shader and the layout.
        ASSERT_TRUE(AnalyseSubProgramLayout(shader, layout)) << c.what;
        EXPECT_EQ(shader->GetSubShader(0).batchingIssue, c.issue) << c.what;
        EXPECT_EQ(std::string(shader->GetSubShader(0).batchingIssueName.c_str()), c.issueName) << c.what;
        EXPECT_EQ(layout.batchingCompatible, c.issue == 0) << c.what;
        delete shader;
    }
    ShaderConstantBufferLayout untouched;
    // A value no analysis has written: a null shader answers false and must leave the caller's
    // layout as it was.
    untouched.perMaterialBufferSize = 7;
    EXPECT_FALSE(AnalyseSubProgramLayout(nullptr, untouched));
    EXPECT_EQ(untouched.perMaterialBufferSize, 7);
}

TEST_F(GfxDeviceTest, PerMaterialLayoutIsShaderWideAndKeepsTheFirstSize)
{
    // Sub-shader 0 declares the 64-byte buffer first; sub-shader 1's 80-byte one is refused.
    const VariantSpec larger{kShaderStageFragment, {{"QuarnPerMaterial", 80, 3, {{"_Color", 0}, {"_Extra", 64}}}}};
    const VariantSpec again{kShaderStageFragment, {kPerMaterial64}, {}, {}};
    // The order of the sub-shaders decides the result. The first fixes the size at 64, so the 80
    // bytes of the second are a mismatch. The vertex variant of the first repeats both names and
    // must not list them twice. The third has a pass without programs.
    RuntimeShader* shader = MakeLayoutShader({{again, {kShaderStageVertex, {kPerMaterial64}}}, {larger}, {}});
    ShaderConstantBufferLayout layout;
    ASSERT_TRUE(AnalyseSubProgramLayout(shader, layout));
    EXPECT_EQ(shader->GetSubShader(0).batchingIssue, 0);
    EXPECT_EQ(shader->GetSubShader(1).batchingIssue, kBatchingPerMaterialSizeDiffers);
    EXPECT_EQ(std::string(shader->GetSubShader(1).batchingIssueName.c_str()), "Main") << "named after the pass";
    EXPECT_EQ(shader->GetSubShader(2).batchingIssue, kBatchingNotAnalysed);
    // The two sub-shaders with an issue do not spoil the shader-wide answer, so the issue of the
    // sub-shader in use has to be looked at as well.
    EXPECT_TRUE(layout.batchingCompatible) << "one compatible sub-shader is enough";
    EXPECT_EQ(layout.perMaterialBufferSize, 64);
    ASSERT_EQ(layout.perMaterialLayout.size(), 2u) << "each name once, none from the 80-byte buffer";
    EXPECT_EQ(layout.perMaterialLayout[0].name, PropertyNameFromString("_Color")) << "sorted by offset";
    EXPECT_EQ(layout.perMaterialLayout[0].kind, kShaderPropertyVector);
    EXPECT_EQ(layout.perMaterialLayout[0].componentCount, 4);
    // Sizes follow the kind: four components of 4 bytes are 16 for the vector, and the float below
    // takes 4.
    EXPECT_EQ(layout.perMaterialLayout[0].byteSize, 16);
    EXPECT_EQ(layout.perMaterialLayout[1].name, PropertyNameFromString("_Gloss"));
    EXPECT_EQ(layout.perMaterialLayout[1].kind, kShaderPropertyFloat);
    EXPECT_EQ(layout.perMaterialLayout[1].offset, 16);
    EXPECT_EQ(layout.perMaterialLayout[1].byteSize, 4);
    const SubProgram* variant = shader->GetSubShader(0).GetPass(0)->state.programs[kShaderStageFragment]->GetVariant(0);
    EXPECT_EQ(variant->GetBufferBindings().perMaterialBindIndex, 3);
    // The refused buffer is declared at bind index 3 too, but its variant records -1, so it is not
    // bound as the per-material buffer.
    EXPECT_EQ(shader->GetSubShader(1).GetPass(0)->state.programs[kShaderStageFragment]->GetVariant(0)->GetBufferBindings().perMaterialBindIndex, -1);
    delete shader;
}

// Two levels are filled: the layout lists each material texture once for the whole shader, and
// each variant stores where it binds them, pointing back into that list by slot.
TEST_F(GfxDeviceTest, MaterialTexturesAreListedOnceAndBoundPerVariant)
{
    // Of the three textures just "_MainTex" is a material property. The lightmap goes to the
    // built-in table, and "_NotAProperty" appears in neither count.
    const VariantSpec first{kShaderStageFragment, {}, {{"_MainTex", 2, 5}, {"quarn_Lightmap", 4, 6}, {"_NotAProperty", 7}}};
    const VariantSpec second{kShaderStageFragment, {}, {{"_BumpMap", 1, 1}, {"_MainTex", 0, 3}}};
    RuntimeShader* shader = MakeLayoutShader({{first, second}});
    ShaderConstantBufferLayout layout;
    ASSERT_TRUE(AnalyseSubProgramLayout(shader, layout));
    ASSERT_EQ(layout.materialTextureCount, 2u);
    EXPECT_EQ(layout.materialTextures[0].name, PropertyNameFromString("_MainTex"));
    EXPECT_EQ(layout.materialTextures[0].dimension, 2);
    EXPECT_EQ(layout.materialTextures[1].name, PropertyNameFromString("_BumpMap"));
    // Entries beyond the count are marked with the name -1.
    EXPECT_EQ(layout.materialTextures[2].name, -1);
    const Program* program = shader->GetSubShader(0).GetPass(0)->state.programs[kShaderStageFragment];
    const SubProgramBufferBindings& a = program->GetVariant(0)->GetBufferBindings();
    const SubProgramBufferBindings& b = program->GetVariant(1)->GetBufferBindings();
    ASSERT_EQ(a.materialTextureCount, 1);
    EXPECT_EQ(a.materialTextures[0].slot, 0);
    EXPECT_EQ(a.materialTextures[0].bindIndex, 2);
    EXPECT_EQ(a.materialTextures[0].samplerIndex, 5);
    EXPECT_EQ(a.builtinTextureCount, 1);
    // Unlike the material textures, which are packed from 0 and carry a slot, the built-in ones
    // are stored at their slot. The count of 1 is therefore no upper bound for a loop over this
    // array.
    EXPECT_EQ(a.builtinTextures[2].bindIndex, 4) << "quarn_Lightmap has slot 2";
    EXPECT_EQ(a.builtinTextures[2].samplerIndex, 6);
    ASSERT_EQ(b.materialTextureCount, 2);
    // The second variant keeps its own order: "_BumpMap" first with slot 1, then "_MainTex", which
    // the first variant had already put in slot 0.
    EXPECT_EQ(b.materialTextures[1].slot, 0) << "the same table entry, its own bind";
    EXPECT_EQ(b.materialTextures[1].bindIndex, 0);
    EXPECT_EQ(b.materialTextures[1].samplerIndex, 3);
    delete shader;
}

// With 70 textures for tables of 64, the first 64 are kept in order and the last six are dropped.
// The analysis still succeeds.
TEST_F(GfxDeviceTest, MoreThanSixtyFourMaterialTexturesAreNotRecordedPastTheTables)
{
    // Starts without sub-shaders, because the texture names have to be among the default
    // properties before the analysis runs.
    RuntimeShader* shader = MakeLayoutShader({});
    ShaderPropertySheet* defaults = const_cast<ShaderPropertySheet*>(shader->GetDefaultProperties());
    VariantSpec many{kShaderStageFragment};
    std::vector<std::string> names;
    // The names are complete before the next loop takes pointers into them; growing the vector
    // later could move the strings and leave those pointers dangling.
    for (int i = 0; i < 70; ++i)
        names.push_back("_Layer" + std::to_string(i));
    for (int i = 0; i < 70; ++i)
    {
        FastTexturePropertyName texture(PropertyIDFromName(names[size_t(i)].c_str()));
        defaults->AddTexture(texture);
        many.textures.push_back({names[size_t(i)].c_str(), i});
    }
    shader->AddSubShader(MakeLayoutSubShader({many}));
    ShaderConstantBufferLayout layout;
    ASSERT_TRUE(AnalyseSubProgramLayout(shader, layout));
    EXPECT_EQ(layout.materialTextureCount, uint32_t(kMaxMaterialTextures));
    // The list starts at "_Layer0", so the 64th and last entry is "_Layer63", bound at 63.
    EXPECT_EQ(layout.materialTextures[kMaxMaterialTextures - 1].name, PropertyNameFromString("_Layer63"));
    const SubProgramBufferBindings& bindings = shader->GetSubShader(0).GetPass(0)->state.programs[kShaderStageFragment]->GetVariant(0)->GetBufferBindings();
    EXPECT_EQ(bindings.materialTextureCount, kMaxMaterialTextures);
    EXPECT_EQ(bindings.materialTextures[kMaxMaterialTextures - 1].bindIndex, 63);

    // Tests the variant's table on its own: the 65th entry is refused with false, and the count
    // does not move past the end of the array.
    SubProgramBufferBindings full;
    for (int i = 0; i < kMaxMaterialTextures; ++i)
        ASSERT_TRUE(full.AddMaterialTexture(0, i, i));
    EXPECT_FALSE(full.AddMaterialTexture(0, 99, 99));
    EXPECT_EQ(full.materialTextureCount, kMaxMaterialTextures);
    delete shader;
}
} // namespace LayoutAnalysisTesting
