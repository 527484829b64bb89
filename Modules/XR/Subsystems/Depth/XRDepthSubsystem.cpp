/*
 * Moves a plug-in's point cloud from a job into the arrays the subsystem publishes. ScheduleUpdate
 * puts empty temporary arrays in a job record, RunDepthJob hands that record to the provider as
 * its opaque data handle, and the provider sizes and fills the arrays through the functions of the
 * interface table. CompleteUpdate then copies a successful result to the members, so the published
 * arrays are not touched while the provider writes.
 */
#include "Modules/XR/Subsystems/Depth/XRDepthSubsystem.h"
#include <cstring>
#include "Modules/XR/Subsystems/XRKindEvents.h"
#include "Modules/XR/Subsystems/XRProviderRules.h"
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"

namespace
{
// Stands in until a provider is registered: the job can call it without a null check, and its
// failure makes CompleteUpdate keep the previous cloud.
int32_t PointCloudDefault(QuarnSubsystemHandle, void*, XRPointCloudData)
{
    return kXRFailure;
}
constexpr QuarnXRDepthProvider kDepthDefaults{nullptr, &PointCloudDefault};

int32_t RegisterDepthProviderSlot(QuarnSubsystemHandle handle, const QuarnXRDepthProvider* provider)
{
    if (!handle)
        return kXRInvalidArguments;
    return static_cast<XRDepthSubsystem*>(handle)->RegisterDepthProvider(provider);
}

int32_t SetPointCount(XRPointCloudData data, uint64_t count)
{
    if (!data)
        return kXRInvalidArguments;
    // A cloud whose arrays cannot be had is refused whole, both as they were.
    auto& job = *static_cast<XRDepthJob*>(data);
    if (!XRReserveProviderBuffer(job.positions, count) || !XRReserveProviderBuffer(job.confidences, count))
        return kXRInvalidArguments;
    XRResizeZeroed(job.positions, count, false);
    XRResizeZeroed(job.confidences, count, false);
    return kXRSuccess;
}

// The pointer leads into the record's own array, so a later SetPointCount that grows the array can
// leave it stale; set the count first, then ask for the pointers.
Vector3f* GetPointPositions(XRPointCloudData data)
{
    return data ? static_cast<XRDepthJob*>(data)->positions.data() : nullptr;
}

float* GetPointConfidences(XRPointCloudData data)
{
    return data ? static_cast<XRDepthJob*>(data)->confidences.data() : nullptr;
}

void FillDepthInterface(void* memory)
{
    IQuarnXRDepth& table = *static_cast<IQuarnXRDepth*>(memory);
    table.RegisterLifecycleProvider = &RegisterLifecycleProvider;
    table.RegisterDepthProvider = &RegisterDepthProviderSlot;
    table.SetPointCount = &SetPointCount;
    table.GetPointPositions = &GetPointPositions;
    table.GetPointConfidences = &GetPointConfidences;
}

void RunDepthJob(void* record)
{
    auto& job = *static_cast<XRDepthJob*>(record);
    job.result = job.provider->GetPointCloud(job.instance->GetHandle(), job.provider->userData, &job);
}

} // namespace

XRDepthSubsystem::XRDepthSubsystem() : m_Provider(kDepthDefaults), m_Positions(kMemVR), m_Confidences(kMemVR)
{
}

XRDepthSubsystem::~XRDepthSubsystem()
{
    // The job record points at this object and at m_Provider, so the job is cancelled before the
    // members are destroyed.
    CancelJob();
}

void XRDepthSubsystem::Shutdown()
{
    BaseShutdown();
    m_Positions.clear_dealloc();
    m_Confidences.clear_dealloc();
}

int32_t XRDepthSubsystem::RegisterDepthProvider(const QuarnXRDepthProvider* provider)
{
    const void* defaults[] = {reinterpret_cast<const void*>(kDepthDefaults.GetPointCloud)};
    return ApplyXRProviderRule(XRProviderRule::kSingle, this, provider, &m_Provider, defaults, 1);
}

void XRDepthSubsystem::ScheduleUpdate()
{
    // The result starts as failure, and the provider is held by pointer, so m_Provider must
    // outlive the job.
    m_Job.Schedule(XRNewJobRecord<XRDepthJob>(XRDepthJob{this, dynamic_array<Vector3f>(kMemTempJobAlloc), dynamic_array<float>(kMemTempJobAlloc), &m_Provider, kXRFailure}),
                   &RunDepthJob);
}

void XRDepthSubsystem::CompleteUpdate()
{
    XRDepthJob* job = m_Job.Take();
    if (!job)
        return;
    if (job->result == kXRSuccess)
    {
        TimeManager* time = GetTimeManagerPtr();
        m_LastFrameCount = time ? time->GetFrameCount() : 0;
        m_Positions = job->positions;
        m_Confidences = job->confidences;
    }
    // The outcome is kept in a local because the record is deleted before the event is raised; by
    // then the members already hold the new cloud.
    const bool published = job->result == kXRSuccess;
    XRDeleteJobRecord(job);
    if (published)
        RaiseXRKindEvent(*this, "InvokePointCloudUpdatedEvent");
}

void XRDepthKind::RegisterInterface()
{
    RegisterXRKindInterface(kXRDepthSubsystemGUID, sizeof(IQuarnXRDepth), &FillDepthInterface);
}

XRSubsystemDescriptor* CreateXRDepthPrototype()
{
    return XRNew<XRDepthSubsystemDescriptor>(__FILE__, __LINE__);
}
