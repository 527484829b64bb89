/*
 * Builds shader parameters in memory and records what instanced drawing asks of a device. Structs
 * go into constant buffers, the buffers into the parameters of a vertex stage, and
 * InitializeInstancing gives that stage to a batcher. The limits the batcher works under are
 * global, so a test computes them for a device type and holds them in a scope object. Drawing on
 * the recording device then fills its vectors in call order for the test to check.
 */
#pragma once
// Shader parameters with instancing buffers, and a null device that keeps
// what instanced drawing hands it, for the instancing tests.
#include <cstring>
#include <initializer_list>
#include <vector>
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

struct InstancingMemberSpec
{
    const char* name;
    int32_t type; // GpuProgramParameters::ValueType
    uint8_t rows;
    uint8_t columns;
    int32_t offset;
};

// Names are stored as property indices, so a test finds an entry again by passing the same text to
// PropertyIDFromName. The offset goes into the struct's index field.
inline GpuStructParameter MakeInstancingStruct(const char* name, int32_t arraySize, int32_t structSize,
                                               std::initializer_list<InstancingMemberSpec> members, int32_t offset = 0)
{
    GpuStructParameter sp;
    sp.name = PropertyIDFromName(name).index;
    sp.index = offset;
    sp.arraySize = arraySize;
    sp.structSize = structSize;
    // The order here is name, offset, type, rows, columns, while the spec puts the offset last.
    for (const InstancingMemberSpec& m : members)
        sp.members.push_back({PropertyIDFromName(m.name).index, m.offset, m.type, m.rows, m.columns});
    return sp;
}

// The size is taken as given and not worked out from the structs, so the caller keeps the two in
// step.
inline GpuConstantBuffer MakeInstancingBuffer(const char* name, int32_t size, std::initializer_list<GpuStructParameter> structs)
{
    GpuConstantBuffer cb;
    cb.name = PropertyIDFromName(name).index;
    cb.size = size;
    cb.kind = GpuProgramParameters::kConstantBufferInstancing;
    for (const GpuStructParameter& sp : structs)
        cb.structs.push_back(sp);
    return cb;
}

// The batcher of one vertex stage with these buffers.
inline void InitializeInstancing(InstancingBatcher& batcher, GpuProgramParameters& vertex)
{
    // Only the first slot, the vertex stage, is filled; null stands for a stage without
    // parameters.
    const GpuProgramParameters* stages[kInstancingStageCount] = {&vertex, nullptr, nullptr, nullptr, nullptr, nullptr};
    batcher.Initialize(stages);
}

// The globals of a device type whose caps allow 64 KiB buffers and 500 instances.
inline InstancingGlobals InstancingGlobalsFor(int32_t deviceType)
{
    // A local caps object, so the running device's caps are left alone.
    GraphicsCaps caps;
    caps.hasInstancing = true;
    caps.maxConstantBufferSize = 65536;
    caps.maxInstanceCount = 500;
    return ComputeInstancingGlobals(caps, deviceType);
}

// Globals as ComputeInstancingGlobals gives them for a device type, restored after.
class ScopedInstancingGlobals
{
public:
    // The initialiser list saves the old globals before the body replaces them.
    explicit ScopedInstancingGlobals(const InstancingGlobals& globals) : m_Previous(GetInstancingGlobals()) { SetInstancingGlobals(globals); }
    ~ScopedInstancingGlobals() { SetInstancingGlobals(m_Previous); }

private:
    InstancingGlobals m_Previous;
};

// The overrides do not call GfxDeviceNull's own versions, and nothing here empties the vectors
// between draws.
class InstancingRecordingDevice : public GfxDeviceNull
{
public:
    struct Upload
    {
        uint64_t key;
        std::vector<uint8_t> bytes;
    };
    struct Remap
    {
        std::vector<uint64_t> newKeys;
        uint32_t instanceCount;
    };

    void SetInstanceProperties(const ShaderPropertySheet& sheet) override
    {
        // Adds one entry per call, with -1 where the sheet lacks the property, so that indices
        // stay in step with the calls.
        const float* id = sheet.FindFloat(ShaderPropertyID{GetBaseInstanceIDProperty()});
        baseInstanceIDs.push_back(id ? *id : -1.0f);
    }
    void UpdateConstantBuffer(uint64_t key, const void* data, size_t size) override
    {
        // The bytes are copied, since the caller may reuse its memory after the call.
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        uploads.push_back({key, std::vector<uint8_t>(bytes, bytes + size)});
    }
    void RemapConstantBuffers(const uint64_t* /*oldKeys*/, const uint64_t* newKeys, int32_t count, uint32_t instanceCount) override
    {
        remaps.push_back({std::vector<uint64_t>(newKeys, newKeys + count), instanceCount});
    }
    void DrawBuffers(GfxBuffer*, uint32_t, GfxBuffer* const*, const int32_t*, int32_t, const DrawBuffersRange* ranges, int32_t rangeCount,
                     VertexDeclaration*) override
    {
        // Ranges are stored flat: a call with two and a call with one leave three entries.
        draws.insert(draws.end(), ranges, ranges + rangeCount);
    }

    std::vector<float> baseInstanceIDs;
    std::vector<Upload> uploads;
    std::vector<Remap> remaps;
    std::vector<DrawBuffersRange> draws;
};
