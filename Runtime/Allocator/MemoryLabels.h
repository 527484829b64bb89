/*
 * Gives each memory category a fixed number and wraps that number in a small type that allocation
 * calls pass around. MemoryManager uses the number as an index into its label table, where it
 * finds the allocator to use; a few numbers, above all 1 and 2, also steer its control flow
 * directly. The table is filled when the manager initialises. Before that, and again after the
 * main thread's clean-up, the bootstrap allocator serves requests whatever label they name. A
 * request may also carry option bits that decide how a failure is told.
 */
#pragma once
// Memory labels: every allocation names one; the label selects the allocator
// and is what statistics and the out-of-memory report account it under.
#include <cstdint>

// The values are table indexes, so they must stay dense, unique and below kMemLabelCount. The enum
// is unscoped with a fixed int32_t base, which lets an enumerator index an array or initialise
// MemLabelId without a cast. A label that InstallDefaultAllocators does not name individually
// stays on the default allocator; with "debugallocator" on the command line the debug allocator
// stands in for the whole table.
enum MemLabelIdentifier : int32_t
{
    // Zero doubles as "no remap" in the manager: RemapLabel returns the label itself when the
    // stored remap is 0, so this label can't serve as a remap target. It is a valid label all the
    // same, but lies just below the range IsTempLabel accepts.
    kMemTempLabelsId = 0,
    // Served from the calling thread's own stack allocator. If the thread has none, or it and its
    // fallback fail, Allocate changes the label to 2 and goes on; Deallocate takes the same path,
    // trying the stack first. RemapLabel turns 1 into 3, for data that must outlive the temporary
    // scope.
    kMemTempAllocId = 1,
    // Takes the temporary requests the thread stacks could not serve. It has no allocator of its
    // own, so these blocks come from the default allocator. Usage counting books them here, while
    // blocks placed on a thread's stack are not booked.
    kMemTempOverflowId = 2,
    // Shares the four-frame job allocator with label 6, so both draw on the same blocks and
    // limits.
    kMemTempJobAllocId = 3,
    // The job allocators for labels 3 to 8 take their block size from physical memory: 2047 MB
    // gives 262144 bytes, 2048 MB gives 1048576. This one is set up for one frame with age checks
    // on.
    kMemTempJob1FrameId = 4,
    // Two frames, age checks on.
    kMemTempJob2FrameId = 5,
    // Four frames, age checks on; the manager points label 3 at the same object.
    kMemTempJob4FrameId = 6,
    // Shares one allocator with label 8, set up for 15 frames with age checks off, unlike those of
    // the shorter-lived job labels.
    kMemTempBackgroundJobAllocId = 7,
    // Upper end of the IsTempLabel range. A temporary label numbered above 8 would not be
    // recognised unless that test changed too.
    kMemTempJobAsyncId = 8,
    // First number for which IsTempLabel is false again. Like label 0 it gets no special treatment
    // and is an ordinary entry served by the default allocator.
    kMemRegularLabelsId = 9,
    kMemDefaultId = 10,
    kMemPermanentId = 11,
    kMemLogId = 12,
    // Has an allocator separate from the bootstrap one, though both are of the same class and
    // carry the same name. A block made under this label before initialisation therefore belongs
    // to the bootstrap allocator, and Deallocate finds it there by searching for the owner.
    kMemNewDeleteId = 13,
    kMemMallocFreeId = 14,
    kMemThreadId = 15,
    kMemPVSId = 16,
    kMemManagerId = 17,
    // Labels 18 to 22 and the texture label 25 share the graphics allocator. Labels 23 and 24 lie
    // between them but stay on the default allocator: the set is a written-out list in
    // InstallDefaultAllocators, not a range, so a further graphics label must be added there.
    kMemDynamicGeometryId = 18,
    kMemVertexDataId = 19,
    kMemImmediateGeometryId = 20,
    kMemGeometryId = 21,
    kMemBatchedGeometryId = 22,
    kMemParticlesId = 23,
    kMemVFXId = 24,
    kMemTextureId = 25,
    kMemShaderId = 26,
    kMemMaterialId = 27,
    kMemTextureCacheId = 28,
    kMemGfxDeviceId = 29,
    kMemGfxThreadId = 30,
    kMemAnimationId = 31,
    kMemAudioId = 32,
    kMemAudioDataId = 33,
    kMemAudioProcessingId = 34,
    kMemAudioTempId = 35,
    kMemFMODOtherId = 36,
    kMemFMODStreamFileId = 37,
    kMemFMODStreamDecodeId = 38,
    kMemFMODSampleId = 39,
    kMemFontId = 40,
    kMemPhysicsId = 41,
    kMemPhysics2DId = 42,
    kMemSerializationId = 43,
    kMemInputId = 44,
    kMemIOId = 45,
    kMemIO2Id = 46,
    kMemThreadStackId = 47,
    kMemJobSchedulerId = 48,
    kMemTextAssetId = 49,
    kMemGarbageCollectorId = 50,
    kMemGLibId = 51,
    kMemGLibImageId = 52,
    kMemKavexId = 53,
    kMemKavexCodeId = 54,
    kMemScriptingNativeRuntimeId = 55,
    // Has a default-type allocator to itself, which keeps these blocks apart from those of other
    // labels.
    kMemBaseObjectId = 56,
    kMemResourceId = 57,
    kMemRendererId = 58,
    kMemTransformId = 59,
    kMemFileId = 60,
    kMemNetworkId = 61,
    kMemWebCamId = 62,
    kMemProfilerId = 63,
    kMemMemoryProfilerId = 64,
    kMemMemoryProfilerStringId = 65,
    kMemCullingId = 66,
    kMemSkinningId = 67,
    kMemTerrainId = 68,
    kMemTerrainPhysicsId = 69,
    kMemWindId = 70,
    kMemShadowId = 71,
    kMemSTLId = 72,
    kMemStringId = 73,
    kMemStaticStringId = 74,
    kMemDynamicArrayId = 75,
    kMemHashMapId = 76,
    kMemPairId = 77,
    kMemUTF16StringId = 78,
    kMemUtilityId = 79,
    kMemCurlId = 80,
    kMemPoolAllocId = 81,
    kMemAIId = 82,
    kMemTypeTreeId = 83,
    kMemScriptManagerId = 84,
    kMemSpritesId = 85,
    kMemSpriteAtlasId = 86,
    kMemGIId = 87,
    kMemPylnId = 88,
    kMemClusterRendererId = 89,
    kMemClusterInputId = 90,
    kMemDirectorId = 91,
    kMemGPUMemoryId = 92,
    kMemCloudServiceId = 93,
    kMemWebRequestId = 94,
    kMemVRId = 95,
    kMemARId = 96,
    kMemSceneManagerId = 97,
    kMemVideoId = 98,
    kMemLazyScriptCacheId = 99,
    kMemTilemapId = 100,
    kMemSpeechId = 101,
    kMemSceneLoadId = 102,
    kMemManagedAttributeManagerId = 103,
    kMemTextureStreamingId = 104,
    kMemIOSReplayKitId = 105,
    kMemNativeArrayId = 106,
    kMemScreenCaptureId = 107,
    kMemCameraId = 108,
    kMemSecureId = 109,
    kMemYogaId = 110,
    kMemImageId = 111,
    kMemCrashReporterId = 112,
    kMemSerializationCacheId = 113,
    kMemAPIUpdatingId = 114,
    kMemTestId = 115,
    kMemEditorGuiId = 116,
    kMemEditorUtilityId = 117,
    kMemVersionControlId = 118,
    kMemUndoBufferId = 119,
    kMemUndoId = 120,
    kMemAssetDatabaseId = 121,
    kMemAssetUsageId = 122,
    kMemStreamingManagerId = 123,
    kMemPreviewImageId = 124,
    kMemAssetImporterId = 125,
    kMemRestServiceId = 126,
    kMemFBXImporterId = 127,
    kMemEditorGiId = 128,
    kMemProgressiveLightmapperId = 129,
    kMemYamlId = 130,
    // Reserved numbers are ordinary table entries: a request under one passes the range test and
    // is served by the default allocator.
    kMemReserved131Id = 131,
    kMemQuarnConnectId = 132,
    kMemWebViewCallbackId = 133,
    kMemReserved134Id = 134,
    kMemReserved135Id = 135,
    kMemDrivenPropertiesId = 136,
    kMemReserved137Id = 137,
    kMemWebSocketClientId = 138,
    kMemLocalIPCId = 139,
    kMemProfilerEditorId = 140,
    // Stays on the bootstrap allocator after initialisation, when the other labels are moved to
    // the allocators created then.
    kMemBootstrapId = 141,
    kMemPS4ShaderUcodeId = 142,
    kMemTLSId = 143,
    kMemXboxOneGpuOnionMemoryId = 144,
    kMemXboxOneGpuGarlicMemoryId = 145,
    // Lies inside the table, so the manager's range test accepts it and the default allocator
    // serves it. What the manager refuses is a number below 0 or from 156 up.
    kMemInvalidAllocId = 146,
    kMemSketchUpId = 147,
    kMemSpatialMappingId = 148,
    kMemGestureRecognitionId = 149,
    kMemHolographicPersistenceId = 150,
    kMemHolographicSharingId = 151,
    kMemHolographicAnchorsId = 152,
    kMemReserved153Id = 153,
    kMemAssetReferenceId = 154,
    kMemCachingManagerId = 155,
    // One past the last label and the bound of the manager's range test: 155 passes, 156 fails. A
    // label added at the end takes 156 and this becomes 157.
    kMemLabelCount = 156
};

// A type of its own keeps a bare integer from being passed as a label by accident. It is an
// aggregate without a check, so MemLabelId{200} can be built; once the manager is active, Allocate
// logs an error for it and returns null.
struct MemLabelId
{
    // Signed, so the range test has to check for negative values as well as the upper bound.
    int32_t identifier;
    constexpr bool operator==(const MemLabelId&) const = default;
};

// These objects are constant-initialised, so static constructors in other source files can
// allocate with them whatever the initialisation order. Being inline, each is one object across
// the program.
inline constexpr MemLabelId kMemTempLabels{kMemTempLabelsId};
// A stack block must be freed on the thread that allocated it. Freed elsewhere while the manager
// is active, it is logged as an error and left in place, because another thread's stack can't be
// changed from outside.
inline constexpr MemLabelId kMemTempAlloc{kMemTempAllocId};
inline constexpr MemLabelId kMemTempOverflow{kMemTempOverflowId};
// ThreadInitialize gives this label to the main thread's stack as its fallback; other threads'
// stacks get kMemTempOverflow.
inline constexpr MemLabelId kMemTempJobAlloc{kMemTempJobAllocId};
inline constexpr MemLabelId kMemTempJob1Frame{kMemTempJob1FrameId};
inline constexpr MemLabelId kMemTempJob2Frame{kMemTempJob2FrameId};
inline constexpr MemLabelId kMemTempJob4Frame{kMemTempJob4FrameId};
inline constexpr MemLabelId kMemTempBackgroundJobAlloc{kMemTempBackgroundJobAllocId};
inline constexpr MemLabelId kMemTempJobAsync{kMemTempJobAsyncId};
inline constexpr MemLabelId kMemRegularLabels{kMemRegularLabelsId};
inline constexpr MemLabelId kMemDefault{kMemDefaultId};
inline constexpr MemLabelId kMemPermanent{kMemPermanentId};
inline constexpr MemLabelId kMemLog{kMemLogId};
inline constexpr MemLabelId kMemNewDelete{kMemNewDeleteId};
inline constexpr MemLabelId kMemMallocFree{kMemMallocFreeId};
inline constexpr MemLabelId kMemThread{kMemThreadId};
inline constexpr MemLabelId kMemPVS{kMemPVSId};
inline constexpr MemLabelId kMemManager{kMemManagerId};
inline constexpr MemLabelId kMemDynamicGeometry{kMemDynamicGeometryId};
inline constexpr MemLabelId kMemVertexData{kMemVertexDataId};
inline constexpr MemLabelId kMemImmediateGeometry{kMemImmediateGeometryId};
inline constexpr MemLabelId kMemGeometry{kMemGeometryId};
inline constexpr MemLabelId kMemBatchedGeometry{kMemBatchedGeometryId};
inline constexpr MemLabelId kMemParticles{kMemParticlesId};
inline constexpr MemLabelId kMemVFX{kMemVFXId};
inline constexpr MemLabelId kMemTexture{kMemTextureId};
inline constexpr MemLabelId kMemShader{kMemShaderId};
inline constexpr MemLabelId kMemMaterial{kMemMaterialId};
inline constexpr MemLabelId kMemTextureCache{kMemTextureCacheId};
inline constexpr MemLabelId kMemGfxDevice{kMemGfxDeviceId};
inline constexpr MemLabelId kMemGfxThread{kMemGfxThreadId};
inline constexpr MemLabelId kMemAnimation{kMemAnimationId};
inline constexpr MemLabelId kMemAudio{kMemAudioId};
inline constexpr MemLabelId kMemAudioData{kMemAudioDataId};
inline constexpr MemLabelId kMemAudioProcessing{kMemAudioProcessingId};
inline constexpr MemLabelId kMemAudioTemp{kMemAudioTempId};
inline constexpr MemLabelId kMemFMODOther{kMemFMODOtherId};
inline constexpr MemLabelId kMemFMODStreamFile{kMemFMODStreamFileId};
inline constexpr MemLabelId kMemFMODStreamDecode{kMemFMODStreamDecodeId};
inline constexpr MemLabelId kMemFMODSample{kMemFMODSampleId};
inline constexpr MemLabelId kMemFont{kMemFontId};
inline constexpr MemLabelId kMemPhysics{kMemPhysicsId};
inline constexpr MemLabelId kMemPhysics2D{kMemPhysics2DId};
inline constexpr MemLabelId kMemSerialization{kMemSerializationId};
inline constexpr MemLabelId kMemInput{kMemInputId};
inline constexpr MemLabelId kMemIO{kMemIOId};
inline constexpr MemLabelId kMemIO2{kMemIO2Id};
inline constexpr MemLabelId kMemThreadStack{kMemThreadStackId};
inline constexpr MemLabelId kMemJobScheduler{kMemJobSchedulerId};
inline constexpr MemLabelId kMemTextAsset{kMemTextAssetId};
inline constexpr MemLabelId kMemGarbageCollector{kMemGarbageCollectorId};
inline constexpr MemLabelId kMemGLib{kMemGLibId};
inline constexpr MemLabelId kMemGLibImage{kMemGLibImageId};
inline constexpr MemLabelId kMemKavex{kMemKavexId};
inline constexpr MemLabelId kMemKavexCode{kMemKavexCodeId};
inline constexpr MemLabelId kMemScriptingNativeRuntime{kMemScriptingNativeRuntimeId};
// Freeing under a different label still works, as the owner is searched for. Reallocating under
// one moves the block: 100 bytes made under this label and resized to 40 under kMemTexture are
// allocated anew by the graphics allocator, 40 bytes are copied and the old block is freed.
inline constexpr MemLabelId kMemBaseObject{kMemBaseObjectId};
inline constexpr MemLabelId kMemResource{kMemResourceId};
inline constexpr MemLabelId kMemRenderer{kMemRendererId};
inline constexpr MemLabelId kMemTransform{kMemTransformId};
inline constexpr MemLabelId kMemFile{kMemFileId};
inline constexpr MemLabelId kMemNetwork{kMemNetworkId};
inline constexpr MemLabelId kMemWebCam{kMemWebCamId};
inline constexpr MemLabelId kMemProfiler{kMemProfilerId};
inline constexpr MemLabelId kMemMemoryProfiler{kMemMemoryProfilerId};
inline constexpr MemLabelId kMemMemoryProfilerString{kMemMemoryProfilerStringId};
inline constexpr MemLabelId kMemCulling{kMemCullingId};
inline constexpr MemLabelId kMemSkinning{kMemSkinningId};
inline constexpr MemLabelId kMemTerrain{kMemTerrainId};
inline constexpr MemLabelId kMemTerrainPhysics{kMemTerrainPhysicsId};
inline constexpr MemLabelId kMemWind{kMemWindId};
inline constexpr MemLabelId kMemShadow{kMemShadowId};
inline constexpr MemLabelId kMemSTL{kMemSTLId};
inline constexpr MemLabelId kMemString{kMemStringId};
inline constexpr MemLabelId kMemStaticString{kMemStaticStringId};
inline constexpr MemLabelId kMemDynamicArray{kMemDynamicArrayId};
inline constexpr MemLabelId kMemHashMap{kMemHashMapId};
inline constexpr MemLabelId kMemPair{kMemPairId};
inline constexpr MemLabelId kMemUTF16String{kMemUTF16StringId};
inline constexpr MemLabelId kMemUtility{kMemUtilityId};
inline constexpr MemLabelId kMemCurl{kMemCurlId};
inline constexpr MemLabelId kMemPoolAlloc{kMemPoolAllocId};
inline constexpr MemLabelId kMemAI{kMemAIId};
inline constexpr MemLabelId kMemTypeTree{kMemTypeTreeId};
inline constexpr MemLabelId kMemScriptManager{kMemScriptManagerId};
inline constexpr MemLabelId kMemSprites{kMemSpritesId};
inline constexpr MemLabelId kMemSpriteAtlas{kMemSpriteAtlasId};
inline constexpr MemLabelId kMemGI{kMemGIId};
inline constexpr MemLabelId kMemPyln{kMemPylnId};
inline constexpr MemLabelId kMemClusterRenderer{kMemClusterRendererId};
inline constexpr MemLabelId kMemClusterInput{kMemClusterInputId};
inline constexpr MemLabelId kMemDirector{kMemDirectorId};
inline constexpr MemLabelId kMemGPUMemory{kMemGPUMemoryId};
inline constexpr MemLabelId kMemCloudService{kMemCloudServiceId};
inline constexpr MemLabelId kMemWebRequest{kMemWebRequestId};
inline constexpr MemLabelId kMemVR{kMemVRId};
inline constexpr MemLabelId kMemAR{kMemARId};
inline constexpr MemLabelId kMemSceneManager{kMemSceneManagerId};
inline constexpr MemLabelId kMemVideo{kMemVideoId};
inline constexpr MemLabelId kMemLazyScriptCache{kMemLazyScriptCacheId};
inline constexpr MemLabelId kMemTilemap{kMemTilemapId};
inline constexpr MemLabelId kMemSpeech{kMemSpeechId};
inline constexpr MemLabelId kMemSceneLoad{kMemSceneLoadId};
inline constexpr MemLabelId kMemManagedAttributeManager{kMemManagedAttributeManagerId};
inline constexpr MemLabelId kMemTextureStreaming{kMemTextureStreamingId};
inline constexpr MemLabelId kMemIOSReplayKit{kMemIOSReplayKitId};
inline constexpr MemLabelId kMemNativeArray{kMemNativeArrayId};
inline constexpr MemLabelId kMemScreenCapture{kMemScreenCaptureId};
inline constexpr MemLabelId kMemCamera{kMemCameraId};
inline constexpr MemLabelId kMemSecure{kMemSecureId};
inline constexpr MemLabelId kMemYoga{kMemYogaId};
inline constexpr MemLabelId kMemImage{kMemImageId};
inline constexpr MemLabelId kMemCrashReporter{kMemCrashReporterId};
inline constexpr MemLabelId kMemSerializationCache{kMemSerializationCacheId};
inline constexpr MemLabelId kMemAPIUpdating{kMemAPIUpdatingId};
inline constexpr MemLabelId kMemTest{kMemTestId};
inline constexpr MemLabelId kMemEditorGui{kMemEditorGuiId};
inline constexpr MemLabelId kMemEditorUtility{kMemEditorUtilityId};
inline constexpr MemLabelId kMemVersionControl{kMemVersionControlId};
inline constexpr MemLabelId kMemUndoBuffer{kMemUndoBufferId};
inline constexpr MemLabelId kMemUndo{kMemUndoId};
inline constexpr MemLabelId kMemAssetDatabase{kMemAssetDatabaseId};
inline constexpr MemLabelId kMemAssetUsage{kMemAssetUsageId};
inline constexpr MemLabelId kMemStreamingManager{kMemStreamingManagerId};
inline constexpr MemLabelId kMemPreviewImage{kMemPreviewImageId};
inline constexpr MemLabelId kMemAssetImporter{kMemAssetImporterId};
inline constexpr MemLabelId kMemRestService{kMemRestServiceId};
inline constexpr MemLabelId kMemFBXImporter{kMemFBXImporterId};
inline constexpr MemLabelId kMemEditorGi{kMemEditorGiId};
inline constexpr MemLabelId kMemProgressiveLightmapper{kMemProgressiveLightmapperId};
inline constexpr MemLabelId kMemYaml{kMemYamlId};
inline constexpr MemLabelId kMemReserved131{kMemReserved131Id};
inline constexpr MemLabelId kMemQuarnConnect{kMemQuarnConnectId};
inline constexpr MemLabelId kMemWebViewCallback{kMemWebViewCallbackId};
inline constexpr MemLabelId kMemReserved134{kMemReserved134Id};
inline constexpr MemLabelId kMemReserved135{kMemReserved135Id};
inline constexpr MemLabelId kMemDrivenProperties{kMemDrivenPropertiesId};
inline constexpr MemLabelId kMemReserved137{kMemReserved137Id};
inline constexpr MemLabelId kMemWebSocketClient{kMemWebSocketClientId};
inline constexpr MemLabelId kMemLocalIPC{kMemLocalIPCId};
inline constexpr MemLabelId kMemProfilerEditor{kMemProfilerEditorId};
inline constexpr MemLabelId kMemBootstrap{kMemBootstrapId};
inline constexpr MemLabelId kMemPS4ShaderUcode{kMemPS4ShaderUcodeId};
inline constexpr MemLabelId kMemTLS{kMemTLSId};
inline constexpr MemLabelId kMemXboxOneGpuOnionMemory{kMemXboxOneGpuOnionMemoryId};
inline constexpr MemLabelId kMemXboxOneGpuGarlicMemory{kMemXboxOneGpuGarlicMemoryId};
inline constexpr MemLabelId kMemInvalidAlloc{kMemInvalidAllocId};
inline constexpr MemLabelId kMemSketchUp{kMemSketchUpId};
inline constexpr MemLabelId kMemSpatialMapping{kMemSpatialMappingId};
inline constexpr MemLabelId kMemGestureRecognition{kMemGestureRecognitionId};
inline constexpr MemLabelId kMemHolographicPersistence{kMemHolographicPersistenceId};
inline constexpr MemLabelId kMemHolographicSharing{kMemHolographicSharingId};
inline constexpr MemLabelId kMemHolographicAnchors{kMemHolographicAnchorsId};
inline constexpr MemLabelId kMemReserved153{kMemReserved153Id};
inline constexpr MemLabelId kMemAssetReference{kMemAssetReferenceId};
inline constexpr MemLabelId kMemCachingManager{kMemCachingManagerId};

// Labels 1..8 are served by the temporary allocators.
constexpr bool IsTempLabel(MemLabelId label) { return label.identifier >= kMemTempAllocId && label.identifier <= kMemTempJobAsyncId; }

// Display name of a label; "Custom" for numbers outside the table.
const char* GetMemLabelName(MemLabelId label);

// Allocation option bits.
enum AllocateOptions : uint32_t
{
    // A failed request is reported and, once start-up is over, still returns null, so callers must
    // check the result. During start-up the process ends after the report. A size that overflows
    // is logged as a fatal error here, but only as a warning when the null-return bit is set.
    kAllocateOptionNone = 0,
    // A request that cannot be served returns null instead of reporting.
    kAllocateOptionReturnNullIfOutOfMemory = 1 << 0,
};
