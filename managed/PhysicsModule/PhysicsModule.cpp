// QuarnEngine.Rigidbody, the colliders and the collision records: the
// script interface of the 3D physics module's bodies over its internal calls
// (the queries are in PhysicsQueries.cpp, the character controller in
// CharacterController.cpp).
#include "managed/PhysicsModule/PhysicsModuleTypes.h"
#include <algorithm>
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
// Turns script calls on bodies and colliders into engine calls, each through a call site bound to
// a class slot, an entry name and a parameter count. Structs cross by reference in both
// directions, while floats, flags and object pointers cross by value. The collision methods work
// on fields that are filled beforehand, and make an array or look up a game object only when
// asked. The class blocks at the end register the entries of Rigidbody, Collider and MeshCollider
// under the same names and signatures, so a change to a site here needs the same change there.
template <class Signature>
using PhysicsCall = KavexInternalCallSite<Signature>;

} // namespace

Vector3 Rigidbody::get_velocity()
{
    // The site is a function static: built on the first call, then shared by every body. The last
    // argument counts the entry's parameters without the body itself, so the 1 stands for the
    // Vector3 reference.
    static const PhysicsCall<void(Rigidbody*, Vector3&)> site(&gKavexClassSlot<Rigidbody>, "get_velocity_Injected", 1);
    Vector3 result;
    site(this, result);
    return result;
}

void Rigidbody::set_velocity(Vector3 value)
{
    // The parameter is this call's own copy, so the reference handed to the engine can't reach the
    // caller's variable.
    static const PhysicsCall<void(Rigidbody*, Vector3&)> site(&gKavexClassSlot<Rigidbody>, "set_velocity_Injected", 1);
    site(this, value);
}

Vector3 Rigidbody::get_angularVelocity()
{
    static const PhysicsCall<void(Rigidbody*, Vector3&)> site(&gKavexClassSlot<Rigidbody>, "get_angularVelocity_Injected", 1);
    Vector3 result;
    site(this, result);
    return result;
}

void Rigidbody::set_angularVelocity(Vector3 value)
{
    static const PhysicsCall<void(Rigidbody*, Vector3&)> site(&gKavexClassSlot<Rigidbody>, "set_angularVelocity_Injected", 1);
    site(this, value);
}

float Rigidbody::get_mass()
{
    // A float comes back as the plain return value, so nothing is passed beside the body and the
    // count is 0.
    static const PhysicsCall<float(Rigidbody*)> site(&gKavexClassSlot<Rigidbody>, "get_mass", 0);
    return site(this);
}

void Rigidbody::set_mass(float value)
{
    static const PhysicsCall<void(Rigidbody*, float)> site(&gKavexClassSlot<Rigidbody>, "set_mass", 1);
    site(this, value);
}

Vector3 Rigidbody::get_position()
{
    static const PhysicsCall<void(Rigidbody*, Vector3&)> site(&gKavexClassSlot<Rigidbody>, "get_position_Injected", 1);
    Vector3 result;
    site(this, result);
    return result;
}

void Rigidbody::set_position(Vector3 value)
{
    static const PhysicsCall<void(Rigidbody*, Vector3&)> site(&gKavexClassSlot<Rigidbody>, "set_position_Injected", 1);
    site(this, value);
}

Quaternion Rigidbody::get_rotation()
{
    static const PhysicsCall<void(Rigidbody*, Quaternion&)> site(&gKavexClassSlot<Rigidbody>, "get_rotation_Injected", 1);
    Quaternion result;
    site(this, result);
    return result;
}

void Rigidbody::set_rotation(Quaternion value)
{
    static const PhysicsCall<void(Rigidbody*, Quaternion&)> site(&gKavexClassSlot<Rigidbody>, "set_rotation_Injected", 1);
    site(this, value);
}

void Rigidbody::MovePosition(Vector3 position)
{
    static const PhysicsCall<void(Rigidbody*, Vector3&)> site(&gKavexClassSlot<Rigidbody>, "MovePosition_Injected", 1);
    site(this, position);
}

void Rigidbody::MoveRotation(Quaternion rotation)
{
    static const PhysicsCall<void(Rigidbody*, Quaternion&)> site(&gKavexClassSlot<Rigidbody>, "MoveRotation_Injected", 1);
    site(this, rotation);
}

void Rigidbody::AddForceWithMode(Vector3 force, int32_t mode)
{
    // Force and mode make the count 2. The mode crosses as a plain int32_t, so a ForceMode value
    // reaches the engine unchanged, for example 5 for acceleration.
    static const PhysicsCall<void(Rigidbody*, Vector3&, int32_t)> site(&gKavexClassSlot<Rigidbody>, "AddForce_Injected", 2);
    site(this, force, mode);
}

void Rigidbody::AddForce(Vector3 force)
{
    AddForceWithMode(force, kForceModeForce);
}

void Rigidbody::AddExplosionForce(float force, Vector3 position, float radius, float upwardsModifier, int32_t mode)
{
    // Five parameters beside the body: the position by reference, the other four by value.
    static const PhysicsCall<void(Rigidbody*, float, Vector3&, float, float, int32_t)> site(&gKavexClassSlot<Rigidbody>,
                                                                                           "AddExplosionForce_Injected", 5);
    site(this, force, position, radius, upwardsModifier, mode);
}

void Rigidbody::AddExplosionForce(float force, Vector3 position, float radius)
{
    // Five arguments select the overload above, so this form doesn't call itself.
    AddExplosionForce(force, position, radius, 0.0f, kForceModeForce);
}

void Collider::set_enabled(bool value)
{
    static const PhysicsCall<void(Collider*, bool)> site(&gKavexClassSlot<Collider>, "set_enabled", 1);
    site(this, value);
}

Rigidbody* Collider::get_attachedRigidbody()
{
    return GetComponent<Rigidbody>(this);
}

Mesh* MeshCollider::get_sharedMesh()
{
    static const PhysicsCall<Mesh*(MeshCollider*)> site(&gKavexClassSlot<MeshCollider>, "get_sharedMesh", 0);
    return site(this);
}

void MeshCollider::set_sharedMesh(Mesh* value)
{
    static const PhysicsCall<void(MeshCollider*, Mesh*)> site(&gKavexClassSlot<MeshCollider>, "set_sharedMesh", 1);
    site(this, value);
}

KavexArrayOf<ContactPoint>* Collision::get_contacts()
{
    // Set either because the collision came with its own array or because an earlier call stored
    // its copy here. Either way, repeated calls return the same array object, and a script's
    // changes to it stay visible.
    if (m_LegacyContacts)
        return m_LegacyContacts;
    // A reused collision copies its points out of the shared array once, and keeps the copy.
    const int32_t count = m_ReusedContacts ? std::max(0, std::min(m_ContactCount, static_cast<int32_t>(m_ReusedContacts->Length()))) : 0;
    // The count is held between 0 and the shared array's length, so the loop can't leave that
    // array: a count of 5 over an array of 3 copies 3, and a count of -1 copies none. Without a
    // shared array it is 0, and the result is a new empty array rather than null.
    auto* contacts = static_cast<KavexArrayOf<ContactPoint>*>(KavexArrayNew(gKavexClassSlot<ContactPoint>, count));
    // Plain assignment is enough, because a contact holds only floats and integer ids and no
    // object references that the collector would have to track.
    for (int32_t i = 0; i < count; ++i)
        (*contacts)[i] = (*m_ReusedContacts)[i];
    // The field lies in a managed object, so the reference is stored through the write barrier to
    // let the collector see it. From here on the copy is independent of the shared array, which
    // later messages may refill.
    KavexGCWriteBarrier(&m_LegacyContacts, contacts);
    return contacts;
}

GameObject* Collision::get_gameObject()
{
    // The body wins over the collider: when a collider belongs to a body on another object, the
    // body's object is the answer. The casts give both branches the common type Component*, which
    // the conditional needs.
    Component* side = m_Rigidbody ? static_cast<Component*>(m_Rigidbody) : static_cast<Component*>(m_Collider);
    if (!side)
        return nullptr;
    // The entry is looked up on Component, the base of both classes, so one site serves either
    // side.
    static const PhysicsCall<GameObject*(Component*)> site(&gKavexClassSlot<Component>, "get_gameObject", 0);
    return site(side);
}

} // namespace QuarnEngine

using namespace QuarnEngine;

namespace
{
constexpr uint32_t kPhysicsValueTypeFlags = kKavexClassPublic | kKavexClassSealed;
} // namespace

// Instance entries leave the object out of their signature here, while the sites above spell it as
// the first parameter.
KX_CLASS(kPhysicsModuleImage, "QuarnEngine", "Rigidbody", Rigidbody, Component)
    kx.Flags(kKavexClassPublic);
    kx.InternalCall<void(Vector3&)>("get_velocity_Injected");
    kx.InternalCall<void(Vector3&)>("set_velocity_Injected");
    kx.InternalCall<void(Vector3&)>("get_angularVelocity_Injected");
    kx.InternalCall<void(Vector3&)>("set_angularVelocity_Injected");
    kx.InternalCall<float()>("get_mass");
    kx.InternalCall<void(float)>("set_mass");
    // This signature has the two parameters that the site in AddForceWithMode counts.
    kx.InternalCall<void(Vector3&, int32_t)>("AddForce_Injected");
    kx.InternalCall<void(float, Vector3&, float, float, int32_t)>("AddExplosionForce_Injected");
    kx.InternalCall<void(Vector3&)>("get_position_Injected");
    kx.InternalCall<void(Vector3&)>("set_position_Injected");
    kx.InternalCall<void(Quaternion&)>("get_rotation_Injected");
    kx.InternalCall<void(Quaternion&)>("set_rotation_Injected");
    kx.InternalCall<void(Vector3&)>("MovePosition_Injected");
    kx.InternalCall<void(Quaternion&)>("MoveRotation_Injected");
    KX_METHOD(get_velocity)
    KX_METHOD(set_velocity)
    KX_METHOD(get_angularVelocity)
    KX_METHOD(set_angularVelocity)
    KX_METHOD(get_mass)
    KX_METHOD(set_mass)
    KX_METHOD(get_position)
    KX_METHOD(set_position)
    KX_METHOD(get_rotation)
    KX_METHOD(set_rotation)
    KX_METHOD(MovePosition)
    KX_METHOD(MoveRotation)
    KX_METHOD(AddForce)
    kx.Method<&Self::AddForceWithMode>("AddForce");
    // AddExplosionForce is overloaded in C++, so its bare address is ambiguous and the cast picks
    // the form. Both forms share one script name and differ by parameter list.
    kx.Method<static_cast<void (Self::*)(float, Vector3, float, float, int32_t)>(&Self::AddExplosionForce)>("AddExplosionForce");
    kx.Method<static_cast<void (Self::*)(float, Vector3, float)>(&Self::AddExplosionForce)>("AddExplosionForce");
KX_END()

KX_CLASS(kPhysicsModuleImage, "QuarnEngine", "Collider", Collider, Component)
    kx.Flags(kKavexClassPublic);
    // The entry takes a bool by value and so has no _Injected suffix, which the entries here carry
    // when a struct goes by reference.
    kx.InternalCall<void(bool)>("set_enabled");
    KX_METHOD(get_attachedRigidbody)
KX_END()

KX_CLASS(kPhysicsModuleImage, "QuarnEngine", "BoxCollider", BoxCollider, Collider)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
// Registers a class with no members of its own; what it offers comes from Collider.
KX_END()

KX_CLASS(kPhysicsModuleImage, "QuarnEngine", "SphereCollider", SphereCollider, Collider)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kPhysicsModuleImage, "QuarnEngine", "CapsuleCollider", CapsuleCollider, Collider)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kPhysicsModuleImage, "QuarnEngine", "MeshCollider", MeshCollider, Collider)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.InternalCall<Mesh*()>("get_sharedMesh");
    kx.InternalCall<void(Mesh*)>("set_sharedMesh");
KX_END()

KX_CLASS(kPhysicsModuleImage, "QuarnEngine", "ContactPoint", ContactPoint, System::ValueType)
    kx.Flags(kPhysicsValueTypeFlags);
    // The fields add up to the 36 bytes asserted in the header: two vectors of 12 and three
    // members of 4.
    kx.Field("m_Point", &Self::m_Point, kKavexFieldPrivate);
    kx.Field("m_Normal", &Self::m_Normal, kKavexFieldPrivate);
    kx.Field("m_ThisColliderInstanceID", &Self::m_ThisColliderInstanceID, kKavexFieldPrivate);
    kx.Field("m_OtherColliderInstanceID", &Self::m_OtherColliderInstanceID, kKavexFieldPrivate);
    kx.Field("m_Separation", &Self::m_Separation, kKavexFieldPrivate);
    KX_METHOD(get_point)
    KX_METHOD(get_normal)
KX_END()

KX_CLASS(kPhysicsModuleImage, "QuarnEngine", "Collision", Collision, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Impulse", &Self::m_Impulse, kKavexFieldPrivate);
    kx.Field("m_RelativeVelocity", &Self::m_RelativeVelocity, kKavexFieldPrivate);
    kx.Field("m_Rigidbody", &Self::m_Rigidbody, kKavexFieldPrivate);
    kx.Field("m_Collider", &Self::m_Collider, kKavexFieldPrivate);
    kx.Field("m_ContactCount", &Self::m_ContactCount, kKavexFieldPrivate);
    // get_contacts reads this array only while m_LegacyContacts is null.
    kx.Field("m_ReusedContacts", &Self::m_ReusedContacts, kKavexFieldPrivate);
    kx.Field("m_LegacyContacts", &Self::m_LegacyContacts, kKavexFieldPrivate);
    KX_METHOD(get_contacts)
    KX_METHOD(get_collider)
    KX_METHOD(get_rigidbody)
    KX_METHOD(get_gameObject)
    KX_METHOD(get_relativeVelocity)
KX_END()
