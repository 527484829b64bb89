// The run-time reflection system of QuarnEngine.Experimental.Rendering: the
// built-in system, which runs the engine's probe update, and the settings'
// wrapper through which the engine ticks whichever system is installed.
#include "managed/CoreModule/CoreModuleTypes.h"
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
} // namespace QuarnEngine

using namespace QuarnEngine;
using namespace QuarnEngine::Experimental::Rendering;

namespace
{
ScriptableRuntimeReflectionSystemWrapper* gReflectionSystemWrapper = nullptr;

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
