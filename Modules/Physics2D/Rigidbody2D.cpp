#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
Type gRigidbody2DType;
} // namespace

Rigidbody2D::Rigidbody2D(MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode), m_Velocity(0.0f, 0.0f), m_AngularVelocity(0.0f), m_AccumulatedForce(0.0f, 0.0f), m_ForceCount(0)
{
}

const Type* Rigidbody2D::GetClassType()
{
    return &gRigidbody2DType;
}

const Type* Rigidbody2D::GetType() const
{
    return &gRigidbody2DType;
}

void Rigidbody2D::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc =
        MakeTypeRegistration(&gRigidbody2DType, Component::GetClassType(), "Rigidbody2D", "", 50, sizeof(Rigidbody2D), false, true);
    desc.init.factory = &ProduceObjectOfClass<Rigidbody2D>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

void Rigidbody2D::AddForce(const Vector2f& force, int32_t)
{
    m_AccumulatedForce.x += force.x;
    m_AccumulatedForce.y += force.y;
    ++m_ForceCount;
}

template <class TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
}

IMPLEMENT_OBJECT_TRANSFER(Rigidbody2D)
