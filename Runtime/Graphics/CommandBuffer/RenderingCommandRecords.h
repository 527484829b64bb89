#pragma once
// The records of the command kinds, field by field in stream order with
// their natural layout (little-endian, no packing): whatever writes commands
// writes these, the executor reads them back with a copy. Records of
// alignment 8 hold 8-byte slots that name objects:
// - buffer slots (index buffer, compute buffer) hold the compute buffer's
//   process-unique id, which is never handed out again, so a released
//   buffer resolves to nothing;
// - the texture slot of a texture read-back holds the texture's instance id;
// - plug-in callback slots hold the id of a callback registered in process
//   (RenderingPluginCallbacks.h);
// - fence slots hold an index into the buffer's fence list, managed
//   callback slots an index into its managed-object handles;
// - profiler sampler slots are not read.
#include <cstdint>
#include <type_traits>
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

// A target named through one of the buffer's reference lists.
struct RenderTargetListedRef
{
    int32_t listIndex;
    int32_t targetType;
    int32_t nameID;
};

// A target named by texture instance id (0: by type and name instead).
struct RenderTargetObjectRef
{
    int32_t targetType;
    int32_t nameID;
    int32_t textureID;
};

struct DrawRendererRecord
{
    int32_t material;
    int16_t subMesh;
    int16_t pass;
    int32_t entry;
};

struct DrawMeshRecord
{
    Matrix4x4f matrix;
    int32_t material;
    int16_t subMesh;
    int16_t pass;
    int32_t propertyBlock;
    int32_t entry;
};

struct DrawProceduralRecord
{
    Matrix4x4f matrix;
    int32_t material;
    int32_t pass;
    int32_t topology;
    int32_t vertexCount;
    int32_t instanceCount;
    int32_t propertyBlock;
};

struct DrawProceduralIndexedRecord
{
    uint64_t indexBuffer;
    Matrix4x4f matrix;
    int32_t material;
    int32_t pass;
    int32_t topology;
    int32_t indexCount;
    int32_t instanceCount;
    int32_t propertyBlock;
};

struct DrawProceduralIndirectRecord
{
    Matrix4x4f matrix;
    int32_t material;
    int32_t pass;
    int32_t topology;
    int32_t argsBuffer;
    int32_t argsOffset;
    int32_t propertyBlock;
};

struct DrawProceduralIndexedIndirectRecord
{
    uint64_t indexBuffer;
    Matrix4x4f matrix;
    int32_t material;
    int32_t pass;
    int32_t topology;
    int32_t argsBuffer;
    int32_t argsOffset;
    int32_t propertyBlock;
};

struct DrawMeshInstancedRecord
{
    int32_t material;
    int16_t subMesh;
    int16_t pass;
    int32_t propertyBlock;
    int32_t entry;
};

struct DrawMeshInstancedIndirectRecord
{
    int32_t material;
    int16_t subMesh;
    int16_t pass;
    int32_t argsBuffer;
    int32_t argsOffset;
    int32_t propertyBlock;
    int32_t entry;
};

struct DrawOcclusionMeshRecord
{
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// Followed by byteCount bytes of value data.
struct SetComputeParamRecord
{
    int32_t shader;
    int32_t nameID;
    int32_t byteCount;
};

struct SetComputeTextureParamRecord
{
    int32_t shader;
    int32_t kernel;
    int32_t nameID;
    int32_t textureID;
    int32_t targetType;
    int32_t targetNameID;
    int32_t mipLevel;
};

struct SetComputeBufferParamRecord
{
    int32_t shader;
    int32_t kernel;
    int32_t nameID;
    int32_t buffer;
};

struct DispatchComputeRecord
{
    int32_t shader;
    int32_t kernel;
    int32_t groupsX;
    int32_t groupsY;
    int32_t groupsZ;
    int32_t indirectBuffer;
    int32_t indirectOffset;
};

struct CopyCounterValueRecord
{
    uint64_t source;
    uint64_t destination;
    uint32_t destinationOffset;
};

struct SetRenderTargetRecord
{
    RenderTargetListedRef target;
    int32_t mipLevel;
    int32_t cubeFace;
    int32_t depthSlice;
    uint8_t colorLoad;
    uint8_t colorStore;
    uint8_t depthLoad;
    uint8_t depthStore;
};

constexpr int32_t kRenderingCommandMaxColorTargets = 8;

struct SetRTBuffersRecord
{
    int32_t colorCount;
    int32_t colorIndices[kRenderingCommandMaxColorTargets];
    int32_t colorTypes[kRenderingCommandMaxColorTargets];
    int32_t colorNameIDs[kRenderingCommandMaxColorTargets];
    int32_t depthIndex;
    int32_t depthType;
    int32_t depthNameID;
    int32_t mipLevel;
    int32_t cubeFace;
    int32_t depthSlice;
    uint8_t colorLoad[kRenderingCommandMaxColorTargets];
    uint8_t colorStore[kRenderingCommandMaxColorTargets];
    uint8_t depthLoad;
    uint8_t depthStore;
};

struct SetRandomWriteTextureRecord
{
    int32_t slot;
    RenderTargetListedRef target;
};

struct SetRandomWriteBufferRecord
{
    int32_t slot;
    uint8_t preserveCounter;
    uint64_t buffer;
};

struct RectRecord
{
    Rectf rect;
};

struct CopyTextureRecord
{
    int32_t sourceIndex;
    int32_t sourceType;
    int32_t sourceNameID;
    int32_t sourceElement;
    int32_t sourceMip;
    int32_t sourceX;
    int32_t sourceY;
    int32_t sourceWidth;
    int32_t sourceHeight;
    int32_t destinationIndex;
    int32_t destinationType;
    int32_t destinationNameID;
    int32_t destinationElement;
    int32_t destinationMip;
    int32_t destinationX;
    int32_t destinationY;
    // 1 whole texture, 2 one element, 3 one element and mip, 4 region.
    int32_t mode;
};

struct ConvertTextureRecord
{
    int32_t sourceIndex;
    int32_t sourceElement;
    int32_t destinationIndex;
    int32_t destinationElement;
};

struct BlitRecord
{
    RenderTargetListedRef source;
    RenderTargetListedRef destination;
    int32_t material;
    // Low 16 bits, signed.
    int32_t pass;
    float scaleX;
    float scaleY;
    float offsetX;
    float offsetY;
    int32_t sourceSlice;
    int32_t destinationSlice;
};

struct ClearRenderTargetRecord
{
    ColorRGBAf color;
    float depth;
    uint32_t flags;
    uint32_t stencil;
};

struct GetTemporaryRTRecord
{
    int32_t nameID;
    RenderTextureDesc desc;
    int32_t filterMode;
    uint8_t stereoFromDevice;
};

struct NameRecord
{
    int32_t nameID;
};

struct IntRecord
{
    int32_t value;
};

struct SetGlobalFloatRecord
{
    int32_t nameID;
    float value;
};

struct SetGlobalVectorRecord
{
    int32_t nameID;
    float value[4];
};

struct SetGlobalMatrixRecord
{
    int32_t nameID;
    Matrix4x4f value;
};

struct SetGlobalTextureRecord
{
    int32_t nameID;
    int32_t listIndex;
    // -1: the listed texture.
    int32_t targetType;
    int32_t targetNameID;
};

struct SetGlobalBufferRecord
{
    int32_t nameID;
    int32_t buffer;
};

// Followed by count elements of 1, 4 or 16 floats.
struct SetGlobalArrayRecord
{
    int32_t nameID;
    int32_t count;
};

struct SetShaderKeywordRecord
{
    int32_t keyword;
    uint8_t enable;
};

struct SetViewProjectionMatricesRecord
{
    Matrix4x4f projection;
    Matrix4x4f view;
    uint8_t hasProjection;
    uint8_t hasView;
};

struct SetGlobalDepthBiasRecord
{
    float bias;
    float slopeBias;
};

struct SetShadowSamplingModeRecord
{
    RenderTargetListedRef target;
    int32_t mode;
};

struct IssuePluginEventRecord
{
    uint64_t callback;
    int32_t eventID;
};

struct SampleRecord
{
    uint64_t sampler;
};

struct CreateGPUFenceRecord
{
    uint64_t fence;
    int32_t first;
    int32_t second;
};

struct WaitOnGPUFenceRecord
{
    uint64_t fence;
    int32_t stage;
};

struct ResolveAntiAliasedSurfaceRecord
{
    int32_t source;
    int32_t destination;
};

struct IssuePluginEventAndDataRecord
{
    uint64_t callback;
    int32_t eventID;
    uint64_t data;
};

struct IssuePluginCustomBlitRecord
{
    uint64_t callback;
    uint32_t command;
    RenderTargetObjectRef source;
    RenderTargetObjectRef destination;
    uint32_t commandParam;
    uint32_t commandFlags;
};

struct IssuePluginTextureUpdateRecord
{
    uint64_t callback;
    uint32_t textureID;
    uint32_t userData;
    uint8_t version;
};

struct SetInvertCullingRecord
{
    uint8_t invert;
};

struct RequestBufferReadbackRecord
{
    uint64_t buffer;
    uint32_t size;
    uint32_t offset;
    uint64_t callback;
};

struct RequestTextureReadbackRecord
{
    uint64_t texture;
    uint32_t mipLevel;
    uint32_t x;
    uint32_t y;
    uint32_t z;
    uint32_t width;
    uint32_t height;
    uint32_t depth;
    uint32_t format;
    uint64_t callback;
};

struct SetGlobalConstantBufferRecord
{
    int32_t buffer;
    int32_t nameID;
    int32_t offset;
    int32_t size;
};

struct IncrementUpdateCountRecord
{
    RenderTargetListedRef target;
};

static_assert(std::is_trivially_copyable_v<DrawMeshRecord> && std::is_trivially_copyable_v<ClearRenderTargetRecord>,
              "records are read back with a copy");
static_assert(sizeof(DrawRendererRecord) == 12 && sizeof(DrawMeshRecord) == 80 && sizeof(DrawProceduralIndexedRecord) == 96);
static_assert(sizeof(SetRTBuffersRecord) == 144 && sizeof(IssuePluginCustomBlitRecord) == 48 && sizeof(RequestTextureReadbackRecord) == 48);
static_assert(sizeof(SetGlobalFloatRecord) == 8 && sizeof(SetInvertCullingRecord) == 1 && sizeof(CopyTextureRecord) == 68);
