// Scriptable objects from a type and from managed `new`.
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingScriptableObjects.h"
#include "Runtime/Scripting/ScriptingServicesBindings.h"
#include "tests/Runtime/Scripting/ScriptingServicesTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
using ServicesTests::gCalls;

class ScriptingScriptableObjectsTest : public ScriptingServicesTest
{
protected:
    // Gives the native behaviour behind a managed object, or null when there is none. The type is
    // compared for equality, so a native object of another type also yields null instead of a bad
    // cast.
    static KavexBehaviour* NativeOf(ScriptingObjectPtr object)
    {
        Object* native = Scripting::GetCachedPtrFromScriptingWrapper(object);
        return native && native->GetType() == KavexBehaviour::GetClassType() ? static_cast<KavexBehaviour*>(native) : nullptr;
    }
};

TEST_F(ScriptingScriptableObjectsTest, FromATypeTheObjectIsAwokenOnlyWithDefaults)
{
    ScopedLogCapture capture;
    // With false the object is created, connected and constructed, but gets no message: m_Value is
    // 7 while gCalls stays empty.
    ScriptingObjectPtr plain = ScriptingServicesBindings::ScriptableObject_CreateScriptableObjectInstanceFromType(
        SystemTypeOf(Class("Settings")), false);
    ASSERT_NE(plain, nullptr);
    KavexBehaviour* native = NativeOf(plain);
    ASSERT_NE(native, nullptr);
    // A scriptable object shares the native behaviour type with components but belongs to no game
    // object, so the script type is what tells the two apart.
    EXPECT_EQ(native->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(native->GetScriptType(), kScriptTypeScriptableObject);
    EXPECT_EQ(native->GetInstance(), plain);
    EXPECT_EQ(static_cast<ServicesTests::Settings*>(plain)->m_Value, 7) << "the constructor ran";
    EXPECT_TRUE(gCalls.empty());

    ScriptingObjectPtr awoken = Scripting::CreateScriptableObjectWithType(SystemTypeOf(Class("Settings")), true);
    ASSERT_NE(awoken, nullptr);
    EXPECT_NE(awoken, plain);
    EXPECT_TRUE(NativeOf(awoken)->DidAwake());
    // gCalls was still empty after the first object, so these two entries come from the second one
    // alone, with Awake ahead of OnEnable.
    EXPECT_EQ(gCalls, (Calls{"Settings.Awake", "Settings.OnEnable"}));
    // The constructor's request found its object connected: nothing to warn about.
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_EQ(Scripting::CreateScriptableObjectWithType(nullptr, true), nullptr);
}

TEST_F(ScriptingScriptableObjectsTest, OutsideAPlayingWorldResetCallsTheScriptsReset)
{
    // The fixture starts each test in a playing world and puts the earlier state back in TearDown,
    // so this change does not leak.
    SetIsWorldPlaying(false);
    ASSERT_NE(Scripting::CreateScriptableObjectWithType(SystemTypeOf(Class("Settings")), true), nullptr);
    // Reset comes before Awake, so values that a script sets in Reset are in place when Awake
    // runs.
    EXPECT_EQ(gCalls, (Calls{"Settings.Reset", "Settings.Awake", "Settings.OnEnable"}));
}

TEST_F(ScriptingScriptableObjectsTest, FromManagedNewItWarnsAndBindsThatObject)
{
    ScopedLogCapture capture;
    // NewObject only allocates, so the constructor is run as a separate step, as managed new does.
    // Settings::ctor then asks for a native object while none is connected yet, which is the case
    // that warns.
    ScriptingObjectPtr object = Scripting::NewObject(Class("Settings"));
    ASSERT_NE(object, nullptr);
    ScriptingExceptionPtr exception = nullptr;
    Scripting::RunDefaultConstructor(object, &exception);
    ASSERT_EQ(exception, nullptr);
    // An assertion rather than an expectation, because the next line reads entry 0.
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message,
              "ServicesTests.Settings must be instantiated using the ScriptableObject.CreateInstance method instead of new Settings.");
    KavexBehaviour* native = NativeOf(object);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetInstance(), object) << "the managed object made with new is the instance";
    EXPECT_EQ(native->GetScriptType(), kScriptTypeScriptableObject);
    // Only the constructor was run, so both messages were sent from within its request for a
    // native object.
    EXPECT_EQ(gCalls, (Calls{"Settings.Awake", "Settings.OnEnable"}));

    // Asking again for a connected object changes nothing.
    capture.Clear();
    // The object already has its native side, so the call must neither warn nor replace it. The
    // pointer comparison below would catch a second behaviour.
    Scripting::CreateScriptableObjectFromManaged(object);
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_EQ(NativeOf(object), native);
}
TEST_F(ScriptingScriptableObjectsTest, AClassThatCannotBeInstantiatedLeavesNoNativeObject)
{
    ScopedLogCapture capture;
    // WithWideEnum derives straight from KavexObject and not from ScriptableObject, so the request
    // has to end in null.
    EXPECT_EQ(Scripting::CreateScriptableObjectWithType(SystemTypeOf(Class("WithWideEnum")), true), nullptr);
    dynamic_array<Object*> behaviours(kMemTempAlloc);
    // A null result alone would not reveal a native behaviour left behind, so the object model is
    // searched for behaviours and then for script assets.
    Object::FindObjectsOfType(KavexBehaviour::GetClassType(), behaviours);
    EXPECT_TRUE(behaviours.empty());
    dynamic_array<Object*> scripts(kMemTempAlloc);
    Object::FindObjectsOfType(KavexScript::GetClassType(), scripts);
    EXPECT_TRUE(scripts.empty()) << "no script asset is made for a class that is no script";
    EXPECT_TRUE(gCalls.empty());
}
} // namespace
