#pragma once
// The native bodies of the 2D physics script classes (QuarnEngine.Rigidbody2D,
// PhysicsScene2D). Instance bodies raise NullReferenceException for a null or
// destroyed component first.
#include <cstdint>
#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

// The script-side 2D scene handle.
struct PhysicsScene2DHandle
{
    int32_t handle;
};

namespace Rigidbody2DBindings
{
void get_velocity_Injected(ScriptingObjectPtr self, Vector2f& result);
void set_velocity_Injected(ScriptingObjectPtr self, const Vector2f& value);
float get_angularVelocity(ScriptingObjectPtr self);
void set_angularVelocity(ScriptingObjectPtr self, float value);
void AddForce_Injected(ScriptingObjectPtr self, const Vector2f& force, int32_t mode);
// Position and rotation (degrees about z) are the body's, the transform's without one.
void get_position_Injected(ScriptingObjectPtr self, Vector2f& result);
void set_position_Injected(ScriptingObjectPtr self, const Vector2f& value);
float get_rotation(ScriptingObjectPtr self);
void set_rotation(ScriptingObjectPtr self, float degrees);
void MoveRotation_Angle(ScriptingObjectPtr self, float degrees);
} // namespace Rigidbody2DBindings

namespace PhysicsScene2DBindings
{
// The QuarnEngine.Collider2D nearest in z of those holding the point on the mask's layers, or null.
ScriptingObjectPtr OverlapPoint_Internal_Injected(PhysicsScene2DHandle& scene, const Vector2f& point, int32_t layerMask);
} // namespace PhysicsScene2DBindings
