// "QuarnProbe.dll": the crash-reporting probes of the player's end-to-end
// tests. ExceptionProbe logs a line at Start, throws the same exception in
// each of its first three Updates and asks to quit in its sixth. CrashProbe
// logs two lines at Start and ends the process with a segmentation fault in
// its first Update.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnProbe
{
// The probes' base class, which declares their native calls.
struct Probe;

namespace
{
constexpr char kCrashProbeImage[] = "QuarnProbe.dll";

struct ExceptionProbe : QuarnEngine::KavexBehaviour
{
    int32_t m_Updates;

    void Start() { QuarnEngine::DebugLog(KavexStringNew("exception probe started")); }
    void Update()
    {
        ++m_Updates;
        if (m_Updates <= 3)
            KavexRaiseException(KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "InvalidOperationException", "the plant is gone"));
        if (m_Updates == 6)
        {
            static const KavexInternalCallSite<void()> quit(&gKavexClassSlot<Probe>, "Quit", 0);
            quit();
        }
    }
};

struct CrashProbe : QuarnEngine::KavexBehaviour
{
    void Start()
    {
        QuarnEngine::DebugLog(KavexStringNew("a line before the crash"));
        QuarnEngine::DebugLog(KavexStringNew("the last line before the crash"));
    }
    void Update()
    {
        static const KavexInternalCallSite<void()> crash(&gKavexClassSlot<Probe>, "CrashWithSegmentationFault", 0);
        crash();
    }
};
} // namespace

KX_CLASS(kCrashProbeImage, "QuarnProbe", "ExceptionProbe", ExceptionProbe, QuarnEngine::KavexBehaviour)
    kx.Field("m_Updates", &Self::m_Updates, kKavexFieldPrivate);
    KX_METHOD(Start)
    KX_METHOD(Update)
KX_END()

KX_CLASS(kCrashProbeImage, "QuarnProbe", "CrashProbe", CrashProbe, QuarnEngine::KavexBehaviour)
    KX_METHOD(Start)
    KX_METHOD(Update)
KX_END()
} // namespace QuarnProbe
