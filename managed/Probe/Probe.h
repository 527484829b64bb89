#pragma once
// The probe script every player test probe derives from: it prints one line
// per message through one native call.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"

namespace QuarnProbe
{
inline constexpr const char kProbeImage[] = "QuarnProbe.dll";

struct Probe : QuarnEngine::KavexBehaviour
{
    int32_t m_Updates;

    void WriteLine(const char* text) { WriteLine(KavexStringNew(text)); }
    void WriteLine(KavexString* text)
    {
        static const KavexInternalCallSite<void(Probe*, KavexString*)> site(&gKavexClassSlot<Probe>, "WriteLine", 1);
        site(this, text);
    }
    // The line "TEXT cpu NS wall NS alloc NAME USED COUNT ...": the main
    // thread's clocks and the memory manager's statistics.
    void WriteMemoryStatistics(const char* text)
    {
        static const KavexInternalCallSite<void(Probe*, KavexString*)> site(&gKavexClassSlot<Probe>, "WriteMemoryStatistics", 1);
        site(this, KavexStringNew(text));
    }
    static void CollectGarbage()
    {
        static const KavexInternalCallSite<void()> site(&gKavexClassSlot<Probe>, "CollectGarbage", 0);
        site();
    }
    static void Quit()
    {
        static const KavexInternalCallSite<void()> site(&gKavexClassSlot<Probe>, "Quit", 0);
        site();
    }

    void Awake() { WriteLine("Awake"); }
    void Start() { WriteLine("Start"); }
    void Update()
    {
        WriteLine("Update");
        if (++m_Updates == 3)
            Quit();
    }
    void OnApplicationQuit() { WriteLine("OnApplicationQuit"); }
};
} // namespace QuarnProbe
