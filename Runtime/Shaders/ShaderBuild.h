#pragma once
// Turns a shader's stored record tree and its program blob into the runtime
// form drawing uses: sub-shaders, passes with converted render state, tags
// and one program per stage holding the variants this device can run. A
// failure drops the smallest unit concerned and never stops the build.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Utilities/dynamic_array.h"

class Shader;
class RuntimeShader;
class SubShader;
class Pass;
class Program;
class SubProgram;
struct ShaderState;
struct ShaderStencilOps;
struct SerializedShader;
struct SerializedSubShader;
struct SerializedPass;
struct SerializedProgram;
struct SerializedSubProgram;
struct SerializedShaderState;
struct SerializedStencilOp;

// The shaders a shader references by name; rebuilt by every build of a
// shader that is not baked, only read for a baked one.
using ShaderDependencyList = dynamic_array<PPtr<Shader>>;

// The build; null (after the console lines, unless the stored shader turns
// them off) when no sub-shader or fallback can run on the device.
RuntimeShader* CreateRuntimeShader(const SerializedShader& source, ShaderDependencyList& dependencies, bool baked, Shader* owner);
void DestroyRuntimeShader(RuntimeShader* shader);
// Always a runtime form, possibly without sub-shaders.
RuntimeShader* BuildRuntimeShader(const SerializedShader& source, ShaderDependencyList& dependencies, bool baked, Shader* owner);
// Null when a use-pass borrows no pass.
SubShader* BuildSubShader(const SerializedSubShader& source, ShaderDependencyList& dependencies, bool baked, Shader* owner);
// Null for a deferred pass on a device without deferred shading.
Pass* BuildPass(const SerializedPass& source, Shader* owner);
Pass* BuildGrabPass(const SerializedPass& source);
// Per light-mode tag id: the first pass drawing in it.
void BuildLightModePassTable(SubShader& subShader);
void ConvertShaderState(ShaderState& state, const SerializedShaderState& source, dynamic_array<FastPropertyName>& propertyNames);
void ConvertStencilOp(const SerializedStencilOp& source, ShaderStencilOps& ops);
// Holds one reference for the caller.
Program* BuildProgram(const SerializedProgram& source, int32_t stage, int32_t gpuProgramID,
                      dynamic_array<FastPropertyName>& propertyNames, Shader* owner);
// Null when the variant does not serve this device.
SubProgram* BuildSubProgram(const SerializedSubProgram& source, dynamic_array<FastPropertyName>& propertyNames, Shader* owner);
// True when the current device runs programs of the type (silent).
bool CheckGpuProgramType(int32_t programType, const Shader* owner);
// The program type stored in a blob entry; 0 for a short or too old entry.
int32_t GetBlobProgramType(const uint8_t* begin, const uint8_t* end);

// A shader referenced by name: from the dependency list when baked, else
// through the shader name map (then listed once in the dependencies). A
// found shader that still needs parsing is parsed first.
Shader* FindShaderForReference(const core::string& name, ShaderDependencyList& dependencies, bool baked);
// The fallback and dependency steps of a running build look shaders up
// through this: the innermost build's list and baked flag. False when no
// build runs or nothing is found.
bool FindShaderAssetForRunningBuild(const char* name, const RuntimeShader** runtimeForm);

// The sorted property-name set of a pass: inserts once, keeping the order.
void InsertPropertyName(dynamic_array<FastPropertyName>& names, FastPropertyName name);
