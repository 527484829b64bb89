#pragma once
// What the OpenGL ES device found its context able to do, beside the
// engine-wide capabilities record: the context level and version, and the
// switches the GL call layer decides its calls by.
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

struct GraphicsCapsGLES
{
    int32_t level = kGLESLevelNone;
    bool isES = true;
    int32_t majorVersion = 0;
    int32_t minorVersion = 0;
    bool forceClamped = false;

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
};

// The process's record, filled while the OpenGL ES device initialises.
GraphicsCapsGLES& GetGraphicsCapsGLES();
void ResetGraphicsCapsGLESForTests();
