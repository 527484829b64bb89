#include "Runtime/GfxDevice/InstancingPacking.h"
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Math/Simd/AffineInverseSimd.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/InstancingPackingMatrices.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace
{
constexpr const char* kInstancingPackingFile = "Runtime/GfxDevice/InstancingPacking";
// 1/65535 to float precision: a 16-bit LOD fade value to 0..1.
constexpr uint32_t kLODFadeScaleBits = 0x37800080u;

void WarnPacking(const core::string& message, int32_t instanceID, int line)
{
    LogEntry entry = MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, kInstancingPackingFile, line);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}

// Fixed-size copies for the common widths: a variable-size copy of a few
// bytes costs more than the packing around it.
inline void CopyFloats(uint8_t* destination, const float* values, uint32_t count)
{
    switch (count)
    {
    case 1:
        std::memcpy(destination, values, 4);
        break;
    case 2:
        std::memcpy(destination, values, 8);
        break;
    case 4:
        std::memcpy(destination, values, 16);
        break;
    case 16:
        std::memcpy(destination, values, 64);
        break;
    default:
        std::memcpy(destination, values, count * 4);
        break;
    }
}

// Writes count floats as the property's element type.
inline void WriteElements(uint8_t* destination, uint8_t type, const float* values, uint32_t count)
{
    switch (type & kInstancedTypeMask)
    {
    case kInstancedHalf:
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint16_t half = FloatToHalf(values[i]);
            std::memcpy(destination + i * 2, &half, 2);
        }
        break;
    case kInstancedInt:
        for (uint32_t i = 0; i < count; ++i)
        {
            const int32_t value = InstancedFloatToInt(values[i]);
            std::memcpy(destination + i * 4, &value, 4);
        }
        break;
    default:
        CopyFloats(destination, values, count);
        break;
    }
}

bool IsHalfAllowedForBuiltin(uint8_t builtin)
{
    return builtin >= kInstancingSpriteFlip && builtin <= kInstancingProbesOcclusion;
}

// Whether the declared type of a built-in is one the engine can write.
bool IsBuiltinHandled(const InstancedProperty& p)
{
    const uint8_t base = p.type & kInstancedTypeMask;
    if (p.components != GetInstancingBuiltin(p.builtin).components || base == kInstancedInt)
        return false;
    return base == kInstancedFloat || IsHalfAllowedForBuiltin(p.builtin);
}

bool IsOrdinarySupported(const InstancedProperty& p)
{
    if ((p.type & kInstancedTypeMask) == kInstancedInt)
        return p.components >= 1 && p.components <= 4;
    switch (p.components)
    {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 8:
    case 12:
    case 16:
        return true;
    default:
        return false;
    }
}

// An ordinary property's value from a sheet; false when the sheet lacks it.
bool ReadSheetValue(const ShaderPropertySheet* sheet, const InstancedProperty& p, float* out)
{
    if (!sheet)
        return false;
    const ShaderPropertyID id{p.name};
    if (p.type & kInstancedMatrix)
    {
        const Matrix4x4f* m = sheet->FindMatrix(id);
        if (m)
            std::memcpy(out, m->m_Data, p.components * 4);
        return m != nullptr;
    }
    if (p.type & kInstancedVector)
    {
        const Vector4f* v = sheet->FindVector(id);
        if (v)
        {
            const float values[4] = {v->x, v->y, v->z, v->w};
            std::memcpy(out, values, p.components * 4);
        }
        return v != nullptr;
    }
    const float* f = sheet->FindFloat(id);
    if (f)
        out[0] = *f;
    return f != nullptr;
}

// An ordinary property's value as last read, kept while the block stays the same.
struct OrdinaryValue
{
    const ShaderPropertySheet* block = nullptr;
    bool read = false;
    float values[16] = {};
};

// One property as the job writes it, or a float world matrix and its
// inverse together (property null; either matrix may be absent).
struct PackStep
{
    const InstancedProperty* property = nullptr;
    const InstancedProperty* objectToWorld = nullptr;
    const InstancedProperty* worldToObject = nullptr;
    OrdinaryValue ordinary;
};

// Instances written a run at a time when the properties' writes are disjoint.
constexpr uint32_t kPackRunInstances = 64;

// Matrices copied out of the nodes before they are inverted, per run.
constexpr uint32_t kStagedMatrices = 64;

// Copies count world matrices, the first record at records and the rest
// recordStep apart, to staged (16 floats each) and to toWorld + i * stride
// where either is not null.
void StageMatrices(const RenderNode* nodes, const InstanceRecord* records, size_t recordStep, uint32_t count, float* staged,
                   uint8_t* toWorld, size_t stride, const ShaderPropertySheet** blocks)
{
    for (uint32_t i = 0; i < count; ++i, records += recordStep)
    {
        const RenderNode& node = nodes[records->NodeIndex()];
        const float* world = node.worldMatrix.m_Data;
        if (blocks)
            blocks[i] = node.GetPropertyBlock(records->SubMesh());
        if (staged)
            std::memcpy(staged + 16 * i, world, 64);
        if (toWorld)
            std::memcpy(toWorld + i * stride, world, 64);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// StageMatrices in two 32-byte halves.
__attribute__((target("avx"))) void StageMatricesAvx(const RenderNode* nodes, const InstanceRecord* records, size_t recordStep, uint32_t count,
                                                     float* staged, uint8_t* toWorld, size_t stride, const ShaderPropertySheet** blocks)
{
    // The usual run (matrices to their target, blocks wanted, nothing
    // staged) in a loop without tests: measured 2-4% faster.
    if (!staged && toWorld && blocks)
    {
        for (uint32_t i = 0; i < count; ++i, records += recordStep, toWorld += stride)
        {
            const RenderNode& node = nodes[records->NodeIndex()];
            const float* world = node.worldMatrix.m_Data;
            blocks[i] = node.GetPropertyBlock(records->SubMesh());
            const __m256 low = _mm256_loadu_ps(world);
            const __m256 high = _mm256_loadu_ps(world + 8);
            _mm256_storeu_ps(reinterpret_cast<float*>(toWorld), low);
            _mm256_storeu_ps(reinterpret_cast<float*>(toWorld + 32), high);
        }
        return;
    }
    for (uint32_t i = 0; i < count; ++i, records += recordStep)
    {
        const RenderNode& node = nodes[records->NodeIndex()];
        const float* world = node.worldMatrix.m_Data;
        if (blocks)
            blocks[i] = node.GetPropertyBlock(records->SubMesh());
        const __m256 low = _mm256_loadu_ps(world);
        const __m256 high = _mm256_loadu_ps(world + 8);
        if (staged)
        {
            _mm256_store_ps(staged + 16 * i, low);
            _mm256_store_ps(staged + 16 * i + 8, high);
        }
        if (toWorld)
        {
            _mm256_storeu_ps(reinterpret_cast<float*>(toWorld + i * stride), low);
            _mm256_storeu_ps(reinterpret_cast<float*>(toWorld + i * stride + 32), high);
        }
    }
}
#endif

struct InstancePacker
{
    const InstancingPackJobData& job;

    uint8_t* Destination(const InstancedProperty& p, uint32_t k) const { return job.buffers[p.buffer] + p.offset + size_t(k) * p.stride; }

    const InstanceRecord& Record(uint32_t instance, uint32_t index) const
    {
        return job.records[size_t(instance) * job.layout.recordsPerInstance + index];
    }

    // The built-in's value for one instance: components floats into out.
    void BuiltinValue(uint8_t builtin, uint32_t instance, float* out) const
    {
        const InstanceRecord& first = Record(instance, 0);
        const RenderNode& node = job.nodes[first.NodeIndex()];
        switch (builtin)
        {
        case kInstancingRenderingLayer:
            std::memcpy(out, &node.renderingLayerMask, 4);
            break;
        case kInstancingLODFade:
        {
            const float scale = std::bit_cast<float>(kLODFadeScaleBits);
            const float sign = node.lodFadeMode == 3 ? -1.0f : 1.0f;
            out[0] = sign * (float(node.lodFade) * scale);
            out[1] = sign * (float(node.lodFade & 0xF000) * scale);
            break;
        }
        case kInstancingSpriteFlip:
            out[0] = 1.0f - 2.0f * float(node.rendererData.spriteFlip[0]);
            out[1] = 1.0f - 2.0f * float(node.rendererData.spriteFlip[1]);
            break;
        case kInstancingSpriteColor:
            std::memcpy(out, node.rendererData.spriteColor, 16);
            break;
        case kInstancingProbesOcclusion:
            std::memcpy(out, Record(instance, job.layout.occlusionRecord).value, 16);
            break;
        case kInstancingLightmapST:
        case kInstancingDynamicLightmapST:
            std::memcpy(out, Record(instance, job.layout.firstLightmapRecord + (builtin - kInstancingLightmapST)).value, 16);
            break;
        case kInstancingObjectToWorld:
            std::memcpy(out, node.worldMatrix.m_Data, 64);
            break;
        case kInstancingWorldToObject:
        {
            Matrix4x4f inverse;
            InvertAffineMatrixSimd(node.worldMatrix, inverse);
            std::memcpy(out, inverse.m_Data, 64);
            break;
        }
        default: // light-probe coefficients
            std::memcpy(out, Record(instance, job.layout.firstProbeRecord + (builtin - kInstancingSHAr)).value, 16);
            break;
        }
    }

    // Whether no byte one property writes for any instance is written by
    // another: each buffer's properties (sorted by offset) share one stride
    // and fit one after the other within it, and no two buffers are one.
    bool PropertiesAreDisjoint() const
    {
        const size_t count = job.props.size();
        for (size_t first = 0, end = 0; first < count; first = end)
        {
            const InstancedProperty& head = job.props[first];
            if (head.stride == 0 || head.buffer >= job.buffers.size())
                return false;
            for (end = first + 1; end < count && job.props[end].buffer == head.buffer; ++end)
            {
                const InstancedProperty& previous = job.props[end - 1];
                const InstancedProperty& p = job.props[end];
                if (p.stride != head.stride || previous.offset + GetInstancedPropertyBytes(previous) > p.offset)
                    return false;
            }
            const InstancedProperty& last = job.props[end - 1];
            if (last.offset + GetInstancedPropertyBytes(last) > size_t(head.offset) + head.stride)
                return false;
            if (end < count && job.props[end].buffer < head.buffer)
                return false;
        }
        for (size_t a = 0; a < job.buffers.size(); ++a)
            for (size_t b = a + 1; b < job.buffers.size(); ++b)
                if (job.buffers[a] == job.buffers[b])
                    return false;
        return true;
    }

    InstanceMatrixTarget MatrixTarget(const InstancedProperty* p, uint32_t begin) const
    {
        if (!p)
            return {};
        return {Destination(*p, begin), p->stride};
    }

    // With blocks, also instance k's property block to blocks[k - begin].
    void PackMatrices(const PackStep& step, uint32_t begin, uint32_t end, const ShaderPropertySheet** blocks = nullptr) const
    {
        PackInstanceWorldMatrices(job.nodes, &Record(job.firstInstance + begin, 0), job.layout.recordsPerInstance, end - begin,
                                  MatrixTarget(step.objectToWorld, begin), MatrixTarget(step.worldToObject, begin), blocks);
    }

    void PackBuiltin(const InstancedProperty& p, uint32_t begin, uint32_t end) const
    {
        float values[16] = {};
        for (uint32_t k = begin; k < end; ++k)
        {
            BuiltinValue(p.builtin, job.firstInstance + k, values);
            WriteElements(Destination(p, k), p.type, values, p.components);
        }
    }

    // The property block of each instance from begin to end (at most a run).
    void GatherBlocks(uint32_t begin, uint32_t end, const ShaderPropertySheet** blocks) const
    {
        const InstanceRecord* record = &Record(job.firstInstance + begin, 0);
        const size_t recordStep = job.layout.recordsPerInstance;
        for (uint32_t k = begin; k < end; ++k, record += recordStep)
            blocks[k - begin] = job.nodes[record->NodeIndex()].GetPropertyBlock(record->SubMesh());
    }

    // Writes instances begin to end (at most a run) of an ordinary property,
    // blocks[k - begin] being instance k's property block.
    void PackOrdinaryRun(const InstancedProperty& p, OrdinaryValue& value, uint32_t begin, uint32_t end,
                         const ShaderPropertySheet* const* blocks) const
    {
        // Kept in locals while writing: the writes could alias value and p.
        const uint8_t type = p.type;
        const uint8_t components = p.components;
        const size_t stride = p.stride;
        uint8_t* destination = Destination(p, begin);
        const uint32_t n = end - begin;
        // Most runs draw every instance with one block (often none): the
        // value read last is then written to each instance without a look.
        if (value.read && (type & kInstancedTypeMask) == kInstancedFloat)
        {
            const ShaderPropertySheet* const block = value.block;
            uint32_t same = 0;
            while (same < n && blocks[same] == block)
                ++same;
            if (same == n)
            {
                float values[16];
                std::memcpy(values, value.values, sizeof(values));
                if (components == 4)
                {
                    uint8_t bytes[16];
                    std::memcpy(bytes, values, 16);
                    for (uint32_t k = 0; k < n; ++k, destination += stride)
                        std::memcpy(destination, bytes, 16);
                }
                else
                    for (uint32_t k = 0; k < n; ++k, destination += stride)
                        CopyFloats(destination, values, components);
                return;
            }
        }
        float values[16];
        std::memcpy(values, value.values, sizeof(values));
        const ShaderPropertySheet* lastBlock = value.block;
        bool read = value.read;
        const bool isFloat = (type & kInstancedTypeMask) == kInstancedFloat;
        const ShaderPropertySheet* const material = job.material;
        for (uint32_t k = 0; k < n; ++k, destination += stride)
        {
            // The value is read again only when the block changes between instances.
            if (!read || blocks[k] != lastBlock)
            {
                std::memset(values, 0, sizeof(values));
                if (!ReadSheetValue(blocks[k], p, values) && !ReadSheetValue(material, p, values))
                    std::memset(values, 0, sizeof(values));
                lastBlock = blocks[k];
                read = true;
            }
            if (isFloat)
                CopyFloats(destination, values, components);
            else
                WriteElements(destination, type, values, components);
        }
        std::memcpy(value.values, values, sizeof(values));
        value.block = lastBlock;
        value.read = read;
    }

    void PackOrdinary(const InstancedProperty& p, OrdinaryValue& value, uint32_t begin, uint32_t end) const
    {
        // The blocks of a run are looked up first, in a loop of loads alone:
        // the nodes' lines then arrive together rather than one per write.
        const ShaderPropertySheet* blocks[kPackRunInstances];
        for (uint32_t runBegin = begin; runBegin < end; runBegin += kPackRunInstances)
        {
            const uint32_t runEnd = end - runBegin > kPackRunInstances ? runBegin + kPackRunInstances : end;
            GatherBlocks(runBegin, runEnd, blocks);
            PackOrdinaryRun(p, value, runBegin, runEnd, blocks);
        }
    }

    void PackStepRange(PackStep& step, uint32_t begin, uint32_t end) const
    {
        if (!step.property)
            PackMatrices(step, begin, end);
        else if (step.property->builtin == kInstancingNotBuiltin)
            PackOrdinary(*step.property, step.ordinary, begin, end);
        else
            PackBuiltin(*step.property, begin, end);
    }

    // The steps that write the packable properties, in order, warning of the others.
    void GatherSteps(bool pairMatrices, dynamic_array<PackStep>& steps) const
    {
        const RenderNode& firstNode = job.nodes[Record(job.firstInstance, 0).NodeIndex()];
        bool spriteWarned = false;
        size_t matrixStep = SIZE_MAX;
        for (const InstancedProperty& p : job.props)
        {
            if (!IsInstancedPropertyPackable(p))
                continue;
            if ((p.builtin == kInstancingSpriteFlip || p.builtin == kInstancingSpriteColor) && !firstNode.IsSpriteRenderer())
            {
                if (!spriteWarned)
                    WarnPacking("Instancing: Use SpriteColor or SpriteFlip for renderers that are not sprite renderers. Values are undefined.",
                                firstNode.rendererInstanceID, __LINE__);
                spriteWarned = true;
                continue;
            }
            PackStep step;
            // The matrices as floats are the bulk of most layouts: straight
            // copies and inverses, both from one read of each world matrix.
            const bool isFloat = (p.type & kInstancedTypeMask) == kInstancedFloat;
            if (isFloat && (p.builtin == kInstancingObjectToWorld || p.builtin == kInstancingWorldToObject))
            {
                const bool inverse = p.builtin == kInstancingWorldToObject;
                if (pairMatrices && matrixStep != SIZE_MAX)
                {
                    const InstancedProperty*& slot = inverse ? steps[matrixStep].worldToObject : steps[matrixStep].objectToWorld;
                    if (!slot)
                    {
                        slot = &p;
                        continue;
                    }
                }
                (inverse ? step.worldToObject : step.objectToWorld) = &p;
                matrixStep = steps.size();
            }
            else
                step.property = &p;
            // Members of a contiguous group sit back to back, so writing
            // each at its own place fills the group's block.
            steps.push_back(step);
        }
    }

    void Pack() const
    {
        if (job.instanceCount == 0)
            return;
        // Properties whose writes never meet are written a run of instances
        // at a time: the run's nodes and buffer lines stay in cache while
        // every property is written. Otherwise each property in turn over all
        // instances, so overlapping writes end as the layout orders them.
        const bool disjoint = PropertiesAreDisjoint();
        dynamic_array<PackStep> steps(kMemTempJobAlloc);
        steps.reserve(job.props.size());
        GatherSteps(disjoint, steps);
        const uint32_t count = job.instanceCount;
        if (!disjoint)
        {
            for (PackStep& step : steps)
                PackStepRange(step, 0, count);
            return;
        }
        bool needsBlocks = false;
        for (const PackStep& step : steps)
            needsBlocks |= step.property && step.property->builtin == kInstancingNotBuiltin;
        const ShaderPropertySheet* blocks[kPackRunInstances];
        for (uint32_t begin = 0; begin < count; begin += kPackRunInstances)
        {
            const uint32_t end = count - begin > kPackRunInstances ? begin + kPackRunInstances : count;
            // The first matrix step looks up the blocks too: one pass over
            // the nodes reads each node's matrix and block together.
            bool gathered = !needsBlocks;
            for (PackStep& step : steps)
                if (!step.property)
                {
                    PackMatrices(step, begin, end, gathered ? nullptr : blocks);
                    gathered = true;
                }
            if (!gathered)
                GatherBlocks(begin, end, blocks);
            for (PackStep& step : steps)
            {
                if (!step.property)
                    continue;
                if (step.property->builtin == kInstancingNotBuiltin)
                    PackOrdinaryRun(*step.property, step.ordinary, begin, end, blocks);
                else
                    PackBuiltin(*step.property, begin, end);
            }
        }
    }
};
} // namespace

bool IsInstancedPropertyPackable(const InstancedProperty& p)
{
    if (p.builtin == kInstancingNotBuiltin ? IsOrdinarySupported(p) : IsBuiltinHandled(p))
        return true;
    const char* name = PropertyNameFromID(ShaderPropertyID{p.name});
    if (p.builtin == kInstancingNotBuiltin)
        WarnPacking(Format("Instancing: Ignore property '%s' because the data type is not supported. Values are undefined.", name), -1,
                    __LINE__);
    else
        WarnPacking(Format("Instancing: Unhandled property '%s'. Values are undefined.", name), -1, __LINE__);
    return false;
}

void WriteInstancedElements(uint8_t* destination, uint8_t type, const float* values, uint32_t count)
{
    WriteElements(destination, type, values, count);
}

InstancingPackJobData* CreateInstancingPackJobData()
{
    void* memory = AllocateMemory(sizeof(InstancingPackJobData), alignof(InstancingPackJobData), kMemTempJobAlloc, 0,
                                  kInstancingPackingFile, __LINE__);
    return new (memory) InstancingPackJobData();
}

void ReleaseInstancingPackJobData(InstancingPackJobData* data)
{
    if (data->references.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    data->~InstancingPackJobData();
    FreeMemory(data, kMemTempJobAlloc);
}

void PackInstanceWorldMatrices(const RenderNode* nodes, const InstanceRecord* records, size_t recordStep, uint32_t count,
                               InstanceMatrixTarget objectToWorld, InstanceMatrixTarget worldToObject, const ShaderPropertySheet** blocks)
{
    // A run's matrices are first copied out of the nodes (to their target,
    // or to a stage without one), then inverted from the copies: the reads
    // of the nodes, which miss the cache, are not held up behind the
    // divisions. Where the target holds each matrix whole, the inverses
    // read it back from there and the stage's stores are saved.
    alignas(32) float staged[kStagedMatrices * 16];
    const bool fromTarget = objectToWorld.destination && objectToWorld.stride >= 64;
    float* const stage = worldToObject.destination && !fromTarget ? staged : nullptr;
#if defined(__x86_64__) && defined(__GNUC__)
    const bool hasAvx = InstanceMatricesHaveEightLanes();
#endif
    for (uint32_t begin = 0; begin < count; begin += kStagedMatrices)
    {
        const uint32_t run = count - begin < kStagedMatrices ? count - begin : kStagedMatrices;
        const InstanceRecord* record = records + begin * recordStep;
        uint8_t* toWorld = objectToWorld.destination ? objectToWorld.destination + begin * objectToWorld.stride : nullptr;
#if defined(__x86_64__) && defined(__GNUC__)
        if (hasAvx)
            StageMatricesAvx(nodes, record, recordStep, run, stage, toWorld, objectToWorld.stride, blocks ? blocks + begin : nullptr);
        else
#endif
            StageMatrices(nodes, record, recordStep, run, stage, toWorld, objectToWorld.stride, blocks ? blocks + begin : nullptr);
        if (!worldToObject.destination)
            continue;
        uint8_t* const toObject = worldToObject.destination + begin * worldToObject.stride;
        if (fromTarget)
            InvertInstanceMatrices(toWorld, objectToWorld.stride, run, toObject, worldToObject.stride);
        else
            InvertInstanceMatrices(reinterpret_cast<const uint8_t*>(staged), 64, run, toObject, worldToObject.stride);
    }
}

void PackInstanceProperties(void* jobData)
{
    InstancingPackJobData* data = static_cast<InstancingPackJobData*>(jobData);
    InstancePacker{*data}.Pack();
    ReleaseInstancingPackJobData(data);
}

int32_t InstancedFloatToInt(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}
