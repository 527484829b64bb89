// Applying a pass on the null device: what the device is told and in which
// order, the conversion of render-state values, the cache per material key,
// grab passes and the error shader's pass.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GfxRenderStates.h"
#include "Runtime/Graphics/RenderStateOverride.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/ShaderImpl/PassApply.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace PassApplyTesting
{
// The null device that also reads the first value of the stream it is given.
class ValueReadingDevice : public GfxDeviceNull
{
public:
    // The stream starts with a four-byte header word, so the first packed float sits at byte 4.
    // For the passes in these tests that float is the x of _Tint, the one vector parameter a
    // vertex variant declares.
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* params, const uint8_t* values) override
    {
        // Reset on every call, so a value left by an earlier apply cannot satisfy a later check. A
        // call with a null stream leaves 0.
        firstValue = 0.0f;
        if (values)
            std::memcpy(&firstValue, values + 4, sizeof(firstValue));
        // The base class still gets the call, because the tests compare the line it logs for it.
        GfxDeviceNull::SetShadersThreadable(programs, params, values);
    }
    // Stays at -1 until the first call, which tells "no shaders were set" apart from the 0 of a
    // call without values.
    float firstValue = -1.0f;
};

// Swaps its own logging device in for the one that m_Scope supplies, and hands the scope's device
// back before either member is destroyed.
class PassApplyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both the real and the current device are replaced, so code that goes through either one
        // ends up in the same log.
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
        m_Device.SetLogging(true);
    }
    void TearDown() override
    {
        // The error shader test registers a form that lives on its own stack. That form is gone by
        // the time this runs, so the pointer must not survive into the next test.
        SetErrorShaderRuntimeForm(nullptr);
        // Members are destroyed in reverse order, m_Device before m_Scope. The globals have to
        // name the scope's device again by then, or they would point at a destroyed object while
        // the scope shuts down.
        SetGfxDevice(&m_Scope.Device());
        SetRealGfxDevice(&m_Scope.Device());
    }

    // The lines logged since the last call.
    std::vector<std::string> TakeLines()
    {
        // The text is copied out because the log is cleared before the function returns.
        std::vector<std::string> lines;
        for (const GfxDeviceCall& call : m_Device.GetLoggedCalls())
            lines.push_back(call.line.c_str());
        // Clearing here gives each call only the lines since the one before. Tests also call this
        // and ignore the result to drop the lines of their set-up.
        m_Device.ClearLog();
        return lines;
    }

    // Declared before m_Device so that it outlives it; TearDown relies on this order.
    ScopedNullGfxDevice m_Scope;
    ValueReadingDevice m_Device;
};

// Builds a variant of program type 4, which the null device can create. With a name it declares
// one four-component float vector at offset 0; with null its parameter list is empty. The source
// mask is what Apply later returns when the variant is chosen for the vertex stage.
SubProgram* MakeApplyVariant(const char* vectorName, uint32_t sourceMask = 0xFFFFFFFFu)
{
    static const uint8_t kApplyCode[] = {'a'};
    SubProgram* variant = SubProgram::Create("Apply", 4, kApplyCode, sizeof(kApplyCode), nullptr, ShaderKeywordSet());
    GpuProgramParameters params;
    if (vectorName)
        params.AddVectorParam(vectorName, 0, 0, GpuProgramParameters::kValueFloat, 4, -1, -1, nullptr);
    params.MakeReady();
    variant->SetParameters(params);
    variant->SetSourceMask(sourceMask);
    return variant;
}

// A normal pass with one vertex and one fragment variant and its entry 0.
Pass* MakeApplyPass(uint32_t vertexMask = 0x7)
{
    // The vertex variant reads _Tint and carries the given channel mask, while the fragment
    // variant reads nothing. The values in the stream therefore come from the vertex stage alone.
    Pass* pass = Pass::Create(kPassKindNormal);
    Program* vertex = Program::Create(kShaderStageVertex);
    vertex->AddVariant(MakeApplyVariant("_Tint", vertexMask));
    Program* fragment = Program::Create(kShaderStageFragment);
    fragment->AddVariant(MakeApplyVariant(nullptr));
    // The program is not released after SetProgram. Code that uses AddProgram instead releases its
    // own reference after the call.
    pass->state.SetProgram(kShaderStageVertex, vertex);
    pass->state.SetProgram(kShaderStageFragment, fragment);
    return pass;
}

TEST_F(PassApplyTest, ProgramsWithTheirValuesThenBlendDepthRasterAndStencil)
{
    Pass* pass = MakeApplyPass();
    // The fraction is dropped rather than rounded: 5.7 reaches the device as 5, not 6.
    pass->state.stencilRef = ShaderFloatValue(5.7f);
    ShaderPassContext context;
    // The context and the material give the same property different values, 9 and 3, so the first
    // float in the stream shows which sheet was used.
    context.properties.SetVector(PropertyIDFromName("_Tint"), Vector4f(9.0f, 0.0f, 0.0f, 0.0f));
    // Builds the entry for key 0 ahead of the draw. Its blend, depth, raster and stencil objects
    // are the device's first four, which is why the expected lines name them state#1 to state#4.
    pass->state.AddStateObjects(0, nullptr, &context.properties);
    ShaderPropertySheet material;
    material.SetVector(PropertyIDFromName("_Tint"), Vector4f(3.0f, 0.0f, 0.0f, 0.0f));
    // The counter is not reset between calls, so the test compares against the count before the
    // apply.
    const uint32_t setPasses = m_Device.GetFrameStats().setPassCalls;
    TakeLines();

    SubProgram* chosen[ShaderState::kStageCount];
    EXPECT_EQ(pass->Apply(0, &material, context, nullptr, nullptr, chosen, nullptr), 0x7u) << "the vertex variant's channels";
    EXPECT_EQ(m_Device.GetFrameStats().setPassCalls, setPasses + 1);
    EXPECT_EQ(chosen[kShaderStageVertex], pass->state.programs[kShaderStageVertex]->GetVariant(0));
    // Slot 0 belongs to neither the vertex nor the fragment stage, and a slot without a program
    // has to come back as null. The shader line in the log shows the same layout: null, then the
    // vertex program, then the fragment program, then three more nulls.
    EXPECT_EQ(chosen[0], nullptr);
    EXPECT_FLOAT_EQ(m_Device.firstValue, 3.0f) << "the material's value before the context's";
    // The variants start without device programs, so this first apply creates both before it sets
    // them. The order of the lines is part of the check.
    const std::vector<std::string> expected = {
        "CreateGpuProgram 4 1:d24ec4f1a98c6e5b program#1",
        "CreateGpuProgram 4 1:d24ec4f1a98c6e5b program#2",
        "SetShadersThreadable null program#1 program#2 null null null set",
        "SetBlendState state#1",
        "SetDepthState state#2",
        "SetRasterState state#3",
        "SetStencilState state#4 5",
    };
    EXPECT_EQ(TakeLines(), expected);

    // Without the material's value the context's is packed; with stencil
    // state off only the reference is set.
    context.stencilStateEnabled = false;
    // With no material the lookup falls through to the context's 9. The chosen-variants array is
    // optional, and null is passed for it here.
    pass->Apply(0, nullptr, context, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(m_Device.firstValue, 9.0f);
    const std::vector<std::string> lines = TakeLines();
    // back() on an empty vector is undefined, so the test has to stop here if nothing was logged.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "SetStencilRef 5");

    // An override replaces the objects and the reference it carries.
    context.stencilStateEnabled = true;
    // The flags select which parts replace the pass's own state. No depth or stencil object is
    // assigned, so those two lines log null, and the reference becomes 42 instead of the pass's 5.
    RenderStateOverride override;
    override.flags = kRenderStateOverrideStencil | kRenderStateOverrideDepth;
    override.stencilRef = 42;
    pass->Apply(0, nullptr, context, nullptr, nullptr, nullptr, &override);
    const std::vector<std::string> overridden = TakeLines();
    // The programs exist by now, so no creation lines appear. What remains is shaders, blend,
    // depth, raster and stencil at indexes 0 to 4, which puts depth at 2 and stencil at 4. The
    // assertion also guards the indexing below.
    ASSERT_EQ(overridden.size(), 5u);
    EXPECT_EQ(overridden[2], "SetDepthState null");
    EXPECT_EQ(overridden[4], "SetStencilState null 42");
    pass->Release();
}

// The source sheet is changed after the copy is made. If both contexts shared one sheet, the copy
// would read 5 instead of 2.
TEST(ShaderPassContextCopy, CopiesKeywordsValuesAndTheStencilFlag)
{
    ShaderPassContext context;
    context.leadingWord = 3;
    context.keywords.Enable(12);
    context.properties.SetFloat(PropertyIDFromName("_ContextValue"), 2.0f);
    context.stencilStateEnabled = false;
    ShaderPassContext copy(context);
    context.properties.SetFloat(PropertyIDFromName("_ContextValue"), 5.0f);
    EXPECT_EQ(copy.leadingWord, 3u);
    EXPECT_EQ(copy.keywords, context.keywords);
    EXPECT_FALSE(copy.stencilStateEnabled);
    ASSERT_NE(copy.properties.FindFloat(PropertyIDFromName("_ContextValue")), nullptr);
    EXPECT_EQ(*copy.properties.FindFloat(PropertyIDFromName("_ContextValue")), 2.0f) << "its own sheet";
}

// Follows the global sheet through its switch: the start-up sheet serves until the pass context
// exists, then the context's own sheet does, and destroying the context brings the start-up sheet
// back.
TEST(ShaderPassContextCopy, TheGlobalContextCarriesTheGlobalValues)
{
    const ShaderPropertyID early = PropertyIDFromName("_SetBeforeStartUp");
    GetStartUpGlobalShaderPropertySheet().SetFloat(early, 4.0f);
    CreateShaderPassContext();
    ASSERT_NE(GetShaderPassContext(), nullptr);
    // Compares addresses, so it proves that the global sheet is the context's sheet itself and not
    // one with equal values.
    EXPECT_EQ(&GetGlobalShaderPropertySheet(), &GetShaderPassContext()->properties);
    ASSERT_NE(GetGlobalShaderPropertySheet().FindFloat(early), nullptr) << "values set before start-up carry over";
    EXPECT_EQ(*GetGlobalShaderPropertySheet().FindFloat(early), 4.0f);
    DestroyShaderPassContext();
    EXPECT_EQ(&GetGlobalShaderPropertySheet(), &GetStartUpGlobalShaderPropertySheet());
    // The start-up sheet outlives this test, so its value is removed before other tests can see
    // it.
    GetStartUpGlobalShaderPropertySheet().Clear();
}

TEST_F(PassApplyTest, AGrabPassSetsNothing)
{
    Pass* grab = Pass::Create(kPassKindGrab);
    ShaderPassContext context;
    SubProgram* chosen[ShaderState::kStageCount];
    // Fills the array with non-null garbage, so the nulls checked below must have been written by
    // Apply.
    std::memset(chosen, 0xFF, sizeof(chosen));
    const uint32_t setPasses = m_Device.GetFrameStats().setPassCalls;
    TakeLines();
    // There is no vertex variant whose mask could narrow the result, so all bits come back set.
    EXPECT_EQ(grab->Apply(0, nullptr, context, nullptr, nullptr, chosen, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(m_Device.GetFrameStats().setPassCalls, setPasses + 1) << "still a set-pass call";
    EXPECT_TRUE(TakeLines().empty());
    for (SubProgram* program : chosen)
        EXPECT_EQ(program, nullptr);
    grab->Release();
}

// Each input lies outside its range or has a fraction, so the stored description shows how it was
// converted. Blend operation 40 becomes 35, source factor -3 becomes 0, depth test 12 becomes 8,
// and destination factor 5.9 becomes 5.
TEST_F(PassApplyTest, RenderStateValuesAreTruncatedAndClamped)
{
    Pass* pass = MakeApplyPass();
    ShaderState& state = pass->state;
    state.blend[0].blendOp = ShaderFloatValue(40.0f);
    state.blend[0].srcBlend = ShaderFloatValue(-3.0f);
    state.blend[0].colMask = ShaderFloatValue(31.0f);
    state.blend[0].destBlend = ShaderFloatValue(5.9f);
    state.zTest = ShaderFloatValue(12.0f);
    state.zWrite = ShaderFloatValue(1.0f);
    // Truncation goes toward zero: -2.5 is stored as a depth bias of -2, where rounding down would
    // give -3. The slope factor below stays a float and keeps its fraction.
    state.offsetUnits = ShaderFloatValue(-2.5f);
    state.offsetFactor = ShaderFloatValue(1.5f);
    state.culling = ShaderFloatValue(kCullBack);
    // 511 is 0x1FF, one bit more than the mask can hold, so it is stored as 0xFF.
    state.stencilReadMask = ShaderFloatValue(511.0f);
    // Only the both-faces group: it serves the front face that back culling leaves.
    state.stencilOp.comp = ShaderFloatValue(3.0f);
    state.stencilOp.pass = ShaderFloatValue(9.0f);
    // Every value here is a constant, so no property sheet is needed and both may be null.
    state.AddStateObjects(0, nullptr, nullptr);
    const ShaderStateObjects* objects = state.FindStateObjects(0);
    ASSERT_NE(objects, nullptr);

    const BlendTargetDesc& target = objects->blend->desc.renderTarget[0];
    EXPECT_EQ(target.blendOp, 35);
    EXPECT_EQ(target.srcBlend, 0);
    EXPECT_EQ(target.writeMask, 15);
    EXPECT_EQ(target.dstBlend, 5);
    EXPECT_EQ(objects->blend->desc.renderTarget[1].writeMask, 15) << "targets not in use keep their defaults";
    EXPECT_EQ(objects->blend->desc.renderTarget[1].srcBlend, 1);
    EXPECT_EQ(objects->depth->desc.depthFunc, 8);
    EXPECT_EQ(objects->depth->desc.depthWrite, 1);
    EXPECT_EQ(objects->raster->desc.cullMode, kCullBack);
    EXPECT_EQ(objects->raster->desc.depthBias, -2);
    EXPECT_FLOAT_EQ(objects->raster->desc.slopeScaledDepthBias, 1.5f);
    EXPECT_EQ(objects->raster->desc.depthClip, 1);
    const StencilStateDesc& stencil = objects->stencil->desc;
    EXPECT_EQ(stencil.stencilEnable, 1);
    EXPECT_EQ(stencil.readMask, 0xFF) << "low 8 bits";
    EXPECT_EQ(stencil.stencilFuncFront, 3);
    EXPECT_EQ(stencil.stencilPassOpFront, 7) << "operations clamp to 7";
    EXPECT_EQ(stencil.stencilFuncBack, 8) << "the back face stays at its default";
    EXPECT_EQ(stencil.stencilPassOpBack, 0);
    // Key 0 is already taken, so the second add is refused and returns false.
    EXPECT_FALSE(state.AddStateObjects(0, nullptr, nullptr)) << "one entry per key";
    pass->Release();
}

// Follows one property-driven state through three cases: a key with its own entry, an unknown key,
// and a state that must not be taken from the cache at all.
TEST_F(PassApplyTest, MaterialKeysChooseTheCachedStateOrBuildIt)
{
    const ShaderPropertySheet none;
    dynamic_array<FastPropertyName> noNames(kMemTempAlloc);
    EXPECT_EQ(RuntimeShader::ComputeStateKey(noNames, &none, nullptr), 0) << "a constant-only material has key 0";

    Pass* pass = MakeApplyPass();
    FastPropertyName cull;
    cull.Init("_CullChoice");
    // Culling now takes its value from _CullChoice instead of a constant. The context lacks that
    // property, so entry 0 below is built without a value for it.
    pass->state.culling.property = cull;
    ShaderPassContext context;
    pass->state.AddStateObjects(0, nullptr, &context.properties);
    ShaderPropertySheet frontCulled;
    frontCulled.SetFloat(PropertyIDFromName("_CullChoice"), float(kCullFront));
    dynamic_array<FastPropertyName> names(1, cull, kMemTempAlloc);
    const int32_t key = RuntimeShader::ComputeStateKey(names, &frontCulled, &context.properties);
    EXPECT_NE(key, 0);
    // The context does not hold _CullChoice, so leaving it out must not change the key.
    EXPECT_EQ(key, RuntimeShader::ComputeStateKey(names, &frontCulled, nullptr)) << "the same values, the same key";
    ASSERT_TRUE(pass->state.AddStateObjects(key, &frontCulled, &context.properties));
    EXPECT_EQ(pass->state.FindStateObjects(key)->raster->desc.cullMode, kCullFront);
    // The fallback holds for any key value: even if key + 1 came to 0, the lookup would still
    // return entry 0.
    EXPECT_EQ(pass->state.FindStateObjects(key + 1), pass->state.FindStateObjects(0)) << "an unknown key uses entry 0";

    pass->Apply(key, &frontCulled, context, nullptr, nullptr, nullptr, nullptr);
    std::vector<std::string> lines = TakeLines();
    // Entry 0 took objects 1 to 4. The raster object of the second entry is number 5 and not 7, so
    // its blend and depth state needed no new objects.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SetRasterState state#5"), lines.end()) << "state objects count across kinds";

    // A state that reads a property the defaults lack is built for each draw.
    pass->state.usesAbsentProperties = true;
    ShaderPropertySheet backCulled;
    backCulled.SetFloat(PropertyIDFromName("_CullChoice"), float(kCullBack));
    // The key is deliberately the one whose cached entry culls front faces, while this sheet asks
    // for back. Taking the cached entry would draw with the wrong culling, so a new object, number
    // 6, has to appear.
    pass->Apply(key, &backCulled, context, nullptr, nullptr, nullptr, nullptr);
    lines = TakeLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SetRasterState state#6"), lines.end()) << "a new raster object, not the cached one";
    // The two entries are those for key 0 and for the front-culled key. The objects built for this
    // draw are not added.
    EXPECT_EQ(pass->state.stateObjectCache.size(), 2u) << "nothing cached";
    pass->Release();
}

TEST_F(PassApplyTest, AnUnusableVariantDrawsTheErrorShadersFirstPass)
{
    // Lives on the stack of the test while the global pointer refers to it; TearDown clears that
    // pointer.
    RuntimeShader errorForm;
    SubShader* errorSubShader = SubShader::Create();
    Pass* errorPass = MakeApplyPass(0x3);
    // Differs from the back culling of the failing pass, so the raster state that gets set shows
    // which pass was drawn.
    errorPass->state.culling = ShaderFloatValue(kCullOff);
    // Built before the other pass's objects, so the error pass owns state#1 to state#4 and its
    // raster object is state#3. The last check depends on this order.
    errorPass->state.AddStateObjects(0, nullptr, nullptr);
    errorSubShader->AddPass(errorPass);
    errorForm.AddSubShader(errorSubShader);
    SetErrorShaderRuntimeForm(&errorForm);

    // No vertex variant beside a complete GLSL fragment program.
    Pass* pass = Pass::Create(kPassKindNormal);
    // The vertex program exists but holds no variant, so the stage has something to select from
    // and finds nothing.
    pass->state.SetProgram(kShaderStageVertex, Program::Create(kShaderStageVertex));
    Program* fragment = Program::Create(kShaderStageFragment);
    static const uint8_t kGlslCode[] = {'g'};
    fragment->AddVariant(SubProgram::Create("Apply", 6, kGlslCode, sizeof(kGlslCode), nullptr, ShaderKeywordSet()));
    pass->state.SetProgram(kShaderStageFragment, fragment);
    pass->state.culling = ShaderFloatValue(kCullBack);
    pass->state.AddStateObjects(0, nullptr, nullptr);

    ShaderPassContext context;
    SubProgram* chosen[ShaderState::kStageCount];
    // 0x3 is the mask given to the error pass's vertex variant. The failing pass has no vertex
    // variant that could supply one.
    EXPECT_EQ(pass->Apply(0, nullptr, context, nullptr, nullptr, chosen, nullptr), 0x3u) << "the error pass's vertex channels";
    EXPECT_EQ(chosen[kShaderStageVertex], errorPass->state.programs[kShaderStageVertex]->GetVariant(0));
    EXPECT_EQ(chosen[kShaderStageFragment], errorPass->state.programs[kShaderStageFragment]->GetVariant(0));
    // The error pass was never applied before, so its device program must have been created during
    // this apply.
    EXPECT_NE(chosen[kShaderStageVertex]->GetGpuProgram(), nullptr) << "made for the draw";
    const ShaderStateObjects* errorObjects = errorPass->state.FindStateObjects(0);
    EXPECT_EQ(errorObjects->raster->desc.cullMode, kCullOff);
    const std::vector<std::string> lines = TakeLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SetRasterState state#3"), lines.end()) << "the error pass's raster state";
    pass->Release();
}

// Hashes the pass three times with one keyword set and changes the material in between: first a
// property that no variant declares, then one component of _Tint.
TEST_F(PassApplyTest, TheValueHashFollowsOnlyTheValuesTheVariantsRead)
{
    Pass* pass = MakeApplyPass();
    ShaderPropertySheet material;
    material.SetVector(PropertyIDFromName("_Tint"), Vector4f(1.0f, 2.0f, 3.0f, 4.0f));
    const ShaderKeywordSet keywords;
    const uint32_t first = ComputePassValueHash(*pass, keywords, material);
    material.SetVector(PropertyIDFromName("_Unread"), Vector4f(5.0f, 5.0f, 5.0f, 5.0f));
    EXPECT_EQ(ComputePassValueHash(*pass, keywords, material), first);
    // Only the last component changes, from 4 to 5, so the hash has to cover the whole vector and
    // not just its start.
    material.SetVector(PropertyIDFromName("_Tint"), Vector4f(1.0f, 2.0f, 3.0f, 5.0f));
    EXPECT_NE(ComputePassValueHash(*pass, keywords, material), first);
    pass->Release();
}
} // namespace PassApplyTesting
