#pragma once
// The device types (renderers) a graphics device reports, as plug-ins and the
// platform layer number them.
#include <cstdint>

constexpr int32_t kGfxRendererOpenGLES20 = 8;
constexpr int32_t kGfxRendererOpenGLES3x = 11;
constexpr int32_t kGfxRendererMetal = 16;
constexpr int32_t kGfxRendererOpenGLCore = 17;
// The null device: what plug-ins see until a device starts, and the device of
// a player without a rendering API.
constexpr int32_t kGfxRendererNull = 4;

// The OpenGL ES device reports one of three.
constexpr bool IsGfxDeviceTypeGLES(int32_t renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
}

enum GfxPrimitiveType : int32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

// The program stage a texture, sampler or program belongs to: the index of
// the stage in a pass's program arrays, as a stored pass numbers its
// programs (0 is no draw stage).
enum ShaderType : int32_t
{
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderGeometry = 3,
    kShaderHull = 4,
    kShaderDomain = 5,
    kShaderTypeCount = 6,
};

// One draw of a DrawBuffers call (32 bytes).
struct DrawBuffersRange
{
    uint32_t topology = kPrimitiveTriangles;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    // 0 means 1.
    uint32_t instanceCount = 0;
    uint32_t baseInstance = 0;
};
static_assert(sizeof(DrawBuffersRange) == 32);

// A texture binding: three values of the binding and the texture id last.
struct GfxTextureParam
{
    uint32_t values[3] = {};
    uint32_t textureID = 0;
};

// A compute program of the back end; null object = none.
struct ComputeProgramHandle
{
    void* object = nullptr;
};

// A geometry-job fence; kNoGeometryJobFence means none.
using GeometryJobFence = uint32_t;
constexpr GeometryJobFence kNoGeometryJobFence = 0xFFFFFFFFu;
struct JobFence;
// Receives the job fence of geometry jobs just scheduled.
using GeometryJobFenceCallback = void (*)(const JobFence& fence);
