#pragma once
// The plane kind: manifest array "planes". Each frame the provider's plane
// query runs as a job (scheduled in list 1, completed in list 2); the
// completion compares the reported planes with the known ones and raises one
// event per added, updated and removed plane, in that order.
#include <cstddef>
#include <cstdint>
#include "Modules/XR/Subsystems/XRSubsystemKind.h"
#include "Modules/XR/Subsystems/XRTrackableId.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// Plug-in ABI, 88 bytes: one reported plane.
struct XRPlaneData
{
    XRTrackableId id;
    Vector3f center;
    Vector3f posePosition;
    Quaternionf poseRotation;
    Vector2f size; // extents along the plane's local x and z axes
    uint8_t updated;
    uint8_t hasSubsumer;
    uint8_t padding[6];
    XRTrackableId subsumedBy;
};
static_assert(sizeof(XRPlaneData) == 88);
static_assert(offsetof(XRPlaneData, center) == 16);
static_assert(offsetof(XRPlaneData, posePosition) == 28);
static_assert(offsetof(XRPlaneData, poseRotation) == 40);
static_assert(offsetof(XRPlaneData, size) == 56);
static_assert(offsetof(XRPlaneData, updated) == 64);
static_assert(offsetof(XRPlaneData, subsumedBy) == 72);

// The record scripts receive, 96 bytes.
struct BoundedPlane
{
    uint32_t subsystemIndex;
    uint32_t padding0;
    XRTrackableId id;
    XRTrackableId subsumedBy; // zero unless the report had a subsumer
    Vector3f posePosition;
    Quaternionf poseRotation;
    Vector3f center;
    Vector2f size;
    int32_t alignment; // 1 horizontal, 2 vertical, 4 other
    uint32_t padding1;
};
static_assert(sizeof(BoundedPlane) == 96);
static_assert(offsetof(BoundedPlane, id) == 8);
static_assert(offsetof(BoundedPlane, subsumedBy) == 24);
static_assert(offsetof(BoundedPlane, posePosition) == 40);
static_assert(offsetof(BoundedPlane, center) == 68);
static_assert(offsetof(BoundedPlane, size) == 80);
static_assert(offsetof(BoundedPlane, alignment) == 88);

using XRPlaneBoundaryMap = core::hash_map<XRTrackableId, dynamic_array<Vector3f>, XRTrackableIdHash>;

// What the provider's plane data handle points at: one frame's report.
struct XRPlaneReport
{
    int32_t planesLabel;
    dynamic_array<XRPlaneData> planes;
    int32_t boundariesLabel;
    XRPlaneBoundaryMap boundaries;

    XRPlaneReport();
};

// Plug-in ABI, 16 bytes.
struct QuarnXRPlaneProvider
{
    void* userData;
    int32_t (*UpdatePlanes)(QuarnSubsystemHandle handle, void* userData, XRPlaneReport* planeData);
};
static_assert(sizeof(QuarnXRPlaneProvider) == 16);

// Plug-in ABI: the table under the plane kind's GUID.
struct IQuarnXRPlane
{
    int32_t (*RegisterLifecycleProvider)(const char* pluginName, const char* id, const QuarnLifecycleProvider* provider);
    int32_t (*RegisterPlaneProvider)(QuarnSubsystemHandle handle, const QuarnXRPlaneProvider* provider);
    // The frame's planes become count zeroed records; the first, or null for a null handle.
    XRPlaneData* (*AllocatePlanes)(XRPlaneReport* planeData, uint32_t count);
    // The id's boundary becomes count zeroed points; the first, or null for a null handle or id.
    Vector3f* (*AllocateBoundaryPoints)(XRPlaneReport* planeData, const XRTrackableId* id, uint32_t count);
};
static_assert(sizeof(IQuarnXRPlane) == 32);

struct XRPlaneKind
{
    static constexpr const char* kArrayName = "planes";
    static constexpr const char* kDescriptorClass = "XRPlaneSubsystemDescriptor";
    static constexpr const char* kManagedClass = "QuarnEngine.Experimental.XR.XRPlaneSubsystem";
    static constexpr const char* kManagedDescriptorClass = "QuarnEngine.Experimental.XR.XRPlaneSubsystemDescriptor";
    static constexpr uint32_t kLegacyVRRoles = 0;
    struct Fields
    {
        void Read(JSONRead& /*reader*/) {}
    };
    static void RegisterInterface();
};

class XRPlaneSubsystem;

struct XRPlaneJob
{
    XRPlaneSubsystem* instance;
    XRPlaneReport report;
    const QuarnXRPlaneProvider* provider;
    int32_t result;
};

class XRPlaneSubsystem final : public XRFrameJobSubsystem<XRPlaneKind, XRPlaneJob>
{
public:
    // Takes the next subsystem index.
    XRPlaneSubsystem();
    ~XRPlaneSubsystem() override;

    // Forgets the known planes (without events) and their boundaries.
    void Shutdown() override;

    int32_t RegisterPlaneProvider(const QuarnXRPlaneProvider* provider);
    // List 1: a job that runs the provider's query.
    void ScheduleUpdate() override;
    // List 2: waits for the job and applies a successful report.
    void CompleteUpdate() override;
    // A successful report against the known planes: the events and the map and boundary updates.
    void ApplyReport(const XRPlaneReport& report);

    const QuarnXRPlaneProvider& GetProvider() const { return m_Provider; }
    int32_t GetSubsystemIndex() const { return m_SubsystemIndex; }
    int32_t GetLastUpdateFrame() const { return m_LastUpdateFrame; }
    // Null when the plane is not known.
    const BoundedPlane* FindPlane(const XRTrackableId& id) const;
    // Null when the plane has no boundary.
    const dynamic_array<Vector3f>* FindBoundary(const XRTrackableId& id) const;
    size_t GetPlaneCount() const { return m_Planes.size(); }

private:
    void Fill(BoundedPlane& plane, const XRPlaneData& data, const XRPlaneReport& report);

    QuarnXRPlaneProvider m_Provider;
    core::hash_map<XRTrackableId, BoundedPlane, XRTrackableIdHash> m_Planes;
    XRPlaneBoundaryMap m_Boundaries;
    int32_t m_SubsystemIndex;
    int32_t m_LastUpdateFrame = 0;
};

// The process's plane instances by subsystem index; indices are never reused.
XRPlaneSubsystem* FindXRPlaneSubsystem(int32_t index);

using XRPlaneSubsystemDescriptor = XRKindDescriptor<XRPlaneKind, XRPlaneSubsystem>;
