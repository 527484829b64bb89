#pragma once
// The reference point kind: manifest array "referencePoints". Each frame the
// provider's query of every point runs as a job (list 1, completed in list 2);
// new and changed points raise "InvokeReferencePointUpdatedEvent", points no
// longer reported are forgotten without an event.
#include <cstddef>
#include <cstdint>
#include "Modules/XR/Subsystems/XRSubsystemKind.h"
#include "Modules/XR/Subsystems/XRTrackableId.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// Plug-in ABI, 48 bytes: one reported point.
struct XRReferencePointData
{
    XRTrackableId id;
    Vector3f posePosition;
    Quaternionf poseRotation;
    int32_t trackingState;
};
static_assert(sizeof(XRReferencePointData) == 48);
static_assert(offsetof(XRReferencePointData, poseRotation) == 28);
static_assert(offsetof(XRReferencePointData, trackingState) == 44);

// A pose as the event's previous pose, 28 bytes.
struct XRReferencePointPose
{
    Vector3f position;
    Quaternionf rotation;
};
static_assert(sizeof(XRReferencePointPose) == 28);

// The record kept per point and handed to scripts, 48 bytes.
struct ReferencePoint
{
    XRTrackableId id;
    int32_t trackingState;
    XRReferencePointPose pose;
};
static_assert(sizeof(ReferencePoint) == 48);
static_assert(offsetof(ReferencePoint, trackingState) == 16);
static_assert(offsetof(ReferencePoint, pose) == 20);

// What the provider's array handle points at.
using XRReferencePointArray = dynamic_array<XRReferencePointData>;

// Plug-in ABI, 32 bytes. The functions at 8 and 16 belong to script
// operations not offered here; all three are required.
struct QuarnXRReferencePointProvider
{
    void* userData;
    int32_t (*FirstFunction)(QuarnSubsystemHandle handle, void* userData);
    int32_t (*SecondFunction)(QuarnSubsystemHandle handle, void* userData);
    int32_t (*GetAllReferencePoints)(QuarnSubsystemHandle handle, void* userData, XRReferencePointArray* points);
};
static_assert(sizeof(QuarnXRReferencePointProvider) == 32);

// Plug-in ABI: the table under the reference point kind's GUID.
struct IQuarnXRReferencePoint
{
    int32_t (*RegisterLifecycleProvider)(const char* pluginName, const char* id, const QuarnLifecycleProvider* provider);
    int32_t (*RegisterReferencePointProvider)(QuarnSubsystemHandle handle, const QuarnXRReferencePointProvider* provider);
    // The frame's points become count zeroed records; the first, or null for a null handle.
    XRReferencePointData* (*AllocateReferencePoints)(XRReferencePointArray* points, uint32_t count);
};
static_assert(sizeof(IQuarnXRReferencePoint) == 24);

struct XRReferencePointKind
{
    static constexpr const char* kArrayName = "referencePoints";
    static constexpr const char* kDescriptorClass = "XRReferencePointSubsystemDescriptor";
    static constexpr const char* kManagedClass = "QuarnEngine.Experimental.XR.XRReferencePointSubsystem";
    static constexpr const char* kManagedDescriptorClass = "QuarnEngine.Experimental.XR.XRReferencePointSubsystemDescriptor";
    static constexpr uint32_t kLegacyVRRoles = 0;
    struct Fields
    {
        void Read(JSONRead& /*reader*/) {}
    };
    static void RegisterInterface();
};

class XRReferencePointSubsystem;

struct XRReferencePointJob
{
    XRReferencePointSubsystem* instance;
    const QuarnXRReferencePointProvider* provider;
    XRReferencePointArray points;
    int32_t result;
};

class XRReferencePointSubsystem final : public XRFrameJobSubsystem<XRReferencePointKind, XRReferencePointJob>
{
public:
    XRReferencePointSubsystem();
    ~XRReferencePointSubsystem() override;

    // Forgets the known points without events.
    void Shutdown() override;

    int32_t RegisterReferencePointProvider(const QuarnXRReferencePointProvider* provider);
    void ScheduleUpdate() override;
    void CompleteUpdate() override;
    void ApplyReport(const XRReferencePointArray& points);

    const QuarnXRReferencePointProvider& GetProvider() const { return m_Provider; }
    const ReferencePoint* FindPoint(const XRTrackableId& id) const;
    size_t GetPointCount() const { return m_Points.size(); }
    int32_t GetLastUpdateFrame() const { return m_LastUpdateFrame; }

private:
    QuarnXRReferencePointProvider m_Provider;
    core::hash_map<XRTrackableId, ReferencePoint, XRTrackableIdHash> m_Points;
    int32_t m_LastUpdateFrame = 0;
};

using XRReferencePointSubsystemDescriptor = XRKindDescriptor<XRReferencePointKind, XRReferencePointSubsystem>;
