#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/BodyInputChecks.h"
#include "Modules/Physics/PhysicsTransform.h"
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kRigidbodySourceFile[] = "Modules/Physics/Rigidbody";
constexpr float kMinimumMass = 1e-7f;
Type gRigidbodyType;
} // namespace

Rigidbody::Rigidbody(MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode), m_Velocity(Vector3f::zero), m_AngularVelocity(Vector3f::zero), m_Mass(1.0f),
      m_AccumulatedForce(Vector3f::zero), m_ForceCount(0), m_ExplosionCount(0)
{
}

const Type* Rigidbody::GetClassType()
{
    return &gRigidbodyType;
}

const Type* Rigidbody::GetType() const
{
    return &gRigidbodyType;
}

void Rigidbody::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc =
        MakeTypeRegistration(&gRigidbodyType, Component::GetClassType(), "Rigidbody", "", 54, sizeof(Rigidbody), false, true);
    desc.init.factory = &ProduceObjectOfClass<Rigidbody>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

void Rigidbody::SetMass(float mass)
{
    if (!(mass >= kMinimumMass))
    {
        LogEntry entry = MakeLogEntry("Mass is out of range and will be raised to the smallest allowed value.", kLogModeWarningWithFileLine,
                                      kRigidbodySourceFile, __LINE__);
        entry.instanceID = GetInstanceID();
        SubmitLogEntry(entry);
        mass = kMinimumMass;
    }
    m_Mass = mass;
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (AcceptFiniteBodyVector(velocity, "Rigidbody.velocity", *this))
        m_Velocity = velocity;
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (AcceptFiniteBodyVector(velocity, "Rigidbody.angularVelocity", *this))
        m_AngularVelocity = velocity;
}

void Rigidbody::AddForce(const Vector3f& force, int32_t)
{
    if (!AcceptFiniteBodyVector(force, "Rigidbody.AddForce's force", *this))
        return;
    m_AccumulatedForce += force;
    ++m_ForceCount;
}

void Rigidbody::AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int32_t)
{
    if (!AcceptFiniteBodyValue(force, "Rigidbody.AddExplosionForce's force", *this) ||
        !AcceptFiniteBodyVector(position, "Rigidbody.AddExplosionForce's position", *this) ||
        !AcceptFiniteBodyValue(radius, "Rigidbody.AddExplosionForce's radius", *this) ||
        !AcceptFiniteBodyValue(upwardsModifier, "Rigidbody.AddExplosionForce's upwards modifier", *this))
        return;
    ++m_ExplosionCount;
    Transform* transform = PhysicsTransformOf(*this);
    if (!transform)
        return;
    Vector3f centre = position;
    centre.y -= upwardsModifier;
    const Vector3f away = transform->GetPosition() - centre;
    const float distance = std::sqrt(SqrMagnitude(away));
    if (radius > 0.0f && distance > radius)
        return;
    const float falloff = radius > 0.0f ? 1.0f - distance / radius : 1.0f;
    if (distance > 0.0f)
        m_AccumulatedForce += away * (force * falloff / distance);
}

template <class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_Mass, "m_Mass");
}

IMPLEMENT_OBJECT_TRANSFER(Rigidbody)
