/*
 * Carries script calls into 2D physics and brings the results back as managed data. The rigid body
 * accessors unwrap the script object and forward to its component. The scene queries turn a scene
 * handle into a scene, let the query fill a temporary native list, and only then allocate or fill
 * managed arrays, lists and wrappers. Hit records cross as raw bytes, so their native and managed
 * layouts have to change together, while colliders cross as their managed objects.
 */
#include "Modules/Physics2D/ScriptBindings/Physics2DBindings.h"
#include <cstring>
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingMarshalling.h"

namespace
{
// A plain integer, so the count is right only while lists are made and destroyed on one thread.
int32_t gLiveTemporaryLists2D = 0;

// A query's hits or colliders, counted while they live (main thread).
template <class T>
class TemporaryList2D : public dynamic_array<T>
{
public:
    TemporaryList2D() : dynamic_array<T>(kMemTempAlloc) { ++gLiveTemporaryLists2D; }
    ~TemporaryList2D() { --gLiveTemporaryLists2D; }
    // A defaulted copy would skip the increment but still run the decrement: one list and its copy
    // would leave the count at -1.
    TemporaryList2D(const TemporaryList2D&) = delete;
    TemporaryList2D& operator=(const TemporaryList2D&) = delete;
};

// Only the total size is checked here. Reordering fields of equal size would still pass, so such a
// change has to be made on the script side as well.
static_assert(sizeof(RaycastHit2D) == 36, "the script's hit record is copied byte for byte");
static_assert(sizeof(ContactFilter2D) == 28, "scripts pass the filter in this layout");

// The accessors below go through here before they touch the component, so a null or destroyed
// object raises before anything is read or changed.
Rigidbody2D& Body2D(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<Rigidbody2D>(self).GetReference();
}

// Null when there is no manager or it finds no scene for the handle. The callers pass the result
// on without a test, so the query functions have to accept a null scene.
PhysicsScene2D* Scene2D(const PhysicsScene2DHandle& scene)
{
    PhysicsManager2D* manager = GetPhysicsManager2DPtr();
    return manager ? manager->FindScene(scene.handle) : nullptr;
}

ScriptingClassPtr HitClass2D()
{
    return Scripting::GetClassFromImage("QuarnEngine.Physics2DModule.dll", "QuarnEngine", "RaycastHit2D");
}

// Copies as many hits as the managed array of hit records holds; the count copied.
int32_t CopyHitsToArray2D(const dynamic_array<RaycastHit2D>& hits, ScriptingArrayPtr results)
{
    // The shorter length wins: 5 hits into an array of 3 copy 3 and drop the last two, while 2
    // hits into an array of 3 leave the third element as it was. The array must not be null, which
    // the callers check first.
    const size_t length = Scripting::GetScriptingArraySize(results);
    const size_t count = hits.size() < length ? hits.size() : length;
    // An empty list may have no storage, and memcpy needs valid pointers even for zero bytes.
    if (count != 0)
        memcpy(Scripting::GetScriptingArrayStart<RaycastHit2D>(results), hits.data(), count * sizeof(RaycastHit2D));
    return static_cast<int32_t>(count);
}

// Called while a temporary list is alive, so the raise has to unwind the stack for the list's
// destructor to run.
void RaiseIfFailed2D(ScriptingExceptionPtr exception)
{
    if (exception)
        Scripting::RaiseManagedException(exception);
}
} // namespace

int32_t GetLiveTemporaryLists2D()
{
    return gLiveTemporaryLists2D;
}

// When unwrapping raises, result is left unwritten.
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

// The mode is not checked here. The component takes 0 as a force and anything else as an impulse,
// so a stray 7 acts as an impulse.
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

// Without a settings object the answer is false.
bool Physics2DBindings::get_queriesHitTriggers()
{
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    return settings && settings->GetQueriesHitTriggers();
}

ScriptingArrayPtr Physics2DBindings::GetRayIntersectionAll_Internal_Injected(PhysicsScene2DHandle& scene, const Vector3f& origin,
                                                                             const Vector3f& direction, float distance, int32_t layerMask)
{
    TemporaryList2D<RaycastHit2D> hits;
    GetRayIntersection2D(Scene2D(scene), origin, direction, distance, layerMask, hits);
    ScriptingExceptionPtr exception = nullptr;
    // A failure comes back through the exception argument instead of being raised inside, so it
    // has to be looked at before the array is returned.
    ScriptingArrayPtr array = Scripting::NewValueArrayFrom(HitClass2D(), hits.data(), hits.size(), sizeof(RaycastHit2D), &exception);
    RaiseIfFailed2D(exception);
    return array;
}

ScriptingArrayPtr Physics2DBindings::OverlapCircleAll_Internal_Injected(PhysicsScene2DHandle& scene, const Vector2f& center, float radius,
                                                                        const ContactFilter2D& filter)
{
    TemporaryList2D<Collider2D*> found;
    OverlapCircle2D(Scene2D(scene), center, radius, filter, nullptr, nullptr, found);
    ScriptingClassPtr colliderClass = Scripting::GetClassFromImage("QuarnEngine.Physics2DModule.dll", "QuarnEngine", "Collider2D");
    // Native pointers mean nothing to a script, so unlike the hits they can't be copied as bytes;
    // the conversion supplies the managed objects.
    return Scripting::NativeObjectsToNewManagedArray(colliderClass, found.data(), found.size());
}

void PhysicsScene2DBindings::Raycast_Internal_Injected(PhysicsScene2DHandle& scene, const Vector2f& origin, const Vector2f& direction,
                                                       float distance, const ContactFilter2D& filter, RaycastHit2D& result)
{
    TemporaryList2D<RaycastHit2D> hits;
    Raycast2D(Scene2D(scene), origin, direction, distance, filter, nullptr, false, hits);
    // Takes the first element as the nearest, so it relies on the order the query leaves. The
    // record is written on a miss too, so a hit from an earlier call doesn't linger in it.
    result = hits.empty() ? RaycastHit2D() : hits[0];
}

int32_t PhysicsScene2DBindings::RaycastArray_Internal_Injected(PhysicsScene2DHandle& scene, const Vector2f& origin, const Vector2f& direction,
                                                               float distance, const ContactFilter2D& filter, ScriptingArrayPtr results)
{
    // Has to come before the size is read, which needs a real array.
    if (!results)
        Scripting::RaiseArgumentNullException("results");
    // An array without room would give 0 whatever the ray meets, so the query is spared.
    if (Scripting::GetScriptingArraySize(results) == 0)
        return 0;
    TemporaryList2D<RaycastHit2D> hits;
    Raycast2D(Scene2D(scene), origin, direction, distance, filter, nullptr, false, hits);
    return CopyHitsToArray2D(hits, results);
}

int32_t PhysicsScene2DBindings::RaycastList_Internal_Injected(PhysicsScene2DHandle& scene, const Vector2f& origin, const Vector2f& direction,
                                                              float distance, const ContactFilter2D& filter, ScriptingObjectPtr results)
{
    if (!results)
        Scripting::RaiseArgumentNullException("results");
    TemporaryList2D<RaycastHit2D> hits;
    Raycast2D(Scene2D(scene), origin, direction, distance, filter, nullptr, false, hits);
    ScriptingExceptionPtr exception = nullptr;
    // The filling has three steps: this call readies the backing array for the number of hits, the
    // copy writes the records, and the End call passes the final count to the list. If no backing
    // array comes back, the last two are skipped and 0 is returned.
    ScriptingArrayPtr items = Scripting::BeginFillManagedValueList(results, HitClass2D(), sizeof(RaycastHit2D), hits.size(), &exception);
    RaiseIfFailed2D(exception);
    if (!items)
        return 0;
    if (!hits.empty())
        memcpy(Scripting::GetScriptingArrayStart<RaycastHit2D>(items), hits.data(), hits.size() * sizeof(RaycastHit2D));
    // Runs even without hits, when only the copy is skipped, so the list is still told its count
    // of 0.
    Scripting::EndFillManagedList(results, hits.size());
    return static_cast<int32_t>(hits.size());
}

int32_t PhysicsScene2DBindings::GetRayIntersectionArray_Internal_Injected(PhysicsScene2DHandle& scene, const Vector3f& origin,
                                                                          const Vector3f& direction, float distance, int32_t layerMask,
                                                                          ScriptingArrayPtr results)
{
    if (!results)
        Scripting::RaiseArgumentNullException("results");
    // No shortcut for an empty array here: the query runs and the copy then returns 0.
    TemporaryList2D<RaycastHit2D> hits;
    GetRayIntersection2D(Scene2D(scene), origin, direction, distance, layerMask, hits);
    return CopyHitsToArray2D(hits, results);
}

ScriptingObjectPtr PhysicsScene2DBindings::OverlapPoint_Internal_Injected(PhysicsScene2DHandle& scene, const Vector2f& point,
                                                                          const ContactFilter2D& filter)
{
    TemporaryList2D<Collider2D*> found;
    OverlapPoint2D(Scene2D(scene), point, filter, nullptr, nullptr, found);
    // The empty case is tested first because found[0] would read past the end of the list. The
    // first collider is the answer, so this too depends on the query's order.
    return Scripting::ScriptingWrapperFor(found.empty() ? nullptr : found[0]);
}
