// QuarnEngine.PlayerPrefs: integers and strings by key in the platform's
// preference store, and the exception a refused write raises.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
struct PlayerPrefsException : KavexException {};
struct PlayerPrefs : KavexObject {};
} // namespace QuarnEngine

using namespace QuarnEngine;

namespace
{
const char kPlayerPrefsRefused[] = "Could not store preference value";

struct PlayerPrefsExceptionMembers : PlayerPrefsException
{
    void ctor(KavexString* message) { KavexGCWriteBarrier(&m_Message, message); }
};

struct PlayerPrefsMembers : PlayerPrefs
{
    [[noreturn]] static void RaiseRefused()
    {
        KavexRaiseException(KavexExceptionFromNameMessage(KavexFindImage(kCoreModuleImage), "QuarnEngine",
                                                          "PlayerPrefsException", kPlayerPrefsRefused));
    }
    static void SetInt(KavexString* key, int32_t value)
    {
        static const KavexInternalCallSite<bool(KavexString*, int32_t)> site(&gKavexClassSlot<PlayerPrefs>, "TrySetInt", 2);
        if (!site(key, value))
            RaiseRefused();
    }
    static void SetString(KavexString* key, KavexString* value)
    {
        static const KavexInternalCallSite<bool(KavexString*, KavexString*)> site(&gKavexClassSlot<PlayerPrefs>, "TrySetSetString", 2);
        if (!site(key, value))
            RaiseRefused();
    }
    static int32_t GetIntOrZero(KavexString* key)
    {
        static const KavexInternalCallSite<int32_t(KavexString*, int32_t)> site(&gKavexClassSlot<PlayerPrefs>, "GetInt", 2);
        return site(key, 0);
    }
    static KavexString* GetStringOrEmpty(KavexString* key)
    {
        static const KavexInternalCallSite<KavexString*(KavexString*, KavexString*)> site(&gKavexClassSlot<PlayerPrefs>, "GetString", 2);
        return site(key, KavexStringNew(""));
    }
};
} // namespace

KX_CLASS(kCoreModuleImage, "QuarnEngine", "PlayerPrefsException", PlayerPrefsException, KavexException)
    kx.Flags(kKavexClassPublic);
    kx.Method<&PlayerPrefsExceptionMembers::ctor>(".ctor");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "PlayerPrefs", PlayerPrefs, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    kx.StaticInternalCall<bool(KavexString*, int32_t)>("TrySetInt");
    kx.StaticInternalCall<bool(KavexString*, KavexString*)>("TrySetSetString");
    kx.StaticInternalCall<int32_t(KavexString*, int32_t)>("GetInt");
    kx.StaticInternalCall<KavexString*(KavexString*, KavexString*)>("GetString");
    kx.StaticInternalCall<bool(KavexString*)>("HasKey");
    kx.StaticInternalCall<void()>("Save");
    kx.StaticMethod<&PlayerPrefsMembers::SetInt>("SetInt");
    kx.StaticMethod<&PlayerPrefsMembers::SetString>("SetString");
    kx.StaticMethod<&PlayerPrefsMembers::GetIntOrZero>("GetInt");
    kx.StaticMethod<&PlayerPrefsMembers::GetStringOrEmpty>("GetString");
KX_END()
