// Provider-filled records of the XR kinds from arbitrary bytes, through the
// kinds' completions: two plane reports (records and boundaries of any count,
// ids that repeat), two reference point reports of any count, a depth cloud
// of any count through the point-cloud job, a camera frame with any texture
// count and descriptions, and AllocateMesh with any counts, format and
// attributes. Counts span every magnitude up to past 2^33.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Modules/XR/Subsystems/Camera/XRCameraSubsystem.h"
#include "Modules/XR/Subsystems/Depth/XRDepthSubsystem.h"
#include "Modules/XR/Subsystems/Meshing/XRMeshingSubsystem.h"
#include "Modules/XR/Subsystems/Plane/XRPlaneSubsystem.h"
#include "Modules/XR/Subsystems/ReferencePoint/XRReferencePointSubsystem.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzTextureDevice.h"

namespace
{
struct KindBytes
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    void Copy(void* out, size_t count)
    {
        uint8_t* bytes = static_cast<uint8_t*>(out);
        for (size_t i = 0; i < count; ++i)
            bytes[i] = at < size ? data[at++] : 0;
    }
    uint8_t Byte()
    {
        uint8_t value;
        Copy(&value, 1);
        return value;
    }
    uint64_t Wide()
    {
        uint64_t value;
        Copy(&value, sizeof(value));
        return value;
    }
};
KindBytes gBytes{nullptr, 0};

// Bytes one input may have the slots hand out: a few buffers of a real
// device's size, which keeps the target within its memory cap.
constexpr uint64_t kInputBufferBudget = uint64_t{48} << 20;
uint64_t gBudgetLeft = kInputBufferBudget;

// A count of any size from 0 to past 2^33, every magnitude as likely as any
// other: a byte picks the bit width, eight more the value of that width (so
// 2^32 itself comes up). Its bytes (`bytesPerCount` an element, in all the
// buffers it sizes) come out of the input's budget; a count the budget can
// no longer hold is folded below 64.
uint64_t FuzzCount(uint64_t bytesPerCount)
{
    const uint32_t width = gBytes.Byte() % 35u;
    const uint64_t raw = gBytes.Wide();
    const uint64_t count = width == 0 ? 0 : (raw & ((uint64_t{1} << (width - 1)) - 1)) | (uint64_t{1} << (width - 1));
    const uint64_t bytes = count * bytesPerCount; // below 2^34 elements of a few dozen bytes
    if (bytes > gBudgetLeft)
        return count % 64;
    gBudgetLeft -= bytes;
    return count;
}

// For the slots that take 32-bit counts: the counts past them reach them as the largest.
uint32_t FuzzCount32(uint64_t elementSize)
{
    const uint64_t count = FuzzCount(elementSize);
    return count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count);
}

// The provider fills its first records from the input and touches the last
// one it was given; the rest stay as the slot zeroed them.
template <class T>
void FillRecords(T* records, uint64_t count)
{
    if (!records || count == 0)
        return;
    gBytes.Copy(records, sizeof(T) * (count < 32 ? count : 32));
    gBytes.Copy(&records[count - 1], sizeof(T));
}

int32_t FuzzOk(void*, void*)
{
    return 0;
}
void FuzzNothing(void*, void*) {}
const QuarnLifecycleProvider kFuzzLifecycle{nullptr, &FuzzOk, &FuzzOk, &FuzzNothing, &FuzzNothing};

int32_t FuzzPointCloud(QuarnSubsystemHandle, void*, XRPointCloudData data)
{
    const auto* table = static_cast<const IQuarnXRDepth*>(GetPluginInterfaces()->FindInterface(&kXRDepthSubsystemGUID));
    const uint64_t count = FuzzCount(sizeof(Vector3f) + sizeof(float));
    if (table->SetPointCount(data, count) != 0)
        return 1;
    FillRecords(table->GetPointPositions(data), count);
    FillRecords(table->GetPointConfidences(data), count);
    return gBytes.Byte() & 1;
}

int32_t FuzzCameraFrame(QuarnSubsystemHandle, void*, const XRCameraParams*, XRCameraFrame* frame)
{
    gBytes.Copy(frame, sizeof(*frame));
    for (XRCameraTextureDesc& texture : frame->textures)
    {
        texture.width %= 64; // the device's textures are native: sizes only need to stay plausible
        texture.height %= 64;
    }
    return 0;
}
int32_t FuzzCameraThird(QuarnSubsystemHandle, void*)
{
    return 0;
}

template <class Descriptor>
auto* MakeInstance(Descriptor& descriptor)
{
    descriptor.RegisterProviderInterface();
    descriptor.SetLifecycleProvider(kFuzzLifecycle);
    auto* instance = descriptor.CreateInstance();
    instance->SetDescriptor(&descriptor);
    return instance;
}

void FuzzPlanes(const IQuarnXRPlane& table, XRPlaneSubsystem& planes)
{
    for (int frame = 0; frame < 2; ++frame)
    {
        XRPlaneReport report;
        const uint32_t count = FuzzCount32(sizeof(XRPlaneData));
        XRPlaneData* records = table.AllocatePlanes(&report, count);
        FillRecords(records, records ? count : 0);
        for (uint32_t i = 0; records && i < count && i < 32; ++i)
        {
            records[i].id.first %= 8; // ids repeat and come back
            if (gBytes.Byte() & 1)
            {
                const uint32_t points = FuzzCount32(sizeof(Vector3f));
                Vector3f* boundary = table.AllocateBoundaryPoints(&report, &records[i].id, points);
                FillRecords(boundary, boundary ? points : 0);
            }
        }
        planes.ApplyReport(report);
    }
}

void FuzzPoints(const IQuarnXRReferencePoint& table, XRReferencePointSubsystem& points)
{
    for (int frame = 0; frame < 2; ++frame)
    {
        XRReferencePointArray report(kMemTempJobAlloc);
        const uint32_t count = FuzzCount32(sizeof(XRReferencePointData));
        XRReferencePointData* records = table.AllocateReferencePoints(&report, count);
        FillRecords(records, records ? count : 0);
        for (uint32_t i = 0; records && i < count && i < 32; ++i)
            records[i].id.first %= 8;
        points.ApplyReport(report);
    }
}

void FuzzMeshes(const IQuarnXRMeshing& table)
{
    QuarnXRMeshDataAllocator allocator(kMemVR, gBytes.Byte() & 15);
    for (int mesh = 0; mesh < 3; ++mesh)
    {
        // Up to every attribute's bytes a vertex; 32-bit indices at the most.
        const uint64_t vertices = FuzzCount(52);
        const uint64_t indices = FuzzCount(4);
        const int32_t format = static_cast<int32_t>(gBytes.Byte() % 4);
        XRMeshDescription* description = table.AllocateMesh(&allocator, vertices, indices, format, gBytes.Byte(), 0);
        if (!description || !description->positions)
            continue; // no buffer for an empty mesh
        // The provider writes every array it was given, to its last byte.
        std::memset(description->positions, 1, 12 * vertices);
        if (description->colors)
            std::memset(description->colors, 2, 4 * vertices);
        if (description->indices)
            std::memset(description->indices, 3, (format == 0 ? 2 : 4) * indices);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static char folder[] = "/tmp/quarn-fuzz-xr-kinds-XXXXXX";
    static const bool started = StartFuzzObjectModel() && StartFuzzTextureDevice(folder);
    if (!started)
        return 0;
    gBytes = KindBytes{data, size};
    gBudgetLeft = kInputBufferBudget;

    XRPlaneSubsystemDescriptor planeDescriptor;
    auto* planes = static_cast<XRPlaneSubsystem*>(MakeInstance(planeDescriptor));
    FuzzPlanes(*static_cast<const IQuarnXRPlane*>(GetPluginInterfaces()->FindInterface(&kXRPlaneSubsystemGUID)), *planes);
    XRDelete(planes);

    XRReferencePointSubsystemDescriptor pointDescriptor;
    auto* points = static_cast<XRReferencePointSubsystem*>(MakeInstance(pointDescriptor));
    FuzzPoints(*static_cast<const IQuarnXRReferencePoint*>(GetPluginInterfaces()->FindInterface(&kXRReferencePointSubsystemGUID)), *points);
    XRDelete(points);

    XRDepthSubsystemDescriptor depthDescriptor;
    auto* depth = static_cast<XRDepthSubsystem*>(MakeInstance(depthDescriptor));
    const QuarnXRDepthProvider depthProvider{nullptr, &FuzzPointCloud};
    depth->RegisterDepthProvider(&depthProvider);
    depth->Start();
    depth->ScheduleUpdate();
    depth->CompleteUpdate();
    depth->Shutdown();
    XRDelete(depth);

    XRCameraSubsystemDescriptor cameraDescriptor;
    auto* camera = static_cast<XRCameraSubsystem*>(MakeInstance(cameraDescriptor));
    const QuarnXRCameraProvider cameraProvider{nullptr, &FuzzCameraFrame, nullptr, &FuzzCameraThird};
    camera->RegisterCameraProvider(&cameraProvider);
    camera->UpdateFrame();
    camera->UpdateFrame();
    camera->Shutdown();
    XRDelete(camera);

    MeshSubsystemDescriptor meshDescriptor;
    meshDescriptor.RegisterProviderInterface();
    FuzzMeshes(*static_cast<const IQuarnXRMeshing*>(GetPluginInterfaces()->FindInterface(&kXRMeshingSubsystemGUID)));
    return 0;
}
