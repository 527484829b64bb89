#pragma once
// What the graphics device can do, as the device filled it in when it was
// created (or a test did): the GPU's name, the renderer, sRGB support and the
// OpenGL ES driver version. The GPU check compares it with the project's needs.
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

struct GraphicsCaps
{
    char rendererString[kGraphicsCapsNameSize] = {};
    // The device type (GfxDeviceTypes.h).
    int32_t renderer = 0;
    bool hasSRGBReadWrite = false;
    // The OpenGL ES driver version; 0.0 on other devices.
    int32_t glesMajorVersion = 0;
    int32_t glesMinorVersion = 0;
    // Textures kept in tile memory only, and wide-colour (P3) output: neither
    // on the devices of this build.
    bool hasMemorylessTextures = false;
    bool hasWideColor = false;

    // What the device layer reads.
    bool has32BitIndexBuffer = false;
    int32_t maxTextureSize = 0;
    // Non-power-of-two textures: 0 none, 1 restricted (no mips), 2 full.
    int32_t npotSupport = 0;
    // Render surfaces may have fewer mips than their size allows.
    bool hasMipMaxLevel = false;
    // The default vertex buffers have stride 0: one value serves any vertex count.
    bool hasStrideZeroDefaultStream = false;
    // Clip-space depth runs from -1 to 1 (else 0 to 1); the depth buffer is reversed.
    bool usesClipDepthMinusOneToOne = false;
    bool usesReversedZBuffer = false;
    bool hasNativeRenderPass = false;
    bool hasInstancing = false;
    // 0 without constant buffers.
    uint32_t maxConstantBufferSize = 0;
    // 0xFFFFFFFF when there is no limit.
    uint32_t maxInstanceCount = 0xFFFFFFFFu;
    bool hasGPUFences = false;
    bool hasAsyncReadback = false;
    // Read by the threaded client when it adopts the real device.
    bool clientPlatformFlag = false;
    int32_t activeTier = 0;

    // Per GraphicsFormat, bit u set when the format supports FormatUsage u.
    uint32_t formatUsages[kGraphicsCapsFormatCount] = {};
    // Per GraphicsFormat, what to use instead when it falls short (0: nothing).
    uint32_t compatibleFormats[kGraphicsCapsFormatCount] = {};
    uint32_t defaultFormats[kDefaultFormatClassCount] = {};
    // Render targets of formats that no RenderTextureFormat names.
    bool hasRenderTargetsOfAnyFormat = false;
    int32_t maxCubeMapSize = 0;
    int32_t maxTexture3DSize = 0;
    int32_t maxTextureArraySlices = 0;

    // False for format 0 and formats past the table; with mode 1 a
    // compatible format may stand in for a missing usage.
    bool IsFormatSupported(uint32_t format, int32_t usage, int32_t mode = 0) const;
    uint32_t FindCompatibleFormat(uint32_t format, int32_t usage) const;
    uint32_t GetDefaultFormat(int32_t formatClass) const;
};

GraphicsCaps& GetGraphicsCaps();
// Copies the name, cut to the record's size.
void SetGraphicsCapsRendererString(GraphicsCaps& caps, const char* name);
// Back to an empty record (tests).
void ResetGraphicsCapsForTests();

// The OpenGL ES level the project requires (1 = 2.0, 2 = 3.0, 3 and 4 = 3.1,
// 5 = 3.2); 0 requires none. No setting carries it in this build.
int32_t GetRequiredGLESLevel();
void SetRequiredGLESLevelForTests(int32_t level);

// Empty when the device can run the project, else the reason.
core::string CheckGPUSupport(const GraphicsCaps& caps, int32_t requiredGLESLevel, int32_t activeColorSpace);
