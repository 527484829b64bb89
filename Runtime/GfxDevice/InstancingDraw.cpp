// Splitting instance lists into draws and buffer fills, sizing the buffers
// of each fill and handing the packing to a job worker.
#include <algorithm>
#include <cstring>
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancedDrawArgs.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include "Runtime/GfxDevice/InstancingPacking.h"
#include "Runtime/GfxDevice/MeshDrawInfo.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
// Relies on integer division, so multiple must not be 0: 33 rounded to 32 gives 64, while 32 and 0
// stay as they are.
uint32_t RoundUpTo(uint32_t value, uint32_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

DrawBuffersRange InstancedRange(const MeshDrawInfo& mesh, uint32_t instances, uint32_t baseInstance)
{
    DrawBuffersRange range;
    range.topology = uint32_t(mesh.topology);
    range.firstIndexByte = mesh.firstIndexByte;
    range.indexCount = mesh.indexCount;
    range.baseVertex = uint32_t(mesh.baseVertex);
    range.firstVertex = mesh.firstVertex;
    range.vertexCount = mesh.vertexCount;
    range.instanceCount = instances;
    range.baseInstance = baseInstance;
    return range;
}

// The per-buffer arrays of one fill.
struct InstancingFillBuffers
{
    // One entry per constant buffer in each array, in the order of GetConstantBuffers(). A single
    // instance serves all fills of a draw call, PrepareConstantBuffers writing new keys and sizes
    // for each.
    explicit InstancingFillBuffers(size_t count) : data(kMemTempAlloc), keys(kMemTempAlloc), sizes(kMemTempAlloc)
    {
        data.resize_filled(count, nullptr);
        keys.resize_filled(count, 0);
        sizes.resize_filled(count, 0);
    }
    dynamic_array<void*> data;
    dynamic_array<uint64_t> keys;
    dynamic_array<uint64_t> sizes;
};

// A packing job over the fill's buffers, scheduled, waited for and uploaded
// by the device; the fence also goes to the queue that owns the nodes.
struct InstancingFillJob
{
    // Takes the buffer pointers as they are now, so it has to be constructed after
    // PrepareConstantBuffers; built earlier, it would hold null or the pointers of the previous
    // fill.
    InstancingFillJob(const InstancingBatcher& batcher, InstancingFillBuffers& fill) : fill(fill), data(CreateInstancingPackJobData())
    {
        data->props = batcher.GetProperties();
        data->contiguousGroups = batcher.GetContiguousGroups();
        for (void* buffer : fill.data)
            data->buffers.push_back(static_cast<uint8_t*>(buffer));
    }
    // The job's fields must be filled in before this call, as the worker may start at once. Each
    // job is run once, because the reference to data is given up at the end.
    void Run(GfxDevice& device, JobFunc pack, RenderNodeQueue* queue)
    {
        JobFence fence;
        ScheduleJob(fence, pack, data);
        // Null when the packed values do not come from a queue's nodes.
        if (queue)
            queue->AddDependency(fence);
        device.UploadInstancingConstantBuffers(fence, fill.data.data(), fill.keys.data(), fill.sizes.data(), int32_t(fill.data.size()));
        // PackInstanceProperties drops a reference of its own when it finishes, and the release
        // that finds the count at 1 frees the data. Nothing may touch data after this line.
        ReleaseInstancingPackJobData(data);
    }
    InstancingFillBuffers& fill;
    InstancingPackJobData* data;
};
} // namespace

// sizes receives the bytes that n instances fill, while the upper half of each key receives the
// size the buffer is bound with; the two can differ under flexible sizing. The three output arrays
// need room for one entry per constant buffer.
uint32_t InstancingBatcher::PrepareConstantBuffers(GfxDevice& device, uint32_t n, void** data, uint64_t* keys, uint64_t* sizes) const
{
    const uint32_t flags = GetInstancingGlobals().flags;
    const int32_t count = int32_t(m_ConstantBuffers.size());
    uint32_t deviceCount = n;
    for (int32_t i = 0; i < count; ++i)
    {
        sizes[i] = BufferBytes(uint32_t(i), n);
        keys[i] = m_ConstantBuffers[size_t(i)];
    }
    if (m_UseFlexibleArraySize)
    {
        // The cap keeps the rounded count within the buffer limit: 40 instances become 64, but
        // only 50 if the maximum is 50.
        if (flags & kInstancingRoundedSizes)
            deviceCount = std::min(m_MaxInstanceCount, RoundUpTo(n, 32));
        for (int32_t i = 0; i < count; ++i)
        {
            // For 40 instances rounded to 64, with a stride and last end of 80, the contents take
            // 3200 bytes, while the bound size is 64 * 80 = 5120 rounded up to 6144. Rounding
            // makes nearby instance counts share a size.
            const uint32_t size = (flags & kInstancingExactSizes) ? uint32_t(sizes[i]) : RoundUpTo(BufferBytes(uint32_t(i), deviceCount), 2048);
            // Only the size half changes; the name half still identifies the buffer.
            keys[i] = (m_ConstantBuffers[size_t(i)] & 0xFFFFFFFFu) | (uint64_t(size) << 32);
        }
        // Comes before the allocation, which is handed the new keys.
        device.RemapConstantBuffers(m_ConstantBuffers.data(), keys, count, deviceCount);
    }
    device.AllocateInstancingConstantBuffers(data, keys, sizes, count);
    return deviceCount;
}

// Maps each declared key to itself, undoing the remapping of PrepareConstantBuffers. Without
// flexible sizing the keys were never changed and there is nothing to undo.
void InstancingBatcher::RestoreConstantBuffers(GfxDevice& device) const
{
    if (m_UseFlexibleArraySize)
        device.RemapConstantBuffers(m_ConstantBuffers.data(), m_ConstantBuffers.data(), int32_t(m_ConstantBuffers.size()), 0);
}

// Works on two levels: a fill is a stretch of instances packed into the buffers together, a run is
// a part of a fill drawn with one mesh. With a maximum of 100, 250 instances and a mesh change at
// 130, the fills start at 0, 100 and 200, and the runs are 0-100, 100-130, 130-200 and 200-250,
// drawn at offsets 0, 0, 30 and 0.
void InstancingBatcher::RenderInstances(GfxDevice& device, const RenderNode* nodes, const InstanceRecord* records, uint32_t recordCount,
                                        uint32_t channelMask, const InstancedDrawContext& context) const
{
    InstanceRecordLayout layout;
    const uint32_t instanceCount =
        GetInstanceRecordLayout(recordCount, &layout.recordsPerInstance, &layout.firstProbeRecord, &layout.occlusionRecord, &layout.firstLightmapRecord);
    // A maximum of 0 has to stop here: the fill would be empty, yet a run has at least one
    // instance and would be drawn from it. Returning this early also leaves no remapped buffers
    // behind.
    if (instanceCount == 0 || !HasLayout() || m_MaxInstanceCount == 0)
        return;
    const uint32_t perInstance = layout.recordsPerInstance;
    // Gives the first record of an instance, the one that names its node; its probe, occlusion and
    // lightmap records are stepped over.
    auto instanceRecord = [&](uint32_t i) -> const InstanceRecord& { return records[size_t(i) * perInstance]; };

    const RenderNode& firstNode = nodes[instanceRecord(0).NodeIndex()];
    const uint32_t matrixBits = (1u << kInstancingObjectToWorld) | (1u << kInstancingWorldToObject);
    // This state is set once from the first node and holds for the whole list, so all instances
    // must agree on the odd-negative-scale flag. If the pass takes neither matrix per instance,
    // they are all drawn with the first node's world matrix.
    if (m_BuiltinMask & matrixBits)
        device.SetOddNegativeScale((firstNode.transformType & kTransformOddNegativeScale) != 0);
    else
        device.SetWorldMatrixAndType(firstNode.worldMatrix, firstNode.transformType);

    ShaderPropertySheet perDraw(kMemTempAlloc);
    const ShaderPropertyID baseInstanceID{GetBaseInstanceIDProperty()};
    InstancingFillBuffers fill(m_ConstantBuffers.size());
    MeshDrawInfo mesh;
    bool meshReady = false;
    uint32_t fillOffset = 0;
    uint32_t fillSize = 0;
    bool fillOpen = false;

    for (uint32_t runStart = 0; runStart < instanceCount;)
    {
        // A run ends where the mesh or sub-mesh changes or the fill is full.
        const uint32_t offset = fillOpen ? fillOffset : 0;
        // The whole fill is packed here, before its first run is drawn; later runs of the same
        // fill only move the base instance.
        if (!fillOpen)
        {
            const uint32_t n = std::min(m_MaxInstanceCount, instanceCount - runStart);
            PrepareConstantBuffers(device, n, fill.data.data(), fill.keys.data(), fill.sizes.data());
            InstancingFillJob job(*this, fill);
            // An index into the instance list, not into the records; the packer multiplies by
            // recordsPerInstance itself.
            job.data->firstInstance = runStart;
            job.data->instanceCount = n;
            job.data->nodes = nodes;
            job.data->records = records;
            job.data->layout = layout;
            job.data->material = context.material;
            job.Run(device, PackInstanceProperties, context.queue);
            fillOpen = true;
            fillSize = n;
            fillOffset = 0;
        }
        uint32_t runEnd = runStart + 1;
        const InstanceRecord& first = instanceRecord(runStart);
        const int32_t meshKey = nodes[first.NodeIndex()].meshKey;
        // The second test ends the run at the fill's edge even if the mesh goes on, because the
        // next instance is not in these buffers.
        while (runEnd < instanceCount && fillOffset + (runEnd - runStart) < fillSize)
        {
            const InstanceRecord& next = instanceRecord(runEnd);
            if (nodes[next.NodeIndex()].meshKey != meshKey || next.SubMesh() != first.SubMesh())
                break;
            ++runEnd;
        }
        // Compares with the instance just before, so a run split only by a full fill keeps the
        // mesh already set up, or stays skipped if that set-up failed. The test for 0 comes first
        // to keep runStart - 1 from wrapping.
        const bool meshChanged = runStart == 0 || nodes[instanceRecord(runStart - 1).NodeIndex()].meshKey != meshKey ||
                                 instanceRecord(runStart - 1).SubMesh() != first.SubMesh();
        if (meshChanged)
            meshReady = context.setup && context.setup(context.setupContext, nodes[first.NodeIndex()], first.SubMesh(), channelMask, mesh);
        const uint32_t runLength = runEnd - runStart;
        if (meshReady)
        {
            // Sent half above the whole number: offset 30 goes out as 30.5, which truncates to 30
            // and leaves room for rounding on either side.
            perDraw.SetFloat(baseInstanceID, float(offset) + 0.5f);
            device.SetInstanceProperties(perDraw);
            const DrawBuffersRange range = InstancedRange(mesh, runLength, offset);
            device.DrawBuffers(mesh.indexBuffer, mesh.indexSize, mesh.streams, mesh.strides, mesh.streamCount, &range, 1, mesh.declaration);
        }
        // Advances for skipped runs too. Their instances still occupy the buffers, and later runs
        // would otherwise read the wrong ones.
        fillOffset = offset + runLength;
        if (fillOffset >= fillSize)
            fillOpen = false;
        runStart = runEnd;
    }
    RestoreConstantBuffers(device);
}

namespace
{
// The block's values the pass reads as plain values, its buffers and
// integers, and a base instance of 0.
void FillExplicitDrawSheet(ShaderPropertySheet& sheet, const ShaderPropertySheet* block,
                           const dynamic_array<InstancingBatcher::PropertyKind>& kinds)
{
    // Without a block the sheet carries the base instance alone.
    if (block)
    {
        for (int32_t kind = kShaderPropertyFloat; kind <= kShaderPropertyMatrix; ++kind)
        {
            int32_t begin = 0;
            int32_t end = 0;
            block->GetKindRange(ShaderPropertyKind(kind), begin, end);
            for (int32_t i = begin; i < end; ++i)
            {
                const ShaderPropertyID id = block->GetPropertyName(i);
                auto found = std::lower_bound(kinds.begin(), kinds.end(), id.index,
                                              [](const InstancingBatcher::PropertyKind& k, int32_t n) { return k.name < n; });
                // Keeps only names of kind 3. Per-instance arrays reach the shader through the
                // packed buffers, and names the pass does not use are left out. The binary search
                // needs kinds sorted by name, as Initialize leaves them.
                if (found == kinds.end() || found->name != id.index || found->kind != 3)
                    continue;
                const uint32_t descriptor = block->GetPropertyDescriptor(i);
                // The descriptor holds the offset into this kind's value buffer and the element
                // count, so arrays are passed on at full length.
                sheet.SetArray(id, ShaderPropertyKind(kind), block->GetValueBuffer(ShaderPropertyKind(kind)) + (descriptor & kShaderPropertyOffsetMask),
                               int32_t((descriptor >> kShaderPropertyCountShift) & kShaderPropertyCountMask));
            }
        }
        int32_t begin = 0;
        int32_t end = 0;
        block->GetKindRange(kShaderPropertyBuffer, begin, end);
        for (int32_t i = begin; i < end; ++i)
        {
            uint32_t handle = 0;
            std::memcpy(&handle, block->GetValueBuffer(kShaderPropertyBuffer) + (block->GetPropertyDescriptor(i) & kShaderPropertyOffsetMask), 4);
            sheet.SetBuffer(block->GetPropertyName(i), handle);
        }
        for (size_t i = 0; i < block->GetIntCount(); ++i)
            sheet.SetInt(block->GetIntID(i), block->GetInt(i));
    }
    // Every fill of an explicit draw is drawn from its own first instance, which lets one sheet
    // serve them all.
    sheet.SetFloat(ShaderPropertyID{GetBaseInstanceIDProperty()}, 0.0f);
}
} // namespace

void InstancingBatcher::DrawMeshInstanced(GfxDevice& device, const InstancedDrawArgs& args, const SharedMeshData& mesh, int32_t subMesh,
                                          uint32_t channelMask, bool oddNegativeScale, const ShaderPropertySheet* material) const
{
    device.SetOddNegativeScale(oddNegativeScale);
    MeshDrawInfo info;
    // The mesh is set up once, as one sub-mesh serves every fill. Returning here comes before any
    // buffer is remapped.
    if (!HasLayout() || m_MaxInstanceCount == 0 || !Mesh::PrepareSubMeshDraw(mesh, device, subMesh, channelMask, info))
        return;
    uint32_t count = 0;
    // A negative count or a missing matrix list falls through to the block. If that has no
    // object-to-world matrix array either, count stays 0 and nothing is drawn.
    if (args.m_InstanceCount >= 0 && args.m_Matrices)
        count = uint32_t(args.m_InstanceCount);
    else if (args.m_Properties)
    {
        uint32_t descriptor = 0;
        if (args.m_Properties->FindPropertyDescriptor(ShaderPropertyID{GetInstancingBuiltin(kInstancingObjectToWorld).sourceNameID},
                                                      kShaderPropertyMatrix, descriptor))
            count = (descriptor >> kShaderPropertyCountShift) & kShaderPropertyCountMask;
    }
    if (count == 0)
        return;

    ShaderPropertySheet sheet(kMemTempAlloc);
    FillExplicitDrawSheet(sheet, args.m_Properties, m_PropertyKinds);
    device.SetInstanceProperties(sheet);

    InstancingFillBuffers fill(m_ConstantBuffers.size());
    // 1000 instances with a maximum of 511 make fills of 511 and 489. The maximum was found to be
    // nonzero above; with 0 this loop would not advance.
    for (uint32_t start = 0; start < count; start += m_MaxInstanceCount)
    {
        const uint32_t n = std::min(count - start, m_MaxInstanceCount);
        PrepareConstantBuffers(device, n, fill.data.data(), fill.keys.data(), fill.sizes.data());
        // Each fill needs a new job, since Run gives up the data of the last one.
        InstancingFillJob job(*this, fill);
        job.data->firstInstance = start;
        job.data->instanceCount = n;
        job.data->material = material;
        // The job reads the arrays through this pointer, so args must outlive it.
        job.data->args = &args;
        job.Run(device, PackArrayInstanceProperties, nullptr);
        const DrawBuffersRange range = InstancedRange(info, n, 0);
        device.DrawBuffers(info.indexBuffer, info.indexSize, info.streams, info.strides, info.streamCount, &range, 1, info.declaration);
    }
    RestoreConstantBuffers(device);
}

bool InstancingBatcher::UploadDefaultInstanceData(GfxDevice& device) const
{
    if (!m_UseFlexibleArraySize || !HasLayout() || m_MaxInstanceCount == 0)
        return false;
    RenderNode node;
    dynamic_array<InstanceRecord> records(kMemTempAlloc);
    uint32_t perInstance = 1;
    InstanceRecordLayout layout;
    // A record count of 0 is enough, because only the record indices are wanted and the returned
    // instance count is not used.
    GetInstanceRecordLayout(0, &perInstance, &layout.firstProbeRecord, &layout.occlusionRecord, &layout.firstLightmapRecord);
    layout.recordsPerInstance = perInstance;
    // Probe, occlusion and lightmap records are left at zero; the first record names node 0, the
    // default-constructed node above.
    records.resize_zeroed(perInstance);
    records[0] = InstanceRecord::ForNode(0, 0);
    const ShaderPropertySheet empty(kMemTempAlloc);
    InstancingFillBuffers fill(m_ConstantBuffers.size());
    // Sized for the maximum although one instance is packed, so that the buffers get the size of a
    // full fill.
    PrepareConstantBuffers(device, m_MaxInstanceCount, fill.data.data(), fill.keys.data(), fill.sizes.data());
    InstancingFillJob job(*this, fill);
    job.data->instanceCount = 1;
    job.data->nodes = &node;
    job.data->records = records.data();
    job.data->layout = layout;
    // Ordinary properties found neither in the node's block nor in this empty sheet are packed as
    // zeros.
    job.data->material = &empty;
    job.Run(device, PackInstanceProperties, nullptr);
    return true;
}
