// QuarnEngine.Canvas: the canvas's bindings and its will-render event.
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
WillRenderCanvases* gWillRenderCanvases = nullptr;

template <class Signature>
using CanvasCall = KavexInternalCallSite<Signature>;

struct WillRenderCanvasesMembers : WillRenderCanvases
{
    void Invoke() { CorlibDelegateInvoke(this, nullptr); }
};
} // namespace

#define QUARN_CANVAS_GETTER(Type, name)                                                                 \
    Type Canvas::get_##name()                                                                           \
    {                                                                                                   \
        static const CanvasCall<Type(Canvas*)> site(&gKavexClassSlot<Canvas>, "get_" #name, 0);         \
        return site(this);                                                                              \
    }
#define QUARN_CANVAS_SETTER(Type, name)                                                                 \
    void Canvas::set_##name(Type value)                                                                 \
    {                                                                                                   \
        static const CanvasCall<void(Canvas*, Type)> site(&gKavexClassSlot<Canvas>, "set_" #name, 1);   \
        site(this, value);                                                                              \
    }

QUARN_CANVAS_GETTER(int32_t, renderMode)
QUARN_CANVAS_GETTER(bool, isRootCanvas)
QUARN_CANVAS_GETTER(float, scaleFactor)
QUARN_CANVAS_SETTER(float, scaleFactor)
QUARN_CANVAS_GETTER(float, referencePixelsPerUnit)
QUARN_CANVAS_SETTER(float, referencePixelsPerUnit)
QUARN_CANVAS_GETTER(bool, pixelPerfect)
QUARN_CANVAS_GETTER(int32_t, renderOrder)
QUARN_CANVAS_GETTER(bool, overrideSorting)
QUARN_CANVAS_SETTER(bool, overrideSorting)
QUARN_CANVAS_GETTER(int32_t, sortingOrder)
QUARN_CANVAS_SETTER(int32_t, sortingOrder)
QUARN_CANVAS_GETTER(int32_t, targetDisplay)
QUARN_CANVAS_GETTER(int32_t, sortingLayerID)
QUARN_CANVAS_SETTER(int32_t, sortingLayerID)
QUARN_CANVAS_GETTER(Canvas*, rootCanvas)
QUARN_CANVAS_GETTER(Camera*, worldCamera)

#undef QUARN_CANVAS_GETTER
#undef QUARN_CANVAS_SETTER

Material* Canvas::GetDefaultCanvasMaterial()
{
    static const CanvasCall<Material*()> site(&gKavexClassSlot<Canvas>, "GetDefaultCanvasMaterial", 0);
    return site();
}

Material* Canvas::GetETC1SupportedCanvasMaterial()
{
    static const CanvasCall<Material*()> site(&gKavexClassSlot<Canvas>, "GetETC1SupportedCanvasMaterial", 0);
    return site();
}

void Canvas::add_willRenderCanvases(WillRenderCanvases* handler)
{
    CorlibEventAdd(reinterpret_cast<System::Delegate**>(&gWillRenderCanvases), handler);
}

void Canvas::remove_willRenderCanvases(WillRenderCanvases* handler)
{
    CorlibEventRemove(reinterpret_cast<System::Delegate**>(&gWillRenderCanvases), handler);
}

void Canvas::ForceUpdateCanvases()
{
    SendWillRenderCanvases();
}

void Canvas::SendWillRenderCanvases()
{
    CorlibEventRaise(reinterpret_cast<System::Delegate**>(&gWillRenderCanvases), nullptr);
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kUIModuleImage, "QuarnEngine", "Canvas", Canvas, Behaviour)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.StaticField("willRenderCanvases", &gWillRenderCanvases, kKavexFieldPrivate);
    kx.InternalCall<int32_t()>("get_renderMode");
    kx.InternalCall<bool()>("get_isRootCanvas");
    kx.InternalCall<float()>("get_scaleFactor");
    kx.InternalCall<void(float)>("set_scaleFactor");
    kx.InternalCall<float()>("get_referencePixelsPerUnit");
    kx.InternalCall<void(float)>("set_referencePixelsPerUnit");
    kx.InternalCall<bool()>("get_pixelPerfect");
    kx.InternalCall<int32_t()>("get_renderOrder");
    kx.InternalCall<bool()>("get_overrideSorting");
    kx.InternalCall<void(bool)>("set_overrideSorting");
    kx.InternalCall<int32_t()>("get_sortingOrder");
    kx.InternalCall<void(int32_t)>("set_sortingOrder");
    kx.InternalCall<int32_t()>("get_targetDisplay");
    kx.InternalCall<int32_t()>("get_sortingLayerID");
    kx.InternalCall<void(int32_t)>("set_sortingLayerID");
    kx.InternalCall<Canvas*()>("get_rootCanvas");
    kx.InternalCall<Camera*()>("get_worldCamera");
    kx.StaticInternalCall<Material*()>("GetDefaultCanvasMaterial");
    kx.StaticInternalCall<Material*()>("GetETC1SupportedCanvasMaterial");
    kx.StaticMethod<&Self::add_willRenderCanvases>("add_willRenderCanvases");
    kx.StaticMethod<&Self::remove_willRenderCanvases>("remove_willRenderCanvases");
    kx.StaticMethod<&Self::ForceUpdateCanvases>("ForceUpdateCanvases");
    kx.StaticMethod<&Self::SendWillRenderCanvases>("SendWillRenderCanvases", 0);
KX_END()

KX_CLASS(kUIModuleImage, "QuarnEngine", "WillRenderCanvases", WillRenderCanvases, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.NestedIn<Canvas>();
    kx.Method<&WillRenderCanvasesMembers::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
