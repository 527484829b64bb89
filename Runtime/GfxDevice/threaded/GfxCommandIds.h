/*
 * Gives each stream command its number and ties that number to the client flags that decide
 * between recording an operation and running it directly. The client asks IsGfxCommandWritten
 * first; on true it writes the id and then the payload, and on false it calls the real device on
 * its own thread. The reader takes the id back and must know from it alone how the payload is laid
 * out. A changed number, or a changed member in the payload structs below, therefore has to reach
 * the writing and the reading side together.
 */
#pragma once
// The ids of the graphics command stream, shared by the writer (the device client)
// and the reader (the render-thread worker), and the client state under which each
// operation writes its command instead of running on the real device.
#include <cstdint>
#include "Runtime/Math/Rect.h"

// A forward declaration is enough here, because the depth blit payload holds only pointers to
// surfaces. RectInt is held by value and needs its full definition.
struct RenderSurfaceBase;

// The fixed int32_t base makes an id exactly one 4-byte stream cell and lets any int32_t read from
// a stream be converted to this type with a defined result. The numbers run upwards with holes in
// them, so lying between the first and last id does not prove that a number names a command. A
// stream that runs dry reads as 0, which lies below the first id and so cannot pass for a command.
enum GfxCommandId : int32_t
{
    kGfxCmd_InvalidateState = 10001,
    kGfxCmd_SetMaxFramesInFlight = 10002,
    kGfxCmd_Clear = 10003,
    kGfxCmd_SetUserBackfaceMode = 10004,
    kGfxCmd_SetForceCullMode = 10005,
    kGfxCmd_SetInvertProjectionMatrix = 10006,
    kGfxCmd_BlendBarrier = 10007,
    kGfxCmd_CreateBlendState = 10008,
    kGfxCmd_CreateDepthState = 10009,
    kGfxCmd_CreateStencilState = 10010,
    kGfxCmd_CreateRasterState = 10011,
    kGfxCmd_SetBlendState = 10012,
    kGfxCmd_SetDepthState = 10013,
    kGfxCmd_SetStencilState = 10014,
    kGfxCmd_SetRasterState = 10015,
    kGfxCmd_SetSRGBWrite = 10016,
    kGfxCmd_SetWorldMatrix = 10017,
    kGfxCmd_SetViewMatrix = 10018,
    kGfxCmd_SetProjectionMatrix = 10019,
    kGfxCmd_UpdateViewProjectionMatrix = 10020,
    kGfxCmd_SetStereoMatrix = 10021,
    kGfxCmd_GetStereoViewProjectionMatrix = 10022,
    kGfxCmd_SetStereoActiveEyeMask = 10023,
    kGfxCmd_PushStereoMatrices = 10024,
    kGfxCmd_PopStereoMatrices = 10025,
    // The smallest kind of command with a payload: the id takes one cell and its flag another, 8
    // bytes in all. On a little-endian machine, true is stored as 2A 27 00 00 (10026) followed by
    // 01 00 00 00.
    kGfxCmd_SetOddNegativeScale = 10026,
    kGfxCmd_SetViewport = 10027,
    kGfxCmd_SetStereoViewport = 10028,
    kGfxCmd_SetStereoScissorRects = 10029,
    kGfxCmd_SetScissorRect = 10030,
    kGfxCmd_DisableScissor = 10031,
    kGfxCmd_SetTextures = 10032,
    kGfxCmd_SetSamplers = 10033,
    kGfxCmd_SetTextureParams = 10034,
    kGfxCmd_SetInstanceProperties = 10035,
    kGfxCmd_SetInstancePropertiesShared = 10036,
    kGfxCmd_SetShadersMainThread = 10037,
    kGfxCmd_DestroyGpuProgramParameters = 10038,
    kGfxCmd_UpdateConstantBuffer = 10039,
    kGfxCmd_RemapConstantBuffers = 10040,
    kGfxCmd_UploadInstancingConstantBuffers = 10041,
    kGfxCmd_SetStereoConstantBuffers = 10042,
    kGfxCmd_EndGeometryJobFrame = 10043,
    // 10044 is a hole: the numbering steps from 10043 to 10045, and no enumerator fills it.
    kGfxCmd_PutGeometryJobFence = 10045,
    kGfxCmd_ReserveDynamicGeometry = 10046,
    kGfxCmd_DrawDynamicBuffers = 10047,
    kGfxCmd_ScheduleGeometryJobs = 10048,
    kGfxCmd_ScheduleDynamicVBOGeometryJobs = 10049,
    kGfxCmd_BeginDynamicBatching = 10051,
    kGfxCmd_DynamicBatchMesh = 10052,
    kGfxCmd_EndDynamicBatching = 10053,
    kGfxCmd_IncrementSetPassCalls = 10054,
    kGfxCmd_ReleaseSharedMeshData = 10055,
    kGfxCmd_ReleaseSharedData = 10056,
    kGfxCmd_ReleaseThreadSharedObject = 10057,
    kGfxCmd_InsertGPUFenceHandle = 10058,
    kGfxCmd_WaitOnGPUFenceHandle = 10059,
    kGfxCmd_GPUFenceHandlePairOp = 10060,
    kGfxCmd_GPUFenceHandleListOp = 10061,
    kGfxCmd_UpdateSkinPoseBuffer = 10062,
    kGfxCmd_CreateColorRenderSurfacePlatform = 10063,
    kGfxCmd_CreateDepthRenderSurfacePlatform = 10064,
    kGfxCmd_SetColorSurfaceTextureParam = 10065,
    kGfxCmd_SetDepthSurfaceTextureParam = 10066,
    kGfxCmd_SetColorSurfaceSamplerParams = 10067,
    kGfxCmd_SetDepthSurfaceSamplerParams = 10068,
    kGfxCmd_ScaleRenderSurface = 10069,
    kGfxCmd_AliasRenderSurfacePlatform = 10070,
    kGfxCmd_DestroyRenderSurfacePlatform = 10071,
    kGfxCmd_SetFrameTimingParams = 10072,
    kGfxCmd_DiscardContents = 10073,
    kGfxCmd_SetRenderTargetsImpl = 10074,
    kGfxCmd_ResolveColorSurface = 10075,
    kGfxCmd_ResolveDepthSurface = 10076,
    kGfxCmd_SetBackBufferColorDepthSurface = 10077,
    kGfxCmd_UnbindRenderSurface = 10078,
    kGfxCmd_GenerateMips = 10079,
    kGfxCmd_RegisterNativeTexture = 10080,
    kGfxCmd_UpdateNativeTexture = 10081,
    kGfxCmd_UploadTexture2D = 10082,
    kGfxCmd_UploadTextureSubData2D = 10083,
    kGfxCmd_UploadTextureCube = 10084,
    kGfxCmd_UploadTexture3D = 10085,
    kGfxCmd_UploadTexture2DArray = 10086,
    kGfxCmd_UploadTextureCubeArray = 10087,
    kGfxCmd_DeleteTexture = 10088,
    kGfxCmd_CreateSparseTexture = 10089,
    kGfxCmd_UploadSparseTextureTile = 10090,
    kGfxCmd_CopyTexture = 10091,
    kGfxCmd_CopyTextureElement = 10092,
    kGfxCmd_CopyTextureRegion = 10093,
    kGfxCmd_SubmitFrameWithoutPresent = 10094,
    kGfxCmd_BeginFrame = 10095,
    kGfxCmd_EndFrame = 10096,
    kGfxCmd_ForEachRenderThreadCallback = 10097,
    kGfxCmd_PresentFrameWithInterval = 10098,
    kGfxCmd_InvokeDeviceCallbacks = 10099,
    kGfxCmd_FlushCommands = 10101,
    kGfxCmd_FinishRendering = 10102,
    kGfxCmd_InsertCPUFence = 10103,
    kGfxCmd_ImmediateVertex = 10104,
    kGfxCmd_ImmediateNormal = 10105,
    kGfxCmd_ImmediateColor = 10106,
    kGfxCmd_ImmediateTexCoordAll = 10107,
    kGfxCmd_ImmediateTexCoord = 10108,
    kGfxCmd_ImmediateBegin = 10109,
    kGfxCmd_ImmediateEnd = 10110,
    kGfxCmd_CaptureScreenshot = 10111,
    kGfxCmd_ReadPixels = 10112,
    kGfxCmd_GrabIntoRenderTexture = 10113,
    kGfxCmd_ReconfigureBackBuffer = 10114,
    kGfxCmd_ResetFrameStats = 10115,
    kGfxCmd_BeginFrameStats = 10116,
    kGfxCmd_EndFrameStats = 10117,
    kGfxCmd_SaveFrameStats = 10118,
    kGfxCmd_RestoreFrameStats = 10119,
    kGfxCmd_SynchronizeFrameStats = 10120,
    kGfxCmd_SetGlobalDepthBias = 10121,
    kGfxCmd_SetWireframe = 10122,
    kGfxCmd_Quit = 10123,
    kGfxCmd_UpdateBuffer = 10124,
    kGfxCmd_DeleteBuffer = 10125,
    kGfxCmd_UpdateBufferData = 10126,
    kGfxCmd_EndBufferWrite = 10127,
    kGfxCmd_UpdateBufferRanges = 10128,
    kGfxCmd_DrawInstancedData = 10129,
    kGfxCmd_DrawBuffers = 10131,
    kGfxCmd_DrawBuffersIndirect = 10132,
    kGfxCmd_DynamicVBOReleaseChunk = 10133,
    kGfxCmd_DynamicVBODrawChunk = 10134,
    kGfxCmd_DynamicVBOReleaseDeviceBuffers = 10135,
    kGfxCmd_DisplayListCall = 10136,
    kGfxCmd_EndThreadedRecording = 10137,
    // The numbers 10138 to 10144 are unassigned, so code indexed by id has to allow for a run of
    // empty entries here.
    kGfxCmd_AllocRenderSurface = 10145,
    kGfxCmd_CopyRenderSurfaceDesc = 10146,
    kGfxCmd_DeallocRenderSurface = 10147,
    kGfxCmd_ReleaseContext = 10148,
    kGfxCmd_AcquireContext = 10149,
    kGfxCmd_BeginProfileEvent = 10150,
    kGfxCmd_EndProfileEvent = 10151,
    // Another run of holes, 10152 to 10159, comes before this id.
    kGfxCmd_InvokePluginEventCallbacks = 10160,
    kGfxCmd_IssuePluginCustomTextureUpdate = 10161,
    kGfxCmd_InsertCustomMarkerRecord = 10162,
    kGfxCmd_InsertCustomMarkerCallback = 10163,
    kGfxCmd_InsertCustomBlitCallback = 10164,
    kGfxCmd_SetComputeBufferData = 10165,
    kGfxCmd_GetComputeBufferData = 10166,
    kGfxCmd_SetComputeBufferCounterValue = 10167,
    kGfxCmd_CopyComputeBufferCount = 10168,
    kGfxCmd_CopyBuffer = 10169,
    kGfxCmd_CreateAsyncReadbackData = 10170,
    kGfxCmd_DeleteAsyncReadbackData = 10171,
    kGfxCmd_RequestAsyncReadback = 10172,
    kGfxCmd_UpdateAsyncReadbackData = 10173,
    kGfxCmd_SetRandomWriteTargetTexture = 10174,
    kGfxCmd_SetRandomWriteTargetBuffer = 10175,
    kGfxCmd_ClearRandomWriteTargets = 10176,
    kGfxCmd_CreateComputeProgram = 10177,
    kGfxCmd_DestroyComputeProgram = 10178,
    kGfxCmd_ResolveComputeProgramResources = 10179,
    kGfxCmd_CreateComputeConstantBuffers = 10180,
    kGfxCmd_DestroyComputeConstantBuffers = 10181,
    kGfxCmd_UpdateComputeConstantBuffers = 10182,
    kGfxCmd_SetComputeProgram = 10183,
    kGfxCmd_UpdateComputeResources = 10184,
    kGfxCmd_DispatchComputeProgram = 10185,
    kGfxCmd_DispatchComputeProgramIndirect = 10186,
    kGfxCmd_DrawNullGeometry = 10187,
    kGfxCmd_DrawNullGeometryIndirect = 10188,
    kGfxCmd_DrawNullGeometryIndexed = 10189,
    kGfxCmd_DrawNullGeometryIndexedIndirect = 10190,
    kGfxCmd_DestroyGpuProgram = 10192,
    kGfxCmd_SetDrawBuffersMask = 10193,
    kGfxCmd_WaitForGPUIdle = 10194,
    kGfxCmd_SetSinglePassStereo = 10195,
    // Its payload is GfxVRDeviceEventBlock. With the id at position 0 and the block written at
    // alignment 8, a zeroed gap cell fills position 4, the block starts at 8 and the next command
    // at 24.
    kGfxCmd_SendVRDeviceEvent = 10196,
    kGfxCmd_BeginRenderPassImpl = 10197,
    kGfxCmd_NextSubPassImpl = 10198,
    kGfxCmd_EndRenderPassImpl = 10199,
    // 10200 to 10202 name no command.
    kGfxCmd_CreateGpuProgram = 10203,
    kGfxCmd_SetTextureName = 10204,
    kGfxCmd_SetRenderSurfaceName = 10205,
    kGfxCmd_SetBufferName = 10206,
    kGfxCmd_SetGpuProgramName = 10207,
    kGfxCmd_RecreateBackBuffer = 10208,
    kGfxCmd_ProcessAsyncUploadTimeSlice = 10209,
    kGfxCmd_WaitForAsyncUpload = 10210,
    kGfxCmd_SetCommandBufferExecutionMode = 10211,
    kGfxCmd_InsertGPUFence = 10212,
    kGfxCmd_WaitOnGPUFence = 10213,
    kGfxCmd_StoreOpaquePointer = 10214,
    // The back buffer becomes the real device's target (its own activation).
    kGfxCmd_SetBackBufferActive = 10215,
    // The caller's reference on an asynchronous command's argument, dropped in stream order.
    kGfxCmd_ReleaseAsyncCommandArg = 10216,
    kGfxCmd_InsertCallbackWithData = 10217,
    // The highest id, and the one kGfxCommandIdLast refers to. A command added after it must
    // become the new last id, or range checks and tables built on that constant will leave it out.
    kGfxCmd_BlitDepthSurface = 10218,};

// Both bounds are inclusive. A table indexed by id minus kGfxCommandIdFirst needs last - first + 1
// entries, which is 10218 - 10001 + 1 = 218, and the holes in the numbering take up entries too.
constexpr int32_t kGfxCommandIdFirst = kGfxCmd_InvalidateState;
constexpr int32_t kGfxCommandIdLast = kGfxCmd_BlitDepthSurface;

// When a client operation writes its command.
enum GfxRecordedWhile : int32_t
{
    // Being zero, this is also what a zero-initialised value of this type holds, so an entry
    // nobody filled in reads as no command.
    kGfxRecordNever = 0,       // not a command
    // The serialize flag is also set while a display list is recorded, which needs no worker. In
    // that case operations of this kind are written, while those marked kGfxRecordThreaded still
    // run on the real device.
    kGfxRecordSerializing = 1, // the serialize flag is set
    kGfxRecordThreaded = 2,    // a worker thread exists
    // The value is 1 | 2, the serializing and threaded values combined, so one flag of the two is
    // enough.
    kGfxRecordEither = 3,      // either flag is set
    // Shares no bit with the values 1 and 2, so a mask test against those two would not match it;
    // it has to be handled as a case of its own.
    kGfxRecordAlways = 4,      // written by its own writer, not a device operation
};

// kGfxRecordNever for an id that names no command.
GfxRecordedWhile GetGfxCommandRecordedWhile(int32_t id);
// Tests the id's recording state and not its range, so the holes are rejected as well: 10044 lies
// between the first and last id but names no command. Use it on a number that came out of a stream
// before treating that number as a GfxCommandId.
inline bool IsGfxCommandId(int32_t id) { return GetGfxCommandRecordedWhile(id) != kGfxRecordNever; }

// The client's test before each operation: true when the operation writes its
// command, false when it runs on the real device on the calling thread instead.
// writeCommands is the serialize flag (a worker owns the device, or a display list
// is recorded), hasWorkerThread the threaded flag.
bool IsGfxCommandWritten(int32_t id, bool writeCommands, bool hasWorkerThread);

// The payload of kGfxCmd_BlitDepthSurface: the client's surface records.
struct GfxDepthBlitCommand
{
    // Only the addresses travel in the payload. Both surface records must stay alive and in place
    // until the reader has finished with the command.
    RenderSurfaceBase* source;
    RenderSurfaceBase* destination;
    RectInt sourceRect;
    RectInt destinationRect;
    int32_t sourceSlice;
    int32_t destinationSlice;
};

// The payload of kGfxCmd_SendVRDeviceEvent: the data is pointer-wide.
struct GfxVRDeviceEventBlock
{
    int32_t eventId;
    // Fills the 4 bytes that would otherwise be an unnamed hole before the 8-byte member. As a
    // named member it can be set to zero, which keeps the stream's bytes dependent only on what
    // was written; it has no initialiser, so whoever fills the block must set it.
    int32_t padding;
    // Sits at offset 8, which makes the block 16 bytes. The 64-bit type keeps that layout the same
    // whatever the platform's pointer width.
    int64_t data;
};
