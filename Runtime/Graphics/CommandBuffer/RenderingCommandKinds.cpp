/*
 * Holds one table row per command kind, from which the name, alignment, record size and async
 * queries are all answered. Sizes and alignments are taken from the record structs at compile
 * time, so they follow any change to a struct. The query functions check the code first and have a
 * fallback for unknown ones, while the exported layout table is a reduced copy for callers that
 * have already checked it.
 */
#include "Runtime/Graphics/CommandBuffer/RenderingCommandKinds.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandRecords.h"

namespace
{
struct RenderingCommandKindInfo
{
    const char* name;
    uint8_t alignment;
    bool async;
    uint32_t recordSize;
};

// Deriving both values from the struct keeps reader and writer in step. IssuePluginEventRecord,
// for instance, has 8 + 4 bytes of fields but is padded to 16 with alignment 8, and the stream
// must advance by 16.
template <class Record>
constexpr RenderingCommandKindInfo Kind(const char* name, bool async)
{
    return RenderingCommandKindInfo{name, uint8_t(alignof(Record)), async, uint32_t(sizeof(Record))};
}

// Size 0 means nothing follows the command code. The alignment is still 4 rather than 0, because
// AlignRenderingCommandOffset needs a power of two.
constexpr RenderingCommandKindInfo NoRecord(const char* name, bool async)
{
    return RenderingCommandKindInfo{name, 4, async, 0};
}

// Rows are matched to RenderingCommandKind by position alone, so a new kind needs its row at the
// same place as its code. A swapped row would make the executor step through the stream with the
// wrong size, and a missing one would leave a null name and alignment 0 at the end without a
// compile error.
constexpr RenderingCommandKindInfo kKinds[kRenderingCommandKindCount] = {
    Kind<DrawRendererRecord>("DrawRenderer", false),
    Kind<DrawMeshRecord>("DrawMesh", false),
    Kind<DrawProceduralRecord>("DrawProcedural", false),
    Kind<DrawProceduralIndexedRecord>("DrawProceduralIndexed", false),
    Kind<DrawProceduralIndirectRecord>("DrawProceduralIndirect", false),
    Kind<DrawProceduralIndexedIndirectRecord>("DrawProceduralIndexedIndirect", false),
    Kind<DrawMeshInstancedRecord>("DrawMeshInstanced", false),
    Kind<DrawMeshInstancedIndirectRecord>("DrawMeshInstancedIndirect", false),
    Kind<DrawOcclusionMeshRecord>("DrawOcclusionMesh", false),
    Kind<SetComputeParamRecord>("SetCompute(Int/Float/Vector/Matrix)Param(s)", true),
    Kind<SetComputeTextureParamRecord>("SetComputeTextureParam", true),
    Kind<SetComputeBufferParamRecord>("SetComputeBufferParam", true),
    Kind<DispatchComputeRecord>("DispatchCompute", true),
    Kind<CopyCounterValueRecord>("CopyCounterValue", true),
    Kind<SetRenderTargetRecord>("SetRenderTarget", false),
    Kind<SetRTBuffersRecord>("SetRTBuffers", false),
    Kind<SetRandomWriteTextureRecord>("SetRandomWriteTarget (RenderTexture)", false),
    Kind<SetRandomWriteBufferRecord>("SetRandomWriteTarget (ComputeBuffer)", false),
    NoRecord("ClearRandomWriteTargets", false),
    Kind<RectRecord>("SetViewport", false),
    Kind<RectRecord>("EnableScissor", false),
    NoRecord("DisableScissor", false),
    Kind<CopyTextureRecord>("CopyTexture", true),
    Kind<ConvertTextureRecord>("ConvertTexture", false),
    Kind<BlitRecord>("Blit", false),
    Kind<ClearRenderTargetRecord>("ClearRenderTarget", false),
    Kind<GetTemporaryRTRecord>("GetTemporaryRT", true),
    Kind<NameRecord>("ReleaseTemporaryRT", true),
    Kind<IntRecord>("SetSinglePassStereo", false),
    Kind<SetGlobalFloatRecord>("SetGlobalFloat", true),
    Kind<SetGlobalVectorRecord>("SetGlobalVector", true),
    Kind<SetGlobalMatrixRecord>("SetGlobalMatrix", true),
    Kind<SetGlobalTextureRecord>("SetGlobalTexture", true),
    Kind<SetGlobalBufferRecord>("SetGlobalBuffer", true),
    Kind<SetGlobalArrayRecord>("SetGlobalFloatArray", true),
    Kind<SetGlobalArrayRecord>("SetGlobalVectorArray", true),
    Kind<SetGlobalArrayRecord>("SetGlobalMatrixArray", true),
    Kind<SetShaderKeywordRecord>("SetShaderKeyword", true),
    Kind<SetViewProjectionMatricesRecord>("SetViewProjectionMatrices", false),
    Kind<SetGlobalDepthBiasRecord>("SetGlobalDepthBias", false),
    Kind<SetShadowSamplingModeRecord>("SetShadowSamplingMode", false),
    Kind<IssuePluginEventRecord>("IssuePluginEvent", true),
    Kind<SampleRecord>("BeginSample", true),
    Kind<SampleRecord>("EndSample", true),
    Kind<CreateGPUFenceRecord>("CreateGPUFence", true),
    Kind<WaitOnGPUFenceRecord>("WaitOnGPUFence", true),
    Kind<IntRecord>("GenerateMips", false),
    Kind<ResolveAntiAliasedSurfaceRecord>("ResolveAntiAliasedSurface", false),
    Kind<IssuePluginEventAndDataRecord>("IssuePluginEventAndData", false),
    Kind<IssuePluginCustomBlitRecord>("IssuePluginCustomBlit", false),
    Kind<IssuePluginTextureUpdateRecord>("IssuePluginTextureUpdate", false),
    Kind<SetInvertCullingRecord>("SetInvertCulling", false),
    Kind<RequestBufferReadbackRecord>("RequestBufferAsyncReadback", false),
    Kind<RequestTextureReadbackRecord>("RequestTextureAsyncReadback", false),
    Kind<SetGlobalConstantBufferRecord>("SetGlobalConstantBuffer", false),
    Kind<IncrementUpdateCountRecord>("IncrementUpdateCount", false),
};

// Evaluated by the compiler, so the table is ready before any static constructor runs.
constexpr RenderingCommandLayoutTable MakeLayouts()
{
    RenderingCommandLayoutTable table{};
    for (int32_t kind = 0; kind < kRenderingCommandKindCount; ++kind)
        table.kinds[kind] = RenderingCommandLayout{kKinds[kind].alignment, kKinds[kind].recordSize};
    return table;
}

bool IsKnownKind(int32_t kind)
{
    return kind >= 0 && kind < kRenderingCommandKindCount;
}
} // namespace

// A constexpr variable would normally be private to its unit; the extern declaration in the
// header, seen first, is what gives it external linkage.
constexpr RenderingCommandLayoutTable gRenderingCommandLayouts = MakeLayouts();

// Callers that print the name must handle null for an unknown code.
const char* GetRenderingCommandName(int32_t kind)
{
    return IsKnownKind(kind) ? kKinds[kind].name : nullptr;
}

// The fallback of 4 keeps offset rounding valid even for an unknown code: offset 13 becomes (13 +
// 3) & ~3 = 16.
uint32_t GetRenderingCommandAlignment(int32_t kind)
{
    return IsKnownKind(kind) ? kKinds[kind].alignment : 4u;
}

// A result of 0 does not tell an unknown code from a kind without a record, such as
// DisableScissor; the name query does.
uint32_t GetRenderingCommandRecordSize(int32_t kind)
{
    return IsKnownKind(kind) ? kKinds[kind].recordSize : 0u;
}

// Unknown codes count as not compatible, and the range test must come first because it guards the
// table access.
bool IsRenderingCommandAsyncCompatible(int32_t kind)
{
    return IsKnownKind(kind) && kKinds[kind].async;
}
