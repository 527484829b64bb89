// QuarnEngine.SystemInfo, device facts and format support through the
// engine, and QuarnEngine.Display, the display list the engine reports and
// each display's sizes.
#include "managed/CoreModule/CoreSystemInfo.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Utilities/Format.h"

using namespace QuarnEngine;

namespace
{
// Answers script queries about the device and its format support, and keeps the list of displays.
// The SystemInfo members pass straight to engine functions, except that SupportsTextureFormat
// first rejects undefined values. Display objects wrap a native handle, and their sizes are
// fetched from the engine on each read. The list and main display are shared static state:
// EnsureDisplayList makes a placeholder on first use, and RecreateDisplayList replaces it with
// what the engine reports. FireDisplaysUpdated is a separate call that notifies listeners, so it
// belongs after the list has been replaced.
struct DisplaysUpdatedDelegate : System::MulticastDelegate {};

// Null until the first use or the first report from the engine. The functions here that set it
// also set gMainDisplay to its element 0, and the two must be kept in step.
KavexArrayOf<Display*>* gDisplays = nullptr;
Display* gMainDisplay = nullptr;
DisplaysUpdatedDelegate* gOnDisplaysUpdated = nullptr;

// Gives call sites the address of the class slot, which is what their constructor takes.
KavexClass* const* SystemInfoSlot()
{
    return &gKavexClassSlot<SystemInfo>;
}

KavexString* CallStringFact(const KavexInternalCallSite<KavexString*()>& site)
{
    return site();
}

// The texture formats the engine defines: 1-34, 41-53 and 60-71.
bool IsDefinedTextureFormat(int32_t f)
{
    // Both ends of each range are included. So 34 and 41 pass, while 0, 35, 40, 59, 72 and
    // negative values fail.
    return (f >= 1 && f <= 34) || (f >= 41 && f <= 53) || (f >= 60 && f <= 71);
}

// Does not return null: a failed allocation raises instead, so callers store the result without a
// test.
Display* NewDisplay(void* nativeDisplay)
{
    Display* display = static_cast<Display*>(KavexObjectNew(gKavexClassSlot<Display>));
    if (!display)
        CorlibRaise("InvalidOperationException", "Out of memory making a display");
    // A native handle is not a managed object, so a plain store is enough here, unlike the stores
    // of Display pointers below.
    display->nativeDisplay = nativeDisplay;
    return display;
}

// Must run before gDisplays or gMainDisplay is handed out. A list already set by
// RecreateDisplayList is left alone.
void EnsureDisplayList()
{
    if (gDisplays)
        return;
    auto* displays = static_cast<KavexArrayOf<Display*>*>(KavexArrayNew(gKavexClassSlot<Display>, 1));
    if (!displays)
        CorlibRaise("InvalidOperationException", "Out of memory making the display list");
    // The element is filled before the array is published. If NewDisplay raises, gDisplays is
    // still null and the next call starts over.
    KavexGCWriteBarrier(&(*displays)[0], NewDisplay(nullptr));
    KavexGCWriteBarrier(&gDisplays, displays);
    KavexGCWriteBarrier(&gMainDisplay, (*displays)[0]);
}

// Holds the event accessors apart from the public struct, because their parameter type is declared
// in this file alone.
struct DisplayStatics : Display
{
    static void add_onDisplaysUpdated(DisplaysUpdatedDelegate* handler)
    {
        CorlibEventAdd(reinterpret_cast<System::Delegate**>(&gOnDisplaysUpdated), handler);
    }
    static void remove_onDisplaysUpdated(DisplaysUpdatedDelegate* handler)
    {
        CorlibEventRemove(reinterpret_cast<System::Delegate**>(&gOnDisplaysUpdated), handler);
    }
};

struct DisplaysUpdatedMembers : DisplaysUpdatedDelegate
{
    // The delegate takes no parameters, so there is no argument array to pass.
    void Invoke() { CorlibDelegateInvoke(this, nullptr); }
};

using SizeSite = KavexInternalCallSite<void(void*, int32_t&, int32_t&)>;
// Function-local static, so the width and height getters share one call site.
const SizeSite& RenderingExtSite()
{
    static const SizeSite site(&gKavexClassSlot<Display>, "GetRenderingExtImpl", 3);
    return site;
}
const SizeSite& SystemExtSite()
{
    static const SizeSite site(&gKavexClassSlot<Display>, "GetSystemExtImpl", 3);
    return site;
}
// The engine reports both sizes in one call and the flag picks one. With 1920 by 1080, height =
// true gives 1080 and false gives 1920.
int32_t SizeOf(const SizeSite& site, void* nativeDisplay, bool height)
{
    int32_t width = 0;
    int32_t tall = 0;
    site(nativeDisplay, width, tall);
    return height ? tall : width;
}
} // namespace

KavexString* SystemInfo::get_operatingSystem()
{
    static const KavexInternalCallSite<KavexString*()> site(SystemInfoSlot(), "GetOperatingSystem", 0);
    return CallStringFact(site);
}

int32_t SystemInfo::get_operatingSystemFamily()
{
    static const KavexInternalCallSite<int32_t()> site(SystemInfoSlot(), "GetOperatingSystemFamily", 0);
    return site();
}

KavexString* SystemInfo::get_deviceUniqueIdentifier()
{
    static const KavexInternalCallSite<KavexString*()> site(SystemInfoSlot(), "GetDeviceUniqueIdentifier", 0);
    return CallStringFact(site);
}

KavexString* SystemInfo::get_deviceName()
{
    static const KavexInternalCallSite<KavexString*()> site(SystemInfoSlot(), "GetDeviceName", 0);
    return CallStringFact(site);
}

KavexString* SystemInfo::get_deviceModel()
{
    static const KavexInternalCallSite<KavexString*()> site(SystemInfoSlot(), "GetDeviceModel", 0);
    return CallStringFact(site);
}

int32_t SystemInfo::get_deviceType()
{
    static const KavexInternalCallSite<int32_t()> site(SystemInfoSlot(), "GetDeviceType", 0);
    return site();
}

bool SystemInfo::SupportsTextureFormat(int32_t textureFormat)
{
    static const KavexInternalCallSite<bool(int32_t)> site(SystemInfoSlot(), "SupportsTextureFormatNative", 1);
    // Checked before the engine is asked, so 35 raises while 34 goes through.
    // TextureApi::ValidateFormat calls this function, so the exception also comes out of texture
    // constructors given an undefined format.
    if (!IsDefinedTextureFormat(textureFormat))
        CorlibRaise("ArgumentException", Format("Failed SupportsTextureFormat; format %d is not a valid TextureFormat", textureFormat).c_str());
    return site(textureFormat);
}

bool SystemInfo::IsFormatSupported(int32_t graphicsFormat, int32_t usage)
{
    static const KavexInternalCallSite<bool(int32_t, int32_t)> site(SystemInfoSlot(), "IsFormatSupported", 2);
    return site(graphicsFormat, usage);
}

int32_t SystemInfo::GetCompatibleFormat(int32_t graphicsFormat, int32_t usage)
{
    static const KavexInternalCallSite<int32_t(int32_t, int32_t)> site(SystemInfoSlot(), "GetCompatibleFormat", 2);
    return site(graphicsFormat, usage);
}

int32_t SystemInfo::GetGraphicsFormat(int32_t defaultFormat)
{
    static const KavexInternalCallSite<int32_t(int32_t)> site(SystemInfoSlot(), "GetGraphicsFormat", 1);
    return site(defaultFormat);
}

// Each getter makes its own engine call, so reading width and then height asks twice. A null
// handle is passed on as it is.
int32_t Display::get_renderingWidth() { return SizeOf(RenderingExtSite(), nativeDisplay, false); }
int32_t Display::get_renderingHeight() { return SizeOf(RenderingExtSite(), nativeDisplay, true); }
int32_t Display::get_systemWidth() { return SizeOf(SystemExtSite(), nativeDisplay, false); }
int32_t Display::get_systemHeight() { return SizeOf(SystemExtSite(), nativeDisplay, true); }

Vector3 Display::RelativeMouseAt(Vector3 inputMouseCoordinates)
{
    static const KavexInternalCallSite<int32_t(int32_t, int32_t, int32_t&, int32_t&)> site(&gKavexClassSlot<Display>,
                                                                                           "RelativeMouseAtImpl", 4);
    int32_t x = 0;
    int32_t y = 0;
    // The casts cut the fraction toward zero, so 10.9 becomes 10 and -0.5 becomes 0. The input's z
    // is not used.
    const int32_t display = site(int32_t(inputMouseCoordinates.x), int32_t(inputMouseCoordinates.y), x, y);
    return Vector3{float(x), float(y), float(display)};
}

Display* Display::get_main()
{
    EnsureDisplayList();
    return gMainDisplay;
}

KavexArrayOf<Display*>* Display::GetDisplays()
{
    EnsureDisplayList();
    // Hands out the list itself, not a copy, so a caller that writes to it changes the shared
    // list.
    return gDisplays;
}

// Makes new Display objects instead of updating the old ones. Script code that kept a Display from
// the earlier list still holds one with the earlier handle.
void Display::RecreateDisplayList(KavexArrayOf<void*>* nativeDisplays)
{
    if (!nativeDisplays)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
    const uintptr_t count = nativeDisplays->Length();
    // Leaving here also guarantees that element 0 exists when the main display is set below.
    if (count == 0)
        return;
    auto* displays = static_cast<KavexArrayOf<Display*>*>(KavexArrayNew(gKavexClassSlot<Display>, count));
    if (!displays)
        CorlibRaise("InvalidOperationException", "Out of memory making the display list");
    // The new array is completed while it is still local. If an allocation raises halfway, the
    // previous list and main display remain in place.
    for (uintptr_t i = 0; i < count; ++i)
        KavexGCWriteBarrier(&(*displays)[i], NewDisplay((*nativeDisplays)[i]));
    KavexGCWriteBarrier(&gDisplays, displays);
    KavexGCWriteBarrier(&gMainDisplay, (*displays)[0]);
}

void Display::FireDisplaysUpdated()
{
    // The single load keeps the tested pointer and the invoked one the same, even if a listener is
    // removed meanwhile.
    if (DisplaysUpdatedDelegate* listeners = __atomic_load_n(&gOnDisplaysUpdated, __ATOMIC_ACQUIRE))
        CorlibDelegateInvoke(listeners, nullptr);
}

KX_CLASS(kCoreModuleImage, "QuarnEngine", "SystemInfo", SystemInfo, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.StaticInternalCall<KavexString*()>("GetOperatingSystem");
    kx.StaticInternalCall<int32_t()>("GetOperatingSystemFamily");
    kx.StaticInternalCall<KavexString*()>("GetDeviceUniqueIdentifier");
    kx.StaticInternalCall<KavexString*()>("GetDeviceName");
    kx.StaticInternalCall<KavexString*()>("GetDeviceModel");
    kx.StaticInternalCall<int32_t()>("GetDeviceType");
    // The engine function has the Native suffix so that the plain name belongs to the checking
    // member.
    kx.StaticInternalCall<bool(int32_t)>("SupportsTextureFormatNative");
    kx.StaticInternalCall<bool(int32_t, int32_t)>("IsFormatSupported");
    kx.StaticInternalCall<int32_t(int32_t, int32_t)>("GetCompatibleFormat");
    kx.StaticInternalCall<int32_t(int32_t)>("GetGraphicsFormat");
    KX_STATIC(get_operatingSystem)
    KX_STATIC(get_operatingSystemFamily)
    KX_STATIC(get_deviceUniqueIdentifier)
    KX_STATIC(get_deviceName)
    KX_STATIC(get_deviceModel)
    KX_STATIC(get_deviceType)
    KX_STATIC(SupportsTextureFormat)
    KX_STATIC(IsFormatSupported)
    KX_STATIC(GetCompatibleFormat)
    KX_STATIC(GetGraphicsFormat)
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Display", Display, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("nativeDisplay", &Display::nativeDisplay, kKavexFieldPrivate);
    // Bound to the variable above, so script code that reads this field directly sees null until a
    // list has been made.
    kx.StaticField("displays", &gDisplays);
    kx.StaticField("_mainDisplay", &gMainDisplay, kKavexFieldPrivate);
    kx.StaticField("onDisplaysUpdated", &gOnDisplaysUpdated, kKavexFieldPrivate);
    // The handle is an ordinary first parameter of a static call, which is why the matching site
    // counts 3.
    kx.StaticInternalCall<void(void*, int32_t&, int32_t&)>("GetRenderingExtImpl");
    kx.StaticInternalCall<void(void*, int32_t&, int32_t&)>("GetSystemExtImpl");
    kx.StaticInternalCall<int32_t(int32_t, int32_t, int32_t&, int32_t&)>("RelativeMouseAtImpl");
    KX_METHOD(get_renderingWidth)
    KX_METHOD(get_renderingHeight)
    KX_METHOD(get_systemWidth)
    KX_METHOD(get_systemHeight)
    KX_STATIC(RelativeMouseAt)
    KX_STATIC(get_main)
    KX_STATIC(RecreateDisplayList)
    KX_STATIC(FireDisplaysUpdated)
    kx.StaticMethod<&DisplayStatics::add_onDisplaysUpdated>("add_onDisplaysUpdated");
    kx.StaticMethod<&DisplayStatics::remove_onDisplaysUpdated>("remove_onDisplaysUpdated");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "DisplaysUpdatedDelegate", DisplaysUpdatedDelegate, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // Script code sees the delegate as a type nested in Display, though the C++ struct stands
    // outside it.
    kx.NestedIn<Display>();
    kx.Method<&DisplaysUpdatedMembers::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
