// QuarnEngine.Renderer, LineRenderer, TrailRenderer, Light, SortingLayer and
// the managed life of QuarnEngine.CullingGroup.
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine;

namespace
{
// Call site type for an extern that takes its receiver and one value. The receiver comes first in
// the C++ signature but is left out of the count given to the constructor, so these sites pass 1
// for two C++ parameters.
template <class Class, class Value>
using Setter = KavexInternalCallSite<void(Class*, Value)>;
// The same for an extern that only returns a value: the receiver is the sole C++ parameter, so the
// count is 0.
template <class Class, class Value>
using Getter = KavexInternalCallSite<Value(Class*)>;
using MaterialArray = KavexArrayOf<Material*>;

// CullingGroup.StateChanged: the callback of a group's sphere state changes.
struct CullingGroupStateChanged : System::MulticastDelegate
{
    // Hands the event to the delegate through an array of argument addresses. The event is this
    // function's own copy, so the address holds only until the call returns.
    void Invoke(CullingGroupEvent event)
    {
        void* arguments[] = {&event};
        CorlibDelegateInvoke(this, arguments);
    }
};
} // namespace

// The pattern for the wrappers below: a function-local static site is built on the first call and
// reused afterwards. The name and count given to it have to agree with an InternalCall line in the
// class's registration at the end of the file, and a mismatch is not something the compiler can
// see.
void Renderer::set_enabled(bool enabled)
{
    static const Setter<Renderer, bool> site(&gKavexClassSlot<Renderer>, "set_enabled", 1);
    site(this, enabled);
}

void Renderer::set_shadowCastingMode(int32_t mode)
{
    // A null receiver reaches the extern, which raises the same NullReferenceException.
    static const Setter<Renderer, int32_t> site(&gKavexClassSlot<Renderer>, "set_shadowCastingMode", 1);
    site(this, mode);
}

void Renderer::set_receiveShadows(bool receive)
{
    static const Setter<Renderer, bool> site(&gKavexClassSlot<Renderer>, "set_receiveShadows", 1);
    site(this, receive);
}

int32_t Renderer::get_sortingLayerID()
{
    static const Getter<Renderer, int32_t> site(&gKavexClassSlot<Renderer>, "get_sortingLayerID", 0);
    return site(this);
}

int32_t Renderer::get_sortingOrder()
{
    static const Getter<Renderer, int32_t> site(&gKavexClassSlot<Renderer>, "get_sortingOrder", 0);
    return site(this);
}

// The extern is called GetSharedMaterial, not get_sharedMaterial. The property name belongs to
// this wrapper, so the site must use the extern's own name.
Material* Renderer::get_sharedMaterial()
{
    static const Getter<Renderer, Material*> site(&gKavexClassSlot<Renderer>, "GetSharedMaterial", 0);
    return site(this);
}

// Reaches the extern SetMaterial, which serves both material setters.
void Renderer::set_material(Material* material)
{
    static const Setter<Renderer, Material*> site(&gKavexClassSlot<Renderer>, "SetMaterial", 1);
    site(this, material);
}

// Goes through set_material, so assigning either property ends in the same SetMaterial call with
// the same argument. A change to set_material therefore changes this setter too.
void Renderer::set_sharedMaterial(Material* material)
{
    set_material(material);
}

// GetMaterialArray and GetSharedMaterialArray have the same signature, so swapping the two names
// would still compile; the string alone decides which array a script gets.
MaterialArray* Renderer::get_materials()
{
    static const Getter<Renderer, MaterialArray*> site(&gKavexClassSlot<Renderer>, "GetMaterialArray", 0);
    return site(this);
}

MaterialArray* Renderer::get_sharedMaterials()
{
    static const Getter<Renderer, MaterialArray*> site(&gKavexClassSlot<Renderer>, "GetSharedMaterialArray", 0);
    return site(this);
}

// The array pointer is passed on as it is, with no check of its length or elements here.
void Renderer::set_materials(MaterialArray* materials)
{
    static const Setter<Renderer, MaterialArray*> site(&gKavexClassSlot<Renderer>, "SetMaterialArray", 1);
    site(this, materials);
}

void LineRenderer::set_startWidth(float width)
{
    static const Setter<LineRenderer, float> site(&gKavexClassSlot<LineRenderer>, "set_startWidth", 1);
    site(this, width);
}

void LineRenderer::set_endWidth(float width)
{
    static const Setter<LineRenderer, float> site(&gKavexClassSlot<LineRenderer>, "set_endWidth", 1);
    site(this, width);
}

// The count is not range-checked on this side; a negative value goes to the extern unchanged.
void LineRenderer::set_positionCount(int32_t count)
{
    static const Setter<LineRenderer, int32_t> site(&gKavexClassSlot<LineRenderer>, "set_positionCount", 1);
    site(this, count);
}

// The extern takes the vector by reference, while script code passes it by value. The reference is
// to this function's own copy, so the caller's vector is out of the extern's reach. Index and
// position make the count 2, with the receiver left out as usual.
void LineRenderer::SetPosition(int32_t index, Vector3 position)
{
    static const KavexInternalCallSite<void(LineRenderer*, int32_t, Vector3&)> site(&gKavexClassSlot<LineRenderer>,
                                                                                    "SetPosition_Injected", 2);
    site(this, index, position);
}

// Same extern name as in LineRenderer, but looked up through TrailRenderer's class slot. Each
// class registers its own set_startWidth, so the slot and the receiver type have to change
// together.
void TrailRenderer::set_startWidth(float width)
{
    static const Setter<TrailRenderer, float> site(&gKavexClassSlot<TrailRenderer>, "set_startWidth", 1);
    site(this, width);
}

void TrailRenderer::set_endWidth(float width)
{
    static const Setter<TrailRenderer, float> site(&gKavexClassSlot<TrailRenderer>, "set_endWidth", 1);
    site(this, width);
}

void TrailRenderer::set_time(float time)
{
    static const Setter<TrailRenderer, float> site(&gKavexClassSlot<TrailRenderer>, "set_time", 1);
    site(this, time);
}

int32_t Light::get_type()
{
    static const Getter<Light, int32_t> site(&gKavexClassSlot<Light>, "get_type", 0);
    return site(this);
}

// A struct result comes back through a reference instead of a return value. That reference counts
// as an argument, so the count is 1 although the script property takes none.
Color Light::get_color()
{
    static const KavexInternalCallSite<void(Light*, Color&)> site(&gKavexClassSlot<Light>, "get_color_Injected", 1);
    // Zeroed first, so the returned colour has defined components even if the extern writes
    // nothing.
    Color result{};
    site(this, result);
    return result;
}

float Light::get_intensity()
{
    static const Getter<Light, float> site(&gKavexClassSlot<Light>, "get_intensity", 0);
    return site(this);
}

void Light::set_intensity(float value)
{
    static const Setter<Light, float> site(&gKavexClassSlot<Light>, "set_intensity", 1);
    site(this, value);
}

float Light::get_bounceIntensity()
{
    static const Getter<Light, float> site(&gKavexClassSlot<Light>, "get_bounceIntensity", 0);
    return site(this);
}

float Light::get_range()
{
    static const Getter<Light, float> site(&gKavexClassSlot<Light>, "get_range", 0);
    return site(this);
}

void Light::set_range(float value)
{
    static const Setter<Light, float> site(&gKavexClassSlot<Light>, "set_range", 1);
    site(this, value);
}

float Light::get_spotAngle()
{
    static const Getter<Light, float> site(&gKavexClassSlot<Light>, "get_spotAngle", 0);
    return site(this);
}

int32_t Light::get_shadows()
{
    static const Getter<Light, int32_t> site(&gKavexClassSlot<Light>, "get_shadows", 0);
    return site(this);
}

// Static, so there is no receiver: the count of 1 here equals the number of C++ parameters, unlike
// the instance sites above.
int32_t SortingLayer::GetLayerValueFromID(int32_t id)
{
    static const KavexInternalCallSite<int32_t(int32_t)> site(&gKavexClassSlot<SortingLayer>, "GetLayerValueFromID", 1);
    return site(id);
}

// Only reports a group that reaches the finaliser with its native pointer still set. It neither
// frees the native group nor clears the pointer.
void CullingGroup::Finalize()
{
    // A null pointer means the group was already disposed, which is the normal end and needs no
    // report.
    if (!m_NativePtr)
        return;
    // The base finaliser does nothing, so the call's exception can go straight on.
    static const KavexInternalCallSite<void(CullingGroup*)> site(&gKavexClassSlot<CullingGroup>, "FinalizerFailure", 0);
    site(this);
}

// Delivers the events one by one in array order, each as a separate call of the group's callback.
void CullingGroup::SendEvents(CullingGroup* group, CullingGroupEvent* events, int32_t count)
{
    // Tested before events is touched, so a count of zero or less works with any events pointer.
    if (!group || count <= 0)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        // The callback may be cleared by the one before.
        System::Delegate* callback = group->m_OnStateChanged;
        // Ends the whole batch, not just this event. With count 3 and a callback that clears
        // itself during events[0], events[1] and events[2] are dropped. A callback that was
        // replaced instead takes over from the next event.
        if (!callback)
            return;
        // The address points straight into the engine's array, so that array has to stay valid
        // until the last callback has returned.
        void* arguments[] = {&events[i]};
        CorlibDelegateInvoke(callback, arguments);
    }
}

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Renderer", Renderer, Component)
    kx.Flags(kKavexClassPublic);
    // InternalCall lines declare the externs that the sites above look up, and their signatures
    // omit the receiver: void(bool) here matches Setter<Renderer, bool>, which is void(Renderer*,
    // bool).
    kx.InternalCall<void(bool)>("set_enabled");
    kx.InternalCall<void(int32_t)>("set_shadowCastingMode");
    kx.InternalCall<void(bool)>("set_receiveShadows");
    kx.InternalCall<int32_t()>("get_sortingLayerID");
    kx.InternalCall<int32_t()>("get_sortingOrder");
    // These five externs have names of their own, and the property names are bound to the C++
    // wrappers further down.
    kx.InternalCall<Material*()>("GetSharedMaterial");
    kx.InternalCall<void(Material*)>("SetMaterial");
    kx.InternalCall<MaterialArray*()>("GetMaterialArray");
    kx.InternalCall<MaterialArray*()>("GetSharedMaterialArray");
    kx.InternalCall<void(MaterialArray*)>("SetMaterialArray");
    // Method lines bind the wrappers that scripts call. Where a wrapper shares its name with an
    // extern, both entries are registered under that name.
    kx.Method<&Self::set_enabled>("set_enabled");
    kx.Method<&Self::set_shadowCastingMode>("set_shadowCastingMode");
    kx.Method<&Self::set_receiveShadows>("set_receiveShadows");
    kx.Method<&Self::get_sortingLayerID>("get_sortingLayerID");
    kx.Method<&Self::get_sortingOrder>("get_sortingOrder");
    kx.Method<&Self::get_sharedMaterial>("get_sharedMaterial");
    kx.Method<&Self::set_material>("set_material");
    // Bound separately from set_material although it ends in the same extern, because scripts look
    // up each property by its own name.
    kx.Method<&Self::set_sharedMaterial>("set_sharedMaterial");
    kx.Method<&Self::get_materials>("get_materials");
    kx.Method<&Self::get_sharedMaterials>("get_sharedMaterials");
    kx.Method<&Self::set_materials>("set_materials");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "LineRenderer", LineRenderer, Renderer)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.InternalCall<void(float)>("set_startWidth");
    kx.InternalCall<void(float)>("set_endWidth");
    kx.InternalCall<void(int32_t)>("set_positionCount");
    // The extern takes the vector by reference; SetPosition below is the by-value form for
    // scripts.
    kx.InternalCall<void(int32_t, Vector3&)>("SetPosition_Injected");
    kx.Method<&Self::set_startWidth>("set_startWidth");
    kx.Method<&Self::set_endWidth>("set_endWidth");
    kx.Method<&Self::set_positionCount>("set_positionCount");
    kx.Method<&Self::SetPosition>("SetPosition");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "TrailRenderer", TrailRenderer, Renderer)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.InternalCall<void(float)>("set_startWidth");
    kx.InternalCall<void(float)>("set_endWidth");
    kx.InternalCall<void(float)>("set_time");
    kx.Method<&Self::set_startWidth>("set_startWidth");
    kx.Method<&Self::set_endWidth>("set_endWidth");
    kx.Method<&Self::set_time>("set_time");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Light", Light, Behaviour)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.InternalCall<int32_t()>("get_type");
    // The colour is an out reference here, while get_color below returns it by value.
    kx.InternalCall<void(Color&)>("get_color_Injected");
    kx.InternalCall<float()>("get_intensity");
    kx.InternalCall<void(float)>("set_intensity");
    kx.InternalCall<float()>("get_bounceIntensity");
    kx.InternalCall<float()>("get_range");
    kx.InternalCall<void(float)>("set_range");
    kx.InternalCall<float()>("get_spotAngle");
    kx.InternalCall<int32_t()>("get_shadows");
    kx.Method<&Self::get_type>("get_type");
    kx.Method<&Self::get_color>("get_color");
    kx.Method<&Self::get_intensity>("get_intensity");
    kx.Method<&Self::set_intensity>("set_intensity");
    kx.Method<&Self::get_bounceIntensity>("get_bounceIntensity");
    kx.Method<&Self::get_range>("get_range");
    kx.Method<&Self::set_range>("set_range");
    kx.Method<&Self::get_spotAngle>("get_spotAngle");
    kx.Method<&Self::get_shadows>("get_shadows");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "SortingLayer", SortingLayer, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // Registered as static to match a site without a receiver.
    kx.StaticInternalCall<int32_t(int32_t)>("GetLayerValueFromID");
    kx.StaticMethod<&Self::GetLayerValueFromID>("GetLayerValueFromID");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "CullingGroupEvent", CullingGroupEvent, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // The three fields are exposed by member pointer, so the script side sees the same layout as
    // the C++ struct the engine fills.
    kx.Field("m_Index", &Self::m_Index, kKavexFieldPrivate);
    kx.Field("m_PrevState", &Self::m_PrevState, kKavexFieldPrivate);
    kx.Field("m_ThisState", &Self::m_ThisState, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "CullingGroup", CullingGroup, KavexObject)
    kx.Flags(kKavexClassPublic);
    // The script name is m_Ptr, while the C++ member is m_NativePtr. A lookup by field name has to
    // use m_Ptr.
    kx.Field("m_Ptr", &Self::m_NativePtr, kKavexFieldPrivate);
    kx.Field("m_OnStateChanged", &Self::m_OnStateChanged, kKavexFieldPrivate);
    kx.InternalCall<void()>("FinalizerFailure");
    // Virtual, so that it takes the place of the base finaliser.
    kx.Method<&Self::Finalize>("Finalize", kKavexMethodVirtual);
    // Static: the group arrives as an explicit first argument, which is why SendEvents tests it
    // for null itself.
    kx.StaticMethod<&Self::SendEvents>("SendEvents");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "StateChanged", CullingGroupStateChanged, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // Makes the script name CullingGroup.StateChanged; without it the delegate would be a
    // top-level type of the namespace.
    kx.NestedIn<CullingGroup>();
    kx.Method<&Self::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
