#pragma once
// The instancing layout of one shader pass, learnt from its programs'
// instancing constant buffers, and the drawing of instance lists with it:
// the list is split into draws that each fit the buffers, every fill is
// packed on a job worker and uploaded through the device.
#include <cstdint>
#include <cstring>
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
class SharedMeshData;
struct InstancedDrawArgs;
class GpuProgramParameters;
class RenderNodeQueue;
class ShaderPropertySheet;
struct MeshDrawInfo;
struct RenderNode;

constexpr int32_t kInstancingStageCount = 6;
// The last-property entry of a buffer without usable members.
constexpr uint32_t kNoLastProperty = 0xFFFFFFFFu;

// 16 bytes. An instance's first record names its node and sub-mesh; the
// light-probe, occlusion and lightmap records that follow hold float4s.
struct InstanceRecord
{
    float value[4] = {};

    static InstanceRecord ForNode(uint32_t nodeIndex, int32_t subMesh)
    {
        InstanceRecord record;
        std::memcpy(&record.value[0], &nodeIndex, 4);
        std::memcpy(&record.value[1], &subMesh, 4);
        return record;
    }
    uint32_t NodeIndex() const
    {
        uint32_t index = 0;
        std::memcpy(&index, &value[0], 4);
        return index;
    }
    int32_t SubMesh() const
    {
        int32_t subMesh = 0;
        std::memcpy(&subMesh, &value[1], 4);
        return subMesh;
    }
};
static_assert(sizeof(InstanceRecord) == 16);

struct InstanceRecordLayout
{
    uint32_t recordsPerInstance = 1;
    uint32_t firstProbeRecord = 0;
    uint32_t occlusionRecord = 0;
    uint32_t firstLightmapRecord = 0;
    // Built-in groups written member by member.
    uint32_t noMergeMask = 0;
};

// Prepares the mesh of a run for drawing; false skips the run and the ones
// that follow it up to the next successful set-up.
using InstancedMeshSetup = bool (*)(void* context, const RenderNode& node, int32_t subMesh, uint32_t channelMask, MeshDrawInfo& out);

struct InstancedDrawContext
{
    InstancedMeshSetup setup = nullptr;
    void* setupContext = nullptr;
    // The queue the nodes live in: it waits for the packing jobs.
    RenderNodeQueue* queue = nullptr;
    // Values a node's property block lacks (may be null).
    const ShaderPropertySheet* material = nullptr;
};

class InstancingBatcher
{
public:
    InstancingBatcher();

    // Builds the layout from the parameters of the pass's six stages (null
    // for absent stages).
    void Initialize(const GpuProgramParameters* const stages[kInstancingStageCount]);
    // Whether renderers carrying this property block can be drawn instanced.
    bool IsPropertyBlockCompatible(const ShaderPropertySheet& block) const;
    bool HasLayout() const { return m_MaxInstanceCount != 0xFFFFFFFFu; }

    // The instance count of recordCount records; the layout's record indices
    // go to the outputs that are not null.
    uint32_t GetInstanceRecordLayout(uint32_t recordCount, uint32_t* recordsPerInstance, uint32_t* firstProbe, uint32_t* occlusion,
                                     uint32_t* firstLightmap) const;

    // Sizes the buffers for n instances (with flexible sizing, remapping the
    // device's buffers) and has the device allocate them. The outputs hold
    // one entry per buffer; the result is the device's instance count.
    uint32_t PrepareConstantBuffers(GfxDevice& device, uint32_t n, void** data, uint64_t* keys, uint64_t* sizes) const;
    // Gives the buffers their declared sizes again after a batch.
    void RestoreConstantBuffers(GfxDevice& device) const;

    // Draws the instances of the records (node and sub-mesh first in each
    // instance's run of records).
    void RenderInstances(GfxDevice& device, const RenderNode* nodes, const InstanceRecord* records, uint32_t recordCount,
                         uint32_t channelMask, const InstancedDrawContext& context) const;

    // An explicit instanced draw of one sub-mesh: the count is the args'
    // when they carry a matrix list, else the length of the block's
    // "quarn_ObjectToWorldArray". Values the pass reads as plain values go
    // to the device from the block, the per-instance ones are packed from
    // the block's arrays in fills of at most GetMaxInstanceCount().
    void DrawMeshInstanced(GfxDevice& device, const InstancedDrawArgs& args, const SharedMeshData& mesh, int32_t subMesh,
                           uint32_t channelMask, bool oddNegativeScale, const ShaderPropertySheet* material) const;

    // Warms up a shader variant: with flexible sizing, sizes the buffers for
    // GetMaxInstanceCount() instances, packs one default instance and
    // uploads; false (nothing done) without flexible sizing.
    bool UploadDefaultInstanceData(GfxDevice& device) const;

    uint32_t GetMaxInstanceCount() const { return m_MaxInstanceCount; }
    bool UsesFlexibleArraySize() const { return m_UseFlexibleArraySize; }
    uint32_t GetBuiltinMask() const { return m_BuiltinMask; }
    uint32_t GetContiguousGroups() const { return m_ContiguousGroups; }
    const dynamic_array<InstancedProperty>& GetProperties() const { return m_Props; }
    const dynamic_array<uint64_t>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const dynamic_array<uint32_t>& GetLastProperties() const { return m_LastProperty; }

    struct PropertyKind
    {
        int32_t name;
        uint32_t kind;
    };
    // Every name the pass's programs use, sorted: 0 scalar, 1 vector, 2
    // matrix per instance; 3 not per instance.
    const dynamic_array<PropertyKind>& GetPropertyKinds() const { return m_PropertyKinds; }

private:
    void AddMember(uint8_t buffer, int32_t memberName, int32_t memberType, int32_t rows, int32_t columns, int32_t offset,
                   int32_t structSize);
    void FindContiguousGroups();
    uint32_t BufferBytes(uint32_t buffer, uint32_t n) const;

    bool m_UseFlexibleArraySize = false;
    uint32_t m_MaxInstanceCount = 0xFFFFFFFFu;
    uint32_t m_BuiltinMask = 0;
    dynamic_array<PropertyKind> m_PropertyKinds;
    dynamic_array<uint64_t> m_ConstantBuffers;
    dynamic_array<uint32_t> m_LastProperty;
    dynamic_array<InstancedProperty> m_Props;
    uint32_t m_ContiguousGroups = 0;
};

// A float truncated toward zero, saturated at the int range; NaN gives 0.
int32_t InstancedFloatToInt(float value);
