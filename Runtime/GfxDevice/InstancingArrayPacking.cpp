// Filling instancing buffers for an explicit instanced draw: per-instance
// values come from arrays of the draw's property block, the transforms from
// its matrix list, light probes and occlusion from the draw's samples when
// it gives them.
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/InstancedDrawArgs.h"
#include "Runtime/GfxDevice/InstancingPacking.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Simd/AffineInverseSimd.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
// The matrix bit is tested before the vector bit, and a type with neither is read as a single
// float.
ShaderPropertyKind KindOfInstancedProperty(const InstancedProperty& p)
{
    return (p.type & kInstancedMatrix) ? kShaderPropertyMatrix : (p.type & kInstancedVector) ? kShaderPropertyVector : kShaderPropertyFloat;
}

uint32_t ElementFloats(ShaderPropertyKind kind)
{
    return kind == kShaderPropertyMatrix ? 16 : kind == kShaderPropertyVector ? 4 : 1;
}

// A property-block array: its first element and length (0 when absent).
struct BlockArray
{
    const float* values = nullptr;
    uint32_t count = 0;
    uint32_t stride = 1;

    static BlockArray Find(const ShaderPropertySheet* block, int32_t name, ShaderPropertyKind kind)
    {
        BlockArray array;
        uint32_t descriptor = 0;
        if (!block || !block->FindPropertyDescriptor(ShaderPropertyID{name}, kind, descriptor))
            return array;
        // The descriptor packs two numbers: the masked offset locates the first value in the
        // buffer for this kind, and the shifted bits give the element count. The result points
        // into the block's own storage, so it holds only while that storage stays in place.
        array.values = reinterpret_cast<const float*>(block->GetValueBuffer(kind) + (descriptor & kShaderPropertyOffsetMask));
        array.count = (descriptor >> kShaderPropertyCountShift) & kShaderPropertyCountMask;
        array.stride = ElementFloats(kind);
        return array;
    }
    // The stride counts floats, so element 2 of a vector array starts 8 floats in. Null past the
    // end is what sends callers to their fallback.
    const float* At(uint32_t k) const { return k < count ? values + size_t(k) * stride : nullptr; }
};

// Packs one job's range of instances, property by property. Sources are indexed by the instance's
// number in the whole draw and destinations by its position in the job: with firstInstance 100,
// step 3 reads element 103 and writes slot 3.
struct ArrayPacker
{
    const InstancingPackJobData& job;

    uint8_t* Destination(const InstancedProperty& p, uint32_t k) const { return job.buffers[p.buffer] + p.offset + size_t(k) * p.stride; }

    // The matrix of instance i from the draw's list (zeros past it), or from
    // the block's array when the draw has no list.
    void InstanceMatrix(uint32_t i, float* out) const
    {
        std::memset(out, 0, 64);
        // A draw with its own list never falls back to the block's array, even when the list is
        // too short; those instances keep the zeros set above.
        if (job.args->m_Matrices)
        {
            if (i < job.args->m_MatrixCount)
                std::memcpy(out, job.args->m_Matrices[i].m_Data, 64);
            return;
        }
        const BlockArray list = BlockArray::Find(job.args->m_Properties, GetInstancingBuiltin(kInstancingObjectToWorld).sourceNameID,
                                                 kShaderPropertyMatrix);
        if (const float* m = list.At(i))
            std::memcpy(out, m, 64);
    }

    // A sample the draw gives for every instance (null when it gives none).
    const float* DrawSample(uint8_t builtin) const
    {
        const InstancedDrawArgs& args = *job.args;
        // The builtin's distance from the first of its group is the index into the sample array,
        // so the builtin values must stay consecutive and in the same order as the stored vectors.
        if (builtin >= kInstancingSHAr && builtin < kInstancingSHBr && (args.m_Given & kInstancedDrawGivenSHA))
            return &args.m_SHA[builtin - kInstancingSHAr].x;
        if (builtin >= kInstancingSHBr && builtin <= kInstancingSHC && (args.m_Given & kInstancedDrawGivenSHB))
            return &args.m_SHB[builtin - kInstancingSHBr].x;
        if (builtin == kInstancingProbesOcclusion && (args.m_Given & kInstancedDrawGivenOcclusion))
            return &args.m_Occlusion.x;
        return nullptr;
    }

    void PackMatrices(const InstancedProperty& p) const
    {
        float m[16];
        for (uint32_t k = 0; k < job.instanceCount; ++k)
        {
            InstanceMatrix(job.firstInstance + k, m);
            // The inverse is computed from the same matrix that object-to-world uses, so the two
            // cannot disagree. The affine routine is meant for transforms without a projective
            // part.
            if (p.builtin == kInstancingWorldToObject)
            {
                Matrix4x4f world;
                std::memcpy(world.m_Data, m, 64);
                Matrix4x4f inverse;
                InvertAffineMatrixSimd(world, inverse);
                std::memcpy(m, inverse.m_Data, 64);
            }
            WriteInstancedElements(Destination(p, k), p.type, m, 16);
        }
    }

    void PackFromArrays(const InstancedProperty& p) const
    {
        const ShaderPropertyKind kind = KindOfInstancedProperty(p);
        const BlockArray array = BlockArray::Find(job.args->m_Properties, p.name, kind);
        const float* sample = p.builtin != kInstancingNotBuiltin ? DrawSample(p.builtin) : nullptr;
        // Past the array: the material's value, else zeros (ones for occlusion).
        float fallback[16] = {};
        if (p.builtin == kInstancingProbesOcclusion)
            std::fill(fallback, fallback + 16, 1.0f);
        // The material's first element replaces the whole default, including the ones set for
        // occlusion.
        if (const float* material = BlockArray::Find(job.material, p.name, kind).At(0))
            std::memcpy(fallback, material, ElementFloats(kind) * 4);
        // quarn_SHC from arrays takes the named channel of each occlusion value as w.
        BlockArray occlusion;
        // Skipped when the draw gives its own sample, since that sample's w is already final, and
        // when the channel is outside 0-3, which would index past the vector.
        if (p.builtin == kInstancingSHC && !sample && job.args->m_OcclusionChannel >= 0 && job.args->m_OcclusionChannel < 4)
            occlusion = BlockArray::Find(job.args->m_Properties, GetInstancingBuiltin(kInstancingProbesOcclusion).sourceNameID,
                                         kShaderPropertyVector);
        float values[16];
        for (uint32_t k = 0; k < job.instanceCount; ++k)
        {
            const uint32_t i = job.firstInstance + k;
            // The draw's sample wins over the array, and the fallback serves only instances that
            // have neither.
            const float* source = sample ? sample : array.At(i);
            std::memcpy(values, source ? source : fallback, ElementFloats(kind) * 4);
            if (occlusion.count)
                if (const float* o = occlusion.At(i))
                    values[3] = o[job.args->m_OcclusionChannel];
            WriteInstancedElements(Destination(p, k), p.type, values, p.components);
        }
    }

    void Pack() const
    {
        for (const InstancedProperty& p : job.props)
        {
            // A property skipped here leaves its bytes in the instancing buffer unwritten by this
            // job.
            if (!IsInstancedPropertyPackable(p))
                continue;
            // Both transforms take a separate path because they may come from the draw's matrix
            // list, which the array path never reads.
            if (p.builtin == kInstancingObjectToWorld || p.builtin == kInstancingWorldToObject)
                PackMatrices(p);
            else
                PackFromArrays(p);
        }
    }
};
} // namespace

// Job entry point, receiving its InstancingPackJobData as an untyped pointer. The data is released
// on every path, even when there are no arguments or no instances to pack, and this must come last
// because packing reads through it.
void PackArrayInstanceProperties(void* jobData)
{
    InstancingPackJobData* data = static_cast<InstancingPackJobData*>(jobData);
    if (data->args && data->instanceCount)
        ArrayPacker{*data}.Pack();
    ReleaseInstancingPackJobData(data);
}
