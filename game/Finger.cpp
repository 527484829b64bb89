// Finger and FingerSnapshot: the queries of one finger and its recorded
// movement, whose records come from and go back to one class-wide pool.
#include <cmath>
#include "game/GameController.h"
#include "game/TouchCalls.h"
#include "game/TouchHub.h"
#include "managed/CoreModule/CoreMathf.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
namespace
{
// Handed to NewTouchObjectList for the pool and for a new finger's record list; nothing in this
// file treats it as a limit on how many records are kept.
constexpr int32_t kSnapshotCapacity = 1000;

// One pool for all fingers, null until InactiveSnapshots() is first called, so reach it through
// that function.
TouchObjectList* gInactiveSnapshots = nullptr;

TouchObjectList* InactiveSnapshots()
{
    if (!gInactiveSnapshots) [[unlikely]]
        KavexGCWriteBarrier(&gInactiveSnapshots, NewTouchObjectList(kSnapshotCapacity));
    return gInactiveSnapshots;
}

// The index has to lie below m_Size: the backing array can be longer than the list, and
// ClearSnapshots leaves null in the slots it frees.
FingerSnapshot* SnapshotAt(TouchObjectList* snapshots, int32_t index)
{
    return static_cast<FingerSnapshot*>((*snapshots->m_Items)[index]);
}

// The hub may pick another camera than the one passed in. If it finds none, the result is the zero
// vector, which a caller cannot tell from a real point at the origin. The distance travels as z of
// the screen point.
Vector3 ThroughCamera(Vector2 screenPoint, float distance, QuarnEngine::Camera* camera)
{
    camera = TouchHub::GetCamera(camera, nullptr);
    if (!camera)
        return Vector3(0.0f, 0.0f, 0.0f);
    return camera->ScreenToWorldPoint(Vector3(screenPoint.x, screenPoint.y, distance));
}

// Without a camera both origin and direction are zero, so the ray points nowhere.
QuarnEngine::Ray RayThrough(Vector2 screenPoint, QuarnEngine::Camera* camera)
{
    camera = TouchHub::GetCamera(camera, nullptr);
    if (!camera)
        return QuarnEngine::Ray(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
    return camera->ScreenPointToRay(Vector3(screenPoint.x, screenPoint.y, 0.0f));
}

// x comes first in atan2, so the angle is 0 straight above the point and grows towards the right:
// a position 10 to the right of the point gives pi/2, one 10 to the left -pi/2.
float AngleFromUp(Vector2 position, Vector2 point)
{
    return std::atan2(position.x - point.x, position.y - point.y);
}
} // namespace

// ---- FingerSnapshot ----
FingerSnapshot* FingerSnapshot::Pop()
{
    // Taking from the end means that RemoveAt has nothing to shift. A reused record still holds
    // its former age and position, so the caller must overwrite both, as RecordSnapshot does.
    TouchObjectList* pool = InactiveSnapshots();
    if (pool->m_Size == 0)
        return static_cast<FingerSnapshot*>(KavexObjectNew(gKavexClassSlot<FingerSnapshot>));
    FingerSnapshot* snapshot = SnapshotAt(pool, pool->m_Size - 1);
    pool->RemoveAt(pool->m_Size - 1);
    return snapshot;
}

int32_t FingerSnapshot::GetLowerIndex(TouchObjectList* snapshots, float targetAge)
{
    if (!snapshots)
        return -1;
    for (int32_t i = snapshots->m_Size - 1; i >= 0; --i)
    {
        if (SnapshotAt(snapshots, i)->Age <= targetAge)
            return i;
    }
    return 0;
}

// Interpolates between the two records around the target age and leaves position untouched when it
// returns false. With (0, 0) at age 1 and (10, 0) at age 2, target 1.25 gives t = 0.25 and (2.5,
// 0).
bool FingerSnapshot::TryGetScreenPosition(TouchObjectList* snapshots, Vector2& position, float targetAge)
{
    if (!snapshots || snapshots->m_Size == 0)
        return false;
    FingerSnapshot* first = SnapshotAt(snapshots, 0);
    FingerSnapshot* last = SnapshotAt(snapshots, snapshots->m_Size - 1);
    // Targets outside the recorded span take the nearest end instead of extrapolating. These two
    // tests also settle a list of one record.
    if (targetAge <= first->Age)
    {
        position = first->ScreenPosition;
        return true;
    }
    if (targetAge >= last->Age)
    {
        position = last->ScreenPosition;
        return true;
    }
    const int32_t lower = GetLowerIndex(snapshots, targetAge);
    // Keeps the index inside the list should the lower record be the last one; both ends are then
    // the same record.
    const int32_t upper = lower + 1 < snapshots->m_Size ? lower + 1 : lower;
    FingerSnapshot* a = SnapshotAt(snapshots, lower);
    FingerSnapshot* b = SnapshotAt(snapshots, upper);
    const float t = QuarnEngine::Mathf::InverseLerp(a->Age, b->Age, targetAge);
    position = Vector2::Lerp(a->ScreenPosition, b->ScreenPosition, t);
    return true;
}

Vector3 FingerSnapshot::GetWorldPosition(float distance, QuarnEngine::Camera* camera)
{
    return ThroughCamera(ScreenPosition, distance, camera);
}

// ---- Finger ----
Finger* Finger::New(int32_t index)
{
    auto* finger = static_cast<Finger*>(KavexObjectNew(gKavexClassSlot<Finger>));
    // The queries below read Snapshots without a null test, so the list must exist before the
    // finger is handed out.
    KavexGCWriteBarrier(&finger->Snapshots, NewTouchObjectList(kSnapshotCapacity));
    finger->Index = index;
    return finger;
}

// Compares by identity, not by Index: a finger counts as active while this very object is in the
// hub's list.
bool Finger::IsActive()
{
    TouchObjectList* fingers = TouchHub::Fingers();
    for (int32_t i = 0; i < fingers->m_Size; ++i)
    {
        if (FingerAt(fingers, i) == this)
            return true;
    }
    return false;
}

// The time since the oldest kept record, so clearing old records shortens it.
float Finger::SnapshotDuration()
{
    return Snapshots->m_Size > 0 ? Age - SnapshotAt(Snapshots, 0)->Age : 0.0f;
}

bool Finger::IsOverGui()
{
    return TouchHub::PointOverGui(ScreenPosition);
}

Vector2 Finger::LastSnapshotScreenDelta()
{
    if (Snapshots->m_Size == 0)
        return Vector2(0.0f, 0.0f);
    return ScreenPosition - SnapshotAt(Snapshots, Snapshots->m_Size - 1)->ScreenPosition;
}

Vector2 Finger::LastSnapshotScaledDelta() { return LastSnapshotScreenDelta() * TouchHub::ScalingFactor(); }
Vector2 Finger::ScaledDelta() { return ScreenDelta() * TouchHub::ScalingFactor(); }
Vector2 Finger::SwipeScaledDelta() { return SwipeScreenDelta() * TouchHub::ScalingFactor(); }
QuarnEngine::Ray Finger::GetRay(QuarnEngine::Camera* camera) { return RayThrough(ScreenPosition, camera); }
QuarnEngine::Ray Finger::GetStartRay(QuarnEngine::Camera* camera) { return RayThrough(StartScreenPosition, camera); }

// Starts from the current position, which is therefore the answer when nothing has been recorded.
Vector2 Finger::GetSnapshotScreenPosition(float targetAge)
{
    Vector2 position = ScreenPosition;
    FingerSnapshot::TryGetScreenPosition(Snapshots, position, targetAge);
    return position;
}

// Age 2 and seconds 0.5 look up age 1.5. If the records do not reach back that far, the oldest one
// is used and the delta covers less time.
Vector2 Finger::GetSnapshotScreenDelta(float seconds)
{
    return ScreenPosition - GetSnapshotScreenPosition(Age - seconds);
}

Vector2 Finger::GetSnapshotScaledDelta(float seconds)
{
    return GetSnapshotScreenDelta(seconds) * TouchHub::ScalingFactor();
}

Vector3 Finger::GetSnapshotWorldPosition(float targetAge, float distance, QuarnEngine::Camera* camera)
{
    return ThroughCamera(GetSnapshotScreenPosition(targetAge), distance, camera);
}

float Finger::GetRadians(Vector2 point) { return AngleFromUp(ScreenPosition, point); }
float Finger::GetLastRadians(Vector2 point) { return AngleFromUp(LastScreenPosition, point); }

// Last minus current makes a counter-clockwise turn positive with y up. The wrap handles the seam
// straight below the point: from -3.1 to 3.1 the raw difference is -6.2, which Repeat turns into
// about 0.08 instead of nearly a full turn. Results above half a turn become negative.
float Finger::GetDeltaRadians(Vector2 point, Vector2 lastPoint)
{
    float delta = QuarnEngine::Mathf::Repeat(GetLastRadians(lastPoint) - GetRadians(point), kTwoPi);
    if (delta > kPi)
        delta -= kTwoPi;
    return delta;
}

float Finger::GetScreenDistance(Vector2 point) { return Vector2::Distance(ScreenPosition, point); }
float Finger::GetScaledDistance(Vector2 point) { return GetScreenDistance(point) * TouchHub::ScalingFactor(); }
float Finger::GetLastScreenDistance(Vector2 point) { return Vector2::Distance(LastScreenPosition, point); }
float Finger::GetLastScaledDistance(Vector2 point) { return GetLastScreenDistance(point) * TouchHub::ScalingFactor(); }

Vector3 Finger::GetStartWorldPosition(float distance, QuarnEngine::Camera* camera)
{
    return ThroughCamera(StartScreenPosition, distance, camera);
}

Vector3 Finger::GetLastWorldPosition(float distance, QuarnEngine::Camera* camera)
{
    return ThroughCamera(LastScreenPosition, distance, camera);
}

Vector3 Finger::GetWorldPosition(float distance, QuarnEngine::Camera* camera)
{
    return ThroughCamera(ScreenPosition, distance, camera);
}

// Each end is projected at its own distance, so different distances add to the delta even if the
// finger stood still on screen.
Vector3 Finger::GetWorldDelta(float lastDistance, float distance, QuarnEngine::Camera* camera)
{
    if (!TouchHub::GetCamera(camera, nullptr))
        return Vector3(0.0f, 0.0f, 0.0f);
    return GetWorldPosition(distance, camera) - GetLastWorldPosition(lastDistance, camera);
}

// Appending keeps the list in age order as long as Age does not fall between calls, which the
// lookups depend on.
void Finger::RecordSnapshot()
{
    FingerSnapshot* snapshot = FingerSnapshot::Pop();
    snapshot->Age = Age;
    snapshot->ScreenPosition = ScreenPosition;
    Snapshots->Add(snapshot);
}

// A negative count returns all records to the pool, a positive one the oldest count. Zero, or more
// than are stored, changes nothing. With five records and count 2, records 0 and 1 go to the pool,
// 2 to 4 move to 0 to 2, and slots 3 and 4 are cleared.
void Finger::ClearSnapshots(int32_t count)
{
    if (count == 0 || (count > 0 && Snapshots->m_Size < count))
        return;
    TouchObjectList* pool = InactiveSnapshots();
    const int32_t moved = count < 0 ? Snapshots->m_Size : count;
    for (int32_t i = 0; i < moved; ++i)
        pool->Add((*Snapshots->m_Items)[i]);
    // Shift the kept ones down in one pass, then clear the freed tail.
    const int32_t kept = Snapshots->m_Size - moved;
    // Runs upwards because each source lies above its target; running downwards would overwrite
    // records not yet moved.
    for (int32_t i = 0; i < kept; ++i)
        KavexGCWriteBarrier(&(*Snapshots->m_Items)[i], (*Snapshots->m_Items)[i + moved]);
    // Without this the unused slots would go on referring to records that now belong to the pool
    // or sit lower in the list.
    for (int32_t i = kept; i < Snapshots->m_Size; ++i)
        (*Snapshots->m_Items)[i] = nullptr;
    Snapshots->m_Size = kept;
    // The array and size were edited directly, so the change to the version that the list's own
    // methods would make is done by hand.
    ++Snapshots->m_Version;
}
} // namespace Game

using namespace Game;

KX_CLASS(kGameImage, "Game", "FingerSnapshot", FingerSnapshot, KavexObject)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(Age)
    KX_FIELD(ScreenPosition)
    kx.StaticField("InactiveSnapshots", &gInactiveSnapshots);
KX_END()

KX_CLASS(kGameImage, "Game", "Finger", Finger, KavexObject)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(Index)
    KX_FIELD(Age)
    KX_FIELD(Set)
    KX_FIELD(LastSet)
    KX_FIELD(Tap)
    KX_FIELD(TapCount)
    KX_FIELD(Swipe)
    KX_FIELD(StartScreenPosition)
    KX_FIELD(LastScreenPosition)
    KX_FIELD(ScreenPosition)
    KX_FIELD(StartedOverGui)
    KX_FIELD(Snapshots)
KX_END()
