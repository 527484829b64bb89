#pragma once
// What the OpenGL ES benchmarks draw with: a square colour target of their
// own, and a one-pass material (nothing culled) whose vertex and fragment
// stages come from one GLSL text with VERTEX and FRAGMENT blocks.
#include <cstdint>

class GfxDeviceGLES;
class Material;
struct SerializedSubProgram;

struct GLESBenchTarget
{
    uint32_t framebuffer = 0;
    uint32_t renderbuffer = 0;
};

// An RGBA8 target of size x size, left bound.
GLESBenchTarget MakeGLESBenchTarget(GfxDeviceGLES& device, int32_t size);

// The material, or null when the shader does not build; addParameters names
// the program's uniforms.
Material* MakeGLESBenchMaterial(const char* name, const char* program, void (*addParameters)(SerializedSubProgram& program));
