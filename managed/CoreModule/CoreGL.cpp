// QuarnEngine.GL: immediate-mode drawing, the saved matrices, the viewport
// and clears, each member one internal call on the current device.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
// Gives scripts a class with no instance state: the drawing, matrix, clear and viewport members
// are static and end in engine internal calls. Color, Clear and Viewport go through the C++
// wrappers in GLMembers, whose call sites find the extern by class slot, name and argument count.
// Those names and counts must therefore agree with the internal calls registered at the end.
struct GL : KavexObject {};
} // namespace QuarnEngine

using namespace QuarnEngine;

namespace
{
struct GLMembers : GL
{
    static void Color(QuarnEngine::Color color)
    {
        static const KavexInternalCallSite<void(float, float, float, float)> site(&gKavexClassSlot<GL>, "ImmediateColor", 4);
        site(color.r, color.g, color.b, color.a);
    }
    static void Clear(bool clearDepth, bool clearColor, QuarnEngine::Color backgroundColor)
    {
        static const KavexInternalCallSite<void(bool, bool, QuarnEngine::Color&, float)> site(&gKavexClassSlot<GL>, "GLClear_Injected",
                                                                                             4);
        // The clear depth is fixed at 1.0. The colour goes by reference to this function's own
        // by-value copy, so the caller's colour cannot change.
        site(clearDepth, clearColor, backgroundColor, 1.0f);
    }
    static void Viewport(Rect pixelRect)
    {
        static const KavexInternalCallSite<void(Rect&)> site(&gKavexClassSlot<GL>, "Viewport_Injected", 1);
        site(pixelRect);
    }
};
} // namespace

KX_CLASS(kCoreModuleImage, "QuarnEngine", "GL", GL, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // Vertex3 to End have no wrapper here, except ImmediateColor, which Color calls.
    kx.StaticInternalCall<void(float, float, float)>("Vertex3");
    kx.StaticInternalCall<void(int32_t, float, float, float)>("MultiTexCoord3");
    kx.StaticInternalCall<void(float, float, float, float)>("ImmediateColor");
    kx.StaticInternalCall<void()>("PushMatrix");
    kx.StaticInternalCall<void()>("PopMatrix");
    kx.StaticInternalCall<void()>("LoadOrtho");
    kx.StaticInternalCall<void(int32_t)>("Begin");
    kx.StaticInternalCall<void()>("End");
    // The _Injected forms take structs by reference, while the public wrappers take them by value.
    kx.StaticInternalCall<void(bool, bool, QuarnEngine::Color&, float)>("GLClear_Injected");
    kx.StaticInternalCall<void(Rect&)>("Viewport_Injected");
    kx.StaticMethod<&GLMembers::Color>("Color");
    kx.StaticMethod<&GLMembers::Clear>("Clear");
    kx.StaticMethod<&GLMembers::Viewport>("Viewport");
KX_END()
