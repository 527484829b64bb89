#pragma once
// Script culling groups: bounding spheres a script hands over, tested by
// every camera's culling pass, whose visibility and distance-band changes go
// back to the script through "SendEvents" of the managed CullingGroup when
// the group's target camera culls. Main thread; the culling jobs only write
// state bytes and are waited for before any event is built.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/dynamic_array.h"

class JobQueue;
class Transform;
struct CullingOutput;
struct SceneCullingParameters;
struct Vector4f;

// A sphere's state byte: bit 7 visible, bits 0-6 its distance band (the
// number of thresholds its distance value exceeds).
constexpr uint8_t kCullingGroupVisibleBit = 0x80;
constexpr uint8_t kCullingGroupBandMask = 0x7F;
// More thresholds would reach the visible bit.
constexpr int32_t kMaxCullingGroupDistanceBands = 127;

// One state change as scripts receive it.
struct CullingGroupEvent
{
    int32_t index;
    uint8_t previousState;
    uint8_t currentState;
    uint8_t padding[2] = {0, 0};
};
static_assert(sizeof(CullingGroupEvent) == 8, "scripts read eight-byte events");

class CullingGroup
{
public:
    // Registers with the manager. The managed wrapper is held weakly, so its
    // finaliser can still run.
    explicit CullingGroup(ScriptingObjectPtr managed = nullptr);
    // Unregisters (the manager's last group takes this one's slot), releases
    // both handles.
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    // The spheres are the elements of a managed array of four floats each
    // (centre x, y, z, radius), read in place by the culling jobs: the
    // runtime does not move objects, and the group holds the array through a
    // strong handle while it points at it. The first count are in use
    // (clamped to the array's length). Every state starts over at 0. A null
    // array, or one of another element size (reported), leaves no sphere.
    void SetBoundingSpheres(ScriptingArrayPtr spheres, int32_t count);
    // Clamped to the array's length.
    void SetBoundingSphereCount(int32_t count);
    // Band thresholds as distances from the reference point, in increasing
    // order; at most kMaxCullingGroupDistanceBands are kept.
    void SetDistanceBands(const float* distances, int32_t count);
    void SetReferencePoint(const Vector3f& point) { m_ReferencePoint = point; }
    void SetReferenceTransform(PPtr<Transform> transform) { m_ReferenceTransform = transform; }
    void SetTargetCamera(int32_t cameraInstanceID) { m_TargetCameraID = cameraInstanceID; }
    // When false, a sphere at or beyond the last band counts as invisible.
    void SetKeepVisibleBeyondLastBand(bool keep) { m_KeepVisibleBeyondLastBand = keep ? 1 : 0; }

    // The reference transform's world position when it resolves, else the point.
    Vector3f GetReferencePoint() const;
    // The changes to visible states, then all other changes, each sent in
    // one call (also when there is none) and recorded as reported.
    void SendVisibleChanges();
    void SendOtherChanges();

    int32_t GetManagerIndex() const { return m_ManagerIndex; }
    int32_t GetTargetCameraID() const { return m_TargetCameraID; }
    const Vector4f* GetBoundingSpheres() const { return m_BoundingSpheres; }
    int32_t GetSphereCount() const { return m_SphereCount; }
    uint8_t* GetStates() { return m_States.data(); }
    uint8_t GetState(int32_t index) const { return m_States[index]; }
    uint8_t GetPreviousState(int32_t index) const { return m_PreviousStates[index]; }
    // Four copies of each squared threshold.
    const float* GetDistanceBandThresholds() const { return m_DistanceBands.data(); }
    int32_t GetDistanceBandCount() const { return static_cast<int32_t>(m_DistanceBands.size() / 4); }
    bool GetKeepVisibleBeyondLastBand() const { return m_KeepVisibleBeyondLastBand != 0; }
    ScriptingObjectPtr GetManagedObject() const { return m_ScriptingObject.Resolve(); }

private:
    friend class CullingGroupManager;
    void SendChanges(bool visibleOnly);

    ScriptingGCHandle m_ScriptingObject;
    int32_t m_ManagerIndex = -1;
    int32_t m_TargetCameraID = 0;
    const Vector4f* m_BoundingSpheres = nullptr;
    int32_t m_SphereCount = 0;
    int32_t m_SphereCapacity = 0;
    dynamic_array<uint8_t> m_States{kMemCulling};
    dynamic_array<uint8_t> m_PreviousStates{kMemCulling};
    Vector3f m_ReferencePoint{0.0f, 0.0f, 0.0f};
    PPtr<Transform> m_ReferenceTransform;
    dynamic_array<float> m_DistanceBands{kMemCulling};
    uint8_t m_KeepVisibleBeyondLastBand = 1;
    // Keeps the sphere array reachable.
    ScriptingGCHandle m_SphereArray;
};

class CullingGroupManager
{
public:
    void AddCullingGroup(CullingGroup& group);
    // The last group moves into the freed slot and takes its index.
    void RemoveCullingGroup(CullingGroup& group);
    const dynamic_array<CullingGroup*>& GetGroups() const { return m_Groups; }

    // One camera pass: the spheres of every group are culled by jobs (after
    // dependsOn) and waited for; then each group targeting the camera, in
    // list order, sends its visible changes and then the others. A group
    // destroyed by a script while it sends sends nothing more.
    void CullAndSendEvents(const SceneCullingParameters& parameters, int32_t cameraInstanceID, CullingOutput& output,
                           const JobFence& dependsOn);
    // The same on a given queue; null runs the culling on this thread.
    void CullAndSendEventsOnQueue(JobQueue* queue, const SceneCullingParameters& parameters, int32_t cameraInstanceID,
                                  CullingOutput& output, const JobFence& dependsOn);

private:
    dynamic_array<CullingGroup*> m_Groups{kMemDynamicArray};
    // The group sending now; cleared when a script destroys it meanwhile.
    CullingGroup* m_SendingGroup = nullptr;
};

CullingGroupManager& GetCullingGroupManager();

// The groups the managed wrappers make and free (culling label).
CullingGroup* CreateCullingGroup(ScriptingObjectPtr managed = nullptr);
void DestroyCullingGroup(CullingGroup* group);
// How many culling groups are alive (tests).
int32_t GetLiveCullingGroupCount();
