/*
 * Replaces a set of 2D physics internal calls with wrappers that log their arguments and then run
 * the real binding. At static initialization the wrappers are installed under the engine's own
 * call names, so managed code reaches them without knowing. Each wrapper first adds an entry
 * through Record, fills in the filter, mask or mode its call has, and then returns what the
 * binding returns. The entries gather in one program-wide list that nothing here empties, so a
 * reader has to clear it before the calls it wants to examine.
 */
#include "tests/managed/Physics2DModule/RecordedPhysics2DCalls.h"
#include "Modules/Physics2D/ScriptBindings/Physics2DBindings.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
// Appends an entry with the fields shared by the calls and returns it for the caller to complete.
// The reference points into the vector, so it holds only until the next entry is pushed; the
// wrappers use it within one statement.
RecordedPhysics2DCall& Record(const char* call, const PhysicsScene2DHandle& scene, float distance)
{
    // Fields a call does not set keep their defaults, so a layerMask of 0 or a mode of -1 can mean
    // that the call has no such argument.
    RecordedPhysics2DCall recorded;
    recorded.call = call;
    recorded.scene = scene.handle;
    recorded.distance = distance;
    RecordedPhysics2DCalls().push_back(recorded);
    return RecordedPhysics2DCalls().back();
}

void RecordRaycast(PhysicsScene2DHandle& scene, const Vector2f& origin, const Vector2f& direction, float distance, const ContactFilter2D& filter,
                   RaycastHit2D& result)
{
    // The entry is written before the call is handed on, so the list keeps the order in which
    // calls arrived and holds the arguments as they were before the binding ran.
    Record("Raycast", scene, distance).filter = filter;
    PhysicsScene2DBindings::Raycast_Internal_Injected(scene, origin, direction, distance, filter, result);
}

int32_t RecordRaycastArray(PhysicsScene2DHandle& scene, const Vector2f& origin, const Vector2f& direction, float distance,
                           const ContactFilter2D& filter, ScriptingArrayPtr results)
{
    Record("RaycastArray", scene, distance).filter = filter;
    return PhysicsScene2DBindings::RaycastArray_Internal_Injected(scene, origin, direction, distance, filter, results);
}

int32_t RecordRaycastList(PhysicsScene2DHandle& scene, const Vector2f& origin, const Vector2f& direction, float distance,
                          const ContactFilter2D& filter, ScriptingObjectPtr results)
{
    Record("RaycastList", scene, distance).filter = filter;
    return PhysicsScene2DBindings::RaycastList_Internal_Injected(scene, origin, direction, distance, filter, results);
}

int32_t RecordRayIntersectionArray(PhysicsScene2DHandle& scene, const Vector3f& origin, const Vector3f& direction, float distance,
                                   int32_t layerMask, ScriptingArrayPtr results)
{
    Record("GetRayIntersectionArray", scene, distance).layerMask = layerMask;
    return PhysicsScene2DBindings::GetRayIntersectionArray_Internal_Injected(scene, origin, direction, distance, layerMask, results);
}

ScriptingArrayPtr RecordRayIntersectionAll(PhysicsScene2DHandle& scene, const Vector3f& origin, const Vector3f& direction, float distance,
                                           int32_t layerMask)
{
    Record("GetRayIntersectionAll", scene, distance).layerMask = layerMask;
    return Physics2DBindings::GetRayIntersectionAll_Internal_Injected(scene, origin, direction, distance, layerMask);
}

ScriptingObjectPtr RecordOverlapPoint(PhysicsScene2DHandle& scene, const Vector2f& point, const ContactFilter2D& filter)
{
    // A point query has no length, so its distance is recorded as 0.
    Record("OverlapPoint", scene, 0.0f).filter = filter;
    return PhysicsScene2DBindings::OverlapPoint_Internal_Injected(scene, point, filter);
}

ScriptingArrayPtr RecordOverlapCircleAll(PhysicsScene2DHandle& scene, const Vector2f& center, float radius, const ContactFilter2D& filter)
{
    // The circle's radius goes into the distance field.
    Record("OverlapCircleAll", scene, radius).filter = filter;
    return Physics2DBindings::OverlapCircleAll_Internal_Injected(scene, center, radius, filter);
}

void RecordAddForce(ScriptingObjectPtr self, const Vector2f& force, int32_t mode)
{
    // A force belongs to a body and names no scene, hence the handle of -1, which matches the
    // field's default.
    Record("AddForce", PhysicsScene2DHandle{-1}, 0.0f).mode = mode;
    Rigidbody2DBindings::AddForce_Injected(self, force, mode);
}

template <class Function>
void Install(const char* name, Function function)
{
    // The cast drops the function's type, so nothing checks that a wrapper's signature equals that
    // of the call it replaces. Parameters and return type have to be kept in step with the binding
    // by hand.
    RegisterInternalCall(name, reinterpret_cast<const void*>(function));
}

// After every engine call (order 10): the recording bodies in their calls' place.
void RegisterRecordingPhysics2DCalls(void*)
{
    // Each name has to match the engine's registration exactly, class included: the two "All"
    // forms belong to Physics2D, the other queries to PhysicsScene2D.
    Install("QuarnEngine.PhysicsScene2D::Raycast_Internal_Injected", &RecordRaycast);
    Install("QuarnEngine.PhysicsScene2D::RaycastArray_Internal_Injected", &RecordRaycastArray);
    Install("QuarnEngine.PhysicsScene2D::RaycastList_Internal_Injected", &RecordRaycastList);
    Install("QuarnEngine.PhysicsScene2D::GetRayIntersectionArray_Internal_Injected", &RecordRayIntersectionArray);
    Install("QuarnEngine.PhysicsScene2D::OverlapPoint_Internal_Injected", &RecordOverlapPoint);
    Install("QuarnEngine.Physics2D::GetRayIntersectionAll_Internal_Injected", &RecordRayIntersectionAll);
    Install("QuarnEngine.Physics2D::OverlapCircleAll_Internal_Injected", &RecordOverlapCircleAll);
    Install("QuarnEngine.Rigidbody2D::AddForce_Injected", &RecordAddForce);
}
// Order 11 runs after the order 10 registration; any earlier and the engine's entries would
// replace the recorders.
StaticInitCleanupEntry gRecordingPhysics2DCallsStaticInit(&RegisterRecordingPhysics2DCalls, nullptr, 11);
} // namespace

std::vector<RecordedPhysics2DCall>& RecordedPhysics2DCalls()
{
    // Built on the first call rather than at program start, so the list exists whenever a wrapper
    // or a test first asks for it, whatever the order of static initialization between source
    // files.
    static std::vector<RecordedPhysics2DCall> calls;
    return calls;
}
