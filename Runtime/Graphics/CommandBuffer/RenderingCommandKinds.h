#pragma once
// The command kinds of a command buffer's byte stream: their codes, the
// names messages print, the alignment of their records and whether they may
// run on an asynchronous compute queue.
#include <cstdint>

enum RenderingCommandKind : int32_t
{
    kRenderingCommandDrawRenderer = 0,
    kRenderingCommandDrawMesh = 1,
    kRenderingCommandDrawProcedural = 2,
    kRenderingCommandDrawProceduralIndexed = 3,
    kRenderingCommandDrawProceduralIndirect = 4,
    kRenderingCommandDrawProceduralIndexedIndirect = 5,
    kRenderingCommandDrawMeshInstanced = 6,
    kRenderingCommandDrawMeshInstancedIndirect = 7,
    kRenderingCommandDrawOcclusionMesh = 8,
    kRenderingCommandSetComputeParam = 9,
    kRenderingCommandSetComputeTextureParam = 10,
    kRenderingCommandSetComputeBufferParam = 11,
    kRenderingCommandDispatchCompute = 12,
    kRenderingCommandCopyCounterValue = 13,
    kRenderingCommandSetRenderTarget = 14,
    kRenderingCommandSetRTBuffers = 15,
    kRenderingCommandSetRandomWriteTexture = 16,
    kRenderingCommandSetRandomWriteBuffer = 17,
    kRenderingCommandClearRandomWriteTargets = 18,
    kRenderingCommandSetViewport = 19,
    kRenderingCommandEnableScissor = 20,
    kRenderingCommandDisableScissor = 21,
    kRenderingCommandCopyTexture = 22,
    kRenderingCommandConvertTexture = 23,
    kRenderingCommandBlit = 24,
    kRenderingCommandClearRenderTarget = 25,
    kRenderingCommandGetTemporaryRT = 26,
    kRenderingCommandReleaseTemporaryRT = 27,
    kRenderingCommandSetSinglePassStereo = 28,
    kRenderingCommandSetGlobalFloat = 29,
    kRenderingCommandSetGlobalVector = 30,
    kRenderingCommandSetGlobalMatrix = 31,
    kRenderingCommandSetGlobalTexture = 32,
    kRenderingCommandSetGlobalBuffer = 33,
    kRenderingCommandSetGlobalFloatArray = 34,
    kRenderingCommandSetGlobalVectorArray = 35,
    kRenderingCommandSetGlobalMatrixArray = 36,
    kRenderingCommandSetShaderKeyword = 37,
    kRenderingCommandSetViewProjectionMatrices = 38,
    kRenderingCommandSetGlobalDepthBias = 39,
    kRenderingCommandSetShadowSamplingMode = 40,
    kRenderingCommandIssuePluginEvent = 41,
    kRenderingCommandBeginSample = 42,
    kRenderingCommandEndSample = 43,
    kRenderingCommandCreateGPUFence = 44,
    kRenderingCommandWaitOnGPUFence = 45,
    kRenderingCommandGenerateMips = 46,
    kRenderingCommandResolveAntiAliasedSurface = 47,
    kRenderingCommandIssuePluginEventAndData = 48,
    kRenderingCommandIssuePluginCustomBlit = 49,
    kRenderingCommandIssuePluginTextureUpdate = 50,
    kRenderingCommandSetInvertCulling = 51,
    kRenderingCommandRequestBufferAsyncReadback = 52,
    kRenderingCommandRequestTextureAsyncReadback = 53,
    kRenderingCommandSetGlobalConstantBuffer = 54,
    kRenderingCommandIncrementUpdateCount = 55,
    kRenderingCommandKindCount = 56,
};

// The queue type of the graphics queue; every other value is an
// asynchronous compute queue.
constexpr uint32_t kRenderingCommandGraphicsQueue = 3;
// Execution flag: the buffer is meant for an asynchronous compute queue.
constexpr uint32_t kCommandBufferExecutionAsyncCompute = 0x2;

// The text messages print for the kind; null outside 0-55.
const char* GetRenderingCommandName(int32_t kind);
// 1, 4 or 8; 4 for kinds without a record.
uint32_t GetRenderingCommandAlignment(int32_t kind);
// Bytes of the kind's record; for the kinds whose record carries a
// variable tail (9, 34-36) the fixed head. 0 for kinds without a record.
uint32_t GetRenderingCommandRecordSize(int32_t kind);
bool IsRenderingCommandAsyncCompatible(int32_t kind);

// The same alignment and record size as a table for the executor's loop,
// indexed by a code already checked to be 0-55.
struct RenderingCommandLayout
{
    uint32_t alignment;
    uint32_t recordSize;
};
struct RenderingCommandLayoutTable
{
    RenderingCommandLayout kinds[kRenderingCommandKindCount];
};
extern const RenderingCommandLayoutTable gRenderingCommandLayouts;

// Whether the kind's record carries a variable tail after its fixed head.
inline bool HasRenderingCommandTail(int32_t kind)
{
    return kind == kRenderingCommandSetComputeParam ||
           uint32_t(kind - kRenderingCommandSetGlobalFloatArray) <= uint32_t(kRenderingCommandSetGlobalMatrixArray - kRenderingCommandSetGlobalFloatArray);
}

inline uint64_t AlignRenderingCommandOffset(uint64_t offset, uint32_t alignment)
{
    return (offset + alignment - 1) & ~uint64_t(alignment - 1);
}
