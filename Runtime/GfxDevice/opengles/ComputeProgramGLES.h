#pragma once
// A compute program of the OpenGL ES device: its GL program and, once
// resolved, what the program reads (its loose uniforms by location, blocks,
// textures, images, storage buffers and counters) and its thread-group size.
#include <cstdint>
#include "Runtime/GfxDevice/GpuProgramParameters.h"

class ApiGLES;
struct ComputeShaderParam;

struct ComputeProgramGLES
{
    uint32_t program = 0;
    bool resolved = false;
    uint32_t threadGroupSize[3] = {};
    GpuProgramParameters parameters;
};

// Null when the text does not compile or link (the link failure is
// reported with the name, else the driver's log).
ComputeProgramGLES* CreateComputeProgramGLES(ApiGLES& api, const char* source, size_t length, const char* name);
void DestroyComputeProgramGLES(ApiGLES& api, ComputeProgramGLES*& program);
// Reflects the program once (it becomes current).
void ResolveComputeProgramGLES(ApiGLES& api, ComputeProgramGLES& program);
// Sets a loose uniform: more elements than it has are cut with a warning,
// fewer refused with an error.
void SetComputeUniformGLES(ApiGLES& api, const ComputeProgramGLES& program, const ComputeShaderParam& uniform, size_t size, const void* data);
