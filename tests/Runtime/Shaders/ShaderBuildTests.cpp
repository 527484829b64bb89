// The runtime form built from a stored shader: borrowed passes, references
// by name, the device's limits on variants, missing program data and a
// shader with nothing the device can run.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderBuild.h"
#include "Runtime/Shaders/ShaderImpl/PassApply.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "tests/Runtime/Shaders/ShaderTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace ShaderBuildTests
{
// The null device answering as an OpenGL ES 3 device that runs GLSL ES 3.00.
class GLES3AnsweringDevice : public GfxDeviceNull
{
public:
    // The renderer value is set in the constructor, so code that asks the device for its renderer
    // sees OpenGL ES 3 from the first call. Everything else is still answered by the null device.
    GLES3AnsweringDevice() { m_Renderer = kGfxRendererOpenGLES3x; }
    // Type 4 is accepted and any other number is refused. The missing-blob test relies on this:
    // its record of type 4 is built, and the same record changed to type 5 is dropped.
    bool SupportsGpuProgramType(int32_t programType) const override { return programType == 4; }
};

// The helpers edit the stored form before it is built, because the runtime form takes its values
// from the stored one at build time. The null device is a member, so it is in place for the whole
// test body.
class ShaderBuildTest : public ShaderObjectsTest
{
protected:
    // Returns a reference into the stored shader, so an edit through it changes what the next
    // build reads. Neither index is checked; the sub-shader and the pass must already exist.
    static SerializedPass& PassOf(SerializedShader& stored, size_t subShader, size_t pass)
    {
        return stored.m_SubShaders[subShader].m_Passes[pass];
    }
    static void SetLightMode(SerializedPass& pass, const char* lightMode)
    {
        pass.m_State.m_Tags.Set("LightMode", lightMode);
    }
    // A use-pass carries no state or programs of its own, only a text made of the lending shader's
    // name, a slash and the pass name, such as "Other/Shader/OUTLINE".
    static SerializedPass UsePass(const char* text)
    {
        SerializedPass pass;
        pass.m_Type = kSerializedPassUse;
        pass.m_UseName = text;
        return pass;
    }
    // A GLSL ES 3.00 record of the given textures, without a blob entry.
    static SerializedSubProgram RecordWithTextures(int32_t textures)
    {
        SerializedSubProgram record;
        record.m_GpuProgramType = 4;
        for (int32_t i = 0; i < textures; ++i)
        {
            const std::string name = "_Tex" + std::to_string(i);
            record.AddTextureParam(name.c_str(), i, i, false, 2);
        }
        return record;
    }

    ScopedNullGfxDevice m_Device;
};

TEST_F(ShaderBuildTest, UsePassesBorrowEveryPassOfThatNameAndListTheShaderOnce)
{
    SerializedShader other;
    MakePlaceholderStoredShader(other, "Other/Shader", 3);
    // Two names differ only in case, so the request for "OUTLINE" has to match passes 0 and 1
    // regardless of case, and "Base" stays apart as pass 2.
    PassOf(other, 0, 0).m_State.m_Name = "Outline";
    PassOf(other, 0, 1).m_State.m_Name = "outline";
    PassOf(other, 0, 2).m_State.m_Name = "Base";
    Shader* lender = CreateShaderFromStoredForm(other);
    ASSERT_TRUE(lender->IsSupported());

    SerializedShader stored;
    stored.m_Name = "Borrower";
    // Only the first and last texts find something. The others have no slash, an empty shader
    // name, an unknown shader, and a known shader without such a pass.
    const char* const uses[] = {"Other/Shader/OUTLINE", "NoSlash", "/Outline", "Missing/Shader/Outline", "Other/Shader/Nothing",
                                "Other/Shader/Base"};
    // Each text gets a sub-shader of its own, so a failed reference can drop only that one. Six go
    // in and four fail, which leaves the two counted below: index 0 for "OUTLINE" and index 1 for
    // "Base".
    for (const char* use : uses)
        stored.m_SubShaders.emplace_back().m_Passes.push_back(UsePass(use));
    ShaderDependencyList dependencies(kMemTempAlloc);
    // This entry belongs to no shader the test made. It must be gone after the build, which shows
    // that the list is started afresh and not merely added to.
    dependencies.push_back(PPtr<Shader>::FromInstanceID(424242));
    RuntimeShader* built = BuildRuntimeShader(stored, dependencies, false, nullptr);
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->GetSubShaderCount(), 2) << "a use-pass that borrows nothing drops its sub-shader";
    const SubShader& lenderFirst = lender->GetParsedForm()->GetSubShader(0);
    ASSERT_EQ(built->GetSubShader(0).GetPassCount(), 2);
    EXPECT_EQ(built->GetSubShader(0).GetPass(0), lenderFirst.GetPass(0)) << "borrowed, not copied";
    EXPECT_EQ(built->GetSubShader(0).GetPass(1), lenderFirst.GetPass(1));
    EXPECT_EQ(built->GetSubShader(1).GetPass(0), lenderFirst.GetPass(2));
    // Several texts name the lender and two of them borrow from it, yet it is listed once. The
    // seeded entry is gone as well, so the size is 1 and not 2.
    ASSERT_EQ(dependencies.size(), 1u) << "a build that is not baked relists what it finds, once";
    EXPECT_EQ(dependencies[0].GetInstanceID(), lender->GetInstanceID());
    // The form was built directly, without a Shader object to own it, so the test has to destroy
    // it. The lender keeps its own form, which the borrowed passes came from.
    DestroyRuntimeShader(built);
}

TEST_F(ShaderBuildTest, ABakedShaderFindsItsReferencesInItsOwnListByNameOrLegacyName)
{
    Shader* diffuse = CreateRuntimeShader("Legacy Shaders/Diffuse", 1);
    Shader* mapped = CreateRuntimeShader("Mapped/Only", 1);
    ShaderDependencyList dependencies(kMemTempAlloc);
    // Only one of the two shaders goes into the list. The other can be reached through the name
    // map alone, which is what separates a baked lookup from one that is not.
    dependencies.push_back(PPtr<Shader>::FromInstanceID(diffuse->GetInstanceID()));
    EXPECT_EQ(FindShaderForReference(core::string("Legacy Shaders/Diffuse"), dependencies, true), diffuse);
    // The short name matches the entry called "Legacy Shaders/Diffuse", so a reference written
    // without the prefix still resolves from the baked list.
    EXPECT_EQ(FindShaderForReference(core::string("Diffuse"), dependencies, true), diffuse);
    EXPECT_EQ(FindShaderForReference(core::string("Mapped/Only"), dependencies, true), nullptr) << "baked: the map is not asked";
    // A lookup that is not baked also appends what it finds, which takes the list from 1 entry to
    // 2. It has to come after the baked lookup of the same name, since from here on the list would
    // contain that shader.
    EXPECT_EQ(FindShaderForReference(core::string("Mapped/Only"), dependencies, false), mapped);
    EXPECT_EQ(dependencies.size(), 2u);
}

TEST_F(ShaderBuildTest, AVariantKeepsAsManyTexturesAsTheDeviceHasUnitsAndDropsOneMore)
{
    // The limit is set before any variant is built, because the check compares the record's
    // texture count with this value. Four textures are still accepted; five are not.
    GetGraphicsCaps().maxTexUnits = 4;
    Shader* owner = CreateRuntimeShader("Textured", 1);
    dynamic_array<FastPropertyName> names(kMemTempAlloc);
    ScopedLogCapture log;
    SubProgram* kept = BuildSubProgram(RecordWithTextures(4), names, owner);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->GetParameters(), nullptr);
    EXPECT_EQ(kept->GetParameters()->GetTextureParams().size(), 4u);
    ASSERT_EQ(names.size(), 4u) << "the pass's property names gain the textures, sorted";
    // A strict comparison covers two rules at once: the names are in ascending order of index, and
    // none appears twice.
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(names[i - 1].index, names[i].index);
    EXPECT_EQ(log.Count(), 0u);
    SubProgram::Destroy(kept);

    // The same oversized record is built twice for the same owner. Both attempts return null, but
    // the second repeats a text already reported for this shader, so the log stays at one entry.
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(BuildSubProgram(RecordWithTextures(5), names, owner), nullptr);
    ASSERT_EQ(log.Count(), 1u) << "once per text and shader";
    EXPECT_EQ(log.Entry(0).message,
              "Shader 'Textured' uses 5 texture parameters, more than the 4 supported by the current graphics device.");
}

TEST_F(ShaderBuildTest, AMissingBlobEntryBuildsTheStoredRecordAndOnlyARealDeviceSaysSo)
{
    Shader* owner = CreateRuntimeShader("NoBlob", 1);
    SerializedSubProgram record = RecordWithTextures(0);
    // The record points at blob entry 3, which the owner does not have. With no textures in the
    // record, the unit limit cannot be the reason for any result here.
    record.m_BlobIndex = 3;
    dynamic_array<FastPropertyName> names(kMemTempAlloc);
    {
        // This capture ends with the block, so the one declared after the device swap starts from
        // zero and counts only what the answering device causes.
        ScopedLogCapture log;
        SubProgram* built = BuildSubProgram(record, names, owner);
        EXPECT_NE(built, nullptr);
        EXPECT_EQ(log.Count(), 0u) << "silent on the null device";
        SubProgram::Destroy(built);
    }
    GLES3AnsweringDevice gles;
    // Both the current and the real device are remembered and replaced, because the message
    // depends on running on something other than the null device.
    GfxDevice* previous = &GetGfxDevice();
    GfxDevice* previousReal = &GetRealGfxDevice();
    SetGfxDevice(&gles);
    SetRealGfxDevice(&gles);
    ScopedLogCapture log;
    SubProgram* built = BuildSubProgram(record, names, owner);
    // The type is changed after the first build, so the one record serves both cases. The refusal
    // adds no message, which is why the log below still has exactly one entry.
    record.m_GpuProgramType = 5;
    EXPECT_EQ(BuildSubProgram(record, names, owner), nullptr) << "a type the device lacks is dropped before the entry is sought";
    // Both pointers go back before the first check that can leave the function early. A failed
    // ASSERT returns at once, and the global pointers would then refer to a local device that no
    // longer exists.
    SetGfxDevice(previous);
    SetRealGfxDevice(previousReal);
    EXPECT_NE(built, nullptr);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Failed to find expected binary shader data in 'NoBlob'.");
    // The message carries the owner's instance id, so the log entry can be traced to the shader
    // object and not just to its name.
    EXPECT_EQ(log.Entry(0).instanceID, owner->GetInstanceID());
    SubProgram::Destroy(built);
}

TEST_F(ShaderBuildTest, PassesGetLightModeTablesByTagIdAndLitPassesDrawInVertexMode)
{
    SerializedShader stored;
    MakePlaceholderStoredShader(stored, "Lit/Table", 3);
    SetLightMode(PassOf(stored, 0, 0), "ForwardBase");
    SetLightMode(PassOf(stored, 0, 1), "ShadowCaster");
    // The same tag in capitals has to resolve to the same id as pass 0. Pass 2 then competes for a
    // slot that is already taken, and the first pass keeps it.
    SetLightMode(PassOf(stored, 0, 2), "FORWARDBASE");
    PassOf(stored, 0, 1).m_State.offsetUnits = SerializedShaderFloatValue(1.0f);
    PassOf(stored, 0, 1).m_State.offsetFactor = SerializedShaderFloatValue(1.0f);
    // The copy is made after the edits above, so the second sub-shader starts with the same tags
    // and offsets. Only the passes changed below differ from the first.
    stored.m_SubShaders.push_back(stored.m_SubShaders[0]);
    PassOf(stored, 1, 0).m_State.m_Tags = SerializedTagMap();
    // With its tags cleared and lighting on, pass 0 is given the vertex light mode. Pass 1 loses
    // its tags too but stays unlit, so it falls under the default unlit mode.
    PassOf(stored, 1, 0).m_State.lighting = true;
    PassOf(stored, 1, 1).m_State.m_Tags = SerializedTagMap();
    Shader* shader = CreateShaderFromStoredForm(stored);
    ASSERT_TRUE(shader->IsSupported());
    const RuntimeShader& form = *shader->GetParsedForm();

    const SubShader& first = form.GetSubShader(0);
    // The table is indexed by tag id and reaches just past the highest id in use. Forward base has
    // id 18 here, so there are 19 slots; the default unlit id 26 makes it 27 in the second
    // sub-shader.
    ASSERT_EQ(first.lightModePassTable.size(), 19u);
    EXPECT_EQ(first.lightModePassTable[18], 0) << "the first forward-base pass";
    EXPECT_EQ(first.lightModePassTable[1], 1);
    EXPECT_EQ(first.FindFirstPassWithLightMode(gShaderTagShadowCaster), 1);
    EXPECT_EQ(first.GetPass(1)->state.offsetUnits.value, 0.0f) << "shadow casters drop the constant bias 1, 1";
    EXPECT_EQ(first.GetPass(1)->state.offsetFactor.value, 0.0f);
    EXPECT_EQ(first.GetPass(0)->state.passType, kPassTypeForwardBase);

    const SubShader& second = form.GetSubShader(1);
    ASSERT_EQ(second.lightModePassTable.size(), 27u) << "a pass without light mode counts as the default unlit one";
    EXPECT_EQ(second.lightModePassTable[26], 1);
    EXPECT_EQ(second.GetPass(0)->tags.Find(gShaderTagLightMode), gShaderTagVertex);
    EXPECT_EQ(second.GetPass(0)->state.passType, kPassTypeVertex);
    // The index is an output. Starting at -1 makes the later value 1 proof that the call wrote it.
    int32_t index = -1;
    EXPECT_EQ(shader->GetShadowCasterPassToUse(0, index), first.GetPass(1));
    EXPECT_EQ(index, 1);
}

TEST_F(ShaderBuildTest, DefaultsStateValuesAndFallbackNamesComeFromTheStoredShader)
{
    SerializedShader stored;
    MakePlaceholderStoredShader(stored, "Self/Named", 1);
    stored.m_FallbackName = "Self/Named";
    // The type is left at its default, which ends up as a colour in the property sheet. The
    // reference is not used after the next emplace_back, since growing the list may move its
    // elements.
    SerializedProperty& tint = stored.m_PropInfo.m_Props.emplace_back();
    tint.m_Name = "_Tint";
    tint.m_DefValue[0] = 0.5f;
    SerializedProperty& odd = stored.m_PropInfo.m_Props.emplace_back();
    odd.m_Name = "_Odd";
    // A property with this type gets no entry in the default sheet, and the rest of the shader is
    // still built.
    odd.m_Type = 5;
    SerializedShaderState& state = PassOf(stored, 0, 0).m_State;
    state.zWrite = SerializedShaderFloatValue(1.0f);
    // The value 2 is stored together with a property name. The name wins: the built state holds 0
    // and the id of "_Cull", so the stored 2 does not reach the pass.
    state.culling.val = 2.0f;
    state.culling.name.Init("_Cull");
    state.stencilRef.name.Init("_Stencil");
    Shader* shader = CreateShaderFromStoredForm(stored);
    const RuntimeShader& form = *shader->GetParsedForm();
    EXPECT_TRUE(form.fallbackName.empty()) << "a fallback naming the shader itself would loop";
    const ShaderPropertySheet& defaults = *shader->GetDefaultProperties();
    EXPECT_TRUE(defaults.IsColor(PropertyIDFromName("_Tint")));
    EXPECT_FALSE(defaults.HasProperty(PropertyIDFromName("_Odd")));
    const Pass& pass = *form.GetSubShader(0).GetPass(0);
    EXPECT_EQ(pass.state.zWrite.value, 1.0f);
    EXPECT_EQ(pass.state.culling.value, 0.0f) << "a property-bound value is read at draw time";
    EXPECT_EQ(pass.state.culling.property.index, PropertyNameFromString("_Cull"));
    // Two state values are bound to properties, but the pass's name list holds only "_Stencil".
    // The "_Cull" binding is found in the state value itself.
    ASSERT_EQ(pass.propertyNames.size(), 1u);
    EXPECT_EQ(pass.propertyNames[0].index, PropertyNameFromString("_Stencil"));
}

TEST_F(ShaderBuildTest, AShaderWithNothingTheDeviceRunsSaysSoUnlessTold)
{
    const char* const kNotSupported = "Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)";
    // Both rounds must give a null shader. The flag affects the message alone, so the two rounds
    // differ only in whether the console has the text.
    for (bool disabled : {false, true})
    {
        SerializedShader stored;
        MakePlaceholderStoredShader(stored, "Needs/Caps", 1);
        stored.m_DisableNoSubshadersMessage = disabled;
        // Vertex and fragment programs both ask for a requirement the null device does not meet.
        // This leaves the single sub-shader unusable, and there is no fallback to take over.
        for (SerializedProgram* program : {&PassOf(stored, 0, 0).progVertex, &PassOf(stored, 0, 0).progFragment})
            program->m_SubPrograms[0].m_ShaderRequirements = 0x40000;
        ShaderDependencyList dependencies(kMemTempAlloc);
        ScopedConsoleCapture console;
        EXPECT_EQ(CreateRuntimeShader(stored, dependencies, false, nullptr), nullptr);
        const std::string text = console.Text();
        // The expected result flips with the flag: with false the text must be found, with true it
        // must be absent.
        EXPECT_EQ(text.find(std::string("ERROR: Shader ") + kNotSupported) != std::string::npos, !disabled) << text;
    }
}

TEST_F(ShaderBuildTest, AParsedShaderRecordsItsLayoutAndEachPassGetsTheSharedStateEntry)
{
    SerializedShader stored;
    MakePlaceholderStoredShader(stored, "Layout/Loaded", 1);
    // The copy is taken before the programs are changed, so the constant buffer declared next
    // belongs to the first sub-shader only.
    stored.m_SubShaders.push_back(stored.m_SubShaders[0]);
    SerializedProperty& color = stored.m_PropInfo.m_Props.emplace_back();
    color.m_Name = "_Color";
    SerializedProperty& texture = stored.m_PropInfo.m_Props.emplace_back();
    texture.m_Name = "_MainTex";
    texture.m_Type = kSerializedPropertyTexture;
    SerializedSubProgram& batched = PassOf(stored, 0, 0).progFragment.m_SubPrograms[0];
    batched.AddConstantBuffer("QuarnPerMaterial", 64);
    batched.AddConstantBufferBinding("QuarnPerMaterial", 3);
    // Added after the buffer, the colour becomes part of it at offset 0, as the one-entry layout
    // checked below shows. The texture is recorded separately and takes no room in the 64 bytes.
    batched.AddVectorParam("_Color", 0, 0, 0, 4);
    batched.AddTextureParam("_MainTex", 0, 0, false, 2);
    // The same parameter is added here with no constant buffer before it, so it stays loose. That
    // alone makes this sub-shader incompatible with batching.
    PassOf(stored, 1, 0).progFragment.m_SubPrograms[0].AddVectorParam("_Color", 0, 0, 0, 4);

    // The context exists only while this shader is created. Its global values are what the state
    // entry is built from, so the entry is already there when the passes are inspected after the
    // context has gone.
    CreateShaderPassContext();
    Shader* shader = CreateShaderFromStoredForm(stored);
    DestroyShaderPassContext();
    ASSERT_TRUE(shader->IsSupported());
    const RuntimeShader& form = *shader->GetParsedForm();
    ASSERT_EQ(form.GetSubShaderCount(), 2);
    EXPECT_EQ(form.GetSubShader(0).batchingIssue, kBatchingCompatible);
    EXPECT_EQ(form.GetSubShader(1).batchingIssue, kBatchingMaterialValueLoose);
    const ShaderConstantBufferLayout& layout = shader->GetConstantBufferLayout();
    // The shader-wide layout reports compatible although the second sub-shader does not, so the
    // two answers have to be read separately.
    EXPECT_TRUE(layout.batchingCompatible);
    EXPECT_EQ(layout.perMaterialBufferSize, 64);
    ASSERT_EQ(layout.perMaterialLayout.size(), 1u);
    EXPECT_EQ(layout.perMaterialLayout[0].name, PropertyNameFromString("_Color"));
    ASSERT_EQ(layout.materialTextureCount, 1u);
    EXPECT_EQ(layout.materialTextures[0].name, PropertyNameFromString("_MainTex"));

    const ShaderState& state = form.GetSubShader(0).GetPass(0)->state;
    ASSERT_EQ(state.stateObjectCache.size(), 1u) << "built with the pass from the global values";
    EXPECT_EQ(state.stateObjectCache[0].key, 0);
    EXPECT_NE(state.stateObjectCache[0].blend, nullptr);

    // The same stored form is built again, now without a context. The empty cache shows that the
    // context, not the stored data, decides whether the entry is made at load.
    Shader* withoutContext = CreateShaderFromStoredForm(stored);
    EXPECT_TRUE(withoutContext->GetParsedForm()->GetSubShader(0).GetPass(0)->state.stateObjectCache.empty())
        << "before graphics start-up the entry waits for the first draw";
}

TEST_F(ShaderBuildTest, LoadingTheErrorShaderHandsItsFormToPassApplicationUntilShutdown)
{
    Shader* error = LoadErrorShader();
    ASSERT_NE(error, nullptr);
    // Pass application must hold the very form that the defaults hold, not a second build of it.
    // The next check rules out both being null.
    EXPECT_EQ(GetErrorShaderRuntimeForm(), GetDefaultRuntimeShader());
    EXPECT_NE(GetErrorShaderRuntimeForm(), nullptr);
    // Cleaning up has to clear both pointers. If one stayed set, pass application could still
    // reach a form that the defaults had given up.
    CleanupShaderDefaults();
    EXPECT_EQ(GetErrorShaderRuntimeForm(), nullptr);
    EXPECT_EQ(GetDefaultRuntimeShader(), nullptr);
}
} // namespace ShaderBuildTests
