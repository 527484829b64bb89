/*
 * Keeps a table of tracked points in step with what a plug-in reports. ScheduleUpdate queues a job
 * that has the provider fill an array in the job's own record; CompleteUpdate takes the record
 * back and passes a successful result to ApplyReport, which merges it into m_Points and raises the
 * events. The job itself never writes to m_Points, so the table changes on completion and not
 * while the query runs.
 */
#include "Modules/XR/Subsystems/ReferencePoint/XRReferencePointSubsystem.h"
#include <cstring>
#include "Modules/XR/Subsystems/XRKindEvents.h"
#include "Modules/XR/Subsystems/XRProviderRules.h"
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Runtime/Containers/hash_set.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"

namespace
{
int32_t PointFunctionDefault(QuarnSubsystemHandle, void*)
{
    return kXRFailure;
}
int32_t GetAllPointsDefault(QuarnSubsystemHandle, void*, XRReferencePointArray*)
{
    return kXRFailure;
}
// Serves both as the starting provider and as the fallback list for registration, so the query is
// callable from the start and fails until a plug-in supplies one.
constexpr QuarnXRReferencePointProvider kPointDefaults{nullptr, &PointFunctionDefault, &PointFunctionDefault, &GetAllPointsDefault};

int32_t RegisterReferencePointProviderSlot(QuarnSubsystemHandle handle, const QuarnXRReferencePointProvider* provider)
{
    if (!handle)
        return kXRInvalidArguments;
    return static_cast<XRReferencePointSubsystem*>(handle)->RegisterReferencePointProvider(provider);
}

XRReferencePointData* AllocateReferencePoints(XRReferencePointArray* points, uint32_t count)
{
    if (!points)
        return nullptr;
    return XRResizeZeroed(*points, count, true);
}

void FillReferencePointInterface(void* memory)
{
    IQuarnXRReferencePoint& table = *static_cast<IQuarnXRReferencePoint*>(memory);
    table.RegisterLifecycleProvider = &RegisterLifecycleProvider;
    table.RegisterReferencePointProvider = &RegisterReferencePointProviderSlot;
    table.AllocateReferencePoints = &AllocateReferencePoints;
}

void RunReferencePointJob(void* record)
{
    // The job function returns nothing, so the provider's result travels in the record for
    // CompleteUpdate to read.
    auto& job = *static_cast<XRReferencePointJob*>(record);
    job.result = job.provider->GetAllReferencePoints(job.instance->GetHandle(), job.provider->userData, &job.points);
}

// Compared with squared lengths, so it means a difference of 1e-6: a move of 0.001 squares to 1e-6
// and counts, one of 1e-7 squares to 1e-14 and does not.
constexpr float kPointChangeEpsilon = 1e-12f;

bool PoseChanged(const XRReferencePointPose& old, const XRReferencePointData& data)
{
    const float dx = old.position.x - data.posePosition.x, dy = old.position.y - data.posePosition.y, dz = old.position.z - data.posePosition.z;
    if (dx * dx + dy * dy + dz * dz > kPointChangeEpsilon)
        return true;
    // The four components are compared as they stand, so q and -q count as different although they
    // describe the same rotation.
    const Quaternionf& a = old.rotation;
    const Quaternionf& b = data.poseRotation;
    const float rx = a.x - b.x, ry = a.y - b.y, rz = a.z - b.z, rw = a.w - b.w;
    return rx * rx + ry * ry + rz * rz + rw * rw > kPointChangeEpsilon;
}
} // namespace

XRReferencePointSubsystem::XRReferencePointSubsystem() : m_Provider(kPointDefaults), m_Points(kMemVR)
{
}

XRReferencePointSubsystem::~XRReferencePointSubsystem()
{
    // An outstanding job holds pointers to this instance and to m_Provider, so it is dealt with
    // here while the members still exist; by the time the base destructor runs they are gone.
    CancelJob();
}

void XRReferencePointSubsystem::Shutdown()
{
    BaseShutdown();
    // The temporary takes over the old table and frees it at the end of the statement, leaving
    // m_Points empty.
    core::hash_map<XRTrackableId, ReferencePoint, XRTrackableIdHash>(kMemVR).swap(m_Points);
}

int32_t XRReferencePointSubsystem::RegisterReferencePointProvider(const QuarnXRReferencePointProvider* provider)
{
    // Listed in the order of the struct's fields after userData, because the rule writes entry i
    // to word 1 + i.
    const void* defaults[] = {reinterpret_cast<const void*>(kPointDefaults.FirstFunction), reinterpret_cast<const void*>(kPointDefaults.SecondFunction),
                              reinterpret_cast<const void*>(kPointDefaults.GetAllReferencePoints)};
    return ApplyXRProviderRule(XRProviderRule::kAllOrNothing, this, provider, &m_Provider, defaults, 3);
}

void XRReferencePointSubsystem::ScheduleUpdate()
{
    // The record keeps a pointer to m_Provider and not a copy, so the instance must outlive the
    // job. The result starts as a failure until the provider's own result replaces it.
    m_Job.Schedule(XRNewJobRecord<XRReferencePointJob>(XRReferencePointJob{this, &m_Provider, XRReferencePointArray(kMemTempJobAlloc), kXRFailure}), &RunReferencePointJob);
}

void XRReferencePointSubsystem::CompleteUpdate()
{
    XRReferencePointJob* job = m_Job.Take();
    if (!job)
        return;
    // A failed query leaves the known points and the last update frame as they were, whereas a
    // successful one with no points empties the table.
    if (job->result == kXRSuccess)
    {
        TimeManager* time = GetTimeManagerPtr();
        m_LastUpdateFrame = time ? time->GetFrameCount() : 0;
        ApplyReport(job->points);
    }
    XRDeleteJobRecord(job);
}

void XRReferencePointSubsystem::ApplyReport(const XRReferencePointArray& points)
{
    core::hash_set<XRTrackableId, XRTrackableIdHash> reported(kMemTempAlloc);
    reported.reserve_buckets(static_cast<uint32_t>(points.size()) * 2);
    for (const XRReferencePointData& data : points)
    {
        reported.insert(data.id);
        bool isNew = false;
        auto entry = m_Points.find(data.id);
        if (entry == m_Points.end())
        {
            // A new point starts with state 0 and an identity pose, and these are what its first
            // event passes as the old state and pose.
            const ReferencePoint fresh{data.id, 0, {Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)}};
            entry = m_Points.insert(data.id, fresh).first;
            if (entry == m_Points.end())
                continue;
            isNew = true;
        }
        ReferencePoint& point = entry->second;
        // A new point goes on even if it matches the starting values, so its first report raises
        // an event. Small moves of a known point are not stored, so they add up against the last
        // stored pose: in steps of 4e-7 the third, at 1.2e-6, gets through.
        if (!isNew && point.trackingState == data.trackingState && !PoseChanged(point.pose, data))
            continue;
        // Copied before the overwrite, because point refers to the entry in the map itself.
        const int32_t oldState = point.trackingState;
        const XRReferencePointPose oldPose = point.pose;
        point.trackingState = data.trackingState;
        point.pose = {data.posePosition, data.poseRotation};
        RaiseXRKindEvent(*this, "InvokeReferencePointUpdatedEvent",
                         {XRKindEventArgument::Pointer(&point), XRKindEventArgument::Int(oldState), XRKindEventArgument::Pointer(&oldPose)});
    }
    // Once each reported id has its entry, equal sizes mean nothing has vanished. The set counts a
    // repeated id once, so a report of A, A, B against a table of A, B, C compares 2 with 3 and C
    // is looked for.
    if (m_Points.size() == reported.size())
        return;
    // The ids are gathered first and erased afterwards, so the map is not altered while it is
    // being walked.
    dynamic_array<XRTrackableId> gone(kMemTempAlloc);
    for (const auto& entry : m_Points)
    {
        if (!reported.contains(entry.first))
            gone.push_back(entry.first);
    }
    for (const XRTrackableId& id : gone)
        m_Points.erase(id);
}

const ReferencePoint* XRReferencePointSubsystem::FindPoint(const XRTrackableId& id) const
{
    // The result points into m_Points, so it must not be kept across ApplyReport or Shutdown,
    // which can remove the entry.
    auto found = m_Points.find(id);
    return found == m_Points.end() ? nullptr : &found->second;
}

void XRReferencePointKind::RegisterInterface()
{
    RegisterXRKindInterface(kXRReferencePointSubsystemGUID, sizeof(IQuarnXRReferencePoint), &FillReferencePointInterface);
}

XRSubsystemDescriptor* CreateXRReferencePointPrototype()
{
    return XRNew<XRReferencePointSubsystemDescriptor>(__FILE__, __LINE__);
}
