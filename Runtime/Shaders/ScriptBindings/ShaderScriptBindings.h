#pragma once
// The native bodies of QuarnEngine.Shader, QuarnEngine.Material and
// QuarnEngine.ComputeShader. Instance members raise NullReferenceException
// for a null or destroyed `this` first.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

struct ColorRGBAf;

namespace ShaderScriptBindings
{
// The shader by name through the script mapper (old names too); null when none.
ScriptingObjectPtr Find(ScriptingStringPtr name);
// -1 for null and "<noninit>".
int32_t PropertyToID(ScriptingStringPtr name);

// Each makes the native material and binds `self` to it. A null or
// destroyed shader (source) raises ArgumentNullException and makes nothing.
void CreateWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader);
void CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source);
// Logs that materials from strings are no longer supported; the error shader's material.
void CreateWithString(ScriptingObjectPtr self);

bool HasProperty(ScriptingObjectPtr self, int32_t id);
void EnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword);
void DisableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword);
bool SetPass(ScriptingObjectPtr self, int32_t pass);
void SetFloatImpl(ScriptingObjectPtr self, int32_t id, float value);
void SetColorImpl_Injected(ScriptingObjectPtr self, int32_t id, const ColorRGBAf& value);
void SetTextureImpl(ScriptingObjectPtr self, int32_t id, ScriptingObjectPtr texture);
void GetColorImpl_Injected(ScriptingObjectPtr self, int32_t id, ColorRGBAf& result);
ScriptingObjectPtr GetTextureImpl(ScriptingObjectPtr self, int32_t id);

// Raises ArgumentException "Kernel '%s' not found." after the engine logged the miss.
int32_t FindKernel(ScriptingObjectPtr self, ScriptingStringPtr name);
} // namespace ShaderScriptBindings
