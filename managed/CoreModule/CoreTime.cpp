// QuarnEngine.Time, the script-facing clock over the time manager, and
// WallClock, the immediate-mode GUI's clock of local date and time.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
struct Time : KavexObject {};
struct WallClock : KavexObject {};
} // namespace QuarnEngine

using namespace QuarnEngine;

namespace
{
// 1970-01-01 00:00:00 in ticks of 100 ns since 0001-01-01, marked UTC.
constexpr uint64_t kUnixEpochTicks = 621355968000000000ull;
// The kind sits in the top two bits of the 64-bit value and the ticks in the low 62. The epoch's
// tick count, about 6.2e17, is below 2^62 (about 4.6e18), so OR-ing the flag in leaves the ticks
// unchanged.
constexpr uint64_t kDateTimeKindUtc = 1ull << 62;
// Set before any script runs, as the class's static constructor would.
System::DateTime gWallClockEpoch{kUnixEpochTicks | kDateTimeKindUtc};

// Adds no data to WallClock; it only gives the class builder a function whose address can be taken
// as a template argument.
struct WallClockMembers : WallClock
{
    static System::DateTime get_now() { return CorlibDateTimeNow(); }
};
} // namespace

float QuarnEngine::TimeRealtimeSinceStartup()
{
    // Built on the first call and reused afterwards, so later calls skip the construction. The
    // name has to stay the same as the one registered for Time below.
    static const KavexInternalCallSite<float()> site(&gKavexClassSlot<Time>, "get_realtimeSinceStartup", 0);
    return site();
}

float QuarnEngine::TimeTime()
{
    static const KavexInternalCallSite<float()> site(&gKavexClassSlot<Time>, "get_time", 0);
    return site();
}

float QuarnEngine::TimeDeltaTime()
{
    static const KavexInternalCallSite<float()> site(&gKavexClassSlot<Time>, "get_deltaTime", 0);
    return site();
}

float QuarnEngine::TimeUnscaledDeltaTime()
{
    static const KavexInternalCallSite<float()> site(&gKavexClassSlot<Time>, "get_unscaledDeltaTime", 0);
    return site();
}

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Time", Time, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // The signature given here must agree with the one at the matching call site above, float()
    // for the getters.
    kx.StaticInternalCall<float()>("get_time");
    kx.StaticInternalCall<float()>("get_deltaTime");
    kx.StaticInternalCall<float()>("get_unscaledTime");
    kx.StaticInternalCall<float()>("get_unscaledDeltaTime");
    kx.StaticInternalCall<float()>("get_fixedDeltaTime");
    kx.StaticInternalCall<float()>("get_realtimeSinceStartup");
    kx.StaticInternalCall<void(float)>("set_timeScale");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "WallClock", WallClock, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    // Binds the field to the native variable's own storage, which must therefore outlive the
    // class; a namespace-scope variable does.
    kx.StaticField("s_Epoch", &gWallClockEpoch, kKavexFieldPrivate);
    kx.StaticMethod<&WallClockMembers::get_now>("get_now");
KX_END()
