// The runtime shader form: removal of what the device cannot run, the
// choice of sub-shaders, render queues, fallbacks and state property names.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "tests/Support/LogCapture.h"

namespace RuntimeShaderTesting
{
// The field order is the brace order of the tables below. {nullptr, kPassTypeAlways, false, true,
// false, kPassKindNormal, "Main"} is therefore a pass with no LightMode tag and no vertex program,
// but with a fragment program.
struct PassShape
{
    const char* lightMode; // null: no tag
    int32_t passType;
    bool vertex = true;
    bool fragment = true;
    // Copied into the pass state as it stands, so a row can mark a pass as unsupported without
    // needing a program that the device really refuses.
    bool unsupportedProgram = false;
    int32_t kind = kPassKindNormal;
    const char* name = "P";
};

// Each stage asked for gets a Program without variants and the other stages get none, which is
// enough for checks that look at the presence of a stage. The caller puts the returned pass into a
// sub-shader.
Pass* MakePass(const PassShape& shape)
{
    Pass* pass = Pass::Create(shape.kind);
    pass->name = shape.name;
    pass->state.passType = shape.passType;
    if (shape.lightMode)
        pass->tags.Set(ShaderTags::TagNameToId("LightMode"), ShaderTags::TagNameToId(shape.lightMode));
    if (shape.vertex)
        pass->state.SetProgram(kShaderStageVertex, Program::Create(kShaderStageVertex));
    if (shape.fragment)
        pass->state.SetProgram(kShaderStageFragment, Program::Create(kShaderStageFragment));
    pass->state.hasUnsupportedProgram = shape.unsupportedProgram;
    return pass;
}

// Passes keep the order of the list, so the pass indices expected by the tests, such as
// shadowCasterPass, can be counted from the braces.
SubShader* MakeSubShader(const std::vector<PassShape>& passes, int32_t lod = 0)
{
    SubShader* subShader = SubShader::Create();
    for (const PassShape& shape : passes)
        subShader->AddPass(MakePass(shape));
    subShader->lod = lod;
    // The table is derived from the pass list, so it is rebuilt after the last AddPass.
    subShader->RebuildLightModePassTable();
    return subShader;
}

std::vector<std::string> PassNames(const SubShader& subShader)
{
    std::vector<std::string> names;
    for (const Pass* pass : subShader.passes)
        names.push_back(pass->name.c_str());
    return names;
}

// A queue is a known name, in either case, plus an optional signed offset: "Transparent-100" is
// 3000 - 100 = 2900. A bare number, an unknown name or a sign without digits is refused. "Geometry
// 10abc" still gives 2010, because a blank may stand in for the sign and the letters after the
// digits are ignored.
TEST(ParseRenderQueue, NamesWithOffsetsAsOneTable)
{
    struct Case
    {
        const char* text;
        bool ok;
        int32_t queue;
    };
    const Case cases[] = {
        {"Geometry+1", true, 2001}, {"Transparent-100", true, 2900}, {"overlay", true, 4000}, {"geometry", true, 2000},
        {"Background", true, 1000}, {"AlphaTest+50", true, 2500}, {"Geometry+", false, 0}, {"2000", false, 0},
        {"Opaque", false, 0},       {"Geometry 10abc", true, 2010},
    };
    for (const Case& c : cases)
    {
        // No row expects -7, so finding it afterwards proves that a refused text leaves the output
        // argument untouched.
        int32_t queue = -7;
        EXPECT_EQ(ParseRenderQueue(c.text, queue), c.ok) << c.text;
        EXPECT_EQ(queue, c.ok ? c.queue : -7) << c.text;
    }
}

// Removal has two outcomes. Either single passes go and the sub-shader stays, or the answer is
// false and the whole sub-shader is unusable. A missing vertex or fragment program takes the
// second way and leaves the pass list as it was, which is why "Main" and "P" are both still listed
// in the first row.
TEST(SubShaderRemoval, UnsupportedPassesAsOneTable)
{
    struct Case
    {
        const char* what;
        std::vector<PassShape> passes;
        bool stays;
        std::vector<std::string> left;
        int32_t shadowCasterPass;
        const char* console;
    };
    // In the forward-add row the unsupported "Add" also takes "Base" with it, while the three
    // passes outside that group stay. "Shadow" moves from index 3 to index 1, so the shadow caster
    // index has to be worked out again after the removal. A grab pass draws nothing itself: alone
    // it is removed, beside a drawing pass it is kept.
    const Case cases[] = {
        {"no vertex program without a light mode",
         {{nullptr, kPassTypeAlways, false, true, false, kPassKindNormal, "Main"}, {"Always", kPassTypeAlways}},
         false, {"Main", "P"}, -1,
         "WARNING: Shader Unsupported: 'S' - Pass 'Main' has no vertex shader\n"},
        {"no fragment program in a vertex-lit pass",
         {{"Vertex", kPassTypeVertex, true, false, false, kPassKindNormal, "Lit"}, {"Always", kPassTypeAlways}},
         false, {"Lit", "P"}, -1,
         "WARNING: Shader Unsupported: 'S' - Pass 'Lit' has no fragment shader\n"},
        {"unsupported forward-add takes its group",
         {{"ForwardBase", kPassTypeForwardBase, true, true, false, kPassKindNormal, "Base"},
          {"ForwardAdd", kPassTypeForwardAdd, true, true, true, kPassKindNormal, "Add"},
          {"Always", kPassTypeAlways, true, true, false, kPassKindNormal, "Plain"},
          {"ShadowCaster", kPassTypeShadowCaster, true, true, false, kPassKindNormal, "Shadow"},
          {"Meta", kPassTypeMeta, true, true, false, kPassKindNormal, "Meta"}},
         true, {"Plain", "Shadow", "Meta"}, 1, ""},
        {"a lone grab pass",
         {{nullptr, kPassTypeAlways, false, false, false, kPassKindGrab, "Grab"}},
         false, {}, -1,
         "WARNING: Shader Unsupported: 'S' - All passes removed\n"
         "WARNING: Shader Did you use #pragma only_renderers and omit this platform?\n"},
        {"every pass removed",
         {{"ForwardAdd", kPassTypeForwardAdd, true, true, true, kPassKindNormal, "Add"}},
         false, {}, -1,
         "WARNING: Shader Unsupported: 'S' - All passes removed\n"
         "WARNING: Shader Did you use #pragma only_renderers and omit this platform?\n"},
        {"a grab pass beside a drawing pass stays",
         {{nullptr, kPassTypeAlways, false, false, false, kPassKindGrab, "Grab"}, {"Always", kPassTypeAlways}},
         true, {"Grab", "P"}, -1, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SubShader* subShader = MakeSubShader(c.passes);
        // Capturing starts before the removal, and the whole text is compared, so the rows with an
        // empty string also prove that dropping a single pass is silent.
        ScopedConsoleCapture console;
        EXPECT_EQ(subShader->RemoveUnsupportedPasses("S"), c.stays);
        EXPECT_EQ(console.Text(), c.console);
        EXPECT_EQ(PassNames(*subShader), c.left);
        EXPECT_EQ(subShader->GetPassCount(), static_cast<int32_t>(c.left.size()));
        // The shadow caster index is checked just for sub-shaders that stay; in the other rows the
        // -1 is a filler.
        if (c.stays && !c.left.empty())
        {
            EXPECT_EQ(subShader->shadowCasterPass, c.shadowCasterPass);
        }
        SubShader::Destroy(subShader);
    }
}

// The maximum LOD, the current pipeline name and the shaders registered for reference are global
// state that outlives a test. The registry is given the addresses of shaders local to a test body,
// so it is emptied before another test could look one up.
class RuntimeShaderSelectionTest : public ::testing::Test
{
protected:
    void SetUp() override { m_SavedLOD = GetGlobalMaximumShaderLOD(); }
    void TearDown() override
    {
        SetGlobalMaximumShaderLOD(m_SavedLOD);
        SetCurrentRenderPipelineName("");
        ClearShadersForReference();
    }
    int32_t m_SavedLOD = 0;
};

// Selection yields one active sub-shader and, for each pass group, the first sub-shader that
// serves it. The blocks use a fresh shader each, so no result carries over between them.
TEST_F(RuntimeShaderSelectionTest, ActiveSubShaderAndPassGroups)
{
    {
        RuntimeShader shader;
        shader.AddSubShader(MakeSubShader({{"ForwardBase", kPassTypeForwardBase}}, 300));
        // A LOD limit of 200 rules out the sub-shader of LOD 300. The active index still reads 0
        // then, so it is the -1 in the group table that tells that nothing was eligible.
        shader.shaderLOD = 200;
        shader.SelectSubShaders(nullptr);
        EXPECT_EQ(shader.activeSubShader, 0) << "nothing eligible";
        EXPECT_EQ(shader.firstSubShaderForGroup[2], -1);
    }
    {
        // Forward-only, then vertex-lit with a deferred pass that only it serves.
        RuntimeShader shader;
        shader.AddSubShader(MakeSubShader({{"ForwardBase", kPassTypeForwardBase}, {"ForwardAdd", kPassTypeForwardAdd}}));
        shader.AddSubShader(MakeSubShader({{"Vertex", kPassTypeVertex}, {"Deferred", kPassTypeDeferred}}));
        shader.SelectSubShaders(nullptr);
        EXPECT_EQ(shader.activeSubShader, 0);
        EXPECT_EQ(shader.firstSubShaderForGroup[2], 0);
        // Sub-shader 0 has no pass of group 0, so the search goes on to sub-shader 1 for that
        // group alone; the active sub-shader stays 0.
        EXPECT_EQ(shader.firstSubShaderForGroup[0], 1);
        EXPECT_EQ(shader.firstSubShaderForGroup[4], -1) << "group 2 is served by an earlier sub-shader";
        EXPECT_EQ(shader.hasLitPasses, 1);
        EXPECT_TRUE(shader.GetSubShader(0).hasForwardAddPass);
        // One bit per group served: vertex-lit sets bit 0 and deferred sets bit 4, giving 17.
        EXPECT_EQ(shader.GetSubShader(1).passGroupMask, (1u << 0) | (1u << 4));
    }
    {
        // A sub-shader of another pipeline is skipped; "Always" passes serve groups 0 and 2.
        RuntimeShader shader;
        SubShader* other = MakeSubShader({{"ForwardBase", kPassTypeForwardBase}});
        other->tags.Set(ShaderTags::TagNameToId("RenderPipeline"), ShaderTags::TagNameToId("Scripted"));
        shader.AddSubShader(other);
        SubShader* plain = MakeSubShader({{"Always", kPassTypeAlways}, {"ShadowCaster", kPassTypeShadowCaster}});
        plain->tags.Set(ShaderTags::TagNameToId("Queue"), ShaderTags::TagNameToId("Transparent+1"));
        plain->tags.Set(ShaderTags::TagNameToId("ForceNoShadowCasting"), ShaderTags::TagNameToId("True"));
        plain->tags.Set(ShaderTags::TagNameToId("IgnoreProjector"), ShaderTags::TagNameToId("True"));
        shader.AddSubShader(plain);
        shader.SelectSubShaders(nullptr);
        EXPECT_EQ(shader.activeSubShader, 1);
        // Bits 0 and 2 come from the "Always" pass, 1 + 4 = 5. The shadow caster pass adds no bit.
        EXPECT_EQ(plain->passGroupMask, 5u);
        EXPECT_EQ(plain->shadowCasterPass, 1);
        // The ForceNoShadowCasting tag wins over the pass: the shadow caster is still found at
        // index 1, yet the sub-shader does not cast.
        EXPECT_FALSE(plain->castsShadows);
        EXPECT_EQ(plain->renderQueue, 3001);
        // Transparent is 3000 and the offset adds 1. The shader takes over the queue of its active
        // sub-shader.
        EXPECT_EQ(shader.renderQueue, 3001);
        EXPECT_EQ(shader.ignoreProjector, 1);

        // Selecting again starts afresh: sub-shader 0 is now eligible and comes first, and as it
        // has no Queue tag the 3001 of the earlier selection must not linger.
        SetCurrentRenderPipelineName("Scripted");
        shader.SelectSubShaders(nullptr);
        EXPECT_EQ(shader.activeSubShader, 0) << "the pipeline it names is current";
        EXPECT_EQ(shader.renderQueue, RuntimeShader::kDefaultRenderQueue);
    }
}

TEST_F(RuntimeShaderSelectionTest, AnUndefinedQueueIsLoggedWithTheOwner)
{
    RuntimeShader shader;
    SubShader* subShader = MakeSubShader({{"Always", kPassTypeAlways}});
    // The sign without digits makes the parse fail, as in the table of ParseRenderQueue, so the
    // queue ends at the default of 2000.
    subShader->tags.Set(ShaderTags::TagNameToId("Queue"), ShaderTags::TagNameToId("Geometry+"));
    shader.AddSubShader(subShader);
    const ShaderOwner owner{"Custom/Water", 4242};
    ScopedLogCapture capture;
    // The owner supplies the shader name and the instance ID of the message; the other tests pass
    // null and do without both.
    shader.SelectSubShaders(&owner);
    ASSERT_EQ(capture.Count(), 2u) << "once for the sub-shader, once for the active one";
    EXPECT_EQ(capture.Entry(1).message, "Shader Custom/Water uses undefined Queue: 'Geometry+'");
    EXPECT_EQ(capture.Entry(1).instanceID, 4242);
    EXPECT_EQ(shader.renderQueue, 2000);
}

// A falls back to B and B to C. Each shader copies the sub-shaders its fallback holds at that
// moment, so the chain is resolved from its far end: C is registered first, then B is resolved and
// registered, then A.
TEST_F(RuntimeShaderSelectionTest, FallbackChainsDependenciesAndStatePropertyNames)
{
    RuntimeShader c;
    c.AddSubShader(MakeSubShader({{"Always", kPassTypeAlways, true, true, false, kPassKindNormal, "C"}}));
    RuntimeShader b;
    b.AddSubShader(MakeSubShader({{"Always", kPassTypeAlways, true, true, false, kPassKindNormal, "B"}}));
    RegisterShaderForReference("C", &c);
    SerializedShader storedB;
    storedB.m_Name = "B";
    storedB.m_FallbackName = "C";
    b.ResolveFallback(storedB, false);
    RegisterShaderForReference("B", &b);
    // A name registered without a shader is a different failure from an unknown name and has its
    // own message, checked at the end.
    RegisterShaderForReference("NoForm", nullptr);

    RuntimeShader a;
    a.name = "A";
    Pass* pass = MakePass({"Always", kPassTypeAlways, true, true, false, kPassKindNormal, "A"});
    // The states get property names that differ in what counts: depth test and culling are in use
    // and have defaults, blend target 3 is not in use yet, and the stencil reference is not
    // collected into statePropertyNames.
    pass->state.zTest.property.Init("_ZTestMode");
    pass->state.culling.property.Init("_Cull");
    pass->state.blend[3].srcBlend.property.Init("_UnusedTarget");
    pass->state.stencilRef.property.Init("_StencilRef");
    pass->state.zWrite.property.index = 0x40000001; // a built-in vector: not a state property
    SubShader* own = SubShader::Create();
    own->AddPass(pass);
    a.AddSubShader(own);
    ShaderPropertySheet* defaults = new (AllocateMemory(sizeof(ShaderPropertySheet), alignof(ShaderPropertySheet), kMemShader, 0, __FILE__,
                                                        __LINE__)) ShaderPropertySheet(kMemShader);
    // "_UnusedTarget" gets no default value, which matters as soon as its blend target comes into
    // use further down.
    defaults->SetFloat(PropertyIDFromName("_ZTestMode"), 4.0f);
    defaults->SetFloat(PropertyIDFromName("_Cull"), 2.0f);
    a.SetDefaultProperties(defaults);

    SerializedShader storedA;
    storedA.m_Name = "A";
    storedA.m_FallbackName = "B";
    SerializedShaderDependency& dependency = storedA.m_Dependencies.emplace_back();
    dependency.from = "BaseMap";
    dependency.to = "Missing/Base";
    // One capture spans both calls, so the single expected line also shows that the fallback
    // resolves without a message.
    ScopedConsoleCapture console;
    a.ResolveFallback(storedA, false);
    a.ResolveDependencies(storedA, false);
    EXPECT_EQ(console.Text(), "Shader 'A': dependency 'BaseMap' shader 'Missing/Base' not found\n");
    ASSERT_EQ(a.GetSubShaderCount(), 3);
    EXPECT_EQ(PassNames(a.GetSubShader(1)), std::vector<std::string>{"B"});
    EXPECT_EQ(PassNames(a.GetSubShader(2)), std::vector<std::string>{"C"});
    EXPECT_FALSE(a.GetSubShader(0).fromFallback);
    EXPECT_TRUE(a.GetSubShader(1).fromFallback);
    EXPECT_TRUE(a.GetSubShader(2).fromFallback);
    // The fallback copies share the passes and raise the reference count instead of cloning them.
    EXPECT_EQ(a.GetSubShader(2).GetPass(0)->GetRefCount(), 3) << "C's pass is shared by C, B's copy and A's copy";
    ASSERT_EQ(a.statePropertyNames.size(), 2u) << "dynamic names of the blend target in use, depth and raster";
    EXPECT_STREQ(a.statePropertyNames[0].GetName(), "_ZTestMode");
    EXPECT_STREQ(a.statePropertyNames[1].GetName(), "_Cull");
    EXPECT_FALSE(pass->state.usesAbsentProperties);

    // Separate blending needs a device that has it, else the pass is dropped.
    GraphicsCaps& caps = GetGraphicsCaps();
    // The capabilities are global. Just EXPECT checks stand between here and the restore, so a
    // failed one does not skip it.
    const bool hadIndependentBlend = caps.hasIndependentBlend;
    caps.hasIndependentBlend = true;
    pass->state.separateBlend = true;
    // Resolving again looks at the pass states anew. With separate blending on, target 3 counts,
    // and "_UnusedTarget" is found to lack a default.
    a.ResolveDependencies(storedA, false);
    EXPECT_TRUE(pass->state.usesAbsentProperties) << "target 3 is in use now and its property has no default";
    caps.hasIndependentBlend = false;
    // This call drops the pass together with its sub-shader, so nothing is read through the pass
    // pointer afterwards.
    a.ResolveDependencies(storedA, false);
    EXPECT_EQ(a.GetSubShaderCount(), 2) << "A's own sub-shader is gone";
    caps.hasIndependentBlend = hadIndependentBlend;

    struct Missing
    {
        const char* fallback;
        const char* line;
    };
    // The shader has no name of its own here; the 'A' in the messages comes from the stored form.
    // Both failures leave it without sub-shaders.
    for (const Missing& missing : {Missing{"Nowhere", "Shader 'A': fallback shader 'Nowhere' not found\n"},
                                   Missing{"NoForm", "Shader 'A': failed to set fallback shader 'NoForm'\n"}})
    {
        RuntimeShader lone;
        storedA.m_FallbackName = missing.fallback;
        ScopedConsoleCapture lines;
        lone.ResolveFallback(storedA, false);
        EXPECT_EQ(lines.Text(), missing.line);
        EXPECT_EQ(lone.GetSubShaderCount(), 0);
    }
}
} // namespace RuntimeShaderTesting
