/*
 * Decides from a command's id and two flags whether the command is to be written. A table pairs
 * ids with a GfxRecordedWhile rule, a constexpr function spreads its rows into an array indexed by
 * id, and GetGfxCommandRecordedWhile reads that array after a range check. IsGfxCommandWritten
 * then combines the rule with the flags its caller passes. Neither function writes a command or
 * changes any state. Since the array is finished at compile time, nothing has to be initialised
 * first and no lock is needed to read it.
 */
#include "Runtime/GfxDevice/threaded/GfxCommandIds.h"
#include <array>

namespace
{
// One row of the table: a command and the condition under which it is written. Rows are read only
// while kGatingLookup is built; lookups at run time go to the array.
struct CommandGating
{
    // Selects the slot the rule lands in, so it has to lie between kGfxCommandIdFirst and
    // kGfxCommandIdLast, both included.
    GfxCommandId id;
    GfxRecordedWhile recordedWhile;
};

// Row order carries no meaning, because each rule is stored by its id; with two rows for one id
// the later one would win. A new command needs a row here, or its slot keeps the zero value of
// GfxRecordedWhile. Similar names can have different rules: kGfxCmd_InsertGPUFence is serializing
// but kGfxCmd_InsertGPUFenceHandle is threaded, and kGfxCmd_DrawInstancedData is serializing but
// kGfxCmd_DrawBuffers is threaded. Only kGfxCmd_Quit and kGfxCmd_EndThreadedRecording are marked
// kGfxRecordAlways, and no row uses kGfxRecordNever.
constexpr CommandGating kCommandGating[] = {
    {kGfxCmd_InvalidateState, kGfxRecordSerializing},
    {kGfxCmd_SetMaxFramesInFlight, kGfxRecordSerializing},
    {kGfxCmd_Clear, kGfxRecordSerializing},
    {kGfxCmd_SetUserBackfaceMode, kGfxRecordSerializing},
    {kGfxCmd_SetForceCullMode, kGfxRecordSerializing},
    {kGfxCmd_SetInvertProjectionMatrix, kGfxRecordSerializing},
    {kGfxCmd_BlendBarrier, kGfxRecordSerializing},
    {kGfxCmd_CreateBlendState, kGfxRecordSerializing},
    {kGfxCmd_CreateDepthState, kGfxRecordSerializing},
    {kGfxCmd_CreateStencilState, kGfxRecordSerializing},
    {kGfxCmd_CreateRasterState, kGfxRecordSerializing},
    {kGfxCmd_SetBlendState, kGfxRecordSerializing},
    {kGfxCmd_SetDepthState, kGfxRecordSerializing},
    {kGfxCmd_SetStencilState, kGfxRecordSerializing},
    {kGfxCmd_SetRasterState, kGfxRecordSerializing},
    {kGfxCmd_SetSRGBWrite, kGfxRecordSerializing},
    {kGfxCmd_SetWorldMatrix, kGfxRecordSerializing},
    {kGfxCmd_SetViewMatrix, kGfxRecordSerializing},
    {kGfxCmd_SetProjectionMatrix, kGfxRecordSerializing},
    {kGfxCmd_UpdateViewProjectionMatrix, kGfxRecordSerializing},
    {kGfxCmd_SetStereoMatrix, kGfxRecordSerializing},
    {kGfxCmd_GetStereoViewProjectionMatrix, kGfxRecordSerializing},
    {kGfxCmd_SetStereoActiveEyeMask, kGfxRecordSerializing},
    {kGfxCmd_PushStereoMatrices, kGfxRecordSerializing},
    {kGfxCmd_PopStereoMatrices, kGfxRecordSerializing},
    {kGfxCmd_SetOddNegativeScale, kGfxRecordSerializing},
    {kGfxCmd_SetViewport, kGfxRecordSerializing},
    {kGfxCmd_SetStereoViewport, kGfxRecordSerializing},
    {kGfxCmd_SetStereoScissorRects, kGfxRecordSerializing},
    {kGfxCmd_SetScissorRect, kGfxRecordSerializing},
    {kGfxCmd_DisableScissor, kGfxRecordSerializing},
    {kGfxCmd_SetTextures, kGfxRecordSerializing},
    {kGfxCmd_SetSamplers, kGfxRecordSerializing},
    {kGfxCmd_SetTextureParams, kGfxRecordEither},
    {kGfxCmd_SetInstanceProperties, kGfxRecordSerializing},
    {kGfxCmd_SetInstancePropertiesShared, kGfxRecordSerializing},
    {kGfxCmd_SetShadersMainThread, kGfxRecordSerializing},
    {kGfxCmd_DestroyGpuProgramParameters, kGfxRecordSerializing},
    {kGfxCmd_UpdateConstantBuffer, kGfxRecordSerializing},
    {kGfxCmd_RemapConstantBuffers, kGfxRecordSerializing},
    {kGfxCmd_UploadInstancingConstantBuffers, kGfxRecordSerializing},
    {kGfxCmd_SetStereoConstantBuffers, kGfxRecordSerializing},
    {kGfxCmd_EndGeometryJobFrame, kGfxRecordThreaded},
    {kGfxCmd_PutGeometryJobFence, kGfxRecordThreaded},
    {kGfxCmd_ReserveDynamicGeometry, kGfxRecordThreaded},
    {kGfxCmd_DrawDynamicBuffers, kGfxRecordThreaded},
    {kGfxCmd_ScheduleGeometryJobs, kGfxRecordThreaded},
    {kGfxCmd_ScheduleDynamicVBOGeometryJobs, kGfxRecordThreaded},
    {kGfxCmd_BeginDynamicBatching, kGfxRecordThreaded},
    {kGfxCmd_DynamicBatchMesh, kGfxRecordThreaded},
    {kGfxCmd_EndDynamicBatching, kGfxRecordThreaded},
    {kGfxCmd_IncrementSetPassCalls, kGfxRecordThreaded},
    {kGfxCmd_ReleaseSharedMeshData, kGfxRecordThreaded},
    {kGfxCmd_ReleaseSharedData, kGfxRecordThreaded},
    {kGfxCmd_ReleaseThreadSharedObject, kGfxRecordThreaded},
    {kGfxCmd_InsertGPUFenceHandle, kGfxRecordThreaded},
    {kGfxCmd_WaitOnGPUFenceHandle, kGfxRecordThreaded},
    {kGfxCmd_GPUFenceHandlePairOp, kGfxRecordThreaded},
    {kGfxCmd_GPUFenceHandleListOp, kGfxRecordThreaded},
    {kGfxCmd_UpdateSkinPoseBuffer, kGfxRecordThreaded},
    {kGfxCmd_CreateColorRenderSurfacePlatform, kGfxRecordSerializing},
    {kGfxCmd_CreateDepthRenderSurfacePlatform, kGfxRecordSerializing},
    {kGfxCmd_SetColorSurfaceTextureParam, kGfxRecordSerializing},
    {kGfxCmd_SetDepthSurfaceTextureParam, kGfxRecordSerializing},
    {kGfxCmd_SetColorSurfaceSamplerParams, kGfxRecordSerializing},
    {kGfxCmd_SetDepthSurfaceSamplerParams, kGfxRecordSerializing},
    {kGfxCmd_ScaleRenderSurface, kGfxRecordSerializing},
    {kGfxCmd_AliasRenderSurfacePlatform, kGfxRecordSerializing},
    {kGfxCmd_DestroyRenderSurfacePlatform, kGfxRecordSerializing},
    {kGfxCmd_SetFrameTimingParams, kGfxRecordSerializing},
    {kGfxCmd_DiscardContents, kGfxRecordSerializing},
    {kGfxCmd_SetRenderTargetsImpl, kGfxRecordSerializing},
    {kGfxCmd_ResolveColorSurface, kGfxRecordSerializing},
    {kGfxCmd_ResolveDepthSurface, kGfxRecordSerializing},
    {kGfxCmd_SetBackBufferColorDepthSurface, kGfxRecordSerializing},
    {kGfxCmd_UnbindRenderSurface, kGfxRecordSerializing},
    {kGfxCmd_GenerateMips, kGfxRecordSerializing},
    {kGfxCmd_RegisterNativeTexture, kGfxRecordSerializing},
    {kGfxCmd_UpdateNativeTexture, kGfxRecordSerializing},
    {kGfxCmd_UploadTexture2D, kGfxRecordEither},
    {kGfxCmd_UploadTextureSubData2D, kGfxRecordEither},
    {kGfxCmd_UploadTextureCube, kGfxRecordEither},
    {kGfxCmd_UploadTexture3D, kGfxRecordEither},
    {kGfxCmd_UploadTexture2DArray, kGfxRecordEither},
    {kGfxCmd_UploadTextureCubeArray, kGfxRecordEither},
    {kGfxCmd_DeleteTexture, kGfxRecordSerializing},
    {kGfxCmd_CreateSparseTexture, kGfxRecordSerializing},
    {kGfxCmd_UploadSparseTextureTile, kGfxRecordSerializing},
    {kGfxCmd_CopyTexture, kGfxRecordEither},
    {kGfxCmd_CopyTextureElement, kGfxRecordEither},
    {kGfxCmd_CopyTextureRegion, kGfxRecordEither},
    {kGfxCmd_SubmitFrameWithoutPresent, kGfxRecordSerializing},
    {kGfxCmd_BeginFrame, kGfxRecordSerializing},
    {kGfxCmd_EndFrame, kGfxRecordSerializing},
    {kGfxCmd_ForEachRenderThreadCallback, kGfxRecordSerializing},
    {kGfxCmd_PresentFrameWithInterval, kGfxRecordSerializing},
    {kGfxCmd_InvokeDeviceCallbacks, kGfxRecordSerializing},
    {kGfxCmd_FlushCommands, kGfxRecordSerializing},
    {kGfxCmd_FinishRendering, kGfxRecordSerializing},
    {kGfxCmd_InsertCPUFence, kGfxRecordThreaded},
    {kGfxCmd_ImmediateVertex, kGfxRecordSerializing},
    {kGfxCmd_ImmediateNormal, kGfxRecordSerializing},
    {kGfxCmd_ImmediateColor, kGfxRecordSerializing},
    {kGfxCmd_ImmediateTexCoordAll, kGfxRecordSerializing},
    {kGfxCmd_ImmediateTexCoord, kGfxRecordSerializing},
    {kGfxCmd_ImmediateBegin, kGfxRecordSerializing},
    {kGfxCmd_ImmediateEnd, kGfxRecordSerializing},
    {kGfxCmd_CaptureScreenshot, kGfxRecordSerializing},
    {kGfxCmd_ReadPixels, kGfxRecordSerializing},
    {kGfxCmd_GrabIntoRenderTexture, kGfxRecordSerializing},
    {kGfxCmd_ReconfigureBackBuffer, kGfxRecordSerializing},
    {kGfxCmd_ResetFrameStats, kGfxRecordSerializing},
    {kGfxCmd_BeginFrameStats, kGfxRecordSerializing},
    {kGfxCmd_EndFrameStats, kGfxRecordSerializing},
    {kGfxCmd_SaveFrameStats, kGfxRecordSerializing},
    {kGfxCmd_RestoreFrameStats, kGfxRecordSerializing},
    {kGfxCmd_SynchronizeFrameStats, kGfxRecordThreaded},
    {kGfxCmd_SetGlobalDepthBias, kGfxRecordSerializing},
    {kGfxCmd_SetWireframe, kGfxRecordSerializing},
    {kGfxCmd_Quit, kGfxRecordAlways},
    {kGfxCmd_UpdateBuffer, kGfxRecordSerializing},
    {kGfxCmd_DeleteBuffer, kGfxRecordSerializing},
    {kGfxCmd_UpdateBufferData, kGfxRecordSerializing},
    {kGfxCmd_EndBufferWrite, kGfxRecordSerializing},
    {kGfxCmd_UpdateBufferRanges, kGfxRecordSerializing},
    {kGfxCmd_DrawInstancedData, kGfxRecordSerializing},
    {kGfxCmd_DrawBuffers, kGfxRecordThreaded},
    {kGfxCmd_DrawBuffersIndirect, kGfxRecordThreaded},
    {kGfxCmd_DynamicVBOReleaseChunk, kGfxRecordSerializing},
    {kGfxCmd_DynamicVBODrawChunk, kGfxRecordSerializing},
    {kGfxCmd_DynamicVBOReleaseDeviceBuffers, kGfxRecordSerializing},
    {kGfxCmd_DisplayListCall, kGfxRecordSerializing},
    {kGfxCmd_EndThreadedRecording, kGfxRecordAlways},
    {kGfxCmd_AllocRenderSurface, kGfxRecordSerializing},
    {kGfxCmd_CopyRenderSurfaceDesc, kGfxRecordSerializing},
    {kGfxCmd_DeallocRenderSurface, kGfxRecordSerializing},
    {kGfxCmd_ReleaseContext, kGfxRecordThreaded},
    {kGfxCmd_AcquireContext, kGfxRecordThreaded},
    {kGfxCmd_BeginProfileEvent, kGfxRecordSerializing},
    {kGfxCmd_EndProfileEvent, kGfxRecordSerializing},
    {kGfxCmd_InvokePluginEventCallbacks, kGfxRecordSerializing},
    {kGfxCmd_IssuePluginCustomTextureUpdate, kGfxRecordSerializing},
    {kGfxCmd_InsertCustomMarkerRecord, kGfxRecordSerializing},
    {kGfxCmd_InsertCustomMarkerCallback, kGfxRecordSerializing},
    {kGfxCmd_InsertCustomBlitCallback, kGfxRecordSerializing},
    {kGfxCmd_SetComputeBufferData, kGfxRecordSerializing},
    {kGfxCmd_GetComputeBufferData, kGfxRecordSerializing},
    {kGfxCmd_SetComputeBufferCounterValue, kGfxRecordSerializing},
    {kGfxCmd_CopyComputeBufferCount, kGfxRecordSerializing},
    {kGfxCmd_CopyBuffer, kGfxRecordSerializing},
    {kGfxCmd_CreateAsyncReadbackData, kGfxRecordSerializing},
    {kGfxCmd_DeleteAsyncReadbackData, kGfxRecordSerializing},
    {kGfxCmd_RequestAsyncReadback, kGfxRecordSerializing},
    {kGfxCmd_UpdateAsyncReadbackData, kGfxRecordSerializing},
    {kGfxCmd_SetRandomWriteTargetTexture, kGfxRecordSerializing},
    {kGfxCmd_SetRandomWriteTargetBuffer, kGfxRecordSerializing},
    {kGfxCmd_ClearRandomWriteTargets, kGfxRecordSerializing},
    {kGfxCmd_CreateComputeProgram, kGfxRecordSerializing},
    {kGfxCmd_DestroyComputeProgram, kGfxRecordSerializing},
    {kGfxCmd_ResolveComputeProgramResources, kGfxRecordSerializing},
    {kGfxCmd_CreateComputeConstantBuffers, kGfxRecordSerializing},
    {kGfxCmd_DestroyComputeConstantBuffers, kGfxRecordSerializing},
    {kGfxCmd_UpdateComputeConstantBuffers, kGfxRecordSerializing},
    {kGfxCmd_SetComputeProgram, kGfxRecordSerializing},
    {kGfxCmd_UpdateComputeResources, kGfxRecordSerializing},
    {kGfxCmd_DispatchComputeProgram, kGfxRecordSerializing},
    {kGfxCmd_DispatchComputeProgramIndirect, kGfxRecordSerializing},
    {kGfxCmd_DrawNullGeometry, kGfxRecordSerializing},
    {kGfxCmd_DrawNullGeometryIndirect, kGfxRecordSerializing},
    {kGfxCmd_DrawNullGeometryIndexed, kGfxRecordSerializing},
    {kGfxCmd_DrawNullGeometryIndexedIndirect, kGfxRecordSerializing},
    {kGfxCmd_DestroyGpuProgram, kGfxRecordThreaded},
    {kGfxCmd_SetDrawBuffersMask, kGfxRecordSerializing},
    {kGfxCmd_WaitForGPUIdle, kGfxRecordSerializing},
    {kGfxCmd_SetSinglePassStereo, kGfxRecordSerializing},
    {kGfxCmd_SendVRDeviceEvent, kGfxRecordSerializing},
    {kGfxCmd_BeginRenderPassImpl, kGfxRecordSerializing},
    {kGfxCmd_NextSubPassImpl, kGfxRecordSerializing},
    {kGfxCmd_EndRenderPassImpl, kGfxRecordSerializing},
    {kGfxCmd_CreateGpuProgram, kGfxRecordThreaded},
    {kGfxCmd_SetTextureName, kGfxRecordSerializing},
    {kGfxCmd_SetRenderSurfaceName, kGfxRecordSerializing},
    {kGfxCmd_SetBufferName, kGfxRecordSerializing},
    {kGfxCmd_SetGpuProgramName, kGfxRecordSerializing},
    {kGfxCmd_RecreateBackBuffer, kGfxRecordSerializing},
    {kGfxCmd_ProcessAsyncUploadTimeSlice, kGfxRecordSerializing},
    {kGfxCmd_WaitForAsyncUpload, kGfxRecordSerializing},
    {kGfxCmd_SetCommandBufferExecutionMode, kGfxRecordSerializing},
    {kGfxCmd_InsertGPUFence, kGfxRecordSerializing},
    {kGfxCmd_WaitOnGPUFence, kGfxRecordSerializing},
    {kGfxCmd_StoreOpaquePointer, kGfxRecordSerializing},
    {kGfxCmd_SetBackBufferActive, kGfxRecordSerializing},
    {kGfxCmd_ReleaseAsyncCommandArg, kGfxRecordEither},
    {kGfxCmd_InsertCallbackWithData, kGfxRecordSerializing},
    {kGfxCmd_BlitDepthSurface, kGfxRecordSerializing},};

// Both ends count, hence the + 1: a range from 10 to 12 would need 3 slots. The size follows the
// id range and not the number of rows, so an unused id in between still takes a slot.
constexpr int32_t kCommandSlots = kGfxCommandIdLast - kGfxCommandIdFirst + 1;

// Turns the rows into direct indexing, so that a lookup costs one subtraction and one read instead
// of a search. It runs during compilation, because its result initialises a constexpr variable.
constexpr std::array<GfxRecordedWhile, kCommandSlots> BuildGatingLookup()
{
    // The braces zero every slot, which a constexpr function needs before C++20 and which gives an
    // id without a row a defined value.
    std::array<GfxRecordedWhile, kCommandSlots> lookup{};
    // The first id maps to index 0 and the last to kCommandSlots - 1. A row with an id outside the
    // range would index beyond the array, which constant evaluation rejects, so the mistake stops
    // the build instead of corrupting memory.
    for (const CommandGating& row : kCommandGating)
        lookup[row.id - kGfxCommandIdFirst] = row.recordedWhile;
    return lookup;
}

// Constant data that exists before any dynamic initialiser runs, so static constructors and
// several threads can use the lookup without ordering or locking.
constexpr std::array<GfxRecordedWhile, kCommandSlots> kGatingLookup = BuildGatingLookup();
} // namespace

// Takes a plain int32_t and not a GfxCommandId, so any number gets an answer. One outside the
// range gives kGfxRecordNever, which IsGfxCommandWritten turns into false.
GfxRecordedWhile GetGfxCommandRecordedWhile(int32_t id)
{
    // Both bounds are tested before the subtraction: kGfxCommandIdFirst - 1 would otherwise read
    // index -1, and kGfxCommandIdLast + 1 would read index kCommandSlots, one past the end.
    if (id < kGfxCommandIdFirst || id > kGfxCommandIdLast)
        return kGfxRecordNever;
    return kGatingLookup[id - kGfxCommandIdFirst];
}

// With writeCommands true and hasWorkerThread false, kGfxCmd_Clear, kGfxCmd_UploadTexture2D and
// kGfxCmd_Quit give true and kGfxCmd_DrawBuffers gives false. With the flags swapped,
// kGfxCmd_DrawBuffers gives true and kGfxCmd_Clear false, while the other two stay true. With both
// false, kGfxCmd_Quit is the only one of the four still written.
bool IsGfxCommandWritten(int32_t id, bool writeCommands, bool hasWorkerThread)
{
    // There is no default label, so a compiler that checks switches over enumerations can report a
    // rule added without a case here.
    switch (GetGfxCommandRecordedWhile(id))
    {
        case kGfxRecordSerializing:
            return writeCommands;
        case kGfxRecordThreaded:
            // writeCommands is ignored here, so these commands stay out of a stream that is
            // written without a worker thread.
            return hasWorkerThread;
        case kGfxRecordEither:
            // One flag is enough; the answer is false only when both are.
            return writeCommands || hasWorkerThread;
        case kGfxRecordAlways:
            // Holds even with both flags false, so quitting or ending a recording does not depend
            // on the mode.
            return true;
        case kGfxRecordNever:
            // Shares the exit below with any value that matches no case, so an unknown rule means
            // the command is not written.
            break;
    }
    return false;
}
