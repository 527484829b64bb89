// QuarnEngine.SceneManagement: scenes by handle, loads by name through the
// scene manager, the scene events the engine raises; and
// QuarnEngine.AsyncOperation, the load a script can wait for.
#include "managed/CoreModule/CoreEventTypes.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreSceneTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine;
using namespace QuarnEngine::SceneManagement;

namespace
{
// The scene events: null while nobody listens, changed without a lock.
System::Delegate* gSceneLoaded = nullptr;
System::Delegate* gSceneUnloaded = nullptr;
System::Delegate* gActiveSceneChanged = nullptr;

// Holds the methods that are registered on Scene itself. It has to stay free of fields, because
// the receiver is a plain Scene and anything beyond m_Handle would lie outside it.
struct SceneMembers : Scene
{
    int32_t get_handle() { return m_Handle; }
    // The handle is also what Equals compares, so equal scenes have equal hash codes.
    int32_t GetHashCode() { return m_Handle; }
    // The extern is static and takes the handle, not the receiver, hence the count of 1.
    KavexString* get_name()
    {
        static const KavexInternalCallSite<KavexString*(int32_t)> site(&gKavexClassSlot<Scene>, "GetNameInternal", 1);
        return site(m_Handle);
    }
    // Two scenes are equal when their handles are, whatever the scenes contain.
    bool Equals(KavexObject* other)
    {
        // The class test has to come before the unboxing, which would otherwise read another
        // type's bytes as a Scene. Null and boxed values of other types compare as unequal instead
        // of raising.
        if (!other || KavexObjectGetClass(other) != gKavexClassSlot<Scene>)
            return false;
        return static_cast<const Scene*>(KavexObjectUnbox(other))->m_Handle == m_Handle;
    }
};

struct LoadSceneParametersMembers : LoadSceneParameters
{
    // Sets both fields, so the result does not depend on what the storage held before.
    void ctor(LoadSceneMode mode)
    {
        loadSceneMode = mode;
        localPhysicsMode = 0;
    }
};

// Builds the same value as the script constructor above, for the overloads that take only a mode.
LoadSceneParameters ParametersOf(LoadSceneMode mode)
{
    return LoadSceneParameters{mode, 0};
}

// Drops the script side's reference of the operation and the native side's
// hold on this object, as the finalizer does; the queued load runs on.
void ReleaseOperation(AsyncOperation* operation)
{
    static const KavexInternalCallSite<void(void*)> destroy(&gKavexClassSlot<AsyncOperation>, "InternalDestroy", 1);
    // The field is cleared before the native call, so the object no longer holds the old pointer
    // while destroy runs. When Finalize comes after an earlier release, it passes null, not the
    // same pointer a second time.
    void* native = operation->m_NativePtr;
    operation->m_NativePtr = nullptr;
    destroy(native);
}

// The load overloads all lead to LoadSceneAsyncNameIndexInternal: the LoadScene forms through
// LoadSceneWithParameters, the LoadSceneAsync forms directly. The event members work on the three
// delegates above, which scripts add to and the engine's Internal_ calls raise.
struct SceneManagerMembers : SceneManager
{
    static int32_t get_sceneCount()
    {
        static const KavexInternalCallSite<int32_t()> site(&gKavexClassSlot<SceneManager>, "get_sceneCount", 0);
        return site();
    }
    static Scene GetSceneAt(int32_t index)
    {
        static const KavexInternalCallSite<void(int32_t, Scene&)> site(&gKavexClassSlot<SceneManager>, "GetSceneAt_Injected", 2);
        // Starts with handle 0, so that is the answer if the extern leaves the reference
        // untouched.
        Scene scene{0};
        site(index, scene);
        return scene;
    }
    // Takes both a name and a build index; the callers in this file load by name and pass -1 as
    // the index. The extern gets the parameters by reference, which here means this function's own
    // copy.
    static AsyncOperation* LoadSceneAsyncNameIndexInternal(KavexString* name, int32_t buildIndex, LoadSceneParameters parameters,
                                                           bool mustCompleteNextFrame)
    {
        static const KavexInternalCallSite<AsyncOperation*(KavexString*, int32_t, LoadSceneParameters&, bool)> site(
            &gKavexClassSlot<SceneManager>, "LoadSceneAsyncNameIndexInternal_Injected", 4);
        return site(name, buildIndex, parameters, mustCompleteNextFrame);
    }

    // A refused load has no scene of its own: handle 0, never another scene of the list.
    // Nobody sees this load's operation: its reference goes at once, so the
    // record goes with the load's end rather than with the collector.
    static Scene LoadSceneWithParameters(KavexString* name, LoadSceneParameters parameters)
    {
        // The final true is what sets LoadScene apart from the async forms, which pass false.
        AsyncOperation* operation = LoadSceneAsyncNameIndexInternal(name, -1, parameters, true);
        if (!operation)
            return Scene{0};
        // Must follow the null test, since ReleaseOperation reads the operation's fields at once.
        ReleaseOperation(operation);
        // Takes the last scene of the list as the one just requested: with a count of 3 that is
        // index 2. This relies on an accepted load having already added its scene at the end of
        // the list when the extern returns.
        return GetSceneAt(get_sceneCount() - 1);
    }
    // Both short forms drop the returned Scene, as their script signatures return nothing.
    static void LoadSceneSingle(KavexString* name) { LoadSceneWithParameters(name, ParametersOf(LoadSceneMode::Single)); }
    static void LoadSceneWithMode(KavexString* name, LoadSceneMode mode) { LoadSceneWithParameters(name, ParametersOf(mode)); }

    // The operation goes to the script, which may keep it to poll or to hold back activation, so
    // it is not released here. A null from a refused load is passed on as it is.
    static AsyncOperation* LoadSceneAsyncSingle(KavexString* name)
    {
        return LoadSceneAsyncNameIndexInternal(name, -1, ParametersOf(LoadSceneMode::Single), false);
    }
    static AsyncOperation* LoadSceneAsyncWithMode(KavexString* name, LoadSceneMode mode)
    {
        return LoadSceneAsyncNameIndexInternal(name, -1, ParametersOf(mode), false);
    }
    static AsyncOperation* LoadSceneAsyncWithParameters(KavexString* name, LoadSceneParameters parameters)
    {
        return LoadSceneAsyncNameIndexInternal(name, -1, parameters, false);
    }

    // Adding and removing take the address of the delegate variable, because the combined or
    // reduced delegate is written back to it.
    static void add_sceneLoaded(SceneLoadedAction* handler) { CorlibEventAdd(&gSceneLoaded, handler); }
    static void remove_sceneLoaded(SceneLoadedAction* handler) { CorlibEventRemove(&gSceneLoaded, handler); }
    static void add_sceneUnloaded(SceneAction* handler) { CorlibEventAdd(&gSceneUnloaded, handler); }
    static void remove_sceneUnloaded(SceneAction* handler) { CorlibEventRemove(&gSceneUnloaded, handler); }
    static void add_activeSceneChanged(SceneChangedAction* handler) { CorlibEventAdd(&gActiveSceneChanged, handler); }
    static void remove_activeSceneChanged(SceneChangedAction* handler) { CorlibEventRemove(&gActiveSceneChanged, handler); }

    // Called by the engine; the mode is the scene manager's own (2 for the first scene).
    static void Internal_SceneLoaded(Scene scene, LoadSceneMode mode)
    {
        // One address per delegate parameter, in the delegate's order. The values are this call's
        // own copies and live until the raise returns.
        void* arguments[] = {&scene, &mode};
        CorlibEventRaise(&gSceneLoaded, arguments);
    }
    static void Internal_SceneUnloaded(Scene scene)
    {
        void* arguments[] = {&scene};
        CorlibEventRaise(&gSceneUnloaded, arguments);
    }
    static void Internal_ActiveSceneChanged(Scene previous, Scene next)
    {
        // The previous scene comes first; both have the same type, so a swap would go unnoticed by
        // the compiler.
        void* arguments[] = {&previous, &next};
        CorlibEventRaise(&gActiveSceneChanged, arguments);
    }
};

// The methods registered on AsyncOperation, again without fields of their own.
struct AsyncOperationMembers : AsyncOperation
{
    // Leaves m_NativePtr alone, so the script constructor starts no load and attaches no native
    // operation.
    void ctor() {}
    static void InternalDestroy(void* operation)
    {
        static const KavexInternalCallSite<void(void*)> site(&gKavexClassSlot<AsyncOperation>, "InternalDestroy", 1);
        site(operation);
    }
    // Drops the native reference once, also when finalized again.
    void Finalize() { ReleaseOperation(this); }
    bool get_isDone()
    {
        static const KavexInternalCallSite<bool(AsyncOperation*)> site(&gKavexClassSlot<AsyncOperation>, "get_isDone", 0);
        return site(this);
    }
    // Passes the flag straight to the native operation and keeps no copy on the managed object.
    void set_allowSceneActivation(bool allow)
    {
        static const KavexInternalCallSite<void(AsyncOperation*, bool)> site(&gKavexClassSlot<AsyncOperation>,
                                                                            "set_allowSceneActivation", 1);
        site(this, allow);
    }
    // Called by the engine once the operation completed: the listener runs once.
    void InvokeCompletionEvent()
    {
        // Kept in a local because the field is cleared before the call. With no listener there is
        // nothing to do.
        System::Delegate* listener = m_completeCallback;
        if (!listener)
            return;
        // Cleared before the listener runs: a second call from the engine then finds null, and a
        // callback that the listener itself registers is not wiped afterwards.
        m_completeCallback = nullptr;
        // An object argument is passed as the pointer itself, while the scene events above pass
        // the addresses of their struct values.
        void* arguments[] = {this};
        CorlibDelegateInvoke(listener, arguments);
    }
};
} // namespace

// Entry for other C++ code, which cannot name SceneManagerMembers because it sits in the unnamed
// namespace. The new scene is not returned.
void QuarnEngine::SceneManagement::SceneManagerLoadScene(KavexString* name, LoadSceneMode mode)
{
    SceneManagerMembers::LoadSceneWithMode(name, mode);
}

// The async counterpart; the result is null when the load was refused.
AsyncOperation* QuarnEngine::SceneManagement::SceneManagerLoadSceneAsync(KavexString* name, LoadSceneMode mode)
{
    return SceneManagerMembers::LoadSceneAsyncWithMode(name, mode);
}

KX_CLASS(kCoreModuleImage, "QuarnEngine.SceneManagement", "LoadSceneMode", LoadSceneMode, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.SceneManagement", "LocalPhysicsMode", LocalPhysicsMode, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.SceneManagement", "Scene", Scene, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
    kx.Field("m_Handle", &Self::m_Handle, kKavexFieldPrivate);
    // Static and keyed by the handle, matching the site in get_name.
    kx.StaticInternalCall<KavexString*(int32_t)>("GetNameInternal");
    // The functions come from SceneMembers but are registered on Scene, so the receiver they get
    // is a Scene.
    kx.Method<&SceneMembers::get_handle>("get_handle");
    kx.Method<&SceneMembers::get_name>("get_name");
    kx.Method<&SceneMembers::GetHashCode>("GetHashCode", kKavexMethodPublic | kKavexMethodVirtual);
    // Virtual together with GetHashCode, so collections that work through the base type compare
    // scenes by handle.
    kx.Method<&SceneMembers::Equals>("Equals", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.SceneManagement", "LoadSceneParameters", LoadSceneParameters, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassSerializable);
    // The script names carry an m_ prefix that the C++ members lack.
    kx.Field("m_LoadSceneMode", &Self::loadSceneMode, kKavexFieldPrivate);
    kx.Field("m_LocalPhysicsMode", &Self::localPhysicsMode, kKavexFieldPrivate);
    kx.Method<&LoadSceneParametersMembers::ctor>(".ctor");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.SceneManagement", "SceneManager", SceneManager, KavexObject)
    kx.Flags(kKavexClassPublic);
    // Registered by address, so the script's static field and the C++ delegate variable are one
    // and the same storage.
    kx.StaticField("sceneLoaded", &gSceneLoaded, kKavexFieldPrivate);
    kx.StaticField("sceneUnloaded", &gSceneUnloaded, kKavexFieldPrivate);
    kx.StaticField("activeSceneChanged", &gActiveSceneChanged, kKavexFieldPrivate);
    kx.StaticInternalCall<int32_t()>("get_sceneCount");
    kx.StaticInternalCall<void(int32_t, Scene&)>("GetSceneAt_Injected");
    // The two reference-free arguments, the parameters by reference and the flag make the count of
    // 4 used at the call site.
    kx.StaticInternalCall<AsyncOperation*(KavexString*, int32_t, LoadSceneParameters&, bool)>(
        "LoadSceneAsyncNameIndexInternal_Injected");
    kx.StaticMethod<&SceneManagerMembers::GetSceneAt>("GetSceneAt");
    kx.StaticMethod<&SceneManagerMembers::LoadSceneAsyncNameIndexInternal>("LoadSceneAsyncNameIndexInternal");
    // Three overloads share this name and differ in their parameters; only the last returns the
    // Scene.
    kx.StaticMethod<&SceneManagerMembers::LoadSceneSingle>("LoadScene");
    kx.StaticMethod<&SceneManagerMembers::LoadSceneWithMode>("LoadScene");
    kx.StaticMethod<&SceneManagerMembers::LoadSceneWithParameters>("LoadScene");
    kx.StaticMethod<&SceneManagerMembers::LoadSceneAsyncSingle>("LoadSceneAsync");
    kx.StaticMethod<&SceneManagerMembers::LoadSceneAsyncWithMode>("LoadSceneAsync");
    kx.StaticMethod<&SceneManagerMembers::LoadSceneAsyncWithParameters>("LoadSceneAsync");
    kx.StaticMethod<&SceneManagerMembers::add_sceneLoaded>("add_sceneLoaded");
    kx.StaticMethod<&SceneManagerMembers::remove_sceneLoaded>("remove_sceneLoaded");
    kx.StaticMethod<&SceneManagerMembers::add_sceneUnloaded>("add_sceneUnloaded");
    kx.StaticMethod<&SceneManagerMembers::remove_sceneUnloaded>("remove_sceneUnloaded");
    kx.StaticMethod<&SceneManagerMembers::add_activeSceneChanged>("add_activeSceneChanged");
    kx.StaticMethod<&SceneManagerMembers::remove_activeSceneChanged>("remove_activeSceneChanged");
    // The engine raises the scene events through these three, so their names and parameter order
    // are a contract with it.
    kx.StaticMethod<&SceneManagerMembers::Internal_SceneLoaded>("Internal_SceneLoaded");
    kx.StaticMethod<&SceneManagerMembers::Internal_SceneUnloaded>("Internal_SceneUnloaded");
    kx.StaticMethod<&SceneManagerMembers::Internal_ActiveSceneChanged>("Internal_ActiveSceneChanged");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "AsyncOperation", AsyncOperation, YieldInstruction)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_NativePtr", &Self::m_NativePtr, kKavexFieldPrivate);
    // Holds the completion listener that InvokeCompletionEvent takes out and runs.
    kx.Field("m_completeCallback", &Self::m_completeCallback, kKavexFieldPrivate);
    kx.Method<&AsyncOperationMembers::ctor>(".ctor");
    kx.StaticInternalCall<void(void*)>("InternalDestroy");
    kx.InternalCall<bool()>("get_isDone");
    kx.InternalCall<void(bool)>("set_allowSceneActivation");
    // Virtual, so the collector's finaliser call reaches ReleaseOperation and gives up the native
    // hold of an operation that a script has dropped.
    kx.Method<&AsyncOperationMembers::Finalize>("Finalize", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&AsyncOperationMembers::InvokeCompletionEvent>("InvokeCompletionEvent");
KX_END()
