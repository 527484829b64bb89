#include "Modules/Physics2D/ScriptBindings/Physics2DBindings.h"
#include <cmath>
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr float kDegreesPerRadian = 57.29577951308232f;

Rigidbody2D& Body2D(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<Rigidbody2D>(self).GetReference();
}

Transform& Body2DTransform(ScriptingObjectPtr self)
{
    GameObject* gameObject = Body2D(self).GetGameObjectPtr();
    Transform* transform = gameObject ? static_cast<Transform*>(gameObject->QueryComponentByType(Transform::GetClassType())) : nullptr;
    if (!transform)
        Scripting::RaiseNullReferenceException();
    return *transform;
}
} // namespace

void Rigidbody2DBindings::get_velocity_Injected(ScriptingObjectPtr self, Vector2f& result)
{
    result = Body2D(self).GetVelocity();
}

void Rigidbody2DBindings::set_velocity_Injected(ScriptingObjectPtr self, const Vector2f& value)
{
    Body2D(self).SetVelocity(value);
}

float Rigidbody2DBindings::get_angularVelocity(ScriptingObjectPtr self)
{
    return Body2D(self).GetAngularVelocity();
}

void Rigidbody2DBindings::set_angularVelocity(ScriptingObjectPtr self, float value)
{
    Body2D(self).SetAngularVelocity(value);
}

void Rigidbody2DBindings::AddForce_Injected(ScriptingObjectPtr self, const Vector2f& force, int32_t mode)
{
    Body2D(self).AddForce(force, mode);
}

void Rigidbody2DBindings::get_position_Injected(ScriptingObjectPtr self, Vector2f& result)
{
    const Vector3f position = Body2DTransform(self).GetPosition();
    result = Vector2f(position.x, position.y);
}

void Rigidbody2DBindings::set_position_Injected(ScriptingObjectPtr self, const Vector2f& value)
{
    Transform& transform = Body2DTransform(self);
    transform.SetPosition(Vector3f(value.x, value.y, transform.GetPosition().z));
}

float Rigidbody2DBindings::get_rotation(ScriptingObjectPtr self)
{
    const Quaternionf rotation = Body2DTransform(self).GetRotation();
    return 2.0f * std::atan2(rotation.z, rotation.w) * kDegreesPerRadian;
}

void Rigidbody2DBindings::set_rotation(ScriptingObjectPtr self, float degrees)
{
    const float half = 0.5f * degrees / kDegreesPerRadian;
    Body2DTransform(self).SetRotation(Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)));
}

void Rigidbody2DBindings::MoveRotation_Angle(ScriptingObjectPtr self, float degrees)
{
    set_rotation(self, degrees);
}

ScriptingObjectPtr PhysicsScene2DBindings::OverlapPoint_Internal_Injected(PhysicsScene2DHandle&, const Vector2f& point, int32_t layerMask)
{
    return Scripting::ScriptingWrapperFor(OverlapPointInjected2D(point, layerMask));
}
