// QuarnEngine.Rigidbody2D and Collider2D over the 2D physics module's
// internal calls, and the Collision2D and ContactPoint2D that 2D physics
// fills for collision messages (the queries are in Physics2DQueries.cpp).
#include "managed/Physics2DModule/Physics2DModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
// Passes rigidbody calls to the 2D physics engine and registers the module's classes with the
// runtime. A method that enters the engine builds a static call site on first use and reuses it;
// the name and argument count there have to agree with the internal calls declared in the
// Rigidbody2D block. Vectors cross by reference and floats by value. The collider, contact and
// collision classes have no behavior here, just their registration.
template <class Signature>
using Physics2DCall = KavexInternalCallSite<Signature>;
} // namespace

Vector2 Rigidbody2D::get_position()
{
    // The vector comes back through a reference parameter, so this getter passes 1 argument, while
    // the float getters return directly and pass 0. The name is a plain string, so the compiler
    // cannot notice a mismatch with the registration.
    static const Physics2DCall<void(Rigidbody2D*, Vector2&)> site(&gKavexClassSlot<Rigidbody2D>, "get_position_Injected", 1);
    Vector2 result;
    site(this, result);
    return result;
}

void Rigidbody2D::set_position(Vector2 value)
{
    static const Physics2DCall<void(Rigidbody2D*, Vector2&)> site(&gKavexClassSlot<Rigidbody2D>, "set_position_Injected", 1);
    // The reference is to this method's own copy, which ends when the method returns; the caller's
    // vector is not touched.
    site(this, value);
}

float Rigidbody2D::get_rotation()
{
    static const Physics2DCall<float(Rigidbody2D*)> site(&gKavexClassSlot<Rigidbody2D>, "get_rotation", 0);
    return site(this);
}

void Rigidbody2D::set_rotation(float degrees)
{
    static const Physics2DCall<void(Rigidbody2D*, float)> site(&gKavexClassSlot<Rigidbody2D>, "set_rotation", 1);
    site(this, degrees);
}

void Rigidbody2D::MoveRotation(float degrees)
{
    // The internal call's name differs from the method's, and its signature equals that of
    // set_rotation. Mixing up the two names would still compile but reach a different engine call.
    static const Physics2DCall<void(Rigidbody2D*, float)> site(&gKavexClassSlot<Rigidbody2D>, "MoveRotation_Angle", 1);
    site(this, degrees);
}

Vector2 Rigidbody2D::get_velocity()
{
    static const Physics2DCall<void(Rigidbody2D*, Vector2&)> site(&gKavexClassSlot<Rigidbody2D>, "get_velocity_Injected", 1);
    Vector2 result;
    site(this, result);
    return result;
}

void Rigidbody2D::set_velocity(Vector2 value)
{
    static const Physics2DCall<void(Rigidbody2D*, Vector2&)> site(&gKavexClassSlot<Rigidbody2D>, "set_velocity_Injected", 1);
    site(this, value);
}

float Rigidbody2D::get_angularVelocity()
{
    static const Physics2DCall<float(Rigidbody2D*)> site(&gKavexClassSlot<Rigidbody2D>, "get_angularVelocity", 0);
    return site(this);
}

void Rigidbody2D::set_angularVelocity(float value)
{
    static const Physics2DCall<void(Rigidbody2D*, float)> site(&gKavexClassSlot<Rigidbody2D>, "set_angularVelocity", 1);
    // Goes through as given, with no conversion or clamping on this side.
    site(this, value);
}

void Rigidbody2D::AddForce(Vector2 force, int32_t mode)
{
    // Force and mode make the count 2; the rigidbody itself is not counted.
    static const Physics2DCall<void(Rigidbody2D*, Vector2&, int32_t)> site(&gKavexClassSlot<Rigidbody2D>, "AddForce_Injected", 2);
    site(this, force, mode);
}

void Rigidbody2D::AddForce(Vector2 force)
{
    // Going through the overload with a mode lets both forms share one call site.
    AddForce(force, kForceMode2DForce);
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kPhysics2DModuleImage, "QuarnEngine", "Rigidbody2D", Rigidbody2D, Component)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // The rigidbody is left out of these signatures, though the call sites list it first.
    kx.InternalCall<void(Vector2&)>("get_velocity_Injected");
    kx.InternalCall<void(Vector2&)>("set_velocity_Injected");
    kx.InternalCall<void(Vector2&, int32_t)>("AddForce_Injected");
    kx.InternalCall<float()>("get_angularVelocity");
    kx.InternalCall<void(float)>("set_angularVelocity");
    kx.InternalCall<void(Vector2&)>("get_position_Injected");
    kx.InternalCall<void(Vector2&)>("set_position_Injected");
    kx.InternalCall<float()>("get_rotation");
    kx.InternalCall<void(float)>("set_rotation");
    kx.InternalCall<void(float)>("MoveRotation_Angle");
    KX_METHOD(get_position)
    KX_METHOD(set_position)
    KX_METHOD(get_rotation)
    KX_METHOD(set_rotation)
    KX_METHOD(MoveRotation)
    KX_METHOD(get_velocity)
    KX_METHOD(set_velocity)
    KX_METHOD(get_angularVelocity)
    KX_METHOD(set_angularVelocity)
    kx.Method<static_cast<void (Self::*)(Vector2)>(&Self::AddForce)>("AddForce");
    // Both overloads share one managed name. The address of an overloaded method is ambiguous by
    // itself, so the cast selects the form, here the one with a mode.
    kx.Method<static_cast<void (Self::*)(Vector2, int32_t)>(&Self::AddForce)>("AddForce");
KX_END()

KX_CLASS(kPhysics2DModuleImage, "QuarnEngine", "Collider2D", Collider2D, Behaviour)
    kx.Flags(kKavexClassPublic);
KX_END()

KX_CLASS(kPhysics2DModuleImage, "QuarnEngine", "ContactPoint2D", ContactPoint2D, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // Contact points are a value type, so copying one copies all these fields, while a Collision2D
    // is an object reached by reference.
    kx.Field("m_Point", &Self::m_Point, kKavexFieldPrivate);
    kx.Field("m_Normal", &Self::m_Normal, kKavexFieldPrivate);
    kx.Field("m_RelativeVelocity", &Self::m_RelativeVelocity, kKavexFieldPrivate);
    kx.Field("m_Separation", &Self::m_Separation, kKavexFieldPrivate);
    kx.Field("m_NormalImpulse", &Self::m_NormalImpulse, kKavexFieldPrivate);
    kx.Field("m_TangentImpulse", &Self::m_TangentImpulse, kKavexFieldPrivate);
    kx.Field("m_Collider", &Self::m_Collider, kKavexFieldPrivate);
    kx.Field("m_OtherCollider", &Self::m_OtherCollider, kKavexFieldPrivate);
    kx.Field("m_Rigidbody", &Self::m_Rigidbody, kKavexFieldPrivate);
    kx.Field("m_OtherRigidbody", &Self::m_OtherRigidbody, kKavexFieldPrivate);
    kx.Field("m_Enabled", &Self::m_Enabled, kKavexFieldPrivate);
KX_END()

KX_CLASS(kPhysics2DModuleImage, "QuarnEngine", "Collision2D", Collision2D, KavexObject)
    kx.Flags(kKavexClassPublic);
    // The collider and rigidbody names repeat those of ContactPoint2D, but each class registers
    // its own members, so a change to one does not carry over to the other.
    kx.Field("m_Collider", &Self::m_Collider, kKavexFieldPrivate);
    kx.Field("m_OtherCollider", &Self::m_OtherCollider, kKavexFieldPrivate);
    kx.Field("m_Rigidbody", &Self::m_Rigidbody, kKavexFieldPrivate);
    kx.Field("m_OtherRigidbody", &Self::m_OtherRigidbody, kKavexFieldPrivate);
    kx.Field("m_RelativeVelocity", &Self::m_RelativeVelocity, kKavexFieldPrivate);
    kx.Field("m_Enabled", &Self::m_Enabled, kKavexFieldPrivate);
    kx.Field("m_ContactCount", &Self::m_ContactCount, kKavexFieldPrivate);
    kx.Field("m_ReusedContacts", &Self::m_ReusedContacts, kKavexFieldPrivate);
    kx.Field("m_LegacyContacts", &Self::m_LegacyContacts, kKavexFieldPrivate);
KX_END()
