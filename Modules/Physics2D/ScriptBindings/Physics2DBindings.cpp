#include "Modules/Physics2D/ScriptBindings/Physics2DBindings.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace
{
Rigidbody2D& Body2D(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<Rigidbody2D>(self).GetReference();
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
    result = Body2D(self).GetPosition();
}

void Rigidbody2DBindings::set_position_Injected(ScriptingObjectPtr self, const Vector2f& value)
{
    Body2D(self).SetPosition(value);
}

float Rigidbody2DBindings::get_rotation(ScriptingObjectPtr self)
{
    return Body2D(self).GetRotation();
}

void Rigidbody2DBindings::set_rotation(ScriptingObjectPtr self, float degrees)
{
    Body2D(self).SetRotation(degrees);
}

void Rigidbody2DBindings::MoveRotation_Angle(ScriptingObjectPtr self, float degrees)
{
    Body2D(self).MoveRotation(degrees);
}

ScriptingObjectPtr PhysicsScene2DBindings::OverlapPoint_Internal_Injected(PhysicsScene2DHandle& scene, const Vector2f& point, int32_t layerMask)
{
    PhysicsManager2D* manager = GetPhysicsManager2DPtr();
    ContactFilter2D filter;
    filter.useTriggers = true;
    filter.useLayerMask = true;
    filter.layerMask = layerMask;
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    OverlapPoint2D(manager ? manager->FindScene(scene.handle) : nullptr, point, filter, nullptr, nullptr, found);
    return Scripting::ScriptingWrapperFor(found.empty() ? nullptr : found[0]);
}
