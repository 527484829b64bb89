// QuarnEngine.Rigidbody2D, Collider2D, RaycastHit2D, PhysicsScene2D and Physics2D over the
// 2D physics module's internal calls, and the Collision2D and ContactPoint2D
// that 2D physics fills for collision messages.
#include "managed/Physics2DModule/Physics2DModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
template <class Signature>
using Physics2DCall = KavexInternalCallSite<Signature>;

constexpr int32_t kForceMode2DForce = 0;
} // namespace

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

void Rigidbody2D::AddForce(Vector2 force)
{
    static const Physics2DCall<void(Rigidbody2D*, Vector2&, int32_t)> site(&gKavexClassSlot<Rigidbody2D>, "AddForce_Injected", 2);
    site(this, force, kForceMode2DForce);
}

Collider2D* RaycastHit2D::get_collider()
{
    static const Physics2DCall<Object*(int32_t)> site(&gKavexClassSlot<Object>, "FindObjectFromInstanceID", 1);
    return static_cast<Collider2D*>(site(m_Collider));
}

Collider2D* PhysicsScene2D::OverlapPoint(Vector2 point, int32_t layerMask)
{
    static const Physics2DCall<Collider2D*(PhysicsScene2D&, Vector2&, int32_t)> site(&gKavexClassSlot<PhysicsScene2D>,
                                                                                    "OverlapPoint_Internal_Injected", 3);
    return site(*this, point, layerMask);
}

Collider2D* Physics2D::OverlapPoint(Vector2 point, int32_t layerMask)
{
    PhysicsScene2D scene{0};
    return scene.OverlapPoint(point, layerMask);
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kPhysics2DModuleImage, "QuarnEngine", "Rigidbody2D", Rigidbody2D, Component)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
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
    KX_METHOD(get_velocity)
    KX_METHOD(set_velocity)
    KX_METHOD(AddForce)
KX_END()

KX_CLASS(kPhysics2DModuleImage, "QuarnEngine", "Collider2D", Collider2D, Behaviour)
    kx.Flags(kKavexClassPublic);
KX_END()

KX_CLASS(kPhysics2DModuleImage, "QuarnEngine", "RaycastHit2D", RaycastHit2D, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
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

KX_CLASS(kPhysics2DModuleImage, "QuarnEngine", "ContactPoint2D", ContactPoint2D, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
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

KX_CLASS(kPhysics2DModuleImage, "QuarnEngine", "PhysicsScene2D", PhysicsScene2D, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_Handle", &Self::m_Handle, kKavexFieldPrivate);
    kx.StaticInternalCall<Collider2D*(PhysicsScene2D&, Vector2&, int32_t)>("OverlapPoint_Internal_Injected");
    KX_METHOD(OverlapPoint)
KX_END()

KX_CLASS(kPhysics2DModuleImage, "QuarnEngine", "Physics2D", Physics2D, KavexObject)
    kx.Flags(kKavexClassPublic);
    KX_STATIC(OverlapPoint)
KX_END()
