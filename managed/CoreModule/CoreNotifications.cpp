// QuarnEngine.iOS: the local and remote notifications a script holds, each
// over a native record that NotificationHelper frees when the wrapper goes.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::iOS
{
struct NotificationHelper : KavexObject {};
struct LocalNotification : KavexObject
{
    void* m_NativePtr;
};
struct RemoteNotification : KavexObject
{
    void* m_NativePtr;
};
} // namespace QuarnEngine::iOS

using namespace QuarnEngine::iOS;

namespace
{
// 2001-01-01 00:00:00 UTC in ticks of 100 ns since 0001-01-01: the platform's reference date.
int64_t gReferenceDateTicks = 631139040000000000ll;

// Each wrapper hands its record over once, also when finalized again.
template <class Wrapper>
void* TakeRecord(Wrapper& wrapper)
{
    void* record = wrapper.m_NativePtr;
    wrapper.m_NativePtr = nullptr;
    return record;
}

struct LocalNotificationMembers : LocalNotification
{
    void Finalize()
    {
        static const KavexInternalCallSite<void(void*)> site(&gKavexClassSlot<NotificationHelper>, "DestroyLocal", 1);
        site(TakeRecord(*this));
    }
};

struct RemoteNotificationMembers : RemoteNotification
{
    void Finalize()
    {
        static const KavexInternalCallSite<void(void*)> site(&gKavexClassSlot<NotificationHelper>, "DestroyRemote", 1);
        site(TakeRecord(*this));
    }
};
} // namespace

KX_CLASS(kCoreModuleImage, "QuarnEngine.iOS", "NotificationHelper", NotificationHelper, KavexObject)
    kx.Flags(kKavexClassSealed | kKavexClassAbstract);
    kx.StaticInternalCall<void(void*)>("DestroyLocal");
    kx.StaticInternalCall<void(void*)>("DestroyRemote");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.iOS", "LocalNotification", LocalNotification, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_NativePtr", &Self::m_NativePtr, kKavexFieldPrivate);
    kx.StaticField("referenceDateTicks", &gReferenceDateTicks, kKavexFieldPrivate);
    kx.Method<&LocalNotificationMembers::Finalize>("Finalize", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.iOS", "RemoteNotification", RemoteNotification, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_NativePtr", &Self::m_NativePtr, kKavexFieldPrivate);
    kx.Method<&RemoteNotificationMembers::Finalize>("Finalize", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
