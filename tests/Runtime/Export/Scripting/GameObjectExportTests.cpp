// GameObject, Component, Behaviour and LayerMask as scripts use them:
// creation, adding components by managed type with its refusals, layers,
// activation, lookup by name, component queries and the enabled flags.
#include "Runtime/Export/Scripting/GameObjectExport.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "tests/Runtime/Export/ExportTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace ExportTests
{
// Exercises the script-facing GameObject, Component, Behaviour and LayerMask members by calling
// them through the managed runtime and comparing the result with the state of the native objects.
// A test gets a managed class and method, runs it with CallManaged, then checks the returned
// value, the exception name or the captured log. The helpers here turn a class into its managed
// type object and follow a wrapper back to its native object. Wrappers are compared by pointer, so
// the tests rely on Wrapper giving the same managed object for the same native one.
class GameObjectApiTest : public ExportTest
{
protected:
    static KavexClass* GameObjectClass() { return CoreModuleClass("GameObject"); }
    // A null class passes through as a null type object, which is how the first row of the
    // AddComponent table asks for a null type.
    static KavexObject* SystemType(KavexClass* klass) { return klass ? KavexClassGetSystemType(klass) : nullptr; }
    template <class T>
    static T* Native(KavexObject* wrapper)
    {
        // The managed base class holds the native pointer, so the wrapper is cast to that base
        // first, then the pointer to the native Object, then down to T. The last cast is
        // unchecked, so the caller must name the type the wrapper really stands for. A null
        // wrapper gives null.
        return wrapper ? static_cast<T*>(static_cast<Object*>(static_cast<QuarnEngine::Object*>(wrapper)->m_CachedPtr)) : nullptr;
    }
};

TEST_F(GameObjectApiTest, ConstructorsBindANewGameObjectWithItsTransform)
{
    // Allocation and construction are separate steps: the native object is looked up only after
    // .ctor has run on the new managed object.
    KavexObject* unnamed = KavexObjectNew(GameObjectClass());
    EXPECT_EQ(CallManaged(ManagedMethod(GameObjectClass(), ".ctor", 0), unnamed).exception, "");
    GameObject* native = Native<GameObject>(unnamed);
    ASSERT_NE(native, nullptr);
    EXPECT_STREQ(native->GetName(), "New Game Object");
    EXPECT_NE(native->GetTransformPtr(), nullptr);
    // The binding must hold in both directions: asking the native object for its wrapper returns
    // the very object the constructor ran on, not a second one.
    EXPECT_EQ(Wrapper(native), unnamed);

    KavexObject* named = KavexObjectNew(GameObjectClass());
    CallManaged(ManagedMethod(GameObjectClass(), ".ctor", 1), named, {KavexStringNew("Lamp")});
    EXPECT_STREQ(Native<GameObject>(named)->GetName(), "Lamp");

    // The element class is the class of a type object, found by asking one for its own class,
    // because the constructor takes an array of types and not of game objects.
    auto* types = static_cast<KavexArrayOf<KavexObject*>*>(KavexArrayNew(KavexObjectGetClass(SystemType(GameObjectClass())), 1));
    (*types)[0] = SystemType(ExportTestClass("Probe"));
    Script("Probe");
    KavexObject* withProbe = KavexObjectNew(GameObjectClass());
    CallManaged(ManagedMethod(GameObjectClass(), ".ctor", 2), withProbe, {KavexStringNew("Probed"), types});
    // Two components: the Transform a new game object gets and the Probe from the array.
    EXPECT_EQ(Native<GameObject>(withProbe)->GetComponentCount(), 2);

    KavexObject* withNull = KavexObjectNew(GameObjectClass());
    // A null array is not treated as an empty list; the constructor throws.
    EXPECT_EQ(CallManaged(ManagedMethod(GameObjectClass(), ".ctor", 2), withNull, {KavexStringNew("Bare"), nullptr}).exception,
              "NullReferenceException");
    EXPECT_NE(Native<GameObject>(withNull), nullptr); // made before the array was read
}

// All rows add to the same game object. A refusal returns null and logs one entry without
// throwing, so the log is the only place where the reasons differ.
TEST_F(GameObjectApiTest, AddComponentLogsEachRefusalWithTheGameObjectsId)
{
    GameObject* gameObject = MakeGameObject();
    KavexObject* wrapper = Wrapper(gameObject);
    const struct
    {
        KavexClass* klass;
        // Three states: null means the component is added, an empty string means a refusal whose
        // text is not compared, and other text must match exactly.
        const char* message; // null: added
        // Not read for the added row, since the loop continues before the mode check.
        int32_t mode;
    } cases[] = {
        {nullptr, "AddComponent asking for invalid type", kLogModeAssetWarning},
        {CoreModuleClass("KavexBehaviour"),
         "AddComponent with KavexBehaviour is not allowed. Create a class that derives from KavexBehaviour and add it instead.",
         kLogModeError},
        {ExportTestClass("NotAComponent"), "AddComponent asking for \"NotAComponent\" which is not a Quarn engine type.",
         kLogModeAssetWarning},
        {CoreModuleClass("Transform"), "", kLogModeLog}, // the object model's refusal, logged plainly
        {ExportTestClass("Unloaded"), nullptr, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message ? c.message : "added");
        // Made anew for each row, so the counts below cover a single AddComponent call.
        ScopedLogCapture capture;
        const ManagedCallResult added = CallManaged(ManagedMethod(GameObjectClass(), "AddComponent", 1), wrapper, {SystemType(c.klass)});
        EXPECT_EQ(added.exception, "");
        if (!c.message)
        {
            ASSERT_NE(added.value, nullptr);
            EXPECT_EQ(KavexObjectGetClass(added.value), c.klass);
            EXPECT_EQ(capture.Count(), 0u);
            continue;
        }
        EXPECT_EQ(added.value, nullptr);
        // Must stop the test on failure, because entry 0 is read next.
        ASSERT_EQ(capture.Count(), 1u);
        const CapturedLogEntry entry = capture.Entry(0);
        if (c.message[0])
        {
            EXPECT_EQ(entry.message, c.message);
        }
        EXPECT_EQ(entry.mode, c.mode);
        EXPECT_EQ(entry.file, "Runtime/Export/Scripting/GameObjectExport");
        EXPECT_EQ(entry.instanceID, gameObject->GetInstanceID());
    }
    // The unloaded class got a script of its own, registered with the manager.
    EXPECT_NE(FindScriptByClass(m_Manager->GetScriptList(), ExportTestClass("Unloaded")), nullptr);
}

TEST_F(GameObjectApiTest, LayersActivationAndFind)
{
    // The root is inactive while the child is active itself, which makes activeSelf and
    // activeInHierarchy differ for the child further down.
    GameObject* root = MakeGameObject("Root", false);
    GameObject* child = MakeGameObject("Child");
    child->GetTransformPtr()->SetParent(root->GetTransformPtr());
    KavexObject* childWrapper = Wrapper(child);

    KavexMethod* setLayer = FindKavexMethod(GameObjectClass(), "set_layer");
    // The order matters because each refused value must leave the previous one. 31 is stored, 32
    // and -1 are refused and the layer stays 31, then 0 is stored, which is the value get_layer
    // reads after the loop.
    for (const auto& [layer, kept] : {std::pair{31, true}, std::pair{32, false}, std::pair{-1, false}, std::pair{0, true}})
    {
        ScopedLogCapture capture;
        const uint32_t before = child->GetLayer();
        // Value arguments are passed by address, so the constant loop value is copied into a plain
        // local first.
        int32_t value = layer;
        CallManaged(setLayer, childWrapper, {&value});
        EXPECT_EQ(child->GetLayer(), kept ? uint32_t(layer) : before) << layer;
        EXPECT_EQ(capture.CountContaining("The layer needs to be in the range [0...31]"), kept ? 0u : 1u) << layer;
    }
    EXPECT_EQ(Unboxed<int32_t>(CallManaged(FindKavexMethod(GameObjectClass(), "get_layer"), childWrapper)), 0);

    EXPECT_TRUE(Unboxed<bool>(CallManaged(FindKavexMethod(GameObjectClass(), "get_activeSelf"), childWrapper)));
    EXPECT_FALSE(Unboxed<bool>(CallManaged(FindKavexMethod(GameObjectClass(), "get_activeInHierarchy"), childWrapper)));

    KavexMethod* find = FindKavexMethod(GameObjectClass(), "Find");
    EXPECT_EQ(CallManaged(find, nullptr, {KavexStringNew("Child")}).value, nullptr); // only under an inactive root
    // Both names must switch the same flag. Each pass turns the root on and off again, so the
    // second name starts from the same inactive state as the first.
    for (const char* name : {"SetActive", "set_active"})
    {
        bool on = true;
        CallManaged(FindKavexMethod(GameObjectClass(), name), Wrapper(root), {&on});
        EXPECT_TRUE(root->IsActive()) << name;
        on = false;
        CallManaged(FindKavexMethod(GameObjectClass(), name), Wrapper(root), {&on});
        EXPECT_FALSE(root->IsSelfActive()) << name;
    }
    // The loop left the root inactive. With it active, the child becomes active in the hierarchy
    // and Find reaches it by path and by bare name.
    root->SetSelfActive(true);
    EXPECT_EQ(CallManaged(find, nullptr, {KavexStringNew("Root/Child")}).value, childWrapper);
    EXPECT_EQ(CallManaged(find, nullptr, {KavexStringNew("Child")}).value, childWrapper);
    EXPECT_EQ(CallManaged(find, nullptr, {KavexStringNew("/Child")}).value, nullptr); // "/" names roots only
    EXPECT_EQ(CallManaged(find, nullptr, {KavexStringNew("/Root")}).value, Wrapper(root));
    EXPECT_EQ(CallManaged(find, nullptr, {KavexStringNew("")}).value, nullptr);

    // An unknown name gives -1, a value that set_layer refuses above.
    EXPECT_EQ(Unboxed<int32_t>(CallManaged(FindKavexMethod(CoreModuleClass("LayerMask"), "NameToLayer"), nullptr,
                                           {KavexStringNew("No Such Layer")})),
              -1);
}

TEST_F(GameObjectApiTest, ComponentsWithoutGameObjectAndTheEnabledFlags)
{
    // A Transform with no game object. The members below react differently to that: get_transform
    // throws with a message, even though the component is itself a Transform, get_gameObject
    // returns null, and the component queries throw NullReferenceException.
    KavexObject* loose = Wrapper(NewRegisteredObject<Transform>());
    KavexClass* component = CoreModuleClass("Component");
    const ManagedCallResult transform = CallManaged(FindKavexMethod(component, "get_transform"), loose);
    EXPECT_EQ(transform.exception, "QuarnException");
    EXPECT_EQ(transform.message, "The component is not attached to any game object!");
    EXPECT_EQ(CallManaged(FindKavexMethod(component, "get_gameObject"), loose).value, nullptr);
    EXPECT_EQ(CallManaged(ManagedMethod(component, "GetComponent", 1), loose, {SystemType(component)}).exception,
              "NullReferenceException");
    KavexObject* slot[2] = {nullptr, nullptr};
    void* end = &slot[1];
    const ManagedCallResult fast = CallManaged(FindKavexMethod(component, "GetComponentFastPath"), loose, {SystemType(component), &end});
    EXPECT_EQ(fast.exception, "NullReferenceException");
    EXPECT_EQ(fast.message, "");

    GameObject* gameObject = MakeGameObject();
    KavexBehaviour* probe = AddScript(*gameObject, "Probe");
    KavexObject* probeWrapper = Wrapper(probe);
    KavexClass* behaviour = CoreModuleClass("Behaviour");
    // Needs both an active game object and the enabled flag. Clearing only the flag below turns it
    // false while the game object stays active.
    EXPECT_TRUE(Unboxed<bool>(CallManaged(FindKavexMethod(behaviour, "get_isActiveAndEnabled"), probeWrapper)));
    bool off = false;
    CallManaged(FindKavexMethod(behaviour, "set_enabled"), probeWrapper, {&off});
    EXPECT_FALSE(Unboxed<bool>(CallManaged(FindKavexMethod(behaviour, "get_enabled"), probeWrapper)));
    EXPECT_FALSE(Unboxed<bool>(CallManaged(FindKavexMethod(behaviour, "get_isActiveAndEnabled"), probeWrapper)));
    // A component without an enabled flag warns and stays as it is.
    ScopedLogCapture capture;
    CallManaged(FindKavexMethod(behaviour, "set_enabled"), Wrapper(gameObject->GetTransformPtr()), {&off});
    EXPECT_EQ(capture.CountContaining("does not support SetEnabled calls"), 1u);
    // A component without the flag still reads as enabled, even after the attempt to switch it
    // off.
    EXPECT_TRUE(Unboxed<bool>(CallManaged(FindKavexMethod(behaviour, "get_enabled"), Wrapper(gameObject->GetTransformPtr()))));
    EXPECT_EQ(CallManaged(FindKavexMethod(behaviour, "get_enabled"), nullptr).exception, "NullReferenceException");
}

TEST_F(GameObjectApiTest, QueryMembersPassTheirFlags)
{
    // root (active) > hidden (inactive) > inner (active, Probe); root has a Probe too when asked.
    GameObject* root = MakeGameObject("Root");
    // Only this object is switched off. Inner keeps its own active flag but is inactive in the
    // hierarchy, which is what the query rows depend on.
    GameObject* hidden = MakeGameObject("Hidden", false);
    GameObject* inner = MakeGameObject("Inner");
    hidden->GetTransformPtr()->SetParent(root->GetTransformPtr());
    inner->GetTransformPtr()->SetParent(hidden->GetTransformPtr());
    KavexBehaviour* innerProbe = AddScript(*inner, "Probe");
    KavexObject* probeType = SystemType(ExportTestClass("Probe"));
    KavexObject* innerTransform = Wrapper(inner->GetTransformPtr());
    KavexObject* rootTransform = Wrapper(root->GetTransformPtr());
    KavexClass* component = CoreModuleClass("Component");

    // The rows store the addresses of these two, so they must outlive the table.
    bool no = false;
    bool yes = true;
    const struct
    {
        const char* what;
        KavexMethod* method;
        KavexObject* target;
        // The list does not own its elements. Initialising the rows in place keeps the backing
        // arrays alive as long as the table; a list assigned to a row later would point at an
        // array already gone.
        std::initializer_list<void*> arguments;
        KavexObject* expected;
    } cases[] = {
        {"children, active only", ManagedMethod(component, "GetComponentInChildren", 2), rootTransform, {probeType, &no}, nullptr},
        {"children, inactive too", ManagedMethod(component, "GetComponentInChildren", 2), rootTransform, {probeType, &yes},
         Wrapper(innerProbe)},
        {"own object, inactive in hierarchy", ManagedMethod(component, "GetComponent", 1), innerTransform, {probeType},
         Wrapper(innerProbe)},
        {"parents skip inactive ones, reach the active root", ManagedMethod(component, "GetComponentInParent", 1), innerTransform,
         {SystemType(CoreModuleClass("Transform"))}, rootTransform},
    };
    // The only Probe sits on Inner, below the inactive Hidden, so the child search from the root
    // finds it only with the flag set. A query on Inner itself ignores activity. Every game object
    // here has a Transform, so the parent query shows where the walk stops: Inner and Hidden are
    // passed over and the root's Transform comes back.
    for (const auto& c : cases)
        EXPECT_EQ(CallManaged(c.method, c.target, c.arguments).value, c.expected) << c.what;

    // The generic form through the fast path, from the game object and from a component.
    EXPECT_EQ(QuarnEngine::GetComponent<QuarnEngine::KavexBehaviour>(static_cast<QuarnEngine::GameObject*>(Wrapper(inner))),
              Wrapper(innerProbe));
    // Starting from the Probe, the lookup covers the other components of its game object and finds
    // the Transform.
    EXPECT_EQ(QuarnEngine::GetComponent<QuarnEngine::Transform>(static_cast<QuarnEngine::Component*>(Wrapper(innerProbe))),
              innerTransform);
    // The root has no script of its own, and the one on Inner below it does not count.
    EXPECT_EQ(QuarnEngine::GetComponent<QuarnEngine::KavexBehaviour>(static_cast<QuarnEngine::GameObject*>(Wrapper(root))), nullptr);
}
} // namespace ExportTests
