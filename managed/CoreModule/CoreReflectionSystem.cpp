// The run-time reflection system of QuarnEngine.Experimental.Rendering: the
// built-in system, which runs the engine's probe update, and the settings'
// wrapper through which the engine ticks whichever system is installed; and
// the reflection-probe events the engine raises by name.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreTexture.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace Experimental
{
namespace Rendering
{
// The base of every reflection system: TickRealtimeProbes is its work per frame.
struct ScriptableRuntimeReflectionSystem : KavexObject {};
struct BuiltinRuntimeReflectionSystem : ScriptableRuntimeReflectionSystem {};
struct ScriptableRuntimeReflectionSystemWrapper : KavexObject
{
    ScriptableRuntimeReflectionSystem* m_System;
};
struct ScriptableRuntimeReflectionSystemSettings {};
} // namespace Rendering
} // namespace Experimental

struct ReflectionProbe : Behaviour
{
    // (probe, event kind).
    struct ProbeEventHandler : System::MulticastDelegate {};
    // (cubemap).
    struct DefaultReflectionHandler : System::MulticastDelegate {};
};
} // namespace QuarnEngine

using namespace QuarnEngine;
using namespace QuarnEngine::Experimental::Rendering;

namespace
{
ScriptableRuntimeReflectionSystemWrapper* gReflectionSystemWrapper = nullptr;
ReflectionProbe::ProbeEventHandler* gReflectionProbeChanged = nullptr;
ReflectionProbe::DefaultReflectionHandler* gDefaultReflectionSet = nullptr;

System::Delegate** EventField(void* field)
{
    return static_cast<System::Delegate**>(field);
}

struct ReflectionProbeMembers : ReflectionProbe
{
    static void add_reflectionProbeChanged(ProbeEventHandler* handler) { CorlibEventAdd(EventField(&gReflectionProbeChanged), handler); }
    static void remove_reflectionProbeChanged(ProbeEventHandler* handler)
    {
        CorlibEventRemove(EventField(&gReflectionProbeChanged), handler);
    }
    static void add_defaultReflectionSet(DefaultReflectionHandler* handler) { CorlibEventAdd(EventField(&gDefaultReflectionSet), handler); }
    static void remove_defaultReflectionSet(DefaultReflectionHandler* handler)
    {
        CorlibEventRemove(EventField(&gDefaultReflectionSet), handler);
    }
    // Called by the engine; nothing without a listener.
    static void CallReflectionProbeEvent(ReflectionProbe* probe, int32_t eventKind)
    {
        void* arguments[] = {probe, &eventKind};
        CorlibEventRaise(EventField(&gReflectionProbeChanged), arguments);
    }
    static void CallSetDefaultReflection(Cubemap* cubemap)
    {
        void* arguments[] = {cubemap};
        CorlibEventRaise(EventField(&gDefaultReflectionSet), arguments);
    }
};

struct ProbeEventHandlerMembers : ReflectionProbe::ProbeEventHandler
{
    void Invoke(ReflectionProbe* probe, int32_t eventKind)
    {
        void* arguments[] = {probe, &eventKind};
        CorlibDelegateInvoke(this, arguments);
    }
};

struct DefaultReflectionHandlerMembers : ReflectionProbe::DefaultReflectionHandler
{
    void Invoke(Cubemap* cubemap)
    {
        void* arguments[] = {cubemap};
        CorlibDelegateInvoke(this, arguments);
    }
};

KavexObject* CallSystem(ScriptableRuntimeReflectionSystem* system, const char* name)
{
    KavexMethod* declared = CoreFindDeclaredMethod(gKavexClassSlot<ScriptableRuntimeReflectionSystem>, name, 0);
    return CoreInvokeOrRaise(KavexObjectGetVirtualMethod(system, declared), system, nullptr);
}

struct ScriptableRuntimeReflectionSystemMembers : ScriptableRuntimeReflectionSystem
{
    bool TickRealtimeProbes() { return false; }
    void Dispose() {}
};

struct BuiltinRuntimeReflectionSystemMembers : BuiltinRuntimeReflectionSystem
{
    bool TickRealtimeProbes()
    {
        static const KavexInternalCallSite<bool()> site(&gKavexClassSlot<BuiltinRuntimeReflectionSystem>, "BuiltinUpdate", 0);
        return site();
    }
    static BuiltinRuntimeReflectionSystem* Internal_BuiltinRuntimeReflectionSystem_New()
    {
        return static_cast<BuiltinRuntimeReflectionSystem*>(KavexObjectNew(gKavexClassSlot<BuiltinRuntimeReflectionSystem>));
    }
};

struct WrapperMembers : ScriptableRuntimeReflectionSystemWrapper
{
    void Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes(KavexOut<bool> result)
    {
        if (!m_System)
        {
            result.Set(false);
            return;
        }
        KavexObject* boxed = CallSystem(m_System, "TickRealtimeProbes");
        result.Set(boxed && *static_cast<const bool*>(KavexObjectUnbox(boxed)));
    }
};

struct SettingsMembers : ScriptableRuntimeReflectionSystemSettings
{
    static ScriptableRuntimeReflectionSystemWrapper* get_Internal_ScriptableRuntimeReflectionSystemSettings_instance()
    {
        if (!gReflectionSystemWrapper)
            gReflectionSystemWrapper = static_cast<ScriptableRuntimeReflectionSystemWrapper*>(
                KavexObjectNew(gKavexClassSlot<ScriptableRuntimeReflectionSystemWrapper>));
        return gReflectionSystemWrapper;
    }
    static void set_Internal_ScriptableRuntimeReflectionSystemSettings_system(ScriptableRuntimeReflectionSystem* system)
    {
        ScriptableRuntimeReflectionSystemWrapper* wrapper = get_Internal_ScriptableRuntimeReflectionSystemSettings_instance();
        if (wrapper->m_System == system)
            return;
        if (wrapper->m_System)
            CallSystem(wrapper->m_System, "Dispose");
        wrapper->m_System = system;
    }
    static ScriptableRuntimeReflectionSystem* get_system()
    {
        return get_Internal_ScriptableRuntimeReflectionSystemSettings_instance()->m_System;
    }
    // Installs a script's system and tells the engine it changed.
    static void set_system(ScriptableRuntimeReflectionSystem* system)
    {
        set_Internal_ScriptableRuntimeReflectionSystemSettings_system(system);
        static const KavexInternalCallSite<void()> site(&gKavexClassSlot<ScriptableRuntimeReflectionSystemSettings>,
                                                         "ScriptingDirtyReflectionSystemInstance", 0);
        site();
    }
};
} // namespace

KX_CLASS(kCoreModuleImage, "QuarnEngine.Experimental.Rendering", "ScriptableRuntimeReflectionSystem",
         ScriptableRuntimeReflectionSystem, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Method<&ScriptableRuntimeReflectionSystemMembers::TickRealtimeProbes>("TickRealtimeProbes",
                                                                            kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&ScriptableRuntimeReflectionSystemMembers::Dispose>("Dispose", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Experimental.Rendering", "BuiltinRuntimeReflectionSystem",
         BuiltinRuntimeReflectionSystem, ScriptableRuntimeReflectionSystem)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.StaticInternalCall<bool()>("BuiltinUpdate");
    kx.Method<&BuiltinRuntimeReflectionSystemMembers::TickRealtimeProbes>("TickRealtimeProbes",
                                                                         kKavexMethodPublic | kKavexMethodVirtual);
    kx.StaticMethod<&BuiltinRuntimeReflectionSystemMembers::Internal_BuiltinRuntimeReflectionSystem_New>(
        "Internal_BuiltinRuntimeReflectionSystem_New");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Experimental.Rendering", "ScriptableRuntimeReflectionSystemWrapper",
         ScriptableRuntimeReflectionSystemWrapper, KavexObject)
    kx.Flags(kKavexClassSealed);
    kx.Field("m_System", &Self::m_System, kKavexFieldPrivate);
    kx.Method<&WrapperMembers::Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes>(
        "Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Experimental.Rendering", "ScriptableRuntimeReflectionSystemSettings",
         ScriptableRuntimeReflectionSystemSettings, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    kx.StaticField("s_Instance", &gReflectionSystemWrapper, kKavexFieldPrivate);
    kx.StaticInternalCall<void()>("ScriptingDirtyReflectionSystemInstance");
    kx.StaticMethod<&SettingsMembers::get_Internal_ScriptableRuntimeReflectionSystemSettings_instance>(
        "get_Internal_ScriptableRuntimeReflectionSystemSettings_instance");
    kx.StaticMethod<&SettingsMembers::set_Internal_ScriptableRuntimeReflectionSystemSettings_system>(
        "set_Internal_ScriptableRuntimeReflectionSystemSettings_system");
    kx.StaticMethod<&SettingsMembers::get_system>("get_system");
    kx.StaticMethod<&SettingsMembers::set_system>("set_system");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "ReflectionProbe", ReflectionProbe, Behaviour)
    using Members = ReflectionProbeMembers;
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.StaticField("reflectionProbeChanged", &gReflectionProbeChanged, kKavexFieldPrivate);
    kx.StaticField("defaultReflectionSet", &gDefaultReflectionSet, kKavexFieldPrivate);
    kx.StaticMethod<&Members::add_reflectionProbeChanged>("add_reflectionProbeChanged");
    kx.StaticMethod<&Members::remove_reflectionProbeChanged>("remove_reflectionProbeChanged");
    kx.StaticMethod<&Members::add_defaultReflectionSet>("add_defaultReflectionSet");
    kx.StaticMethod<&Members::remove_defaultReflectionSet>("remove_defaultReflectionSet");
    kx.StaticMethod<&Members::CallReflectionProbeEvent>("CallReflectionProbeEvent");
    kx.StaticMethod<&Members::CallSetDefaultReflection>("CallSetDefaultReflection");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "ProbeEventHandler", ReflectionProbe::ProbeEventHandler, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.NestedIn<ReflectionProbe>();
    kx.Method<&ProbeEventHandlerMembers::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "DefaultReflectionHandler", ReflectionProbe::DefaultReflectionHandler,
         System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.NestedIn<ReflectionProbe>();
    kx.Method<&DefaultReflectionHandlerMembers::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
