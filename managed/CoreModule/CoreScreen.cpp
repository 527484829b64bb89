// QuarnEngine.Screen, QuarnEngine.Cursor and QuarnEngine.QualitySettings'
// colour space: what the screen manager and the player settings answer.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
struct Cursor : KavexObject {};
struct QualitySettings : Object {};
} // namespace QuarnEngine

using namespace QuarnEngine;

namespace
{
struct ScreenMembers : Screen
{
    // 1 portrait, 2 portrait upside down, 3 landscape left, 4 landscape right.
    static int32_t get_screenOrientation()
    {
        static const KavexInternalCallSite<int32_t()> site(&gKavexClassSlot<Screen>, "GetScreenOrientation", 0);
        return site();
    }
};
} // namespace

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Screen", Screen, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.StaticInternalCall<int32_t()>("get_width");
    kx.StaticInternalCall<int32_t()>("get_height");
    kx.StaticInternalCall<float()>("get_dpi");
    kx.StaticInternalCall<int32_t()>("GetScreenOrientation");
    kx.StaticMethod<&ScreenMembers::get_screenOrientation>("get_screenOrientation");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Cursor", Cursor, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.StaticInternalCall<int32_t()>("get_lockState");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "QualitySettings", QualitySettings, Object)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.StaticInternalCall<int32_t()>("get_activeColorSpace");
KX_END()
