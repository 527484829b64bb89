// QuarnEngine.Physics, PhysicsScene and RaycastHit: the ray and overlap
// queries of the 3D physics module over its internal calls. The managed side
// takes the direction's length off and answers a direction of no length
// itself; every form of Physics fetches the default scene and forwards.
#include <cstring>
#include "managed/PhysicsModule/PhysicsModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/SharedInternals/SharedInternalsTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
// Answers ray and sphere queries by handing a scene handle and the query's values to the engine. A
// ray query first passes through UnitRay, which either yields a ray of unit direction or ends the
// query with false, 0 or an empty array before the engine's query is called. The static forms
// fetch the default scene anew on each call and share no cached state. Below them, thin wrappers
// give each script overload a function with exactly its parameter list, and the class blocks
// register those wrappers under the common script names.
template <class Signature>
using QueryCall = KavexInternalCallSite<Signature>;

// The smallest positive float: a direction no longer than this has no direction.
constexpr float kSmallestDirection = 1.401298e-45f;

// The ray along the direction's unit vector, or false for a direction of no length or not a number.
bool UnitRay(Vector3 origin, Vector3 direction, Ray& ray)
{
    // The test is written as a negated greater-than on purpose: a comparison with NaN is false, so
    // NaN is turned away too, which a plain less-or-equal would let through. On false the ray is
    // left as it was.
    const float magnitude = direction.get_magnitude();
    if (!(magnitude > kSmallestDirection))
        return false;
    // Dividing by the length keeps maxDistance a true distance: direction (0, 0, 5) becomes (0, 0,
    // 1), so a limit of 10 means 10 units and not 50.
    ray = Ray(origin, direction / magnitude);
    return true;
}

KavexArrayOf<RaycastHit>* NoHits()
{
    // A new array of length 0 lets callers read the length or loop without a null check.
    return static_cast<KavexArrayOf<RaycastHit>*>(KavexArrayNew(gKavexClassSlot<RaycastHit>, 0));
}

KavexArrayOf<RaycastHit>* RaycastAllInScene(PhysicsScene scene, Ray ray, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction)
{
    // The entry belongs to Physics, not to PhysicsScene, although it takes a scene. It is static,
    // so the count of 5 includes the scene.
    static const QueryCall<KavexArrayOf<RaycastHit>*(PhysicsScene&, Ray&, float, int32_t, int32_t)> site(&gKavexClassSlot<Physics>,
                                                                                                         "Internal_RaycastAll_Injected", 5);
    return site(scene, ray, maxDistance, layerMask, queryTriggerInteraction);
}
} // namespace

Collider* RaycastHit::get_collider()
{
    // The hit stores an instance id rather than a pointer, so the object is looked up again on
    // each call and a collider destroyed since the query isn't reached through a stale pointer.
    static const QueryCall<Object*(int32_t)> site(&gKavexClassSlot<Object>, "FindObjectFromInstanceID", 1);
    Object* object = site(m_Collider);
    // The id lookup can return any kind of object, and static_cast checks nothing, so the class is
    // tested first. The null test must come before it because the class is read from the object.
    if (!object || !KavexClassIsSubclassOf(KavexObjectGetClass(object), gKavexClassSlot<Collider>, false))
        return nullptr;
    return static_cast<Collider*>(object);
}

bool PhysicsScene::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction)
{
    static const QueryCall<bool(PhysicsScene&, Ray&, float, int32_t, int32_t)> site(&gKavexClassSlot<PhysicsScene>,
                                                                                    "Internal_RaycastTest_Injected", 5);
    Ray ray;
    // A direction without length is answered here, so the engine isn't asked.
    if (!UnitRay(origin, direction, ray))
        return false;
    return site(*this, ray, maxDistance, layerMask, queryTriggerInteraction);
}

bool PhysicsScene::Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance, int32_t layerMask,
                           int32_t queryTriggerInteraction)
{
    static const QueryCall<bool(PhysicsScene&, Ray&, float, RaycastHit&, int32_t, int32_t)> site(&gKavexClassSlot<PhysicsScene>,
                                                                                                 "Internal_Raycast_Injected", 6);
    // Stands in when the caller passes no hit, since the entry takes a reference and needs
    // somewhere to write.
    RaycastHit ignored;
    RaycastHit& out = hit ? *hit : ignored;
    // Clearing comes before the direction test so that the early return also leaves a blank hit. A
    // record reused from a query with distance 7.5 reads 0 after a call with a zero direction, not
    // the old 7.5. The record has no object references, so a bytewise clear needs no write
    // barrier.
    std::memset(&out, 0, sizeof(out));
    Ray ray;
    if (!UnitRay(origin, direction, ray))
        return false;
    return site(*this, ray, maxDistance, out, layerMask, queryTriggerInteraction);
}

int32_t PhysicsScene::Raycast(Vector3 origin, Vector3 direction, KavexArrayOf<RaycastHit>* results, float maxDistance, int32_t layerMask,
                              int32_t queryTriggerInteraction)
{
    static const QueryCall<int32_t(PhysicsScene&, Ray&, KavexArrayOf<RaycastHit>*, float, int32_t, int32_t)> site(
        &gKavexClassSlot<PhysicsScene>, "Internal_RaycastNonAlloc_Injected", 6);
    Ray ray;
    // The array isn't touched on this path and may still hold hits of an earlier query; the
    // returned count of 0 tells the caller to read none of them.
    if (!UnitRay(origin, direction, ray))
        return 0;
    return site(*this, ray, results, maxDistance, layerMask, queryTriggerInteraction);
}

bool PhysicsScene::Equals(KavexObject* other) const
{
    // Comparing class pointers for equality is enough, as the class is registered sealed. The test
    // has to precede the cast below, which would otherwise read another type's bytes as a handle.
    if (!other || KavexObjectGetClass(other) != gKavexClassSlot<PhysicsScene>)
        return false;
    // A boxed value lies behind the object header, so the payload offset leads to the scene
    // itself. Dereferencing gives a PhysicsScene, which selects the overload that compares
    // handles.
    return Equals(*reinterpret_cast<const PhysicsScene*>(reinterpret_cast<const char*>(other) + kKavexBoxPayloadOffset));
}

KavexString* PhysicsScene::ToString() const
{
    // The formatter takes its arguments as an array of objects, so the integer handle has to be
    // boxed. A handle of 3 gives "PhysicsScene(3)".
    auto* arguments = static_cast<KavexArrayOf<KavexObject*>*>(KavexArrayNew(gKavexClassSlot<KavexObject>, 1));
    int32_t handle = m_Handle;
    // The array is a managed object, so its element is set through the write barrier like a
    // reference field.
    KavexGCWriteBarrier(&(*arguments)[0], KavexValueBox(gKavexClassSlot<int32_t>, &handle));
    return QuarnStringFormat(KavexStringNew("PhysicsScene({0})"), arguments);
}

void Physics::IgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore)
{
    static const QueryCall<void(int32_t, int32_t, bool)> site(&gKavexClassSlot<Physics>, "IgnoreLayerCollision", 3);
    site(layer1, layer2, ignore);
}

PhysicsScene Physics::get_defaultPhysicsScene()
{
    static const QueryCall<void(PhysicsScene&)> site(&gKavexClassSlot<Physics>, "get_defaultPhysicsScene_Injected", 1);
    // The handle starts at 0 and the engine overwrites it through the reference.
    PhysicsScene scene{};
    site(scene);
    return scene;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction)
{
    // The scene is fetched before the direction is looked at, so even a query that UnitRay rejects
    // costs this one engine call.
    return get_defaultPhysicsScene().Raycast(origin, direction, maxDistance, layerMask, queryTriggerInteraction);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction)
{
    return get_defaultPhysicsScene().Raycast(origin, direction, hit, maxDistance, layerMask, queryTriggerInteraction);
}

bool Physics::Raycast(Ray ray, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction)
{
    // Taking the ray apart sends it through the vector form, so its direction is normalised by the
    // same code as a loose vector.
    return Raycast(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, queryTriggerInteraction);
}

bool Physics::Raycast(Ray ray, RaycastHit* hit, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction)
{
    return Raycast(ray.m_Origin, ray.m_Direction, hit, maxDistance, layerMask, queryTriggerInteraction);
}

KavexArrayOf<RaycastHit>* Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask,
                                              int32_t queryTriggerInteraction)
{
    Ray ray;
    // Here the direction is tested first, and the default scene is fetched only for a ray that can
    // be cast.
    if (!UnitRay(origin, direction, ray))
        return NoHits();
    return RaycastAllInScene(get_defaultPhysicsScene(), ray, maxDistance, layerMask, queryTriggerInteraction);
}

KavexArrayOf<RaycastHit>* Physics::RaycastAll(Ray ray, float maxDistance, int32_t layerMask, int32_t queryTriggerInteraction)
{
    return RaycastAll(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, queryTriggerInteraction);
}

int32_t Physics::RaycastNonAlloc(Ray ray, KavexArrayOf<RaycastHit>* results, float maxDistance, int32_t layerMask,
                                 int32_t queryTriggerInteraction)
{
    // The pointer type of results selects the scene's array overload rather than the one for a
    // single hit.
    return get_defaultPhysicsScene().Raycast(ray.m_Origin, ray.m_Direction, results, maxDistance, layerMask, queryTriggerInteraction);
}

int32_t Physics::RaycastNonAlloc(Vector3 origin, Vector3 direction, KavexArrayOf<RaycastHit>* results, float maxDistance, int32_t layerMask,
                                 int32_t queryTriggerInteraction)
{
    return get_defaultPhysicsScene().Raycast(origin, direction, results, maxDistance, layerMask, queryTriggerInteraction);
}

KavexArrayOf<Collider*>* Physics::OverlapSphere(Vector3 position, float radius, int32_t layerMask, int32_t queryTriggerInteraction)
{
    static const QueryCall<KavexArrayOf<Collider*>*(PhysicsScene&, Vector3&, float, int32_t, int32_t)> site(
        &gKavexClassSlot<Physics>, "OverlapSphere_Internal_Injected", 5);
    // The scene needs a name because the entry takes it by non-const reference, to which a
    // temporary can't bind. A sphere has no direction, so there is no UnitRay step.
    PhysicsScene scene = get_defaultPhysicsScene();
    return site(scene, position, radius, layerMask, queryTriggerInteraction);
}

KavexArrayOf<Collider*>* Physics::OverlapSphere(Vector3 position, float radius)
{
    // kAllLayers is -1, with all 32 bits set, so layer 2 is included. The ray default of -5 has
    // just bit 2 clear (-5 is the complement of 4) and would leave that layer out.
    return OverlapSphere(position, radius, kAllLayers, kQueryTriggerUseGlobal);
}
} // namespace QuarnEngine

using namespace QuarnEngine;

namespace
{
using Hits = KavexArrayOf<RaycastHit>*;
using Out = KavexOut<RaycastHit>;

// Each managed form of the queries, with its own parameter list.
struct PhysicsForms
{
    // Default arguments aren't part of a C++ function's type, so a pointer to Physics::Raycast has
    // the full parameter list whatever the defaults. Each shorter script overload therefore needs
    // a function of its own. A digit in a name counts the parameters: At4 takes four, while At and
    // Hit take the full five and six.
    static bool At(Vector3 o, Vector3 d, float m, int32_t l, int32_t q) { return Physics::Raycast(o, d, m, l, q); }
    static bool At4(Vector3 o, Vector3 d, float m, int32_t l) { return Physics::Raycast(o, d, m, l); }
    static bool At3(Vector3 o, Vector3 d, float m) { return Physics::Raycast(o, d, m); }
    static bool At2(Vector3 o, Vector3 d) { return Physics::Raycast(o, d); }
    // The script's out parameter arrives in a wrapper, and its m_Target pointer is what selects
    // the overload that fills a hit.
    static bool Hit(Vector3 o, Vector3 d, Out h, float m, int32_t l, int32_t q) { return Physics::Raycast(o, d, h.m_Target, m, l, q); }
    static bool Hit5(Vector3 o, Vector3 d, Out h, float m, int32_t l) { return Physics::Raycast(o, d, h.m_Target, m, l); }
    static bool Hit4(Vector3 o, Vector3 d, Out h, float m) { return Physics::Raycast(o, d, h.m_Target, m); }
    static bool Hit3(Vector3 o, Vector3 d, Out h) { return Physics::Raycast(o, d, h.m_Target); }
    static bool Ray4(Ray r, float m, int32_t l, int32_t q) { return Physics::Raycast(r, m, l, q); }
    static bool Ray3(Ray r, float m, int32_t l) { return Physics::Raycast(r, m, l); }
    static bool Ray2(Ray r, float m) { return Physics::Raycast(r, m); }
    // The shortest form shows the whole path: the defaults add infinity, -5 and 0, the ray is
    // split into origin and direction, the default scene is fetched, and UnitRay decides whether
    // the engine is asked.
    static bool Ray1(Ray r) { return Physics::Raycast(r); }
    static bool RayHit5(Ray r, Out h, float m, int32_t l, int32_t q) { return Physics::Raycast(r, h.m_Target, m, l, q); }
    static bool RayHit4(Ray r, Out h, float m, int32_t l) { return Physics::Raycast(r, h.m_Target, m, l); }
    static bool RayHit3(Ray r, Out h, float m) { return Physics::Raycast(r, h.m_Target, m); }
    static bool RayHit2(Ray r, Out h) { return Physics::Raycast(r, h.m_Target); }

    // These forms return a newly made array, where the RaycastNonAlloc forms below fill the
    // caller's.
    static Hits All5(Vector3 o, Vector3 d, float m, int32_t l, int32_t q) { return Physics::RaycastAll(o, d, m, l, q); }
    static Hits All4(Vector3 o, Vector3 d, float m, int32_t l) { return Physics::RaycastAll(o, d, m, l); }
    static Hits All3(Vector3 o, Vector3 d, float m) { return Physics::RaycastAll(o, d, m); }
    static Hits All2(Vector3 o, Vector3 d) { return Physics::RaycastAll(o, d); }
    static Hits RayAll4(Ray r, float m, int32_t l, int32_t q) { return Physics::RaycastAll(r, m, l, q); }
    static Hits RayAll3(Ray r, float m, int32_t l) { return Physics::RaycastAll(r, m, l); }
    static Hits RayAll2(Ray r, float m) { return Physics::RaycastAll(r, m); }
    static Hits RayAll1(Ray r) { return Physics::RaycastAll(r); }

    // Hits is already a pointer to the array, so it goes through without the unwrapping that Out
    // needs.
    static int32_t RayInto5(Ray r, Hits h, float m, int32_t l, int32_t q) { return Physics::RaycastNonAlloc(r, h, m, l, q); }
    static int32_t RayInto4(Ray r, Hits h, float m, int32_t l) { return Physics::RaycastNonAlloc(r, h, m, l); }
    static int32_t RayInto3(Ray r, Hits h, float m) { return Physics::RaycastNonAlloc(r, h, m); }
    static int32_t RayInto2(Ray r, Hits h) { return Physics::RaycastNonAlloc(r, h); }
    static int32_t Into6(Vector3 o, Vector3 d, Hits h, float m, int32_t l, int32_t q) { return Physics::RaycastNonAlloc(o, d, h, m, l, q); }
    static int32_t Into5(Vector3 o, Vector3 d, Hits h, float m, int32_t l) { return Physics::RaycastNonAlloc(o, d, h, m, l); }
    static int32_t Into4(Vector3 o, Vector3 d, Hits h, float m) { return Physics::RaycastNonAlloc(o, d, h, m); }
    static int32_t Into3(Vector3 o, Vector3 d, Hits h) { return Physics::RaycastNonAlloc(o, d, h); }

    // There are just two sphere forms, so a caller who names a layer mask has to name the trigger
    // setting as well.
    static KavexArrayOf<Collider*>* Sphere4(Vector3 p, float r, int32_t l, int32_t q) { return Physics::OverlapSphere(p, r, l, q); }
    static KavexArrayOf<Collider*>* Sphere2(Vector3 p, float r) { return Physics::OverlapSphere(p, r); }
};

// The scene's three forms and its object members on a boxed or unboxed scene.
struct PhysicsSceneForms : PhysicsScene
{
    // The struct adds functions but no fields, so it keeps the layout of PhysicsScene, a single
    // 4-byte handle. The separate names spare the registration a cast for each overload of Raycast
    // and Equals.
    bool Test(Vector3 o, Vector3 d, float m, int32_t l, int32_t q) { return Raycast(o, d, m, l, q); }
    bool Hit(Vector3 o, Vector3 d, Out h, float m, int32_t l, int32_t q) { return Raycast(o, d, h.m_Target, m, l, q); }
    int32_t Into(Vector3 o, Vector3 d, Hits h, float m, int32_t l, int32_t q) { return Raycast(o, d, h, m, l, q); }
    bool EqualsObject(KavexObject* other) { return Equals(other); }
    bool EqualsScene(PhysicsScene other) { return Equals(other); }
    // The hash is the handle itself, so scenes that compare equal also hash alike.
    int32_t HashCode() { return GetHashCode(); }
    KavexString* Text() { return ToString(); }
};

constexpr uint32_t kQueryValueTypeFlags = kKavexClassPublic | kKavexClassSealed;
} // namespace

KX_CLASS(kPhysicsModuleImage, "QuarnEngine", "RaycastHit", RaycastHit, System::ValueType)
    kx.Flags(kQueryValueTypeFlags);
    // Offsets matter as the engine writes the record whole: 12 + 12 + 4 + 4 + 8 + 4 gives the 44
    // bytes asserted in the header.
    kx.Field("m_Point", &Self::m_Point, kKavexFieldPrivate);
    kx.Field("m_Normal", &Self::m_Normal, kKavexFieldPrivate);
    kx.Field("m_FaceID", &Self::m_FaceID, kKavexFieldPrivate);
    kx.Field("m_Distance", &Self::m_Distance, kKavexFieldPrivate);
    kx.Field("m_UV", &Self::m_UV, kKavexFieldPrivate);
    kx.Field("m_Collider", &Self::m_Collider, kKavexFieldPrivate);
    KX_METHOD(get_collider)
    KX_METHOD(get_point)
    KX_METHOD(get_normal)
    KX_METHOD(get_distance)
KX_END()

KX_CLASS(kPhysicsModuleImage, "QuarnEngine", "PhysicsScene", PhysicsScene, System::ValueType)
    kx.Flags(kQueryValueTypeFlags);
    kx.Field("m_Handle", &Self::m_Handle, kKavexFieldPrivate);
    // Static entries list the scene as an ordinary parameter, so the sites' counts include it: 5
    // here and 6 for the next two.
    kx.StaticInternalCall<bool(PhysicsScene&, Ray&, float, int32_t, int32_t)>("Internal_RaycastTest_Injected");
    kx.StaticInternalCall<bool(PhysicsScene&, Ray&, float, RaycastHit&, int32_t, int32_t)>("Internal_Raycast_Injected");
    kx.StaticInternalCall<int32_t(PhysicsScene&, Ray&, KavexArrayOf<RaycastHit>*, float, int32_t, int32_t)>("Internal_RaycastNonAlloc_Injected");
    // The three forms share one script name and are told apart by their parameters: no hit, one
    // hit to fill, or an array.
    kx.Method<&PhysicsSceneForms::Test>("Raycast");
    kx.Method<&PhysicsSceneForms::Hit>("Raycast");
    kx.Method<&PhysicsSceneForms::Into>("Raycast");
    // Virtual, like GetHashCode and ToString below, so that a call on a boxed scene through its
    // object base reaches these versions. The typed Equals is an extra overload and overrides
    // nothing.
    kx.Method<&PhysicsSceneForms::EqualsObject>("Equals", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&PhysicsSceneForms::EqualsScene>("Equals");
    kx.Method<&PhysicsSceneForms::HashCode>("GetHashCode", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&PhysicsSceneForms::Text>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kPhysicsModuleImage, "QuarnEngine", "Physics", Physics, KavexObject)
    kx.Flags(kKavexClassPublic);
    // The three-parameter form is the engine entry itself under its script name. The two-parameter
    // form registered below under the same name goes through IgnoreLayers, which passes true.
    kx.StaticInternalCall<void(int32_t, int32_t, bool)>("IgnoreLayerCollision");
    kx.StaticInternalCall<void(PhysicsScene&)>("get_defaultPhysicsScene_Injected");
    // This entry and the sphere's are registered on Physics because their sites look them up
    // through that class slot; moving them to PhysicsScene would need the sites changed too.
    kx.StaticInternalCall<KavexArrayOf<RaycastHit>*(PhysicsScene&, Ray&, float, int32_t, int32_t)>("Internal_RaycastAll_Injected");
    kx.StaticInternalCall<KavexArrayOf<Collider*>*(PhysicsScene&, Vector3&, float, int32_t, int32_t)>("OverlapSphere_Internal_Injected");
    kx.StaticMethod<&Self::IgnoreLayers>("IgnoreLayerCollision");
    KX_STATIC(get_defaultPhysicsScene)
    kx.StaticMethod<&PhysicsForms::At>("Raycast");
    kx.StaticMethod<&PhysicsForms::At4>("Raycast");
    kx.StaticMethod<&PhysicsForms::At3>("Raycast");
    kx.StaticMethod<&PhysicsForms::At2>("Raycast");
    // The hit forms differ from the plain ones by the out parameter in third place, so the shared
    // name stays unambiguous.
    kx.StaticMethod<&PhysicsForms::Hit>("Raycast");
    kx.StaticMethod<&PhysicsForms::Hit5>("Raycast");
    kx.StaticMethod<&PhysicsForms::Hit4>("Raycast");
    kx.StaticMethod<&PhysicsForms::Hit3>("Raycast");
    kx.StaticMethod<&PhysicsForms::Ray4>("Raycast");
    kx.StaticMethod<&PhysicsForms::Ray3>("Raycast");
    kx.StaticMethod<&PhysicsForms::Ray2>("Raycast");
    kx.StaticMethod<&PhysicsForms::Ray1>("Raycast");
    kx.StaticMethod<&PhysicsForms::RayHit5>("Raycast");
    kx.StaticMethod<&PhysicsForms::RayHit4>("Raycast");
    kx.StaticMethod<&PhysicsForms::RayHit3>("Raycast");
    kx.StaticMethod<&PhysicsForms::RayHit2>("Raycast");
    // Every wrapper has to be registered to be visible to scripts; a new overload needs both a
    // function in PhysicsForms and a line here.
    kx.StaticMethod<&PhysicsForms::All5>("RaycastAll");
    kx.StaticMethod<&PhysicsForms::All4>("RaycastAll");
    kx.StaticMethod<&PhysicsForms::All3>("RaycastAll");
    kx.StaticMethod<&PhysicsForms::All2>("RaycastAll");
    kx.StaticMethod<&PhysicsForms::RayAll4>("RaycastAll");
    kx.StaticMethod<&PhysicsForms::RayAll3>("RaycastAll");
    kx.StaticMethod<&PhysicsForms::RayAll2>("RaycastAll");
    kx.StaticMethod<&PhysicsForms::RayAll1>("RaycastAll");
    // The ray forms come first and then the origin and direction forms, each from the longest
    // parameter list to the shortest.
    kx.StaticMethod<&PhysicsForms::RayInto5>("RaycastNonAlloc");
    kx.StaticMethod<&PhysicsForms::RayInto4>("RaycastNonAlloc");
    kx.StaticMethod<&PhysicsForms::RayInto3>("RaycastNonAlloc");
    kx.StaticMethod<&PhysicsForms::RayInto2>("RaycastNonAlloc");
    kx.StaticMethod<&PhysicsForms::Into6>("RaycastNonAlloc");
    kx.StaticMethod<&PhysicsForms::Into5>("RaycastNonAlloc");
    kx.StaticMethod<&PhysicsForms::Into4>("RaycastNonAlloc");
    kx.StaticMethod<&PhysicsForms::Into3>("RaycastNonAlloc");
    kx.StaticMethod<&PhysicsForms::Sphere4>("OverlapSphere");
    kx.StaticMethod<&PhysicsForms::Sphere2>("OverlapSphere");
KX_END()
