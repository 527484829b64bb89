// Materials: how live values are decided, setters and getters, per-renderer
// instances, keywords and tags, shared data readiness and copy-on-write
// between threads, the content hash, the stored form and default materials.
#include <gtest/gtest.h>
#include <atomic>
#include <climits>
#include <cmath>
#include <functional>
#include <thread>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Runtime/Shaders/ShaderTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace MaterialTests
{
// Supplies two kinds of shader: one whose properties serve as plain values, and one whose property
// feeds the pass state and so matters to the shared data's hashes.
class MaterialTest : public ShaderObjectsTest
{
protected:
    // Declares a float, a colour and a texture. Several tests count on these names, and on 0.5 as
    // the default of _Gloss.
    static Shader* Declaring()
    {
        return CreateShaderDeclaring("Surface", {DeclaredProperty{"_Gloss", 3, {0.5f, 0, 1, 0}}, DeclaredProperty{"_Color", 0, {1, 1, 1, 1}},
                                                 DeclaredProperty{"_MainTex", 4, {}}});
    }
    // A shader whose depth writes read "_ZWrite".
    static Shader* ReadingZWrite()
    {
        SerializedShader stored;
        MakePlaceholderStoredShader(stored, "DepthFromProperty", 1);
        // Binds the depth-write state to a property name in place of a fixed value; this is what
        // makes a later SetFloat on "_ZWrite" a change of pass state.
        stored.m_SubShaders[0].m_Passes[0].m_State.zWrite.name.Init("_ZWrite");
        SerializedProperty& property = stored.m_PropInfo.m_Props.emplace_back();
        property.m_Name = "_ZWrite";
        property.m_Type = 2;
        property.m_DefValue[0] = 1.0f;
        return CreateShaderFromStoredForm(stored);
    }
};

// Walks one material through the sources of a live value: the shader's default, a saved value over
// it, then setters. The sheet holds the live values; the saved values survive a change of shader
// and are used to rebuild it.
TEST_F(MaterialTest, LiveValuesComeFromDefaultsSavedValuesAndSetters)
{
    // Without a shader the material holds the error shader's properties.
    Material* bare = CreateMaterialObject(4);
    const ShaderPropertySheet* errorDefaults = LoadErrorShader()->GetDefaultProperties();
    ASSERT_NE(errorDefaults, nullptr);
    EXPECT_EQ(bare->GetProperties().GetPropertyCount(), errorDefaults->GetPropertyCount());
    {
        ScopedLogCapture capture;
        EXPECT_EQ(bare->GetFloat(Id("_Unknown")), 0.0f);
        EXPECT_EQ(capture.Count(), 0u) << "no shader: silent";
    }

    Shader* shader = Declaring();
    Material* material = NewRegisteredObject<Material>();
    // The shader and the saved values are put in before AwakeFromLoad, as loading would do;
    // awakening then merges them into the sheet.
    material->SetShader(shader);
    material->AddSavedFloat(Id("_Gloss"), 0.25f);
    material->AddSavedFloat(Id("_NotDeclared"), 9.0f);
    material->AwakeFromLoad(0);
    EXPECT_FLOAT_EQ(material->GetFloat(Id("_Gloss")), 0.25f) << "a saved value beats the default";
    EXPECT_FALSE(material->HasProperty(Id("_NotDeclared"))) << "saved values of undeclared names stay saved";
    ASSERT_NE(material->FindSavedColor(Id("_Color")), nullptr) << "the saved values gain the shader's";

    // An undeclared name reaches the sheet, never the saved values, and goes with the shader.
    material->SetFloat(Id("_Extra"), 3.0f);
    EXPECT_FLOAT_EQ(material->GetFloat(Id("_Extra")), 3.0f);
    EXPECT_EQ(material->FindSavedFloat(Id("_Extra")), nullptr);
    material->SetFloat(Id("_Gloss"), 0.75f);
    EXPECT_FLOAT_EQ(*material->FindSavedFloat(Id("_Gloss")), 0.75f) << "an existing saved entry follows";
    // Assigning even the same shader rebuilds the sheet from the defaults and saved values: _Extra
    // has no saved entry and vanishes, while _Gloss comes back as 0.75.
    material->SetShader(shader);
    EXPECT_FALSE(material->HasProperty(Id("_Extra")));
    EXPECT_FLOAT_EQ(material->GetFloat(Id("_Gloss")), 0.75f);
}

// Gives a shader a fixed texture by editing its stored bytes: write a shader without one, check
// the known tail, replace it with one entry, and read the result into a second shader. The
// material then saves a different texture under the same name, which must lose.
TEST_F(MaterialTest, ATextureTheShaderFixesBeatsTheSavedOne)
{
    SerializedShader form;
    MakePlaceholderStoredShader(form, "Fixed", 1);
    SerializedProperty& property = form.m_PropInfo.m_Props.emplace_back();
    property.m_Name = "_MainTex";
    property.m_Type = 4;
    property.m_DefTexture.m_TexDim = 2;
    Shader* stored = NewRegisteredObject<Shader>();
    stored->SetName("Fixed");
    stored->SetStoredForm(form);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToBytes(*stored, bytes, 0));
    // The stored form ends with the fixed textures (none) and the baked flag.
    const uint8_t kTail[] = {0, 0, 0, 0, 1, 0, 0, 0};
    ASSERT_GE(bytes.size(), sizeof(kTail));
    // Guards the edit below: if the end of the stored form ever changes, the test stops here and
    // does not patch the wrong bytes.
    ASSERT_EQ(std::memcmp(bytes.data() + bytes.size() - sizeof(kTail), kTail, sizeof(kTail)), 0);
    Texture2D* fixed = NewRegisteredObject<Texture2D>();
    StoredBytes entry;
    // In order: a count of 1, the name, the texture reference as an int32 id and an int64 0, and
    // the baked flag again, since cutting the tail removes that too.
    entry.Put<int32_t>(1).PutString("_MainTex").Put<int32_t>(fixed->GetInstanceID()).Put<int64_t>(0).Put<int32_t>(1);
    bytes.resize(bytes.size() - sizeof(kTail));
    for (uint8_t byte : entry.Bytes())
        bytes.push_back(byte);
    Shader* shader = NewRegisteredObject<Shader>();
    ASSERT_TRUE(ReadObjectFromBytes(*shader, bytes, 0));
    // Reading only fills the stored fields; awakening comes before the shader is used by a
    // material.
    shader->AwakeFromLoad(0);
    ASSERT_EQ(shader->GetNonModifiableTextures().entries.size(), 1u);

    Texture2D* saved = NewRegisteredObject<Texture2D>();
    Material* material = NewRegisteredObject<Material>();
    material->SetShader(shader);
    material->AddSavedTexture(Id("_MainTex"), saved->GetInstanceID());
    material->AwakeFromLoad(0);
    // Two places must agree: the live sheet carries the fixed texture's id, and GetTexture returns
    // the same object although another was saved.
    EXPECT_EQ(material->GetProperties().FindTextureValue(Id("_MainTex"))->textureID, int32_t(fixed->GetTextureID()));
    EXPECT_EQ(material->GetTexture(Id("_MainTex")), fixed) << "the saved entry follows";
}

// Setting converts from sRGB to linear and getting converts back. For red, ((0.5 + 0.055) / 1.055)
// ^ 2.4 is about 0.2140; alpha is never converted and stays 0.5.
TEST_F(MaterialTest, ColoursAreStoredLinearAndReadAsSet)
{
    PlayerSettings* settings = NewRegisteredObject<PlayerSettings>();
    // The colour space must be active before SetColor, because the conversion happens when the
    // value is stored.
    settings->m_ActiveColorSpace = 1;
    SetManagerAtIndex(kManagerPlayerSettings, settings);
    Material* material = Material::CreateMaterial(Declaring(), 0);
    material->SetColor(Id("_Color"), Vector4f(0.5f, 0.25f, 1.0f, 0.5f));
    const Vector4f* stored = material->GetProperties().FindVector(Id("_Color"));
    ASSERT_NE(stored, nullptr);
    EXPECT_NEAR(stored->x, 0.2140f, 1e-4f);
    EXPECT_EQ(stored->w, 0.5f);
    const Vector4f read = material->GetColor(Id("_Color"));
    EXPECT_NEAR(read.x, 0.5f, 1e-5f);
    EXPECT_NEAR(read.y, 0.25f, 1e-5f);
}

// Clearing a texture touches what describes the texture, its id and texel size, but not what the
// user set for it, its scale and offset.
TEST_F(MaterialTest, ANullTextureClearsTheIdAndTexelSizeButKeepsScaleOffset)
{
    Material* material = Material::CreateMaterial(Declaring(), 0);
    material->SetTextureScaleAndOffset(Id("_MainTex"), 2.0f, 2.0f, 0.5f, 0.5f);
    material->SetTexture(Id("_MainTex"), nullptr);
    const ShaderPropertySheet& sheet = material->GetProperties();
    const ShaderTextureProperty* texture = sheet.FindTextureValue(Id("_MainTex"));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->textureID, 0);
    // Without a texture the size vector goes to ones, so a shader that reads it still gets finite
    // values.
    EXPECT_EQ(*sheet.FindVector(Id("_MainTex_TexelSize")), Vector4f(1, 1, 1, 1));
    // The companion vector packs scale into x and y and offset into z and w, hence 2, 2, 0.5, 0.5.
    EXPECT_EQ(*sheet.FindVector(Id("_MainTex_ST")), Vector4f(2, 2, 0.5f, 0.5f));
    EXPECT_EQ(material->GetSavedProperties().m_TexEnvs.Find(Id("_MainTex"))->m_Scale, Vector2f(2, 2));
}

// With a usable shader, asking for an unknown name returns zero or null and logs one message. The
// wording depends on the kind asked for, and the entry carries the material's id.
TEST_F(MaterialTest, AbsentPropertiesOfASupportedShaderAreReported)
{
    Material* material = Material::CreateMaterial(Declaring(), 0);
    struct Case
    {
        std::function<void()> get;
        const char* message;
    };
    const Case cases[] = {
        {[&] { EXPECT_EQ(material->GetFloat(Id("_Absent")), 0.0f); }, "Material doesn't have a float or range property '_Absent'"},
        {[&] { EXPECT_EQ(material->GetColor(Id("_Absent")), Vector4f(0, 0, 0, 0)); }, "Material doesn't have a color property '_Absent'"},
        {[&] { EXPECT_EQ(material->GetTexture(Id("_Absent")), nullptr); }, "Material doesn't have a texture property '_Absent'"},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case keeps the count at one message and Entry(0) at the message
        // of this case.
        ScopedLogCapture capture;
        c.get();
        ASSERT_EQ(capture.Count(), 1u) << c.message;
        EXPECT_EQ(capture.Entry(0).message, c.message);
        EXPECT_EQ(capture.Entry(0).instanceID, material->GetInstanceID());
    }
}

TEST_F(MaterialTest, FloatsReadAsIntegersSaturate)
{
    Material* material = Material::CreateMaterial(Declaring(), 0);
    const struct
    {
        float value;
        int32_t expected;
    } cases[] = {{2.75f, 2}, {-2.75f, -2}, {3.0e9f, INT_MAX}, {-3.0e9f, INT_MIN}, {NAN, 0}, {INFINITY, INT_MAX}};
    for (const auto& c : cases)
    {
        material->SetFloat(Id("_Gloss"), c.value);
        EXPECT_EQ(material->GetInt(Id("_Gloss")), c.expected) << c.value;
    }
}

// The first request clones the source and records the renderer as owner; a second request with
// that clone sees the matching owner and returns it unchanged instead of cloning again.
TEST_F(MaterialTest, ARendererGetsOneInstanceOfItsOwn)
{
    // Play mode comes first, because the same call outside it logs an error, as the second half
    // shows.
    SetIsWorldPlaying(true);
    Material* source = Material::CreateMaterial(Declaring(), 0);
    source->SetName("Rock");
    LineRenderer* renderer = NewRegisteredObject<LineRenderer>();
    Material* instance = Material::GetInstantiatedMaterial(source, *renderer, 0);
    ASSERT_NE(instance, source);
    EXPECT_STREQ(instance->GetName(), "Rock (Instance)");
    EXPECT_EQ(instance->GetOwnerRendererID(), renderer->GetInstanceID());
    EXPECT_EQ(Material::GetInstantiatedMaterial(instance, *renderer, 0), instance);
    instance->SetFloat(Id("_Gloss"), 0.9f);
    // The source keeps its default after the write to the clone, so the two do not share values.
    EXPECT_FLOAT_EQ(source->GetFloat(Id("_Gloss")), 0.5f);

    // Outside play mode the instance is made after an error, unless suppressed.
    SetIsWorldPlaying(false);
    // A second renderer owns nothing yet, so the calls below have to make an instance and cannot
    // return the earlier one.
    LineRenderer* editing = NewRegisteredObject<LineRenderer>();
    ScopedLogCapture capture;
    // A last argument of 1 suppresses the error and 0 allows it. The suppressed call comes first,
    // so the capture count goes from 0 to exactly 1.
    EXPECT_NE(Material::GetInstantiatedMaterial(source, *editing, 1), nullptr);
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_NE(Material::GetInstantiatedMaterial(source, *editing, 0), nullptr);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message,
              "Instantiating material due to calling renderer.material during edit mode. This will leak materials into the scene. You "
              "most likely want to use renderer.sharedMaterial instead.");
    // The error points at the renderer that caused the instance, not at the material.
    EXPECT_EQ(capture.Entry(0).instanceID, editing->GetInstanceID());
}

// Keywords are enabled out of order to show that the string is sorted by name, not by time of
// enabling.
TEST_F(MaterialTest, KeywordStringsAreSortedAndTagsFollowTheShader)
{
    Material* material = Material::CreateMaterial(Declaring(), 0);
    material->EnableKeyword("SPOT");
    material->EnableKeyword("FOG_EXP");
    material->EnableKeyword("POINT");
    EXPECT_EQ(material->GetShaderKeywords(), "FOG_EXP POINT SPOT");
    // Disabling a keyword that was never enabled must leave the string as it was.
    material->DisableKeyword("DIRECTIONAL");
    EXPECT_EQ(material->GetShaderKeywords(), "FOG_EXP POINT SPOT");

    material->SetTag("RenderType", "Opaque");
    EXPECT_EQ(material->GetTag("RenderType"), "Opaque");
    material->SetTag("RenderType", "");
    EXPECT_EQ(material->GetTag("RenderType"), "");
    material->SetTag("RenderType", "Transparent");
    material->SetCustomRenderQueue(3000);
    // Assigning a shader, even the current one, drops the tag and the queue set on the material;
    // the queue goes from 3000 back to -1.
    material->SetShader(material->GetShader());
    EXPECT_EQ(material->GetTag("RenderType"), "");
    EXPECT_EQ(material->GetCustomRenderQueue(), -1);
}

// The shared data carries hashes that go stale when a value read by the pass state, or a keyword,
// changes. AcquireSharedDataIfReady refuses stale data with null; AcquireSharedData brings it up
// to date first. Both return a counted reference that the caller must release.
TEST_F(MaterialTest, SharedDataIsReadyUnlessAHashedValueOrKeywordChanged)
{
    Material* material = Material::CreateMaterial(ReadingZWrite(), 0);
    EXPECT_TRUE(material->IsSharedDataReady());
    material->SetFloat(Id("_UnreadByState"), 1.0f);
    EXPECT_TRUE(material->IsSharedDataReady()) << "no pass state reads it";
    material->SetFloat(Id("_ZWrite"), 0.0f);
    EXPECT_FALSE(material->IsSharedDataReady());
    EXPECT_EQ(material->AcquireSharedDataIfReady(), nullptr);

    SharedMaterialData* acquired = material->AcquireSharedData();
    ASSERT_NE(acquired, nullptr);
    acquired->Release();
    material->EnableKeyword("FOG_LINEAR");
    EXPECT_EQ(material->AcquireSharedDataIfReady(), nullptr) << "a keyword change outdates the hashes";
    // Taken and released at once: the call matters for its side effect of refreshing the hashes,
    // without which the next line would get null.
    material->AcquireSharedData()->Release();
    SharedMaterialData* ready = material->AcquireSharedDataIfReady();
    ASSERT_NE(ready, nullptr);
    // One reference belongs to the material and one to this caller.
    EXPECT_EQ(ready->GetRefCount(), 2);
    ready->Release();
}

// Each change is applied on top of the earlier ones. The hash is taken twice before it, so a
// difference afterwards comes from the change and not from an unstable hash.
TEST_F(MaterialTest, TheContentHashFollowsWhatAffectsDrawing)
{
    Material* material = Material::CreateMaterial(Declaring(), 0);
    const std::function<void()> changes[] = {
        [&] { material->SetCustomRenderQueue(2500); },
        [&] { material->EnableKeyword("FOG_EXP2"); },
        [&] { material->SetTag("Queue", "Overlay"); },
        [&] { material->SetFloat(Id("_Gloss"), 0.125f); },
        [&] { material->SetShaderPassEnabled("ShadowCaster", false); },
    };
    for (const std::function<void()>& change : changes)
    {
        const uint32_t before = material->ComputeContentHash();
        EXPECT_EQ(material->ComputeContentHash(), before);
        change();
        EXPECT_NE(material->ComputeContentHash(), before);
    }
    const uint32_t settled = material->ComputeContentHash();
    material->SetFloat(Id("_UnsavedName"), 4.0f);
    EXPECT_EQ(material->ComputeContentHash(), settled) << "a value without a saved entry is not stored";
}

// Writes a material with one setting of each kind and reads it into an empty one. The final hash
// comparison also covers what is not checked field by field.
TEST_F(MaterialTest, TheStoredFormKeepsTagsAndDisabledPasses)
{
    Shader* shader = Declaring();
    Material* stored = Material::CreateMaterial(shader, 0);
    stored->SetTag("RenderType", "Opaque");
    stored->SetShaderPassEnabled("ShadowCaster", false);
    stored->EnableKeyword("FOG_EXP");
    stored->SetFloat(Id("_Gloss"), 0.125f);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToBytes(*stored, bytes, 0));

    Material* read = NewRegisteredObject<Material>();
    ASSERT_TRUE(ReadObjectFromBytes(*read, bytes, 0));
    // The sheet behind GetFloat is built here from the shader and the values just read.
    read->AwakeFromLoad(0);
    EXPECT_EQ(read->GetShader(), shader);
    EXPECT_EQ(read->GetTag("RenderType"), "Opaque");
    EXPECT_FALSE(read->GetShaderPassEnabled("ShadowCaster"));
    // Only disabled passes are stored, so a pass that is not listed counts as enabled.
    EXPECT_TRUE(read->GetShaderPassEnabled("ForwardBase"));
    EXPECT_EQ(read->GetShaderKeywords(), "FOG_EXP");
    EXPECT_FLOAT_EQ(read->GetFloat(Id("_Gloss")), 0.125f);
    EXPECT_EQ(read->ComputeContentHash(), stored->ComputeContentHash());
}

// Pins the names, types and order of the stored fields. The order is the byte order of the data,
// so moving or renaming a field here means that existing data needs a new version.
TEST_F(MaterialTest, TheTypeTreeHasTheStoredLayout)
{
    Material* material = Material::CreateMaterial(Declaring(), 0);
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(GenerateTypeTree(material, 0, tree));
    EXPECT_EQ(tree.Root().GetNode().m_Version, 6);
    std::vector<std::string> fields;
    TypeTreeIterator saved;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
    {
        fields.push_back(std::string(child.Name()) + ":" + child.Type());
        // The iterator is kept so that the children of the saved values can be walked after the
        // outer list has been checked.
        if (std::string(child.Name()) == "m_SavedProperties")
            saved = child;
    }
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Name:string", "m_Shader:PPtr<Shader>", "m_ShaderKeywords:string",
                                                "m_LightmapFlags:unsigned int", "m_EnableInstancingVariants:bool", "m_DoubleSidedGI:bool",
                                                "m_CustomRenderQueue:int", "stringTagMap:map", "disabledShaderPasses:vector",
                                                "m_SavedProperties:QuarnPropertySheet"}));
    ASSERT_FALSE(saved.IsNull());
    // Version 3 is the form whose map keys are plain strings; up to version 2 they were records.
    EXPECT_EQ(saved.GetNode().m_Version, 3);
    std::vector<std::string> maps;
    for (TypeTreeIterator child = saved.Children(); !child.IsNull(); child = child.Next())
        maps.push_back(std::string(child.Name()) + ":" + child.Type());
    EXPECT_EQ(maps, (std::vector<std::string>{"m_TexEnvs:map", "m_Floats:map", "m_Colors:map"}));
}

TEST_F(MaterialTest, OlderDataWithoutTagsOrPassesReadsThemEmpty)
{
    Material* read = NewRegisteredObject<Material>();
    // Filled with old state first, so the test shows that missing fields are reset and not merely
    // left at their defaults.
    read->SetTag("RenderType", "Stale");
    read->SetShaderPassEnabled("Always", false);
    StoredTreeBuilder tree;
    // A version 5 layout with just two fields, the keyword string and the queue. The bytes below
    // hold these two values in the same order.
    tree.Open("Base", "Material", false, 5);
    tree.String("m_ShaderKeywords");
    tree.Leaf("m_CustomRenderQueue", "int", 4);
    tree.Close();
    StoredBytes bytes;
    bytes.PutString("FOG_EXP").Put<int32_t>(2450);
    StoredLayoutReader layout(tree, bytes);
    read->VirtualTransfer(layout.Reader());
    EXPECT_FALSE(layout.Reader().IsOutOfBounds());
    EXPECT_EQ(read->GetShaderKeywords(), "FOG_EXP");
    EXPECT_EQ(read->GetCustomRenderQueue(), 2450);
    EXPECT_EQ(read->GetTag("RenderType"), "");
    EXPECT_TRUE(read->GetShaderPassEnabled("Always"));
}

// The shared data caches a shader pointer, which would dangle once the shader is destroyed. The
// next acquire must notice this and put in the error shader.
TEST_F(MaterialTest, AMaterialOfADestroyedShaderDrawsWithTheErrorShader)
{
    Shader* error = LoadErrorShader();
    Shader* shader = Declaring();
    Material* material = Material::CreateMaterial(shader, 0);
    SharedMaterialData* before = material->AcquireSharedData();
    EXPECT_EQ(before->shader, shader);
    // Released before the shader goes, so the second acquire starts with no outside reference to
    // the old data.
    before->Release();
    DestroySingleObject(shader);
    SharedMaterialData* after = material->AcquireSharedData();
    EXPECT_EQ(after->shader, error);
    after->Release();
    EXPECT_EQ(material->GetPassCount(), 1);
}

// Expects the shader's id first and then the saved textures. _Detail has id 0, a null reference,
// and must not be reported.
TEST_F(MaterialTest, ReferencesAreTheShaderAndTheSavedTextures)
{
    Shader* shader = Declaring();
    Material* material = Material::CreateMaterial(shader, 0);
    material->AddSavedTexture(Id("_MainTex"), 501);
    material->AddSavedTexture(Id("_Detail"), 0);
    std::vector<int32_t> marked;
    // The callback is a plain function pointer, so the lambda captures nothing and gets the vector
    // through the user pointer.
    material->CollectReferences([](int32_t id, void* user) { static_cast<std::vector<int32_t>*>(user)->push_back(id); }, &marked);
    EXPECT_EQ(marked, (std::vector<int32_t>{shader->GetInstanceID(), 501}));
}

// Each default material is requested twice or compared with a known object, to show that it is
// made once and then reused.
TEST_F(MaterialTest, DefaultMaterialsAreHiddenAndMadeOnDemand)
{
    // Runs the graphics start-up callbacks by hand, before the first default material is asked
    // for.
    GlobalCallbacks::Get().initializedEngineGraphics.Invoke();
    Material* fallback = Material::GetDefaultMaterial();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->GetHideFlags(), 61u);
    EXPECT_EQ(Material::GetDefaultMaterial(), fallback);

    Material* standard = Material::GetStandardMaterial();
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->GetShader(), LoadErrorShader()) << "no \"Standard\" shader loaded";
    EXPECT_EQ(Material::GetStandardMaterial(), standard);
    // The shader is found by its name, so it has to exist before the material that uses it is
    // requested.
    Shader* stencil = CreateRuntimeShader("Hidden/Internal-StencilWrite", 1);
    Material* stencilWrite = Material::GetStencilWriteMaterial();
    ASSERT_NE(stencilWrite, nullptr);
    EXPECT_EQ(stencilWrite->GetShader(), stencil);
    EXPECT_EQ(stencilWrite->GetHideFlags(), 61u);
    EXPECT_EQ(Material::GetRenderPipelineOrStandardMaterial(), standard);
}

// SetPass adds the material's keywords to the context for the draw and must restore the set
// afterwards. Failure is reported as 0xFFFFFFFF, both for a pass and for a sub-shader out of
// range.
TEST_F(MaterialTest, SetPassDrawsWithTheMaterialsKeywordsAndGivesTheContextsBack)
{
    GfxDeviceNull device;
    SetGfxDevice(&device);
    Shader* shader = Declaring();
    Material* material = Material::CreateMaterial(shader, 0);
    material->EnableKeyword("FOG_EXP");
    ShaderPassContext context;
    // One keyword is already on, so a SetPass that cleared the context instead of restoring it
    // would be caught.
    context.keywords.Enable(3);
    const ShaderKeywordSet before = context.keywords;
    EXPECT_NE(material->SetPass(0, context, 0), 0xFFFFFFFFu);
    EXPECT_TRUE(context.keywords == before);
    EXPECT_TRUE(material->IsSharedDataReady()) << "drawing brings the hashes up to date";
    EXPECT_EQ(material->SetPass(1, context, 0), 0xFFFFFFFFu) << "no such pass";
    EXPECT_EQ(material->SetPass(0, context, 1), 0xFFFFFFFFu) << "no such sub-shader";
    // The programs made on the device go with it.
    DestroySingleObject(material);
    DestroySingleObject(shader);
    // The device is a local, so it must not stay current after the test returns.
    SetGfxDevice(nullptr);
}

// Copy-on-write between threads: while someone else holds the data, a setter writes to a copy, so
// the job keeps reading 0.25 throughout. Writing in place would be a data race as well as a wrong
// value.
TEST_F(MaterialTest, AJobReadsTheDataItHoldsWhileTheMainThreadWritesACopy)
{
    Material* material = Material::CreateMaterial(Declaring(), 0);
    material->SetFloat(Id("_Gloss"), 0.25f);
    // This extra reference marks the data as shared; it is handed to the job, which releases it.
    SharedMaterialData* held = material->AcquireSharedDataIfReady();
    ASSERT_NE(held, nullptr);
    std::atomic<bool> start{false};
    float seen = 0.0f;
    std::thread job([&] {
        // The job waits for the flag, so that its reads overlap the writes below instead of
        // finishing before them.
        while (!start.load())
            std::this_thread::yield();
        for (int i = 0; i < 1000; ++i)
            seen = *held->properties.FindFloat(Id("_Gloss"));
        // The job's reference is the last one of the old data.
        held->Release();
    });
    start.store(true);
    // The last round writes 0.5 + 99, the 99.5 expected below.
    for (int i = 0; i < 100; ++i)
        material->SetFloat(Id("_Gloss"), 0.5f + float(i));
    // Joining comes before the checks, because seen is a plain float and the job also uses other
    // locals by reference.
    job.join();
    EXPECT_EQ(seen, 0.25f);
    EXPECT_FLOAT_EQ(material->GetFloat(Id("_Gloss")), 99.5f);
    // The job has released the old data and the material alone refers to its copy, so further
    // writes need no new copy.
    EXPECT_FALSE(material->IsSharedDataShared());
}
} // namespace MaterialTests
