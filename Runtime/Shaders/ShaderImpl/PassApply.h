#pragma once
// What applying a pass needs beyond the pass: the error shader it draws with
// when its own variants cannot be used right now, and the binding of a grab
// pass's texture.
#include <cstdint>

class CameraGrabState;
class Pass;
class RuntimeShader;
class ShaderPropertySheet;
struct ShaderKeywordSet;
struct ShaderPassContext;

// The error shader's runtime form (its active sub-shader's first pass draws
// instead); null until the error shader is loaded.
void SetErrorShaderRuntimeForm(const RuntimeShader* form);
const RuntimeShader* GetErrorShaderRuntimeForm();

// Binds a grab pass's texture: from the camera's grabs when given, else by
// grabbing now. Without a binder a grab pass binds nothing.
using GrabPassBinder = void (*)(const Pass& pass, ShaderPassContext& context, CameraGrabState* cameraGrab);
void SetGrabPassBinder(GrabPassBinder binder);

// The hash of the values the pass's variants for the keywords read from the
// material sheet, with the pass and keywords themselves.
uint32_t ComputePassValueHash(const Pass& pass, const ShaderKeywordSet& keywords, const ShaderPropertySheet& material);
