// Shaders, materials, compute shaders, cameras, renderers and culling groups
// reached through their managed members the way script code reaches them.
#include <gtest/gtest.h>
#include "Runtime/Shaders/SerializedShader.h"
#include <vector>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullingGroupManager.h"
#include "Runtime/Graphics/SceneCullingTypes.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace CoreRenderingApiTests
{
// The class registration, the manager's start list and the image lookups all use this one name. If
// they differed, the listener's class would not be found.
inline constexpr const char kRenderingTestsImage[] = "CoreRenderingTests.dll";

// What the culling-group listeners saw; the clearing one empties its group's callback.
std::vector<int32_t> gCullingEventIndices;
// Filled by Record alone. RecordAndClear adds to the index list only, so the two lists match up by
// position just when Record was the callback.
std::vector<std::pair<int32_t, int32_t>> gCullingEventStates;
// RecordAndClear follows this pointer without checking it, so a test must set it before sending
// events to that listener.
QuarnEngine::CullingGroup* gGroupToClear = nullptr;

// Holds the cameras the callbacks were given, in call order; the camera callback test empties it
// before it fires anything.
std::vector<QuarnEngine::Camera*> gCallbackCameras;

struct CullingListener : KavexObject
{
    static void Camera(QuarnEngine::Camera* camera) { gCallbackCameras.push_back(camera); }
    static void Record(QuarnEngine::CullingGroupEvent event)
    {
        gCullingEventIndices.push_back(event.m_Index);
        gCullingEventStates.emplace_back(event.m_PrevState, event.m_ThisState);
    }
    // The index is stored before the callback is removed, so the event that triggered the removal
    // is still counted.
    static void RecordAndClear(QuarnEngine::CullingGroupEvent event)
    {
        gCullingEventIndices.push_back(event.m_Index);
        gGroupToClear->m_OnStateChanged = nullptr;
    }
};
} // namespace CoreRenderingApiTests

KX_CLASS(CoreRenderingApiTests::kRenderingTestsImage, "CoreRenderingTests", "CullingListener", CoreRenderingApiTests::CullingListener, KavexObject)
    kx.StaticMethod<&CoreRenderingApiTests::CullingListener::Record>("Record");
    // Tests find these methods by the names given here and wrap them in delegates without a
    // target, which works because they are static.
    kx.StaticMethod<&CoreRenderingApiTests::CullingListener::RecordAndClear>("RecordAndClear");
    kx.StaticMethod<&CoreRenderingApiTests::CullingListener::Camera>("Camera");
KX_END()

namespace CoreRenderingApiTests
{
class RenderingApiTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        // The test image is started with the engine's modules so that the listener class can be
        // looked up by name.
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {kRenderingTestsImage, 0}});
        InitGameManagerTypes();
        SetManagerAtIndex(kManagerScriptMapper, NewRegisteredObject<ScriptMapper>());
        // The error shader and the render manager outlive a single test. Both are reset before and
        // after each one, so that nothing points at a shader or camera that belonged to an earlier
        // test.
        ForgetBuiltinErrorShaderForTests();
        ResetRenderManagerForTests();
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        ResetRenderManagerForTests();
        ForgetBuiltinErrorShaderForTests();
        ObjectModelTest::TearDown();
    }

    // Finds classes directly in the QuarnEngine namespace. Nested ones, such as
    // CullingGroup/StateChanged, are fetched in another way in the tests that need them.
    static KavexClass* CoreClass(const char* name) { return KavexClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), "QuarnEngine", name); }
    static KavexObject* Wrapper(Object* object) { return static_cast<KavexObject*>(Scripting::ScriptingWrapperFor(object)); }
    // The reverse of Wrapper: from the script object back to the engine object behind it. The
    // result is null when there is none, as for a material whose constructor raised.
    template <class T>
    static T* Native(KavexObject* wrapper)
    {
        return ScriptingObjectOfType<T>(reinterpret_cast<ScriptingObjectPtr>(wrapper)).GetPtr();
    }
    // The engine fills a list with the ids of the objects of this type and those derived from it;
    // the size of that list is the count.
    static size_t CountOf(const Type* type)
    {
        dynamic_array<int32_t> ids(kMemTempAlloc);
        Object::FindAllDerivedObjectIDs(type, ids);
        return ids.size();
    }
    // A new managed material made by the constructor overload `nth` (0 shader, 1 material, 2 text).
    static ManagedCallResult Construct(KavexObject*& material, int32_t nth, void* argument)
    {
        // The object is made before its constructor runs and is handed back through the reference,
        // so the caller can still inspect it after the constructor has raised.
        material = KavexObjectNew(CoreClass("Material"));
        return CallManaged(ManagedMethod(CoreClass("Material"), ".ctor", 1, nth), material, {argument});
    }
};

TEST_F(RenderingApiTest, PropertyIdsAndShaderLookup)
{
    EXPECT_EQ(QuarnEngine::Shader::PropertyToID(nullptr), -1);
    // The name "<noninit>" is treated like no name at all and gets -1 too.
    EXPECT_EQ(QuarnEngine::Shader::PropertyToID(KavexStringNew("<noninit>")), -1);
    // Two separate strings with the same text must give the same id: the id belongs to the text
    // and not to the string object.
    const int32_t id = QuarnEngine::Shader::PropertyToID(KavexStringNew("_BumpMap"));
    EXPECT_EQ(QuarnEngine::Shader::PropertyToID(KavexStringNew("_BumpMap")), id);

    // The shader is registered under the "Legacy Shaders/" prefix but found by its short name. The
    // lookup is case-sensitive, so "diffuse" finds nothing.
    Shader* diffuse = CreateRuntimeShader("Legacy Shaders/Diffuse", 1);
    EXPECT_EQ(QuarnEngine::Shader::Find(KavexStringNew("Diffuse")), static_cast<QuarnEngine::Shader*>(Wrapper(diffuse)));
    EXPECT_EQ(QuarnEngine::Shader::Find(KavexStringNew("diffuse")), nullptr);
}

TEST_F(RenderingApiTest, ANullShaderRaisesAndLeavesNoMaterial)
{
    // Counted before the attempt, so an engine material left behind by the failed constructor
    // would show up as a difference.
    const size_t before = CountOf(Material::GetClassType());
    KavexObject* material = nullptr;
    const ManagedCallResult result = Construct(material, 0, nullptr);
    EXPECT_EQ(result.exception, "ArgumentNullException");
    EXPECT_NE(result.message.find("shader"), std::string::npos) << result.message;
    // The script object exists, but no engine material was attached to it.
    EXPECT_EQ(Native<Material>(material), nullptr);
    EXPECT_EQ(CountOf(Material::GetClassType()), before);
    EXPECT_EQ(Construct(material, 1, nullptr).exception, "ArgumentNullException");
}

TEST_F(RenderingApiTest, ConstructedMaterialsAreBoundAndStoreIntegersAsFloats)
{
    // A copy carries the values of the properties its shader declares.
    SerializedShader stored;
    MakePlaceholderStoredShader(stored, "Lit", 1);
    for (const char* name : {"_Glossiness", "_Color"})
    {
        SerializedProperty& property = stored.m_PropInfo.m_Props.emplace_back();
        property.m_Name = name;
        // The second character tells the two names apart: 'G' in _Glossiness makes a float, 'C' in
        // _Color a colour.
        property.m_Type = name[1] == 'G' ? kSerializedPropertyFloat : kSerializedPropertyColor;
    }
    Shader* shader = CreateShaderFromStoredForm(stored);
    KavexObject* source = nullptr;
    ASSERT_EQ(Construct(source, 0, Wrapper(shader)).exception, "");
    Material* native = Native<Material>(source);
    ASSERT_NE(native, nullptr);
    EXPECT_LT(native->GetInstanceID(), 0) << "a runtime object";
    // A material made from a shader takes the shader's name.
    EXPECT_STREQ(native->GetName(), "Lit");
    auto* script = static_cast<QuarnEngine::Material*>(source);
    script->SetInt(KavexStringNew("_Glossiness"), 3);
    EXPECT_EQ(native->GetFloat(PropertyIDFromName("_Glossiness")), 3.0f);
    // This goes through the _Color property declared above. Its green value of 0.25 is read back
    // from the copy at the end of the test.
    script->set_color(QuarnEngine::Color{0.5f, 0.25f, 1.0f, 1.0f});
    EXPECT_TRUE(native->HasProperty(PropertyIDFromName("_Color")));

    KavexObject* copy = nullptr;
    ASSERT_EQ(Construct(copy, 1, source).exception, "");
    Material* copied = Native<Material>(copy);
    ASSERT_NE(copied, nullptr);
    // The copy has to be an engine object of its own that shares the shader and has the values set
    // on the source.
    EXPECT_NE(copied, native);
    EXPECT_EQ(copied->GetShader(), shader);
    EXPECT_EQ(copied->GetFloat(PropertyIDFromName("_Glossiness")), 3.0f);
    const QuarnEngine::Color color = static_cast<QuarnEngine::Material*>(copy)->get_color();
    EXPECT_EQ(color.g, 0.25f);
}

TEST_F(RenderingApiTest, AMaterialFromTextLogsAndUsesTheErrorShader)
{
    // Capturing starts before the constructor runs, because the message is logged while it is
    // running.
    ScopedLogCapture capture;
    KavexObject* material = nullptr;
    ASSERT_EQ(Construct(material, 2, KavexStringNew("Shader \"x\" {}")).exception, "");
    ASSERT_NE(Native<Material>(material), nullptr);
    EXPECT_EQ(Native<Material>(material)->GetShader(), LoadErrorShader());
    // Asserted rather than expected, since the two lines below read entry 0.
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Trying to create a material from string - this is no longer supported.");
    EXPECT_EQ(capture.Entry(0).file, "ShaderScriptBindings");
    // The error shader's material reads missing colours silently.
    const QuarnEngine::Color missing = static_cast<QuarnEngine::Material*>(material)->GetColor(KavexStringNew("_Missing"));
    EXPECT_EQ(missing.a, 0.0f);
    // Still the one message from the constructor, so reading the missing colour added none.
    EXPECT_EQ(capture.Count(), 1u);
}

TEST_F(RenderingApiTest, SetPassChecksTheRangeAndRecordsTheShader)
{
    // Two passes make 0 and 1 the valid indices. The test tries 2 and -1, the values just outside
    // on either side, and expects one message for each.
    Shader* shader = CreateRuntimeShader("Lit", 2);
    Material* native = Material::CreateMaterial(shader, 0);
    auto* script = static_cast<QuarnEngine::Material*>(Wrapper(native));
    ScopedLogCapture capture;
    EXPECT_FALSE(script->SetPass(2));
    EXPECT_FALSE(script->SetPass(-1));
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message, "Trying to access pass 2, but material 'Lit' subshader (0) has only 2 valid passes.");
    EXPECT_EQ(capture.Entry(1).message, "Trying to access pass -1, but material 'Lit' subshader (0) has only 2 valid passes.");
    EXPECT_TRUE(script->SetPass(1));
    // A successful SetPass leaves the shader's id and a channel value behind as global state,
    // which is what these two checks read.
    EXPECT_EQ(GetLastSetPassShaderID(), shader->GetInstanceID());
    EXPECT_EQ(GetLastSetPassChannels(), 0);
    // The shader is gone after this line, so the check below asks only for the global state and
    // does not touch the pointer.
    DestroySingleObject(shader);
    EXPECT_EQ(GetLastSetPassChannels(), -1) << "destroying the shader forgets the pass";
}

TEST_F(RenderingApiTest, ASoftVegetationPassFailsQuietlyWhileTheQualityLevelHasItOff)
{
    SerializedShader stored;
    MakePlaceholderStoredShader(stored, "Nature/Tree", 2);
    // Only the second pass carries the requirement, so pass 0 must work whatever the quality
    // setting is.
    stored.m_SubShaders[0].m_Passes[1].m_State.m_Tags.Set("RequireOptions", "SoftVegetation");
    Shader* shader = CreateShaderFromStoredForm(stored);
    auto* script = static_cast<QuarnEngine::Material*>(Wrapper(Material::CreateMaterial(shader, 0)));
    QualitySettings* quality = NewRegisteredObject<QualitySettings>();
    SetManagerAtIndex(kManagerQualitySettings, quality);
    quality->GetCurrentForChange().softVegetation = false;
    ScopedLogCapture capture;
    EXPECT_TRUE(script->SetPass(0));
    EXPECT_FALSE(script->SetPass(1));
    // Unlike an index out of range, a pass turned off by the quality level returns false without
    // logging.
    EXPECT_EQ(capture.Count(), 0u);
    // The same material succeeds once the setting changes, so the requirement is checked on each
    // SetPass and not fixed when the material is made.
    quality->GetCurrentForChange().softVegetation = true;
    EXPECT_TRUE(script->SetPass(1));
}

TEST_F(RenderingApiTest, AMissingKernelLogsThenRaises)
{
    ComputeShader* compute = NewRegisteredObject<ComputeShader>();
    compute->AddKernel("CSMain");
    KavexMethod* findKernel = ManagedMethod(CoreClass("ComputeShader"), "FindKernel", 1);
    KavexString* found = KavexStringNew("CSMain");
    // The first kernel added has index 0.
    EXPECT_EQ(Unboxed<int32_t>(CallManaged(findKernel, Wrapper(compute), {found})), 0);
    // Starts after the successful lookup, so the count below covers the failing one alone.
    ScopedLogCapture capture;
    const ManagedCallResult result = CallManaged(findKernel, Wrapper(compute), {KavexStringNew("Blur")});
    EXPECT_EQ(result.exception, "ArgumentException");
    // The exception's text ends in a full stop and the logged text does not. They are two separate
    // strings and both are compared exactly.
    EXPECT_EQ(result.message, "Kernel 'Blur' not found.");
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Kernel 'Blur' not found");
}

TEST_F(RenderingApiTest, AShortCameraArrayRaisesAndStaysUntouched)
{
    Camera* first = NewRegisteredObject<Camera>();
    Camera* second = NewRegisteredObject<Camera>();
    // The test adds the cameras itself, and the order here is the order in which they are expected
    // in the array.
    GetRenderManager().AddCamera(*first);
    GetRenderManager().AddCamera(*second);
    KavexMethod* getAll = ManagedMethod(CoreClass("Camera"), "GetAllCameras", 1);
    // One element for two cameras. The call must raise before it writes, so the element stays null
    // and the caller never sees part of a list.
    auto* shortArray = reinterpret_cast<KavexArrayOf<KavexObject*>*>(KavexArrayNew(CoreClass("Camera"), 1));
    EXPECT_EQ(CallManaged(getAll, nullptr, {shortArray}).exception, "ArgumentException");
    EXPECT_EQ((*shortArray)[0], nullptr);
    EXPECT_EQ(CallManaged(getAll, nullptr, {nullptr}).exception, "NullReferenceException");

    // One element more than needed: the call returns 2, the number written, and leaves the third
    // element null.
    auto* array = reinterpret_cast<KavexArrayOf<KavexObject*>*>(KavexArrayNew(CoreClass("Camera"), 3));
    EXPECT_EQ(Unboxed<int32_t>(CallManaged(getAll, nullptr, {array})), 2);
    EXPECT_EQ((*array)[0], Wrapper(first));
    EXPECT_EQ((*array)[1], Wrapper(second));
    EXPECT_EQ((*array)[2], nullptr);
}

TEST_F(RenderingApiTest, ADestroyedCameraRaisesNullReference)
{
    Camera* camera = NewRegisteredObject<Camera>();
    camera->SetNear(0.5f);
    KavexObject* wrapper = Wrapper(camera);
    KavexMethod* getNear = ManagedMethod(CoreClass("Camera"), "get_nearClipPlane", 0);
    // Reading the value once while the camera exists shows that the getter works, so the exception
    // below comes from the destroyed camera.
    EXPECT_EQ(Unboxed<float>(CallManaged(getNear, wrapper, {})), 0.5f);
    // The script object outlives the engine's camera. Using it afterwards must raise in script
    // instead of reaching freed memory.
    DestroySingleObject(camera);
    EXPECT_EQ(CallManaged(getNear, wrapper, {}).exception, "NullReferenceException");
}

TEST_F(RenderingApiTest, RendererMaterialSlotsThroughTheirMembers)
{
    GameObject* go = NewRegisteredObject<GameObject>();
    go->AddComponentInternal(NewRegisteredObject<Transform>());
    LineRenderer* renderer = NewRegisteredObject<LineRenderer>();
    go->AddComponentInternal(renderer);
    Material* rock = Material::CreateMaterial(CreateRuntimeShader("Lit", 1), 0);
    // Three slots, although one material is set. set_material fills slot 0 and must not shrink the
    // list.
    renderer->SetMaterialCount(3);
    // The setters size the slot list before writing a slot: none is ever out of range.
    ScopedLogCapture capture;
    auto* script = static_cast<QuarnEngine::Renderer*>(Wrapper(renderer));
    script->set_material(static_cast<QuarnEngine::Material*>(Wrapper(rock)));
    EXPECT_EQ(renderer->GetMaterialCount(), 3) << "a larger count stays";
    EXPECT_EQ(renderer->ResolveMaterial(0), rock);

    // Reading the materials from script replaces the shared ones with instances that belong to
    // this renderer, hence the name "Lit (Instance)" below. A second read must return those same
    // instances and not make new ones.
    KavexArrayOf<QuarnEngine::Material*>* first = script->get_materials();
    ASSERT_EQ(first->Length(), 3u);
    KavexArrayOf<QuarnEngine::Material*>* second = script->get_materials();
    for (uintptr_t i = 0; i < 3; ++i)
        EXPECT_EQ((*first)[i], (*second)[i]) << i;
    EXPECT_STREQ(Native<Material>((*first)[0])->GetName(), "Lit (Instance)");

    KavexMethod* setMaterials = ManagedMethod(CoreClass("Renderer"), "set_materials", 1);
    // The null array is refused before the slots are touched, so the count is still 3.
    EXPECT_EQ(CallManaged(setMaterials, script, {nullptr}).exception, "ArgumentNullException");
    EXPECT_EQ(renderer->GetMaterialCount(), 3);
    // A mode of 5 is not kept as given: it reads back as 1.
    script->set_shadowCastingMode(5);
    EXPECT_EQ(renderer->GetShadowCastingMode(), 1u);

    // Without slots one is made for the material; an empty array leaves none.
    LineRenderer* bare = NewRegisteredObject<LineRenderer>();
    go->AddComponentInternal(bare);
    // Sets the count to zero explicitly, so that set_material has to create the slot it writes.
    bare->SetMaterialCount(0);
    auto* bareScript = static_cast<QuarnEngine::Renderer*>(Wrapper(bare));
    bareScript->set_material(static_cast<QuarnEngine::Material*>(Wrapper(rock)));
    EXPECT_EQ(bare->GetMaterialCount(), 1);
    EXPECT_EQ(bare->ResolveMaterial(0), rock);
    bareScript->set_materials(reinterpret_cast<KavexArrayOf<QuarnEngine::Material*>*>(KavexArrayNew(CoreClass("Material"), 0)));
    EXPECT_EQ(bare->GetMaterialCount(), 0);
    // Looks through everything logged since the capture began. Other messages are allowed; one
    // about a material slot is not.
    for (size_t i = 0; i < capture.Count(); ++i)
        EXPECT_EQ(capture.Entry(i).message.find("Material slot"), std::string::npos) << capture.Entry(i).message;
}

TEST_F(RenderingApiTest, LightMembersClampThroughTheExterns)
{
    Light* light = NewRegisteredObject<Light>();
    auto* script = static_cast<QuarnEngine::Light*>(Wrapper(light));
    // Negative intensity and range are both stored as 0. The type is never set here, so the last
    // check reads a new light's default, a point light.
    script->set_intensity(-2.0f);
    script->set_range(-1.0f);
    EXPECT_EQ(script->get_intensity(), 0.0f);
    EXPECT_EQ(script->get_range(), 0.0f);
    EXPECT_EQ(script->get_type(), kLightPoint);
}

TEST_F(RenderingApiTest, AnUndisposedCullingGroupIsFreedOnceByItsFinaliser)
{
    // Counted before the group is created, so the finaliser has to bring the number back to this
    // value.
    const int32_t live = GetLiveCullingGroupCount();
    auto* group = reinterpret_cast<QuarnEngine::CullingGroup*>(KavexObjectNew(CoreClass("CullingGroup")));
    // The pointer is filled in by hand, which leaves the script object owning an engine group that
    // nobody disposes.
    group->m_NativePtr = CreateCullingGroup();
    ScopedLogCapture capture;
    KavexMethod* finalize = ManagedMethod(CoreClass("CullingGroup"), "Finalize", 0);
    EXPECT_EQ(CallManaged(finalize, group).exception, "");
    // The first call frees the group and clears the pointer. The second finds null and does
    // nothing, which is why the live count drops once and one message is logged.
    EXPECT_EQ(CallManaged(finalize, group).exception, "");
    EXPECT_EQ(GetLiveCullingGroupCount(), live);
    EXPECT_EQ(group->m_NativePtr, nullptr);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message,
              "Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will likely result in a crash.");
}

TEST_F(RenderingApiTest, SendEventsStopsAsSoonAsTheCallbackIsGone)
{
    auto* group = reinterpret_cast<QuarnEngine::CullingGroup*>(KavexObjectNew(CoreClass("CullingGroup")));
    KavexClass* listener = KavexClassFromName(KavexFindImage(kRenderingTestsImage), "CoreRenderingTests", "CullingListener");
    KavexClass* stateChanged = CommonScriptingClasses::GetClass("QuarnEngine.CoreModule.dll", "QuarnEngine", "CullingGroup/StateChanged");
    ASSERT_NE(stateChanged, nullptr);
    // Each entry is the index, the previous state and the new state. The indices 4, 7 and 9 differ
    // from the positions 0, 1 and 2, so a listener given the position would be noticed.
    QuarnEngine::CullingGroupEvent events[3] = {{4, 0, 1}, {7, 1, 0}, {9, 0, 1}};
    gCullingEventIndices.clear();
    QuarnEngine::CullingGroup::SendEvents(group, events, 3);
    EXPECT_TRUE(gCullingEventIndices.empty()) << "no callback";

    group->m_OnStateChanged = CorlibDelegateCreate(stateChanged, nullptr, FindKavexMethod(listener, "Record"));
    QuarnEngine::CullingGroup::SendEvents(group, events, 0);
    // A callback is set but the count is 0, so the array must not be read even though it holds
    // three entries.
    EXPECT_TRUE(gCullingEventIndices.empty()) << "no events";
    QuarnEngine::CullingGroup::SendEvents(group, events, 3);
    EXPECT_EQ(gCullingEventIndices, (std::vector<int32_t>{4, 7, 9}));

    gCullingEventIndices.clear();
    gGroupToClear = group;
    group->m_OnStateChanged = CorlibDelegateCreate(stateChanged, nullptr, FindKavexMethod(listener, "RecordAndClear"));
    QuarnEngine::CullingGroup::SendEvents(group, events, 3);
    // The first event removes the callback, so 7 and 9 are not delivered. SendEvents has to look
    // at the callback again before each event and not once at the start.
    EXPECT_EQ(gCullingEventIndices, (std::vector<int32_t>{4}));
    gGroupToClear = nullptr;
}

TEST_F(RenderingApiTest, ACullingPassReachesTheManagedGroupsCallbackThroughSendEvents)
{
    ASSERT_NE(GetCoreScriptingClasses()->CullingGroup_SendEvents, nullptr) << "found with the managed class";
    auto* managed = reinterpret_cast<QuarnEngine::CullingGroup*>(KavexObjectNew(CoreClass("CullingGroup")));
    KavexClass* listener = KavexClassFromName(KavexFindImage(kRenderingTestsImage), "CoreRenderingTests", "CullingListener");
    KavexClass* stateChanged = CommonScriptingClasses::GetClass("QuarnEngine.CoreModule.dll", "QuarnEngine", "CullingGroup/StateChanged");
    managed->m_OnStateChanged = CorlibDelegateCreate(stateChanged, nullptr, FindKavexMethod(listener, "Record"));
    // The engine's group is given the script object, and the script object gets the engine's
    // pointer on the next line. Events need the first link to find the callback.
    CullingGroup* group = CreateCullingGroup(reinterpret_cast<ScriptingObjectPtr>(managed));
    managed->m_NativePtr = group;
    // Matches the 3 passed to the culling call below.
    group->SetTargetCamera(3);
    ScriptingArrayPtr spheres = Scripting::NewScriptingArray(CoreClass("Vector4"), sizeof(Vector4f), 3);
    Vector4f* elements = Scripting::GetScriptingArrayStart<Vector4f>(spheres);
    // Each element is a centre and a radius, here 1. The spheres sit at x = 50, 0 and 4.
    elements[0] = Vector4f(50, 0, 0, 1);
    elements[1] = Vector4f(0, 0, 0, 1);
    elements[2] = Vector4f(4, 0, 0, 1);
    group->SetBoundingSpheres(spheres, 3);
    // One band edge at 2 gives band 0 nearer than that and band 1 beyond it. The sphere at the
    // origin falls in band 0, the ones at 4 and 50 in band 1.
    const float bands[] = {2.0f};
    group->SetDistanceBands(bands, 1);
    SceneCullingParameters parameters;
    // Six planes facing inwards at distance 10 make a box from -10 to 10 on each axis. The sphere
    // at x = 50 is outside it and the other two are inside.
    const Vector3f normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; ++i)
        parameters.cullingPlanes[i] = Plane(normals[i], 10.0f);
    parameters.cullingPlaneCount = 6;
    CullingOutput output;
    gCullingEventIndices.clear();
    gCullingEventStates.clear();
    GetCullingGroupManager().CullAndSendEventsOnQueue(nullptr, parameters, 3, output, JobFence());
    EXPECT_EQ(gCullingEventIndices, (std::vector<int32_t>{1, 2, 0})) << "visible changes first";
    // 0x80 marks a sphere as visible and the low bits hold its band: sphere 1 is visible in band 0
    // (0x80), sphere 2 visible in band 1 (0x81), and sphere 0 hidden in band 1 (1).
    EXPECT_EQ(gCullingEventStates, (std::vector<std::pair<int32_t, int32_t>>{{0, 0x80}, {0, 0x81}, {0, 1}}));
    // Cleared before the group is destroyed; otherwise the script object's finaliser would find a
    // pointer to a group that no longer exists and try to free it.
    managed->m_NativePtr = nullptr;
    DestroyCullingGroup(group);
}

TEST_F(RenderingApiTest, TheCameraCallbacksFireTheirOwnDelegateOnly)
{
    KavexClass* camera = CoreClass("Camera");
    KavexClass* listener = KavexClassFromName(KavexFindImage(kRenderingTestsImage), "CoreRenderingTests", "CullingListener");
    KavexClass* callback = CommonScriptingClasses::GetClass("QuarnEngine.CoreModule.dll", "QuarnEngine", "Camera/CameraCallback");
    ASSERT_NE(callback, nullptr);
    // The delegate is written straight into the class's static field. A static field outlives the
    // test, so it is set back to null after the second round of calls.
    auto** onPreRender = static_cast<System::Delegate**>(KavexFieldGetStaticAddress(KavexClassGetFieldFromName(camera, "onPreRender")));
    ASSERT_NE(onPreRender, nullptr);
    KavexObject* wrapper = Wrapper(NewRegisteredObject<Camera>());
    gCallbackCameras.clear();
    // With no delegate set, each of the three must return without raising.
    for (const char* fire : {"FireOnPreCull", "FireOnPreRender", "FireOnPostRender"})
        EXPECT_EQ(CallManaged(ManagedMethod(camera, fire, 1), nullptr, {wrapper}).exception, "") << fire << " without a delegate";
    *onPreRender = CorlibDelegateCreate(callback, nullptr, FindKavexMethod(listener, "Camera"));
    // All three are fired while only onPreRender has a delegate. Exactly one recorded camera shows
    // that the other two don't share its field.
    for (const char* fire : {"FireOnPreCull", "FireOnPreRender", "FireOnPostRender"})
        CallManaged(ManagedMethod(camera, fire, 1), nullptr, {wrapper});
    *onPreRender = nullptr;
    ASSERT_EQ(gCallbackCameras.size(), 1u);
    EXPECT_EQ(gCallbackCameras[0], static_cast<QuarnEngine::Camera*>(wrapper));
}
} // namespace CoreRenderingApiTests
