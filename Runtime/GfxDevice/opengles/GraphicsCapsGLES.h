#pragma once
// What the OpenGL ES device found its context able to do, beside the
// engine-wide capabilities record: the context level and version, and the
// switches the GL call layer decides its calls by.
#include <cstddef>
#include <cstdint>

// The OpenGL context level: 1 ES 2.0, 2 ES 3.0, 3 ES 3.1, 4 ES 3.1 AEP, 5 ES
// 3.2, 6 to 13 OpenGL 3.2 to 4.5.
enum ContextLevelGLES : int32_t
{
    kGLESLevelNone = 0,
    kGLESLevelES20 = 1,
    kGLESLevelES30 = 2,
    kGLESLevelES31 = 3,
    kGLESLevelES31AEP = 4,
    kGLESLevelES32 = 5,
    kGLESLevelGL32 = 6,
    kGLESLevelGL33 = 7,
    kGLESLevelGL40 = 8,
    kGLESLevelGL41 = 9,
    kGLESLevelGL42 = 10,
    kGLESLevelGL43 = 11,
    kGLESLevelGL44 = 12,
    kGLESLevelGL45 = 13,
};

inline bool IsGLESLevelES(int32_t level)
{
    return level >= kGLESLevelES20 && level <= kGLESLevelES32;
}

inline bool IsGLESLevelDesktop(int32_t level)
{
    return level >= kGLESLevelGL32 && level <= kGLESLevelGL45;
}

// Shaders may place uniforms and blocks themselves (ES 3.1 and later, GL 4.3 and later).
inline bool HasExplicitUniformLocationsGLES(int32_t level)
{
    return (level >= kGLESLevelES31 && level <= kGLESLevelES32) || level >= kGLESLevelGL43;
}

class ApiGLES;
struct GraphicsCaps;

// Shader capability bits the GL ES device sets.
enum GLESShaderCap : uint32_t
{
    kGLESShaderCapCompute = 1u << 0,
    kGLESShaderCapRandomWrite = 1u << 1,
    kGLESShaderCap2DArray = 1u << 2,
    kGLESShaderCapCubeArray = 1u << 3,
    kGLESShaderCapGeometry = 1u << 4,
    kGLESShaderCapTessellation = 1u << 5,
    kGLESShaderCapInstancing = 1u << 6,
    kGLESShaderCapMRT4 = 1u << 7,
    kGLESShaderCapMRT8 = 1u << 8,
};

constexpr size_t kGLESCapsStringSize = 256;

struct GraphicsCapsGLES
{
    int32_t level = kGLESLevelNone;
    bool isES = true;
    bool isES2 = false;
    int32_t majorVersion = 0;
    int32_t minorVersion = 0;
    // The number after "OpenGL ES" of the version string (0 without one).
    int32_t esVersion = 0;
    bool forceClamped = false;
    char vendor[kGLESCapsStringSize] = {};
    char renderer[kGLESCapsStringSize] = {};
    char driverVersion[kGLESCapsStringSize] = {};
    char apiVersion[kGLESCapsStringSize] = {};
    char fixedFunctionVersion[kGLESCapsStringSize] = {};

    // GPU families, from the renderer and vendor strings.
    bool isVideoCore = false, isPowerVR = false, isMali = false, isAdreno = false, isTegra = false, isIntel = false,
         isNvidia = false, isAMD = false, isAMDVega = false, isVivante = false;
    bool isLowEndGPU = false;
    bool isLowEndAdreno = false;
    bool isTiledGPU = false;

    // Answers the engine-wide record takes once it has fields for them.
    bool hasMultiSampleAutoResolve = false;
    int32_t maxAASamples = 1;
    bool has3DTexture = false;
    bool hasDepthTexture = false;
    bool hasRenderToDepthTexture = false;
    bool hasMipLevelBias = false;
    bool hasMirrorOnce = false;
    bool hasAnisoFilter = false;
    int32_t maxAnisoLevel = 1;
    bool hasNativeShadowMap = false;
    bool hasTimerQuery = false;
    bool hasIndependentBlend = false;
    bool hasBlendMinMax = false;
    bool hasBlendAdvanced = false;
    bool hasBlendAdvancedCoherent = false;
    uint32_t copyTextureSupport = 0;
    int32_t maxRenderTextureSize = 0;
    int32_t maxMRTs = 1;
    int32_t maxRandomWriteTargets = 0;
    uint32_t shaderCaps = 0;
    int32_t singlePassStereo = 0;
    // Bit t set when stored GPU programs of type t run on the context.
    uint32_t gpuProgramTypes = 0;
    bool SupportsGpuProgramType(int32_t type) const { return type >= 0 && type < 32 && ((gpuProgramTypes >> type) & 1u); }

    // Draws and clears.
    bool hasDrawBaseVertex = false;
    bool hasIndirectDraw = false;
    bool hasClearDepthf = true;
    bool hasMultisample = false;
    // Objects and bindings.
    bool hasSamplerObjects = false;
    bool hasUniformBuffer = false;
    int32_t maxUniformBufferBindings = 0;
    bool hasTransformFeedback = false;
    bool hasCompute = false;
    int32_t maxShaderStorageBindings = 0;
    int32_t maxAtomicCounterBindings = 0;
    bool hasBufferCopy = false;
    // Buffers are bound on their own kind (else on `bufferUploadKind`).
    bool hasBufferTargets = true;
    int32_t bufferUploadKind = 1;
    bool hasVertexArrayObject = false;
    int32_t maxVertexAttribs = 16;
    int32_t maxTextureUnits = 8;
    // Render state.
    bool hasSRGBWriteControl = false;
    bool hasSeamlessCubemap = false;
    bool hasProgramPointSize = false;
    bool hasPolygonMode = false;
    bool hasClipDistance = false;
    // Drivers that lose the array buffer when the element array is bound.
    bool requiresElementArrayRebind = false;

    bool hasSRGBDecode = false;
    bool hasTextureView = false;
    bool hasTextureBaseLevel = false;
    bool hasTextureMaxLevel = false;
    bool hasSparseTexture = false;
    bool hasTextureBuffer = false;
    bool hasTextureSwizzle = false;
    bool hasTextureRG = false;
    bool hasTextureParameterQuery = false;
    bool hasInternalFormatQuery2 = false;
    bool hasVertexTextures = false;
    bool hasPackedDepthStencil = false;
    // Drivers that take no stencil renderbuffer beside a depth surface, or none at all.
    bool noStencilWithDepthSurfaces = false;
    bool noStencilRenderbuffers = false;
    bool hasBlitFramebuffer = false;
    // Framebuffers. glInvalidateFramebuffer drops attachments' contents.
    bool hasInvalidateFramebuffer = false;
    // Attachments whose previous contents are not needed are invalidated
    // when bound; tiled GPUs clear them instead when every colour is such,
    // which spares the tile load.
    bool invalidateOnDontCareLoad = false;
    bool clearOnDontCareLoad = false;
    bool hasDrawBuffers = false;
    // A framebuffer without colour attachments draws to GL_NONE.
    bool drawBufferNoneWithoutColor = false;
    // Drivers that take no stencil attachment beside a depth texture.
    bool noStencilWithDepthTextures = false;
    // The back buffer's colour is cleared to opaque black before each present.
    bool clearBackBufferBeforePresent = false;
    // sRGB writes are on only for sRGB targets and the back buffer.
    bool sRGBWriteFollowsTarget = false;
    bool hasReadDrawFramebuffer = false;
    bool hasScaledResolveBlit = false;
    bool hasDepth24 = false;
    bool hasES2Compatibility = false;
    bool hasES3Compatibility = false, hasES31Compatibility = false, hasES32Compatibility = false;
    uint32_t blitReadTarget = 0;
    bool hasMapBuffer = false;
    bool hasMapBufferRange = false;
    // Immutable buffer storage mapped persistently and coherently
    // (GL_EXT_buffer_storage): buffers drawn from while mapped.
    bool hasBufferStorage = false;
    bool hasHighpFragment = false;
    // OpenGL ES 2 fragment shaders may index arrays dynamically (no driver rule sets it yet).
    bool hasES2FragmentDynamicIndexing = false;
    bool hasShaderTextureLod = false;
    bool hasViewportLayer = false;
    bool hasMultiview = false, hasMultiviewMultisample = false;
    int32_t maxVertexUniforms = 0;
    int32_t maxUniformBlockSize = 0;
    // The instancing array size GLSL texts are given by default: two 4 x 4
    // matrices per instance fill a uniform block.
    int32_t maxInstancingArraySize = 1;
    int32_t uniformBufferOffsetAlignment = 0;
    int32_t maxTransformFeedbackBuffers = 0;
    bool hasDisjointTimerQuery = false;
    bool hasDepthClamp = false;
    bool hasMultisampleTexture = false;
    bool hasRenderToMipLevel = false;
    bool hasStereo = false;
    bool hasDebugLabel = false;
    bool hasCoverageSample = false;
    // Programs can be read back as binaries (the device decides).
    bool hasProgramBinary = false;
    // GL fence syncs tell when the GPU has finished a frame.
    bool hasFenceSync = false;
    // The smallest buffer the pool makes, but for exact-fit usages.
    int32_t minBufferSize = 64;
    bool hasDepthNonLinear = false;

    // Decides every answer for the context current on the call layer: the
    // level is clamped to what the driver's version allows and written back.
    // Also fills the engine-wide fields it has (indices, sizes, formats).
    static void Init(ApiGLES& api, GraphicsCaps& caps, int32_t& level);
};

// The process's record, filled while the OpenGL ES device initialises.
GraphicsCapsGLES& GetGraphicsCapsGLES();
void ResetGraphicsCapsGLESForTests();
