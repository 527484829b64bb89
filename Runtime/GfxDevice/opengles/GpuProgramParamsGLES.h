#pragma once
// What a linked GLSL program reads, turned into the engine's parameter
// set: uniform blocks as constant buffers (each rebound to its own index),
// plain uniforms by location, block members by offset, matrices the shader
// compiler stored as vec4 rows, arrays and samplers with their units.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class ApiGLES;
class GpuProgramParameters;

// Fills the empty set from the program, which must be current (samplers
// are set to their units). `names`, when given, receives the name ids of
// the parameters that are not built in.
void ReflectProgram(ApiGLES& api, uint32_t program, GpuProgramParameters& params, dynamic_array<int32_t>* names);
