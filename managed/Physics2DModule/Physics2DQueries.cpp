// QuarnEngine.ContactFilter2D, RaycastHit2D, PhysicsScene2D and Physics2D:
// the 2D queries over the 2D physics module's internal calls. The managed
// side builds a filter where the caller gave a layer mask and a depth range;
// a filter the caller passes goes to the native side as it is.
#include <bit>
#include <cmath>
#include <utility>
#include "managed/Physics2DModule/Physics2DModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/SharedInternals/SharedInternalsTypes.h"
#include "managed/corlib/CorlibListDescription.h"
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
// Turns the managed 2D query calls into internal calls to the native physics side. The static
// Physics2D queries mostly go through the scene with handle 0, while GetRayIntersectionAll and
// OverlapCircleAll call native entries of their own class with that scene as an argument. A layer
// mask with an optional depth range is first made into a sanitized ContactFilter2D; the ray
// intersection queries pass the bare mask instead. The class descriptions at the end register the
// same names and signatures that the call sites look up, so the two must be changed together.
template <class Signature>
using Query2DCall = KavexInternalCallSite<Signature>;

// The finite ends of the float range, put in place of infinite or NaN depths so that the filter
// sent to the native side holds only finite depths.
constexpr float kLowestDepth = -3.4028235e38f;
constexpr float kHighestDepth = 3.4028235e38f;
// The largest normal angle: just under 360 (the float with bits 0x43B3FFFD).
constexpr float kMaximumNormalAngle = std::bit_cast<float>(0x43B3FFFDu);

// Limits an angle without wrapping it: -30 becomes 0, not 330, and 400 becomes the maximum just
// under 360. NaN fails both comparisons and would come back unchanged, so SanitizeRanges tests for
// it before calling this.
float ClampAngle(float value)
{
    return value < 0.0f ? 0.0f : (value > kMaximumNormalAngle ? kMaximumNormalAngle : value);
}

// Builds the filter for queries that give layers but no depth. The infinite bounds are replaced
// while the filter is built, so the depth test stays switched on but spans the whole finite float
// range.
ContactFilter2D FilterOnLayers(int32_t layerMask)
{
    return ContactFilter2D::FromLayerMaskAndDepth(layerMask, -kInfinity2D, kInfinity2D);
}
} // namespace

void ContactFilter2D::SanitizeRanges()
{
    // An infinite minimum of either sign, or NaN, means no lower bound. The replacement has to
    // come before the swap below: a minimum of +infinity with a maximum of 10 gives lowest to 10,
    // whereas swapping first would give 10 to highest.
    if (!std::isfinite(m_MinDepth))
        m_MinDepth = kLowestDepth;
    // The same for the upper bound, so even a maximum of -infinity opens the range upwards.
    if (!std::isfinite(m_MaxDepth))
        m_MaxDepth = kHighestDepth;
    // Both depths are finite by now, so the comparison is reliable; a NaN would have made it false
    // and stayed in place. A range given as 10 to 2 becomes 2 to 10.
    if (m_MaxDepth < m_MinDepth)
        std::swap(m_MinDepth, m_MaxDepth);
    // NaN opens the range at its own end: 0 for the minimum here, the largest angle for the
    // maximum on the next line.
    m_MinNormalAngle = std::isnan(m_MinNormalAngle) ? 0.0f : ClampAngle(m_MinNormalAngle);
    m_MaxNormalAngle = std::isnan(m_MaxNormalAngle) ? kMaximumNormalAngle : ClampAngle(m_MaxNormalAngle);
    // The swap works on clamped values: a minimum of 400 and a maximum of 90 end up as 90 to just
    // under 360.
    if (m_MaxNormalAngle < m_MinNormalAngle)
        std::swap(m_MinNormalAngle, m_MaxNormalAngle);
}

// Stores the mask and switches the layer test on together, since a mask without its flag would not
// take part in the query. The mask is kept bit for bit; 0 is stored like any other value.
void ContactFilter2D::SetLayerMask(int32_t layerMask)
{
    m_LayerMask = layerMask;
    m_UseLayerMask = KavexBoolean::From(true);
}

// Stores the range, turns the depth test on and sanitizes. Because SanitizeRanges covers the whole
// filter, this call can also change the normal angles. m_UseOutsideDepth is left as it was.
void ContactFilter2D::SetDepthRange(float minDepth, float maxDepth)
{
    m_MinDepth = minDepth;
    m_MaxDepth = maxDepth;
    m_UseDepth = KavexBoolean::From(true);
    SanitizeRanges();
}

ContactFilter2D ContactFilter2D::FromLayerMaskAndDepth(int32_t layerMask, float minDepth, float maxDepth)
{
    // Value initialization clears every flag, so the outside-depth and normal-angle tests are off
    // and the angles stay at 0 unless set later.
    ContactFilter2D filter{};
    // The trigger setting is read when the filter is built. A filter that is kept and used again
    // holds the value from that moment and does not follow later changes.
    filter.m_UseTriggers = KavexBoolean::From(Physics2D::get_queriesHitTriggers());
    filter.SetLayerMask(layerMask);
    filter.m_UseDepth = KavexBoolean::From(true);
    filter.m_MinDepth = minDepth;
    filter.m_MaxDepth = maxDepth;
    // Must follow the depth assignments, since callers such as FilterOnLayers pass infinities that
    // have to be replaced before the filter is used.
    filter.SanitizeRanges();
    return filter;
}

// Looks the object up by id on every call, with nothing cached in the hit, so the answer can
// change from a collider to null while the hit is kept.
Collider2D* RaycastHit2D::get_collider()
{
    // A function-local static: the site is built once, on the first call, and shared by later
    // ones. It receives the address of the class slot, then the method name and the number of
    // arguments.
    static const Query2DCall<Object*(int32_t)> site(&gKavexClassSlot<Object>, "FindObjectFromInstanceID", 1);
    Object* object = site(m_Collider);
    // The id may name an object of another type, so the class is checked before the static_cast
    // below, which does no checking itself. Classes derived from Collider2D pass as well.
    if (!object || !KavexClassIsSubclassOf(KavexObjectGetClass(object), gKavexClassSlot<Collider2D>, false))
        return nullptr;
    return static_cast<Collider2D*>(object);
}

// The layer form only adds a filter and hands over to the filter form, so both end in the same
// native entry.
RaycastHit2D PhysicsScene2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
{
    return Raycast(origin, direction, distance, FilterOnLayers(layerMask));
}

// The parameters are by-value copies, and the native side gets references to those copies.
// Whatever it does with them, the caller's origin, direction and filter stay untouched.
RaycastHit2D PhysicsScene2D::Raycast(Vector2 origin, Vector2 direction, float distance, ContactFilter2D contactFilter)
{
    // The count of 6 includes the scene, because the native entry is static and takes it as an
    // explicit first argument.
    static const Query2DCall<void(PhysicsScene2D&, Vector2&, Vector2&, float, ContactFilter2D&, RaycastHit2D&)> site(
        &gKavexClassSlot<PhysicsScene2D>, "Raycast_Internal_Injected", 6);
    // Cleared beforehand, so that a ray which hits nothing yields the all-zero hit that callers
    // test for.
    RaycastHit2D hit{};
    site(*this, origin, direction, distance, contactFilter, hit);
    return hit;
}

// The array is handed on without a check or a resize here. Elements past the returned count are
// not cleared on this side, so a caller should read only that many.
int32_t PhysicsScene2D::Raycast(Vector2 origin, Vector2 direction, float distance, ContactFilter2D contactFilter,
                                KavexArrayOf<RaycastHit2D>* results)
{
    static const Query2DCall<int32_t(PhysicsScene2D&, Vector2&, Vector2&, float, ContactFilter2D&, KavexArrayOf<RaycastHit2D>*)> site(
        &gKavexClassSlot<PhysicsScene2D>, "RaycastArray_Internal_Injected", 6);
    return site(*this, origin, direction, distance, contactFilter, results);
}

// Differs from the array form in the native entry it names and in the container type; the list
// goes to the native side as an object, not as its backing array.
int32_t PhysicsScene2D::Raycast(Vector2 origin, Vector2 direction, float distance, ContactFilter2D contactFilter, RaycastHit2DList* results)
{
    static const Query2DCall<int32_t(PhysicsScene2D&, Vector2&, Vector2&, float, ContactFilter2D&, RaycastHit2DList*)> site(
        &gKavexClassSlot<PhysicsScene2D>, "RaycastList_Internal_Injected", 6);
    return site(*this, origin, direction, distance, contactFilter, results);
}

// Takes a bare layer mask where the other scene queries take a filter, so neither a depth range
// nor the trigger setting is passed from here.
int32_t PhysicsScene2D::GetRayIntersectionArray(Ray ray, float distance, KavexArrayOf<RaycastHit2D>* results, int32_t layerMask)
{
    static const Query2DCall<int32_t(PhysicsScene2D&, Vector3&, Vector3&, float, int32_t, KavexArrayOf<RaycastHit2D>*)> site(
        &gKavexClassSlot<PhysicsScene2D>, "GetRayIntersectionArray_Internal_Injected", 6);
    // The native entry takes non-const references, which cannot bind to the values the getters
    // return; hence the named copies.
    Vector3 origin = ray.get_origin(), direction = ray.get_direction();
    return site(*this, origin, direction, distance, layerMask, results);
}

Collider2D* PhysicsScene2D::OverlapPoint(Vector2 point, ContactFilter2D contactFilter)
{
    static const Query2DCall<Collider2D*(PhysicsScene2D&, Vector2&, ContactFilter2D&)> site(&gKavexClassSlot<PhysicsScene2D>,
                                                                                           "OverlapPoint_Internal_Injected", 3);
    return site(*this, point, contactFilter);
}

// Object equality for a boxed scene. Null and a box of another class, such as a boxed int with the
// same number, are unequal.
bool PhysicsScene2D::Equals(KavexObject* other) const
{
    if (!other || KavexObjectGetClass(other) != gKavexClassSlot<PhysicsScene2D>)
        return false;
    // The scene's value lies behind the box's object header, so the pointer is moved by the
    // payload offset before it is read as a scene.
    return Equals(*reinterpret_cast<const PhysicsScene2D*>(reinterpret_cast<const char*>(other) + kKavexBoxPayloadOffset));
}

KavexString* PhysicsScene2D::ToString() const
{
    auto* arguments = static_cast<KavexArrayOf<KavexObject*>*>(KavexArrayNew(gKavexClassSlot<KavexObject>, 1));
    int32_t handle = m_Handle;
    // The array is a garbage-collected object, so the boxed handle is stored through the write
    // barrier and not by plain assignment. For handle 3 the text is "PhysicsScene2D(3)".
    KavexGCWriteBarrier(&(*arguments)[0], KavexValueBox(gKavexClassSlot<int32_t>, &handle));
    return QuarnStringFormat(KavexStringNew("PhysicsScene2D({0})"), arguments);
}

bool Physics2D::get_queriesHitTriggers()
{
    static const Query2DCall<bool()> site(&gKavexClassSlot<Physics2D>, "get_queriesHitTriggers", 0);
    return site();
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
{
    return get_defaultPhysicsScene().Raycast(origin, direction, distance, layerMask);
}

// An open upper end: the infinity becomes the highest finite depth when the filter is sanitized.
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth)
{
    return Raycast(origin, direction, distance, layerMask, minDepth, kInfinity2D);
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth, float maxDepth)
{
    return get_defaultPhysicsScene().Raycast(origin, direction, distance, ContactFilter2D::FromLayerMaskAndDepth(layerMask, minDepth, maxDepth));
}

int32_t Physics2D::Raycast(Vector2 origin, Vector2 direction, ContactFilter2D contactFilter, KavexArrayOf<RaycastHit2D>* results, float distance)
{
    // The argument order changes here: the static form has the distance last, the scene's form has
    // it before the filter. The handle 0 scene is a temporary used for this one call.
    return get_defaultPhysicsScene().Raycast(origin, direction, distance, contactFilter, results);
}

int32_t Physics2D::Raycast(Vector2 origin, Vector2 direction, ContactFilter2D contactFilter, RaycastHit2DList* results, float distance)
{
    return get_defaultPhysicsScene().Raycast(origin, direction, distance, contactFilter, results);
}

KavexArrayOf<RaycastHit2D>* Physics2D::GetRayIntersectionAll(Ray ray, float distance, int32_t layerMask)
{
    static const Query2DCall<KavexArrayOf<RaycastHit2D>*(PhysicsScene2D&, Vector3&, Vector3&, float, int32_t)> site(
        &gKavexClassSlot<Physics2D>, "GetRayIntersectionAll_Internal_Injected", 5);
    // A named copy, since the native entry takes the scene by non-const reference and a temporary
    // cannot bind to one.
    PhysicsScene2D scene = get_defaultPhysicsScene();
    Vector3 origin = ray.get_origin(), direction = ray.get_direction();
    return site(scene, origin, direction, distance, layerMask);
}

int32_t Physics2D::GetRayIntersectionArray(Ray ray, KavexArrayOf<RaycastHit2D>* results, float distance, int32_t layerMask)
{
    return get_defaultPhysicsScene().GetRayIntersectionArray(ray, distance, results, layerMask);
}

Collider2D* Physics2D::OverlapPoint(Vector2 point, int32_t layerMask)
{
    return get_defaultPhysicsScene().OverlapPoint(point, FilterOnLayers(layerMask));
}

KavexArrayOf<Collider2D*>* Physics2D::OverlapCircleAll(Vector2 point, float radius)
{
    static const Query2DCall<KavexArrayOf<Collider2D*>*(PhysicsScene2D&, Vector2&, float, ContactFilter2D&)> site(
        &gKavexClassSlot<Physics2D>, "OverlapCircleAll_Internal_Injected", 4);
    PhysicsScene2D scene = get_defaultPhysicsScene();
    // No mask parameter exists here, so the default layers apply. The filter also takes in the
    // current trigger setting.
    ContactFilter2D filter = FilterOnLayers(kDefaultRaycastLayers2D);
    return site(scene, point, radius, filter);
}
} // namespace QuarnEngine

using namespace QuarnEngine;

namespace
{
using Hits2D = KavexArrayOf<RaycastHit2D>*;

// Each managed form of the 2D queries, with its own parameter list.
struct Physics2DForms
{
    // Default arguments are not part of a function's type, so each shorter managed form needs a
    // function of its own that lets the compiler fill them in. Ray2, for example, casts to
    // +infinity with mask -5.
    static PhysicsScene2D DefaultScene() { return Physics2D::get_defaultPhysicsScene(); }
    static RaycastHit2D Ray2(Vector2 o, Vector2 d) { return Physics2D::Raycast(o, d); }
    static RaycastHit2D Ray3(Vector2 o, Vector2 d, float m) { return Physics2D::Raycast(o, d, m); }
    static RaycastHit2D Ray4(Vector2 o, Vector2 d, float m, int32_t l) { return Physics2D::Raycast(o, d, m, l); }
    static RaycastHit2D Ray5(Vector2 o, Vector2 d, float m, int32_t l, float low) { return Physics2D::Raycast(o, d, m, l, low); }
    static RaycastHit2D Ray6(Vector2 o, Vector2 d, float m, int32_t l, float low, float high) { return Physics2D::Raycast(o, d, m, l, low, high); }
    static int32_t Into4(Vector2 o, Vector2 d, ContactFilter2D f, Hits2D h) { return Physics2D::Raycast(o, d, f, h); }
    static int32_t Into5(Vector2 o, Vector2 d, ContactFilter2D f, Hits2D h, float m) { return Physics2D::Raycast(o, d, f, h, m); }
    static int32_t IntoList(Vector2 o, Vector2 d, ContactFilter2D f, RaycastHit2DList* h, float m) { return Physics2D::Raycast(o, d, f, h, m); }
    static Hits2D All1(Ray r) { return Physics2D::GetRayIntersectionAll(r); }
    static Hits2D All2(Ray r, float m) { return Physics2D::GetRayIntersectionAll(r, m); }
    static Hits2D All3(Ray r, float m, int32_t l) { return Physics2D::GetRayIntersectionAll(r, m, l); }
    static int32_t Array2(Ray r, Hits2D h) { return Physics2D::GetRayIntersectionArray(r, h); }
    static int32_t Array3(Ray r, Hits2D h, float m) { return Physics2D::GetRayIntersectionArray(r, h, m); }
    static int32_t Array4(Ray r, Hits2D h, float m, int32_t l) { return Physics2D::GetRayIntersectionArray(r, h, m, l); }
};

// The 2D scene's forms and object members on a boxed or unboxed scene.
struct PhysicsScene2DForms : PhysicsScene2D
{
    // These give each overload a distinct name whose address can be taken. The struct must stay
    // without fields or virtual functions, since its methods run on the memory of a plain
    // PhysicsScene2D.
    RaycastHit2D OnLayers(Vector2 o, Vector2 d, float m, int32_t l) { return Raycast(o, d, m, l); }
    RaycastHit2D Filtered(Vector2 o, Vector2 d, float m, ContactFilter2D f) { return Raycast(o, d, m, f); }
    int32_t Into(Vector2 o, Vector2 d, float m, ContactFilter2D f, Hits2D h) { return Raycast(o, d, m, f, h); }
    int32_t IntoList(Vector2 o, Vector2 d, float m, ContactFilter2D f, RaycastHit2DList* h) { return Raycast(o, d, m, f, h); }
    bool EqualsObject(KavexObject* other) { return Equals(other); }
    bool EqualsScene(PhysicsScene2D other) { return Equals(other); }
    int32_t HashCode() { return GetHashCode(); }
    KavexString* Text() { return ToString(); }
};

constexpr uint32_t kQuery2DValueTypeFlags = kKavexClassPublic | kKavexClassSealed;
} // namespace

KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", RaycastHit2DList, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    // Ties this closed list type to the open List definition. It is registered under the core
    // library's image because the generic type belongs there, although its element is a 2D physics
    // type.
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()

KX_CLASS(kPhysics2DModuleImage, "QuarnEngine", "ContactFilter2D", ContactFilter2D, System::ValueType)
    kx.Flags(kQuery2DValueTypeFlags);
    // The six one-byte flags fill offsets 0 to 5 and two bytes of padding follow, so m_LayerMask
    // starts at 8 and the five 4-byte fields end at 28, the size the header asserts.
    kx.Field("m_UseTriggers", &Self::m_UseTriggers, kKavexFieldPrivate);
    kx.Field("m_UseLayerMask", &Self::m_UseLayerMask, kKavexFieldPrivate);
    kx.Field("m_UseDepth", &Self::m_UseDepth, kKavexFieldPrivate);
    kx.Field("m_UseOutsideDepth", &Self::m_UseOutsideDepth, kKavexFieldPrivate);
    kx.Field("m_UseNormalAngle", &Self::m_UseNormalAngle, kKavexFieldPrivate);
    kx.Field("m_UseOutsideNormalAngle", &Self::m_UseOutsideNormalAngle, kKavexFieldPrivate);
    kx.Field("m_LayerMask", &Self::m_LayerMask, kKavexFieldPrivate);
    kx.Field("m_MinDepth", &Self::m_MinDepth, kKavexFieldPrivate);
    kx.Field("m_MaxDepth", &Self::m_MaxDepth, kKavexFieldPrivate);
    kx.Field("m_MinNormalAngle", &Self::m_MinNormalAngle, kKavexFieldPrivate);
    kx.Field("m_MaxNormalAngle", &Self::m_MaxNormalAngle, kKavexFieldPrivate);
    KX_METHOD(SanitizeRanges)
    KX_METHOD(SetLayerMask)
    KX_METHOD(SetDepthRange)
    KX_STATIC(FromLayerMaskAndDepth)
KX_END()

KX_CLASS(kPhysics2DModuleImage, "QuarnEngine", "RaycastHit2D", RaycastHit2D, System::ValueType)
    kx.Flags(kQuery2DValueTypeFlags);
    // Three 8-byte vectors followed by three 4-byte fields make 24 + 12 = 36 bytes, with
    // m_Collider at offset 32. Reordering or adding a field breaks the layout the native side
    // writes.
    kx.Field("m_Centroid", &Self::m_Centroid, kKavexFieldPrivate);
    kx.Field("m_Point", &Self::m_Point, kKavexFieldPrivate);
    kx.Field("m_Normal", &Self::m_Normal, kKavexFieldPrivate);
    kx.Field("m_Distance", &Self::m_Distance, kKavexFieldPrivate);
    kx.Field("m_Fraction", &Self::m_Fraction, kKavexFieldPrivate);
    kx.Field("m_Collider", &Self::m_Collider, kKavexFieldPrivate);
    KX_METHOD(get_collider)
    KX_METHOD(get_point)
    KX_METHOD(get_normal)
    KX_METHOD(get_distance)
KX_END()

KX_CLASS(kPhysics2DModuleImage, "QuarnEngine", "PhysicsScene2D", PhysicsScene2D, System::ValueType)
    kx.Flags(kQuery2DValueTypeFlags);
    kx.Field("m_Handle", &Self::m_Handle, kKavexFieldPrivate);
    // Each signature listed here has to match the one in the call site of the same name, including
    // the scene as first parameter.
    kx.StaticInternalCall<void(PhysicsScene2D&, Vector2&, Vector2&, float, ContactFilter2D&, RaycastHit2D&)>("Raycast_Internal_Injected");
    kx.StaticInternalCall<int32_t(PhysicsScene2D&, Vector2&, Vector2&, float, ContactFilter2D&, KavexArrayOf<RaycastHit2D>*)>(
        "RaycastArray_Internal_Injected");
    kx.StaticInternalCall<int32_t(PhysicsScene2D&, Vector2&, Vector2&, float, ContactFilter2D&, RaycastHit2DList*)>("RaycastList_Internal_Injected");
    kx.StaticInternalCall<int32_t(PhysicsScene2D&, Vector3&, Vector3&, float, int32_t, KavexArrayOf<RaycastHit2D>*)>(
        "GetRayIntersectionArray_Internal_Injected");
    kx.StaticInternalCall<Collider2D*(PhysicsScene2D&, Vector2&, ContactFilter2D&)>("OverlapPoint_Internal_Injected");
    // Four overloads share one managed name and are told apart by their parameter lists.
    kx.Method<&PhysicsScene2DForms::OnLayers>("Raycast");
    kx.Method<&PhysicsScene2DForms::Filtered>("Raycast");
    kx.Method<&PhysicsScene2DForms::Into>("Raycast");
    kx.Method<&PhysicsScene2DForms::IntoList>("Raycast");
    KX_METHOD(GetRayIntersectionArray)
    KX_METHOD(OverlapPoint)
    kx.Method<&PhysicsScene2DForms::EqualsObject>("Equals", kKavexMethodPublic | kKavexMethodVirtual);
    // The form for an unboxed scene is not virtual; only the object form overrides the inherited
    // Equals.
    kx.Method<&PhysicsScene2DForms::EqualsScene>("Equals");
    // The hash is the handle itself, so scenes that compare equal also hash equal, as hashed
    // collections require.
    kx.Method<&PhysicsScene2DForms::HashCode>("GetHashCode", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&PhysicsScene2DForms::Text>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kPhysics2DModuleImage, "QuarnEngine", "Physics2D", Physics2D, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.StaticInternalCall<bool()>("get_queriesHitTriggers");
    // Registered on Physics2D and not on PhysicsScene2D, matching the class slot that
    // GetRayIntersectionAll gives its call site.
    kx.StaticInternalCall<KavexArrayOf<RaycastHit2D>*(PhysicsScene2D&, Vector3&, Vector3&, float, int32_t)>(
        "GetRayIntersectionAll_Internal_Injected");
    kx.StaticInternalCall<KavexArrayOf<Collider2D*>*(PhysicsScene2D&, Vector2&, float, ContactFilter2D&)>("OverlapCircleAll_Internal_Injected");
    kx.StaticMethod<&Physics2DForms::DefaultScene>("get_defaultPhysicsScene");
    kx.StaticMethod<&Self::get_queriesHitTriggers>("get_queriesHitTriggers");
    kx.StaticMethod<&Physics2DForms::Ray2>("Raycast");
    kx.StaticMethod<&Physics2DForms::Ray3>("Raycast");
    kx.StaticMethod<&Physics2DForms::Ray4>("Raycast");
    kx.StaticMethod<&Physics2DForms::Ray5>("Raycast");
    kx.StaticMethod<&Physics2DForms::Ray6>("Raycast");
    // From here on a parameter count no longer picks one Raycast: two forms take four parameters
    // and three take five, so a lookup needs the parameter types as well.
    kx.StaticMethod<&Physics2DForms::Into4>("Raycast");
    kx.StaticMethod<&Physics2DForms::Into5>("Raycast");
    kx.StaticMethod<&Physics2DForms::IntoList>("Raycast");
    kx.StaticMethod<&Physics2DForms::All1>("GetRayIntersectionAll");
    kx.StaticMethod<&Physics2DForms::All2>("GetRayIntersectionAll");
    kx.StaticMethod<&Physics2DForms::All3>("GetRayIntersectionAll");
    kx.StaticMethod<&Physics2DForms::Array2>("GetRayIntersectionArray");
    kx.StaticMethod<&Physics2DForms::Array3>("GetRayIntersectionArray");
    kx.StaticMethod<&Physics2DForms::Array4>("GetRayIntersectionArray");
    KX_STATIC(OverlapPoint)
    KX_STATIC(OverlapCircleAll)
KX_END()
