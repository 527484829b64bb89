/*
 * Tracks the planes an XR provider reports and tells scripts what changed. ScheduleUpdate starts a
 * job that lets the provider fill a report through the allocation functions in the interface
 * table; CompleteUpdate takes the job back and, on success, passes the report to ApplyReport. That
 * compares it with the known planes, stores records and boundary polygons, and raises the events.
 * A process-wide registry maps each live instance's index to the instance, and the same index is
 * written into every plane record.
 */
#include "Modules/XR/Subsystems/Plane/XRPlaneSubsystem.h"
#include <cmath>
#include <cstring>
#include "Modules/XR/Subsystems/XRKindEvents.h"
#include "Modules/XR/Subsystems/XRProviderRules.h"
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Runtime/Containers/hash_set.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"

namespace
{
// The process-wide record of the plane instances.
struct PlaneRegistry
{
    // Only ever counts up, so an index held after its instance is gone finds nothing rather than a
    // different instance.
    int32_t next = 0;
    core::hash_map<int32_t, XRPlaneSubsystem*> instances{kMemVR};
};

PlaneRegistry& GetPlaneRegistry()
{
    static PlaneRegistry registry;
    return registry;
}

int32_t UpdatePlanesDefault(QuarnSubsystemHandle, void*, XRPlaneReport*)
{
    // Without a provider function each update fails, so CompleteUpdate leaves the known planes as
    // they are.
    return kXRFailure;
}
constexpr QuarnXRPlaneProvider kPlaneDefaults{nullptr, &UpdatePlanesDefault};

int32_t RegisterPlaneProviderSlot(QuarnSubsystemHandle handle, const QuarnXRPlaneProvider* provider)
{
    if (!handle)
        return kXRInvalidArguments;
    return static_cast<XRPlaneSubsystem*>(handle)->RegisterPlaneProvider(provider);
}

XRPlaneData* AllocatePlanes(XRPlaneReport* report, uint32_t count)
{
    if (!report)
        return nullptr;
    return XRResizeZeroed(report->planes, count, true);
}

Vector3f* AllocateBoundaryPoints(XRPlaneReport* report, const XRTrackableId* id, uint32_t count)
{
    if (!report || !id)
        return nullptr;
    auto found = report->boundaries.insert(*id, dynamic_array<Vector3f>(kMemTempJobAlloc)).first;
    // Reaching the end means the insert produced no entry, and the provider gets null instead of
    // an array.
    if (found == report->boundaries.end())
        return nullptr;
    return XRResizeZeroed(found->second, count, false);
}

void FillPlaneInterface(void* memory)
{
    IQuarnXRPlane& table = *static_cast<IQuarnXRPlane*>(memory);
    table.RegisterLifecycleProvider = &RegisterLifecycleProvider;
    table.RegisterPlaneProvider = &RegisterPlaneProviderSlot;
    table.AllocatePlanes = &AllocatePlanes;
    table.AllocateBoundaryPoints = &AllocateBoundaryPoints;
}

void RunPlaneJob(void* record)
{
    auto& job = *static_cast<XRPlaneJob*>(record);
    job.result = job.provider->UpdatePlanes(job.instance->GetHandle(), job.provider->userData, &job.report);
}

// The vector turned by the unit quaternion.
Vector3f RotatePlaneVector(const Quaternionf& q, const Vector3f& v)
{
    // Computes t = 2(u × v), then v + w·t + u × t, which avoids building a matrix but holds only
    // for unit length. A quarter turn about y, q = (0, 0.7071, 0, 0.7071), takes (1, 0, 0) to t =
    // (0, 0, -1.4142) and the result (0, 0, -1).
    const Vector3f u(q.x, q.y, q.z);
    const Vector3f t(2.0f * (u.y * v.z - u.z * v.y), 2.0f * (u.z * v.x - u.x * v.z), 2.0f * (u.x * v.y - u.y * v.x));
    return Vector3f(v.x + q.w * t.x + (u.y * t.z - u.z * t.y), v.y + q.w * t.y + (u.z * t.x - u.x * t.z), v.z + q.w * t.z + (u.x * t.y - u.y * t.x));
}

Vector3f PlanePoint(const Vector3f& c, const Vector3f& p, const Vector3f& o, float ps, float os)
{
    return Vector3f(c.x + ps * p.x + os * o.x, c.y + ps * p.y + os * o.y, c.z + ps * p.z + os * o.z);
}
} // namespace

XRPlaneReport::XRPlaneReport()
    : planesLabel(kMemTempJobAllocId), planes(kMemTempJobAlloc), boundariesLabel(kMemTempJobAllocId), boundaries(kMemTempJobAlloc)
{
}

XRPlaneSubsystem::XRPlaneSubsystem() : m_Provider(kPlaneDefaults), m_Planes(kMemVR), m_Boundaries(kMemVR)
{
    PlaneRegistry& registry = GetPlaneRegistry();
    m_SubsystemIndex = registry.next++;
    registry.instances.insert(m_SubsystemIndex, this);
}

XRPlaneSubsystem::~XRPlaneSubsystem()
{
    // The job record points at this instance and its m_Provider, so the job is dealt with here,
    // before the members are destroyed.
    CancelJob();
    // A destroyed instance leaves the registry; its index stays taken.
    GetPlaneRegistry().instances.erase(m_SubsystemIndex);
}

XRPlaneSubsystem* FindXRPlaneSubsystem(int32_t index)
{
    PlaneRegistry& registry = GetPlaneRegistry();
    auto found = registry.instances.find(index);
    return found == registry.instances.end() ? nullptr : found->second;
}

void XRPlaneSubsystem::Shutdown()
{
    BaseShutdown();
    m_Planes.clear();
    // The temporary takes the old map and is destroyed at the end of the statement, releasing the
    // point arrays with it.
    XRPlaneBoundaryMap(kMemVR).swap(m_Boundaries);
}

int32_t XRPlaneSubsystem::RegisterPlaneProvider(const QuarnXRPlaneProvider* provider)
{
    // The count passed below must match this array, so a further provider function needs an entry
    // here and a higher count.
    const void* defaults[] = {reinterpret_cast<const void*>(kPlaneDefaults.UpdatePlanes)};
    return ApplyXRProviderRule(XRProviderRule::kSingle, this, provider, &m_Provider, defaults, 1);
}

void XRPlaneSubsystem::ScheduleUpdate()
{
    XRPlaneJob* job = XRNewJobRecord<XRPlaneJob>();
    job->instance = this;
    job->provider = &m_Provider;
    // Preset to failure, so a report counts only once the provider's function has returned
    // success.
    job->result = kXRFailure;
    m_Job.Schedule(job, &RunPlaneJob);
}

void XRPlaneSubsystem::CompleteUpdate()
{
    XRPlaneJob* job = m_Job.Take();
    if (!job)
        return;
    // A failed query changes nothing, whereas a successful report with no planes removes every
    // known plane. The record is deleted in both cases.
    if (job->result == kXRSuccess)
    {
        TimeManager* time = GetTimeManagerPtr();
        m_LastUpdateFrame = time ? time->GetFrameCount() : 0;
        ApplyReport(job->report);
    }
    XRDeleteJobRecord(job);
}

void XRPlaneSubsystem::ApplyReport(const XRPlaneReport& report)
{
    const dynamic_array<XRPlaneData>& planes = report.planes;
    const uint32_t count = static_cast<uint32_t>(planes.size());
    core::hash_set<XRTrackableId, XRTrackableIdHash> reported(kMemTempAlloc);
    reported.reserve_buckets(count * 2);
    dynamic_array<uint32_t> added(kMemTempAlloc);
    dynamic_array<uint32_t> updated(kMemTempAlloc);
    // Sorts the records into lists before touching the map, so all added events precede all
    // updated ones whatever the report's order.
    for (uint32_t i = 0; i < count; ++i)
    {
        // A repeated id in one report counts once, as its first record.
        if (!reported.insert(planes[i].id).second)
            continue;
        auto known = m_Planes.find(planes[i].id);
        // A known plane reported without its updated flag still counts as reported: it is not
        // removed, but its record is not refreshed and no event is raised.
        if (known == m_Planes.end())
            added.push_back(i);
        else if (planes[i].updated)
            updated.push_back(i);
    }
    for (uint32_t index : added)
    {
        auto entry = m_Planes.insert(planes[index].id, BoundedPlane{}).first;
        if (entry == m_Planes.end())
            continue;
        // Filled before the event, so a handler sees the finished record and can already look up
        // the boundary.
        Fill(entry->second, planes[index], report);
        RaiseXRKindEvent(*this, "InvokePlaneAddedEvent", {XRKindEventArgument::Pointer(&entry->second)});
    }
    for (uint32_t index : updated)
    {
        auto entry = m_Planes.find(planes[index].id);
        if (entry == m_Planes.end())
            continue;
        Fill(entry->second, planes[index], report);
        RaiseXRKindEvent(*this, "InvokePlaneUpdatedEvent", {XRKindEventArgument::Pointer(&entry->second)});
    }
    // Barring a failed insert, every reported id is now in the map, so equal sizes mean equal
    // sets. With A, B, C known and B, C, D reported, the map holds 4 against 3, and the search
    // below finds A.
    if (m_Planes.size() == reported.size())
        return; // every known plane was reported
    // Ids are gathered first because erasing during the loop would disturb the iteration.
    dynamic_array<XRTrackableId> removed(kMemTempAlloc);
    for (const auto& entry : m_Planes)
    {
        if (!reported.contains(entry.first))
            removed.push_back(entry.first);
    }
    for (const XRTrackableId& id : removed)
    {
        auto entry = m_Planes.find(id);
        // The event gets a copy and comes before the erasures, so FindPlane and FindBoundary still
        // answer for the plane while handlers run.
        const BoundedPlane last = entry->second;
        RaiseXRKindEvent(*this, "InvokePlaneRemovedEvent", {XRKindEventArgument::Pointer(&last)});
        m_Boundaries.erase(id);
        m_Planes.erase(id);
    }
}

void XRPlaneSubsystem::Fill(BoundedPlane& plane, const XRPlaneData& data, const XRPlaneReport& report)
{
    plane.subsystemIndex = static_cast<uint32_t>(m_SubsystemIndex);
    plane.padding0 = 0;
    plane.id = data.id;
    plane.subsumedBy = data.hasSubsumer ? data.subsumedBy : XRTrackableId{0, 0};
    plane.posePosition = data.posePosition;
    plane.poseRotation = data.poseRotation;
    plane.center = data.center;
    plane.size = data.size;
    plane.padding1 = 0;
    const Quaternionf& q = data.poseRotation;
    // The y component of the plane's rotated up axis. No rotation gives 1, alignment 1; a quarter
    // turn about x gives 0, alignment 2; 45 degrees gives about 0.707, alignment 4. The absolute
    // value makes an upside-down plane horizontal too. The tolerance allows about 2.6 degrees of
    // tilt for horizontal but only about 0.06 for vertical.
    const float ny = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    if (std::fabs(std::fabs(ny) - 1.0f) < 0.001f)
        plane.alignment = 1;
    else if (std::fabs(ny) < 0.001f)
        plane.alignment = 2;
    else
        plane.alignment = 4;

    auto boundary = m_Boundaries.insert(data.id, dynamic_array<Vector3f>(kMemVR)).first;
    if (boundary == m_Boundaries.end())
        return;
    dynamic_array<Vector3f>& points = boundary->second;
    auto reportedPoints = report.boundaries.find(data.id);
    // Fewer than three points enclose no area, so such a boundary is treated as missing. A usable
    // one is copied, since the report is deleted after the update.
    if (reportedPoints != report.boundaries.end() && reportedPoints->second.size() >= 3)
    {
        points = reportedPoints->second;
        return;
    }
    // No usable boundary: the rectangle of the plane's size around its centre.
    const Vector3f p = RotatePlaneVector(q, Vector3f(data.size.x * 0.5f, 0.0f, 0.0f));
    const Vector3f o = RotatePlaneVector(q, Vector3f(0.0f, 0.0f, data.size.y * 0.5f));
    points.resize_uninitialized(4);
    // Corners run around the perimeter. With no rotation, centre (1, 0, 2) and size (2, 4), they
    // are (0, 0, 0), (0, 0, 4), (2, 0, 4) and (2, 0, 0).
    points[0] = PlanePoint(data.center, p, o, -1.0f, -1.0f);
    points[1] = PlanePoint(data.center, p, o, -1.0f, 1.0f);
    points[2] = PlanePoint(data.center, p, o, 1.0f, 1.0f);
    points[3] = PlanePoint(data.center, p, o, 1.0f, -1.0f);
}

const BoundedPlane* XRPlaneSubsystem::FindPlane(const XRTrackableId& id) const
{
    auto found = m_Planes.find(id);
    // Points into the map, so the result must not be kept across an update or Shutdown, either of
    // which can erase the entry.
    return found == m_Planes.end() ? nullptr : &found->second;
}

const dynamic_array<Vector3f>* XRPlaneSubsystem::FindBoundary(const XRTrackableId& id) const
{
    auto found = m_Boundaries.find(id);
    return found == m_Boundaries.end() ? nullptr : &found->second;
}

void XRPlaneKind::RegisterInterface()
{
    RegisterXRKindInterface(kXRPlaneSubsystemGUID, sizeof(IQuarnXRPlane), &FillPlaneInterface);
}

XRSubsystemDescriptor* CreateXRPlanePrototype()
{
    return XRNew<XRPlaneSubsystemDescriptor>(__FILE__, __LINE__);
}
