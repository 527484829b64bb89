// The engine object wrappers of the core module: Object with its identity,
// equality and cloning, GameObject, Component, Behaviour, KavexBehaviour with
// its invokes and coroutines, ScriptableObject, and the classes engine types
// map to.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibCollections.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine;

namespace QuarnEngine
{
// Engine object wrappers are defined here as thin managed members over engine calls, together with
// the tables that register them with the runtime. A member checks its arguments, then calls the
// engine through a static call site built on first use from a class slot, an extern's name and its
// parameter count. Those names and counts have to agree with the registrations at the end of the
// file. The state shared by the Object members is m_CachedPtr, the native pointer: null means
// destroyed, and equality, liveness and the instance id all start from it. Failures leave through
// CoreRaise for exceptions of the core module and through CorlibRaise for system ones.
void CoreRaise(const char* name, const char* message)
{
    KavexRaiseException(KavexExceptionFromNameMessage(KavexFindImage(kCoreModuleImage), "QuarnEngine", name, message));
}
} // namespace QuarnEngine

namespace
{
// Where the native object keeps its instance id; -1 until first asked.
int32_t gOffsetOfInstanceIDInCPlusPlusObject = -1;

// Reads the field without a null check, so callers have to rule out a null reference first, as
// CompareBaseObjects and IsNativeObjectAlive do.
bool IsAlive(const Object* object)
{
    return object->m_CachedPtr != nullptr;
}

struct ObjectMembers : Object
{
    // Leaves m_CachedPtr alone. The constructors of GameObject and ScriptableObject differ in that
    // they call into the engine.
    void ctor() {}
    // Hashes the wrapper's own address and not the native pointer, so the value does not change
    // when the native object is destroyed. An address of 0x1000 gives 0x200. The cast keeps the
    // low 32 bits, so distinct objects may collide.
    int32_t GetHashCode() { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(this) >> 3); }

    // A destroyed object equals null; two references are equal only when they
    // are one object. No engine call.
    static bool CompareBaseObjects(Object* a, Object* b)
    {
        // Reached when at least one side is null: the answer is true only if the other side is
        // null or destroyed too. With a null and b destroyed both halves hold and the result is
        // true; with a null and b alive the second half fails.
        if (!a || !b)
            return (!a || !IsAlive(a)) && (!b || !IsAlive(b));
        // Both references are non-null here and liveness no longer counts: two different destroyed
        // wrappers each equal null, yet are not equal to each other.
        return a == b;
    }
    bool Equals(KavexObject* other)
    {
        // The class test has to come before the cast below, since any managed object can arrive
        // here. A null argument skips it and goes on to the comparison, which answers true when
        // this wrapper is destroyed.
        if (other && !KavexClassIsSubclassOf(KavexObjectGetClass(other), gKavexClassSlot<Object>, false))
            return false;
        return CompareBaseObjects(this, static_cast<Object*>(other));
    }
    static bool op_Equality(Object* a, Object* b) { return CompareBaseObjects(a, b); }
    static bool op_Inequality(Object* a, Object* b) { return !CompareBaseObjects(a, b); }
    // Lets a script use an object as a condition: false for null and for a destroyed object, true
    // otherwise.
    static bool op_Implicit(Object* a) { return !CompareBaseObjects(a, nullptr); }
    // Unlike the comparison operators, this treats a null reference as an error; only a destroyed
    // object yields false.
    static bool IsNativeObjectAlive(Object* object)
    {
        if (!object)
            CorlibRaise("NullReferenceException", "");
        return IsAlive(object);
    }
    void* GetCachedPtr() { return m_CachedPtr; }

    // Reads the id straight out of native memory, so that after the first call no engine call is
    // needed. The id is found at m_CachedPtr plus an offset shared by all objects: with a pointer
    // of 0x1000 and an offset of 8, the four bytes at 0x1008 are returned.
    int32_t GetInstanceID()
    {
        // A destroyed object has no native memory to read, so it reports 0. Without this test the
        // read below would go through a null base.
        if (!m_CachedPtr)
            return 0;
        // The engine is asked for the offset once per process as long as its answer is not -1, the
        // value that marks it as unknown.
        if (gOffsetOfInstanceIDInCPlusPlusObject == -1)
        {
            static const KavexInternalCallSite<int32_t()> site(&gKavexClassSlot<Object>, "GetOffsetOfInstanceIDInCPlusPlusObject", 0);
            gOffsetOfInstanceIDInCPlusPlusObject = site();
        }
        return *reinterpret_cast<const int32_t*>(static_cast<const char*>(m_CachedPtr) + gOffsetOfInstanceIDInCPlusPlusObject);
    }

    KavexString* get_name()
    {
        static const KavexInternalCallSite<KavexString*(Object*)> site(&gKavexClassSlot<Object>, "GetName", 1);
        return site(this);
    }
    void set_name(KavexString* value)
    {
        static const KavexInternalCallSite<void(Object*, KavexString*)> site(&gKavexClassSlot<Object>, "SetName", 2);
        site(this, value);
    }
    KavexString* ToString()
    {
        // The count of 1 belongs to the static extern, which takes the object as its parameter.
        // The virtual ToString registered under the same name takes none, so the count tells the
        // two apart.
        static const KavexInternalCallSite<KavexString*(Object*)> site(&gKavexClassSlot<Object>, "ToString", 1);
        return site(this);
    }

    // Tests the reference alone. A destroyed object is still a non-null reference and passes,
    // leaving the engine to deal with it.
    static void CheckNullArgument(KavexObject* argument, KavexString* message)
    {
        if (argument)
            return;
        KavexObject* exception = KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "ArgumentException", "");
        // The exception is created from a C string, while the message is already a managed string,
        // so it is put into the field afterwards. The store goes through the write barrier because
        // it places one managed reference inside another managed object, which the collector has
        // to be told about.
        KavexGCWriteBarrier(&static_cast<KavexException*>(exception)->m_Message, message);
        KavexRaiseException(exception);
    }
    // Both Instantiate overloads pass the engine's result through here. The test is the script's
    // own equality with null, so a null result and a clone whose native object is already gone
    // both raise. Control must not come back from CoreRaise, as no value is returned after it.
    static Object* CheckedClone(Object* clone)
    {
        if (!CompareBaseObjects(clone, nullptr))
            return clone;
        CoreRaise("QuarnException", "Instantiate failed because the clone was destroyed during creation. This can happen if DestroyImmediate is called in KavexBehaviour.Awake.");
    }
    static Object* Instantiate(Object* original)
    {
        CheckNullArgument(original, KavexStringNew("The Object you want to instantiate is null."));
        static const KavexInternalCallSite<Object*(Object*)> site(&gKavexClassSlot<Object>, "Internal_CloneSingle", 1);
        return CheckedClone(site(original));
    }
    // Registered as an overload of Instantiate. The null check has to stay first, because the
    // class test after it reads the original's class.
    static Object* InstantiateAt(Object* original, Vector3 position, Quaternion rotation)
    {
        CheckNullArgument(original, KavexStringNew("The Object you want to instantiate is null."));
        // Refused before the engine is called, so no clone exists when this raises.
        if (KavexClassIsSubclassOf(KavexObjectGetClass(original), gKavexClassSlot<ScriptableObject>, false))
            CorlibRaise("ArgumentException", "Cannot instantiate a ScriptableObject with a position and rotation");
        // The extern takes the position and rotation by reference. They refer to this method's own
        // by-value parameters, which live until the call returns.
        static const KavexInternalCallSite<Object*(Object*, Vector3&, Quaternion&)> site(&gKavexClassSlot<Object>,
                                                                                        "Internal_InstantiateSingle_Injected", 3);
        return CheckedClone(site(original, position, rotation));
    }

    // The script's one-argument Destroy: it forwards to the two-argument extern of the same name
    // with a delay of 0.
    static void DestroyNow(Object* object)
    {
        static const KavexInternalCallSite<void(Object*, float)> site(&gKavexClassSlot<Object>, "Destroy", 2);
        site(object, 0.0f);
    }
    // The one-argument form of DestroyImmediate; it passes false for the extern's second
    // parameter.
    static void DestroyImmediateNow(Object* object)
    {
        static const KavexInternalCallSite<void(Object*, bool)> site(&gKavexClassSlot<Object>, "DestroyImmediate", 2);
        site(object, false);
    }

    // Asks the engine for the full array of matches and keeps the first element, so the cost is
    // that of finding them all. An empty array gives null, whereas a null array raises.
    static Object* FindObjectOfType(KavexTypeObject* type)
    {
        static const KavexInternalCallSite<KavexArrayOf<Object*>*(KavexTypeObject*)> site(&gKavexClassSlot<Object>, "FindObjectsOfType", 1);
        KavexArrayOf<Object*>* found = site(type);
        if (!found)
            CorlibRaise("NullReferenceException", "");
        return found->Length() > 0 ? (*found)[0] : nullptr;
    }
};

// A handle of a native record that is no engine object.
struct TrackedReferenceMembers : TrackedReference
{
    // Compares the native pointers, with a null reference counting as a handle whose m_Ptr is
    // null. Two separate wrappers over one record are therefore equal, which is not so for Object.
    // The null cases are settled first so that the last line can read both sides.
    static bool op_Equality(TrackedReference* x, TrackedReference* y)
    {
        if (!x && !y)
            return true;
        if (!x)
            return y->m_Ptr == nullptr;
        if (!y)
            return x->m_Ptr == nullptr;
        return x->m_Ptr == y->m_Ptr;
    }
    static bool op_Inequality(TrackedReference* x, TrackedReference* y) { return !op_Equality(x, y); }
    bool Equals(KavexObject* other)
    {
        // An argument of another class is turned into null before the comparison, so the result
        // then depends only on whether this handle's m_Ptr is null.
        const bool isTracked = other && KavexClassIsSubclassOf(KavexObjectGetClass(other), gKavexClassSlot<TrackedReference>, false);
        return op_Equality(isTracked ? static_cast<TrackedReference*>(other) : nullptr, this);
    }
    // Built from the pointer that equality compares, so equal handles have equal hashes. On a
    // 64-bit platform the cast drops the upper half.
    int32_t GetHashCode() { return static_cast<int32_t>(reinterpret_cast<intptr_t>(m_Ptr)); }
};

// All three constructors go through Create, which has the engine make the native object for the
// wrapper; the unnamed form passes a null name.
struct GameObjectMembers : GameObject
{
    static void Create(GameObject* self, KavexString* name)
    {
        static const KavexInternalCallSite<void(GameObject*, KavexString*)> site(&gKavexClassSlot<GameObject>, "Internal_CreateGameObject", 2);
        site(self, name);
    }
    void ctor() { Create(this, nullptr); }
    void ctorNamed(KavexString* name) { Create(this, name); }
    void ctorWithComponents(KavexString* name, KavexArrayOf<KavexTypeObject*>* components)
    {
        // The native object is created before the array is looked at, so a null array raises when
        // the game object already exists.
        Create(this, name);
        if (!components)
            CorlibRaise("NullReferenceException", "The array of component types is null.");
        // Components are added in array order, each by its own engine call, and the returned
        // references are dropped. An empty array adds nothing.
        for (uintptr_t i = 0; i < components->Length(); ++i)
            AddComponent((*components)[i]);
    }
    Component* AddComponent(KavexTypeObject* type)
    {
        // The signature names the receiver first, but the count of 1 covers only the type: for an
        // instance extern the receiver is not counted. A static extern such as
        // Internal_CreateGameObject counts each of its parameters.
        static const KavexInternalCallSite<Component*(GameObject*, KavexTypeObject*)> site(&gKavexClassSlot<GameObject>,
                                                                                        "Internal_AddComponentWithType", 1);
        return site(this, type);
    }
    GameObject* get_gameObject() { return this; }
};

// Gives the component queries below a non-null receiver, since they run on the game object and not
// on the component.
GameObject* GameObjectOfComponentOrRaise(Component* component)
{
    static const KavexInternalCallSite<GameObject*(Component*)> site(&gKavexClassSlot<Component>, "get_gameObject", 0);
    GameObject* gameObject = site(component);
    if (!gameObject)
        CorlibRaise("NullReferenceException", "The component is not attached to any game object.");
    return gameObject;
}

// The three single-result queries fetch the owning game object first and use the externs of
// GameObject. GetComponents instead calls an extern of Component directly, so it does not go
// through the check for an owner.
struct ComponentMembers : Component
{
    Component* GetComponent(KavexTypeObject* type)
    {
        static const KavexInternalCallSite<Component*(GameObject*, KavexTypeObject*)> site(&gKavexClassSlot<GameObject>, "GetComponent", 1);
        return site(GameObjectOfComponentOrRaise(this), type);
    }
    Component* GetComponentInChildren(KavexTypeObject* type, bool includeInactive)
    {
        static const KavexInternalCallSite<Component*(GameObject*, KavexTypeObject*, bool)> site(&gKavexClassSlot<GameObject>,
                                                                                              "GetComponentInChildren", 2);
        return site(GameObjectOfComponentOrRaise(this), type, includeInactive);
    }
    Component* GetComponentInParent(KavexTypeObject* type)
    {
        static const KavexInternalCallSite<Component*(GameObject*, KavexTypeObject*)> site(&gKavexClassSlot<GameObject>,
                                                                                        "GetComponentInParent", 1);
        return site(GameObjectOfComponentOrRaise(this), type);
    }
    // Returns nothing: the caller's results object is handed to the engine as the place for the
    // matches.
    void GetComponents(KavexTypeObject* type, KavexObject* results)
    {
        static const KavexInternalCallSite<void(Component*, KavexTypeObject*, KavexObject*)> site(&gKavexClassSlot<Component>,
                                                                                               "GetComponentsForListInternal", 2);
        site(this, type, results);
    }
};

// The invoke externs are statics taking the behaviour.
struct KavexBehaviourMembers : KavexBehaviour
{
    void ctor() {}
    // Common path of Invoke and InvokeRepeating; a rate of 0 stands for a single call.
    static void Schedule(KavexBehaviour* self, KavexString* name, float delay, float rate)
    {
        static const KavexInternalCallSite<void(KavexBehaviour*, KavexString*, float, float)> site(&gKavexClassSlot<KavexBehaviour>,
                                                                                                "InvokeDelayed", 4);
        site(self, name, delay, rate);
    }
    void Invoke(KavexString* name, float delay) { Schedule(this, name, delay, 0.0f); }
    // A rate of exactly 0 is let through and makes the same engine call as Invoke. A rate of 0.5
    // passes, while 0.000001 and -1 both raise before anything is scheduled.
    void InvokeRepeating(KavexString* name, float delay, float rate)
    {
        // NaN passes: it is neither at most the limit nor below it.
        if (rate <= 0.00001f && rate != 0.0f)
            CoreRaise("QuarnException", "Invoke repeat rate has to be larger than 0.00001F");
        Schedule(this, name, delay, rate);
    }
    void CancelInvokeAll()
    {
        static const KavexInternalCallSite<void(KavexBehaviour*)> site(&gKavexClassSlot<KavexBehaviour>, "Internal_CancelInvokeAll", 1);
        site(this);
    }
    void CancelInvokeNamed(KavexString* name)
    {
        // Two parameters, the behaviour and the name, select the static extern; the script's own
        // CancelInvoke overloads take none or one.
        static const KavexInternalCallSite<void(KavexBehaviour*, KavexString*)> site(&gKavexClassSlot<KavexBehaviour>, "CancelInvoke", 2);
        site(this, name);
    }
    bool IsInvokingAny()
    {
        static const KavexInternalCallSite<bool(KavexBehaviour*)> site(&gKavexClassSlot<KavexBehaviour>, "Internal_IsInvokingAll", 1);
        return site(this);
    }
    bool IsInvokingNamed(KavexString* name)
    {
        static const KavexInternalCallSite<bool(KavexBehaviour*, KavexString*)> site(&gKavexClassSlot<KavexBehaviour>, "IsInvoking", 2);
        return site(this, name);
    }

    // Guard shared by the coroutine members that take a value, a routine or a handle. They check
    // their argument first, so a null argument is reported ahead of a destroyed behaviour. The
    // pointer test in turn precedes the engine call, so the engine is asked only about an object
    // with a native side.
    void CheckIsBehaviour()
    {
        // A destroyed behaviour is null to scripts.
        if (!m_CachedPtr)
            CorlibRaise("NullReferenceException", "");
        static const KavexInternalCallSite<bool(Object*)> site(&gKavexClassSlot<KavexBehaviour>, "IsObjectKavexBehaviour", 1);
        if (!site(this))
            CorlibRaise("ArgumentException", "Coroutines can only be used on a KavexBehaviour.");
    }
    Coroutine* StartCoroutineNamedWithValue(KavexString* name, KavexObject* value)
    {
        // The null test has to come first, as the length is read from the string itself.
        if (!name || name->m_Length == 0)
            CorlibRaise("NullReferenceException", "The coroutine's method name is null or empty.");
        CheckIsBehaviour();
        static const KavexInternalCallSite<Coroutine*(KavexBehaviour*, KavexString*, KavexObject*)> site(
            &gKavexClassSlot<KavexBehaviour>, "StartCoroutineManaged", 2);
        return site(this, name, value);
    }
    // Starts by name with a null value, so it inherits the name check and the behaviour check of
    // the longer form.
    Coroutine* StartCoroutineNamed(KavexString* name) { return StartCoroutineNamedWithValue(name, nullptr); }
    Coroutine* StartCoroutineOn(System::Collections::IEnumerator* routine)
    {
        if (!routine)
            CorlibRaise("NullReferenceException", "The routine is null.");
        CheckIsBehaviour();
        static const KavexInternalCallSite<Coroutine*(KavexBehaviour*, System::Collections::IEnumerator*)> site(
            &gKavexClassSlot<KavexBehaviour>, "StartCoroutineManaged2", 1);
        return site(this, routine);
    }
    // Stops by the enumerator the coroutine was started from; StopCoroutineHandle does the same
    // from the Coroutine that starting returned. Each has its own extern, and both are registered
    // as StopCoroutine.
    void StopCoroutineOn(System::Collections::IEnumerator* routine)
    {
        if (!routine)
            CorlibRaise("NullReferenceException", "The routine is null.");
        CheckIsBehaviour();
        static const KavexInternalCallSite<void(KavexBehaviour*, System::Collections::IEnumerator*)> site(
            &gKavexClassSlot<KavexBehaviour>, "StopCoroutineFromEnumeratorManaged", 1);
        site(this, routine);
    }
    void StopCoroutineHandle(Coroutine* routine)
    {
        if (!routine)
            CorlibRaise("NullReferenceException", "The coroutine is null.");
        CheckIsBehaviour();
        static const KavexInternalCallSite<void(KavexBehaviour*, Coroutine*)> site(&gKavexClassSlot<KavexBehaviour>,
                                                                                "StopCoroutineManaged", 1);
        site(this, routine);
    }
    static void print(KavexObject* message) { DebugLog(message); }
};

// There are two ways in: the constructor has the engine set up a wrapper that already exists,
// whereas CreateInstance gives the engine a type and gets the finished object back.
struct ScriptableObjectMembers : ScriptableObject
{
    void ctor()
    {
        static const KavexInternalCallSite<void(ScriptableObject*)> site(&gKavexClassSlot<ScriptableObject>, "CreateScriptableObject", 1);
        site(this);
    }
    static ScriptableObject* CreateInstance(KavexTypeObject* type)
    {
        static const KavexInternalCallSite<ScriptableObject*(KavexTypeObject*, bool)> site(
            &gKavexClassSlot<ScriptableObject>, "CreateScriptableObjectInstanceFromType", 2);
        return site(type, true);
    }
};
} // namespace

namespace
{
// The native side writes the result into the slot just before the address it is given.
template <class Owner>
Component* GetComponentThroughFastPath(Owner* owner, KavexTypeObject* type)
{
    // A static in a template exists once per Owner, so game objects and components each keep their
    // own site, bound to the extern of their own class.
    static const KavexInternalCallSite<void(Owner*, KavexTypeObject*, void*)> site(&gKavexClassSlot<Owner>, "GetComponentFastPath", 2);
    // The order of the members matters: end has to follow result directly, so that the slot before
    // its address is result. With 8-byte pointers result lies at offset 0 and end at offset 8. The
    // value of end is never read here; it only supplies the address.
    struct
    {
        Component* result;
        void* end;
    } slot{nullptr, nullptr};
    site(owner, type, &slot.end);
    // Still null from the initializer if the engine wrote nothing, so callers have to expect null
    // when there is no such component.
    return slot.result;
}
} // namespace

Component* QuarnEngine::GetComponentOfType(GameObject* gameObject, KavexTypeObject* type)
{
    return GetComponentThroughFastPath(gameObject, type);
}

// Owner is the static type Component, so a behaviour or any other derived component passed here
// also uses the extern registered on Component.
Component* QuarnEngine::GetComponentOfType(Component* component, KavexTypeObject* type)
{
    return GetComponentThroughFastPath(component, type);
}

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Object", Object, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.Field("m_CachedPtr", &Self::m_CachedPtr, kKavexFieldPrivate);
    // Registers the very variable that GetInstanceID fills, so managed code and this file share
    // one cached offset.
    kx.StaticField("OffsetOfInstanceIDInCPlusPlusObject", &gOffsetOfInstanceIDInCPlusPlusObject, kKavexFieldPrivate);
    kx.Method<&ObjectMembers::ctor>(".ctor");
    kx.Method<&ObjectMembers::GetHashCode>("GetHashCode", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&ObjectMembers::Equals>("Equals", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&ObjectMembers::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
    kx.StaticMethod<&ObjectMembers::CompareBaseObjects>("CompareBaseObjects");
    kx.StaticMethod<&ObjectMembers::op_Equality>("op_Equality");
    kx.StaticMethod<&ObjectMembers::op_Inequality>("op_Inequality");
    kx.StaticMethod<&ObjectMembers::op_Implicit>("op_Implicit");
    kx.StaticMethod<&ObjectMembers::IsNativeObjectAlive>("IsNativeObjectAlive");
    kx.StaticMethod<&ObjectMembers::CheckNullArgument>("CheckNullArgument");
    kx.StaticMethod<&ObjectMembers::Instantiate>("Instantiate");
    // Overloads share the managed name and differ in their parameters; the C++ names differ so
    // that each can be named as a template argument.
    kx.StaticMethod<&ObjectMembers::InstantiateAt>("Instantiate");
    kx.StaticMethod<&ObjectMembers::DestroyNow>("Destroy");
    kx.StaticMethod<&ObjectMembers::DestroyImmediateNow>("DestroyImmediate");
    kx.StaticMethod<&ObjectMembers::FindObjectOfType>("FindObjectOfType");
    kx.Method<&ObjectMembers::GetCachedPtr>("GetCachedPtr");
    kx.Method<&ObjectMembers::GetInstanceID>("GetInstanceID");
    kx.Method<&ObjectMembers::get_name>("get_name");
    kx.Method<&ObjectMembers::set_name>("set_name");
    kx.StaticInternalCall<int32_t()>("GetOffsetOfInstanceIDInCPlusPlusObject");
    kx.StaticInternalCall<KavexString*(Object*)>("GetName");
    kx.StaticInternalCall<void(Object*, KavexString*)>("SetName");
    kx.StaticInternalCall<KavexString*(Object*)>("ToString");
    kx.InternalCall<int32_t()>("get_hideFlags");
    kx.InternalCall<void(int32_t)>("set_hideFlags");
    kx.StaticInternalCall<Object*(Object*)>("Internal_CloneSingle");
    kx.StaticInternalCall<Object*(Object*, Vector3&, Quaternion&)>("Internal_InstantiateSingle_Injected");
    // Shares its name with the one-argument Destroy above, which calls it. Changing its parameter
    // count would also mean changing the count at that call site, and the same goes for
    // DestroyImmediate.
    kx.StaticInternalCall<void(Object*, float)>("Destroy");
    kx.StaticInternalCall<void(Object*, bool)>("DestroyImmediate");
    kx.StaticInternalCall<void(Object*)>("DontDestroyOnLoad");
    kx.StaticInternalCall<KavexArrayOf<Object*>*(KavexTypeObject*)>("FindObjectsOfType");
    kx.StaticInternalCall<Object*(int32_t)>("FindObjectFromInstanceID");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "TrackedReference", TrackedReference, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Ptr", &Self::m_Ptr, kKavexFieldPrivate);
    kx.StaticMethod<&TrackedReferenceMembers::op_Equality>("op_Equality");
    kx.StaticMethod<&TrackedReferenceMembers::op_Inequality>("op_Inequality");
    kx.Method<&TrackedReferenceMembers::Equals>("Equals", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&TrackedReferenceMembers::GetHashCode>("GetHashCode", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "GameObject", GameObject, Object)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Method<&GameObjectMembers::ctor>(".ctor");
    kx.Method<&GameObjectMembers::ctorNamed>(".ctor");
    kx.Method<&GameObjectMembers::ctorWithComponents>(".ctor");
    kx.Method<&GameObjectMembers::AddComponent>("AddComponent");
    kx.Method<&GameObjectMembers::get_gameObject>("get_gameObject");
    kx.StaticInternalCall<void(GameObject*, KavexString*)>("Internal_CreateGameObject");
    // Instance externs are registered without the receiver, while the call sites list it as their
    // first parameter. The two signatures have to be changed together.
    kx.InternalCall<Component*(KavexTypeObject*)>("Internal_AddComponentWithType");
    kx.InternalCall<bool(KavexString*, KavexObject*, int32_t)>("SendMessage");
    kx.InternalCall<Transform*()>("get_transform");
    kx.InternalCall<int32_t()>("get_layer");
    kx.InternalCall<void(int32_t)>("set_layer");
    kx.InternalCall<void(bool)>("SetActive");
    kx.InternalCall<void(bool)>("set_active");
    kx.InternalCall<bool()>("get_activeSelf");
    kx.InternalCall<bool()>("get_activeInHierarchy");
    kx.StaticInternalCall<GameObject*(KavexString*)>("Find");
    // Component queries.
    kx.InternalCall<Component*(KavexTypeObject*)>("GetComponent");
    // The second parameter is the address just after the result slot, not that of the slot itself;
    // the Component registration follows the same convention.
    kx.InternalCall<void(KavexTypeObject*, void*)>("GetComponentFastPath");
    kx.InternalCall<Component*(KavexTypeObject*, bool)>("GetComponentInChildren");
    kx.InternalCall<Component*(KavexTypeObject*)>("GetComponentInParent");
    kx.InternalCall<KavexObject*(KavexTypeObject*, bool, bool, bool, bool, KavexObject*)>("GetComponentsInternal");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Component", Component, Object)
    kx.InternalCall<Transform*()>("get_transform");
    kx.InternalCall<GameObject*()>("get_gameObject");
    kx.InternalCall<void(KavexTypeObject*, void*)>("GetComponentFastPath");
    kx.InternalCall<void(KavexTypeObject*, KavexObject*)>("GetComponentsForListInternal");
    kx.Method<&ComponentMembers::GetComponent>("GetComponent");
    kx.Method<&ComponentMembers::GetComponentInChildren>("GetComponentInChildren");
    kx.Method<&ComponentMembers::GetComponentInParent>("GetComponentInParent");
    kx.Method<&ComponentMembers::GetComponents>("GetComponents");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Behaviour", Behaviour, Component)
    kx.InternalCall<bool()>("get_enabled");
    kx.InternalCall<void(bool)>("set_enabled");
    kx.InternalCall<bool()>("get_isActiveAndEnabled");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "KavexBehaviour", KavexBehaviour, Behaviour)
    kx.Method<&KavexBehaviourMembers::ctor>(".ctor");
    // Coroutines.
    kx.Method<&KavexBehaviourMembers::StartCoroutineNamed>("StartCoroutine");
    kx.Method<&KavexBehaviourMembers::StartCoroutineNamedWithValue>("StartCoroutine");
    kx.Method<&KavexBehaviourMembers::StartCoroutineOn>("StartCoroutine");
    // A second managed name for the same enumerator overload of StartCoroutine, with the same
    // checks.
    kx.Method<&KavexBehaviourMembers::StartCoroutineOn>("StartCoroutine_Auto");
    kx.Method<&KavexBehaviourMembers::StopCoroutineOn>("StopCoroutine");
    kx.Method<&KavexBehaviourMembers::StopCoroutineHandle>("StopCoroutine");
    kx.InternalCall<Coroutine*(KavexString*, KavexObject*)>("StartCoroutineManaged");
    kx.InternalCall<Coroutine*(System::Collections::IEnumerator*)>("StartCoroutineManaged2");
    kx.InternalCall<void(Coroutine*)>("StopCoroutineManaged");
    kx.InternalCall<void(System::Collections::IEnumerator*)>("StopCoroutineFromEnumeratorManaged");
    // Stopping by name is bound straight to the engine, so it does not run CheckIsBehaviour as the
    // other two StopCoroutine overloads do.
    kx.InternalCall<void(KavexString*)>("StopCoroutine");
    kx.InternalCall<void()>("StopAllCoroutines");
    kx.InternalCall<bool()>("get_useGUILayout");
    kx.InternalCall<void(bool)>("set_useGUILayout");
    kx.InternalCall<KavexString*()>("GetScriptClassName");
    kx.StaticInternalCall<bool(Object*)>("IsObjectKavexBehaviour");
    kx.StaticMethod<&KavexBehaviourMembers::print>("print");
    // Timed invocation.
    kx.Method<&KavexBehaviourMembers::Invoke>("Invoke");
    kx.Method<&KavexBehaviourMembers::InvokeRepeating>("InvokeRepeating");
    kx.Method<&KavexBehaviourMembers::CancelInvokeAll>("CancelInvoke");
    kx.Method<&KavexBehaviourMembers::CancelInvokeNamed>("CancelInvoke");
    kx.Method<&KavexBehaviourMembers::IsInvokingAny>("IsInvoking");
    kx.Method<&KavexBehaviourMembers::IsInvokingNamed>("IsInvoking");
    kx.StaticInternalCall<void(KavexBehaviour*, KavexString*, float, float)>("InvokeDelayed");
    // The name is registered three times: with no parameters, with a name, and as this static
    // extern with the behaviour and the name. The method taking a name reaches this one by its
    // count of 2.
    kx.StaticInternalCall<void(KavexBehaviour*, KavexString*)>("CancelInvoke");
    kx.StaticInternalCall<void(KavexBehaviour*)>("Internal_CancelInvokeAll");
    kx.StaticInternalCall<bool(KavexBehaviour*, KavexString*)>("IsInvoking");
    kx.StaticInternalCall<bool(KavexBehaviour*)>("Internal_IsInvokingAll");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "ScriptableObject", ScriptableObject, Object)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.Method<&ScriptableObjectMembers::ctor>(".ctor");
    kx.StaticMethod<&ScriptableObjectMembers::CreateInstance>("CreateInstance");
    kx.StaticInternalCall<void(ScriptableObject*)>("CreateScriptableObject");
    kx.StaticInternalCall<ScriptableObject*(KavexTypeObject*, bool)>("CreateScriptableObjectInstanceFromType");
KX_END()
