#pragma once
// The native bodies of the 2D physics script classes (QuarnEngine.Rigidbody2D,
// PhysicsScene2D). Instance bodies raise NullReferenceException for a null or
// destroyed component first.
#include <cstdint>
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

// The script-side 2D scene handle.
struct PhysicsScene2DHandle
{
    int32_t handle;
};

// The queries' temporary lists alive now; none outlives its call, whether it returns or throws.
int32_t GetLiveTemporaryLists2D();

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

namespace Physics2DBindings
{
bool get_queriesHitTriggers();
// Every hit of the 3D ray against the scene seen along z, as a new array (empty, never null, without hits).
ScriptingArrayPtr GetRayIntersectionAll_Internal_Injected(PhysicsScene2DHandle& scene, const Vector3f& origin, const Vector3f& direction,
                                                          float distance, int32_t layerMask);
// Every collider touching the circle, as a new array of wrappers.
ScriptingArrayPtr OverlapCircleAll_Internal_Injected(PhysicsScene2DHandle& scene, const Vector2f& center, float radius,
                                                     const ContactFilter2D& filter);
} // namespace Physics2DBindings

// The query calls that take a result array or list raise ArgumentNullException
// for "results" when it is null, before any query runs.
namespace PhysicsScene2DBindings
{
// The nearest hit, or a zeroed record.
void Raycast_Internal_Injected(PhysicsScene2DHandle& scene, const Vector2f& origin, const Vector2f& direction, float distance,
                               const ContactFilter2D& filter, RaycastHit2D& result);
// As many hits as the array holds, nearest first; the count written.
int32_t RaycastArray_Internal_Injected(PhysicsScene2DHandle& scene, const Vector2f& origin, const Vector2f& direction, float distance,
                                       const ContactFilter2D& filter, ScriptingArrayPtr results);
// Every hit into the list, its backing array grown when short.
int32_t RaycastList_Internal_Injected(PhysicsScene2DHandle& scene, const Vector2f& origin, const Vector2f& direction, float distance,
                                      const ContactFilter2D& filter, ScriptingObjectPtr results);
int32_t GetRayIntersectionArray_Internal_Injected(PhysicsScene2DHandle& scene, const Vector3f& origin, const Vector3f& direction,
                                                  float distance, int32_t layerMask, ScriptingArrayPtr results);
// The QuarnEngine.Collider2D nearest in z of those holding the point that the filter accepts, or null.
ScriptingObjectPtr OverlapPoint_Internal_Injected(PhysicsScene2DHandle& scene, const Vector2f& point, const ContactFilter2D& filter);
} // namespace PhysicsScene2DBindings
