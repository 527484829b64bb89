// QuarnEngine.Random: the scripts' random numbers, drawn natively from the
// engine's one global generator.
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
struct Random : KavexObject {};
} // namespace QuarnEngine

using namespace QuarnEngine;

int32_t QuarnEngine::RandomRangeInt(int32_t min, int32_t max)
{
    static const KavexInternalCallSite<int32_t(int32_t, int32_t)> site(&gKavexClassSlot<Random>, "RandomRangeInt", 2);
    return site(min, max);
}

namespace
{
struct RandomMembers : Random
{
    static int32_t RangeInt(int32_t min, int32_t max) { return RandomRangeInt(min, max); }
    static Vector3 get_insideUnitSphere()
    {
        static const KavexInternalCallSite<void(Vector3&)> site(&gKavexClassSlot<Random>, "get_insideUnitSphere_Injected", 1);
        Vector3 result;
        site(result);
        return result;
    }
};
} // namespace

// The float Range extern comes before the managed integer overload, so that
// lookups by name and parameter count find the extern.
KX_CLASS(kCoreModuleImage, "QuarnEngine", "Random", Random, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    kx.StaticInternalCall<float(float, float)>("Range");
    kx.StaticInternalCall<int32_t(int32_t, int32_t)>("RandomRangeInt");
    kx.StaticInternalCall<float()>("get_value");
    kx.StaticInternalCall<void(Vector3&)>("get_insideUnitSphere_Injected", kKavexMethodStatic);
    kx.StaticMethod<&RandomMembers::RangeInt>("Range");
    kx.StaticMethod<&RandomMembers::get_insideUnitSphere>("get_insideUnitSphere");
KX_END()
