// QuarnEngine.Application: quit, play state, platform, folders and versions,
// URL opening and the level loaders; the entry points through which the
// engine tells scripts of low memory, log messages, focus, deep links,
// quitting and the coming render; the before-render callback list.
#include <mutex>
#include "managed/CoreModule/CoreApplicationTypes.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreSceneTypes.h"
#include "managed/corlib/CorlibCollections.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine;

namespace
{
// The handlers the engine's notifications call; no member of the API stores
// into them, so a player finds them null unless a module sets them.
System::Delegate* gLowMemoryHandler = nullptr;
// Raised only for messages logged on the main thread, and before the threaded handler for the same
// message.
System::Delegate* gLogSink = nullptr;
// Receives every log message whatever its thread, so its handlers may run off the main thread.
System::Delegate* gThreadedLogHandler = nullptr;
System::Delegate* gFocusChangedHandler = nullptr;
System::Delegate* gDeepLinkHandler = nullptr;
// Unlike the other handlers, this one is walked entry by entry in Internal_ApplicationWantsToQuit,
// because each handler's bool answer matters.
System::Delegate* gQuitRequestHandler = nullptr;
System::Delegate* gQuitHandler = nullptr;


// The count of 1 selects the internal call that takes an exit code; the parameterless Quit
// registered under the same name is QuitWithoutCode, which comes here with 0.
void ApplicationQuit(int32_t exitCode)
{
    static const KavexInternalCallSite<void(int32_t)> site(&gKavexClassSlot<Application>, "Quit", 1);
    site(exitCode);
}

// Tells exceptions that derive from KavexException, which can be cast and logged, from any other
// thrown object.
bool IsManagedException(KavexObject* thrown)
{
    return KavexClassIsSubclassOf(KavexObjectGetClass(thrown), gKavexClassSlot<KavexException>, false);
}

// Holds the bodies that are registered as Application's static methods. It adds no fields, and the
// handlers they raise live in the globals above.
struct ApplicationMembers : Application
{
    static void QuitWithoutCode() { ApplicationQuit(0); }
    static bool get_runsInEditor() { return false; }
    static void LoadSceneByName(KavexString* name)
    {
        // Single mode is fixed here and in the asynchronous loader; neither offers scripts a
        // choice of mode.
        SceneManagement::SceneManagerLoadScene(name, SceneManagement::LoadSceneMode::Single);
    }
    static AsyncOperation* LoadSceneByNameAsync(KavexString* name)
    {
        return SceneManagement::SceneManagerLoadSceneAsync(name, SceneManagement::LoadSceneMode::Single);
    }

    static void CallLowMemory() { CorlibEventRaise(&gLowMemoryHandler, nullptr); }
    // The main-thread sink only hears messages of the main thread.
    static void CallLogCallback(KavexString* message, KavexString* stackTrace, int32_t type, bool onMainThread)
    {
        // References go into the argument array as they are, while a value such as type goes in by
        // address. The array and type are locals, so they are valid only for the duration of these
        // calls.
        void* arguments[] = {message, stackTrace, &type};
        if (onMainThread)
            CorlibEventRaise(&gLogSink, arguments);
        CorlibEventRaise(&gThreadedLogHandler, arguments);
    }
    // Every handler is asked in order until one refuses; one that throws is
    // logged and does not refuse.
    static bool Internal_ApplicationWantsToQuit()
    {
        // One snapshot serves the whole round: a handler that changes the global while being asked
        // affects the next quit request, not this one.
        System::Delegate* handlers = __atomic_load_n(&gQuitRequestHandler, __ATOMIC_ACQUIRE);
        const int32_t count = CorlibDelegateCount(handlers);
        for (int32_t i = 0; i < count; ++i)
        {
            System::Delegate* handler = CorlibDelegateAt(handlers, i);
            KavexObject* thrown = nullptr;
            // Each handler is invoked on its own method and target so that its answer and its
            // exception can be seen separately; raising the whole delegate at once would not give
            // one answer per handler.
            KavexObject* answer = KavexRuntimeInvoke(static_cast<const KavexMethod*>(handler->m_Method), handler->m_Target,
                                                     nullptr, &thrown);
            if (thrown)
            {
                // A thrown object that is no KavexException cannot be passed to the logger, so it
                // is raised again and the remaining handlers are not asked.
                if (!IsManagedException(thrown))
                    KavexRaiseException(thrown);
                DebugLogException(static_cast<KavexException*>(thrown));
                continue;
            }
            // Only an explicit false refuses; a null answer counts as consent. Example: if the
            // first handler throws, the second returns true and the third false, the result is
            // false and a fourth is never asked.
            if (answer && !*static_cast<const bool*>(KavexObjectUnbox(answer)))
                return false;
        }
        return true;
    }
    static void Internal_ApplicationQuit() { CorlibEventRaise(&gQuitHandler, nullptr); }
    // Only declared here, because the body needs BeforeRenderCallbackListMembers, which is defined
    // further down.
    static void InvokeOnBeforeRender();
    static void InvokeFocusChanged(bool focus)
    {
        void* arguments[] = {&focus};
        CorlibEventRaise(&gFocusChangedHandler, arguments);
    }
    static void InvokeDeepLinkActivated(KavexString* url)
    {
        void* arguments[] = {url};
        CorlibEventRaise(&gDeepLinkHandler, arguments);
    }
};

// The list of OrderBlock entries, made on first use as the class's static
// constructor would; the mutex stands for the lock on the list object.
System::Collections::ArrayList* gBeforeRenderCallbacks = nullptr;
// Recursive because Invoke keeps it locked while callbacks run: a callback that calls Invoke again
// on the same thread locks it a second time, which a plain mutex does not permit.
std::recursive_mutex gBeforeRenderLock;

// Null while the runtime has no ArrayList class.
System::Collections::ArrayList* BeforeRenderList()
{
    // Once the list exists, callers take this path and never touch the mutex.
    if (auto* list = __atomic_load_n(&gBeforeRenderCallbacks, __ATOMIC_ACQUIRE))
        return list;
    std::lock_guard<std::recursive_mutex> lock(gBeforeRenderLock);
    // Checked again under the lock, since another thread may have created the list between the
    // first look and getting the lock. Without this, a second list could replace one that already
    // holds entries.
    if (!gBeforeRenderCallbacks)
    {
        // If the class is not there yet, nothing is stored, so a later call tries again.
        if (KavexClass* arrayList = gKavexClassSlot<System::Collections::ArrayList>)
            KavexGCWriteBarrier(&gBeforeRenderCallbacks, KavexObjectNew(arrayList));
    }
    return gBeforeRenderCallbacks;
}

struct BeforeRenderCallbackListMembers : BeforeRenderCallbackList
{
    static System::Collections::ArrayList* get_list() { return BeforeRenderList(); }
    // The count is read again before each entry: a callback may add or remove entries.
    static void Invoke()
    {
        System::Collections::ArrayList* list = BeforeRenderList();
        if (!list)
            return;
        // Held for the whole pass, callbacks included, so another thread that needs this mutex
        // waits until the last callback has returned.
        std::lock_guard<std::recursive_mutex> lock(gBeforeRenderLock);
        for (int32_t i = 0; i < list->m_Size; ++i)
        {
            auto* entry = static_cast<OrderBlock*>((*list->m_Items)[i]);
            // Callbacks run by position in the list; the entry's order value is not read here, so
            // whoever inserts entries has to put them in the right place. Null entries and null
            // callbacks are passed over.
            if (entry && entry->callback)
                CorlibDelegateInvoke(entry->callback, nullptr);
        }
    }
};

void ApplicationMembers::InvokeOnBeforeRender()
{
    BeforeRenderCallbackListMembers::Invoke();
}

// Writes the message straight into the attribute object instead of going through a constructor.
// The write barrier is there because the collector has to learn of a reference stored into a heap
// object.
void MarkLevelLoaderObsolete(KavexObject* attribute, const char* advice)
{
    KavexGCWriteBarrier(&static_cast<System::ObsoleteAttribute*>(attribute)->_message, KavexStringNew(advice));
}
} // namespace

// Sealed together with abstract is how .NET metadata describes a static class: it can be neither
// instantiated nor derived from.
KX_CLASS(kCoreModuleImage, "QuarnEngine", "Application", Application, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    // The fields are registered by the address of the C++ globals, so a store through the field
    // and the raising code above meet in the same variable.
    kx.StaticField("lowMemoryHandler", &gLowMemoryHandler, kKavexFieldPrivate);
    kx.StaticField("sink", &gLogSink, kKavexFieldPrivate);
    kx.StaticField("threadedLogHandler", &gThreadedLogHandler, kKavexFieldPrivate);
    kx.StaticField("focusChangedHandler", &gFocusChangedHandler, kKavexFieldPrivate);
    kx.StaticField("deepLinkHandler", &gDeepLinkHandler, kKavexFieldPrivate);
    kx.StaticField("quitRequestHandler", &gQuitRequestHandler, kKavexFieldPrivate);
    kx.StaticField("quitHandler", &gQuitHandler, kKavexFieldPrivate);
    kx.StaticInternalCall<void(int32_t)>("Quit");
    kx.StaticInternalCall<bool()>("get_isPlaying");
    kx.StaticInternalCall<int32_t()>("get_platform");
    kx.StaticInternalCall<void(bool)>("set_runInBackground");
    kx.StaticInternalCall<KavexString*()>("get_persistentDataPath");
    kx.StaticInternalCall<KavexString*()>("get_quarnVersion");
    kx.StaticInternalCall<KavexString*()>("get_version");
    kx.StaticInternalCall<KavexString*()>("get_cloudProjectId");
    kx.StaticInternalCall<void(KavexString*)>("OpenURL");
    kx.StaticInternalCall<int32_t()>("get_systemLanguage");
    kx.StaticMethod<&ApplicationMembers::QuitWithoutCode>("Quit");
    kx.StaticMethod<&ApplicationMembers::get_runsInEditor>("get_runsInEditor");
    kx.StaticMethod<&ApplicationMembers::LoadSceneByName>("LoadSceneByName");
    // Belongs to the method registered just before it, so the two statements have to stay together
    // and in this order.
    kx.MethodAttribute<System::ObsoleteAttribute>([](KavexObject* attribute) {
        MarkLevelLoaderObsolete(attribute, "Use SceneManager.LoadScene");
    });
    kx.StaticMethod<&ApplicationMembers::LoadSceneByNameAsync>("LoadSceneByNameAsync");
    kx.MethodAttribute<System::ObsoleteAttribute>([](KavexObject* attribute) {
        MarkLevelLoaderObsolete(attribute, "Use SceneManager.LoadSceneAsync");
    });
    kx.StaticMethod<&ApplicationMembers::CallLowMemory>("CallLowMemory");
    kx.StaticMethod<&ApplicationMembers::CallLogCallback>("CallLogCallback");
    kx.StaticMethod<&ApplicationMembers::Internal_ApplicationWantsToQuit>("Internal_ApplicationWantsToQuit");
    kx.StaticMethod<&ApplicationMembers::Internal_ApplicationQuit>("Internal_ApplicationQuit");
    kx.StaticMethod<&ApplicationMembers::InvokeOnBeforeRender>("InvokeOnBeforeRender");
    kx.StaticMethod<&ApplicationMembers::InvokeFocusChanged>("InvokeFocusChanged");
    kx.StaticMethod<&ApplicationMembers::InvokeDeepLinkActivated>("InvokeDeepLinkActivated");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "BeforeRenderCallbackList", BeforeRenderCallbackList, KavexObject)
    kx.Flags(kKavexClassSealed | kKavexClassAbstract);
    // The field is null until BeforeRenderList first runs; get_list creates the list on demand,
    // while reading the field directly does not.
    kx.StaticField("s_OrderBlocks", &gBeforeRenderCallbacks, kKavexFieldPrivate);
    kx.StaticMethod<&BeforeRenderCallbackListMembers::get_list>("get_list");
    kx.StaticMethod<&BeforeRenderCallbackListMembers::Invoke>("Invoke");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "OrderBlock", OrderBlock, KavexObject)
    kx.NestedIn<BeforeRenderCallbackList>();
    kx.Field("order", &Self::order, kKavexFieldPublic);
    kx.Field("callback", &Self::callback, kKavexFieldPublic);
KX_END()
