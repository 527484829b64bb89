#pragma once
// The process-wide shader state that engine start-up and shutdown touch: the
// level-of-detail limit, the global pass context, the built-in error shader
// and the notifications about released render buffers and materials. The pass
// context is an empty record until the shader system fills it in.
#include <cstdint>

class Object;
class Shader;
struct ShaderPassContext;

void SetGlobalMaximumShaderLOD(int32_t lod);
int32_t GetGlobalMaximumShaderLOD();

// Allocates the global pass context (once).
void CreateShaderPassContext();
void DestroyShaderPassContext();
// Null outside Create .. Destroy.
ShaderPassContext* GetShaderPassContext();

// The error shader: "Internal-ErrorShader.shader" from the built-in resources,
// else a one-pass runtime shader of that name; made on first use and kept.
// Null while the shader class is not registered.
Shader* GetErrorShader();
// Forgets the kept error shader; the next GetErrorShader loads it again.
void ForgetErrorShader();
bool IsErrorShaderRequested();

void NotifyRenderBuffersReleased();
void ReleaseMaterialShaderData(Object& material);

void ResetGlobalShaderStateForTests();
