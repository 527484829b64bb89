#pragma once
// Decides, per camera and frame, which LOD of every LOD group is drawn and
// with which fade. Each group has one flat record, refreshed when its
// transform changes; each camera has a mask and a fade per record, computed
// at most once a frame and dropped when the camera is gone or unused.
#include <cstdint>
#include "Runtime/Graphics/SceneCullingTypes.h"
#include "Runtime/Graphics/LOD/LODGroupDescription.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// Fade values that are markers rather than widths (their float bit patterns).
constexpr uint32_t kLODFadeGeometryBits = 0x80000000u; // negative zero
constexpr uint32_t kLODFadeAnimatedBits = 0x80000001u; // animated cross-fade into the next LOD
constexpr uint32_t kLODFadeAnimatedFromPreviousBits = 0x80000003u; // ...that may also start from the previous one

struct LODGroupRecord
{
    Vector3f worldReferencePoint = Vector3f(0, 0, 0);
    float worldSize = 0.0f;
    // The largest of the distances.
    float cullingDistance = 0.0f;
    int32_t lodCount = 0;
    // World size over the LOD's transition height.
    float distances[kMaximumLODLevels] = {};
    // A width, 0, or one of the markers above.
    float fades[kMaximumLODLevels] = {};
    LODGroupDescription* group = nullptr;
    // 0: no forced LOD.
    uint8_t forcedLODMask = 0;
};

class LODGroupManager
{
public:
    using Clock = double (*)();
    static constexpr float kCrossFadeAnimationDuration = 0.5f;

    LODGroupManager();
    ~LODGroupManager();
    LODGroupManager(const LODGroupManager&) = delete;
    LODGroupManager& operator=(const LODGroupManager&) = delete;

    // Gives the group a record (stored in group.recordIndex) and watches its
    // transform; the group must outlive its membership.
    void AddLODGroup(LODGroupDescription& group);
    // The last record moves into the freed place.
    void RemoveLODGroup(LODGroupDescription& group);
    void UpdateGroupRecord(int32_t index, LODGroupDescription& group, const Vector3f& worldReferencePoint, float worldSize);
    // Before a culling pass: moved groups get their reference point again,
    // scaled ones their whole record.
    void UpdateChangedGroups();

    // The camera's masks and fades, one per record (record 0 reserved); valid
    // until the next call for that camera or its removal.
    LODDataArray CalculateLODs(int32_t cameraInstanceID, const LODParameters& parameters, float deltaTime);
    void RemoveCamera(int32_t cameraInstanceID);
    // Drops the cameras whose data is older than the cross-fade duration.
    void ExpireCameraData();

    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int32_t GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int32_t level) { m_MaximumLODLevel = level; }

    // Position of this manager's data in a culling pass's table.
    uint32_t GetDataIndex() const;
    uint32_t GetGroupRecordCount() const { return static_cast<uint32_t>(m_Records.size()); }
    const LODGroupRecord& GetGroupRecord(int32_t index) const { return m_Records[static_cast<uint64_t>(index)]; }
    uint32_t GetCameraRecordCount() const { return static_cast<uint32_t>(m_Cameras.size()); }
    // Seconds since start-up unless a test sets its own clock (null restores it).
    void SetClockForTests(Clock clock);

private:
    struct CameraRecord;
    struct GroupChoice;
    struct TransformIndex;

    CameraRecord* FindCamera(int32_t cameraInstanceID) const;
    void ComputeLODs(CameraRecord& camera, const LODParameters& parameters, float deltaTime);
    void ChooseLOD(const LODGroupRecord& record, float relativeDistance, float fadeStep, GroupChoice& choice) const;
    bool EnsureChangeSystems();
    void SetTransformInterest(Transform& transform, bool interested);
    void DestroyCameraRecord(uint64_t position);

    uint32_t m_ManagerIndex;
    dynamic_array<LODGroupRecord> m_Records;
    float m_LODBias;
    int32_t m_MaximumLODLevel;
    dynamic_array<CameraRecord*> m_Cameras;
    // Which record watches a transform.
    TransformIndex* m_TransformIndex;
    Clock m_Clock;
    const void* m_SystemsDispatch;
    int32_t m_PositionRotationSystem;
    int32_t m_ScaleSystem;
};

LODGroupManager& GetLODGroupManager();
// Null before start-up and after shut-down.
LODGroupManager* GetLODGroupManagerPtr();
// How many manager indices are in use or were: the size of a pass's table.
uint32_t GetLODGroupManagerIndexCount();
