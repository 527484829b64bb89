#pragma once
// The depth kind: manifest array "depths". Each frame the provider's point
// cloud query runs as a job scheduled in list 1 and completed in list 2; a
// successful cloud replaces the published one.
#include <cstdint>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/XR/Subsystems/XRSubsystemKind.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// The provider's handle of one query's arrays, valid during GetPointCloud.
using XRPointCloudData = void*;

// Plug-in ABI, 16 bytes.
struct QuarnXRDepthProvider
{
    void* userData;
    int32_t (*GetPointCloud)(QuarnSubsystemHandle handle, void* userData, XRPointCloudData data);
};
static_assert(sizeof(QuarnXRDepthProvider) == 16);

// Plug-in ABI: the table under the depth kind's GUID.
struct IQuarnXRDepth
{
    int32_t (*RegisterLifecycleProvider)(const char* pluginName, const char* id, const QuarnLifecycleProvider* provider);
    int32_t (*RegisterDepthProvider)(QuarnSubsystemHandle handle, const QuarnXRDepthProvider* provider);
    // The query's positions and confidences become count zeros; 2 for null data or a count past 32 bits.
    int32_t (*SetPointCount)(XRPointCloudData data, uint64_t count);
    Vector3f* (*GetPointPositions)(XRPointCloudData data);
    float* (*GetPointConfidences)(XRPointCloudData data);
};
static_assert(sizeof(IQuarnXRDepth) == 40);

struct XRDepthKind
{
    static constexpr const char* kArrayName = "depths";
    static constexpr const char* kDescriptorClass = "XRDepthSubsystemDescriptor";
    static constexpr const char* kManagedClass = "QuarnEngine.Experimental.XR.XRDepthSubsystem";
    static constexpr const char* kManagedDescriptorClass = "QuarnEngine.Experimental.XR.XRDepthSubsystemDescriptor";
    static constexpr uint32_t kLegacyVRRoles = 0;
    struct Fields
    {
        bool supportsFeaturePoints = false;
        void Read(JSONRead& reader)
        {
            reader.TransferBool(supportsFeaturePoints, "supportsFeaturePoints");
        }
    };
    static void RegisterInterface();
};

class XRDepthSubsystem;

// One query's record; the provider's XRPointCloudData points at it.
struct XRDepthJob
{
    XRDepthSubsystem* instance;
    dynamic_array<Vector3f> positions;
    dynamic_array<float> confidences;
    const QuarnXRDepthProvider* provider;
    int32_t result;
};

class XRDepthSubsystem final : public XRFrameJobSubsystem<XRDepthKind, XRDepthJob>
{
public:
    XRDepthSubsystem();
    ~XRDepthSubsystem() override;

    void Shutdown() override;

    int32_t RegisterDepthProvider(const QuarnXRDepthProvider* provider);
    // List 1: a job that runs the provider's query.
    void ScheduleUpdate() override;
    // List 2: waits for the job; a successful query is published and raises the event.
    void CompleteUpdate() override;

    const QuarnXRDepthProvider& GetProvider() const { return m_Provider; }
    int32_t GetLastFrameCount() const { return m_LastFrameCount; }
    const dynamic_array<Vector3f>& GetPositions() const { return m_Positions; }
    const dynamic_array<float>& GetConfidences() const { return m_Confidences; }

private:
    QuarnXRDepthProvider m_Provider;
    int32_t m_LastFrameCount = 0;
    dynamic_array<Vector3f> m_Positions;
    dynamic_array<float> m_Confidences;
};

using XRDepthSubsystemDescriptor = XRKindDescriptor<XRDepthKind, XRDepthSubsystem>;
