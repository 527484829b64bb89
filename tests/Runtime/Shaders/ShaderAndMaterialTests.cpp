// Interned property names, shader lookup by name, and materials: creation,
// copy-on-write property data, saved values, keywords and passes.
#include <gtest/gtest.h>
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/BuiltinShaderProperties.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "tests/Runtime/Shaders/ShaderTestSupport.h"
#include "tests/Support/LogCapture.h"

// An index of -1 means no property; a null pointer and the reserved text "<noninit>" both give it,
// so callers can test one value.
TEST_F(ShaderObjectsTest, PropertyNamesCountFromZeroAndKeepTheirIds)
{
    EXPECT_EQ(Id(nullptr).index, -1);
    EXPECT_EQ(Id("<noninit>").index, -1);
    // Table ids count up from 0, one per new name.
    const ShaderPropertyID first = Id("_NamesTestFirst");
    EXPECT_GE(first.index, 0);
    // The exact step of one holds only while both names are new to the table and nothing interns
    // another name between the two calls. Interning either name elsewhere in the same process
    // beforehand would break this line.
    EXPECT_EQ(Id("_NamesTestSecond").index, first.index + 1);
    const ShaderPropertyID color = Id("_Color");
    EXPECT_EQ(Id("_Color"), color);
    EXPECT_STREQ(PropertyNameFromID(color), "_Color");
    // Built-in names keep their table ids, top bits 01.
    EXPECT_EQ(Id("quarn_SHAr").index, 0x40000000 | 68);
    // 0x40000000 | 74 is 0x4000004A, still positive as a signed 32-bit value, so a built-in id
    // can't be mistaken for -1 and lies far above the ids counted up from 0.
    EXPECT_EQ(Id("quarn_SHC").index, 0x40000000 | 74);
}

TEST_F(ShaderObjectsTest, FindTakesOldNamesCaseSensitively)
{
    // Only the current names are registered here. "Diffuse" and "RenderFX/Skybox" are found
    // because the lookup translates old names to current ones first.
    Shader* legacy = CreateRuntimeShader("Legacy Shaders/Diffuse", 1);
    Shader* skybox = CreateRuntimeShader("Skybox/6 Sided", 1);
    EXPECT_EQ(m_Mapper->FindShader("Diffuse"), legacy);
    // A leading space doesn't stop the translation, whereas a change of case does: "diffuse"
    // matches neither an old name nor a registered one.
    EXPECT_EQ(m_Mapper->FindShader(" Diffuse"), legacy);
    EXPECT_EQ(m_Mapper->FindShader("RenderFX/Skybox"), skybox);
    EXPECT_EQ(m_Mapper->FindShader("diffuse"), nullptr);
    EXPECT_EQ(m_Mapper->FindShader("Legacy Shaders/Diffuse"), legacy);
    // The translation is a static function on names alone, so it answers for shaders this test
    // never creates.
    EXPECT_STREQ(ScriptMapper::FindCurrentShaderName("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass"),
                 "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass");
    EXPECT_STREQ(ScriptMapper::FindCurrentShaderName("Transparent/Cutout/Bumped Diffuse"),
                 "Legacy Shaders/Transparent/Cutout/Bumped Diffuse");
}

TEST_F(ShaderObjectsTest, FindSkipsALaterShaderWithAllHiddenFlags)
{
    Shader* first = CreateRuntimeShader("Twin", 1);
    Shader* hidden = NewRegisteredObject<Shader>();
    hidden->SetName("Twin");
    // 61 is 60 plus the lowest bit. A shader with 61 is left out of the lookup, while one with 60,
    // used below, can still be found.
    hidden->SetHideFlags(61);
    hidden->AwakeFromLoad(0);
    EXPECT_EQ(m_Mapper->FindShader("Twin"), first);

    // Entries of one name count in instance id order, and run-time ids
    // count down: a shader made later is an earlier entry.
    Shader* partly = NewRegisteredObject<Shader>();
    partly->SetName("Twin");
    partly->SetHideFlags(60);
    partly->AwakeFromLoad(0);
    ASSERT_LT(partly->GetInstanceID(), first->GetInstanceID());
    EXPECT_EQ(m_Mapper->FindShader("Twin"), first);

    DestroySingleObject(first);
    // By id the order was partly, hidden, first. With first gone, hidden comes after partly and
    // would win as the later entry, but its flags of 61 rule it out, so the lookup falls back to
    // partly.
    EXPECT_EQ(m_Mapper->FindShader("Twin"), partly) << "a destroyed shader is skipped";
}

TEST_F(ShaderObjectsTest, ErrorShaderIsAOnePassRuntimeShaderKeptAcrossCalls)
{
    Shader* error = LoadErrorShader();
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->GetName(), "Internal-ErrorShader.shader");
    EXPECT_EQ(error->GetPassCount(), 1);
    EXPECT_EQ(LoadErrorShader(), error);
    // The error shader has a pass to draw with and still reports itself unsupported, so a pass
    // count above zero doesn't imply support.
    EXPECT_FALSE(Shader::IsSupported(*error));
    Material* fallback = GetDefaultMaterial();
    ASSERT_NE(fallback, nullptr);
    // GetShader returns the raw reference, which may be null; GetShaderOrDefault puts the error
    // shader in its place. Code that must tell "none assigned" from "assigned" needs the first.
    EXPECT_EQ(fallback->GetShader(), nullptr) << "no shader of its own";
    EXPECT_EQ(fallback->GetShaderOrDefault(), error);
    EXPECT_EQ(fallback->GetHideFlags(), 61u);
}

TEST_F(ShaderObjectsTest, CopiesTakeTheirOwnDataAndHeldDataIsCopiedOnWrite)
{
    Shader* shader = CreateRuntimeShader("Lit", 2);
    Material* source = Material::CreateMaterial(shader, 0);
    source->SetFloat(Id("_Glossiness"), 0.5f);
    Material* copy = Material::CreateMaterial(*source, 0);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->GetShader(), shader);
    // The source was never given a name: it took the shader's, and the copy carries it on.
    EXPECT_STREQ(copy->GetName(), "Lit");
    EXPECT_FALSE(copy->IsSharedDataShared());

    // A holder (a render job) keeps reading what it took.
    SharedMaterialData* held = source->AcquireSharedData();
    EXPECT_TRUE(source->IsSharedDataShared());
    // The write finds a second holder, so the material moves to a block of its own before storing
    // 0.25. The held block keeps 0.5, and the material's new block has no other holder, which is
    // why IsSharedDataShared turns false.
    source->SetFloat(Id("_Glossiness"), 0.25f);
    EXPECT_FALSE(source->IsSharedDataShared());
    EXPECT_FLOAT_EQ(*held->properties.FindFloat(Id("_Glossiness")), 0.5f);
    EXPECT_FLOAT_EQ(source->GetFloat(Id("_Glossiness")), 0.25f);
    // Balances AcquireSharedData. The material has already left this block, so the test must give
    // up its own reference.
    held->Release();
}

TEST_F(ShaderObjectsTest, SettersOverwriteSavedValuesButNeverAddThem)
{
    Material* material = Material::CreateMaterial(CreateRuntimeShader("Lit", 1), 0);
    // Only this call creates a saved entry. SetColor then updates "_Color" in both places, but
    // "_Tint" has no saved entry and reaches just the live sheet.
    material->AddSavedColor(Id("_Color"), Vector4f(1, 1, 1, 1));
    material->SetColor(Id("_Color"), Vector4f(0.5f, 0.5f, 0.5f, 1));
    material->SetColor(Id("_Tint"), Vector4f(0.25f, 0, 0, 1));
    ASSERT_NE(material->FindSavedColor(Id("_Color")), nullptr);
    EXPECT_EQ(*material->FindSavedColor(Id("_Color")), Vector4f(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(material->FindSavedColor(Id("_Tint")), nullptr);
    EXPECT_EQ(material->GetColor(Id("_Tint")), Vector4f(0.25f, 0, 0, 1)) << "the live sheet holds it";
    EXPECT_TRUE(material->HasProperty(Id("_Tint")));
    // A default-constructed id names no property, so the query must answer false rather than look
    // anything up.
    EXPECT_FALSE(material->HasProperty(ShaderPropertyID{}));
}

TEST_F(ShaderObjectsTest, MissingPropertiesLogUnlessTheShaderIsTheErrorShader)
{
    Material* lit = Material::CreateMaterial(CreateRuntimeShader("Lit", 1), 0);
    Material* broken = Material::CreateMaterial(LoadErrorShader(), 0);
    // Capture starts after both materials exist, so messages from creating them can't enter the
    // counts.
    ScopedLogCapture capture;
    EXPECT_EQ(broken->GetColor(Id("_Missing")), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(broken->GetTexture(Id("_Missing")), nullptr);
    // Checked before the lit material is queried, because both materials share this capture. The
    // zero colour and null texture come back either way; the shader decides only whether a message
    // is logged.
    EXPECT_EQ(capture.Count(), 0u);

    EXPECT_EQ(lit->GetColor(Id("_Missing")), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(lit->GetTexture(Id("_Missing")), nullptr);
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message, "Material doesn't have a color property '_Missing'");
    EXPECT_EQ(capture.Entry(0).instanceID, lit->GetInstanceID());
    EXPECT_EQ(capture.Entry(1).message, "Material doesn't have a texture property '_Missing'");
}

TEST_F(ShaderObjectsTest, KeywordsChangeOnlyOnARealChange)
{
    SerializedShader stored;
    MakePlaceholderStoredShader(stored, "Lit", 1);
    // Both stages get a second sub-program, copied from the first and marked with _EMISSION, so
    // the shader has variants with and without the keyword.
    for (SerializedProgram* program : {&stored.m_SubShaders[0].m_Passes[0].progVertex, &stored.m_SubShaders[0].m_Passes[0].progFragment})
        program->m_SubPrograms.emplace_back(program->m_SubPrograms[0]).m_KeywordSet.Enable(FindGlobalKeywordIndex("_EMISSION"));
    Shader* shader = CreateShaderFromStoredForm(stored);
    Material* material = Material::CreateMaterial(shader, 0);

    material->EnableKeyword("_EMISSION");
    material->EnableKeyword("_EMISSION");
    EXPECT_EQ(material->GetShaderKeywords(), "_EMISSION");
    // Read just before FOG_ON is enabled: a new keyword takes the current count as its index, so
    // any keyword created in between would shift it.
    const int32_t firstNew = static_cast<int32_t>(GetGlobalKeywordCount());
    material->EnableKeyword("FOG_ON");
    // 'F' is 0x46 and '_' is 0x5F, so FOG_ON comes first although it was enabled last.
    EXPECT_EQ(material->GetShaderKeywords(), "FOG_ON _EMISSION") << "sorted byte-wise";
    EXPECT_EQ(FindGlobalKeywordIndex("FOG_ON"), firstNew) << "created in the global map after the keywords it held";
    EXPECT_TRUE(material->IsKeywordEnabled("_EMISSION"));
    material->DisableKeyword("_EMISSION");
    EXPECT_EQ(material->GetShaderKeywords(), "FOG_ON");
    EXPECT_FALSE(material->IsKeywordEnabled("_EMISSION"));
}

TEST_F(ShaderObjectsTest, MaterialWithoutShaderUsesTheErrorShadersPasses)
{
    Material* material = NewRegisteredObject<Material>();
    // The count of 1 comes from the error shader's single pass. Pass 0 can therefore be set, and
    // pass 1 is out of range and gives -1.
    EXPECT_EQ(material->GetPassCount(), 1);
    EXPECT_EQ(material->SetPassInShader(0, 0), 0);
    EXPECT_EQ(material->SetPassInShader(1, 0), -1);
    // Without a shader keywords change nothing.
    material->EnableKeyword("ANY");
    EXPECT_EQ(material->GetShaderKeywords(), "");
}

TEST_F(ShaderObjectsTest, TheImmediateModePassIsSetUpOnTheDeviceForTheDrawsThatFollow)
{
    GfxDeviceNull device;
    // The device is installed before the pass context and the shader are made, and the teardown
    // runs in reverse. The device lives on this stack frame, so the global pointer must be cleared
    // before the test returns.
    SetGfxDevice(&device);
    CreateShaderPassContext();
    Shader* shader = CreateRuntimeShader("Immediate/Quad", 1);
    Material* material = Material::CreateMaterial(shader, 0);
    // The baseline: creating the shader and material binds nothing, so the later true result comes
    // from SetPassInShader.
    EXPECT_FALSE(device.IsShaderActive(kShaderFragment));
    EXPECT_GE(material->SetPassInShader(0, 0), 0);
    EXPECT_TRUE(device.IsShaderActive(kShaderFragment)) << "GL.End finds the pass's programs bound";
    EXPECT_EQ(material->SetPassInShader(1, 0), -1);
    // The programs made on the device go with it.
    DestroySingleObject(material);
    DestroySingleObject(shader);
    DestroyShaderPassContext();
    SetGfxDevice(nullptr);
}

TEST_F(ShaderObjectsTest, ComputeShaderFindsKernelsFrontToBack)
{
    ComputeShader* compute = NewRegisteredObject<ComputeShader>();
    compute->AddKernel("CSMain");
    compute->AddKernel("Blur");
    // Duplicate names are accepted and take an index of their own. The search stops at the first
    // match, so this third kernel can't be reached by name.
    compute->AddKernel("CSMain");
    EXPECT_EQ(compute->FindKernel(Id("CSMain")), 0);
    EXPECT_EQ(compute->FindKernel(Id("Blur")), 1);
    ScopedLogCapture capture;
    EXPECT_EQ(compute->FindKernel(Id("Sharpen")), -1);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Kernel 'Sharpen' not found");
    EXPECT_EQ(capture.Entry(0).instanceID, compute->GetInstanceID());
}

TEST_F(ShaderObjectsTest, ColoursAreKeptLinearInALinearColourSpace)
{
    PlayerSettings* settings = NewRegisteredObject<PlayerSettings>();
    settings->m_ActiveColorSpace = 1;
    // The sheet reads the colour space through the registered manager, so this must come before
    // the first colour is stored.
    SetManagerAtIndex(kManagerPlayerSettings, settings);
    ShaderPropertySheet sheet;
    const ShaderPropertyID tint = Id("_Tint");
    // The entry is created and flagged before the real value is written, since conversion happens
    // when a flagged vector is set. Zero is the same in both colour spaces.
    sheet.SetVector(tint, Vector4f(0, 0, 0, 0));
    sheet.SetColorFlag(tint, true);
    sheet.SetVector(tint, Vector4f(0.5f, 1.0f, 0.0f, 0.5f));
    const Vector4f& stored = *sheet.FindVector(tint);
    // The sRGB curve gives ((0.5 + 0.055) / 1.055)^2.4, about 0.2140. The end points 0 and 1 map
    // to themselves, and GetColor below applies the inverse to return 0.5.
    EXPECT_NEAR(stored.x, 0.2140f, 1e-4f);
    EXPECT_EQ(stored.y, 1.0f);
    EXPECT_EQ(stored.w, 0.5f) << "alpha stays";
    Vector4f color;
    ASSERT_TRUE(sheet.GetColor(tint, color));
    EXPECT_NEAR(color.x, 0.5f, 1e-4f);

    const ShaderPropertyID plain = Id("_Plain");
    sheet.SetVector(plain, Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(sheet.FindVector(plain)->x, 0.5f) << "not a colour";
}
