// Script components and their neighbours: the camera's image filters, the GUI
// and audio modules' absent paths, engine-message arguments, the internal
// calls, copies and Reset.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/Physics/ContactReports.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Kavex/CollisionMessageArgument.h"
#include "Runtime/Kavex/ImageFilters.h"
#include "Runtime/Kavex/KavexBehaviourBindings.h"
#include "Runtime/Kavex/TextAsset.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "tests/Runtime/Kavex/KavexBehaviourTestsFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/InternalCallRows.h"

namespace KavexModuleTests
{
// The core module's image-effect attributes, which the build's managed code lacks.
struct ImageEffectOpaque : System::Attribute {};
struct ImageEffectAfterScale : System::Attribute {};
struct ImageEffectTransformsToLDR : System::Attribute {};
struct ImageEffectUsesCommandBuffer : System::Attribute {};

// These globals carry what a script method received out to the test body. SetUp empties them, so a
// null pointer later means that no call came, or that it came with null.
KavexObject* gSource = nullptr;
KavexObject* gDestination = nullptr;
KavexObject* gArgument = nullptr;
// A number argument written as text with its kind in front, so that a value read as the wrong type
// fails the comparison even when the amount agrees: "int:3" is not "float:3.000000".
std::string gNumber;

// Appends to the list the fixture's tests compare, so the list holds the script calls in the order
// in which they ran.
void Record(const char* call)
{
    gScriptCalls.push_back(call);
}

// Shared by the three filter scripts. The call list grows with each call, but the two pointers are
// overwritten, so after several calls they show the last pair.
void RecordImage(KavexObject* source, KavexObject* destination)
{
    Record("OnRenderImage");
    gSource = source;
    gDestination = destination;
}

// Its OnRenderImage carries no attribute, which gives the default filter type 1. It also has a
// Start, so a test can see that the filter runs Start before the first image.
struct PlainFilter : QuarnEngine::KavexBehaviour
{
    void Start() { Record("Start"); }
    void OnRenderImage(KavexObject* source, KavexObject* destination) { RecordImage(source, destination); }
};
// Gets three attributes on OnRenderImage in its class entry below; the expected filter is type 0
// with the command-buffer flag set.
struct OpaqueFilter : QuarnEngine::KavexBehaviour
{
    void OnRenderImage(KavexObject* source, KavexObject* destination) { RecordImage(source, destination); }
};
// Covers the remaining type, 2, together with the flag for the change to LDR.
struct AfterScaleFilter : QuarnEngine::KavexBehaviour
{
    void OnRenderImage(KavexObject* source, KavexObject* destination) { RecordImage(source, destination); }
};
// Records both methods, so a test can tell a GUI pass that merely started the script from one that
// also ran OnGUI.
struct GUIScript : QuarnEngine::KavexBehaviour
{
    void Start() { Record("Start"); }
    void OnGUI() { Record("OnGUI"); }
};
// Has neither Start nor OnGUI, so a GUI pass has nothing to do for it and must leave it unstarted.
struct AudioScript : QuarnEngine::KavexBehaviour
{
    // Left empty because the tests look at whether an audio filter object is made, not at the
    // samples.
    void OnAudioFilterRead(KavexArrayOf<float>*, int32_t) {}
};
// ManagedHit and OtherHit both derive directly from KavexObject. Neither is a base of the other,
// so an OtherHit cannot be passed where a ManagedHit is expected.
struct ManagedHit : KavexObject {};
struct OtherHit : KavexObject {};
// One method for each kind of message argument: an integer, a float, a collision built for the
// call, an engine object's wrapper and a plain managed object.
struct MessageArguments : QuarnEngine::KavexBehaviour
{
    void OnAnimatorIK(int32_t layer) { gNumber = "int:" + std::to_string(layer); }
    void OnJointBreak(float force) { gNumber = "float:" + std::to_string(force); }
    // The collision object is made during the call, so the test has no pointer to compare it with;
    // noting whether there was one is enough.
    void OnCollisionEnter(KavexObject* collision) { Record(collision ? "OnCollisionEnter:object" : "OnCollisionEnter:null"); }
    void OnCollisionEnter2D(KavexObject* collision) { gArgument = collision; }
    void OnParticleCollision(KavexObject* other) { gArgument = other; }
    void OnTestManagedHit(ManagedHit* hit) { gArgument = hit; }
};
struct ResetScript : QuarnEngine::KavexBehaviour
{
    void Reset() { Record("Reset"); }
};
// Calls the property's native body from managed code, as the property does.
struct LayoutCaller : KavexObject
{
    // The property throws for a destroyed behaviour. Calling it from a managed method lets
    // ScriptingInvocation catch that exception and hand it to the test.
    static bool Get(KavexObject* behaviour) { return KavexBehaviourGetUseGUILayout(behaviour); }
};

// A script message whose data already is a managed object.
MessageIdentifier gOnTestManagedHit("OnTestManagedHit", MessageIdentifier::kSendToScripts,
                                    GetMessageParameterType(kMessageParameterKavexObject));


KX_CLASS(kCoreModuleImage, "QuarnEngine", "ImageEffectOpaque", ImageEffectOpaque, System::Attribute)
KX_END()
KX_CLASS(kCoreModuleImage, "QuarnEngine", "ImageEffectAfterScale", ImageEffectAfterScale, System::Attribute)
KX_END()
KX_CLASS(kCoreModuleImage, "QuarnEngine", "ImageEffectTransformsToLDR", ImageEffectTransformsToLDR, System::Attribute)
KX_END()
KX_CLASS(kCoreModuleImage, "QuarnEngine", "ImageEffectUsesCommandBuffer", ImageEffectUsesCommandBuffer, System::Attribute)
KX_END()

KX_CLASS(KavexTests::kImage, "KavexTests", "PlainFilter", PlainFilter, QuarnEngine::KavexBehaviour)
    KX_METHOD(Start)
    KX_METHOD(OnRenderImage)
KX_END()

// Opaque wins over after-scale.
KX_CLASS(KavexTests::kImage, "KavexTests", "OpaqueFilter", OpaqueFilter, QuarnEngine::KavexBehaviour)
    KX_METHOD(OnRenderImage)
    kx.MethodAttribute<ImageEffectAfterScale>();
    // Attached after the after-scale attribute on purpose for the check: a lookup that took the
    // first match would give type 2, while the test expects 0.
    kx.MethodAttribute<ImageEffectOpaque>();
    kx.MethodAttribute<ImageEffectUsesCommandBuffer>();
KX_END()

KX_CLASS(KavexTests::kImage, "KavexTests", "AfterScaleFilter", AfterScaleFilter, QuarnEngine::KavexBehaviour)
    KX_METHOD(OnRenderImage)
    kx.MethodAttribute<ImageEffectAfterScale>();
    // Does not affect the type: the filter is expected to have type 2 from the after-scale
    // attribute and transformsToLDR 1 from this one.
    kx.MethodAttribute<ImageEffectTransformsToLDR>();
KX_END()

KX_CLASS(KavexTests::kImage, "KavexTests", "GUIScript", GUIScript, QuarnEngine::KavexBehaviour)
    KX_METHOD(Start)
    KX_METHOD(OnGUI)
KX_END()

KX_CLASS(KavexTests::kImage, "KavexTests", "AudioScript", AudioScript, QuarnEngine::KavexBehaviour)
    KX_METHOD(OnAudioFilterRead)
KX_END()

KX_CLASS(KavexTests::kImage, "KavexTests", "ManagedHit", ManagedHit, KavexObject)
KX_END()
KX_CLASS(KavexTests::kImage, "KavexTests", "OtherHit", OtherHit, KavexObject)
KX_END()

KX_CLASS(KavexTests::kImage, "KavexTests", "MessageArguments", MessageArguments, QuarnEngine::KavexBehaviour)
    KX_METHOD(OnAnimatorIK)
    KX_METHOD(OnJointBreak)
    KX_METHOD(OnCollisionEnter)
    KX_METHOD(OnCollisionEnter2D)
    KX_METHOD(OnParticleCollision)
    KX_METHOD(OnTestManagedHit)
KX_END()

KX_CLASS(KavexTests::kImage, "KavexTests", "ResetScript", ResetScript, QuarnEngine::KavexBehaviour)
    KX_METHOD(Reset)
KX_END()

KX_CLASS(KavexTests::kImage, "KavexTests", "LayoutCaller", LayoutCaller, KavexObject)
    KX_STATIC(Get)
KX_END()

namespace
{
using namespace KavexBehaviourTesting;

// Extends the common fixture with game objects that carry a camera. It keeps a pointer to the
// filters of the camera made last, and the ids of the game objects, which it destroys itself
// before the base class tears down.
class KavexBehaviourModulesTest : public KavexBehaviourTest
{
protected:
    // The globals of this file outlive a single test, so they are cleared here; otherwise a
    // pointer recorded by an earlier test could satisfy or break a later check.
    void SetUp() override
    {
        KavexBehaviourTest::SetUp();
        m_CameraFilters = nullptr;
        gSource = gDestination = gArgument = nullptr;
        gNumber.clear();
    }
    void TearDown() override
    {
        // Through the game objects, so no behaviour is cleaned up after its camera went.
        for (int32_t id : m_CameraObjectIDs)
            DestroyObjectChecked(Object::IDToPointer(id), false);
        m_CameraObjectIDs.clear();
        // The filters live inside a camera that has just been destroyed, so the pointer must not
        // be used from here on.
        m_CameraFilters = nullptr;
        KavexBehaviourTest::TearDown();
    }

    // Added to the managers on a game object with a camera; its filters are the ones looked at.
    KavexBehaviour* MakeOnCamera(const char* className)
    {
        // The false keeps the game object inactive. The behaviour must not join its managers yet,
        // because that is the moment when it looks for a camera to put its filter on.
        KavexBehaviour* behaviour = Make(className, false);
        GameObject* gameObject = behaviour->GetGameObjectPtr();
        Camera* camera = NewRegisteredObject<Camera>();
        gameObject->AddComponentInternal(camera);
        // Points into the camera, so it is valid for as long as that camera lives. A second call
        // moves it to the new camera, and FindFilter then no longer sees the first one's filters.
        m_CameraFilters = &camera->GetImageFilters();
        m_CameraObjectIDs.push_back(gameObject->GetInstanceID());
        // Activation comes last: with the camera in place, the behaviour is added to its managers
        // and its filter lands in the camera's lists.
        gameObject->SetSelfActive(true);
        return behaviour;
    }

    // Looks for the filter by its component, first among the opaque filters and then among the
    // others. The result points into the list itself, so it must not be used after a filter was
    // added or removed. Null means no match, or that no camera was made yet.
    const ImageFilter* FindFilter(const Behaviour* target) const
    {
        if (!m_CameraFilters)
            return nullptr;
        // A filter sits in one of two lists depending on its type; searching both lets the tests
        // ask for it without knowing which.
        for (const dynamic_array<ImageFilter>* list : {&m_CameraFilters->GetOpaqueFilters(), &m_CameraFilters->GetFilters()})
        {
            for (const ImageFilter& filter : *list)
            {
                if (filter.component == target)
                    return &filter;
            }
        }
        return nullptr;
    }

    ImageFilters* m_CameraFilters = nullptr;
    std::vector<int32_t> m_CameraObjectIDs;
};

// Each case gets its own game object and camera, so the counts below start from zero for each
// script class.
TEST_F(KavexBehaviourModulesTest, OnRenderImageAddsAFilterWithItsAttributesWhileTheBehaviourIsAdded)
{
    struct Case
    {
        const char* className;
        // Expected order of the filter: 0 for opaque, 1 without an attribute, 2 for after-scale.
        int32_t type;
        uint8_t transformsToLDR;
        uint8_t usesCommandBuffer;
    };
    const Case cases[] = {
        {"PlainFilter", 1, 0, 0},
        {"OpaqueFilter", 0, 0, 1},
        {"AfterScaleFilter", 2, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        KavexBehaviour* behaviour = MakeOnCamera(c.className);
        const ImageFilter* filter = FindFilter(behaviour);
        // ASSERT rather than EXPECT, because the lines below read through the pointer.
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->callback, &KavexBehaviour::RenderImageFilter);
        EXPECT_EQ(filter->type, c.type);
        EXPECT_EQ(filter->transformsToLDR, c.transformsToLDR);
        EXPECT_EQ(filter->usesCommandBuffer, c.usesCommandBuffer);
        // The flag doubles as the expected count, since this camera has just one filter: 1 for
        // OpaqueFilter, 0 for the other two.
        EXPECT_EQ(m_CameraFilters->GetCommandBufferFilterCount(), c.usesCommandBuffer);
        // Disabling takes the behaviour out of its managers, and the filter has to go with it. For
        // OpaqueFilter the command-buffer count must also drop from 1 back to 0.
        behaviour->SetEnabled(false);
        EXPECT_EQ(FindFilter(behaviour), nullptr);
        EXPECT_EQ(m_CameraFilters->GetCommandBufferFilterCount(), 0);
    }
    // Without a camera on the game object nothing is added anywhere.
    KavexBehaviour* elsewhere = Make("PlainFilter");
    // m_CameraFilters still belongs to the last case's camera, so this shows that a script does
    // not end up on the camera of another game object.
    EXPECT_EQ(FindFilter(elsewhere), nullptr);
}

TEST_F(KavexBehaviourModulesTest, ACameraLoadedWithBitTwoTakesItsScriptsFiltersAgainOnce)
{
    KavexBehaviour* behaviour = MakeOnCamera("PlainFilter");
    Camera* camera = static_cast<Camera*>(behaviour->GetGameObject().QueryComponentByType(Camera::GetClassType()));
    ASSERT_NE(camera, nullptr);
    // A copy, not a reference: the entry in the list is gone after RemoveImageFilter, while the
    // call still needs the filter's values.
    ImageFilter filter = *FindFilter(behaviour);
    // As if the camera had come after the script: its list lost the filter.
    m_CameraFilters->RemoveImageFilter(filter);
    camera->AwakeFromLoad(0);
    EXPECT_EQ(FindFilter(behaviour), nullptr) << "without bit 2 the list is left alone";
    // The value 4 is bit 2 alone (1 << 2). With it the camera asks the scripts on its game object
    // to add their filters again; the call with 0 above did not.
    camera->AwakeFromLoad(4);
    ASSERT_NE(FindFilter(behaviour), nullptr);
    // The filter is present this time, so the same request must find it and add nothing; the list
    // stays at one entry instead of growing to two.
    camera->AwakeFromLoad(4);
    EXPECT_EQ(m_CameraFilters->GetFilters().size(), 1u) << "a filter already there is not doubled";

    // A disabled script is not in its managers: nothing comes back for it.
    behaviour->SetEnabled(false);
    // Disabling has already removed the filter, so the request must skip the script rather than
    // add it from the mere presence of the component.
    camera->AwakeFromLoad(4);
    EXPECT_EQ(FindFilter(behaviour), nullptr);
}

TEST_F(KavexBehaviourModulesTest, TheFilterRunsStartOnceThenOnRenderImageWithTheTexturesWrappers)
{
    KavexBehaviour* behaviour = MakeOnCamera("PlainFilter");
    const ImageFilter* filter = FindFilter(behaviour);
    ASSERT_NE(filter, nullptr);
    // Two text assets serve as the images, since the test compares wrappers and never reads a
    // pixel.
    TextAsset* source = NewRegisteredObject<TextAsset>();
    TextAsset* destination = NewRegisteredObject<TextAsset>();
    gScriptCalls.clear();
    filter->callback(filter->component, source, destination);
    // The images are swapped for the second call. The recorded source must therefore be the
    // wrapper of the object called destination, which proves that the pair is taken from each call
    // anew.
    filter->callback(filter->component, destination, source);
    EXPECT_EQ(gScriptCalls, (Calls{"Start", "OnRenderImage", "OnRenderImage"}));
    EXPECT_EQ(gSource, Scripting::ScriptingWrapperFor(destination));
    EXPECT_EQ(gDestination, Scripting::ScriptingWrapperFor(source));
    // Rules out that the comparisons above passed because both sides were null.
    ASSERT_NE(gSource, nullptr);

    // Destroying the behaviour takes its filter off the camera.
    DestroyObjectChecked(behaviour, false);
    EXPECT_TRUE(m_CameraFilters->GetFilters().empty());
}

TEST_F(KavexBehaviourModulesTest, WithoutGUIAndAudioModulesOnGUIIsReportedAndNoFilterIsMade)
{
    KavexBehaviour* behaviour = nullptr;
    {
        // The capture covers the creation alone, so the text compared is exactly what adding the
        // script to its managers prints.
        ScopedConsoleCapture console;
        behaviour = Make("GUIScript");
        EXPECT_EQ(console.Text(), "OnGUI function detected on KavexBehaviour, but not called, because IMGUI module is stripped.\n");
    }
    gScriptCalls.clear();
    // Two passes, both without a result. The single Start in the list shows that the second pass
    // does not start the script again.
    EXPECT_FALSE(behaviour->DoGUI(0, 0, 0));
    EXPECT_FALSE(behaviour->DoGUI(0, 0, 0));
    EXPECT_EQ(gScriptCalls, (Calls{"Start"})) << "Start runs before the first GUI pass; OnGUI has no module to run it";

    KavexBehaviour* withoutGUI = Make("AudioScript");
    EXPECT_FALSE(withoutGUI->DoGUI(0, 0, 0));
    // Without an OnGUI method the pass returns before it would start the script.
    EXPECT_FALSE(withoutGUI->DidStart());
    EXPECT_EQ(withoutGUI->GetOrCreateAudioFilterDSP(), nullptr);
    EXPECT_EQ(withoutGUI->GetAudioFilterDSP(), nullptr);
    // There is no filter to bypass, so the call has to pass without effect; the same holds for
    // disabling the script afterwards.
    withoutGUI->SetAudioFilterBypass(true);
    withoutGUI->SetEnabled(false);
    EXPECT_EQ(withoutGUI->GetOrCreateAudioFilterDSP(), nullptr);
}

// Delivers a message straight to the behaviour's handler, without going through a game object. An
// unknown name fails the test here, but the ASSERT leaves just this function, so the caller runs
// on.
void Send(KavexBehaviour* behaviour, const char* name, MessageData data)
{
    const MessageIdentifier* message = FindMessage(name);
    ASSERT_NE(message, nullptr) << name;
    KavexBehaviour::HandleNotifyMessage(behaviour, message->GetMessageID(), data);
}

TEST_F(KavexBehaviourModulesTest, MessageArgumentsFollowTheMessagesParameterType)
{
    KavexBehaviour* behaviour = Make("MessageArguments");
    MessageData number;
    // Only the value is filled in. That it arrives as the integer 3 follows from the message and
    // method, not from a type in the data.
    number.value = 3;
    Send(behaviour, "OnAnimatorIK", number);
    EXPECT_EQ(gNumber, "int:3");
    const float force = 1.5f;
    uint32_t bits;
    // A float travels as its bit pattern in the integer value: 1.5f is sent as 0x3FC00000 and must
    // come out as 1.5 again. Assigning the float directly would convert it to 1 instead.
    memcpy(&bits, &force, sizeof(bits));
    number.value = bits;
    Send(behaviour, "OnJointBreak", number);
    EXPECT_EQ(gNumber, "float:1.500000");

    // The physics module turns the collision record into a managed collision.
    PhysicsCollisionRecord collision;
    Send(behaviour, "OnCollisionEnter", MessageData::FromPointer(GetMessageParameterType(kMessageParameterCollision), &collision));
    EXPECT_EQ(gScriptCalls.back(), "OnCollisionEnter:object");

    // An engine object arrives as its wrapper, made on demand.
    GameObject* other = NewRegisteredObject<GameObject>();
    Send(behaviour, "OnParticleCollision", MessageData::FromPointer(GameObject::GetClassType(), other));
    ASSERT_NE(gArgument, nullptr);
    EXPECT_EQ(gArgument, Scripting::ScriptingWrapperFor(other));

    // A managed object is passed as it is when the parameter's class takes it.
    ScriptingImagePtr image = Scripting::OpenAssembly(KavexTests::kImage);
    ScriptingObjectPtr hit = Scripting::NewObject(Scripting::GetClassFromName(image, "KavexTests", "ManagedHit"));
    ScriptingObjectPtr otherHit = Scripting::NewObject(Scripting::GetClassFromName(image, "KavexTests", "OtherHit"));
    const Type* managed = GetMessageParameterType(kMessageParameterKavexObject);
    Send(behaviour, "OnTestManagedHit", MessageData::FromPointer(managed, hit));
    EXPECT_EQ(gArgument, hit);

    // The 2D module's maker turns the contact report into the script's argument.
    static ScriptingObjectPtr sMade2D = nullptr;
    sMade2D = hit;
    SetCollision2DArgumentMaker([](const void* report) -> ScriptingObjectPtr { return report ? sMade2D : nullptr; });
    // Its content does not matter, as the maker merely checks that it gets an address.
    int32_t report = 0;
    // The message before left the same object in gArgument, so without this reset the next
    // comparison would pass even if nothing was called.
    gArgument = nullptr;
    Send(behaviour, "OnCollisionEnter2D", MessageData::FromPointer(GetMessageParameterType(kMessageParameterCollision2D), &report));
    EXPECT_EQ(gArgument, hit);
    // The maker is global state. Taking it out restores the state without a 2D module for other
    // tests and sets up the next check, where gArgument goes from hit to null.
    SetCollision2DArgumentMaker(nullptr);
    Send(behaviour, "OnCollisionEnter2D", MessageData::FromPointer(GetMessageParameterType(kMessageParameterCollision2D), &report));
    EXPECT_EQ(gArgument, nullptr) << "without a maker the script gets null";

    gArgument = nullptr;
    // Started just before the mismatched message, so the one entry counted below belongs to it.
    ScopedLogCapture capture;
    Send(behaviour, "OnTestManagedHit", MessageData::FromPointer(managed, otherHit));
    EXPECT_EQ(gArgument, nullptr) << "not called";
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "OnTestManagedHit couldn't be called because the expected parameter ManagedHit doesn't match OtherHit.");
    EXPECT_EQ(capture.Entry(0).instanceID, behaviour->GetInstanceID());
}


TEST_F(KavexBehaviourModulesTest, InternalCallsReadTheLayoutFlagAndTellScriptComponentsApart)
{
    const std::pair<const char*, const void*> rows[] = {
        {"QuarnEngine.KavexBehaviour::get_useGUILayout", reinterpret_cast<const void*>(&KavexBehaviourGetUseGUILayout)},
        {"QuarnEngine.KavexBehaviour::set_useGUILayout", reinterpret_cast<const void*>(&KavexBehaviourSetUseGUILayout)},
        {"QuarnEngine.KavexBehaviour::IsObjectKavexBehaviour", reinterpret_cast<const void*>(&KavexBehaviourIsObjectKavexBehaviour)},
    };
    // Compares addresses: each managed name must lead to the very function listed, which catches
    // two rows that were swapped.
    for (const auto& [name, function] : rows)
        EXPECT_EQ(GetInternalCallListFunction(FindInternalCallRow(name)), function) << name;

    KavexBehaviour* behaviour = Make("ResetScript");
    ScriptingObjectPtr instance = behaviour->GetInstance();
    EXPECT_TRUE(KavexBehaviourGetUseGUILayout(instance));
    // Set through the internal call, then read both from the behaviour and through the internal
    // call, to show that they share one flag.
    KavexBehaviourSetUseGUILayout(instance, false);
    EXPECT_FALSE(behaviour->GetUseGUILayout());
    EXPECT_FALSE(KavexBehaviourGetUseGUILayout(instance));

    EXPECT_TRUE(KavexBehaviourIsObjectKavexBehaviour(instance));
    EXPECT_FALSE(KavexBehaviourIsObjectKavexBehaviour(Scripting::ScriptingWrapperFor(NewRegisteredObject<TextAsset>())));
    EXPECT_FALSE(KavexBehaviourIsObjectKavexBehaviour(nullptr));

    // A destroyed behaviour's wrapper is no script component, and its property throws.
    DestroyObjectChecked(behaviour, false);
    // The managed object outlives the native one. Its pointer can still be passed, but no
    // behaviour stands behind it any more.
    EXPECT_FALSE(KavexBehaviourIsObjectKavexBehaviour(instance));
    ScriptingClassPtr caller = Scripting::GetClassFromName(Scripting::OpenAssembly(KavexTests::kImage), "KavexTests", "LayoutCaller");
    ScriptingInvocation invocation(Scripting::GetMethod(caller, "Get"));
    invocation.Arguments().AddObject(instance);
    // The exception is the expected result here, so it is returned through the pointer below
    // instead of being logged.
    invocation.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    invocation.InvokeChecked(&exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(Scripting::GetClassName(Scripting::GetObjectClass(exception)), "NullReferenceException");
}

TEST_F(KavexBehaviourModulesTest, ResetRunsOnlyOutsidePlayAndCopiesCompareLayouts)
{
    KavexBehaviour* behaviour = Make("ResetScript");
    // The play state is global, so it is saved and put back before the checks.
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(false);
    behaviour->AfterReset();
    SetIsWorldPlaying(true);
    // The second AfterReset runs in play and must add nothing, which is why the list holds a
    // single "Reset" for two calls.
    behaviour->AfterReset();
    SetIsWorldPlaying(wasPlaying);
    EXPECT_EQ(gScriptCalls, (Calls{"Reset"}));

    // The stored layout depends on the script, so copies compare their trees.
    EXPECT_TRUE(behaviour->TypeTreeDependsOnInstance(nullptr));
    // Neither object goes through Make and the copy gets no script of its own, so its name and
    // script id can come only from CopySerializedState.
    KavexBehaviour* source = NewRegisteredObject<KavexBehaviour>();
    source->SetName("Asset");
    source->SetScript(Script("ResetScript"));
    KavexBehaviour* copy = NewRegisteredObject<KavexBehaviour>();
    EXPECT_TRUE(CopySerializedState(*source, *copy));
    EXPECT_STREQ(copy->GetName(), "Asset");
    EXPECT_EQ(copy->GetScriptRef().GetScriptInstanceID(), source->GetScriptRef().GetScriptInstanceID());
}
} // namespace
} // namespace KavexModuleTests
