// The VR module's script classes ("QuarnEngine.VRModule.dll"): whether XR
// is enabled, and the event that tells scripts which device loaded.
#include "managed/CoreModule/CoreEventClasses.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::XR
{
inline constexpr const char kVRModuleImage[] = "QuarnEngine.VRModule.dll";

struct XRSettings : KavexObject {};
struct XRDevice : KavexObject {};
} // namespace QuarnEngine::XR

using namespace QuarnEngine::XR;

namespace
{
using DeviceLoadedAction = QuarnEngine::Events::QuarnActionOf<KavexString*>;

// The event's handlers hang on this one delegate, and null means that nobody has subscribed. The
// add and remove helpers take its address because they have to replace the delegate.
System::Delegate* gDeviceLoaded = nullptr;

struct XRSettingsMembers : XRSettings
{
    static bool get_enabled()
    {
        // The call site is built on the first call and reused afterwards. It finds its target by
        // class slot and name, so the string must match the internal call registered below.
        static const KavexInternalCallSite<bool()> site(&gKavexClassSlot<XRSettings>, "get_enabled", 0);
        return site();
    }
};

struct XRDeviceMembers : XRDevice
{
    static void cctor() { gDeviceLoaded = nullptr; }
    static void add_deviceLoaded(DeviceLoadedAction* handler)
    {
        // The static constructor sets the event to null. Running it before the handler is added
        // keeps a later first run from dropping that handler.
        KavexClassRunStaticConstructor(gKavexClassSlot<XRDevice>);
        CorlibEventAdd(&gDeviceLoaded, handler);
    }
    static void remove_deviceLoaded(DeviceLoadedAction* handler) { CorlibEventRemove(&gDeviceLoaded, handler); }
    static void InvokeDeviceLoaded(KavexString* loadedDeviceName)
    {
        // A string is a reference type, so the array holds the object pointer itself, not the
        // address of the local variable.
        void* values[] = {loadedDeviceName};
        CorlibEventRaise(&gDeviceLoaded, values);
    }
};
} // namespace

KX_CLASS(kVRModuleImage, "QuarnEngine.XR", "XRSettings", XRSettings, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.StaticInternalCall<bool()>("get_enabled", kKavexMethodPublic);
    kx.StaticMethod<&XRSettingsMembers::get_enabled>("get_enabled");
KX_END()

KX_CLASS(kVRModuleImage, "QuarnEngine.XR", "XRDevice", XRDevice, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // The managed field is backed by the same global that the C++ methods use, so both sides see
    // one delegate.
    kx.StaticField("deviceLoaded", &gDeviceLoaded, kKavexFieldPrivate);
    kx.StaticConstructor<&XRDeviceMembers::cctor>();
    kx.StaticMethod<&XRDeviceMembers::add_deviceLoaded>("add_deviceLoaded");
    kx.StaticMethod<&XRDeviceMembers::remove_deviceLoaded>("remove_deviceLoaded");
    kx.StaticMethod<&XRDeviceMembers::InvokeDeviceLoaded>("InvokeDeviceLoaded", 0x3);
KX_END()
