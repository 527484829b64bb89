#pragma once
// What the graphics device can do, as the device filled it in when it was
// created (or a test did): names and versions, limits, feature flags, shader
// capability bits, a usage mask per GraphicsFormat and the default formats.
// A new record holds the defaults a device starts from. The GPU check
// compares it with the project's needs.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"

constexpr size_t kGraphicsCapsNameSize = 128;
constexpr uint32_t kGraphicsCapsFormatCount = 151;

// The classes of default formats (DefaultFormat).
enum DefaultFormatClass : int32_t
{
    kDefaultFormatLDR = 0,
    kDefaultFormatHDR = 1,
    kDefaultFormatDepthStencil = 2,
    kDefaultFormatShadow = 3,
    kDefaultFormatVideo = 4,
    kDefaultFormatClassCount = 5,
};

// The bits of a format's usage mask (FormatUsage::kSample ...).
namespace FormatUsage
{
enum : int32_t
{
    kSample = 0,
    kLinear = 1,
    kSparse = 2,
    kRender = 4,
    kBlend = 5,
    kGetPixels = 6,
    kSetPixels = 7,
    kSetPixels32 = 8,
    kReadPixels = 9,
    kLoadStore = 10,
    kMSAA2x = 11,
    kMSAA4x = 12,
    kMSAA8x = 13,
    kMSAA16x = 14,
};
} // namespace FormatUsage

// Shader capability bits (shaderCaps).
enum ShaderCapsBits : uint32_t
{
    kShaderCapsFourRenderTargets = 0x8,
    kShaderCapsEightRenderTargets = 0x10,
    kShaderCapsDeferredRenderPaths = 0x80,
    kShaderCaps2DArrayTextures = 0x400,
    kShaderCapsInstancing = 0x800,
    kShaderCapsGeometryShaders = 0x1000,
    kShaderCapsCubeMapArrays = 0x2000,
    kShaderCapsCompute = 0x4000,
    kShaderCapsRandomWriteTargets = 0x8000,
    kShaderCapsTessellation = 0x30000,
    kShaderCapsES31OrDesktop = 0x100000,
};

// Deferred render paths need this much physical memory (0 counts as unknown).
constexpr uint32_t kDeferredRenderingMinimumMemoryMB = 450;

struct GraphicsCaps
{
    char rendererString[kGraphicsCapsNameSize] = {};
    char vendorString[kGraphicsCapsNameSize] = {};
    char driverVersionString[kGraphicsCapsNameSize] = {};
    // Begins with the word OpenGL on GL devices.
    char apiVersionString[kGraphicsCapsNameSize] = {};
    // "n/a" on OpenGL ES.
    char fixedVersionString[kGraphicsCapsNameSize] = {};
    // The device type (GfxDeviceTypes.h).
    int32_t renderer = 0;
    bool hasSRGBReadWrite = false;
    // The OpenGL (ES) driver version; 0.0 on other devices.
    int32_t glesMajorVersion = 0;
    int32_t glesMinorVersion = 0;
    // Textures kept in tile memory only, and wide-colour (P3) output: neither
    // on the devices of this build.
    bool hasMemorylessTextures = false;
    bool hasWideColor = false;

    uint32_t shaderCaps = 1;
    int32_t activeTier = 2;
    float shaderLevel = 16.0f;
    int32_t maxAnisoLevel = 1;
    int32_t maxTexUnits = 8;
    int32_t maxTextureSize = 256;
    int32_t maxCubeMapSize = 64;
    int32_t maxRenderTextureSize = 128;
    int32_t maxTexture3DSize = 0;
    int32_t maxTextureArraySlices = 1;
    int32_t maxMRTs = 1;
    int32_t maxRandomWriteTargets = 0;
    bool hasAnisoFilter = true;
    bool hasMipLevelBias = true;
    // Render surfaces may have fewer mips than their size allows.
    bool hasMipMaxLevel = false;
    bool hasMultiSample = false;
    bool hasMultiSampleAutoResolve = false;
    int32_t maxAASamples = 0;
    bool hasIndependentBlend = false;
    bool hasBlendMinMax = true;
    bool hasBlendAdvanced = false;
    bool hasBlendAdvancedCoherent = false;
    // Blend operations 5-20 (logic operations) are usable.
    bool hasBlendLogicOps = false;
    bool has32BitIndexBuffer = true;
    bool hasDynamicResolution = false;
    bool hasConstantBuffers = false;
    // 0 without constant buffers.
    uint32_t maxConstantBufferSize = 0;
    // Alignment of a non-zero constant-buffer binding offset (a power of
    // two); 0 when only offset 0 binds.
    int32_t minConstantBufferOffsetAlignment = 0;
    bool hasTimerQuery = false;
    // Non-power-of-two textures: 0 none, 1 restricted (no mips), 2 full.
    int32_t npotSupport = 1;
    bool hasMirrorOnce = true;
    bool has3DTexture = false;
    // 2D texture arrays and cube-map arrays.
    bool hasTextureArrays = false;
    bool hasCubeArrayTextures = false;
    // The format the light falloff lookup is stored in; 0 lets the engine choose.
    uint32_t attenuationFormat = 0;
    // The device creates texture objects on job threads (asynchronous uploads).
    bool hasTextureCreationOnJobs = false;
    // Textures may load and drop mip levels while in use (mip streaming).
    bool hasMipStreaming = false;
    // External images always replace the whole device texture, never update
    // its top level in place.
    bool uploadsExternalImagesWhole = false;
    bool hasDepthTexture = false;
    bool hasRenderToDepthTexture = false;
    // A camera's colour must be cleared before a skybox is drawn over it.
    bool needsColorClearBeforeSkybox = false;
    // The device's clear touches only the viewport, not the whole target.
    bool clearsViewportOnly = false;
    // Clears must be drawn with the clear shader, never by the device.
    bool requiresShaderClears = false;
    // The GPU removes hidden surfaces itself: opaque draws need no front-to-back order.
    bool hasHiddenSurfaceRemovalGPU = false;
    // Deferred paths can sample their own depth buffer as the depth texture.
    bool canSampleDeferredDepth = false;
    // Texture rows start at the top (else at the bottom, as on OpenGL ES).
    bool textureOriginIsTop = false;
    bool hasNativeShadowMap = true;
    // Shadow maps can be sampled with filtered depth comparison, as the
    // screen-space mask's soft filter needs.
    bool hasShadowSoftFilter = false;
    // Shadows: whether the device draws them at all, whether soft ones are
    // refused, and whether point lights without depth cube maps encode depth
    // in 8-bit colour.
    bool hasShadows = true;
    bool noSoftShadows = false;
    bool pointShadowsUse8BitEncoding = false;
    // Video memory in megabytes. No portable query exists: devices carry a
    // fixed value so that memory-based limits match on every machine.
    int32_t videoMemoryMB = 512;
    // Bits of the supported copy kinds; 31 all, 0 none.
    int32_t copyTextureSupport = 0;
    // Set by UpdateRenderPathSupport.
    bool hasDeferredLighting = false;
    bool hasDeferredShading = false;
    // 0 none, 1, 2 viewport layer, 3 multiview.
    int32_t singlePassStereo = 0;
    float colorPrecision = 1.0f;

    // What the device layer reads.
    // The default vertex buffers have stride 0: one value serves any vertex count.
    bool hasStrideZeroDefaultStream = false;
    // The device draws quad lists itself; else dynamic geometry turns them into triangles.
    bool hasNativeQuads = false;
    // Clip-space depth runs from -1 to 1 (else 0 to 1); the depth buffer is reversed.
    bool usesClipDepthMinusOneToOne = false;
    bool usesReversedZBuffer = false;
    bool hasNativeRenderPass = false;
    bool hasInstancing = false;
    // Draws whose arguments a GPU buffer holds (indirect draws).
    bool hasIndirectDraw = false;
    // 0xFFFFFFFF when there is no limit.
    uint32_t maxInstanceCount = 0xFFFFFFFFu;
    bool hasGPUFences = false;
    bool hasAsyncReadback = false;
    // Read by the threaded client when it adopts the real device.
    bool clientPlatformFlag = false;

    // Per vertex channel format (Float32 ... SInt32), bit d - 1 set when the
    // device reads d components of it.
    uint8_t vertexFormatDimensions[12] = {0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF};
    // Skinned meshes may keep position, normal and tangent in non-float formats.
    bool hasNonFloatSkinnedVertexChannels = false;
    // Vertex buffers may also be read by skinning shaders, and by blend-shape shaders.
    bool hasSkinningReadableVertexBuffers = false;
    bool hasBlendShapeVertexBuffers = false;

    // Per GraphicsFormat, bit u set when the format supports FormatUsage u.
    uint32_t formatUsages[kGraphicsCapsFormatCount] = {};
    // Per GraphicsFormat, the device's own stand-in, tried before the
    // format description's fallback (0: the description decides).
    uint32_t compatibleFormats[kGraphicsCapsFormatCount] = {};
    uint32_t defaultFormats[kDefaultFormatClassCount] = {};
    // The LDR default in gamma and in linear colour space.
    uint32_t ldrDefaultFormats[2] = {};
    // Render targets of formats that no RenderTextureFormat names.
    bool hasRenderTargetsOfAnyFormat = false;

    // Render textures: how the device renders into, samples and resolves them.
    bool renderTexturesUnflipped = false;
    bool depthCubeRenderTextures = false;
    bool renderTo3DTextures = false;
    bool renderTo3DTexturesWithoutRandomWrite = false;
    bool msaaTextureArrays = false;
    // A multisampled colour surface is sampled as it is, without a resolve.
    bool msaaSampleDirect = false;
    bool msaaSampleDirectArrays = false;
    bool memorylessSupportedMSAA = false;

    // False for format 0 and formats past the table. True when the mask has
    // the usage; otherwise, with mode 1, when a compatible format has it.
    bool IsFormatSupported(uint32_t format, int32_t usage, int32_t mode = 0) const;
    // The format when it has the usage, else the first format along its
    // fallback chain that has it; 0 when the chain ends, links to itself or
    // comes back to a format it passed.
    uint32_t FindCompatibleFormat(uint32_t format, int32_t usage) const;
    // The format when the script-facing test accepts it; else, for
    // uncompressed formats, the first accepted format (1-150) with the same
    // description properties; else an accepted compatible format; else 0.
    uint32_t GetCompatibleFormat(uint32_t format, int32_t usage) const;
    uint32_t GetDefaultFormat(int32_t formatClass) const;
    // Empties the five strings (device shut-down).
    void ClearStrings();
    // Deferred lighting and shading need shader bit 0x80, depth textures and
    // enough memory (and four targets for shading); then every listener of
    // the capability-change list is called with 0.
    void UpdateRenderPathSupport();
    void UpdateRenderPathSupport(uint32_t physicalMemoryMB);
};

GraphicsCaps& GetGraphicsCaps();
// Copies the name, cut to the record's size.
void SetGraphicsCapsRendererString(GraphicsCaps& caps, const char* name);
// Back to a new record (tests).
void ResetGraphicsCapsForTests();

// The OpenGL ES level the project requires (1 = 2.0, 2 = 3.0, 3 and 4 = 3.1,
// 5 = 3.2); 0 requires none. No setting carries it in this build.
int32_t GetRequiredGLESLevel();
void SetRequiredGLESLevelForTests(int32_t level);

// Empty when the device can run the project, else the reason.
core::string CheckGPUSupport(const GraphicsCaps& caps, int32_t requiredGLESLevel, int32_t activeColorSpace);

// What the device back ends may read or write by pixel access.
bool IsSetPixels32Format(uint32_t format);
bool IsGetSetPixelsFormat(uint32_t format);
// The formats above, or any compressed format.
bool IsGetPixelsFormat(uint32_t format);
// Format 69 reads back only on OpenGL ES.
bool IsReadPixelsFormat(const GraphicsCaps& caps, uint32_t format);
